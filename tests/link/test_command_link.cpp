/*
 * Drives a CommandLink against fake host, serial and TCP peers to check connect scanning, resends
 * and time-outs, answer parsing over split or oversized reads, follow-up steps after handlers, TCP
 * routing, port failures, boot-loader blocking and the answer shape published to the serial
 * reader. Rig builds one link with all fakes and test hooks: a fake clock, a fixed port list, and
 * a connect handler that counts runs. Most tests call connectOnce() first, so later writes go to
 * the port that answered, and then inspect the fakes' logs, host text and link state after calling
 * Button2Click(), sendCommand() or Timer1Timer() directly.
 */
#include "../support/fake_link_peers.h"
#include "link/command_link.h"

#include <QtTest>

// Lets AnswerShape be used as a QTest column type and fetched with QFETCH.
Q_DECLARE_METATYPE(AnswerShape)

namespace {

// Status text the host shows when the resends run out. Tests compare against it to tell a time-out
// from other endings.
const QString Timeout = QStringLiteral("连接超时，请重新连接");
// Fake serial log line for the connect command written to the port.
const QString ConnectBytes = QStringLiteral("write AA 01 01 02 00 AE CC");

// One link with fakes on every side; connects count the connect branch runs.
struct Rig {
    // The fakes are declared before link, and members are built in declaration order, so the
    // references and pointers passed to link point at objects that already exist.
    FakeHost host;
    FakeSerial serial;
    FakeTcp tcpServer, tcpClient;
    CommandLink link{host, serial, &tcpServer, &tcpClient};
    // Counts runs of the connect answer handler. Its return value, startTimeUnset, is what the
    // link treats as "start time not set" in connectMeasuresRoundTrip.
    int connects = 0;
    int startTimeUnset = 0;
    // Fake millisecond clock read through link.tick, so round-trip times are exact, as in 5123 -
    // 5000 = 123.
    quint32 now = 1000;

    // By default one port, ttyUSB0, is listed. Passing an empty list gives the no-port case.
    explicit Rig(QStringList ports = {QStringLiteral("ttyUSB0")}) {
        // No pause after opening a port, so sends happen right away inside the call.
        link.openPauseMs = 0;
        // Socket bursts are parsed as hex frames unless a test turns this off.
        link.settings().serverHex = link.settings().clientHex = true;
        link.tick = [this] { return now; };
        link.portLister = [ports] { return ports; };
        link.dispatcher().analyzeAndDisplay = [this](QByteArrayView) {
            ++connects;
            return startTimeUnset;
        };
    }
    // A burst as the serial transport hands it over.
    void receive(const QByteArray& bytes) { serial.receive(bytes); }
    // A handler that only counts its frames and asks for the given step.
    void handle(quint8 code, int* count, int step = FollowNone) {
        // Parses any frame with this code into a copy of its bytes. The handler only counts and
        // returns the chosen follow-up step, so tests can check routing without real decoding.
        link.dispatcher().registerHandler<QByteArray>(
            code, [](QByteArrayView f) { return f.toByteArray(); },
            [count, step](const QByteArray&) {
                if (count)
                    ++*count;
                return followUp(step);
            });
    }
    // A connect that has been answered: later commands go to the port that answered.
    void connectOnce() {
        // Sends connect, then answers with a connect frame of ten zero data bytes. The logs are
        // cleared afterwards, so later checks see only what the test itself writes.
        link.Button2Click();
        receive(responseFrame(0x01, QByteArray(10, '\0')));
        serial.log.clear();
        serial.writtenTo.clear();
    }
};

} // namespace

class TestCommandLink : public QObject {
    Q_OBJECT
private slots:
    // The slots are declared here and defined below in the order they run.
    void splitAnswers_data();
    void splitAnswers();
    void badSumIsResent();
    void twoPortScanOrder();
    void fixedPortGivesUpAfterThreeSends();
    void downloadAllowsFourResends();
    void monitorSilencesTimer();
    void portClosedAfterAnswerAndReopened();
    void unlistedCodeOnlyStopsTimer();
    void followUpStepClicksRegisteredControl();
    void tcpSendsThroughSockets();
    void noPortOrNoSelection();
    void shrunkPortListRestartsFromLast();
    void oversizedBurstDropped();
    void transmitterFrames();
    void connectMeasuresRoundTrip();
    void openFailureReported();
    void openFailureEndsACommandAtOnce();
    void unpluggedAdapterEndsTheCommandAtOnce_data();
    void unpluggedAdapterEndsTheCommandAtOnce();
    void commandsWaitWhileTheBootLoaderHasTheLine();
    void completeAnswerLength_data();
    void completeAnswerLength();
    void answerShapeFollowsWhatIsAwaited_data();
    void answerShapeFollowsWhatIsAwaited();
};

