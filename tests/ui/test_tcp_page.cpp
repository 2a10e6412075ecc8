// The TCP page of the window over loopback: the server's three read modes, the client, the
// link's TCP transport against the simulated instrument in both roles, GPRS uploads into the
// history table, and a flood from peers that are not the instrument, thrown away unread.

#include "../support/process_status.h"
#include "codec/checksums.h"
#include "history_view/history_grid.h"
#include "link/command_link.h"
#include "net/tcp_endpoints.h"
#include "sim/sim_gprs_upload.h"
#include "sim/simulator.h"
#include "ui/form1.h"
#include "ui/gprs_page.h"
#include "ui/history_pages.h"
#include "ui/message_box.h"
#include "ui/tcp_terminal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Limit in milliseconds for every wait on a socket or on the window in this file; only the flood
// test waits longer, up to 120 s, in loopUntil.
constexpr int WaitMs = 10000;

// What the window may grow by while 50 MiB of junk comes in: well below the junk, which so
// cannot have been kept. The address sanitizer keeps up to 256 MiB of freed memory in
// quarantine, which shows in the resident size without being held by us; there the bound only
// catches a runaway.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 GrowthBoundKiB = 768 * 1024;
#else
constexpr qint64 GrowthBoundKiB = 32 * 1024;
#endif

// A window whose start-up connect finds no serial port and so leaves the link idle.
std::unique_ptr<TForm1> makeWindow() {
    TForm1::Hooks hooks;
    hooks.portLister = [] { return QStringList{}; };
    return std::make_unique<TForm1>(hooks);
}

// Switches listening on at a free port and returns it.
quint16 listenOnFreePort(TForm1& w) {
    // Port 0 asks the endpoint for any free port, and the port actually taken is read back from
    // ServerSocket1. Button33Click toggles listening, so listening must be off beforehand; a
    // second call would switch it off again and return 0.
    w.gprsPage->terminal->Edit1->setText(QStringLiteral("0"));
    w.gprsPage->terminal->Button33Click();
    // Returns 0 when listening did not start. serverHexRead and listeningSwitch check for that;
    // the other callers go on and fail later at the connect.
    return w.ServerSocket1->isListening() ? w.ServerSocket1->port() : 0;
}

bool connectClientTo(TForm1& w, quint16 port) {
    // RadioButton1 selects the typed address in IPEdit2; hostNameConnect selects RadioButton2 and
    // a host name instead.
    w.gprsPage->terminal->RadioButton1->setChecked(true);
    w.gprsPage->terminal->IPEdit2->setText(QStringLiteral("127.0.0.1"));
    w.gprsPage->terminal->Edit15->setText(QString::number(port));
    w.gprsPage->terminal->Button42Click();
    // The wait needs both the socket and the link's tcpConnected, so the caller goes on only once
    // the link counts the connection, not merely once the socket is up.
    return QTest::qWaitFor(
        [&] { return w.ClientSocket1->isConnected() && w.link->state().tcpConnected == 1; }, WaitMs);
}

HistoryTableModel& table(TForm1& w) {
    // Row 0 of the model holds the column titles and row 1 the empty row of the start-up table, so
    // uploads land from row 2 on.
    return *w.historyTablePage->StringGrid2->table();
}

QStringList rowTexts(TForm1& w, int row) {
    // One string per column, empty for cells never filled, so whole rows can be compared as lists.
    QStringList out;
    for (int c = 0; c < table(w).columnCount(); ++c)
        out << table(w).text(row, c);
    return out;
}

