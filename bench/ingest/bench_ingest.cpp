// korvel-cli ingest under load on loopback: a mosquitto broker, the ingest, and N simulated GPRS
// loggers (plain TCP clients sending upload packets made by the simulator's builder), each sending
// a packet every second. A subscriber takes every record from the broker. Prints records published
// per second, the latency from a packet's send to the subscriber's receipt of its records (p50,
// p99), the ingest's resident size, and the records lost.
//
//   bench_ingest [loggers] [seconds] [records-per-packet]     (default 500 60 1)

#include "sim/sim_gprs_upload.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mosquitto.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Listening on port 0 makes the system pick a free loopback port. The server closes when it goes
// out of scope, so the port is only free, not reserved, when it is used.
quint16 freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Overwrites the 12 bytes after the first one with the id, NUL-padded or cut to 12 bytes. Then it
// sets the last byte to the 8-bit sum of all the bytes before it. For example, "B00007" is six
// bytes and gets six NULs.
QByteArray withIdentity(QByteArray packet, const QByteArray& id) {
    packet.replace(1, 12, id.leftJustified(12, '\0', true));
    quint8 sum = 0;
    for (qsizetype i = 0; i + 1 < packet.size(); ++i)
        sum = quint8(sum + quint8(packet[i]));
    packet.back() = char(sum);
    return packet;
}