// A single connect answer with 20 data bytes, delivered in different splits. handled is how many
// times the connect handler should run.
void TestCommandLink::splitAnswers_data() {
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<int>("handled");
    const QByteArray f = responseFrame(0x01, QByteArray(20, '\x05'));
    QTest::newRow("whole") << QList<QByteArray>{f} << 1;
    QTest::newRow("two pieces") << QList<QByteArray>{f.left(9), f.mid(9)} << 1;
    // Splits at bytes 5 and 11: the link does not join these three reads into one frame, so
    // nothing is handled.
    QTest::newRow("three pieces") << QList<QByteArray>{f.left(5), f.mid(5, 6), f.mid(11)} << 0;
    // A byte after the frame's end is trimmed off, so the frame is still handled.
    QTest::newRow("extra byte after end") << QList<QByteArray>{f + char(0x00)} << 1;
    // The tail alone is not a frame start, so it is dropped.
    QTest::newRow("second piece alone") << QList<QByteArray>{f.mid(9)} << 0;
}

// Runs each split: connect must go to ttyUSB0 first, and after the pieces, the connected flag,
// handler count and timer must all agree.
void TestCommandLink::splitAnswers() {
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(int, handled);
    Rig r;
    r.link.Button2Click();
    QCOMPARE(r.serial.log, (QStringList{"open /dev/ttyUSB0", ConnectBytes}));
    for (const QByteArray& p : pieces)
        r.receive(p);
    QCOMPARE(r.connects, handled);
    QCOMPARE(r.link.state().connected, handled);
    // The response timer stops only when an answer is handled. Otherwise it is left running for a
    // resend.
    QCOMPARE(r.link.Timer1().isActive(), handled == 0);
    if (!handled) {
        // One timer firing while still unconnected writes the connect command again, making two
        // writes in all.
        r.link.Timer1Timer(); // not connected: the scan resends on the same port
        QCOMPARE(r.serial.writes(), 2);
    }
    // The receive buffer is cleared after each frame.
    QVERIFY(r.link.receiveBuffer().first(64) == QByteArray(64, '\0'));
}

// A resend after a bad sum: the answer is ignored and the timer writes the same command again.
void TestCommandLink::badSumIsResent() {
    Rig r;
    r.connectOnce();
    r.link.sendCommand(buildCommandFrame(1, Cmd::ReadBatteryPiece));
    QByteArray bad = responseFrame(0x1d, QByteArray(1, '\x01'));
    // Bumps the byte just before the end byte, which is the sum, so only the sum check fails.
    bad[bad.size() - 2] = char(bad[bad.size() - 2] + 1);
    r.receive(bad);
    QVERIFY(r.link.Timer1().isActive());
    r.link.Timer1Timer();
    QCOMPARE(r.serial.writes(), 2);
    QCOMPARE(r.serial.log.last(), QStringLiteral("write AA 01 1D 02 00 CA CC"));
    // The resend counts as retry 1 and writes exactly the same bytes as the first send.
    QCOMPARE(r.link.state().retryCount, 1);
}

// The host shows the ports in sorted order, but the scan starts with the last listed port. Each
// port gets two sends before the scan moves on, and the fourth firing ends it.
void TestCommandLink::twoPortScanOrder() {
    Rig r({QStringLiteral("ttyUSB1"), QStringLiteral("ttyUSB0")});
    r.link.Button2Click();
    QCOMPARE(r.host.ports, (QStringList{"ttyUSB0", "ttyUSB1"}));
    for (int i = 0; i < 3; ++i)
        r.link.Timer1Timer();
    QCOMPARE(r.serial.writtenTo,
             (QStringList{"/dev/ttyUSB1", "/dev/ttyUSB1", "/dev/ttyUSB0", "/dev/ttyUSB0"}));
    // While the scan is on ttyUSB0, the host's selection follows it to index 0.
    QCOMPARE(r.host.selected, 0);
    QVERIFY(r.host.status != Timeout);
    r.link.Timer1Timer();
    // The firing that times out writes nothing more: four writes stay four.
    QCOMPARE(r.serial.writes(), 4);
    QCOMPARE(r.host.status, Timeout);
    QCOMPARE(r.host.caption, QStringLiteral("连接设备"));
    // Time-out also resets the caption, clears the auto-read chain and closes the port.
    QCOMPARE(r.link.state().autoReadChain, 0);
    QVERIFY(!r.serial.open);
}