// Runs the event loop as the running window does until done() holds or limitMs has passed.
// qWaitFor sleeps between its passes, and the server reads once per turn of the loop: a flood
// that the window drains in moments would take many seconds there.
bool loopUntil(const std::function<bool()>& done, int limitMs) {
    QEventLoop loop;
    QTimer check;
    // The check runs every 5 ms from inside the running loop, so the sockets are served on each
    // turn between checks rather than during sleeps.
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(5);
    // This single shot quits the loop at the limit whatever done() says. The final done() call
    // below then tells how the wait ended, independent of which of the two quit the loop.
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// The peak resident size starts afresh from the current one.
void resetPeakResident() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 to this Linux file resets the peak resident size reported as VmHWM. If the file
    // cannot be opened, the peak keeps its older value, and the growth measured later can include
    // what came before the reset.
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

SimGprsRecord record(const QDateTime& time, int power, double lon, double lat, QList<int> values) {
    SimGprsRecord r;
    r.time = time;
    // Battery 90 and satellites 7 are the same for every record; uploadsAppendToTable finds them
    // again as the "90" and "7" cells.
    r.battery = 90;
    r.power = power;
    r.longitude = lon;
    r.latitude = lat;
    r.satellites = 7;
    r.values = std::move(values);
    return r;
}

} // namespace

class TestTcpPage : public QObject {
    Q_OBJECT
private slots:
    void serverHexRead_data();
    void serverHexRead();
    void serverModeHandsFrameUnchanged();
    void serverSendsLongHexWhole();
    void listeningSwitch();
    void commandRoundTrip_data();
    void commandRoundTrip();
    void clientTextModeOnlyLogs();
    void clientSend();
    void reconnectWhileConnected();
    void hostNameConnect_data();
    void hostNameConnect();
    void uploadsAppendToTable();
    void otherPeersShownOnlyAsText_data();
    void otherPeersShownOnlyAsText();
    void floodIsThrownAwayAndInstrumentServed();
};

void TestTcpPage::serverHexRead_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("decoded");
    // The last byte is the sum of the bytes before it: 01 + 02 + 03 = 06, so this packet is
    // decoded. With 07 it is logged but not decoded.
    QTest::newRow("sum matches") << QByteArray::fromHex("01020306") << true;
    QTest::newRow("sum differs") << QByteArray::fromHex("01020307") << false;
    // A lone zero byte is logged but not decoded either.
    QTest::newRow("single zero byte") << QByteArray::fromHex("00") << false;
}

void TestTcpPage::serverHexRead() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, decoded);
    auto w = makeWindow();
    const quint16 port = listenOnFreePort(*w);
    QVERIFY(port != 0);
    // Counts the packets the terminal passes on as GPRS uploads; the Memo5 log gets every read
    // either way.
    QSignalSpy uploads(w->gprsPage->terminal, &TcpTerminal::gprsPacketReceived);
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(peer.waitForConnected(WaitMs));
    peer.write(bytes);
    const QString hex = QString::fromLatin1(aBytesToHex(bytes));
    QTRY_VERIFY_WITH_TIMEOUT(w->gprsPage->terminal->Memo5->toPlainText().contains(hex), WaitMs);

    const QStringList lines = w->gprsPage->terminal->Memo5->toPlainText().split(u'\n');
    QCOMPARE(lines.size(), 3); // the stamp line, the bytes, and the empty line after them
    QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d\d-\d\d-\d\d   \d\d:\d\d:\d\d接收:$)"))
                 .match(lines[0])
                 .hasMatch(),
             qPrintable(lines[0]));
    QCOMPARE(lines[1], hex);
    // Only a packet whose sum matches is emitted, and its bytes are unchanged.
    QCOMPARE(uploads.count(), decoded ? 1 : 0);
    if (decoded)
        QCOMPARE(uploads.first().first().toByteArray(), bytes);
    QCOMPARE(table(*w).rowCount(), 2); // not an upload packet: the table is not touched
}

