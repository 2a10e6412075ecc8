// korvel-cli ingest as a service runs it: a real mosquitto broker on a free loopback port, the
// simulator's GPRS logger uploading over TCP, and a subscriber (libmosquitto) reading what the
// ingest published, compared with the window's own decoding of the same packets.

#include "history/gprs_log.h"
#include "history/history_decoding.h"
#include "ingest/ingest_messages.h"
#include "sim/sim_gprs_upload.h"
#include "sim/simulator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <mosquitto.h>

namespace {

// Sixty seconds, the limit on every wait for the ingest process or for messages through the
// broker.
constexpr int LongWaitMs = 60000;

// Listening on port 0 makes the system pick a free port; the server closes when s goes out of
// scope, leaving the port for the broker or the ingest to take.
quint16 freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The simulator's packet with an identity in place of its zeros, the sum made good again.
QByteArray withIdentity(QByteArray packet, const QByteArray& id) {
    // Bytes 1 to 12 take the identity, padded with NUL or cut to twelve bytes; the last byte then
    // becomes the low eight bits of the sum of all bytes before it, so bytes 0x80 and 0x90 give
    // 0x10.
    packet.replace(1, 12, id.leftJustified(12, '\0', true));
    quint8 sum = 0;
    for (qsizetype i = 0; i + 1 < packet.size(); ++i)
        sum = quint8(sum + quint8(packet[i]));
    packet.back() = char(sum);
    return packet;
}

// mosquitto on 127.0.0.1, keeping its sessions in a file so that a restart keeps the
// subscriber's subscription and the messages queued for it.
class Broker {
public:
    // The config has one listener on loopback only, anonymous clients, sessions saved in this
    // folder, and max_queued_messages 0, which mosquitto takes as no limit, so nothing queued for
    // the absent subscriber is dropped.
    Broker(const QString& dir, quint16 port) : m_dir(dir), m_port(port) {
        QFile conf(dir + QStringLiteral("/mosquitto.conf"));
        conf.open(QIODevice::WriteOnly);
        // Started as root, mosquitto would change to its own user, which cannot write the saved
        // sessions into this folder: the subscriber's session would then not survive a restart.
        // "user root" keeps it as it is; as any other user the line changes nothing.
        conf.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence true\n"
                                  "persistence_location %2/\nmax_queued_messages 0\nuser root\n")
                       .arg(port)
                       .arg(dir)
                       .toUtf8());
    }
    ~Broker() { stop(); }
    bool start() {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("mosquitto"),
                        {QStringLiteral("-c"), m_dir + QStringLiteral("/mosquitto.conf")});
        // Up to 30 s to start, then up to 30 s of 200 ms connection attempts until the listener
        // answers.
        if (!m_process.waitForStarted(30000))
            return false;
        // Listening once a connection gets through.
        return QTest::qWaitFor(
            [&] {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, m_port);
                return s.waitForConnected(200);
            },
            30000);
    }
    // Does nothing once the broker has stopped, so the destructor after stop() is harmless;
    // terminate asks mosquitto to shut down, letting it save its sessions, and the wait bounds
    // that at 30 s.
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(30000);
    }

private:
    QString m_dir;
    quint16 m_port;
    QProcess m_process;
};

struct Received {
    QByteArray topic;
    QJsonObject json;
};