// With fixedPort, only the selected port is used. The third firing ends the command after three
// writes, with no other port tried.
void TestCommandLink::fixedPortGivesUpAfterThreeSends() {
    Rig r({QStringLiteral("ttyUSB0"), QStringLiteral("ttyUSB1")});
    r.link.settings().fixedPort = true;
    r.host.ports = {QStringLiteral("ttyUSB0"), QStringLiteral("ttyUSB1")};
    r.host.selected = 0;
    r.link.Button2Click();
    // A changed line speed during the command is set back to 9600 baud with a 128 read interval
    // when the time-out closes the port.
    r.serial.baud = 115200;
    r.link.Timer1Timer();
    r.link.Timer1Timer();
    QVERIFY(r.host.status != Timeout);
    r.link.Timer1Timer();
    QCOMPARE(r.serial.writtenTo, (QStringList{"/dev/ttyUSB0", "/dev/ttyUSB0", "/dev/ttyUSB0"}));
    QCOMPARE(r.host.status, Timeout);
    QCOMPARE(r.serial.baud, 9600u);
    QCOMPARE(r.serial.readInterval, 128u);
    QVERIFY(!r.serial.open);
    QCOMPARE(r.link.state().portOpen, 0);
}

// While downloadActive is set, four resends are allowed (five writes in all) before the fifth
// firing times out and clears downloadActive.
void TestCommandLink::downloadAllowsFourResends() {
    Rig r;
    r.connectOnce();
    r.link.state().downloadActive = 1;
    r.link.sendCommand(buildCommandFrame(1, Cmd::DownloadPacketPiece, " 00 00"));
    for (int i = 0; i < 4; ++i)
        r.link.Timer1Timer();
    QCOMPARE(r.serial.writes(), 5);
    QVERIFY(r.host.status != Timeout);
    r.link.Timer1Timer();
    QCOMPARE(r.serial.writes(), 5);
    QCOMPARE(r.host.status, Timeout);
    QCOMPARE(r.link.state().downloadActive, 0);
}

// With the monitor open, timer firings neither resend nor time out, and the status text is left
// alone.
void TestCommandLink::monitorSilencesTimer() {
    Rig r;
    r.connectOnce();
    r.link.sendCommand(buildCommandFrame(1, Cmd::MonitorOpenPiece));
    r.link.state().monitorActive = 1;
    r.host.status = QStringLiteral("monitor");
    for (int i = 0; i < 5; ++i)
        r.link.Timer1Timer();
    QCOMPARE(r.serial.writes(), 1);
    QCOMPARE(r.host.status, QStringLiteral("monitor"));
    // Text from the instrument's monitor output goes to Memo2 up to the first zero byte.
    r.receive(QByteArray("T=23.5\0junk", 11));
    // Received bytes are shown only up to the first zero byte, so "junk" never appears.
    QVERIFY(r.host.monitorShown);
    QCOMPARE(r.host.monitor, QStringLiteral("T=23.5"));
}

// A connect answer closes the port. The next command closes, reopens the same port and writes, and
// log.mid(2) skips the first open and connect write.
void TestCommandLink::portClosedAfterAnswerAndReopened() {
    Rig r;
    r.link.Button2Click();
    r.receive(responseFrame(0x01));
    QVERIFY(!r.serial.open);
    QCOMPARE(r.link.state().portOpen, 0);
    r.link.sendCommand(buildCommandFrame(1, Cmd::ReadBatteryPiece));
    QVERIFY(r.serial.open);
    QCOMPARE(r.serial.log.mid(2), (QStringList{"close", "open /dev/ttyUSB0", "write AA 01 1D 02 00 CA CC"}));
}

// An answer with a code no handler is registered for only stops the timer. No handler runs, the
// status is unchanged, and the port closes.
void TestCommandLink::unlistedCodeOnlyStopsTimer() {
    Rig r;
    r.connectOnce();
    int otherHandler = 0;
    r.handle(0x1d, &otherHandler);
    r.link.sendCommand(buildCommandFrame(1, Cmd::MonitorOpenPiece));
    const QString statusBefore = r.host.status;
    r.receive(responseFrame(0x91, QByteArray(1, '\x01')));
    QVERIFY(!r.link.Timer1().isActive());
    QCOMPARE(otherHandler, 0);
    QCOMPARE(r.host.status, statusBefore);
    QVERIFY(!r.serial.open);
}

