// The download session without a window: the link on a pseudo-terminal against the simulated
// logger and transmitter, what ends up in the store, and how a download ends early.

#include "../support/fake_link_peers.h"
#include "../support/logger_downloads.h"
#include "device/device_status.h"
#include "history/history_store.h"
#include "link/command_link.h"
#include "serial/tcomm_transport.h"
#include "session/download_session.h"
#include "sim/sim_download.h"
#include "sim/sim_frames.h"
#include "sim/sim_transmitter.h"
#include "sim/simulator.h"

#include <QtTest>

#include <memory>

using Protocol = DownloadSession::Protocol;

// Lets QTest::addColumn and QFETCH carry these types through QVariant. Without these declarations
// the data-driven columns below would not compile.
Q_DECLARE_METATYPE(Protocol)
Q_DECLARE_METATYPE(DownloadEnd)
Q_DECLARE_METATYPE(SimFault::Kind)
Q_DECLARE_METATYPE(SimProfile)

namespace {

// The bound for connects and for the line to come to rest. ended() uses its own 60 s bound,
// because a failed download first waits through its resends.
constexpr int WaitMs = 20000;
// The host status that endsEarly expects after a Failed end.
const QString Timeout = QStringLiteral("连接超时，请重新连接");

// Keeps the first `records` records of the named profile and sets its Modbus layout. Example: 70
// records at 31 to a packet give three packets of 31, 31 and 8.
SimProfile transmitterWithRecords(int records, int layout) {
    SimProfile p = SimProfile::byName(QStringLiteral("transmitter"));
    p.records = p.records.mid(0, records);
    p.modbusLayout = layout;
    return p;
}

// Both the cancel and the early-end tests use this. With three packets, packet 1 is neither the
// first nor the last, so a fault on it leaves packet 2 still unasked.
SimProfile profileFor(Protocol protocol) {
    // Three packets either way: 250 records to a logger packet, 31 to a transmitter's.
    return protocol == Protocol::Logger ? loggerWithRecords(600, true) : transmitterWithRecords(70, 1);
}

// The fault on the answer to the first request for packet 1, however many requests came before.
SimFault atPacket1(const Simulator& sim, Protocol protocol, SimFault::Kind kind, int count) {
    SimFault f = SimFault::next(kind, count);
    // Logger requests name their packet, so the fault can be keyed on the packet number.
    // Transmitter faults are keyed on a request index instead, counted on from the requests the
    // connect already made.
    if (protocol == Protocol::Logger)
        f.atPacket = 1;
    else
        f.atRequest = sim.requestCount() + 3; // after the announcement and packet 0
    return f;
}

// Packet numbers asked for, in order, in either dialogue.
QList<int> packetsRequested(const Simulator& sim) {
    QList<int> out;
    for (const SimRequest& r : sim.requests()) {
        // A Modbus request to register 6 carries the packet number big-endian in bytes 4 and 5, so
        // 0x00 0x02 gives packet 2. Any other request whose byte 2 is 0x12 is decoded by
        // simRequestedPacket.
        if (r.kind == SimRequest::Kind::Modbus && r.modbusRegister() == 6)
            out << (quint8(r.bytes[4]) << 8 | quint8(r.bytes[5]));
        else if (r.kind != SimRequest::Kind::Modbus && quint8(r.bytes.at(2)) == 0x12)
            out << simRequestedPacket(r);
    }
    return out;
}

// Packet `packet` as the instrument would send it, records and all.
QByteArray packetAnswer(Protocol protocol, SimProfile state, int packet) {
    if (protocol == Protocol::Logger) {
        // The packet number goes to simDownloadPacket low byte first, so packet 1 becomes 01 00.
        QByteArray number;
        number += char(packet & 0xFF);
        number += char(packet >> 8);
        return buildResponseFrame(1, 0x12, *simDownloadPacket(number, state));
    }
    // Slices the packet's records from the simulator state. With 31 to a packet and 70 records,
    // packet 1 takes records 31 to 61, and qMin stops packet 2 at record 69.
    const int perPacket = simTransmitterRecordsPerPacket(state);
    QByteArray records;
    for (int i = packet * perPacket; i < qMin<int>((packet + 1) * perPacket, int(state.records.size())); ++i)
        records += simTransmitterRecord(state, i);
    QByteArray body = QByteArray::fromHex("0103");
    // The byte count covers the records plus the two bytes of the packet number, which follows
    // big-endian. The CRC is appended over the prefix, the count, the number and the records.
    body += char(records.size() + 2);
    body += char(packet >> 8);
    body += char(packet & 0xFF);
    return appendModbusCrc(body + records);
}

// Members are built in declaration order, so comm exists before serial wraps it and link, store
// and status exist before session takes them. Destruction runs in reverse, so session goes first.
// The store is reached through *store, so tests can read it after the download.
struct Bench {
    Simulator sim;
    FakeHost host;
    TComm comm;
    TCommTransport serial{comm};
    CommandLink link{host, serial};
    DeviceStatus status;
    std::unique_ptr<HistoryStore> store = std::make_unique<HistoryStore>();
    DownloadSession session{link, *store, status};

