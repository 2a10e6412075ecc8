// The window's TCP server under a flood: an instrument calls in, and 50 clients each send 1 MiB
// of junk over loopback and hang up. Prints the longest stretch the window's event loop went
// without turning (seen by a 10 ms timer), how long until every junk connection had been read to
// its end, the peak resident size meanwhile, and whether the instrument is still answered.
//
//   bench_tcp_flood [instrument|upload|text] [late]
//     instrument  server mode, hex reads: the first connection is the command link (default)
//     upload      hex reads without server mode: reads are GPRS uploads
//     text        text reads
//     late        the instrument calls in after the flood, so a junk client is the first one

#include "../../tests/support/process_status.h"
#include "link/command_link.h"
#include "net/tcp_endpoints.h"
#include "sim/sim_gprs_upload.h"
#include "sim/simulator.h"
#include "ui/form1.h"
#include "ui/gprs_page.h"
#include "ui/tcp_terminal.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Clients = 50;
constexpr qint64 BytesPerClient = 1024 * 1024;
constexpr qint64 GiveUpMs = 300000;

// Starts the peak resident size afresh, so the window's own start-up does not count.
void resetPeakResident() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Connects every client, writes its share as fast as loopback takes it and closes it. Returns
// when the last byte has been handed to the kernel; sentMs is when that was, connected counts
// the clients that got through.
void flood(quint16 port, std::atomic<int>& connected, std::atomic<qint64>& sentMs,
           const QElapsedTimer& clock) {
    std::vector<char> junk(65536);
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 131 + 7) & 0xFF);
    std::vector<int> fds;
    std::vector<qint64> left;
    for (int i = 0; i < Clients; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            std::fprintf(stderr, "client %d could not connect\n", i);
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        fds.push_back(fd);
        ++connected;
        left.push_back(BytesPerClient);
    }
    size_t open = fds.size();
    while (open > 0 && clock.elapsed() < GiveUpMs) {
        std::vector<pollfd> p;
        for (size_t i = 0; i < fds.size(); ++i)
            if (left[i] > 0)
                p.push_back({fds[i], POLLOUT, 0});
        ::poll(p.data(), p.size(), 100);
        for (const pollfd& q : p) {
            if (!(q.revents & (POLLOUT | POLLERR | POLLHUP)))
                continue;
            const size_t i = size_t(std::find(fds.begin(), fds.end(), q.fd) - fds.begin());
            const ssize_t n = ::send(q.fd, junk.data(),
                                     size_t(std::min<qint64>(qint64(junk.size()), left[i])), MSG_NOSIGNAL);
            if (n > 0)
                left[i] -= n;
            else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                left[i] = 0;
            if (left[i] == 0) {
                ::close(q.fd);
                --open;
            }
        }
    }
    sentMs = clock.elapsed();
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("instrument");
    const bool serverMode = mode == QLatin1String("instrument");
    const bool hex = mode != QLatin1String("text");
    const bool late = argc > 2 && qstrcmp(argv[2], "late") == 0;

    TForm1::Hooks hooks;
    hooks.portLister = [] { return QStringList{}; };
    TForm1 w(hooks);
    w.show();
    TcpTerminal& terminal = *w.gprsPage->terminal;
    terminal.CheckBox2->setChecked(hex);
    w.gprsPage->CheckBox3->setChecked(true);
    w.gprsPage->CheckBox5->setChecked(serverMode);
    terminal.Edit1->setText(QStringLiteral("0"));
    terminal.Button33Click();
    const quint16 port = w.ServerSocket1->port();

    Simulator sim(SimProfile::byName(serverMode ? QStringLiteral("logger") : QStringLiteral("gprs")));
    QElapsedTimer waiting;
    waiting.start();
    const auto callIn = [&] {
        if (!sim.startTcpClient(QStringLiteral("127.0.0.1"), port))
            return false;
        waiting.restart();
        while (w.ServerSocket1->connectionCount() < 1 && waiting.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        return w.ServerSocket1->connectionCount() == 1;
    };
    if (!w.ServerSocket1->isListening() || (!late && !callIn())) {
        std::fprintf(stderr, "the instrument could not call in\n");
        return 1;
    }

    qint64 longestGapMs = 0;
    int gapsOver100 = 0;
    int ticks = 0;
    QElapsedTimer sinceTick;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.restart();
        longestGapMs = qMax(longestGapMs, gap);
        gapsOver100 += gap > 100;
        ++ticks;
    });
    heartbeat.start(10);
    sinceTick.start();
    qint64 readBytes = 0;
    w.link->addReceiveTap(&w, [&](LinkSource source, QByteArrayView bytes) {
        if (source == LinkSource::TcpServer)
            readBytes += bytes.size();
    });

    const qint64 rssBefore = processStatusKiB("VmRSS:");
    resetPeakResident();
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> sentMs{-1};
    int junkAccepted = 0;
    QObject::connect(w.ServerSocket1, &TcpServerEndpoint::clientConnected, [&] { ++junkAccepted; });
    std::atomic<int> junkConnected{0};
    std::thread clients([&] { flood(port, junkConnected, sentMs, clock); });
    // Drained: every junk client has been taken in, read to its end and has gone; the instrument stays.
    const int stays = late ? 0 : 1;
    while ((sentMs < 0 || junkAccepted < junkConnected || w.ServerSocket1->connectionCount() > stays ||
            w.ServerSocket1->readsPending()) &&
           clock.elapsed() < GiveUpMs)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const qint64 drainedMs = clock.elapsed();
    // The stretch the drain ended in counts too.
    for (const int last = ticks; ticks == last;)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    clients.join();
    heartbeat.stop();
    const qint64 peakKiB = processStatusKiB("VmHWM:");

    // The instrument still gets through.
    bool served = false;
    if (late && !callIn()) {
        std::fprintf(stderr, "the instrument could not call in\n");
        return 1;
    }
    if (serverMode) {
        w.Button2Click();
        waiting.restart();
        while (w.link->state().connected != 1 && waiting.elapsed() < 15000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        served = w.Memo1->toPlainText().startsWith(QStringLiteral("连接成功"));
    } else if (!hex) {
        const QString probe = QStringLiteral("instrument-probe");
        sim.sendToLine(probe.toLatin1());
        waiting.restart();
        while (!terminal.Memo5->toPlainText().contains(probe) && waiting.elapsed() < 15000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        served = terminal.Memo5->toPlainText().contains(probe);
    } else {
        int uploads = 0;
        QObject::connect(&terminal, &TcpTerminal::gprsPacketReceived, [&] { ++uploads; });
        SimGprsUpload upload;
        upload.channels = {{1, 1}};
        SimGprsRecord r;
        r.time = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9));
        r.values = {250};
        upload.records = {r};
        sim.sendToLine(buildGprsUpload(upload));
        waiting.restart();
        while (uploads == 0 && waiting.elapsed() < 15000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        served = uploads == 1;
    }

    std::printf("TCP server flood: %d clients x %lld KiB over loopback, %s mode, instrument called in %s\n",
                Clients, BytesPerClient / 1024, qPrintable(mode), late ? "after the flood" : "first");
    std::printf("  clients done sending              %7lld ms\n", qlonglong(sentMs));
    std::printf("  every junk connection drained     %7lld ms%s\n", qlonglong(drainedMs),
                drainedMs >= GiveUpMs ? "  (gave up)" : "");
    std::printf("  read and shown / thrown away      %7lld / %lld KiB\n", qlonglong(readBytes / 1024),
                qlonglong(w.ServerSocket1->discardedBytes() / 1024));
    std::printf("  longest event-loop gap            %7lld ms (10 ms timer; %d gaps over 100 ms)\n",
                qlonglong(longestGapMs), gapsOver100);
    std::printf("  resident size before / peak       %7lld / %lld KiB\n", qlonglong(rssBefore),
                qlonglong(peakKiB));
    std::printf("  server log lines                  %7d\n", terminal.Memo5->blockCount());
    std::printf("  instrument served afterwards      %7s\n", served ? "yes" : "NO");
    return served ? 0 : 1;
}
