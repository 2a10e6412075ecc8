#pragma once

// The instrument's side of its alarm, phone and SMS commands. Each handler reads the request
// payload the way the firmware does, keeps what it is told and answers with the payload below.
// A request whose payload is not the command's size is not understood: no answer.
//
//   code  request payload                          answer payload
//   0x0a  channel 1 … 8, low s16, high s16, switch  none   keeps the channel's alarm (a channel
//                                                          it does not have is taken and dropped)
//   0x0C  count, 3 numbers of 11 bytes              none
//   0x0D  none                                      count, 3 numbers of 11 bytes, as kept
//   0x24  title, 10 UTF-16 units high byte first    none
//   0x25  none                                      the 20 title bytes as kept
//   0x2c  slaves, start, interval, wait, 24 zeros   none
//   0x2d  none                                      slaves, start, interval, wait (6 bytes)
// s16 is sign-magnitude, low byte first. The interval and wait time are kept as the 16 bits
// that came and sent back as they are.

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

class SimHandlers;
struct SimProfile;

struct SimSmsSettings {
    quint8 phoneCount = 0;
    std::array<QByteArray, 3> phones{QByteArray(11, '\0'), QByteArray(11, '\0'), QByteArray(11, '\0')};
    QByteArray title = QByteArray(20, '\0'); // 10 UTF-16 code units, high byte first
    quint8 slaveCount = 0;
    quint8 slaveStartAddress = 1;
    quint16 alarmInterval = 30; // minutes
    quint16 waitTime = 5;       // minutes
};

// The 20 title bytes of a text of at most 10 code units (longer texts are cut).
QByteArray simSmsTitleBytes(const QString& title);
// A number's 11 bytes, zero-padded.
QByteArray simPhoneBytes(const QByteArray& number);

void addSmsHandlers(SimHandlers& handlers);

std::optional<QByteArray> simSetChannelAlarm(const QByteArray& payload, SimProfile& state);
std::optional<QByteArray> simSetPhones(const QByteArray& payload, SimProfile& state);
std::optional<QByteArray> simReadPhones(const QByteArray& payload, SimProfile& state);
std::optional<QByteArray> simSetSmsTitle(const QByteArray& payload, SimProfile& state);
std::optional<QByteArray> simReadSmsTitle(const QByteArray& payload, SimProfile& state);
std::optional<QByteArray> simSetSmsHost(const QByteArray& payload, SimProfile& state);
std::optional<QByteArray> simReadSmsHost(const QByteArray& payload, SimProfile& state);
