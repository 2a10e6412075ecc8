/*
 * Turns a download that has just ended into a kept record, and turns a kept record back into a
 * filled history store. keptDownload copies the store's header, hashes the record bytes and
 * decodes the list's texts from the connect frame. rebuildDownload first checks the header against
 * the byte count, then resets the store from that header and feeds the bytes back one packet at a
 * time through the same packet functions a live download uses. Any packet they refuse ends the
 * rebuild with a single sentence for the operator.
 */
#include "archive/kept_download.h"

#include "core/gbk_text.h"
#include "history/download_codec.h"
#include "history/history_decoding.h"
#include "transmitter/transmitter_store.h"

#include <QCryptographicHash>

namespace {

// The one sentence returned for any refusal, whether of the header or of a packet.
const QString Incomplete = QStringLiteral("保存的历史数据不完整，无法打开");

KeptHeader headerOf(const HistoryStore& store) {
    // The brace order must match KeptHeader's field order.
    return {store.packetCount,   store.downloadCount,     store.recordSize,         store.recordsPerPacket,
            store.recordedTotal, store.transmitterLayout, store.transmitterChannels};
}

// The header as a download leaves it: the announcement's fields, then packets from 0.
void setHeader(HistoryStore& store, const KeptHeader& h) {
    store.packetCount = h.packetCount;
    store.downloadCount = h.downloadCount;
    store.recordSize = h.recordSize;
    store.recordsPerPacket = h.recordsPerPacket;
    store.recordedTotal = h.recordedTotal;
    store.transmitterLayout = h.transmitterLayout;
    store.transmitterChannels = h.transmitterChannels;
    store.nextPacket = 0;
}

// Only a header whose packets carry exactly its records, each the kept bytes hold, is taken: the
// same promise an announcement gives before its packets are fetched.
bool headerFits(const KeptHeader& h, qsizetype bytes) {
    // Each count must be positive and downloadCount must not exceed HistoryCapacity before the
    // layout is checked.
    if (h.downloadCount <= 0 || h.downloadCount > HistoryCapacity || h.recordSize <= 0 ||
        h.packetCount <= 0 || h.recordsPerPacket <= 0)
        return false;
    if (!packetLayoutRefusal(quint32(h.packetCount), quint32(h.downloadCount), quint32(h.recordsPerPacket))
             .isEmpty())
        return false;
    // 100 records of 16 bytes need exactly 1600 kept bytes; the product is formed in 64 bits so
    // large headers cannot overflow.
    return qint64(bytes) == qint64(h.downloadCount) * h.recordSize;
}

} // namespace

bool operator==(const KeptHeader& a, const KeptHeader& b) {
    return a.packetCount == b.packetCount && a.downloadCount == b.downloadCount && a.recordSize == b.recordSize &&
           a.recordsPerPacket == b.recordsPerPacket && a.recordedTotal == b.recordedTotal &&
           a.transmitterLayout == b.transmitterLayout && a.transmitterChannels == b.transmitterChannels;
}

QByteArray recordDigest(QByteArrayView recordBytes) {
    return QCryptographicHash::hash(recordBytes, QCryptographicHash::Sha256);
}

DeviceStatus keptStatus(const KeptDownload& kept) {
    // Decoded from a default status, so nothing from the current connection carries over into the
    // kept one.
    return aLogStateAnalyze(kept.connectFrame, DeviceStatus{}).status;
}

KeptDownload keptDownload(const HistoryStore& store, KeptProtocol protocol, const QByteArray& connectFrame,
                          const QByteArray& recordBytes, const QDateTime& downloadedAt, const QDate& pcDate) {
    KeptDownload k;
    k.protocol = protocol;
    k.pcDate = pcDate;
    k.connectFrame = connectFrame;
    k.header = headerOf(store);
    k.recordBytes = recordBytes;
    k.sha256 = recordDigest(recordBytes);

    const DeviceStatus status = keptStatus(k);
    KeptSummary& s = k.summary;
    s.downloadedAt = downloadedAt.toUTC();
    s.serialNumber = gbkToString(status.serialNumber);
    // The title and model are trimmed for the list; the serial number is kept as decoded.
    s.title = gbkToString(status.title).trimmed();
    s.model = gbkToString(status.model).trimmed();
    s.recordCount = store.downloadCount;
    const HistoryTimes times = historyRecordTimes(store, status);
    // The record times are filled only when timing gives no refusal and at least one time;
    // otherwise both stay empty.
    if (times.refusal.isEmpty() && !times.times.empty()) {
        s.firstRecord = historyTimeText(times.times.front());
        s.lastRecord = historyTimeText(times.times.back());
    }
    return k;
}

QString rebuildDownload(const KeptDownload& kept, HistoryStore& store, DeviceStatus& status) {
    const KeptHeader& h = kept.header;
    if (!headerFits(h, kept.recordBytes.size()))
        return Incomplete;
    status = keptStatus(kept);
    // The header is set before clearForDownload, the same order a download follows when its
    // announcement arrives before its packets.
    setHeader(store, h);
    clearForDownload(store);

    const qint64 size = h.recordSize;
    const QByteArrayView bytes(kept.recordBytes);
    // Packet p begins p × recordsPerPacket records into the bytes and holds recordsDue records;
    // with 100 records per packet, packet 2 starts at record 200.
    for (int p = 0; p < h.packetCount; ++p) {
        store.nextPacket = p;
        const qint64 due = recordsDue(store, p);
        const QByteArray records =
            bytes.sliced(qint64(p) * h.recordsPerPacket * size, due * size).toByteArray();
        // Each packet as its answer brought it: the length field or byte count claiming exactly
        // the records it carries.
        bool taken = false;
        if (kept.protocol == KeptProtocol::Logger) {
            // The length field is set to claim exactly the records carried plus 4 bytes, so the
            // packet function accepts it just as it would a live answer.
            taken = storeDownloadPacket(store, DownloadPacket{p, int(due * size + 4), records}, status).taken;
        } else {
            TransmitterPacket packet;
            packet.byteCount = int(due * size + 2);
            packet.packetNumber = p;
            packet.recordBytes = records;
            // The PC's date of the download is passed again, because old layout-1 transmitter
            // records are read relative to it.
            taken = storeTransmitterPacket(store, packet, status, kept.pcDate).taken;
        }
        if (!taken)
            return Incomplete;
    }
    return {};
}
