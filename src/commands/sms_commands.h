#pragma once

// The SMS title that SMS and GPRS instruments put into their messages, and the settings of an
// SMS host that polls slave instruments.
//
// SMS title, write (code 0x24, 20 payload bytes) and read (code 0x25, no payload); the read
// answer carries the same 20 bytes:
//    5 20  10 UTF-16 code units, each high byte first; a shorter title is followed by zero units
//
// SMS host, write (code 0x2c, 30 payload bytes):
//    5  1  number of slave instruments, 0 … 255
//    6  1  start address of the slaves, 0 … 255
//    7  2  alarm interval, minutes, low byte first
//    9  2  wait time, minutes, low byte first
//   11 24  reserved, zero
// The read (code 0x2d, no payload) is answered with the first six bytes in the same places.
// The instrument reads the two 16-bit fields back as unsigned numbers, so only 0 … 32767 is
// written: there sign-magnitude and unsigned are the same bits.
//
// Answers: 0x24, 0x2c → decodeAcknowledgement; 0x25 → decodeSmsTitle; 0x2d → decodeSmsHost.

#include "codec/hex_text.h"
#include "commands/command_answers.h"

#include <QString>

// Answers an SMS instrument may send that this program never asks for.
namespace SmsAnswer {
enum Code : quint8 {
    TimedSendSet = 0x15, // byte 5 = 0x01: the timed-send settings were taken
    ReadDone = 0x16,     // a read of the instrument's own menu
    ReadDoneToo = 0x17,  // the same for a second menu
    SetDone = 0x18,      // a setting made on the instrument's own menu
};
}

inline constexpr int SmsTitleLength = 10; // UTF-16 code units

// More than 10 code units: EntryRefused (SmsTitle, TooLong, 10), whose message is the status
// text "设置失败，短信标题字数不能大于10个".
HexText buildSetSmsTitle(int address, const QString& title);
HexText buildReadSmsTitle(int address);

struct SmsTitle {
    QString text; // up to the first zero code unit
};
SmsTitle decodeSmsTitle(QByteArrayView frame);

// What the write takes from the SMS host boxes; each box's blanks and dots are dropped before
// it is read. Not a number: ConversionError. A count or start address outside 0 … 255, an
// interval or wait time outside 0 … 32767: EntryRefused (OutOfRange).
struct SmsHostEntry {
    QString slaveCount;
    QString startAddress;
    QString alarmInterval;
    QString waitTime;
};
HexText buildSetSmsHost(int address, const SmsHostEntry& entry);
HexText buildReadSmsHost(int address);

struct SmsHostSettings {
    int slaveCount = 0;
    int startAddress = 0;
    int alarmIntervalMinutes = 0; // unsigned, low byte first
    int waitMinutes = 0;          // unsigned, low byte first
};
SmsHostSettings decodeSmsHost(QByteArrayView frame);