// Reads the VmRSS line of /proc/<pid>/status. For "VmRSS:   12345 kB", mid(6) trimmed and split
// gives 12345. It returns 0 when the file cannot be opened or has no such line.
qint64 residentKiB(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// The subscriber's callback fills this from mosquitto's network thread while main reads it, hence
// the mutex. Only a record's first arrival is timed; repeated deliveries only raise copies.
struct Receipts {
    QMutex mutex;
    QHash<QString, Clock::time_point> at; // first receipt of each record
    qint64 copies = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A missing argument takes the default; a non-numeric one becomes 0.
    const int loggers = args.size() > 1 ? args[1].toInt() : 500;
    const int seconds = args.size() > 2 ? args[2].toInt() : 60;
    const int perPacket = args.size() > 3 ? args[3].toInt() : 1;

    QTemporaryDir dir;
    const quint16 brokerPort = freePort();
    QFile conf(dir.filePath(QStringLiteral("mosquitto.conf")));
    conf.open(QIODevice::WriteOnly);
    // A max_queued_messages of 0 lifts mosquitto's limit on messages queued for a client.
    conf.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\nmax_queued_messages 0\n")
                   .arg(brokerPort)
                   .toUtf8());
    conf.close();
    QProcess broker;
    broker.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), conf.fileName()});
    if (!broker.waitForStarted(30000)) {
        std::fprintf(stderr, "mosquitto did not start\n");
        return 1;
    }
    QTest::qWait(500);

    Receipts receipts;
    mosquitto_lib_init();
    mosquitto* sub = mosquitto_new("bench-subscriber", true, &receipts);
    mosquitto_connect_callback_set(
        sub, [](mosquitto* m, void*, int) { mosquitto_subscribe(m, nullptr, "korvel/+/records", 1); });
    mosquitto_message_callback_set(sub, [](mosquitto*, void* r, const mosquitto_message* msg) {
        const auto now = Clock::now();
        const QJsonObject o =
            QJsonDocument::fromJson(QByteArray(static_cast<const char*>(msg->payload), msg->payloadlen))
                .object();
        // Builds the same key as sent below: the serial, a space, then the time. The two must
        // match exactly, or a record counts as lost.
        const QString key =
            o.value(QStringLiteral("sn")).toString() + u' ' + o.value(QStringLiteral("time")).toString();
        auto* rec = static_cast<Receipts*>(r);
        const QMutexLocker lock(&rec->mutex);
        ++rec->copies;
        if (!rec->at.contains(key))
            rec->at.insert(key, now);
    });
    mosquitto_connect(sub, "127.0.0.1", brokerPort, 30);
    // The network loop runs in its own thread, which is where the callbacks above run.
    mosquitto_loop_start(sub);

    const quint16 port = freePort();
    QProcess ingest;
    ingest.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    ingest.setStandardErrorFile(dir.filePath(QStringLiteral("ingest.log")));
    ingest.start(QStringLiteral(KORVEL_CLI),
                 {QStringLiteral("ingest"), QStringLiteral("--listen"),
                  QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--mqtt"),
                  QStringLiteral("127.0.0.1:%1").arg(brokerPort), QStringLiteral("--spool"),
                  dir.filePath(QStringLiteral("spool.sqlite")), QStringLiteral("--max-connections"),
                  QString::number(loggers + 10)});
    ingest.waitForStarted(30000);
    QTest::qWait(1000);

    const SimProfile profile = SimProfile::byName(QStringLiteral("gprs"));
    const QDateTime start(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < loggers; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    for (auto& s : sockets)
        s->waitForConnected(30000);

    // Each logger sends its packet at its own offset in the second, as loggers' clocks differ.
    QHash<QString, Clock::time_point> sent;
    qint64 expected = 0;
    qint64 peakRss = 0;
    const auto began = Clock::now();
    for (int second = 0; second < seconds; ++second) {
        for (int i = 0; i < loggers; ++i) {
            // Logger i sends i*1000/loggers ms into each second. With 500 loggers they are 2 ms
            // apart, and logger 250 sends at 500 ms.
            const auto due = began + std::chrono::milliseconds(second * 1000LL + i * 1000LL / loggers);
            // Events are run while waiting, so earlier sockets' writes go out.
            while (Clock::now() < due)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            // Gives "B", then the index padded to five digits; i = 7 gives "B00007".
            const QByteArray id = QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0')).toLatin1();
            const QByteArray p = withIdentity(simGprsUploadPacket(profile, second, perPacket, start), id);
            for (int r = 0; r < perPacket; ++r) {
                // Record r of the packet for second s is stamped start + (s*perPacket +
                // r)*recordInterval s. With two records per packet, second 3 and r = 1, that is
                // seven intervals.
                const QDateTime t = start.addSecs((qint64(second) * perPacket + r) * profile.recordInterval);
                sent.insert(QString::fromLatin1(id) + u' ' +
                                t.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")),
                            Clock::now());
            }
            expected += perPacket;
            sockets[size_t(i)]->write(p);
        }
        // Resident size is sampled once per sending second and once after the drain.
        peakRss = std::max(peakRss, residentKiB(ingest.processId()));
    }
    const double sendingS = std::chrono::duration<double>(Clock::now() - began).count();
    // Wait for the last records (at most a minute).
    const auto drainUntil = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < drainUntil) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const QMutexLocker lock(&receipts.mutex);
        // Counts distinct records, not copies, so duplicates cannot end the wait early.
        if (receipts.at.size() >= expected)
            break;
    }
    const double totalS = std::chrono::duration<double>(Clock::now() - began).count();
    peakRss = std::max(peakRss, residentKiB(ingest.processId()));

    std::vector<double> latencyMs;
    qint64 received = 0;
    qint64 copies = 0;
    {
        const QMutexLocker lock(&receipts.mutex);
        copies = receipts.copies;
        // Only keys that were sent are matched, so a received record whose key was never sent adds
        // nothing.
        for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
            const auto got = receipts.at.constFind(it.key());
            if (got == receipts.at.cend())
                continue;
            ++received;
            latencyMs.push_back(std::chrono::duration<double, std::milli>(*got - *it).count());
        }
    }
    std::sort(latencyMs.begin(), latencyMs.end());
    // Takes the element at floor(q*n), clamped to the last one. For 1000 latencies, p99 is index
    // 990.
    const auto pct = [&](double q) {
        return latencyMs.empty()
                   ? 0.0
                   : latencyMs[std::min(latencyMs.size() - 1, size_t(q * double(latencyMs.size())))];
    };

    std::printf("ingest: %d loggers, a packet of %d record(s) each per second for %d s (%.1f s of sending)\n",
                loggers, perPacket, seconds, sendingS);
    // The rate divides by the whole run, the drain included.
    std::printf("records published per second: %.0f (%lld records in %.1f s)\n", double(received) / totalS,
                static_cast<long long>(received), totalS);
    std::printf("latency send -> subscriber: p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", pct(0.5), pct(0.99),
                latencyMs.empty() ? 0.0 : latencyMs.back());
    std::printf("ingest resident size: peak %lld KiB\n", static_cast<long long>(peakRss));
    std::printf("lost: %lld of %lld records (copies received: %lld)\n",
                static_cast<long long>(expected - received), static_cast<long long>(expected),
                static_cast<long long>(copies));

    for (auto& s : sockets)
        s->disconnectFromHost();
    ingest.terminate();
    ingest.waitForFinished(30000);
    mosquitto_disconnect(sub);
    mosquitto_loop_stop(sub, true);
    mosquitto_destroy(sub);
    broker.terminate();
    broker.waitForFinished(30000);
    // Exits 0 only when every sent record reached the subscriber.
    return expected == received ? 0 : 1;
}