void TestTcpPage::serverModeHandsFrameUnchanged() {
    auto w = makeWindow();
    // With CheckBox5 checked, the server's reads go to the link's dispatcher. The handler
    // registered for 0x5A records each frame it is given and does nothing more.
    w->gprsPage->CheckBox5->setChecked(true);
    QList<QByteArray> frames;
    w->link->dispatcher().registerHandler<QByteArray>(
        0x5A, [](QByteArrayView f) { return f.toByteArray(); },
        [&](const QByteArray& f) {
            frames << f;
            return HandlerStep{};
        });
    const quint16 port = listenOnFreePort(*w);
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(peer.waitForConnected(WaitMs));

    // The payload carries a 0xDD of its own. The whole frame must still reach the handler as one,
    // byte for byte.
    const QByteArray frame = buildResponseFrame(1, 0x5A, QByteArray::fromHex("0102DD03"));
    peer.write(frame);
    QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 1, WaitMs);
    QCOMPARE(frames.first(), frame);

    // A byte after the closing 0xDD stays on: the bytes are a first piece, not a frame.
    const QByteArray trailed = frame + '\x00';
    peer.write(trailed);
    QTRY_VERIFY_WITH_TIMEOUT(
        w->gprsPage->terminal->Memo5->toPlainText().contains(QString::fromLatin1(aBytesToHex(trailed))),
        WaitMs);
    QCOMPARE(frames.size(), 1);
    // The whole read, trailing byte included, is held as the pending fragment rather than handed
    // on.
    QCOMPARE(w->link->state().fragmentLength, trailed.size());
}

void TestTcpPage::serverSendsLongHexWhole() {
    auto w = makeWindow();
    const quint16 port = listenOnFreePort(*w);
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(peer.waitForConnected(WaitMs));
    // Button32 sends on the link's TCP transport, so the link must count the connection first.
    QTRY_COMPARE_WITH_TIMEOUT(w->link->state().tcpConnected, 1, WaitMs);
    QByteArray bytes(3000, '\0');
    // i * 7 cast to char wraps around, so the 3000 bytes run through every byte value many times.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    // One character of the hex text becomes a dot, as with "AE.CC" in clientSend. The peer must
    // still receive all 3000 bytes, unchanged and in order.
    w->gprsPage->terminal->Memo3->setPlainText(
        QString::fromLatin1(aBytesToHex(bytes)).replace(1001, 1, u'.'));
    w->gprsPage->terminal->Button32Click();
    // bytesAvailable reaching 3000 shows that the whole text went out, not only a first part of
    // it.
    QTRY_COMPARE_WITH_TIMEOUT(peer.bytesAvailable(), bytes.size(), WaitMs);
    QCOMPARE(peer.readAll(), bytes);
}

void TestTcpPage::listeningSwitch() {
    auto w = makeWindow();
    TcpTerminal& page = *w->gprsPage->terminal;
    // A port that is not a number falls back to 8001 (which another program may hold).
    page.Edit1->setText(QStringLiteral("80x1"));
    // "80x1" is not a number, so the box is rewritten to 8001 and listening is tried on that port.
    page.Button33Click();
    QCOMPARE(page.Edit1->text(), QStringLiteral("8001"));
    // Listening on 8001 may or may not have started. Switching it off if it did leaves the server
    // idle before listenOnFreePort toggles it on.
    if (w->ServerSocket1->isListening())
        page.Button33Click();

    Simulator sim;
    QVERIFY(sim.startTcpServer());
    QVERIFY(connectClientTo(*w, sim.tcpPort()));
    QCOMPARE(page.Label31->text(), QStringLiteral("状态：已连接     "));
    QVERIFY(listenOnFreePort(*w) != 0);
    QCOMPARE(page.Label51->text(), QStringLiteral("监听开启      "));
    QCOMPARE(page.Button33->text(), QStringLiteral("关闭监听"));

    // Switching the server off resets the shared Label31 and the link's tcpConnected to 0. The
    // client socket, shown by the last check, stays connected all the same.
    page.Button33Click();
    QVERIFY(!w->ServerSocket1->isListening());
    QCOMPARE(page.Label51->text(), QStringLiteral("监听关闭    "));
    QCOMPARE(page.Button33->text(), QStringLiteral("打开监听"));
    QCOMPARE(page.Label31->text(), QStringLiteral("状态：已断开     "));
    QCOMPARE(w->link->state().tcpConnected, 0);
    QVERIFY(w->ClientSocket1->isConnected()); // the client role is not touched
}

void TestTcpPage::commandRoundTrip_data() {
    QTest::addColumn<bool>("korvelServes");
    QTest::newRow("instrument serves, window is the client") << false;
    QTest::newRow("instrument calls in, window serves") << true;
}

