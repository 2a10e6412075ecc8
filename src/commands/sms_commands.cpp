/*
 * Builds the SMS title and SMS host requests and decodes their answers. The title is checked
 * against its unit limit, turned into big-endian UTF-16 hexadecimal digits, zero-padded to 20
 * bytes and framed. For the host settings, each box is stripped, parsed and range-checked through
 * entryNumber before its bytes are appended. The decoders read the answer's field area at fixed
 * offsets.
 */
#include "commands/sms_commands.h"

#include "codec/field_text.h"
#include "commands/command_payload.h"

namespace {

// These zero bytes bring the host payload to 1 + 1 + 2 + 2 + 24 = 30 bytes.
constexpr int SmsHostReserved = 24;
constexpr qint64 MaxByte = 255;
constexpr qint64 MaxMinutes = 32767;

// Strips blanks and dots, parses the text as decimal and refuses anything outside 0 … highest,
// passing that limit on in the refusal.
qint64 entryNumber(const QString& text, qint64 highest, EntryField field) {
    const qint64 v = parseDecimal(QString::fromUtf8(aHexStrip(text.toUtf8())));
    if (v < 0 || v > highest)
        throw EntryRefused(field, EntryRefused::OutOfRange, highest, 0);
    return v;
}

} // namespace

HexText buildSetSmsTitle(int address, const QString& title) {
    // size() counts UTF-16 code units, so a character outside the basic plane uses two of the ten.
    if (title.size() > SmsTitleLength)
        throw EntryRefused(EntryField::SmsTitle, EntryRefused::TooLong, SmsTitleLength);
    HexText digits = aStrToUnicodeHex(title);
    // Each unit is four hex digits, so padding to 40 digits gives 20 bytes. For example, "ab"
    // becomes "00610062" followed by 32 zeros.
    digits.append(4 * SmsTitleLength - digits.size(), '0');
    return payload::frame(address, Cmd::SetSmsTitlePiece, aHexToBytes(digits));
}

HexText buildReadSmsTitle(int address) {
    return payload::frame(address, Cmd::ReadSmsTitlePiece);
}

SmsTitle decodeSmsTitle(QByteArrayView frame) {
    const QByteArrayView area = payload::fieldArea(frame);
    QString text;
    for (int k = 0; k < SmsTitleLength; ++k) {
        // The units sit at offsets 5, 7, … 23, each read high byte first.
        const quint16 unit = aBufU16(area, 5 + 2 * k, HighFirst);
        // A full ten-unit title has no zero unit, so the loop then ends on its count.
        if (unit == 0)
            break;
        text += QChar(char16_t(unit));
    }
    return {text};
}

HexText buildSetSmsHost(int address, const SmsHostEntry& entry) {
    const qint64 count = entryNumber(entry.slaveCount, MaxByte, EntryField::SlaveCount);
    const qint64 start = entryNumber(entry.startAddress, MaxByte, EntryField::SlaveStartAddress);
    const qint64 interval = entryNumber(entry.alarmInterval, MaxMinutes, EntryField::AlarmInterval);
    const qint64 wait = entryNumber(entry.waitTime, MaxMinutes, EntryField::WaitTime);
    QByteArray bytes;
    // entryNumber has already limited both values to 0 … 255, so each fits one byte.
    bytes += char(count);
    bytes += char(start);
    payload::appendU16(bytes, quint32(interval));
    payload::appendU16(bytes, quint32(wait));
    bytes += QByteArray(SmsHostReserved, '\0');
    return payload::frame(address, Cmd::SetSmsHostPiece, bytes);
}

HexText buildReadSmsHost(int address) {
    return payload::frame(address, Cmd::ReadSmsHostPiece);
}

SmsHostSettings decodeSmsHost(QByteArrayView frame) {
    const QByteArrayView area = payload::fieldArea(frame);
    // Offsets 7 and 9 are the same places the write puts the interval and the wait time.
    return {aBufU8(area, 5), aBufU8(area, 6), aBufU16(area, 7), aBufU16(area, 9)};
}
