#pragma once

// Requests to a transmitter, Modbus RTU: address, function (0x03 read, 0x06 write), register
// number high byte first, data, CRC-16 of everything before it low byte first. Numbers in the
// data are high byte first; limits are 16-bit sign-magnitude.
//
//   op  register  function  data
//    1  0x0001    read      00 01                    live values
//    2  0x0002    write     YY MM DD hh mm ss (BCD)   the clock
//    3  0x0003    write     channel, low, high, switch (1 on)
//    4  0x0004    write     interval in seconds, 32-bit
//    5  0x0005    read      00 01                    download information
//    6  0x0006    read      packet number, 16-bit
//    7  0x0007    write     capacity, 32-bit
//    8  0x0008    write     -                        clear the records
//    9  0x0009    read      -                        record parameters
//   10  0x000A    read      channel                  one channel's alarm
//
// The operation number is the ModbusOp a request names as the answer it expects.

#include "codec/hex_text.h"
#include "link/expect.h"

#include <QDateTime>

// "AA BB … LL HH": the address byte, the bytes after it, and the CRC.
HexText buildModbusRequest(int address, QByteArrayView afterAddress);

HexText transmitterLiveValuesRequest(int address);
// The clock travels as two BCD digits per field: year within the century, month … second.
HexText transmitterSyncTimeRequest(int address, const QDateTime& now);

struct TransmitterAlarm {
    int channel = 1; // 1 … 8
    int low = 0;     // steps of the channel's resolution, -32767 … 32767
    int high = 0;
    bool on = false;
};
// Only the low 16 bits of the magnitudes and the low 8 bits of the channel travel: the
// callers check their ranges.
HexText transmitterSetAlarmRequest(int address, const TransmitterAlarm& alarm);
HexText transmitterSetIntervalRequest(int address, quint32 seconds);
HexText transmitterDownloadInfoRequest(int address);
HexText transmitterPacketRequest(int address, int packet); // low 16 bits of packet
HexText transmitterSetCapacityRequest(int address, quint32 capacity);
HexText transmitterClearRecordsRequest(int address);
HexText transmitterReadParamsRequest(int address);
HexText transmitterReadAlarmRequest(int address, int channel);

// The interval list of the page: the items of the recording intervals and a blank last one,
// which sends the longest interval (864000 s, ten days).
inline constexpr int TransmitterBlankInterval = 19;
quint32 transmitterIntervalSeconds(int itemIndex);
// The item that stands for seconds; -1 when none does.
int transmitterIntervalItem(quint32 seconds);
