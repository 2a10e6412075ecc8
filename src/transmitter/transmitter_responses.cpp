/*
 * Reads a transmitter's answers into plain structs and turns refusals into status text. Every
 * decoder first drops the two CRC bytes with dataOf, then reads fields at fixed offsets. A short
 * answer therefore leaves its missing fields at 0 instead of failing. decodeTransmitterAnswer
 * calls a decoder only when modbusExceptionCode finds no refusal.
 */
#include "transmitter/transmitter_responses.h"

#include "codec/field_readers.h"
#include "core/gbk_text.h"

#include <QDate>
#include <QTime>

namespace {

// Bytes of an answer before its CRC.
// The answer without its CRC: a field that would reach into the CRC reads as 0.
QByteArrayView dataOf(QByteArrayView frame) {
    // An answer of fewer than two bytes yields an empty view rather than a negative length.
    return frame.first(qMax<qsizetype>(0, frame.size() - 2));
}

QString two(int v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString hexPair(quint8 b) {
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

std::optional<int> modbusExceptionCode(QByteArrayView answer) {
    const QByteArrayView frame = dataOf(answer);
    // Byte 1 is the function byte. An empty answer reads 0 there and counts as no refusal.
    if ((aBufU8(frame, 1) & 0x80) == 0)
        return std::nullopt;
    // An answer 01 83 02 followed by its CRC gives code 2.
    return aBufU8(frame, 2);
}

QString transmitterRefusalText(int exceptionCode) {
    // The code is shown as two upper-case hex digits, so 10 appears as 0A.
    return QStringLiteral("变送器拒绝了该请求（异常码") + hexPair(quint8(exceptionCode)) +
           QStringLiteral("），操作未完成。");
}

std::optional<QString> LiveValues::clockText() const {
    std::array<int, 6> f{};
    for (size_t i = 0; i < f.size(); ++i) {
        f[i] = bcdValue(clockBytes[i]);
        // Unlike rawClockText, any byte that is not two decimal digits yields no text at all.
        if (f[i] < 0)
            return std::nullopt;
    }
    const QDate date(2000 + f[0], f[1], f[2]);
    // Valid BCD can still name an impossible moment: 0x24 0x02 0x30 reads as 2024-02-30 and is
    // rejected.
    if (!date.isValid() || !QTime::isValid(f[3], f[4], f[5]))
        return std::nullopt;
    return QStringLiteral("20") + two(f[0]) + u'-' + two(f[1]) + u'-' + two(f[2]) + u'_' + two(f[3]) + u':' +
           two(f[4]) + u':' + two(f[5]);
}

QString LiveValues::rawClockText() const {
    QString s = QStringLiteral("20");
    const char16_t separators[] = {u'-', u'-', u' ', u':', u':'};
    for (size_t i = 0; i < clockBytes.size(); ++i) {
        // Each byte is shown by its hex digits, which for BCD are the decimal digits it claims, so
        // a month byte 0x13 shows 13.
        s += hexPair(clockBytes[i]);
        if (i < 5)
            s += QChar(separators[i]);
    }
    return s;
}

LiveValues decodeLiveValues(QByteArrayView answer) {
    const QByteArrayView frame = dataOf(answer);
    LiveValues v;
    v.address = aBufU8(frame, 0);
    for (size_t i = 0; i < v.clockBytes.size(); ++i)
        v.clockBytes[i] = aBufU8(frame, qsizetype(3 + i));
    QByteArray serial;
    for (qsizetype i = 9; i < 19; ++i)
        if (const quint8 b = aBufU8(frame, i))
            serial.append(char(b));
    v.serialNumber = gbkToString(serial);
    v.announcedChannels = aBufU8(frame, 19);
    for (int k = 0; k < v.announcedChannels; ++k) {
        const qsizetype at = 20 + 5 * qsizetype(k);
        // A channel whose five bytes do not all lie before the CRC ends the list, so channels can
        // hold fewer entries than announcedChannels.
        if (at + 5 > frame.size())
            break;
        v.channels.append({aBufU8(frame, at), aBufU8(frame, at + 1), aBufS16(frame, at + 3, HighFirst)});
    }
    return v;
}

TransmitterDownloadInfo decodeTransmitterDownloadInfo(QByteArrayView answer) {
    const QByteArrayView frame = dataOf(answer);
    TransmitterDownloadInfo info;
    info.packetCount = aBufS16(frame, 3, HighFirst);
    info.downloadCount = aBufU32(frame, 5, HighFirst);
    info.recordSize = aBufU8(frame, 9);
    info.recordsPerPacket = aBufS16(frame, 10, HighFirst);
    info.channels = aBufU8(frame, 12);
    return info;
}

int TransmitterPacket::recordCount(int recordSize) const {
    // A record size of zero or less gives 0 instead of dividing by it.
    if (recordSize <= 0)
        return 0;
    // B = 26 with 12-byte records gives (26 - 2) / 12 = 2. If only 20 record bytes arrived,
    // received caps the result at 1.
    const int byCount = qMax(0, byteCount - 2) / recordSize;
    const int received = int(recordBytes.size() / recordSize);
    return qMin(byCount, received);
}

TransmitterPacket decodeTransmitterPacket(QByteArrayView answer) {
    const QByteArrayView frame = dataOf(answer);
    TransmitterPacket p;
    p.byteCount = aBufU8(frame, 2);
    p.packetNumber = aBufS16(frame, 3, HighFirst);
    // An answer with nothing past the packet number leaves recordBytes empty.
    if (frame.size() > 5)
        p.recordBytes = frame.sliced(5).toByteArray();
    return p;
}

TransmitterParams decodeTransmitterParams(QByteArrayView answer) {
    const QByteArrayView frame = dataOf(answer);
    return {aBufU32(frame, 4, HighFirst), aBufU32(frame, 8, HighFirst), aBufU32(frame, 12, HighFirst)};
}

TransmitterAlarmReading decodeTransmitterAlarm(QByteArrayView answer) {
    const QByteArrayView frame = dataOf(answer);
    TransmitterAlarmReading a;
    a.channel = aBufU8(frame, 4);
    a.low = aBufS16(frame, 5, HighFirst);
    a.high = aBufS16(frame, 7, HighFirst);
    a.on = aBufU8(frame, 9) == 1;
    return a;
}