void TestTcpPage::commandRoundTrip() {
    // When korvelServes is true, the window listens and the simulator calls in as a client;
    // otherwise the simulator listens and the window connects to it.
    QFETCH(bool, korvelServes);
    auto w = makeWindow();
    Simulator sim;
    if (korvelServes) {
        const quint16 port = listenOnFreePort(*w);
        QVERIFY(sim.startTcpClient(QStringLiteral("127.0.0.1"), port));
        QTRY_COMPARE_WITH_TIMEOUT(w->link->state().tcpConnected, 1, WaitMs);
    } else {
        QVERIFY(sim.startTcpServer());
        QVERIFY(connectClientTo(*w, sim.tcpPort()));
    }
    w->gprsPage->CheckBox3->setChecked(true);
    // CheckBox5 follows the role: it is checked only when the window serves, as in
    // serverModeHandsFrameUnchanged and the flood test.
    w->gprsPage->CheckBox5->setChecked(korvelServes);

    // Button2Click is the connect. connected turns to 1 only once the simulator's answer to the
    // request checked below has come through the link.
    w->Button2Click();
    QTRY_COMPARE_WITH_TIMEOUT(w->link->state().connected, 1, WaitMs);
    QCOMPARE(sim.request(1).bytes, QByteArray::fromHex("AA01010200AECC"));
    // After a TCP connect, ComboBox3 is left with a single item, the IP one.
    QCOMPARE(w->ComboBox3->count(), 1);
    QCOMPARE(w->ComboBox3->currentText(), QStringLiteral("IP 通讯"));
    QVERIFY(w->Memo1->toPlainText().startsWith(QStringLiteral("连接成功")));
}

void TestTcpPage::clientTextModeOnlyLogs() {
    auto w = makeWindow();
    Simulator sim;
    QVERIFY(sim.startTcpServer());
    QVERIFY(connectClientTo(*w, sim.tcpPort()));
    // Unchecking CheckBox6 puts the client's reads into text mode. Answers then only reach the
    // Memo6 log and never the link.
    w->gprsPage->terminal->CheckBox6->setChecked(false);
    w->gprsPage->CheckBox3->setChecked(true);
    // A 200 ms response time lets the three tries and the time-out message all fit well within
    // WaitMs.
    w->link->state().responseTimeoutMs = 200;

    w->Button2Click();
    QTRY_COMPARE_WITH_TIMEOUT(w->Memo1->toPlainText(), QStringLiteral("连接超时，请重新连接"), WaitMs);
    // The simulator answered every request, yet the link timed out, because none of the answers
    // reached it.
    QTRY_COMPARE_WITH_TIMEOUT(sim.answersSent(), 3, WaitMs);
    QCOMPARE(sim.requestCount(), 3); // the command and two resends, each answered in vain
    QCOMPARE(w->link->state().connected, 0);
    // Each answer shows as text, one line per read (the first at the top); none reaches the link.
    QTRY_VERIFY_WITH_TIMEOUT(w->gprsPage->terminal->Memo6->toPlainText().count(u'\n') >= 2, WaitMs);
    QVERIFY(!w->gprsPage->terminal->Memo6->toPlainText().contains(QStringLiteral("BB ")));
}

