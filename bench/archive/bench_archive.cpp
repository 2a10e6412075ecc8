// A full download kept and opened again: 100 001 time-stamped records of eight channels (29 bytes
// each, 2.9 MB) into a new archive file in one transaction, digest and list texts included; then
// opened: read back, checked against its SHA-256 and put into a store through the download's own
// packet function. Medians of five runs, each on a file of its own; figures only.

#include "archive/download_archive.h"
#include "history/download_codec.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The channel count sets the record size below, the eight channel blocks of the connect frame and
// the printed summary.
constexpr int Channels = 8;
// Each record is 13 bytes of its own followed by two bytes per channel, so eight channels give 13
// + 16 = 29 bytes; the time stamp sits in the first four.
constexpr int RecordSize = 13 + 2 * Channels;
constexpr int PerPacket = 250;
constexpr int Runs = 5;

// A connect answer of a logger that stamps its records (start time 01-01-01 01:01:01).
QByteArray connectFrame() {
    // The frame is 129 bytes, a 12-byte block per channel and two more: 129 + 96 + 2 = 227 bytes
    // for eight channels, all zero except the bytes set below.
    QByteArray f(129 + 12 * Channels + 2, '\0');
    f[0] = char(0xBB);
    f[2] = 0x01;
    for (int i = 16; i < 22; ++i)
        f[i] = 0x01;
    f[32] = 60;
    // The store capacity goes into bytes 112 to 114, least significant byte first.
    f[112] = char(HistoryCapacity & 0xFF);
    f[113] = char((HistoryCapacity >> 8) & 0xFF);
    f[114] = char(HistoryCapacity >> 16);
    f.replace(60, 8, "Cold one");
    f.replace(80, 5, "L99-8");
    f.replace(90, 10, "2403050099");
    f[128] = char(Channels);
    for (int k = 0; k < Channels; ++k) {
        // Bytes 9 to 11 of each channel's 12-byte block alternate between 1 for even channels and
        // 2 for odd ones, with the last always 2.
        f[129 + 12 * k + 9] = char(k % 2 ? 2 : 1);
        f[129 + 12 * k + 10] = char(k % 2 ? 2 : 1);
        f[129 + 12 * k + 11] = 2;
    }
    return f;
}

// The records a download of the full store brings: a minute apart, slowly drifting values.
QByteArray recordBytes() {
    QByteArray bytes(qsizetype(HistoryCapacity) * RecordSize, '\0');
    for (int j = 0; j < HistoryCapacity; ++j) {
        char* r = bytes.data() + qsizetype(j) * RecordSize;
        // The seconds grow by 60 per record and are written big-endian into bytes 0 to 3; record
        // 2, for example, carries 385000120.
        const quint32 seconds = 385000000u + 60u * quint32(j);
        for (int i = 0; i < 4; ++i)
            r[i] = char(seconds >> (24 - 8 * i));
        for (int k = 0; k < Channels; ++k) {
            // The value stays between 500 and 3500, so it fits in the two big-endian bytes of its
            // channel; record 0 of channel 0 gives 2000.
            const int v = int(2000 + 1500 * std::sin(j / 500.0 + k));
            r[13 + 2 * k] = char(v >> 8);
            r[14 + 2 * k] = char(v & 0xFF);
        }
    }
    return bytes;
}

