/*
 * Runs the TCP endpoints and their link transports against each other on the loopback interface,
 * with the server listening on a port the system picks. The server's readable signal hands over
 * the socket that has data, and every handler here takes at most 1501 bytes per call. The tests
 * then check that the endpoint signals again for what was left and ends with readsPending() false.
 * They also cover which connection's bytes are kept when only the first one counts, what the
 * transports' send reports before and after a peer is there, and a flood from eight sockets that
 * must leave the event loop turning and resident memory bounded.
 */
#include "../support/process_status.h"
#include "net/tcp_endpoints.h"
#include "net/tcp_transport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {} // namespace

class TestTcpEndpoints : public QObject {
    Q_OBJECT
private slots:
    void serverAndClientTalk();
    void boundedReadsComeBackForTheRest();
    void whoseBytesAreRead_data();
    void whoseBytesAreRead();
    void linkTransportSendsOnlyWhenConnected();
    void floodKeepsLoopAndMemoryBounded();
};

// A round trip each way, then a hang-up from the client. The server must report it once, forget
// the connection, and refuse to send.
void TestTcpEndpoints::serverAndClientTalk() {
    TcpServerEndpoint server;
    QVERIFY(server.listen(0));
    TcpClientEndpoint client;
    QSignalSpy accepted(&server, &TcpServerEndpoint::clientConnected);
    QSignalSpy connectedSpy(&client, &TcpClientEndpoint::connected);
    client.open(QStringLiteral("127.0.0.1"), server.port());
    // Both sides must have seen the connection before anything is sent.
    QTRY_COMPARE_WITH_TIMEOUT(accepted.count(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 1, 5000);

    QByteArray atServer;
    connect(&server, &TcpServerEndpoint::readable, this, [&](QTcpSocket* c) { atServer += c->readAll(); });
    QVERIFY(client.send("ping"));
    QTRY_COMPARE_WITH_TIMEOUT(atServer, QByteArray("ping"), 5000);

    QByteArray atClient;
    connect(&client, &TcpClientEndpoint::readable, this, [&](QTcpSocket* c) { atClient += c->readAll(); });
    QVERIFY(server.send("pong"));
    QTRY_COMPARE_WITH_TIMEOUT(atClient, QByteArray("pong"), 5000);

    QSignalSpy gone(&server, &TcpServerEndpoint::clientDisconnected);
    client.close();
    QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, 5000);
    // Once the only client has gone, firstConnection() gives nullptr, so the send below has no
    // socket to write to.
    QCOMPARE(server.firstConnection(), nullptr);
    QVERIFY(!server.send("x"));
}

// 4000 bytes taken 1501 at a time need at least three calls (1501, 1501, 998), more if they arrive
// in smaller parts. The handler is never called in a loop here, so each further call must come
// from the endpoint itself.
void TestTcpEndpoints::boundedReadsComeBackForTheRest() {
    TcpServerEndpoint server;
    QVERIFY(server.listen(0));
    TcpClientEndpoint client;
    client.open(QStringLiteral("127.0.0.1"), server.port());
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected() && server.firstConnection(), 5000);

    QList<int> reads;
    QByteArray all;
    connect(&server, &TcpServerEndpoint::readable, this, [&](QTcpSocket* c) {
        const QByteArray part = c->read(1501);
        reads << int(part.size());
        all += part;
    });
    QByteArray payload(4000, '\0');
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 7);
    QVERIFY(client.send(payload));
    QTRY_COMPARE_WITH_TIMEOUT(all.size(), payload.size(), 5000);
    QCOMPARE(all, payload);
    QVERIFY(reads.size() >= 3);
    QVERIFY(!server.readsPending());
}

