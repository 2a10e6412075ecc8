#pragma once

// The serial monitor: the command that opens and closes an instrument's monitor output (0x91,
// one payload byte, 0x01 open, 0x00 close; nothing in its answer is read), and the broadcast
// frames the hex monitor decodes into one line each. One frame per burst, from its first byte.
//
// A-frame, a card's reading: first byte 0xA0 + p (p = 0 … 9), 8 bytes
//    0  1  type 0xA0 + p
//    1  1  D, card number
//    2  2  not shown
//    4  2  high byte first: bit 15 T's sign, bits 14 … 2 T's magnitude in tenths,
//          bits 1 … 0 the top two bits of H
//    6  1  low 8 bits of H (tenths; 1023 = no value)
//    7  1  byte sum of bytes 0 … 6
//
// F-frame, a named reading set: any other first byte, L + 5 bytes with L = byte 2
//    0  1  type, 0xF0 + p
//    1  1  A
//    2  1  L
//    3 10  name, GBK; zero bytes are skipped
//   13  1  B
//   14  1  C, number of values
//   15 2C  values, sign-magnitude, high byte first; FF FE = no value
//  L+3  2  Modbus CRC-16 of bytes 0 … L+2, low byte first

#include "codec/hex_text.h"
#include "device/device_status.h"

#include <QByteArrayView>
#include <QString>

HexText buildMonitorCommand(int address, bool open);

// The line a burst adds to the parse memo, starting with its line break; empty when the sum or
// CRC is wrong or the frame does not fit in the burst. Values of an F-frame are shown with the
// decimals of the connected instrument's first channel.
QString monitorFrameLine(QByteArrayView burst, const DeviceStatus& status);
