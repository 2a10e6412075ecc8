#pragma once

// The wireless receiver's side of its four commands. Requests that are not the size the command
// has get no answer.
//
//   code  request payload                               answer payload
//   0x30  frequency channel                             none
//   0x31  none                                          none          starts pairing
//   0x32  cards, interval (u16), time-out (u16), 18×00  none          restarts recording
//   0x33  none                                          the same 23 bytes as kept, then the
//                                                       capacity (u32), all low byte first

#include "sim/sim_handlers.h"

void addReceiverHandlers(SimHandlers& handlers);

std::optional<QByteArray> simSetReceiverFrequency(const QByteArray& payload, SimProfile& state);
std::optional<QByteArray> simPairCards(const QByteArray& payload, SimProfile& state);
std::optional<QByteArray> simSetReceiverParams(const QByteArray& payload, SimProfile& state);
std::optional<QByteArray> simReadReceiverParams(const QByteArray& payload, SimProfile& state);