// A handler's follow-up step runs the control registered for it. That control sends the next
// command on the port that is still open, and the step is cleared before its command's answer
// arrives.
void TestCommandLink::followUpStepClicksRegisteredControl() {
    Rig r;
    r.connectOnce();
    QStringList clicks;
    r.link.registerFollowUp(FollowRestartRecording, [&] {
        clicks << "Button13";
        r.link.sendCommand(buildCommandFrame(1, Cmd::RestartRecordingPiece, "24 03 05 07 08 09"));
    });
    r.handle(0x06, nullptr, FollowRestartRecording);
    r.handle(0x03, nullptr);
    // 84 * 3 zero characters of parameter text. Only the answer code 0x06 matters for the
    // follow-up.
    r.link.sendCommand(buildCommandFrame(1, Cmd::SetRecordingParamsPiece, QByteArray(84 * 3, '0')));
    r.receive(responseFrame(0x06, QByteArray(1, '\x01')));
    QCOMPARE(clicks, QStringList{"Button13"});
    QVERIFY(r.serial.open); // the follow-up's command is on its way on the open port
    QCOMPARE(r.link.state().followUpAction, 0);
    QVERIFY(r.link.Timer1().isActive());
    r.receive(responseFrame(0x03, QByteArray(1, '\x01')));
    // The follow-up command's own answer, with no step, closes the port as usual.
    QVERIFY(!r.serial.open);

    // Keep-open step: the port stays open and nothing is clicked.
    r.handle(0x1d, nullptr, FollowKeepOpen);
    r.link.sendCommand(buildCommandFrame(1, Cmd::ReadBatteryPiece));
    r.receive(responseFrame(0x1d, QByteArray(1, '\x01')));
    QVERIFY(r.serial.open);
}

// With tcp set, the host lists a single IP entry. Sends go to the client socket unless serverMode
// is on, and nothing touches the serial fake.
void TestCommandLink::tcpSendsThroughSockets() {
    Rig r;
    r.link.settings().tcp = true;
    r.link.Button2Click();
    QCOMPARE(r.host.ports, QStringList{QStringLiteral("IP 通讯")});
    QCOMPARE(r.host.selected, 0);
    QCOMPARE(r.tcpClient.sent, QList<QByteArray>{"AA 01 01 02 00 AE CC"});
    QVERIFY(r.serial.log.isEmpty());
    r.link.settings().serverMode = true;
    // Two firings in server mode resend through the server socket, and the third times out, just
    // as a serial command does.
    r.link.Timer1Timer();
    r.link.Timer1Timer();
    QCOMPARE(r.tcpServer.sent.size(), 2);
    r.link.Timer1Timer();
    QCOMPARE(r.host.status, Timeout);
    // A server with nobody connected: nothing goes out and no response timer runs.
    r.tcpServer.noPeer = true;
    r.link.sendCommand(buildCommandFrame(1, Cmd::ReadBatteryPiece));
    QVERIFY(!r.link.Timer1().isActive());
    r.tcpServer.noPeer = false;
    // An answer over TCP goes in as it is: no byte after 0xDD is trimmed on this path.
    r.link.Button2Click();
    // TCP input is not trimmed after the end byte, so the trailing zero makes the frame unmatched
    // and connects stays 0 until a clean frame arrives.
    r.link.receiveFromTcp(responseFrame(0x01) + char(0x00));
    QCOMPARE(r.connects, 0);
    r.link.receiveFromTcp(responseFrame(0x01));
    QCOMPARE(r.connects, 1);

    // Bursts from the sockets: the server's are frames only in hex reads in server mode, the
    // client's only in hex reads; everything reaches the receive tap first.
    QList<LinkSource> tapped;
    QObject context;
    r.link.addReceiveTap(&context, [&](LinkSource source, QByteArrayView) { tapped << source; });
    r.tcpServer.receive(responseFrame(0x01));
    QCOMPARE(r.connects, 2);
    r.link.settings().serverMode = false;
    // A server burst outside server mode reaches the tap but is not handled.
    r.tcpServer.receive(responseFrame(0x01));
    QCOMPARE(r.connects, 2);
    r.tcpClient.receive(responseFrame(0x01));
    QCOMPARE(r.connects, 3);
    r.link.settings().clientHex = false;
    // With clientHex off, client bursts are not parsed either.
    r.tcpClient.receive(responseFrame(0x01));
    QCOMPARE(r.connects, 3);
    QCOMPARE(tapped, (QList<LinkSource>{LinkSource::TcpServer, LinkSource::TcpServer, LinkSource::TcpClient,
                                        LinkSource::TcpClient}));
}