// A subscriber with a session the broker keeps (clean session off, QoS 1), reconnecting by itself.
class Subscriber {
public:
    explicit Subscriber(quint16 port) {
        mosquitto_lib_init();
        // A fixed client id and clean session off make the broker keep this subscription and its
        // queued QoS 1 messages while subscriber or broker is away.
        m_mosq = mosquitto_new("korvel-test-subscriber", false, this);
        // Runs on every successful connect, reconnects included, subscribing again to every topic
        // under the prefix at QoS 1.
        mosquitto_connect_callback_set(m_mosq, [](mosquitto* m, void*, int rc) {
            if (rc == 0)
                mosquitto_subscribe(m, nullptr, "korvel/#", 1);
        });
        // Runs on the thread started by mosquitto_loop_start, so the list is filled under the
        // mutex; a payload that is not a JSON object is kept as an empty object.
        mosquitto_message_callback_set(m_mosq, [](mosquitto*, void* self, const mosquitto_message* msg) {
            auto* s = static_cast<Subscriber*>(self);
            const QByteArray payload(static_cast<const char*>(msg->payload), msg->payloadlen);
            const QMutexLocker lock(&s->m_mutex);
            s->m_received.append({QByteArray(msg->topic), QJsonDocument::fromJson(payload).object()});
        });
        // Reconnects after 1 s, at most 2 s, without exponential backoff, so the subscriber is
        // back soon after the broker restarts.
        mosquitto_reconnect_delay_set(m_mosq, 1, 2, false);
        // Does not wait for the broker: the loop thread completes the connection and reconnects
        // whenever it drops.
        mosquitto_connect_async(m_mosq, "127.0.0.1", port, 30);
        mosquitto_loop_start(m_mosq);
    }
    ~Subscriber() {
        // Disconnect, stop the loop thread and wait for it, then free the client, so no callback
        // runs on a destroyed object.
        mosquitto_disconnect(m_mosq);
        mosquitto_loop_stop(m_mosq, true);
        mosquitto_destroy(m_mosq);
    }
    // A copy taken under the lock, which callers can read while messages keep arriving.
    QList<Received> received() const {
        const QMutexLocker lock(&m_mutex);
        return m_received;
    }
    // Topics are matched by their end: "/raw" picks every device's raw messages, a serial number
    // with "/records" one device's records.
    QList<QJsonObject> on(const QByteArray& leaf) const {
        QList<QJsonObject> out;
        for (const Received& r : received())
            if (r.topic.endsWith(leaf))
                out.append(r.json);
        return out;
    }
    // The subscription is in place: a message published now reaches it.
    bool ready(quint16 port) {
        return QTest::qWaitFor(
            [&] {
                // A probe publishes one non-retained QoS 1 message under the subscribed prefix;
                // without retain it reaches only subscriptions that already exist, so seeing it
                // within 500 ms proves this one is in place. Attempts repeat for up to 30 s.
                mosquitto* probe = mosquitto_new(nullptr, true, nullptr);
                bool ok = mosquitto_connect(probe, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS &&
                          mosquitto_publish(probe, nullptr, "korvel/probe/ready", 2, "{}", 1, false) ==
                              MOSQ_ERR_SUCCESS;
                if (ok)
                    mosquitto_loop(probe, 100, 1);
                mosquitto_disconnect(probe);
                mosquitto_destroy(probe);
                return ok && QTest::qWaitFor([&] { return !on("/ready").isEmpty(); }, 500);
            },
            30000);
    }

private:
    mosquitto* m_mosq = nullptr;
    mutable QMutex m_mutex;
    QList<Received> m_received;
};

class Ingest {
public:
    Ingest(quint16 listen, quint16 broker, const QString& spool, const QStringList& extra = {}) {
        // stderr is gathered only while an event loop runs; the qWaitFor calls spin it, which is
        // how listening and the tests see new log lines.
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_log += m_process.readAllStandardError(); });
        // Listens on loopback at the given port, publishes to the broker's port and spools to the
        // given file, with any extra options appended.
        m_process.start(QStringLiteral(KORVEL_CLI),
                        QStringList{QStringLiteral("ingest"), QStringLiteral("--listen"),
                                    QStringLiteral("127.0.0.1:%1").arg(listen), QStringLiteral("--mqtt"),
                                    QStringLiteral("127.0.0.1:%1").arg(broker), QStringLiteral("--spool"),
                                    spool} +
                            extra);
    }
    ~Ingest() { stop(); }
    bool listening() {
        return QTest::qWaitFor([&] { return m_log.contains(" listening "); }, LongWaitMs);
    }
    // True if already stopped; otherwise the ingest must exit within LongWaitMs with code 0, so a
    // crash or hang on shutdown fails the test.
    bool stop() {
        if (m_process.state() == QProcess::NotRunning)
            return true;
        m_process.terminate();
        return m_process.waitForFinished(LongWaitMs) && m_process.exitCode() == 0;
    }
    const QByteArray& log() const { return m_log; }

private:
    QProcess m_process;
    QByteArray m_log;
};

// The key of a record across its copies.
QString recordKey(const QJsonObject& o) {
    // QoS 1 may deliver a record more than once; serial number and time together name it, so a set
    // counts each record once.
    return o.value(QStringLiteral("sn")).toString() + u' ' + o.value(QStringLiteral("time")).toString();
}

} // namespace

