/*
 * Keeps finished downloads in one SQLite file through a Qt SQL connection whose name is unique to
 * each archive object. open registers or reuses that connection, points it at the file and makes
 * the table; store inserts one row inside a savepoint; list reads the summary columns newest
 * first; load reads a whole row and checks its record bytes against the stored digest. Each of
 * these refuses when the connection is not open. Errors go into a mutable text through fail, so
 * const readers can record them too. The destructor closes and unregisters the connection.
 */
#include "archive/download_archive.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace {

// Atomic, so archives built on different threads still get distinct connection names; the first
// archive's name ends in 0, the next in 1.
QAtomicInt connections;

// IF NOT EXISTS lets open run on a file that already holds downloads. Every column is NOT NULL,
// which is why values are bound through text() and blob().
const char* const CreateTable = "CREATE TABLE IF NOT EXISTS downloads ("
                                " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                " downloaded_at TEXT NOT NULL,"
                                " pc_date TEXT NOT NULL,"
                                " protocol TEXT NOT NULL,"
                                " serial_number TEXT NOT NULL,"
                                " title TEXT NOT NULL,"
                                " model TEXT NOT NULL,"
                                " first_record TEXT NOT NULL,"
                                " last_record TEXT NOT NULL,"
                                " record_count INTEGER NOT NULL,"
                                " packet_count INTEGER NOT NULL,"
                                " download_count INTEGER NOT NULL,"
                                " record_size INTEGER NOT NULL,"
                                " records_per_packet INTEGER NOT NULL,"
                                " recorded_total INTEGER NOT NULL,"
                                " transmitter_layout INTEGER NOT NULL,"
                                " transmitter_channels INTEGER NOT NULL,"
                                " record_sha256 TEXT NOT NULL,"
                                " connect_frame BLOB NOT NULL,"
                                " record_bytes BLOB NOT NULL)";

// Any protocol other than Logger is written as "transmitter"; load reads any text other than
// "transmitter" back as Logger.
QString protocolName(KeptProtocol p) {
    return p == KeptProtocol::Logger ? QStringLiteral("logger") : QStringLiteral("transmitter");
}

// A null QString or QByteArray is bound as NULL; the columns hold empty texts and blobs instead.
QVariant text(const QString& s) {
    // A default QString is null rather than merely empty, so an unset serial number would be bound
    // as NULL and refused by NOT NULL; it is bound as '' instead.
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}
QVariant blob(const QByteArray& bytes) {
    return bytes.isNull() ? QVariant(QByteArray("")) : QVariant(bytes);
}

// Indexes 0 to 7 follow SummaryColumns; load appends its further columns from index 8 on.
KeptSummary summaryAt(const QSqlQuery& q) {
    KeptSummary s;
    s.id = q.value(0).toLongLong();
    // Stored in UTC with milliseconds; converting to UTC again keeps the value's time spec UTC
    // after parsing.
    s.downloadedAt = QDateTime::fromString(q.value(1).toString(), Qt::ISODate).toUTC();
    s.serialNumber = q.value(2).toString();
    s.title = q.value(3).toString();
    s.model = q.value(4).toString();
    s.firstRecord = q.value(5).toString();
    s.lastRecord = q.value(6).toString();
    s.recordCount = q.value(7).toInt();
    return s;
}

// Shared by list and load, so both read the same column order that summaryAt expects.
const char* const SummaryColumns =
    "id, downloaded_at, serial_number, title, model, first_record, last_record, record_count";

} // namespace

// Only the name is chosen here; no connection is registered until open.
DownloadArchive::DownloadArchive()
    : m_connection(QStringLiteral("korvel-archive-%1").arg(connections.fetchAndAddRelaxed(1))) {}

// The QSqlDatabase returned by database() is a temporary destroyed at the end of its statement, so
// removeDatabase finds no copy of the connection still in use. Passing false avoids opening it
// just to close it.
DownloadArchive::~DownloadArchive() {
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

QString DownloadArchive::defaultPath() {
    // The window's data folder, whichever program asks: korvel-cli keeps and lists the same file.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Korvel/downloads.sqlite");
}

// Returns false so callers can write "return fail(...)"; const because m_error is mutable.
bool DownloadArchive::fail(const QString& what) const {
    m_error = what;
    return false;
}

// contains is checked first, so database() is never asked for a name that open has not registered;
// false keeps it from opening the file.
bool DownloadArchive::isOpen() const {
    return QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection, false).isOpen();
}

// May be called again on the same object: the registered connection is reused, closed and pointed
// at the new path. m_path is set even when opening fails.
bool DownloadArchive::open(const QString& path) {
    m_path = path;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("cannot make the folder of %1").arg(path));
    QSqlDatabase db = QSqlDatabase::contains(m_connection)
                          ? QSqlDatabase::database(m_connection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.close();
    db.setDatabaseName(path);
    // Another program (a second window, the sqlite3 shell) may hold the file for a moment.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open())
        return fail(db.lastError().text());
    QSqlQuery q(db);
    // A file that opens but cannot take the table is closed again, so isOpen turns false and
    // store, list and load all refuse it.
    if (!q.exec(QString::fromLatin1(CreateTable))) {
        const QString error = q.lastError().text();
        db.close();
        return fail(error);
    }
    return true;
}