// No listed ports, or fixedPort with no selection, gives the not-found status before anything is
// opened or written and with no timer started.
void TestCommandLink::noPortOrNoSelection() {
    Rig r{QStringList()};
    r.link.Button2Click();
    QCOMPARE(r.host.status, QStringLiteral("未找到串口，请检查串口设备是否妥当"));
    QVERIFY(r.serial.log.isEmpty());
    QVERIFY(!r.link.Timer1().isActive());
    QCOMPARE(r.host.caption, QStringLiteral("连接设备"));

    Rig fixed;
    fixed.link.settings().fixedPort = true;
    fixed.host.ports = {QStringLiteral("ttyUSB0")};
    fixed.host.selected = -1;
    fixed.link.Button2Click();
    QCOMPARE(fixed.host.status, QStringLiteral("未找到串口，请检查串口设备是否妥当"));
    QVERIFY(fixed.serial.log.isEmpty());
}

// The scan index is kept after a successful connect, and when the list shrinks below it, the next
// connect starts from the new last port, ttyUSB1.
void TestCommandLink::shrunkPortListRestartsFromLast() {
    QStringList ports{QStringLiteral("ttyUSB0"), QStringLiteral("ttyUSB1"), QStringLiteral("ttyUSB2")};
    Rig r;
    r.link.portLister = [&] { return ports; };
    r.link.Button2Click(); // starts at ttyUSB2, which answers
    r.receive(responseFrame(0x01));
    QCOMPARE(r.link.state().scanIndex, 2);
    ports = {QStringLiteral("ttyUSB0"), QStringLiteral("ttyUSB1")};
    r.serial.writtenTo.clear();
    r.link.Button2Click();
    QCOMPARE(r.serial.writtenTo, QStringList{"/dev/ttyUSB1"});
}

void TestCommandLink::oversizedBurstDropped() {
    Rig r;
    r.link.Button2Click();
    // A frame whose data alone is ReceiveBufferSize bytes cannot fit in the buffer, so the burst
    // is dropped and never handled.
    QByteArray huge = responseFrame(0x01, QByteArray(CommandLink::ReceiveBufferSize, '\x01'));
    r.receive(huge);
    QCOMPARE(r.connects, 0);
    // A legal frame split in two blocks of the reader's size still fits once joined.
    const QByteArray big = responseFrame(0x01, QByteArray(3000, '\x02'));
    r.receive(big.left(2048));
    r.receive(big.mid(2048));
    QCOMPARE(r.connects, 1);
}

// Modbus answers for a transmitter go to the handler registered for transmitterOp. Whether the
// response timer stops depends on the op.
void TestCommandLink::transmitterFrames() {
    Rig r;
    r.connectOnce();
    QList<QByteArray> seen;
    for (ModbusOp op : {ModbusOp::LiveValues, ModbusOp::DownloadPacket})
        r.link.dispatcher().registerHandler<QByteArray>(
            Expect::modbus(op), [](QByteArrayView f) { return f.toByteArray(); },
            [&](const QByteArray& f) {
                seen << f;
                return HandlerStep{};
            });
    // The answer bytes followed by their CRC, low byte first, built the same way as modbusAnswer()
    // below.
    const QByteArray answer = QByteArray::fromHex("010302000A");
    const quint16 crc = crc16(answer);
    const QByteArray frame = answer + char(crc & 0xFF) + char(crc >> 8);
    r.link.sendCommand(QByteArray("01 03 00 01 00 01 D5 CA"));
    r.link.state().transmitterOp = 6;
    r.receive(frame);
    QCOMPARE(seen, QList<QByteArray>{frame});
    // With transmitterOp 6, the frame is delivered but the timer keeps running.
    QVERIFY(r.link.Timer1().isActive()); // the download loop stops it itself
    r.link.state().transmitterOp = 1;
    r.receive(frame);
    // With transmitterOp 1, the same frame also stops the timer.
    QVERIFY(!r.link.Timer1().isActive());
    // Wrong CRC or another address: not a transmitter answer.
    QByteArray wrong = frame;
    // Changing the first byte (the address) keeps seen at two, so the third read is not delivered.
    wrong[0] = 2;
    r.receive(wrong);
    QCOMPARE(seen.size(), 2);
}

// Connect answer processing: round trip from the fake clock, connected and everConnected set,
// progress 5, and because the handler reports an unset start time, the set-clock follow-up runs
// and the auto-read chain starts.
void TestCommandLink::connectMeasuresRoundTrip() {
    Rig r;
    r.startTimeUnset = 1;
    int clockClicks = 0;
    r.link.registerFollowUp(FollowSetClock, [&] { ++clockClicks; });
    r.now = 5000;
    r.link.Button2Click();
    r.now = 5123;
    r.receive(responseFrame(0x01));
    QCOMPARE(r.link.state().roundTripMs, 123);
    QCOMPARE(r.link.state().connected, 1);
    QCOMPARE(r.link.state().everConnected, 1);
    QCOMPARE(r.host.caption, QStringLiteral("连接设备"));
    QCOMPARE(r.host.progress, 5);
    QCOMPARE(clockClicks, 1); // start time unset: the clock is set next
    QCOMPARE(r.link.state().autoReadChain, 1);
}

