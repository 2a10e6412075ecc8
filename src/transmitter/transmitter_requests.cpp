/*
 * Builds each transmitter request as hex text. head writes the function and the register, each
 * request appends its own data, and buildModbusRequest puts the address byte in front and appends
 * aCrc16 computed over that hex text. Multi-byte numbers go out high byte first through appendU16
 * and appendU32. The interval helpers map between the page's list items and seconds through
 * recordingIntervals.
 */
#include "transmitter/transmitter_requests.h"

#include "codec/checksums.h"
#include "codec/value_tables.h"

namespace {

void appendU16(QByteArray& b, quint32 v) {
    b.append(char((v >> 8) & 0xFF));
    b.append(char(v & 0xFF));
}

void appendU32(QByteArray& b, quint32 v) {
    appendU16(b, v >> 16);
    appendU16(b, v & 0xFFFF);
}

// Sign-magnitude: bit 15 the sign, bits 0 … 14 the magnitude.
quint16 signMagnitude(int v) {
    // The magnitude is taken in 64 bits before the sign is dropped, then cut to 15 bits: -300
    // gives 0x812C.
    const quint32 magnitude = quint32(v < 0 ? -qint64(v) : qint64(v)) & 0x7FFF;
    return quint16(v < 0 ? 0x8000 | magnitude : magnitude);
}

QByteArray head(quint8 function, quint16 reg) {
    QByteArray b;
    b.append(char(function));
    appendU16(b, reg);
    return b;
}

constexpr quint8 Read = 0x03;
constexpr quint8 Write = 0x06;
constexpr quint32 LongestInterval = 864000;

quint8 bcd(int v) {
    // Keeps the last two decimal digits, made non-negative first: 2024 gives 0x24 and 7 gives
    // 0x07.
    v = ((v % 100) + 100) % 100;
    return quint8((v / 10) << 4 | (v % 10));
}

} // namespace

HexText buildModbusRequest(int address, QByteArrayView afterAddress) {
    QByteArray bytes;
    // Only the low byte of address goes out.
    bytes.append(char(address & 0xFF));
    bytes.append(afterAddress.data(), afterAddress.size());
    const HexText text = aBytesToHex(bytes);
    return text + aCrc16(text);
}

HexText transmitterLiveValuesRequest(int address) {
    QByteArray b = head(Read, quint16(ModbusOp::LiveValues));
    appendU16(b, 1);
    return buildModbusRequest(address, b);
}

HexText transmitterSyncTimeRequest(int address, const QDateTime& now) {
    QByteArray b = head(Write, quint16(ModbusOp::SyncTime));
    const QDate d = now.date();
    const QTime t = now.time();
    for (int v : {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()})
        b.append(char(bcd(v)));
    return buildModbusRequest(address, b);
}

HexText transmitterSetAlarmRequest(int address, const TransmitterAlarm& alarm) {
    QByteArray b = head(Write, quint16(ModbusOp::SetAlarm));
    b.append(char(alarm.channel & 0xFF));
    appendU16(b, signMagnitude(alarm.low));
    appendU16(b, signMagnitude(alarm.high));
    b.append(char(alarm.on ? 1 : 0));
    return buildModbusRequest(address, b);
}

HexText transmitterSetIntervalRequest(int address, quint32 seconds) {
    QByteArray b = head(Write, quint16(ModbusOp::SetInterval));
    appendU32(b, seconds);
    return buildModbusRequest(address, b);
}

HexText transmitterDownloadInfoRequest(int address) {
    QByteArray b = head(Read, quint16(ModbusOp::DownloadInfo));
    appendU16(b, 1);
    return buildModbusRequest(address, b);
}

HexText transmitterPacketRequest(int address, int packet) {
    QByteArray b = head(Read, quint16(ModbusOp::DownloadPacket));
    // Only the low 16 bits travel, so 65536 asks for packet 0.
    appendU16(b, quint32(packet) & 0xFFFF);
    return buildModbusRequest(address, b);
}

HexText transmitterSetCapacityRequest(int address, quint32 capacity) {
    QByteArray b = head(Write, quint16(ModbusOp::SetCapacity));
    appendU32(b, capacity);
    return buildModbusRequest(address, b);
}

HexText transmitterClearRecordsRequest(int address) {
    // Clear-records and read-params requests carry no data after the register number.
    return buildModbusRequest(address, head(Write, quint16(ModbusOp::ClearRecords)));
}

HexText transmitterReadParamsRequest(int address) {
    return buildModbusRequest(address, head(Read, quint16(ModbusOp::ReadParams)));
}

HexText transmitterReadAlarmRequest(int address, int channel) {
    QByteArray b = head(Read, quint16(ModbusOp::ReadAlarm));
    b.append(char(channel & 0xFF));
    return buildModbusRequest(address, b);
}

quint32 transmitterIntervalSeconds(int itemIndex) {
    // An item for which the recording intervals hold no value, such as the blank last one, sends
    // LongestInterval.
    return quint32(recordingIntervals().valueAt(itemIndex).value_or(LongestInterval));
}

int transmitterIntervalItem(quint32 seconds) {
    return recordingIntervals().indexOfValue(seconds);
}
