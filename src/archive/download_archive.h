#pragma once

// The kept downloads: one SQLite file (downloads.sqlite in the user's data folder), one row per
// download that ended well. The file is the operator's data, not the program's state: nothing in
// it is ever rewritten or removed by the program.
//
// Table downloads, one row per download:
//   id                    its number, ascending in the order kept
//   downloaded_at         when it ended, UTC, ISO 8601
//   pc_date               the PC's date then, yyyy-MM-dd
//   protocol              "logger" or "transmitter"
//   serial_number, title, model, first_record, last_record, record_count   for the list
//   packet_count, download_count, record_size, records_per_packet, recorded_total,
//   transmitter_layout, transmitter_channels                                the store's header
//   record_sha256         SHA-256 of record_bytes, lower-case hex
//   connect_frame         the connect answer as received
//   record_bytes          the records of the packets taken, in order, as received
// The two blobs come last, so that the list reads none of their pages.
//
// Every write is one transaction: a program killed half-way leaves the file as it was before.

#include "archive/kept_download.h"

#include <QList>
#include <QString>

class DownloadArchive {
public:
    DownloadArchive();
    ~DownloadArchive();
    DownloadArchive(const DownloadArchive&) = delete;
    DownloadArchive& operator=(const DownloadArchive&) = delete;

    // downloads.sqlite in the user's data folder (QStandardPaths::AppDataLocation).
    static QString defaultPath();

    // Opens the file, making its folder and its table when they are not there yet. False, with
    // errorText(), when it cannot be opened or is no archive.
    bool open(const QString& path);
    bool isOpen() const;
    QString path() const { return m_path; }
    QString errorText() const { return m_error; }
    // The Qt SQL connection the archive writes through. A caller may hold its own transaction
    // on it around store(), which then becomes part of that transaction.
    QString connectionName() const { return m_connection; }

    // Keeps the download in one transaction; its id, or 0 (with errorText()) when nothing was
    // written. The summary's id is ignored.
    qint64 store(const KeptDownload& download);

    // Every kept download, the newest first.
    QList<KeptSummary> list() const;

    enum class LoadStatus {
        Loaded,
        Missing, // no download has this id
        Altered, // its record bytes no longer match their SHA-256
        Failed,  // the file cannot be read (errorText())
    };
    struct Loaded {
        LoadStatus status = LoadStatus::Failed;
        KeptDownload download; // set only when Loaded
    };
    // The download with its bytes, after checking them against their SHA-256.
    Loaded load(qint64 id) const;

private:
    bool fail(const QString& what) const;

    QString m_connection;
    QString m_path;
    mutable QString m_error;
};
