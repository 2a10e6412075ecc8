#pragma once

// The three alarm phone numbers of SMS and GPRS instruments: write (code 0x0C, 34 payload
// bytes) and read (code 0x0D, no payload). The write's payload and the read answer's payload
// have one layout:
//    5   1  count of numbers given, 0 … 3 (not used in the read answer)
//    6  11  number 1: the box's bytes, zero bytes up to 11; eleven zero bytes when the box holds
//           3 characters or fewer
//   17  11  number 2, the same
//   28  11  number 3, the same
//
// The count says how many boxes were filled, not which: a filled second box alone sends count 1
// with the number in the second slot.
//
// The write answer (0x0C) carries nothing that is read: decodeAcknowledgement.

#include "codec/hex_text.h"
#include "commands/command_answers.h"

#include <QString>

#include <array>

using PhoneNumbers = std::array<QString, 3>;

// A box counts, and is sent, when it holds more than 3 characters.
bool phoneNumberGiven(const QString& number);
int phoneCount(const PhoneNumbers& numbers);

// A number of more than 11 bytes: EntryRefused (Phone1 … Phone3, TooLong).
HexText buildSetPhones(int address, const PhoneNumbers& numbers);
HexText buildReadPhones(int address);

// The read answer: each slot up to its first zero byte.
PhoneNumbers decodePhoneNumbers(QByteArrayView frame);