    // Counts every packetAnswered signal, even answers that arrive after the download ended, as
    // endsEarly checks.
    int answers = 0;     // packet answers that reached the session
    QList<int> progress; // packets reported stored
    QStringList progressTexts;
    QString accepted;
    QList<DownloadEnd> ends;
    QString endText;

    // Puts the simulator on a pty and points the link at its one port. The 1200 ms response
    // timeout keeps the resend paths short.
    explicit Bench(const SimProfile& profile) : sim(profile) {
        sim.startPty();
        TCommTransport::applyFormValues(comm);
        link.state().responseTimeoutMs = 1200;
        link.openPauseMs = 20;
        link.settings().fixedPort = true;
        host.ports = {sim.ptyName()};
        host.selected = 0;
        // Each analysed frame updates the shared status. The returned startTimeUnset goes back to
        // the dispatcher.
        link.dispatcher().analyzeAndDisplay = [this](QByteArrayView frame) {
            status = aLogStateAnalyze(frame, status).status;
            return status.startTimeUnset;
        };
        // Done before any start, so the session's handlers are in place for the first answer.
        session.registerResponses();
        QObject::connect(&session, &DownloadSession::packetAnswered, [this] { ++answers; });
        QObject::connect(&session, &DownloadSession::announcementAccepted,
                         [this](qint64, int, const QString& text) { accepted = text; });
        QObject::connect(&session, &DownloadSession::progress, [this](int packet, int, const QString& text) {
            progress << packet;
            progressTexts << text;
        });
        QObject::connect(&session, &DownloadSession::finished, [this](DownloadEnd end, const QString& text) {
            ends << end;
            endText = text;
        });
    }

    // Connected, and the port closed after the connect.
    bool connected() {
        // Button2Click starts the connect. The wait then also requires the port to be closed and
        // Timer1 idle, so a download starts from a quiet line and not in the middle of the
        // connect.
        link.Button2Click();
        return QTest::qWaitFor(
            [this] { return link.state().connected == 1 && !comm.isOpen() && !link.Timer1().isActive(); },
            WaitMs);
    }
    bool ended() {
        return QTest::qWaitFor([this] { return !ends.isEmpty(); }, 60000);
    }
    // The line as every download leaves it.
    bool lineAtRest() const {
        // The line rate is 9600 whatever rate the download used, the 115200 logger case included.
        return !session.running() && !link.downloading() && !comm.isOpen() && comm.BaudRate() == 9600u;
    }
    // The store against the instrument's memory, channel 1 of every record.
    bool holdsTheRecords(int records) const {
        // Requires both the stored count and the simulator's own count to equal `records`, then
        // compares the first two values of each record. With zero records only the counts are
        // compared.
        const SimProfile p = sim.state();
        if (store->downloadCount != records || int(p.records.size()) != records)
            return false;
        for (int j = 0; j < records; ++j)
            for (int k = 0; k < 2; ++k)
                if (store->values[size_t(j)][size_t(k)] != p.records[j][k])
                    return false;
        return true;
    }
};

} // namespace

class TestDownloadSession : public QObject {
    Q_OBJECT
private slots:
    void downloadsEveryRecord_data();
    void downloadsEveryRecord();
    void cancelMidway_data();
    void cancelMidway();
    void endsEarly_data();
    void endsEarly();
};

