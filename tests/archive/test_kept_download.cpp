// A download kept and opened again shows what the download showed: the session downloads from
// the simulated instrument over a pseudo-terminal, the download is kept in an archive file, and
// the kept one, put into another store (holding an earlier download) through the rebuild,
// decodes into the same table, status lines, curves and axes.

#include "../support/fake_link_peers.h"
#include "../support/logger_downloads.h"
#include "archive/download_archive.h"
#include "history/history_decoding.h"
#include "link/command_link.h"
#include "serial/tcomm_transport.h"
#include "session/download_session.h"
#include "sim/simulator.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

using Protocol = DownloadSession::Protocol;

// Registers SimProfile so that a QTest data column can carry it.
Q_DECLARE_METATYPE(SimProfile)

namespace {

constexpr int WaitMs = 20000;

// Keeps only the first `records` of the transmitter profile's records and sets the Modbus layout,
// so the rows can test layouts 0, 1 and 2.
SimProfile transmitterWithRecords(int records, int layout) {
    SimProfile p = SimProfile::byName(QStringLiteral("transmitter"));
    p.records = p.records.mid(0, records);
    p.modbusLayout = layout;
    return p;
}

// The session on a link to the simulated instrument, and the connect answer as the window
// would keep it.
struct Bench {
    Simulator sim;
    FakeHost host;
    TComm comm;
    TCommTransport serial{comm};
    CommandLink link{host, serial};
    DeviceStatus status;
    QByteArray connectFrame;
    // Members are built in declaration order: serial needs comm, link needs host and serial, and
    // session dereferences store, so store must come before session.
    std::unique_ptr<HistoryStore> store = std::make_unique<HistoryStore>();
    DownloadSession session{link, *store, status};
    QList<DownloadEnd> ends;

    // Runs the simulator on a pseudo-terminal. The host offers that terminal as its only, already
    // selected port, fixed, with a 2000 ms answer timeout and a 20 ms pause after opening.
    explicit Bench(const SimProfile& profile) : sim(profile) {
        sim.startPty();
        TCommTransport::applyFormValues(comm);
        link.state().responseTimeoutMs = 2000;
        link.openPauseMs = 20;
        link.settings().fixedPort = true;
        host.ports = {sim.ptyName()};
        host.selected = 0;
        // Keeps the raw connect answer and the status decoded from it, as the window would, and
        // returns startTimeUnset to the dispatcher.
        link.dispatcher().analyzeAndDisplay = [this](QByteArrayView frame) {
            connectFrame = frame.toByteArray();
            status = aLogStateAnalyze(frame, status).status;
            return status.startTimeUnset;
        };
        session.registerResponses();
        // Every end is collected; the test expects exactly one end, Done.
        QObject::connect(&session, &DownloadSession::finished,
                         [this](DownloadEnd end, const QString&) { ends << end; });
    }
    bool connected() {
        link.Button2Click();
        // Waits until the link is connected, the port is closed again and Timer1 has stopped.
        return QTest::qWaitFor(
            [this] { return link.state().connected == 1 && !comm.isOpen() && !link.Timer1().isActive(); },
            WaitMs);
    }
};

// Every text of the table, its statistics lines, every curve point and the axes.
void compareDecodings(const HistoryDecoding& kept, const HistoryDecoding& fresh) {
    // Without this check, two identical refusals would pass every comparison below.
    QVERIFY2(!fresh.refused(), qPrintable(fresh.refusal));
    QCOMPARE(kept.refusal, fresh.refusal);
    QCOMPARE(kept.rowCount(), fresh.rowCount());
    QCOMPARE(kept.channelCount, fresh.channelCount);
    QCOMPARE(kept.cells->columnCount(), fresh.cells->columnCount());
    // Fails at the first differing cell, naming its row, its column and both texts.
    for (int c = 0; c < fresh.cells->columnCount(); ++c)
        for (int r = 0; r < fresh.rowCount(); ++r)
            if (kept.cells->text(r, c) != fresh.cells->text(r, c))
                QFAIL(qPrintable(QStringLiteral("row %1 column %2: %3, the download showed %4")
                                     .arg(r)
                                     .arg(c)
                                     .arg(kept.cells->text(r, c), fresh.cells->text(r, c))));
    QCOMPARE(kept.memoLines, fresh.memoLines);
    QCOMPARE(kept.series.size(), fresh.series.size());
    for (int k = 0; k < fresh.series.size(); ++k) {
        QCOMPARE(kept.series[k].title, fresh.series[k].title);
        QCOMPARE(kept.series[k].keys, fresh.series[k].keys);
        QCOMPARE(kept.series[k].values.size(), fresh.series[k].values.size());
        for (int i = 0; i < fresh.series[k].values.size(); ++i) {
            const double a = kept.series[k].values[i], b = fresh.series[k].values[i];
            // NaN never equals NaN, so gaps in a curve count as equal only when both are NaN.
            QVERIFY((std::isnan(a) && std::isnan(b)) || a == b);
        }
    }
    QCOMPARE(kept.axes.timeMinimum, fresh.axes.timeMinimum);
    QCOMPARE(kept.axes.timeSpan, fresh.axes.timeSpan);
    QCOMPARE(kept.axes.valueMinimum, fresh.axes.valueMinimum);
    QCOMPARE(kept.axes.valueSpan, fresh.axes.valueSpan);
}

} // namespace

