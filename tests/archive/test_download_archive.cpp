// The download archive on a real SQLite file: what is kept comes back byte for byte, bytes that
// were changed behind its back are refused, a kept header that does not fit its bytes is not put
// into the store, and a writer killed half-way through a transaction leaves the earlier downloads
// as they were.

#include "../support/connect_frame.h"
#include "archive/download_archive.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Registers KeptHeader so that a QTest data column can carry it.
Q_DECLARE_METATYPE(KeptHeader)

namespace {

// A logger download of `records` plain records of two channels (4 bytes), 250 to a packet.
KeptDownload sample(int records, quint32 seed) {
    ConnectFrame frame(2);
    frame.bytes(90, QByteArray("SN") + QByteArray::number(seed));
    frame.u32(32, 60);
    KeptDownload d;
    // Odd seeds are kept as transmitter downloads and even seeds as logger downloads, so the
    // archive round-trips both protocols.
    d.protocol = seed % 2 ? KeptProtocol::Transmitter : KeptProtocol::Logger;
    d.pcDate = QDate(2024, 3, 5).addDays(seed);
    d.connectFrame = frame.finished();
    // The packet count rounds up: 300 records give (300 + 249) / 250 = 2 packets, and 1 record
    // gives 1.
    d.header = {(records + 249) / 250, records, 4, 250, records + int(seed), int(seed % 3), 2};
    d.recordBytes.resize(qsizetype(records) * 4);
    QRandomGenerator random(seed);
    // Writes `records` 32-bit words, exactly records × 4 bytes, so each record is one random word;
    // the same seed always gives the same bytes.
    random.fillRange(reinterpret_cast<quint32*>(d.recordBytes.data()), records);
    d.sha256 = recordDigest(d.recordBytes);
    KeptSummary& s = d.summary;
    // The 250 ms part and the seed's seconds give every sample a distinct time, and they check
    // that milliseconds survive the archive.
    s.downloadedAt = QDateTime(QDate(2024, 3, 6), QTime(8, 0, 1, 250), Qt::UTC).addSecs(seed);
    s.serialNumber = QStringLiteral("SN%1").arg(seed);
    s.title = QStringLiteral("冷库%1号").arg(seed);
    s.model = QStringLiteral("L99-2");
    s.firstRecord = QStringLiteral("2024-03-05_08:01:00");
    s.lastRecord = QStringLiteral("2024-03-05_13:00:00");
    s.recordCount = records;
    return d;
}

void compareSummaries(const KeptSummary& a, const KeptSummary& b) {
    QCOMPARE(a.downloadedAt, b.downloadedAt);
    QCOMPARE(a.serialNumber, b.serialNumber);
    QCOMPARE(a.title, b.title);
    QCOMPARE(a.model, b.model);
    QCOMPARE(a.firstRecord, b.firstRecord);
    QCOMPARE(a.lastRecord, b.lastRecord);
    QCOMPARE(a.recordCount, b.recordCount);
}

// A second connection on the file, as a person with the sqlite3 shell would have.
bool execBehindItsBack(const QString& path, const QString& sql) {
    bool done = false;
    {
        // Uses a separate named connection, not the archive's; the inner block destroys this
        // handle before removeDatabase, which Qt expects to be done when no handle is left.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("behind"));
        db.setDatabaseName(path);
        done = db.open() && QSqlQuery(db).exec(sql);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("behind"));
    return done;
}

} // namespace

class TestDownloadArchive : public QObject {
    Q_OBJECT
private slots:
    void keptDownloadsComeBackAsKept();
    void changedBytesAreRefused_data();
    void changedBytesAreRefused();
    void headerThatDoesNotFitIsNotStored_data();
    void headerThatDoesNotFitIsNotStored();
    void killedWriterLeavesEarlierDownloads();
};

