/*
 * Builds the wireless receiver's request frames and reads back its parameter answer. The
 * frequency, pairing and read requests go straight to payload::frame, with at most one payload
 * byte. The parameter write turns the card-count text into one byte and the two list indexes into
 * minute values from the two tables, then pads the payload with the reserved zeros.
 * decodeReceiverParams reads the answer's field area at fixed offsets.
 */
#include "commands/receiver_commands.h"

#include "codec/field_readers.h"
#include "codec/field_text.h"
#include "commands/command_payload.h"

namespace {

// Upper card count; it is also the limit carried by the refusal.
constexpr int MaxCards = 100;
// Sent for an interval or time-out index that falls outside its table.
constexpr qint64 DefaultMinutes = 30;

} // namespace

const ValueTable& receiverIntervals() {
    // A function-local static is built once, on the first call, so the returned reference stays
    // valid for the whole run.
    static const ValueTable table{
        {QStringLiteral("1分钟"), 1},    {QStringLiteral("2分钟"), 2},   {QStringLiteral("5分钟"), 5},
        {QStringLiteral("10分钟"), 10},  {QStringLiteral("20分钟"), 20}, {QStringLiteral("30分钟"), 30},
        {QStringLiteral("1小时"), 60},   {QStringLiteral("2小时"), 120}, {QStringLiteral("3小时"), 180},
        {QStringLiteral("4小时"), 240},  {QStringLiteral("5小时"), 300}, {QStringLiteral("6小时"), 360},
        {QStringLiteral("12小时"), 720}, {QStringLiteral("1天"), 1440},
    };
    return table;
}

const ValueTable& cardTimeouts() {
    static const ValueTable table{
        {QStringLiteral("5分钟"), 5},   {QStringLiteral("30分钟"), 30}, {QStringLiteral("1小时"), 60},
        {QStringLiteral("2小时"), 120}, {QStringLiteral("3小时"), 180}, {QStringLiteral("4小时"), 240},
        {QStringLiteral("5小时"), 300}, {QStringLiteral("6小时"), 360}, {QStringLiteral("12小时"), 720},
        {QStringLiteral("1天"), 1440},
    };
    return table;
}

HexText buildSetFrequency(int address, int frequencyIndex) {
    // Only the low eight bits of index + 1 go out: index 0 sends 1 and index 8 sends 9.
    const char channel = char(quint8(frequencyIndex + 1));
    return payload::frame(address, Cmd::SetReceiverFrequencyPiece, QByteArrayView(&channel, 1));
}

HexText buildPairCards(int address) {
    return payload::frame(address, Cmd::PairCardsPiece);
}

HexText buildReadReceiverParams(int address) {
    return payload::frame(address, Cmd::ReadReceiverParamsPiece);
}

HexText buildReceiverParams(int address, const ReceiverParamsEntry& entry) {
    // Blanks and dots are stripped before parsing, so "1 0" reads as 10.
    const qint64 cards = parseDecimal(QString::fromLatin1(aHexStrip(entry.cards.toLatin1())));
    if (cards < 0 || cards > MaxCards)
        throw EntryRefused(EntryField::CardCount, EntryRefused::OutOfRange, MaxCards, 0);
    QByteArray bytes;
    // After the range check the count is 0 … 100, so it fits the single byte.
    bytes += char(cards);
    // An interval index outside the table falls back to 30 through value_or. For example, index 12
    // gives 720 minutes, which is 0x02D0 and is written as D0 02.
    payload::appendU16(bytes,
                       quint32(receiverIntervals().valueAt(entry.intervalIndex).value_or(DefaultMinutes)));
    payload::appendU16(bytes, quint32(cardTimeouts().valueAt(entry.timeoutIndex).value_or(DefaultMinutes)));
    // These 18 reserved bytes bring the payload to 1 + 2 + 2 + 18 = 23 bytes.
    bytes += QByteArray(18, '\0');
    return payload::frame(address, Cmd::SetReceiverParamsPiece, bytes);
}

ReceiverParams decodeReceiverParams(QByteArrayView frame) {
    const QByteArrayView f = payload::fieldArea(frame);
    // The offsets match the write's layout, and the capacity sits after the 18 reserved bytes.
    return {aBufU8(f, 5), aBufU16(f, 6, LowFirst), aBufU16(f, 8, LowFirst), aBufU32(f, 28, LowFirst)};
}