void TestCommandLink::openFailureReported() {
    // While scanning, a port that will not open is one more port that did not answer; when the
    // scan ends there, the status line says why instead of the time-out text.
    Rig r;
    // Every open fails while this is set. The fake reports "cannot open" as the problem.
    r.serial.failOpen = true;
    r.link.Button2Click();
    QCOMPARE(r.host.portProblem, QStringLiteral("cannot open"));
    QCOMPARE(r.link.state().portOpen, 1); // writes go nowhere until the time-out closes it
    r.link.Timer1Timer();
    r.link.Timer1Timer();
    // Two firings on the single listed port end the scan. The status shows the open problem
    // instead of Timeout.
    QCOMPARE(r.host.status, QStringLiteral("cannot open"));

    // A port that opens and stays silent ends in the time-out text as always.
    r.serial.failOpen = false;
    // Same scan with a port that opens: silence ends in the usual time-out text.
    r.link.Button2Click();
    r.link.Timer1Timer();
    r.link.Timer1Timer();
    QCOMPARE(r.host.status, Timeout);
}

void TestCommandLink::openFailureEndsACommandAtOnce() {
    // Once an instrument has answered (or on a fixed port), a device that refuses to open ends
    // the command at once with its cause (the dialout hint comes from the transport), not after
    // the resends with the time-out text.
    Rig r;
    r.connectOnce();
    int failures = 0;
    QObject context;
    // The failure handler lives as long as context, and counts each failed command.
    r.link.addFailureHandler(&context, [&] { ++failures; });
    r.serial.failOpen = true;
    r.link.sendCommand(buildCommandFrame(1, Cmd::ReadBatteryPiece));
    QCOMPARE(r.host.status, QStringLiteral("cannot open"));
    QVERIFY(!r.link.Timer1().isActive());
    QCOMPARE(r.link.state().portOpen, 0);
    QCOMPARE(failures, 1);
    // Nothing is written when the open fails, the timer is stopped and portOpen is cleared at
    // once.
    QCOMPARE(r.serial.writes(), 0);

    // The next command, with the device back, goes out.
    r.serial.failOpen = false;
    r.link.sendCommand(buildCommandFrame(1, Cmd::ReadBatteryPiece));
    QCOMPARE(r.serial.writes(), 1);
    QVERIFY(r.link.Timer1().isActive());
}

// Runs the unplug case once for a plain command and once with a download at 115200 baud.
void TestCommandLink::unpluggedAdapterEndsTheCommandAtOnce_data() {
    QTest::addColumn<bool>("downloading");
    QTest::newRow("a command") << false;
    QTest::newRow("a download") << true;
}

void TestCommandLink::unpluggedAdapterEndsTheCommandAtOnce() {
    QFETCH(bool, downloading);
    Rig r;
    r.connectOnce();
    int failures = 0;
    QObject context;
    r.link.addFailureHandler(&context, [&] { ++failures; });
    r.link.sendCommand(buildCommandFrame(1, Cmd::ReadBatteryPiece));
    if (downloading) {
        r.link.beginDownload();
        r.link.setSerialLine(115200, 32);
    }
    // The fake reports the line lost. The link ends the command, names the port in the status,
    // restores 9600 baud, clears download state and closes.
    r.serial.hangUp();
    QCOMPARE(r.host.status, QStringLiteral("串口已断开：ttyUSB0"));
    QVERIFY(!r.link.Timer1().isActive());
    QCOMPARE(r.link.state().portOpen, 0);
    QCOMPARE(r.link.state().downloadActive, 0);
    QCOMPARE(r.serial.baud, 9600u);
    QCOMPARE(r.serial.log.last(), QStringLiteral("close"));
    QCOMPARE(failures, 1);
    // A second notice of the same loss changes nothing.
    r.serial.hangUp();
    QCOMPARE(failures, 1);

    // The adapter is back: the next connect opens the port again and works.
    r.link.Button2Click();
    r.receive(responseFrame(0x01, QByteArray(10, '\0')));
    QCOMPARE(r.link.state().connected, 1);
    // The log was cleared by connectOnce, so the two opens are the failed command's and the new
    // connect's.
    QCOMPARE(r.serial.log.filter(QStringLiteral("open ")).size(), 2); // the command, the connect
}