void TestTcpPage::clientSend() {
    auto w = makeWindow();
    QStringList messages;
    // Message boxes are collected into messages until the previous handler is put back below.
    const MessageHandler previous =
        setMessageHandler([&](QWidget*, const QString& text) { messages << text; });
    Simulator sim;
    QVERIFY(sim.startTcpServer());
    TcpTerminal& page = *w->gprsPage->terminal;
    page.Edit15->setText(QStringLiteral("8a01"));
    page.Button42Click();
    // The port box is checked before any connect. A port that is not a whole number stops the
    // click with this message and leaves the socket closed.
    QCOMPARE(messages, QStringList{QStringLiteral("“8a01”不是有效的整数")});
    QVERIFY(!w->ClientSocket1->isOpen());
    // The previous handler goes back before the connect, so later boxes in this test are not
    // collected.
    setMessageHandler(previous);

    QVERIFY(connectClientTo(*w, sim.tcpPort()));
    // The dot between AE and CC is accepted; the bytes sent equal the hex without it.
    page.Memo8->setPlainText(QStringLiteral("AA 01 01 02 00 AE.CC"));
    page.Button41Click();
    QTRY_COMPARE_WITH_TIMEOUT(sim.requestCount(), 1, WaitMs);
    QCOMPARE(sim.request(1).bytes, QByteArray::fromHex("AA01010200AECC"));
    // 1000 is the operation the raw send names. answerToRawSendIsIgnored shows that a transmitter
    // answer then changes nothing.
    QCOMPARE(w->link->state().transmitterOp, 1000);
    // The answer comes back in hex and goes through the link like any other.
    QTRY_VERIFY_WITH_TIMEOUT(page.Memo6->toPlainText().startsWith(QStringLiteral("BB 01 01 ")), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(w->link->state().connected, 1, WaitMs);
}

void TestTcpPage::reconnectWhileConnected() {
    auto w = makeWindow();
    Simulator sim;
    QVERIFY(sim.startTcpServer());
    QVERIFY(connectClientTo(*w, sim.tcpPort()));
    QSignalSpy dropped(w->ClientSocket1, &TcpClientEndpoint::disconnected);
    QSignalSpy joined(w->ClientSocket1, &TcpClientEndpoint::connected);
    // The old connection is gone before the new one is asked for, not raced by it.
    int joinedWhenDropped = -1;
    // Records how many connects the spy had seen at the moment of the drop; 0 shows that the drop
    // came first.
    connect(w->ClientSocket1, &TcpClientEndpoint::disconnected, w.get(),
            [&] { joinedWhenDropped = int(joined.count()); });
    w->gprsPage->terminal->Button42Click();
    // The drop is already counted right after the click, with no wait, so Button42Click closes the
    // old connection before it returns.
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(joinedWhenDropped, 0);
    QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 1, WaitMs);
    QCOMPARE(w->gprsPage->terminal->Label31->text(), QStringLiteral("状态：已连接     "));

    // Button45 closes the client; isOpen being false shows the socket is closed, not only
    // disconnected.
    w->gprsPage->terminal->Button45Click();
    QVERIFY(!w->ClientSocket1->isOpen());
    QCOMPARE(w->gprsPage->terminal->Label31->text(), QStringLiteral("状态：已断开     "));
}

void TestTcpPage::hostNameConnect_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("localhost") << QStringLiteral("localhost") << QStringLiteral("127.0.0.1");
    QTest::newRow("no name") << QString() << QStringLiteral("0.0.0.0");
}

void TestTcpPage::hostNameConnect() {
    QFETCH(QString, name);
    QFETCH(QString, resolved);
    auto w = makeWindow();
    Simulator sim;
    QVERIFY(sim.startTcpServer());
    TcpTerminal& page = *w->gprsPage->terminal;
    // The box starts with an address neither row expects, so the wait below sees it replaced by
    // the resolved one.
    page.IPEdit4->setText(QStringLiteral("1.2.3.4"));
    // RadioButton2 takes the host name in Edit28 instead of a typed address.
    page.RadioButton2->setChecked(true);
    page.Edit28->setText(name);
    page.Edit15->setText(QString::number(sim.tcpPort()));
    page.Button42Click();
    QTRY_COMPARE_WITH_TIMEOUT(page.IPEdit4->text(), resolved, WaitMs);
    if (resolved == QLatin1String("0.0.0.0"))
        QVERIFY(!w->ClientSocket1->isOpen());
    else
        QTRY_VERIFY_WITH_TIMEOUT(w->ClientSocket1->isConnected(), WaitMs);
}