class TestIngest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Fails the whole run up front when mosquitto is found neither on the PATH nor in
        // /usr/sbin.
        if (QStandardPaths::findExecutable(QStringLiteral("mosquitto")).isEmpty() &&
            !QFile::exists(QStringLiteral("/usr/sbin/mosquitto")))
            QFAIL("mosquitto is missing: run scripts/install-deps");
        QVERIFY(m_dir.isValid());
    }

    // What the simulator's logger uploads arrives as the window decodes it; a packet with a
    // wrong sum arrives only as rejected.
    void uploadsAsTheWindowDecodes() {
        // Broker first, then a subscription proven in place, then the ingest: a message published
        // before the subscription exists would not reach it.
        const quint16 brokerPort = freePort();
        Broker broker(m_dir.path(), brokerPort);
        QVERIFY(broker.start());
        Subscriber sub(brokerPort);
        QVERIFY(sub.ready(brokerPort));
        const quint16 port = freePort();
        Ingest ingest(port, brokerPort, m_dir.filePath(QStringLiteral("a.sqlite")));
        QVERIFY(ingest.listening());

        const SimProfile profile = SimProfile::byName(QStringLiteral("gprs"));
        const QDateTime start(QDate(2025, 5, 1), QTime(0, 0), Qt::UTC);
        QList<QByteArray> packets;
        // Four valid packets from the simulator's builder, each stamped with the same identity and
        // a corrected sum.
        for (int i = 0; i < 4; ++i)
            packets << withIdentity(simGprsUploadPacket(profile, i, 6, start), "G2405SIM01");
        QByteArray wrongSum = withIdentity(simGprsUploadPacket(profile, 9, 3, start), "G2405SIM01");
        // XOR with a nonzero byte always changes the sum byte, so only the sum check fails for
        // this packet.
        wrongSum.back() = char(wrongSum.back() ^ 0x5A);

        Simulator logger(profile);
        QVERIFY(logger.startTcpClient(QStringLiteral("127.0.0.1"), port));
        // The bad packet goes between the second and third good ones, so the ingest must keep
        // reading the same connection after a rejection.
        for (const QByteArray& p : packets.first(2))
            QVERIFY(logger.sendToLine(p));
        QVERIFY(logger.sendToLine(wrongSum));
        for (const QByteArray& p : packets.mid(2))
            QVERIFY(logger.sendToLine(p));

        // Only valid packets are published raw, four of them; the bad one appears only on the
        // rejected topic.
        QTRY_COMPARE_WITH_TIMEOUT(sub.on("/raw").size(), packets.size(), LongWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(sub.on("/rejected").size(), 1, LongWaitMs);

        QList<QJsonObject> records = sub.on("G2405SIM01/records");
        QStringList expected;
        const DeviceStatus status;
        // Expected rows come from the window's own decoding with a default status, minus gprsRow's
        // first cell, the row number; they must match the published records in upload order.
        for (const QByteArray& p : packets) {
            const std::optional<GprsPacket> window = aDecodeGprsPacket(p);
            QVERIFY(window);
            for (int r = 0; r < window->records.size(); ++r) {
                QStringList cells = gprsRow(*window, window->records[r], r + 1, status).mid(1);
                // A JSON reader gives the number, not its text: "55.0" reads as 55.
                for (qsizetype c = 6; c < cells.size(); ++c)
                    if (cells[c] != QLatin1String("null"))
                        cells[c] = QString::number(cells[c].toDouble());
                expected << cells.join(u'|');
            }
        }
        QStringList got;
        for (const QJsonObject& o : records) {
            const QJsonObject pos = o.value(QStringLiteral("position")).toObject();
            // Each published record is rebuilt in the same cell order: time with T turned into _,
            // battery, power, longitude and latitude to 15 significant digits, satellites, then
            // each channel's marker or value.
            QStringList cells{o.value(QStringLiteral("time")).toString().replace(u'T', u'_'),
                              QString::number(o.value(QStringLiteral("battery")).toInt()),
                              o.value(QStringLiteral("power")).toString(),
                              QString::number(pos.value(QStringLiteral("longitude")).toDouble(), 'g', 15),
                              QString::number(pos.value(QStringLiteral("latitude")).toDouble(), 'g', 15),
                              QString::number(o.value(QStringLiteral("satellites")).toInt())};
            for (const QJsonValue c : o.value(QStringLiteral("channels")).toArray()) {
                const QJsonObject ch = c.toObject();
                cells << (ch.contains(QStringLiteral("marker"))
                              ? ch.value(QStringLiteral("marker")).toString()
                              : QString::number(ch.value(QStringLiteral("value")).toDouble()));
            }
            got << cells.join(u'|');
        }
        QCOMPARE(got, expected);
        QVERIFY(expected.join(QString()).contains(QLatin1String("null"))); // a marker was among them

        const QJsonObject rejected = sub.on("/rejected").first();
        QCOMPARE(rejected.value(QStringLiteral("sn")).toString(), QStringLiteral("G2405SIM01"));
        // The rejection names the device, gives a reason starting with the sum, and carries the
        // whole packet as upper-case hex.
        QVERIFY(rejected.value(QStringLiteral("reason")).toString().startsWith(QLatin1String("sum is")));
        QCOMPARE(rejected.value(QStringLiteral("hex")).toString(),
                 QString::fromLatin1(wrongSum.toHex().toUpper()));
        QCOMPARE(sub.on("/raw").first().value(QStringLiteral("hex")).toString(),
                 QString::fromLatin1(packets.first().toHex().toUpper()));
        // Stopping must end with code 0 and a log that records the logger's closed connection.
        QVERIFY(ingest.stop());
        QVERIFY(ingest.log().contains("connection-closed"));
    }

    // The broker goes away mid-run and comes back on the same port; with a memory queue of five
    // the rest goes to the spool. Every record reaches the subscriber once the broker is back.
    void brokerAway_data() {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<bool>("spools");
        // Without options the ingest's own queue holds the backlog; with --queue-limit 5 the
        // backlog overflows into the spool, which the test waits to see logged.
        QTest::newRow("memory queue") << QStringList{} << false;
        QTest::newRow("spool") << QStringList{QStringLiteral("--queue-limit"), QStringLiteral("5")} << true;
    }

    void brokerAway() {
        QFETCH(QStringList, extra);
        QFETCH(bool, spools);
        const quint16 brokerPort = freePort();
        // A fresh folder per data row, so saved sessions from one row never carry into the next.
        QTemporaryDir dir;
        Broker broker(dir.path(), brokerPort);
        QVERIFY(broker.start());
        auto sub = std::make_unique<Subscriber>(brokerPort);
        QVERIFY(sub->ready(brokerPort));
        const quint16 port = freePort();
        const QString spool = dir.filePath(QStringLiteral("spool.sqlite"));
        Ingest ingest(port, brokerPort, spool, extra);
        QVERIFY(ingest.listening());

        const SimProfile profile = SimProfile::byName(QStringLiteral("gprs"));
        const QDateTime start(QDate(2025, 5, 1), QTime(0, 0), Qt::UTC);
        Simulator logger(profile);
        QVERIFY(logger.startTcpClient(QStringLiteral("127.0.0.1"), port));
        QSet<QString> expected;
        // Before each packet is sent, packetMessages works out the messages the ingest will
        // publish for it, and the keys of its /records messages are expected.
        const auto upload = [&](int first, int count) {
            for (int i = first; i < first + count; ++i) {
                const QByteArray p = withIdentity(simGprsUploadPacket(profile, i, 8, start), "G2405SIM02");
                for (const QJsonObject& o : [&] {
                         QList<QJsonObject> out;
                         for (const IngestMessage& m :
                              packetMessages(p, QStringLiteral("korvel"), QDateTime()))
                             if (m.topic.endsWith("/records"))
                                 out << QJsonDocument::fromJson(m.payload).object();
                         return out;
                     }())
                    expected.insert(recordKey(o));
                QVERIFY(logger.sendToLine(p));
            }
        };
        // Three packets while the broker is up, waited for on the raw topic so they are delivered
        // before the broker stops.
        upload(0, 3);
        QTRY_COMPARE_WITH_TIMEOUT(sub->on("/raw").size(), 3, LongWaitMs);

        broker.stop();
        // The ingest must notice the broker is gone before packets 3 to 7 are sent, so those are
        // sent while it is away.
        QTRY_VERIFY_WITH_TIMEOUT(ingest.log().contains("broker-lost"), LongWaitMs);
        upload(3, 5);
        if (spools)
            QTRY_VERIFY_WITH_TIMEOUT(ingest.log().contains(" spooled "), LongWaitMs);
        // Same port and folder: the subscriber's saved session comes back and its client
        // reconnects by itself.
        QVERIFY(broker.start());

        const auto missing = [&] {
            QSet<QString> got;
            for (const QJsonObject& o : sub->on("G2405SIM02/records"))
                got.insert(recordKey(o));
            // Keys expected but not yet received; redelivered records do not count twice.
            return qsizetype((expected - got).size());
        };
        const bool arrived = QTest::qWaitFor([&] { return missing() == 0; }, LongWaitMs);
        // The ingest is stopped before the result is checked, so its log is complete for the
        // failure message, which shows its last 1500 bytes.
        QVERIFY(ingest.stop());
        QVERIFY2(arrived, qPrintable(QStringLiteral("%1 of %2 records missing; the ingest's log:\n%3")
                                         .arg(missing())
                                         .arg(expected.size())
                                         .arg(QString::fromUtf8(ingest.log().right(1500)))));
        // At least the eight packets' raw messages arrive; redeliveries may add more.
        QTRY_COMPARE_WITH_TIMEOUT(sub->on("/raw").size() >= 8, true, LongWaitMs);
        QVERIFY2(!ingest.log().contains(" dropped "), ingest.log().constData());
        // Nothing was dropped at any point, and the summary logged on exit says so.
        QVERIFY(ingest.log().contains("dropped=0"));
        if (spools)
            QVERIFY(QFile::exists(spool));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestIngest)
#include "test_ingest.moc"