// The vector is taken by value and sorted, and the element at size/2 is returned: with five runs
// that is index 2, the true middle.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main() {
    const QByteArray frame = connectFrame();
    const QByteArray bytes = recordBytes();
    // The device status comes from analysing the connect frame against an empty status, and every
    // store call below uses it.
    const DeviceStatus status = aLogStateAnalyze(frame, DeviceStatus{}).status;

    // The store as the download leaves it.
    auto downloaded = std::make_unique<HistoryStore>();
    // The packet count rounds up: 100 001 records at 250 per packet give 401 packets, the last
    // holding a single record.
    DownloadInfo info{quint16((HistoryCapacity + PerPacket - 1) / PerPacket), quint32(HistoryCapacity),
                      quint8(RecordSize), quint16(PerPacket), quint32(HistoryCapacity)};
    if (!storeDownloadInfo(*downloaded, info, status).accepted) {
        std::fprintf(stderr, "the announcement is refused\n");
        return 1;
    }
    for (int p = 0; p < info.packetCount; ++p) {
        // The store is pointed at packet p before recordsDue and storeDownloadPacket run for it,
        // so each packet goes in as the next one due.
        downloaded->nextPacket = p;
        const qint64 due = recordsDue(*downloaded, p);
        // recordsDue sets the length of the slice, so the last packet takes only the records left
        // rather than a full 250.
        const QByteArray records = bytes.mid(qsizetype(p) * PerPacket * RecordSize, due * RecordSize);
        storeDownloadPacket(*downloaded, DownloadPacket{p, int(due * RecordSize + 4), records}, status);
    }

    std::vector<double> keep, write, storeTotal, load, rebuild, openTotal;
    // One store is allocated once and handed to rebuildDownload on every run; only the last record
    // is checked after each rebuild.
    auto opened = std::make_unique<HistoryStore>();
    for (int run = 0; run < Runs; ++run) {
        // Each run gets a new temporary directory and so a new archive file, which is removed when
        // the run ends.
        QTemporaryDir dir;
        DownloadArchive archive;
        if (!archive.open(dir.filePath(QStringLiteral("downloads.sqlite")))) {
            std::fprintf(stderr, "%s\n", qPrintable(archive.errorText()));
            return 1;
        }
        // t covers the digest and list texts plus the write; w covers the write alone, so keep
        // plus write is about storeTotal.
        QElapsedTimer t;
        t.start();
        const KeptDownload kept = keptDownload(*downloaded, KeptProtocol::Logger, frame, bytes,
                                               QDateTime::currentDateTimeUtc(), QDate::currentDate());
        keep.push_back(ms(t));
        QElapsedTimer w;
        w.start();
        const qint64 id = archive.store(kept);
        write.push_back(ms(w));
        storeTotal.push_back(ms(t));
        // An id of 0 means the store failed, and the archive's error text is printed.
        if (id == 0) {
            std::fprintf(stderr, "%s\n", qPrintable(archive.errorText()));
            return 1;
        }

        // t is restarted for the open phase, so openTotal covers the load and the rebuild
        // together.
        t.start();
        const DownloadArchive::Loaded loaded = archive.load(id);
        load.push_back(ms(t));
        QElapsedTimer r;
        r.start();
        DeviceStatus rebuilt;
        const QString refusal = rebuildDownload(loaded.download, *opened, rebuilt);
        rebuild.push_back(ms(r));
        openTotal.push_back(ms(t));
        // The run fails on a bad load status, on any refusal, or when the last record's values
        // differ from the download's.
        if (loaded.status != DownloadArchive::LoadStatus::Loaded || !refusal.isEmpty() ||
            opened->values[HistoryCapacity - 1] != downloaded->values[HistoryCapacity - 1]) {
            std::fprintf(stderr, "the kept download does not open as it was downloaded\n");
            return 1;
        }
    }

    std::printf("kept download of %d records x %d channels (%lld bytes), median of %d runs\n",
                HistoryCapacity, Channels, qlonglong(bytes.size()), Runs);
    std::printf("  %-44s %8.1f ms\n", "  digest and list texts", median(keep));
    std::printf("  %-44s %8.1f ms\n", "  written in one transaction", median(write));
    // The goals are only printed; the exit code is 0 whatever the figures are.
    std::printf("  %-44s %8.1f ms   (goal ≤ 300 ms)\n", "store", median(storeTotal));
    std::printf("  %-44s %8.1f ms\n", "  read back and checked against SHA-256", median(load));
    std::printf("  %-44s %8.1f ms\n", "  put into the store as downloaded", median(rebuild));
    std::printf("  %-44s %8.1f ms   (goal ≤ 300 ms)\n", "open (load, verify, rebuild)", median(openTotal));
    return 0;
}