void TestTcpPage::uploadsAppendToTable() {
    auto w = makeWindow();
    QStringList messages;
    const MessageHandler previous =
        setMessageHandler([&](QWidget*, const QString& text) { messages << text; });
    const quint16 port = listenOnFreePort(*w);
    // The gprs profile is the one used for sending upload packets with sendToLine.
    Simulator sim(SimProfile::byName(QStringLiteral("gprs")));
    QVERIFY(sim.startTcpClient(QStringLiteral("127.0.0.1"), port));
    QSignalSpy uploads(w->gprsPage->terminal, &TcpTerminal::gprsPacketReceived);
    int sent = 0;
    // Each packet is sent once the one before it has been read, so every read is one packet.
    const auto upload = [&](const QByteArray& packet) {
        if (!sim.sendToLine(packet))
            return false;
        ++sent;
        return QTest::qWaitFor([&] { return uploads.count() == sent; }, WaitMs);
    };
    const QDateTime t0(QDate(2024, 3, 5), QTime(7, 8, 9));

    SimGprsUpload track;
    track.channels = {{1, 1}, {2, 2}};
    // The values come back at one decimal: -123 as -12.3, 456 as 45.6 and 256 as 25.6, while
    // -32766 shows as null in rows 2 and 3 below.
    track.records = {record(t0, 1, 120.123456, -120.123456, {-123, 456}),
                     record(t0.addSecs(60), 4, -73.25, 30.000005, {256, -32766})};
    const QString landed = QStringLiteral("收到GPRS上传数据，已追加到历史数据");
    QVERIFY(w->Memo1->toPlainText() != landed);
    QVERIFY(upload(buildGprsUpload(track)));
    QCOMPARE(w->Memo1->toPlainText(), landed); // the rows under a download change: the status says why
    // Nine columns: the seven fixed ones from 序号 to 卫星数, then one per channel.
    QCOMPARE(table(*w).columnCount(), 9);
    QCOMPARE(table(*w).rowCount(), 4);
    QCOMPARE(rowTexts(*w, 0),
             QStringLiteral("序号,时间,电量<%>,外部电源,经度,纬度,卫星数,1温度<℃>,2湿度<%RH>").split(u','));
    QCOMPARE(rowTexts(*w, 1), QStringList(9)); // the start-up table's empty row stays
    QCOMPARE(rowTexts(*w, 2),
             QStringLiteral("1,2024-03-05_07:08:09,90,有电,120.123456,-120.123456,7,-12.3,45.6").split(u','));
    // Power 4 leaves the 外部电源 cell empty, whereas power 1 gave 有电.
    QCOMPARE(rowTexts(*w, 3),
             QStringLiteral("2,2024-03-05_07:09:09,90,,-73.25,30.000005,7,25.6,null").split(u','));
    // The current index follows the newest row.
    QCOMPARE(w->historyTablePage->StringGrid2->currentIndex().row(), 3);

    SimGprsUpload cells;
    // Without longitude and latitude, those two columns become LAC and CID. With one channel that
    // makes eight columns.
    cells.lonLat = false;
    cells.channels = {{1, 1}};
    SimGprsRecord r = record(t0.addDays(1), 0, 0, 0, {7});
    // In the table 0x1234 shows as 4660 and 0xABCD as 43981, in decimal.
    r.lac = 0x1234;
    r.cid = 0xABCD;
    cells.records = {r};
    QVERIFY(upload(buildGprsUpload(cells)));
    QCOMPARE(table(*w).columnCount(), 8);
    QCOMPARE(table(*w).rowCount(), 5);
    QCOMPARE(rowTexts(*w, 0),
             QStringLiteral("序号,时间,电量<%>,外部电源,LAC,CID,卫星数,1温度<℃>").split(u','));
    // The titles change but earlier rows stay. Row 2 still starts at 1, and the new record is
    // numbered 3, following on from them.
    QCOMPARE(rowTexts(*w, 2).first(), QStringLiteral("1"));
    // Value 7 at one decimal shows as 0.7, and power 0 shows as 无电.
    QCOMPARE(rowTexts(*w, 4), QStringLiteral("3,2024-03-06_07:08:09,90,无电,4660,43981,7,0.7").split(u','));
    QCOMPARE(w->historyTablePage->StringGrid2->currentIndex().row(), 4);

    SimGprsUpload empty;
    // An upload with no records. The titles take three channel columns, 10 in all, and longitude
    // and latitude come back, but no row is added.
    empty.channels = {{1, 1}, {2, 2}, {5, 5}};
    QVERIFY(upload(buildGprsUpload(empty)));
    QCOMPARE(table(*w).columnCount(), 10);
    QCOMPARE(table(*w).rowCount(), 5);
    QCOMPARE(rowTexts(*w, 0).mid(4, 2), QStringLiteral("经度,纬度").split(u','));
    QCOMPARE(rowTexts(*w, 4).first(), QStringLiteral("3"));

    // A month byte 0x1A stops the decoding with the conversion message; the record before stays.
    track.records = {record(t0, 2, 1, 1, {1, 2}), record(t0, 3, 1, 1, {3, 4})};
    QByteArray broken = buildGprsUpload(track);
    const int secondRecord = 26 + 3 * 2 + (2 * 2 + 17);
    // Overwrites the month byte of the second record.
    broken[secondRecord + 1] = char(0x1A);
    // The old checksum byte is dropped and the sum of the changed bytes is appended, so the packet
    // still passes the sum check and decoding reaches the broken record.
    broken.chop(1);
    broken.append(char(sum8(broken)));
    QVERIFY(upload(broken));
    // Only the first record of this packet is added, as row 5, numbered 4; power 2 shows as 上电.
    QCOMPARE(table(*w).rowCount(), 6);
    QCOMPARE(rowTexts(*w, 5).mid(0, 4), QStringLiteral("4,2024-03-05_07:08:09,90,上电").split(u','));
    // The message box names the broken month byte in hex.
    QCOMPARE(messages, QStringList{QStringLiteral("“1A”不是有效的整数")});
    setMessageHandler(previous);
}

