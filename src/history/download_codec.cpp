/*
 * Builds the 0x11 and 0x12 request frames, decodes their answers and moves accepted data into a
 * HistoryStore. An information answer passes through decodeDownloadInfo and then
 * storeDownloadInfo, which runs every check in downloadInfoRefusal, ending with
 * packetLayoutRefusal; only when all pass does it write the layout fields and zero the rows that
 * the download will fill. Each packet answer then passes through decodeDownloadPacket and
 * storeDownloadPacket. A packet is taken only if it is the store's nextPacket and
 * carriesRecordsDue agrees, and its bytes are then cut into values and, for time-stamped records,
 * stamps. Advancing nextPacket is left to the caller.
 */
#include "history/download_codec.h"

#include "codec/command_frame.h"
#include "codec/field_readers.h"
#include "history/wall_clock.h"

#include <algorithm>

namespace {

// Masks to the low byte and pads to two upper-case hex digits, so 0x1A3 gives "A3" and 5 gives
// "05".
HexText hexByte(int v) {
    return QByteArray::number(v & 0xFF, 16).toUpper().rightJustified(2, '0');
}

constexpr qint64 Epoch2012 = WallClock::toSeconds(2012, 1, 1, 0, 0, 0);

} // namespace

HexText buildDownloadInfoRequest(int address) {
    return buildCommandFrame(address, Cmd::DownloadStartPiece);
}

// The packet number goes low byte first, each byte as its own space-led pair: packet 300 (0x12C)
// gives " 2C 01".
HexText buildDownloadPacketRequest(int address, int packet) {
    return buildCommandFrame(address, Cmd::DownloadPacketPiece,
                             ' ' + hexByte(packet) + ' ' + hexByte(packet >> 8));
}

// Fields are copied as they came; judging whether they make sense is left to downloadInfoRefusal.
DownloadInfo decodeDownloadInfo(QByteArrayView frame) {
    DownloadInfo info;
    info.packetCount = aBufU16(frame, 5);
    info.downloadCount = aBufU32(frame, 7);
    info.recordSize = aBufU8(frame, 11);
    info.recordsPerPacket = aBufU16(frame, 12);
    info.recordedTotal = aBufU32(frame, 14);
    return info;
}

int recordBytesNeeded(const DeviceStatus& status) {
    // A negative channel count counts as none; with 4 channels a plain record needs 8 bytes and a
    // time-stamped one needs 21.
    const int n = qMax(0, status.channelCount);
    return status.timestampedRecords == 1 ? 13 + 2 * n : 2 * n;
}

QString downloadInfoRefusal(const DownloadInfo& info, const DeviceStatus& status) {
    // Checked first, so an empty announcement is accepted even when its other fields would be
    // refused.
    if (info.downloadCount == 0)
        return {};
    if (info.downloadCount > quint32(HistoryCapacity))
        return QStringLiteral("仪器要下载%1条记录，超过本软件最多能保存的%2条，已取消下载。")
            .arg(info.downloadCount)
            .arg(HistoryCapacity);
    if (status.channelCount > MaxChannels)
        return QStringLiteral("仪器有%1个通道，超过本软件最多能保存的%2个通道，已取消下载。")
            .arg(status.channelCount)
            .arg(MaxChannels);
    // Records in no packet, or packets that all start at record 0, could never be fetched whole.
    if (info.packetCount == 0 || info.recordsPerPacket == 0)
        return QStringLiteral("仪器报告%1条记录，却没有可下载的数据包，已取消下载。").arg(info.downloadCount);
    if (info.recordSize == 0)
        return QStringLiteral("仪器报告每条记录为0字节，无法读出记录，已取消下载。");
    const int needed = recordBytesNeeded(status);
    // recordSize is at most 255. With 4 time-stamped channels, 21 bytes are needed, so a record
    // size of 20 is refused.
    if (info.recordSize < needed)
        return QStringLiteral("仪器报告每条记录为%1字节，少于%2个通道所需的%3字节，已取消下载。")
            .arg(info.recordSize)
            .arg(status.channelCount)
            .arg(needed);
    return packetLayoutRefusal(info.packetCount, info.downloadCount, info.recordsPerPacket);
}

QString packetLayoutRefusal(quint32 packetCount, quint32 downloadCount, quint32 recordsPerPacket) {
    if (downloadCount == 0 || recordsPerPacket == 0)
        return {};
    // This is a ceiling division done in 64 bits, so a downloadCount near 2^32 cannot wrap. For
    // 1000 records at 128 per packet it gives (1000 + 127) / 128 = 8, and both 7 and 9 packets are
    // refused.
    const quint64 needed = (quint64(downloadCount) + recordsPerPacket - 1) / recordsPerPacket;
    if (packetCount == needed)
        return {};
    return QStringLiteral(
               "仪器报告%1条记录、每包%2条，应分%3包，却报告%4包，数据包与记录数不符，已取消下载。")
        .arg(downloadCount)
        .arg(recordsPerPacket)
        .arg(needed)
        .arg(packetCount);
}