void TestDownloadArchive::keptDownloadsComeBackAsKept() {
    QTemporaryDir dir;
    // The folder is made when it is not there yet.
    const QString path = dir.filePath(QStringLiteral("data/Korvel/downloads.sqlite"));
    // The sizes are two packets, a single record and three packets.
    const QList<KeptDownload> downloads = {sample(300, 1), sample(1, 2), sample(600, 3)};
    QList<qint64> ids;
    {
        DownloadArchive archive;
        QVERIFY2(archive.open(path), qPrintable(archive.errorText()));
        for (const KeptDownload& d : downloads) {
            ids << archive.store(d);
            QVERIFY2(ids.last() > 0, qPrintable(archive.errorText()));
        }
    }
    // Read back from the file by another archive: the list newest first, every download whole.
    DownloadArchive archive;
    QVERIFY(archive.open(path));
    const QList<KeptSummary> list = archive.list();
    QCOMPARE(list.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // The list is newest first, so list[i] is the download stored at position 2 − i.
        const KeptDownload& kept = downloads[2 - i];
        QCOMPARE(list[i].id, ids[2 - i]);
        compareSummaries(list[i], kept.summary);

        const DownloadArchive::Loaded loaded = archive.load(ids[2 - i]);
        QCOMPARE(loaded.status, DownloadArchive::LoadStatus::Loaded);
        const KeptDownload& d = loaded.download;
        compareSummaries(d.summary, kept.summary);
        QCOMPARE(d.summary.id, ids[2 - i]);
        QCOMPARE(d.protocol, kept.protocol);
        QCOMPARE(d.pcDate, kept.pcDate);
        QCOMPARE(d.connectFrame, kept.connectFrame);
        QVERIFY(d.header == kept.header);
        QCOMPARE(d.recordBytes, kept.recordBytes);
        QCOMPARE(d.sha256, kept.sha256);
    }
    // One past the last id names no row.
    QCOMPARE(archive.load(ids.last() + 1).status, DownloadArchive::LoadStatus::Missing);
}

void TestDownloadArchive::changedBytesAreRefused_data() {
    QTest::addColumn<QString>("change");
    // SQLite's substr is 1-based: bytes 1 to 99 are kept, byte 100 is replaced by 0x5A and the
    // rest follows, so the length is unchanged.
    QTest::newRow("one record byte") << "UPDATE downloads SET record_bytes = "
                                        "substr(record_bytes, 1, 99) || x'5A' || substr(record_bytes, 101)";
    // 400 bytes are the first 100 of the 300 four-byte records.
    QTest::newRow("records cut short") << "UPDATE downloads SET record_bytes = substr(record_bytes, 1, 400)";
    // 64 hex characters: a digest of the right length that does not match the bytes.
    QTest::newRow("digest replaced") << "UPDATE downloads SET record_sha256 = "
                                        "'0000000000000000000000000000000000000000000000000000000000000000'";
    QTest::newRow("digest emptied") << "UPDATE downloads SET record_sha256 = ''";
}

void TestDownloadArchive::changedBytesAreRefused() {
    QFETCH(QString, change);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("downloads.sqlite"));
    DownloadArchive archive;
    QVERIFY(archive.open(path));
    const qint64 changed = archive.store(sample(300, 4));
    const qint64 untouched = archive.store(sample(300, 5));
    QVERIFY(changed > 0 && untouched > 0);

    // Only the first download's row is changed, so the second one shows that unchanged rows still
    // load.
    QVERIFY(execBehindItsBack(path, change + QStringLiteral(" WHERE id = %1").arg(changed)));
    const DownloadArchive::Loaded loaded = archive.load(changed);
    QCOMPARE(loaded.status, DownloadArchive::LoadStatus::Altered);
    // A refused load hands back no record bytes.
    QVERIFY(loaded.download.recordBytes.isEmpty());
    QCOMPARE(archive.load(untouched).status, DownloadArchive::LoadStatus::Loaded);
}

void TestDownloadArchive::headerThatDoesNotFitIsNotStored_data() {
    QTest::addColumn<KeptHeader>("header");
    // The base header fits 300 records of 4 bytes (1200 bytes) in 2 packets of 250. Each row
    // breaks one field: 5-byte records need 1500 bytes; 3 packets are one more than 300 records
    // need; packets of 100 would take 3 packets; 299 records cover 1196 bytes; and a size of 0
    // fits nothing.
    const KeptHeader fits = sample(300, 6).header;
    KeptHeader h = fits;
    h.recordSize = 5;
    QTest::newRow("record size beyond the bytes") << h;
    h = fits;
    h.packetCount = 3;
    QTest::newRow("a packet too many") << h;
    h = fits;
    h.recordsPerPacket = 100;
    QTest::newRow("packets too small") << h;
    h = fits;
    h.downloadCount = 299;
    QTest::newRow("a record fewer than the bytes") << h;
    h = fits;
    h.recordSize = 0;
    QTest::newRow("no record size") << h;
}

