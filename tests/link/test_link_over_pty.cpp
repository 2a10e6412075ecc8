// The link with the real serial component on a pseudo-terminal, against the simulated instrument.

#include "../support/fake_link_peers.h"
#include "device/device_status.h"
#include "link/command_link.h"
#include "serial/tcomm_transport.h"
#include "sim/simulator.h"

#include <QtTest>

namespace {

const QString Timeout = QStringLiteral("连接超时，请重新连接");

struct Bench {
    Simulator sim;
    FakeHost host;
    TComm comm;
    TCommTransport serial{comm};
    CommandLink link{host, serial};
    DeviceStatus status;
    int connects = 0;
    QStringList ports;

    Bench() {
        sim.startPty();
        TCommTransport::applyFormValues(comm);
        link.state().responseTimeoutMs = 1200; // longer than a three-piece answer with its pauses
        link.openPauseMs = 20;
        link.portLister = [this] { return ports; };
        link.dispatcher().analyzeAndDisplay = [this](QByteArrayView frame) {
            ++connects;
            status = aLogStateAnalyze(frame, status).status;
            return status.startTimeUnset;
        };
        ports = {sim.ptyName()};
    }
    void connectNow() { link.Button2Click(); }
};

} // namespace

class TestLinkOverPty : public QObject {
    Q_OBJECT
private slots:
    void scanFindsInstrument();
    void faultsEndAsTheRulesSay_data();
    void faultsEndAsTheRulesSay();
    void silentInstrumentTimesOut();
    void answersReachTheLinkAsBlocks_data();
    void answersReachTheLinkAsBlocks();
};

void TestLinkOverPty::scanFindsInstrument() {
    Bench b;
    // A missing device sorts after the pty: it is tried first, twice, then the pty answers.
    b.ports = {QStringLiteral("ttyUSB-missing"), b.sim.ptyName()};
    // A tick that moves on only when the answer reaches the link: the round trip must be taken
    // from the request that was answered to that answer, whatever the machine's speed.
    bool answered = false;
    b.link.addReceiveTap(&b.link, [&](LinkSource, QByteArrayView) { answered = true; });
    b.link.tick = [&] { return answered ? 1042u : 1000u; };
    b.connectNow();
    QTRY_COMPARE_WITH_TIMEOUT(b.connects, 1, 10000);
    QVERIFY(b.host.portProblem.contains(QStringLiteral("不存在")));
    QCOMPARE(b.host.selected, 0);
    QCOMPARE(b.comm.CommName(), b.sim.ptyPath());
    QCOMPARE(b.sim.requestCount(), 1);
    QCOMPARE(b.sim.request(1).bytes, QByteArray::fromHex("AA01010200AECC"));
    QCOMPARE(b.status.model.left(5), QByteArray("L99-2"));
    QCOMPARE(b.status.channelCount, 2);
    QCOMPARE(b.status.firmwareText, QStringLiteral("140"));
    QCOMPARE(b.link.state().roundTripMs, 42);
    QCOMPARE(b.link.state().connected, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!b.comm.isOpen(), 2000); // closed after the answer
}

void TestLinkOverPty::faultsEndAsTheRulesSay_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("requests"); // requests the instrument saw before the one answer counted
    QTest::newRow("split in two") << "split2" << 1;
    QTest::newRow("split in three: resent") << "split3" << 2;
    QTest::newRow("wrong sum: resent") << "wrong-sum" << 2;
    QTest::newRow("extra byte: trimmed") << "extra-byte" << 1;
    QTest::newRow("one silence: resent") << "silence" << 2;
}

void TestLinkOverPty::faultsEndAsTheRulesSay() {
    QFETCH(QString, fault);
    QFETCH(int, requests);
    Bench b;
    b.sim.injectFault(*SimFault::fromText(fault));
    b.connectNow();
    QTRY_COMPARE_WITH_TIMEOUT(b.connects, 1, 10000);
    QTest::qWait(200);
    QCOMPARE(b.connects, 1);
    QCOMPARE(b.sim.requestCount(), requests);
    QVERIFY(b.host.status != Timeout);
}