qint64 recordsDue(const HistoryStore& store, int packet) {
    const qint64 base = qint64(packet) * store.recordsPerPacket;
    // For 1000 records at 128 per packet, packet 0 is due 128 records, packet 7 (base 896) is due
    // 104, and packet 8 is clamped to 0.
    return qBound<qint64>(0, qint64(store.downloadCount) - base, qint64(store.recordsPerPacket));
}

bool carriesRecordsDue(const HistoryStore& store, int packet, qint64 recordsByLength, qint64 bytesReceived) {
    const qint64 due = recordsDue(store, packet);
    // The length must name exactly the due count, while the bytes only need to be enough; bytes
    // beyond them are ignored.
    return recordsByLength == due && bytesReceived >= due * store.recordSize;
}

void clearForDownload(HistoryStore& store) {
    const auto n = size_t(store.storedRecordCount());
    std::fill(store.values.begin(), store.values.begin() + qint64(n), ChannelValues{});
    std::fill(store.stamps.begin(), store.stamps.begin() + qint64(n), RecordStamp{});
    store.setStatistics(HistoryStatistics{});
}

DownloadInfoResult storeDownloadInfo(HistoryStore& store, const DownloadInfo& info,
                                     const DeviceStatus& status) {
    DownloadInfoResult result;
    result.refusal = downloadInfoRefusal(info, status);
    result.accepted = result.refusal.isEmpty();
    if (!result.accepted)
        return result;
    store.packetCount = info.packetCount;
    store.downloadCount = qint32(info.downloadCount);
    store.recordSize = info.recordSize;
    store.recordsPerPacket = info.recordsPerPacket;
    // The field is 32-bit signed; a logger that has taken more than 2^31 records is not one
    // that exists, and the bits are kept as they came.
    store.recordedTotal = qint32(info.recordedTotal);
    // This runs after the new layout fields are written, so the rows it clears are those of the
    // announced download.
    clearForDownload(store);
    return result;
}

DownloadPacket decodeDownloadPacket(QByteArrayView frame) {
    DownloadPacket packet;
    packet.lengthField = aBufU16(frame, 3);
    packet.packetNumber = aBufU16(frame, 5);
    // The sum and the end byte are the frame's last two bytes; records never reach into them.
    const qsizetype end = frame.size() - 2;
    if (end > 7)
        packet.recordBytes = frame.sliced(7, end - 7).toByteArray();
    return packet;
}

PacketStoreResult storeDownloadPacket(HistoryStore& store, const DownloadPacket& packet,
                                      const DeviceStatus& status) {
    PacketStoreResult result;
    result.packetNumber = packet.packetNumber;
    // The header may belong to no announcement at all (a record size of 0 before the first one).
    if (packet.packetNumber != store.nextPacket || store.recordSize <= 0)
        return result;
    const qint64 size = store.recordSize;
    // The length field counts 4 bytes besides the records: L = 4 + 128 × 21 = 2692 with 21-byte
    // records gives 128. An L below 4 gives 0 records.
    const qint64 byLength = qMax<qint64>(0, packet.lengthField - 4) / size;
    if (!carriesRecordsDue(store, packet.packetNumber, byLength, packet.recordBytes.size()))
        return result;
    result.taken = true;
    result.last = qint64(packet.packetNumber) + 1 == store.packetCount;
    result.recordCount = int(recordsDue(store, packet.packetNumber));

    const qint64 base = qint64(packet.packetNumber) * store.recordsPerPacket;
    const qint64 bound = store.storedRecordCount();
    // The count is clipped to the rows the store holds past base, so stored can be less than
    // recordCount and no row beyond the store is written.
    const qint64 count = qMax<qint64>(0, qMin<qint64>(result.recordCount, bound - base));
    result.stored = int(count);

    const bool stamped = status.timestampedRecords == 1;
    const int channels = status.decodedChannelCount();
    const QByteArrayView bytes(packet.recordBytes);
    for (qint64 i = 0; i < count; ++i) {
        // Every slice stays inside the bytes, because carriesRecordsDue ensured at least due ×
        // size bytes and count never exceeds due.
        const QByteArrayView record = bytes.sliced(i * size, size);
        const qsizetype index = base + i;
        if (stamped)
            store.stamps[index] = stampFromSeconds(aBufU32(record, 0, HighFirst));
        ChannelValues& row = store.values[index];
        for (int k = 0; k < channels; ++k)
            row[k] = stamped ? aBufS16(record, 13 + 2 * k, HighFirst) : aBufS16(record, 2 * k, LowFirst);
    }
    return result;
}

RecordStamp stampFromSeconds(quint32 secondsSince2012) {
    const WallClock::Fields f = WallClock::fromSeconds(Epoch2012 + secondsSince2012);
    // Only two year digits are kept; historyRecordTimes adds 2000 back.
    return {qint32(f.year % 100), f.month, f.day, f.hour, f.minute, f.second};
}
