#pragma once

// The transmitter's side of its Modbus RTU dialogue. Requests are address, function, register
// (high byte first), data, CRC; numbers are high byte first, limits 16-bit sign-magnitude.
// Offsets below count from the address byte of the answer.
//
//   fn  reg  request data             answer after address and function
//   03  01   00 01                    live values (simModbusLiveValues)
//   06  02   YY MM DD hh mm ss (BCD)  the request echoed; the clock is set
//   06  03   ch, low, high, switch    echoed; channel ch's alarm is kept
//   06  04   interval, 4 bytes        echoed; kept
//   03  05   00 01                    count 10, packets (2), records (4), record size (1),
//                                     records per full packet (2), channels (1)
//   03  06   packet (2)               count, packet (2), its records
//   06  07   capacity, 4 bytes        echoed; kept
//   06  08   -                        echoed; the memory is emptied
//   03  09   -                        count 13, 0, records taken, capacity, interval (4 each)
//   03  0A   ch                       count 7, 0, ch, low (2), high (2), switch
//
// Records in the layout of the profile (modbusLayout), c channels:
//   1  4 + 2c bytes   seconds since the epoch (2012-01-01, or 2009-01-01 for firmware before
//                     115), low byte first; values low byte first
//   2  17 + 2c bytes  six BCD clock bytes, values high byte first, then 11 status bytes
//   0  6 + 2c bytes   six BCD clock bytes, values high byte first
// Record i was taken at 2024-03-05 08:00:00 plus i recording intervals.
//
// A request the transmitter cannot carry out (a channel it does not have, a packet past the
// last, a clock that is no date) is answered with an exception: function | 0x80, then the code
// (02 illegal data address, 03 illegal data value).

#include "sim/sim_handlers.h"

#include <QDateTime>

void addTransmitterHandlers(SimHandlers& handlers);

int simTransmitterRecordSize(const SimProfile& profile);
int simTransmitterRecordsPerPacket(const SimProfile& profile);
int simTransmitterPacketCount(const SimProfile& profile);
// When record `index` was taken.
QDateTime simTransmitterRecordTime(const SimProfile& profile, int index);
QByteArray simTransmitterRecord(const SimProfile& profile, int index);