void TestCommandLink::commandsWaitWhileTheBootLoaderHasTheLine() {
    // During an upgrade a command frame would land in the boot loader's byte stream; the
    // boot loader's own sequences still go out, and none of them is kept for a resend.
    Rig r;
    r.connectOnce();
    // Saved to show that raw boot-loader sequences do not replace the command kept for resending.
    const HexText before = r.link.state().pendingCommand;
    // With the boot loader holding the line, sendCommand and sendCommandAt write nothing and set
    // the upgrade-busy status.
    r.link.bootStep(BootStep::AddressTaken);
    r.link.sendCommand(buildCommandFrame(1, Cmd::ReadBatteryPiece));
    r.link.sendCommandAt(buildCommandFrame(1, Cmd::MonitorOpenPiece), 10);
    QCOMPARE(r.serial.writes(), 0);
    QCOMPARE(r.host.status, upgradeBusyText());
    // Raw sequences still go out, with their hex regrouped into single bytes in the log, and they
    // start no response timer.
    r.link.sendRaw("404040 8000");
    QCOMPARE(r.serial.log.last(), QStringLiteral("write 40 40 40 80 00"));
    QCOMPARE(r.link.state().pendingCommand, before);
    QVERIFY(!r.link.Timer1().isActive());

    r.link.bootStep(BootStep::None);
    r.link.sendCommand(buildCommandFrame(1, Cmd::ReadBatteryPiece));
    // Once the boot step is cleared, commands go out again: the raw write plus this command make
    // two.
    QCOMPARE(r.serial.writes(), 2);
}

namespace {

// A Modbus answer as a transmitter sends it: the bytes given, then their CRC, low byte first.
QByteArray modbusAnswer(const QByteArray& bytes) {
    // CRC over the given bytes, appended low byte first, the order the length check expects.
    const quint16 crc = crc16(bytes);
    return bytes + char(crc & 0xFF) + char(crc >> 8);
}

} // namespace

// Each row gives an awaited shape, the bytes received so far, and the length of the complete
// answer at their start, or 0 if there is none yet.
void TestCommandLink::completeAnswerLength_data() {
    QTest::addColumn<AnswerShape>("shape");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("length");
    // Frame shape takes no address or function. Modbus shapes carry address 1 and function 0x03,
    // 0x06 or 0x10.
    const AnswerShape frame{AnswerShape::Kind::Frame, 0, 0};
    const AnswerShape read{AnswerShape::Kind::Modbus, 1, 0x03};
    const AnswerShape write{AnswerShape::Kind::Modbus, 1, 0x06};
    const QByteArray f = responseFrame(0x12, QByteArray(40, '\x07'));
    QByteArray badSum = f;
    badSum[badSum.size() - 2] = char(badSum[badSum.size() - 2] + 1);
    // A read answer of seven bytes plus CRC, nine in all.
    const QByteArray r = modbusAnswer(QByteArray::fromHex("010304000a0014"));
    QByteArray badCrc = r;
    // Flips the lowest bit of the CRC's high byte, so only the CRC check fails.
    badCrc[badCrc.size() - 1] = char(badCrc[badCrc.size() - 1] ^ 1);

    QTest::newRow("frame whole") << frame << f << int(f.size());
    // Bytes after the frame do not count, so the length stays f.size().
    QTest::newRow("frame and what follows") << frame << f + QByteArray::fromHex("00bb01") << int(f.size());
    QTest::newRow("frame without its end byte") << frame << f.chopped(1) << 0;
    QTest::newRow("frame with a wrong sum") << frame << badSum << 0;
    // Replaces bytes 3 and 4 with 0x40 0x00, so the length field points past the received bytes.
    QTest::newRow("frame whose length field overshoots") << frame << f.left(3) + "\x40\x00" + f.mid(5) << 0;
    QTest::newRow("first piece only") << frame << f.left(9) << 0;
    QTest::newRow("second piece only") << frame << f.mid(9) << 0;
    // A default AnswerShape matches no frame, so bursts are passed on as they are.
    QTest::newRow("a frame while bursts are kept") << AnswerShape{} << f << 0;
    QTest::newRow("read answer") << read << r << int(r.size());
    QTest::newRow("read answer and what follows") << read << r + "\x01" << int(r.size());
    // Three bytes do not yet include the byte count, so the length is unknown.
    QTest::newRow("read answer, byte count not yet in") << read << r.left(3) << 0;
    QTest::newRow("read answer with a wrong CRC") << read << badCrc << 0;
    // Same bytes awaited from address 2: a mismatch, so 0.
    QTest::newRow("read answer from another address")
        << AnswerShape{AnswerShape::Kind::Modbus, 2, 0x03} << r << 0;
    // A refusal is three bytes plus CRC, 5 in all, even though a read was awaited.
    QTest::newRow("read refused") << read << modbusAnswer(QByteArray::fromHex("018302")) << 5;
    const QByteArray echo = modbusAnswer(QByteArray::fromHex("010600040001"));
    // A write echo is six bytes plus CRC, 8 in all, and the trailing 0xff is left for later.
    QTest::newRow("write echoed") << write << echo + "\xff" << 8;
    QTest::newRow("write echoed in part") << write << echo.left(6) << 0;
    // A read-function answer does not complete an awaited write.
    QTest::newRow("write answered with a read's function") << write << r << 0;
    QTest::newRow("multiple write echoed") << AnswerShape{AnswerShape::Kind::Modbus, 1, 0x10}
                                           << modbusAnswer(QByteArray::fromHex("011000040002")) << 8;
}