void TestDownloadSession::downloadsEveryRecord_data() {
    QTest::addColumn<SimProfile>("profile");
    QTest::addColumn<Protocol>("protocol");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("packets");
    QTest::newRow("logger at 9600") << loggerWithRecords(300, false) << Protocol::Logger << 300 << 2;
    QTest::newRow("logger at 115200") << loggerWithRecords(600, true) << Protocol::Logger << 600 << 3;
    QTest::newRow("transmitter, layout 1")
        << transmitterWithRecords(70, 1) << Protocol::Transmitter << 70 << 3;
    QTest::newRow("transmitter, layout 0")
        << transmitterWithRecords(25, 0) << Protocol::Transmitter << 25 << 1;
    QTest::newRow("nothing recorded") << transmitterWithRecords(0, 1) << Protocol::Transmitter << 0 << 0;
}

void TestDownloadSession::downloadsEveryRecord() {
    QFETCH(SimProfile, profile);
    QFETCH(Protocol, protocol);
    QFETCH(int, records);
    QFETCH(int, packets);
    Bench b(profile);
    QVERIFY(b.connected());
    // After connecting, gives the full download a longer response timeout than the 1200 ms used to
    // connect.
    b.link.state().responseTimeoutMs = 2000;

    b.session.start(protocol, 1);
    QVERIFY(b.session.running());
    QVERIFY(b.ended());
    QCOMPARE(b.ends, QList<DownloadEnd>{DownloadEnd::Done});
    QCOMPARE(b.accepted, QStringLiteral("下载数据中，需下载条数=%1").arg(records));
    // With nothing recorded, the end text is the same as the announcement text.
    QCOMPARE(b.endText, records == 0 ? b.accepted : QStringLiteral("数据下载完毕，下载条数=%1").arg(records));
    QTRY_VERIFY_WITH_TIMEOUT(b.lineAtRest(), WaitMs);
    QVERIFY(b.holdsTheRecords(records));
    // The fingerprinted bytes are the records taken, each once.
    QCOMPARE(b.session.recordBytes().size(), qsizetype(records) * b.store->recordSize);

    // Builds the list 0 to packets-1. For zero packets both this list and the expected progress
    // list are empty, because qMax keeps the length of mid at 0.
    QList<int> asked;
    for (int p = 0; p < packets; ++p)
        asked << p;
    QCOMPARE(packetsRequested(b.sim), asked);
    // Every packet but the last is reported; a transmitter's with the time it took.
    QCOMPARE(b.progress, asked.mid(0, qMax(0, packets - 1)));
    for (const QString& text : b.progressTexts)
        QCOMPARE(text.startsWith(QStringLiteral("下载包耗时：")), protocol == Protocol::Transmitter);
}

void TestDownloadSession::cancelMidway_data() {
    QTest::addColumn<Protocol>("protocol");
    QTest::addColumn<int>("perPacket");
    QTest::newRow("logger") << Protocol::Logger << 250;
    QTest::newRow("transmitter") << Protocol::Transmitter << 31;
}

void TestDownloadSession::cancelMidway() {
    QFETCH(Protocol, protocol);
    QFETCH(int, perPacket);
    Bench b(profileFor(protocol));
    QVERIFY(b.connected());
    // Packet 1 never comes: the operator stops the download while it is awaited.
    b.sim.injectFault(atPacket1(b.sim, protocol, SimFault::Kind::Silence, 9));

    // A silence fault sits on packet 1, so the session waits on it. The wait below ends only once
    // packet 1 has been asked for.
    b.session.start(protocol, 1);
    QTRY_VERIFY_WITH_TIMEOUT(packetsRequested(b.sim).contains(1), WaitMs);
    QVERIFY(b.ends.isEmpty());
    // Checked straight after the call with no event loop run, so cancel reports Cancelled and
    // frees the line before it returns. The count in the text is one packet's worth, the records
    // of packet 0.
    b.session.cancel();
    QCOMPARE(b.ends, QList<DownloadEnd>{DownloadEnd::Cancelled});
    QCOMPARE(b.endText,
             QStringLiteral("已停止下载：已下载%1条记录，表格中没有本次下载的数据").arg(perPacket));
    QVERIFY(b.lineAtRest());

    // No resend and no further packet: what was asked stays asked once.
    const int requests = b.sim.requestCount();
    // Three response timeouts are long enough for any leftover resend timer to have fired and sent
    // a request.
    QTest::qWait(3 * b.link.responseTimeoutMs());
    QCOMPARE(b.sim.requestCount(), requests);
    QCOMPARE(packetsRequested(b.sim), (QList<int>{0, 1}));
    QCOMPARE(b.ends.size(), 1);
}

