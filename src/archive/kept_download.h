#pragma once

// A download that ended well, as it is kept: what came from the instrument (its connect answer
// and the record bytes of the packets taken, in order), the header the store needs to read the
// bytes, and a few texts for the list of kept downloads. Opening a kept download puts it back
// into the history store through the same pure functions a fresh download goes through, so that
// the window shows it exactly as it showed the download.

#include "device/device_status.h"
#include "history/history_store.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>

enum class KeptProtocol { Logger, Transmitter };

// The store's header of the download: what decides how the record bytes are cut and read.
struct KeptHeader {
    qint32 packetCount = 0;
    qint32 downloadCount = 0;
    qint32 recordSize = 0;
    qint32 recordsPerPacket = 0;
    qint32 recordedTotal = 0;
    qint32 transmitterLayout = 0;
    qint32 transmitterChannels = 0;
};
bool operator==(const KeptHeader& a, const KeptHeader& b);

// What the list of kept downloads shows of one.
struct KeptSummary {
    qint64 id = 0;          // given by the archive; 0 before the download is kept
    QDateTime downloadedAt; // UTC
    QString serialNumber;
    QString title;
    QString model;
    QString firstRecord; // the first and the last record's time as the table shows them; both
    QString lastRecord;  // empty when the records cannot be timed
    qint32 recordCount = 0;
};

struct KeptDownload {
    KeptSummary summary;
    KeptProtocol protocol = KeptProtocol::Logger;
    // The PC's date during the download: a transmitter's layout-1 records of old firmware were
    // read relative to it, and must be again.
    QDate pcDate;
    QByteArray connectFrame; // the connect answer as received
    KeptHeader header;
    QByteArray recordBytes; // downloadCount × recordSize bytes
    QByteArray sha256;      // of recordBytes
};

QByteArray recordDigest(QByteArrayView recordBytes);

// The status the window decodes from a connect answer, read afresh from the kept frame.
DeviceStatus keptStatus(const KeptDownload& kept);

// A download that has just ended well in store, ready to keep: the header of store, the digest
// of recordBytes, and the list's texts read from the connect frame and the records.
KeptDownload keptDownload(const HistoryStore& store, KeptProtocol protocol, const QByteArray& connectFrame,
                          const QByteArray& recordBytes, const QDateTime& downloadedAt, const QDate& pcDate);

// Puts a kept download into store and status as its download did: status decoded from the
// connect frame, the header set, the record bytes cut into the packets they came in and each
// stored by the download's own packet function. Empty on success; otherwise the operator's
// sentence why it cannot be shown, and the store is then not to be shown either.
QString rebuildDownload(const KeptDownload& kept, HistoryStore& store, DeviceStatus& status);
