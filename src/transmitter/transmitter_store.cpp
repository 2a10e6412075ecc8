/*
 * Takes a transmitter's download into the shared history store in two stages. storeTransmitterInfo
 * checks the announced download against the device's channel count and the store's capacity, then
 * against the packet layout, and only on acceptance writes the header fields and clears the store.
 * storeTransmitterPacket then takes one packet at a time, only the one numbered store.nextPacket,
 * and decodes its fixed-size records into stamps and per-channel values. The caller moves
 * nextPacket on between packets, and nothing is taken while recordSize is not positive.
 */
#include "transmitter/transmitter_store.h"

#include "transmitter/transmitter_records.h"

DownloadInfoResult storeTransmitterInfo(HistoryStore& store, const TransmitterDownloadInfo& info,
                                        const DeviceStatus& status) {
    DownloadInfoResult result;
    // The layout check runs only when this first check found nothing, so the first refusal found
    // is the one reported.
    result.refusal = transmitterDownloadRefusal(info, status.channelCount, HistoryCapacity);
    if (result.refusal.isEmpty())
        result.refusal = packetLayoutRefusal(quint32(info.packetCount), info.downloadCount,
                                             quint32(info.recordsPerPacket));
    result.accepted = result.refusal.isEmpty();
    if (!result.accepted)
        return result;
    // Nothing is written before both checks pass, so a refused announcement keeps the earlier
    // download intact.
    store.packetCount = info.packetCount;
    store.downloadCount = qint32(info.downloadCount);
    store.recordSize = info.recordSize;
    store.recordsPerPacket = info.recordsPerPacket;
    store.transmitterChannels = info.channels;
    store.transmitterLayout = transmitterLayout(info.recordSize, info.channels);
    clearForDownload(store);
    return result;
}

PacketStoreResult storeTransmitterPacket(HistoryStore& store, const TransmitterPacket& packet,
                                         const DeviceStatus& status, const QDate& pcDate) {
    PacketStoreResult result;
    result.packetNumber = packet.packetNumber;
    // The wrong packet, or any packet before an accepted header, gives taken = false with only
    // packetNumber set.
    if (packet.packetNumber != store.nextPacket || store.recordSize <= 0)
        return result;
    const qint64 size = store.recordSize;
    // byteCount counts two bytes besides the records: byteCount 50 with recordSize 8 claims 48 / 8
    // = 6 records; a byteCount below 2 claims none.
    const qint64 byLength = qMax(0, packet.byteCount - 2) / size;
    if (!carriesRecordsDue(store, packet.packetNumber, byLength, packet.recordBytes.size()))
        return result;
    result.taken = true;
    // With packetCount 10, packet 9 is the last.
    result.last = qint64(packet.packetNumber) + 1 == store.packetCount;
    result.recordCount = int(recordsDue(store, packet.packetNumber));

    const TransmitterRecordFormat format{store.transmitterLayout, status.decodedChannelCount(),
                                         status.firmwareNumberText.toInt(), pcDate};
    // Packet 3 with 16 records per packet starts at store index 48.
    const qint64 base = qint64(packet.packetNumber) * store.recordsPerPacket;
    // Records past the store are dropped.
    const qint64 count = qMax<qint64>(0, qMin<qint64>(result.recordCount, store.storedRecordCount() - base));
    // stored can be smaller than recordCount: 16 due at base 48 with 60 stored records gives 12; a
    // base past the end gives 0.
    result.stored = int(count);
    // Clamped to zero and to both channel array sizes, so decoded values are never written past
    // either array.
    const int channels = qBound(0, format.channelCount, qMin(MaxChannels, TransmitterMaxChannels));
    const QByteArrayView bytes(packet.recordBytes);
    for (qint64 i = 0; i < count; ++i) {
        // Each record is the slice at i * size; the byte-size check above guarantees the slices
        // exist.
        const TransmitterRecord r = decodeTransmitterRecord(bytes.sliced(i * size, size), format);
        const size_t index = size_t(base + i);
        store.stamps[index] = r.stamp;
        for (int k = 0; k < channels; ++k)
            store.values[index][size_t(k)] = r.values[size_t(k)];
    }
    return result;
}