void TestLinkOverPty::silentInstrumentTimesOut() {
    Bench b;
    b.link.settings().fixedPort = true;
    b.host.ports = b.ports;
    b.host.selected = 0;
    b.sim.injectFault(SimFault::next(SimFault::Kind::Silence, 10));
    b.connectNow();
    QTRY_COMPARE_WITH_TIMEOUT(b.host.status, Timeout, 10000);
    QCOMPARE(b.sim.requestCount(), 3);
    QCOMPARE(b.connects, 0);
    QVERIFY(!b.comm.isOpen());
    QCOMPARE(b.comm.BaudRate(), 9600u);
}

void TestLinkOverPty::answersReachTheLinkAsBlocks_data() {
    // Two battery reads, the second sent by the follow-up of the first answer at once; the fault
    // hits the first answer. Each block the link receives is named by what it holds: "frame" a
    // whole answer and nothing else, "frame+1" one with the fault's extra byte behind it,
    // "piece" a part of one.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("monitor"); // "", "hex" (the switch on), "open" (the monitor mode)
    QTest::addColumn<QStringList>("blocks");
    const QStringList two{"frame", "frame"};
    QTest::newRow("whole answers") << "" << 3000 << "" << two;
    QTest::newRow("extra byte dropped, not joined to the next answer") << "extra-byte@1" << 3000 << "" << two;
    QTest::newRow("split answer joined") << "split2@1" << 128 << "" << QStringList{"piece", "piece", "frame"};
    QTest::newRow("hex monitor: each burst whole")
        << "extra-byte@1" << 128 << "hex" << QStringList{"frame+1", "frame"};
    QTest::newRow("monitor open: each burst whole")
        << "extra-byte@1" << 128 << "open" << QStringList{"frame+1", "frame"};
}

void TestLinkOverPty::answersReachTheLinkAsBlocks() {
    QFETCH(QString, fault);
    QFETCH(int, interval);
    QFETCH(QString, monitor);
    QFETCH(QStringList, blocks);
    Bench b;
    if (!fault.isEmpty())
        b.sim.injectFault(*SimFault::fromText(fault));
    b.link.settings().fixedPort = true;
    b.link.settings().hexMonitor = monitor == QLatin1String("hex");
    if (monitor == QLatin1String("open"))
        b.link.openMonitor();
    b.link.state().responseTimeoutMs = 20000;
    b.comm.setCommName(b.sim.ptyPath());
    b.link.aComSet();
    b.link.setReadIntervalTimeout(quint32(interval));

    QStringList seen;
    b.link.addReceiveTap(&b.link, [&](LinkSource, QByteArrayView bytes) {
        const qsizetype whole = completeAnswerLength({AnswerShape::Kind::Frame, 0, 0}, bytes);
        seen << (whole == 0 ? "piece" : whole == bytes.size() ? "frame" : "frame+1");
    });
    int answers = 0;
    const QByteArray read = buildCommandFrame(1, Cmd::ReadBatteryPiece);
    b.link.registerFollowUp(FollowReadPhones, [&] { b.link.sendCommand(read); });
    b.link.registerHandler<QByteArray>(
        Cmd::ReadBattery, [](QByteArrayView f) { return f.toByteArray(); },
        [&](const QByteArray&) { return followUp(++answers == 1 ? FollowReadPhones : FollowNone); });
    b.link.sendCommand(read);
    QTRY_COMPARE_WITH_TIMEOUT(answers, 2, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!b.comm.isOpen(), 20000);
    QCOMPARE(seen, blocks);
    QCOMPARE(b.sim.requestCount(), 2); // neither answer was lost or resent
    if (monitor == QLatin1String("hex"))
        QCOMPARE(b.host.monitor.count(QStringLiteral("\r\n\r\n")), 2); // a line per burst
}

QTEST_GUILESS_MAIN(TestLinkOverPty)
#include "test_link_over_pty.moc"