void TestTcpPage::otherPeersShownOnlyAsText_data() {
    QTest::addColumn<bool>("hex");
    QTest::newRow("hex: the first connection's only") << true;
    QTest::newRow("text: whoever sent") << false;
}

void TestTcpPage::otherPeersShownOnlyAsText() {
    QFETCH(bool, hex);
    auto w = makeWindow();
    // CheckBox2 picks the server's read mode: hex when checked, text otherwise.
    w->gprsPage->terminal->CheckBox2->setChecked(hex);
    const quint16 port = listenOnFreePort(*w);
    QTcpSocket first, second;
    first.connectToHost(QHostAddress::LocalHost, port);
    // Waiting for each accept in turn fixes which socket the server takes as its first connection.
    QTRY_COMPARE_WITH_TIMEOUT(w->ServerSocket1->connectionCount(), 1, WaitMs);
    second.connectToHost(QHostAddress::LocalHost, port);
    QTRY_COMPARE_WITH_TIMEOUT(w->ServerSocket1->connectionCount(), 2, WaitMs);
    // The log shows each peer's bytes as the read mode has it: hex digits or the text itself.
    const auto shownAs = [hex](const QByteArray& bytes) {
        return hex ? QString::fromLatin1(aBytesToHex(bytes)) : QString::fromLatin1(bytes);
    };
    const QByteArray fromSecond("ZZZZ");
    second.write(fromSecond);
    // Either outcome ends this wait, because the mode decides which one happens: in hex mode the
    // bytes are counted as discarded, in text mode they are logged.
    QTRY_VERIFY_WITH_TIMEOUT(w->ServerSocket1->discardedBytes() == fromSecond.size() ||
                                 w->gprsPage->terminal->Memo5->toPlainText().contains(shownAs(fromSecond)),
                             WaitMs);
    first.write("AA");
    QTRY_VERIFY_WITH_TIMEOUT(w->gprsPage->terminal->Memo5->toPlainText().contains(shownAs("AA")), WaitMs);
    // In hex mode the second peer's bytes never reach the log and all count as discarded. In text
    // mode they are logged and none are discarded.
    QCOMPARE(w->gprsPage->terminal->Memo5->toPlainText().contains(shownAs(fromSecond)), !hex);
    QCOMPARE(w->ServerSocket1->discardedBytes(), hex ? fromSecond.size() : 0);
}

