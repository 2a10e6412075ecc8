// A history download of any content: an instrument status, a download announcement and a run of
// packets, stored as the window stores them, then decoded into the table's texts, the curves
// and the axes. Nothing may be written or read outside the store, and what is shown must match
// what was announced.
//
// Input: byte 0 channel count (0 … 10), byte 1 bit 0 time-stamped records, bit 1 markT, byte 2
// decimals codes of channels 0 … 3 (2 bits each), bytes 3 … 5 the start time's month, day and
// hour, bytes 6 … 18 the announcement's payload (bytes 5 … 17 of its frame), then packets, each
// a two-byte length n (low byte first) and n bytes that stand for frame bytes 3 onwards (length
// field, packet number, records).

#include "fuzz_check.h"
#include "history/download_codec.h"
#include "history/history_decoding.h"

#include <QByteArray>

#include <memory>

namespace {

// Decoding every record of a large announcement on each run would starve the fuzzer; the
// storing, where the bounds matter, runs whatever the size.
constexpr int DecodeLimit = 3000;

QByteArray frameOf(quint8 code, QByteArrayView tail) {
    QByteArray f;
    f += char(0xBB);
    f += char(0x01);
    f += char(code);
    f += tail.toByteArray();
    f += char(0x00); // sum: the link has checked it before a decoder sees the frame
    f += char(0xDD);
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static const std::unique_ptr<HistoryStore> store = std::make_unique<HistoryStore>();
    const QByteArrayView in(reinterpret_cast<const char*>(data), qsizetype(size));
    if (in.size() < 19)
        return 0;

    DeviceStatus status;
    status.channelCount = quint8(in[0]) % 11;
    status.timestampedRecords = quint8(in[1]) & 1;
    status.startTimeUnset = status.timestampedRecords;
    status.markT = (quint8(in[1]) >> 1) & 1;
    for (int k = 0; k < 4; ++k)
        status.channels[k].decimalsCode = (quint8(in[2]) >> (2 * k)) & 3;
    status.startTime = {24, quint8(in[3]) % 14, quint8(in[4]) % 33, quint8(in[5]) % 25, 0, 0};
    status.recordInterval = 60;
    status.capacity = 1000;

    // What an earlier download left behind stays in the store: only the new header is written.
    const DownloadInfo info = decodeDownloadInfo(frameOf(0x11, in.sliced(6, 13)));
    const DownloadInfoResult accepted = storeDownloadInfo(*store, info, status);
    if (!accepted.accepted) {
        FUZZ_CHECK(!accepted.refusal.isEmpty());
        return 0;
    }
    FUZZ_CHECK(store->downloadCount >= 0 && store->downloadCount <= HistoryCapacity);
    if (store->downloadCount == 0)
        return 0;
    FUZZ_CHECK(status.channelCount <= MaxChannels);
    store->nextPacket = 0;

    qsizetype at = 19;
    while (at + 2 <= in.size()) {
        const qsizetype n = quint8(in[at]) | quint8(in[at + 1]) << 8;
        at += 2;
        const QByteArrayView tail = in.sliced(at, qMin(n, in.size() - at));
        at += tail.size();
        const DownloadPacket packet = decodeDownloadPacket(frameOf(0x12, tail));
        const PacketStoreResult r = storeDownloadPacket(*store, packet, status);
        if (!r.taken)
            continue;
        FUZZ_CHECK(r.packetNumber == store->nextPacket);
        FUZZ_CHECK(r.stored >= 0 && r.stored <= r.recordCount);
        FUZZ_CHECK(qint64(r.recordCount) * store->recordSize <= packet.recordBytes.size());
        if (r.stored > 0)
            FUZZ_CHECK(qint64(r.packetNumber) * store->recordsPerPacket + r.stored <=
                       store->storedRecordCount());
        if (r.last)
            break;
        ++store->nextPacket;
    }

    if (store->downloadCount > DecodeLimit)
        return 0;
    const HistoryDecoding d = decodeHistory(*store, status);
    if (d.refused())
        return 0;
    FUZZ_CHECK(d.recordCount == store->downloadCount);
    FUZZ_CHECK(d.channelCount == status.channelCount);
    // Every cell of the table can be made, the first and the last row's at least.
    FUZZ_CHECK(d.cells && d.cells->columnCount() == d.channelCount + 2);
    FUZZ_CHECK(d.cells->rowCount() == d.rowCount());
    qsizetype textBytes = 0;
    for (int row : {0, 1, d.rowCount() - 1})
        if (row < d.rowCount())
            for (int c = 0; c < d.cells->columnCount(); ++c)
                textBytes += d.cells->text(row, c).size();
    if (d.recordCount > 0)
        FUZZ_CHECK(d.cells->text(d.rowCount() - 1, 0) == QString::number(d.recordCount));
    FUZZ_CHECK(textBytes >= 0);
    FUZZ_CHECK(d.series.size() == d.channelCount);
    for (const HistorySeries& s : d.series)
        FUZZ_CHECK(s.keys.size() == s.values.size() && s.keys.size() <= d.recordCount);
    return 0;
}