// Each row sets whether only the first connection is read, how many bytes the second peer sends,
// and whether it hangs up.
void TestTcpEndpoints::whoseBytesAreRead_data() {
    QTest::addColumn<bool>("firstOnly");
    QTest::addColumn<int>("otherBytes"); // what the second peer sends
    QTest::addColumn<bool>("hangUp");    // the second peer hangs up right after sending
    // 4 * 1024 * 1024 is 4194304 bytes, far more than a few reads take.
    QTest::newRow("first only: a flood that hangs up is thrown away") << true << 4 * 1024 * 1024 << true;
    QTest::newRow("first only: a peer that stays is emptied too") << true << 1024 * 1024 << false;
    QTest::newRow("every connection: the last words before hanging up are read")
        << false << 300 * 1024 << true;
}

void TestTcpEndpoints::whoseBytesAreRead() {
    QFETCH(bool, firstOnly);
    QFETCH(int, otherBytes);
    QFETCH(bool, hangUp);
    TcpServerEndpoint server;
    server.setFirstOnly([firstOnly] { return firstOnly; });
    QVERIFY(server.listen(0));
    QTcpSocket first, other;
    first.connectToHost(QHostAddress::LocalHost, server.port());
    // The first socket is seen by the server before the second one dials, so firstAtServer is
    // surely the first peer.
    QTRY_VERIFY_WITH_TIMEOUT(server.firstConnection(), 5000);
    QTcpSocket* const firstAtServer = server.firstConnection();
    other.connectToHost(QHostAddress::LocalHost, server.port());
    QTRY_COMPARE_WITH_TIMEOUT(server.connectionCount(), 2, 5000);

    QByteArray fromFirst, fromOther;
    connect(&server, &TcpServerEndpoint::readable, this,
            [&](QTcpSocket* c) { (c == firstAtServer ? fromFirst : fromOther) += c->read(1501); });
    QByteArray flood(otherBytes, '\0');
    // The i / 256 term shifts each 256-byte block. For example, byte 0 is 0 while byte 256 is
    // char(3328 + 1), which is 1, so the pattern does not repeat every 256 bytes.
    for (int i = 0; i < flood.size(); ++i)
        flood[i] = char(i * 13 + i / 256);
    const QByteArray word = QByteArray::fromHex("BB01010200BFDD");
    other.write(flood);
    first.write(word);
    if (hangUp)
        other.disconnectFromHost();

    // In first-only mode every byte of the second peer must be thrown away; otherwise none may be.
    const qint64 expectedDiscard = firstOnly ? otherBytes : 0;
    // Waits until the word has arrived, every flood byte has been either read or discarded, and
    // nothing is left to read. The 30 s allow for 4 MiB.
    QTRY_VERIFY_WITH_TIMEOUT(fromFirst == word && fromOther.size() + server.discardedBytes() == otherBytes &&
                                 !server.readsPending(),
                             30000);
    QCOMPARE(server.discardedBytes(), expectedDiscard);
    QCOMPARE(fromOther, firstOnly ? QByteArray() : flood);
    // A peer that hung up is dropped from the count; one that stays is kept.
    QTRY_COMPARE_WITH_TIMEOUT(server.connectionCount(), hangUp ? 1 : 2, 5000);
    // The first connection stays first after the other one leaves.
    QCOMPARE(server.firstConnection(), firstAtServer);
}

void TestTcpEndpoints::linkTransportSendsOnlyWhenConnected() {
    TcpServerEndpoint server;
    TcpClientEndpoint client;
    TcpServerTransport toClient(server, [] { return qint64(1501); });
    TcpClientTransport toServer(client, [] { return qint64(1025); });
    // This local, named connect, hides QObject::connect for the rest of the method.
    const QByteArray connect = QByteArray::fromHex("AA01010200AECC");
    // Neither endpoint is open yet, so both transports report Failed.
    QCOMPARE(toServer.send(connect), SendResult::Failed); // nothing open: nothing happens
    QCOMPARE(toClient.send(connect), SendResult::Failed);

    QVERIFY(server.listen(0));
    // Listening with nobody connected: the link must arm no timer for it.
    QCOMPARE(toClient.send(connect), SendResult::NoPeer);
    client.open(QStringLiteral("127.0.0.1"), server.port());
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected() && server.firstConnection(), 5000);
    // What each side reads is handed on by its transport, bounded per read.
    QByteArray atServer, atClient;
    // The receivers are set only once both sides are connected; whatever is read is appended as it
    // comes.
    toClient.setReceiver([&](QByteArrayView b) { atServer += b.toByteArray(); });
    toServer.setReceiver([&](QByteArrayView b) { atClient += b.toByteArray(); });
    QCOMPARE(toServer.send(connect), SendResult::Sent);
    QCOMPARE(toClient.send(QByteArray::fromHex("BB01010200BFDD")), SendResult::Sent);
    QTRY_COMPARE_WITH_TIMEOUT(atServer, connect, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(atClient, QByteArray::fromHex("BB01010200BFDD"), 5000);
}