void TestCommandLink::completeAnswerLength() {
    QFETCH(AnswerShape, shape);
    QFETCH(QByteArray, bytes);
    QFETCH(int, length);
    // :: selects the free function rather than this slot of the same name.
    QCOMPARE(::completeAnswerLength(shape, bytes), qsizetype(length));
    // The rule travels to the reader's thread packed into one word.
    QVERIFY(AnswerShape::unpacked(shape.packed()) == shape);
}

void TestCommandLink::answerShapeFollowsWhatIsAwaited_data() {
    // setup picks what is active before the send, expect picks what is awaited, and shape is the
    // rule the serial reader should last be given.
    QTest::addColumn<int>("setup"); // 0 none, 1 the hex monitor switch on, 2 monitor open, 3 boot loader
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("expect"); // 0 a frame, 1 the Modbus read, 2 nothing awaited
    QTest::addColumn<AnswerShape>("shape");
    const QByteArray battery = buildCommandFrame(1, Cmd::ReadBatteryPiece);
    const QByteArray modbusRead = "05 03 00 09 00 04 95 89";
    // A command frame awaiting a frame publishes the Frame shape. A Modbus read publishes its
    // address and function.
    QTest::newRow("a frame") << 0 << battery << 0 << AnswerShape{AnswerShape::Kind::Frame, 0, 0};
    QTest::newRow("a Modbus read") << 0 << modbusRead << 1 << AnswerShape{AnswerShape::Kind::Modbus, 5, 0x03};
    QTest::newRow("nothing awaited") << 0 << battery << 2 << AnswerShape{};
    // Hex monitor, an open monitor or the boot loader publish the default shape, so every burst is
    // kept as it comes.
    QTest::newRow("hex monitor: every burst a line") << 1 << battery << 0 << AnswerShape{};
    QTest::newRow("monitor open") << 2 << battery << 0 << AnswerShape{};
    QTest::newRow("boot loader") << 3 << battery << 0 << AnswerShape{};
}

// Builds a link with only the serial fake and checks the last shape it publishes after the row's
// steps.
void TestCommandLink::answerShapeFollowsWhatIsAwaited() {
    QFETCH(int, setup);
    QFETCH(QByteArray, request);
    QFETCH(int, expect);
    QFETCH(AnswerShape, shape);
    struct ShapeSerial : FakeSerial {
        // Starts at a shape no row expects, so a link that never publishes fails the comparison.
        AnswerShape published{AnswerShape::Kind::Modbus, 0xEE, 0xEE}; // none yet
        void setAnswerShape(AnswerShape s) override { published = s; }
    } serial;
    FakeHost host;
    CommandLink link{host, serial};
    link.openPauseMs = 0;
    link.settings().fixedPort = true;
    LinkSettings hex;
    hex.fixedPort = true;
    hex.hexMonitor = true;
    if (setup == 1)
        link.setSettings(hex);
    if (setup == 2)
        link.openMonitor();
    if (expect == 0)
        link.send(request, Expect::frame(0x1d));
    else
        link.send(request, Expect::modbus(ModbusOp::ReadParams));
    // Cancels the wait after the send, so the shape goes back to default.
    if (expect == 2)
        link.expectNothing();
    // Entering a boot step after the send also resets the published shape.
    if (setup == 3)
        link.bootStep(BootStep::RestartSent);
    QVERIFY(serial.published == shape);
}

QTEST_GUILESS_MAIN(TestCommandLink)
#include "test_command_link.moc"