class TestKeptDownload : public QObject {
    Q_OBJECT
private slots:
    void reopensAsDownloaded_data();
    void reopensAsDownloaded();
};

void TestKeptDownload::reopensAsDownloaded_data() {
    QTest::addColumn<SimProfile>("profile");
    QTest::addColumn<Protocol>("protocol");
    QTest::newRow("logger, two packets") << loggerWithRecords(300, false) << Protocol::Logger;
    QTest::newRow("logger at 115200") << loggerWithRecords(600, true) << Protocol::Logger;
    QTest::newRow("time-stamped") << SimProfile::byName(QStringLiteral("stamped")) << Protocol::Logger;
    QTest::newRow("first in, first out") << SimProfile::byName(QStringLiteral("fifo")) << Protocol::Logger;
    QTest::newRow("transmitter, layout 0") << transmitterWithRecords(25, 0) << Protocol::Transmitter;
    QTest::newRow("transmitter, layout 1") << transmitterWithRecords(70, 1) << Protocol::Transmitter;
    QTest::newRow("transmitter, layout 2") << transmitterWithRecords(70, 2) << Protocol::Transmitter;
}

void TestKeptDownload::reopensAsDownloaded() {
    QFETCH(SimProfile, profile);
    QFETCH(Protocol, protocol);
    Bench b(profile);
    // The PC's date a transmitter's layout-1 records are read against: the kept one, not today.
    const QDate pcDate(2023, 12, 31);
    // The session reads layout-1 records against this date, and the same date is kept with the
    // download, so both decodings use it.
    b.session.today = [pcDate] { return pcDate; };
    QVERIFY(b.connected());
    b.session.start(protocol, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!b.ends.isEmpty(), 60000);
    QCOMPARE(b.ends, QList<DownloadEnd>{DownloadEnd::Done});
    // The decoding the user saw after the download; the kept download must reproduce it.
    const HistoryDecoding fresh = decodeHistory(*b.store, b.status);

    const KeptProtocol kp = protocol == Protocol::Logger ? KeptProtocol::Logger : KeptProtocol::Transmitter;
    const QDateTime when = QDateTime::currentDateTimeUtc();
    const KeptDownload kept =
        keptDownload(*b.store, kp, b.connectFrame, b.session.recordBytes(), when, pcDate);
    // The list's texts: the instrument's, and the first and the last time the table shows.
    QCOMPARE(kept.summary.serialNumber, profile.serialNumber);
    QCOMPARE(kept.summary.title, profile.title);
    QCOMPARE(kept.summary.model, profile.model);
    QCOMPARE(kept.summary.recordCount, fresh.recordCount);
    // Row 1 holds the first record and row recordCount the last; column 1 holds their times.
    QCOMPARE(kept.summary.firstRecord, fresh.cells->text(1, 1));
    QCOMPARE(kept.summary.lastRecord, fresh.cells->text(fresh.recordCount, 1));

    QTemporaryDir dir;
    DownloadArchive archive;
    QVERIFY(archive.open(dir.filePath(QStringLiteral("downloads.sqlite"))));
    const qint64 id = archive.store(kept);
    QVERIFY2(id > 0, qPrintable(archive.errorText()));
    const DownloadArchive::Loaded loaded = archive.load(id);
    QCOMPARE(loaded.status, DownloadArchive::LoadStatus::Loaded);

    // Another store, holding an earlier download's records past this one's and its statistics.
    auto store = std::make_unique<HistoryStore>();
    // Every value is -777, with a full download count, a recorded total of 5 and maxima of 999, so
    // anything the rebuild fails to overwrite shows up in the decoding.
    for (ChannelValues& v : store->values)
        v.fill(-777);
    store->downloadCount = HistoryCapacity;
    store->recordedTotal = 5;
    store->statMax.fill(999);
    DeviceStatus status;
    // An empty result means the rebuild accepted the kept download.
    QCOMPARE(rebuildDownload(loaded.download, *store, status), QString());
    // Counts and the next packet match the session's store, not the earlier values.
    QCOMPARE(store->downloadCount, b.store->downloadCount);
    QCOMPARE(store->nextPacket, b.store->nextPacket);
    compareDecodings(decodeHistory(*store, status), fresh);
}

QTEST_GUILESS_MAIN(TestKeptDownload)
#include "test_kept_download.moc"