// Returns 0 on failure; AUTOINCREMENT ids start at 1, so 0 is never a kept row.
qint64 DownloadArchive::store(const KeptDownload& d) {
    if (!isOpen()) {
        fail(QStringLiteral("the archive is not open"));
        return 0;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    // A savepoint outside a transaction is one of its own, committed by its release; inside a
    // caller's transaction it commits with that one.
    if (!q.exec(QStringLiteral("SAVEPOINT keep_download"))) {
        fail(q.lastError().text());
        return 0;
    }
    // ROLLBACK TO undoes the insert but leaves the savepoint open, so RELEASE must follow to
    // remove it. The error text is taken first, before the two statements replace it.
    const auto undo = [&] {
        const QString error = q.lastError().text();
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK TO keep_download"));
        QSqlQuery(db).exec(QStringLiteral("RELEASE keep_download"));
        fail(error);
        return qint64(0);
    };
    q.prepare(QStringLiteral(
        "INSERT INTO downloads (downloaded_at, pc_date, protocol, serial_number, title, model, first_record,"
        " last_record, record_count, packet_count, download_count, record_size, records_per_packet,"
        " recorded_total, transmitter_layout, transmitter_channels, record_sha256, connect_frame, "
        "record_bytes)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const KeptSummary& s = d.summary;
    const KeptHeader& h = d.header;
    // Nineteen values in exactly the order of the INSERT's column list. toHex yields lower-case
    // hex, the form load reads back with fromHex.
    const QVariantList values = {text(s.downloadedAt.toUTC().toString(Qt::ISODateWithMs)),
                                 text(d.pcDate.toString(Qt::ISODate)),
                                 protocolName(d.protocol),
                                 text(s.serialNumber),
                                 text(s.title),
                                 text(s.model),
                                 text(s.firstRecord),
                                 text(s.lastRecord),
                                 s.recordCount,
                                 h.packetCount,
                                 h.downloadCount,
                                 h.recordSize,
                                 h.recordsPerPacket,
                                 h.recordedTotal,
                                 h.transmitterLayout,
                                 h.transmitterChannels,
                                 QString::fromLatin1(d.sha256.toHex()),
                                 blob(d.connectFrame),
                                 blob(d.recordBytes)};
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        return undo();
    // Taken before RELEASE runs on the same query, since a new statement replaces the last insert
    // id.
    const qint64 id = q.lastInsertId().toLongLong();
    // If the release fails, undo rolls the insert back, so a 0 return always means no row stayed.
    if (!q.exec(QStringLiteral("RELEASE keep_download")))
        return undo();
    return id;
}

// Returns an empty list both for a closed archive, without setting an error, and for a failed
// query, with one.
QList<KeptSummary> DownloadArchive::list() const {
    QList<KeptSummary> out;
    if (!isOpen())
        return out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.exec(
            QStringLiteral("SELECT %1 FROM downloads ORDER BY id DESC").arg(QLatin1String(SummaryColumns)))) {
        fail(q.lastError().text());
        return out;
    }
    while (q.next())
        out << summaryAt(q);
    return out;
}

// status stays Failed for a closed archive or a failed query; errorText() then says why.
DownloadArchive::Loaded DownloadArchive::load(qint64 id) const {
    Loaded r;
    if (!isOpen()) {
        fail(QStringLiteral("the archive is not open"));
        return r;
    }
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1, pc_date, protocol, packet_count, download_count, record_size,"
                             " records_per_packet, recorded_total, transmitter_layout, transmitter_channels,"
                             " record_sha256, connect_frame, record_bytes FROM downloads WHERE id = ?")
                  .arg(QLatin1String(SummaryColumns)));
    q.addBindValue(id);
    if (!q.exec()) {
        fail(q.lastError().text());
        return r;
    }
    // A query that succeeds but finds no row means the id was never kept.
    if (!q.next()) {
        r.status = LoadStatus::Missing;
        return r;
    }
    KeptDownload& d = r.download;
    d.summary = summaryAt(q);
    // Index 8 is the first column after the eight summary columns.
    d.pcDate = QDate::fromString(q.value(8).toString(), Qt::ISODate);
    d.protocol = q.value(9).toString() == QStringLiteral("transmitter") ? KeptProtocol::Transmitter
                                                                        : KeptProtocol::Logger;
    KeptHeader& h = d.header;
    h.packetCount = q.value(10).toInt();
    h.downloadCount = q.value(11).toInt();
    h.recordSize = q.value(12).toInt();
    h.recordsPerPacket = q.value(13).toInt();
    h.recordedTotal = q.value(14).toInt();
    h.transmitterLayout = q.value(15).toInt();
    h.transmitterChannels = q.value(16).toInt();
    d.sha256 = QByteArray::fromHex(q.value(17).toString().toLatin1());
    d.connectFrame = q.value(18).toByteArray();
    d.recordBytes = q.value(19).toByteArray();
    // A digest of the wrong length matches nothing.
    if (d.sha256.size() != 32 || recordDigest(d.recordBytes) != d.sha256) {
        r.download = {};
        r.status = LoadStatus::Altered;
        return r;
    }
    r.status = LoadStatus::Loaded;
    return r;
}