// For a silence fault, packet 1 is asked for once plus four resends. An exception answer ends the
// download after the first request.
void TestDownloadSession::endsEarly_data() {
    QTest::addColumn<Protocol>("protocol");
    QTest::addColumn<SimFault::Kind>("fault");
    QTest::addColumn<DownloadEnd>("end");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("packets");
    // Packet 1 asked for once and resent four times, then the link gives up.
    QTest::newRow("logger, packet 1 lost for good")
        << Protocol::Logger << SimFault::Kind::Silence << DownloadEnd::Failed << QString()
        << QList<int>{0, 1, 1, 1, 1, 1};
    QTest::newRow("transmitter, packet 1 lost for good")
        << Protocol::Transmitter << SimFault::Kind::Silence << DownloadEnd::Failed << QString()
        << QList<int>{0, 1, 1, 1, 1, 1};
    // Asking again would be refused again.
    QTest::newRow("transmitter refuses packet 1")
        << Protocol::Transmitter << SimFault::Kind::Exception << DownloadEnd::Refused
        << QStringLiteral("变送器拒绝了该请求（异常码04），操作未完成。") << QList<int>{0, 1};
}

void TestDownloadSession::endsEarly() {
    QFETCH(Protocol, protocol);
    QFETCH(SimFault::Kind, fault);
    QFETCH(DownloadEnd, end);
    QFETCH(QString, text);
    QFETCH(QList<int>, packets);
    Bench b(profileFor(protocol));
    QVERIFY(b.connected());
    // A silence fault is given a count of 9, an exception a count of 1.
    b.sim.injectFault(atPacket1(b.sim, protocol, fault, fault == SimFault::Kind::Silence ? 9 : 1));

    b.session.start(protocol, 1);
    QVERIFY(b.ended());
    QCOMPARE(b.ends, QList<DownloadEnd>{end});
    QCOMPARE(b.endText, text);
    QTRY_VERIFY_WITH_TIMEOUT(b.lineAtRest(), WaitMs);
    QCOMPARE(packetsRequested(b.sim), packets);
    if (end == DownloadEnd::Failed)
        QCOMPARE(b.host.status, Timeout);

    // Packet 1 arrives after all, whole and in order: the ended download does not take it.
    const QByteArray late = packetAnswer(protocol, b.sim.state(), 1);
    const int requests = b.sim.requestCount();
    // Marks the first value in packet 1's first record slot, at index recordsPerPacket. Any
    // storing of the late packet would overwrite it.
    constexpr qint32 Untouched = 4242;
    ChannelValues& firstOfPacket1 = b.store->values[size_t(b.store->recordsPerPacket)];
    firstOfPacket1[0] = Untouched;
    const int answers = b.answers;
    b.link.Comm1ReceiveData(late.constData(), int(late.size()));
    // The session still counts the answer, but nextPacket, the marked value, the progress list and
    // the single end stay unchanged.
    QCOMPARE(b.answers, answers + 1);
    QCOMPARE(b.store->nextPacket, 1);
    QCOMPARE(firstOfPacket1[0], Untouched);
    QVERIFY(b.progress == QList<int>{0});
    QCOMPARE(b.ends.size(), 1);
    QVERIFY(!b.link.downloading());
    // Three response timeouts with no new requests show that the late answer started no request
    // either.
    QTest::qWait(3 * b.link.responseTimeoutMs());
    QCOMPARE(b.sim.requestCount(), requests);
}

QTEST_GUILESS_MAIN(TestDownloadSession)
#include "test_download_session.moc"
