// The hex serial monitor under a steady stream of broadcasts: the window on the simulated
// instrument over a pty, the monitor open in hex mode, and the simulator broadcasting card and
// sensor-set frames (bad sums and CRCs among them) 50 times a second. Prints the longest gap of
// an event-loop heartbeat and how resident memory moves while the memos fill and then stay full.
//
//   bench_monitor [seconds]   (default 60)

#include "../../tests/support/process_status.h"
#include "link/command_link.h"
#include "sim/simulator.h"
#include "ui/form1.h"
#include "ui/sms_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int BroadcastPeriodMs = 20;
constexpr int HeartbeatMs = 10;

// CPU time (user + system) of the calling thread, or of the whole process, in ms.
double cpuMs(int who) {
    rusage u{};
    ::getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// Runs events until done() holds or limitMs have passed. Sleeps while nothing happens: the
// time-limited processEvents() overload would spin and take a core from the reader and the
// simulator.
template <typename Pred> bool runUntil(Pred done, int limitMs) {
    QElapsedTimer t;
    t.start();
    QTimer wake;
    wake.start(20);
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 60;

    Simulator sim(SimProfile::byName(QStringLiteral("logger")));
    if (!sim.startPty()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    const QString port = sim.ptyName();
    TForm1::Hooks hooks;
    hooks.portLister = [port] { return QStringList{port}; };
    TForm1 window(hooks);
    window.show();
    CommandLink& link = *window.link;
    if (!runUntil([&] { return link.state().connected == 1; }, 15000) ||
        !runUntil([&] { return link.state().portOpen == 0 && !link.Timer1().isActive(); }, 15000)) {
        std::fprintf(stderr, "the window did not connect to the simulator\n");
        return 1;
    }

    SmsPage& page = *window.smsPage;
    page.CheckBox7->setChecked(true);
    page.Button22Click();
    long bursts = 0;
    link.addReceiveTap(&window, [&bursts](LinkSource, QByteArrayView) { ++bursts; });

    qint64 longestGapMs = 0, longestGapAtMs = 0;
    int gapsOver50Ms = 0;
    QElapsedTimer run;
    QElapsedTimer sinceBeat;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 gap = sinceBeat.restart();
        if (gap > 50)
            ++gapsOver50Ms;
        if (gap > longestGapMs) {
            longestGapMs = gap;
            longestGapAtMs = run.elapsed();
        }
    });

    const long rssStart = processStatusKiB("VmRSS:");
    const double uiCpuStart = cpuMs(RUSAGE_THREAD), processCpuStart = cpuMs(RUSAGE_SELF);
    std::printf("hex monitor, broadcasts every %d ms for %d s, heartbeat every %d ms\n", BroadcastPeriodMs,
                seconds, HeartbeatMs);
    std::printf("  %5s %9s %9s %12s %12s %10s\n", "s", "sent", "bursts", "Memo2 lines", "Memo7 lines",
                "RSS kB");
    sim.startBroadcast(BroadcastPeriodMs);
    sinceBeat.start();
    heartbeat.start(HeartbeatMs);
    run.start();
    const int reportEveryS = qMax(1, seconds / 6);
    for (int s = reportEveryS; s <= seconds; s += reportEveryS) {
        runUntil([&] { return run.elapsed() >= qint64(s) * 1000; }, seconds * 1000 + 5000);
        std::printf("  %5d %9d %9ld %12d %12d %10ld\n", s, sim.broadcastsSent(), bursts,
                    page.Memo2->blockCount(), page.Memo7->blockCount(), long(processStatusKiB("VmRSS:")));
        std::fflush(stdout);
    }
    heartbeat.stop();
    const double uiCpu = cpuMs(RUSAGE_THREAD) - uiCpuStart, processCpu = cpuMs(RUSAGE_SELF) - processCpuStart;
    const double runMs = double(run.elapsed());
    sim.stopBroadcast();
    page.Button23Click();
    const long rssEnd = processStatusKiB("VmRSS:");

    std::printf("  broadcasts sent            %6.1f per second\n", sim.broadcastsSent() * 1000.0 / runMs);
    std::printf("  CPU of the window's thread %6.1f %% of one core (the whole process, simulator included: "
                "%.1f %%)\n",
                100.0 * uiCpu / runMs, 100.0 * processCpu / runMs);
    std::printf("  longest heartbeat gap      %6lld ms (%.1f s into the run); gaps over 50 ms: %d\n",
                longestGapMs, longestGapAtMs / 1000.0, gapsOver50Ms);
    std::printf("  RSS at open / at the end   %6ld / %ld kB (growth %ld kB)\n", rssStart, rssEnd,
                rssEnd - rssStart);
    return 0;
}