// Several sockets keep writing garbage until the server has read 16 MiB and the heartbeat has
// fired between reads at least five times, or until 120 s have passed.
void TestTcpEndpoints::floodKeepsLoopAndMemoryBounded() {
    TcpServerEndpoint server;
    QVERIFY(server.listen(0));
    qint64 received = 0;
    // A heartbeat tick that falls between two bounded reads shows the loop kept serving other
    // events while the flood was being read. The flood goes on until that has been seen a few
    // times and plenty has been read, however quick or slow the machine is.
    bool tickedSinceRead = false;
    int interleavedTicks = 0;
    connect(&server, &TcpServerEndpoint::readable, this, [&](QTcpSocket* c) {
        const qint64 n = c->read(1501).size();
        // A read counts only if the heartbeat fired since the previous read. Clearing the flag
        // makes each tick count at most once.
        if (n > 0 && tickedSinceRead) {
            ++interleavedTicks;
            tickedSinceRead = false;
        }
        received += n;
    });

    int ticks = 0;
    QTimer heartbeat;
    connect(&heartbeat, &QTimer::timeout, this, [&] {
        ++ticks;
        tickedSinceRead = true;
    });
    heartbeat.start(20);

    constexpr int WantedInterleavedTicks = 5;
    constexpr qint64 WantedBytes = 16 * 1024 * 1024;
    const qint64 rssBefore = processStatusKiB("VmRSS:");
    const QByteArray garbage(16 * 1024, '\xA5');
    QList<QTcpSocket*> floods;
    QElapsedTimer clock;
    clock.start();
    // The limit only keeps a broken loop from running for ever; it is far beyond any machine's need.
    while ((interleavedTicks < WantedInterleavedTicks || received < WantedBytes) &&
           clock.elapsed() < 120000) {
        // One new socket per pass, up to eight.
        if (floods.size() < 8) {
            auto* s = new QTcpSocket(this);
            s->connectToHost(QStringLiteral("127.0.0.1"), server.port());
            floods << s;
        }
        for (QTcpSocket* s : floods)
            if (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 256 * 1024)
                s->write(garbage);
        // Gives connects, writes, reads and timer ticks up to 20 ms per pass.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const qint64 elapsed = clock.elapsed();
    const qint64 rssAfter = processStatusKiB("VmRSS:");
    // The sockets are deleted only after the second RSS reading.
    qDeleteAll(floods);
    qInfo("flood: %lld bytes read in %lld ms by %d connections, %d heartbeat ticks (%d between reads), RSS "
          "%lld -> %lld kB",
          received, elapsed, int(server.connectionCount()), ticks, interleavedTicks, rssBefore, rssAfter);
    QVERIFY(received >= WantedBytes);
    QVERIFY(interleavedTicks >= WantedInterleavedTicks); // the loop kept turning between reads
    // The bound is in KiB: 200 * 1024 KiB is 200 MiB.
    QVERIFY(rssAfter - rssBefore < 200 * 1024);          // generous: far less than what was sent
}

QTEST_GUILESS_MAIN(TestTcpEndpoints)
#include "test_tcp_endpoints.moc"
