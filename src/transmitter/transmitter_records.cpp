/*
 * Turns a transmitter's record bytes into a stamp and channel values, and judges whether an
 * announced download can be taken. The layout comes from transmitterLayout, given the record size
 * and the transmitter's channel count. It tells decodeTransmitterRecord where the time and the
 * values lie, and it tells transmitterDownloadRefusal how many bytes to demand per record.
 */
#include "transmitter/transmitter_records.h"

#include "codec/field_readers.h"

namespace {

constexpr qint64 SecondsPerDay = 86400;

RecordStamp stampOf(const QDate& date, qint64 secondOfDay) {
    // The year keeps only its two digits within the century, and secondOfDay splits into hour,
    // minute and second: 3661 gives 01:01:01.
    return {date.year() % 100,          date.month(),         date.day(), int(secondOfDay / 3600),
            int(secondOfDay / 60 % 60), int(secondOfDay % 60)};
}

bool leapCounted(int year) {
    // Counted from 2000: 2012 passes and 2009 does not.
    return (year - 2000) % 4 == 0;
}

} // namespace

int transmitterLayout(int recordSize, int transmitterChannels) {
    if (recordSize == 2 * transmitterChannels + 4)
        return 1;
    if (recordSize == 2 * transmitterChannels + 17)
        return 2;
    return 0;
}

int transmitterRecordBytesNeeded(int layout, int channelCount) {
    return (layout == 1 ? 4 : 6) + 2 * qMax(0, channelCount);
}

RecordStamp layout1Stamp(quint32 seconds, int firmwareNumber, const QDate& pcDate) {
    const bool newEpoch = firmwareNumber >= 115;
    // Whole days move the epoch date and the remainder is the time of day: 90061 s with firmware
    // 115 gives 2012-01-02 at second 3661.
    QDate date = QDate(newEpoch ? 2012 : 2009, 1, 1).addDays(qint64(seconds) / SecondsPerDay);
    const qint64 secondOfDay = qint64(seconds) % SecondsPerDay;
    if (!newEpoch) {
        if (leapCounted(date.year()))
            date = date.addDays(-1);
        // Only for firmware before 115 and only with a valid PC date: on 2012-12-31, a date
        // decoded into 2013 steps back once more.
        if (pcDate.isValid() && leapCounted(pcDate.year()) && pcDate.month() == 12 && pcDate.day() == 31 &&
            date.year() == pcDate.year() + 1)
            date = date.addDays(-1);
    }
    return stampOf(date, secondOfDay);
}

RecordStamp bcdStamp(QByteArrayView record) {
    std::array<int, 6> f{};
    for (size_t i = 0; i < f.size(); ++i) {
        const int v = bcdValue(aBufU8(record, qsizetype(i)));
        // Any byte that is not two decimal digits reads as 1, so no stamp field is ever negative.
        f[i] = v < 0 ? 1 : v;
    }
    return {f[0], f[1], f[2], f[3], f[4], f[5]};
}

TransmitterRecord decodeTransmitterRecord(QByteArrayView record, const TransmitterRecordFormat& format) {
    TransmitterRecord r;
    const bool layout1 = format.layout == 1;
    r.stamp = layout1 ? layout1Stamp(aBufU32(record, 0, LowFirst), format.firmwareNumber, format.pcDate)
                      : bcdStamp(record);
    // Clamped so values is never indexed past its eight slots, whatever channel count the format
    // carries.
    const int channels = qBound(0, format.channelCount, TransmitterMaxChannels);
    for (int k = 0; k < channels; ++k)
        r.values[size_t(k)] =
            layout1 ? aBufS16(record, 4 + 2 * k, LowFirst) : aBufS16(record, 6 + 2 * k, HighFirst);
    return r;
}

QString transmitterDownloadRefusal(const TransmitterDownloadInfo& info, int channelCount, int capacity) {
    if (info.downloadCount == 0)
        return {};
    if (info.downloadCount > quint32(qMax(0, capacity)))
        return QStringLiteral("仪器要下载%1条记录，超过本软件最多能保存的%2条，已取消下载。")
            .arg(info.downloadCount)
            .arg(capacity);
    if (channelCount > TransmitterMaxChannels)
        return QStringLiteral("仪器有%1个通道，超过本软件最多能保存的%2个通道，已取消下载。")
            .arg(channelCount)
            .arg(TransmitterMaxChannels);
    // Records in no packet, or packets that all start at record 0 or before it, could never be
    // fetched whole.
    if (info.packetCount <= 0 || info.recordsPerPacket <= 0)
        return QStringLiteral("仪器报告%1条记录，却没有可下载的数据包，已取消下载。").arg(info.downloadCount);
    if (info.recordSize == 0)
        return QStringLiteral("仪器报告每条记录为0字节，无法读出记录，已取消下载。");
    // Layout 0 needs the 6-byte time, like layout 2. With 4 channels, a 12-byte record is layout 1
    // and needs 4 + 8 = 12 bytes, while a 25-byte record is layout 2 and needs 6 + 8 = 14.
    const int needed =
        transmitterRecordBytesNeeded(transmitterLayout(info.recordSize, info.channels), channelCount);
    if (info.recordSize < needed)
        return QStringLiteral("仪器报告每条记录为%1字节，少于%2个通道所需的%3字节，已取消下载。")
            .arg(info.recordSize)
            .arg(channelCount)
            .arg(needed);
    return {};
}