void TestDownloadArchive::headerThatDoesNotFitIsNotStored() {
    QFETCH(KeptHeader, header);
    KeptDownload d = sample(300, 6);
    d.header = header;
    // The store and status get marker values first; the checks below prove that a refused header
    // leaves both untouched.
    auto store = std::make_unique<HistoryStore>();
    store->downloadCount = 7;
    store->values[0][0] = 1234;
    DeviceStatus status;
    status.recordInterval = 17;
    // A non-empty result is the refusal text.
    QVERIFY(!rebuildDownload(d, *store, status).isEmpty());
    QCOMPARE(store->downloadCount, 7);
    QCOMPARE(store->values[0][0], 1234);
    QCOMPARE(status.recordInterval, 17u);
}

void TestDownloadArchive::killedWriterLeavesEarlierDownloads() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("downloads.sqlite"));
    // 20000 four-byte records make 80 packets; with the 300-record download they give the file
    // more than one packet's worth of data.
    const QList<KeptDownload> earlier = {sample(300, 8), sample(20000, 9)};
    QList<qint64> ids;
    {
        DownloadArchive archive;
        QVERIFY(archive.open(path));
        for (const KeptDownload& d : earlier)
            ids << archive.store(d);
    }
    // Measured after the archive above has closed.
    const qint64 sizeBefore = QFileInfo(path).size();

    // Three full downloads, far more than SQLite's page cache holds: their pages are in the file
    // before the transaction would commit.
    QProcess writer;
    writer.start(QStringLiteral(ARCHIVE_WRITER), {path, QStringLiteral("3")});
    QVERIFY(writer.waitForStarted());
    QByteArray said;
    // Collects the output on each poll until "written" appears or the writer exits, for up to 60
    // s.
    QTRY_VERIFY_WITH_TIMEOUT((said += writer.readAllStandardOutput()).contains("written") ||
                                 writer.state() == QProcess::NotRunning,
                             60000);
    // A writer that exited before writing reports why on its standard error.
    QVERIFY2(writer.state() == QProcess::Running, writer.readAllStandardError().constData());
    const QString journal = path + QStringLiteral("-journal");
    // The rollback journal exists and the file has grown, so uncommitted pages reached the
    // database file itself.
    QVERIFY(QFile::exists(journal));
    QVERIFY(QFileInfo(path).size() > sizeBefore);
    writer.kill();
    QVERIFY(writer.waitForFinished());
    // The writer never returns from its input loop, so only the kill ends it.
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
    // Killed inside its transaction: the journal to roll it back is still there.
    QVERIFY(QFile::exists(journal));

    // Opening the file with the journal left behind makes SQLite roll back the writer's
    // uncommitted pages.
    DownloadArchive archive;
    QVERIFY(archive.open(path));
    const QList<KeptSummary> list = archive.list();
    QCOMPARE(list.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // The list is newest first, so the first stored download is list[1].
        QCOMPARE(list[1 - i].id, ids[i]);
        const DownloadArchive::Loaded loaded = archive.load(ids[i]);
        QCOMPARE(loaded.status, DownloadArchive::LoadStatus::Loaded);
        QCOMPARE(loaded.download.recordBytes, earlier[i].recordBytes);
    }
    // And the archive takes the next download as before.
    const qint64 next = archive.store(sample(300, 10));
    // New ids still come after the earlier ones once the rollback is done.
    QVERIFY(next > ids.last());
    QCOMPARE(archive.load(next).status, DownloadArchive::LoadStatus::Loaded);
}

QTEST_GUILESS_MAIN(TestDownloadArchive)
#include "test_download_archive.moc"