void TestTcpPage::floodIsThrownAwayAndInstrumentServed() {
    auto w = makeWindow();
    w->gprsPage->CheckBox3->setChecked(true);
    w->gprsPage->CheckBox5->setChecked(true);
    const quint16 port = listenOnFreePort(*w);
    Simulator sim;
    QVERIFY(sim.startTcpClient(QStringLiteral("127.0.0.1"), port));
    QTRY_COMPARE_WITH_TIMEOUT(w->link->state().tcpConnected, 1, WaitMs);
    QByteArray shown;
    // The tap sees every read the link gets from the server role; any junk arriving there would
    // end up in shown.
    w->link->addReceiveTap(w.get(), [&](LinkSource source, QByteArrayView bytes) {
        if (source == LinkSource::TcpServer)
            shown += bytes.toByteArray();
    });
    int accepted = 0;
    // Counts the accepts from here on. The instrument connected above, so only the flood's peers
    // are counted.
    connect(w->ServerSocket1, &TcpServerEndpoint::clientConnected, w.get(), [&] { ++accepted; });
    // The peak is reset just before the baseline is read, so the growth covers the flood alone.
    resetPeakResident();
    const qint64 before = processStatusKiB("VmRSS:");

    // Many peers that are not the instrument send junk as fast as loopback takes it, and hang up.
    constexpr int Clients = 50;
    constexpr qint64 BytesPerClient = 1024 * 1024;
    std::atomic<int> connected{0};
    std::atomic<qint64> sent{0};
    // The flood runs on its own thread with plain POSIX sockets. The event loop on this thread
    // then stays free to accept and drain it, as the running window would.
    std::thread flood([&] {
        // 64 KiB of patterned junk, sent again and again until each peer's mebibyte is through.
        QByteArray junk(64 * 1024, '\0');
        for (int i = 0; i < junk.size(); ++i)
            junk[i] = char((i * 131 + 7) & 0xFF);
        QList<int> fds;
        for (int i = 0; i < Clients; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // A peer that fails to connect is closed and not counted, and the check on connected
            // below then fails.
            if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                fds << fd;
                ++connected;
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
        for (int fd : fds) {
            for (qint64 left = BytesPerClient; left > 0;) {
                // MSG_NOSIGNAL keeps a connection closed by the server from raising SIGPIPE. send
                // then returns -1, and that peer stops sending.
                const ssize_t n =
                    ::send(fd, junk.constData(), size_t(qMin<qint64>(junk.size(), left)), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                left -= n;
                sent += n;
            }
            ::close(fd);
        }
    });
    const bool drained = loopUntil(
        [&] {
            // Done when every peer was accepted, every byte was sent, only the instrument's
            // connection remains, and the server has no read waiting.
            return accepted == Clients && sent == Clients * BytesPerClient &&
                   w->ServerSocket1->connectionCount() == 1 && !w->ServerSocket1->readsPending();
        },
        120000);
    // join waits for the thread even when the loop ran out of time, so no one is still sending
    // once the checks below run.
    flood.join();
    // VmHWM is the peak since the reset above, so it also catches growth that was freed again
    // before the flood ended.
    const qint64 peak = processStatusKiB("VmHWM:");
    qInfo("flood: %d clients sent %lld KiB; resident %lld KiB before, peak %lld KiB", int(connected),
          qlonglong(sent / 1024), qlonglong(before), qlonglong(peak));
    QCOMPARE(int(connected), Clients);
    QVERIFY(drained);
    // The junk went nowhere: not into the link, not into the log, not into memory.
    QCOMPARE(shown, QByteArray());
    QCOMPARE(w->gprsPage->terminal->Memo5->toPlainText(), QString());
    QVERIFY2(peak - before < GrowthBoundKiB, "memory grew beyond the bound");
    // Every byte of junk counts as discarded: 50 peers of 1 MiB each, 52428800 bytes.
    QCOMPARE(w->ServerSocket1->discardedBytes(), Clients * BytesPerClient);

    // After the flood, the instrument's connection still carries a full connect.
    w->Button2Click();
    QTRY_COMPARE_WITH_TIMEOUT(w->link->state().connected, 1, WaitMs);
    QCOMPARE(sim.request(1).bytes, QByteArray::fromHex("AA01010200AECC"));
    QVERIFY(w->Memo1->toPlainText().startsWith(QStringLiteral("连接成功")));
}

QTEST_MAIN(TestTcpPage)
#include "test_tcp_page.moc"
