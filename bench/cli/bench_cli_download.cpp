// `korvel-cli download` of a logger's 10 001 records of eight channels at 115 200 baud from the
// paced simulator over a pseudo-terminal, the program run as an operator or cron runs it, with a
// CSV file written. Its wall time against the bits floor of the exchanges it made (every byte of
// each request and each packet at the rate the line had then), printed as the window's download
// benchmark prints its own. Figures only.
//
//   bench_cli_download

#include "sim/sim_download.h"
#include "sim/sim_frames.h"
#include "sim/simulator.h"

#include "../support/bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Records = 10001;
constexpr double Goal = 1.10;

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    SimProfile p = SimProfile::byName(QStringLiteral("logger"));
    p.channels.clear();
    for (int k = 0; k < 8; ++k)
        p.channels.append(benchChannel(k));
    p.capacity = 16000;
    p.downloadSpeed = 0x00; // 115200
    simFillRecords(p, Records);
    const int packets = simPacketCount(p);

    Simulator sim(p);
    if (!sim.startPty()) {
        std::printf("korvel-cli download: no pseudo-terminal\n");
        return 1;
    }
    QTemporaryDir here;
    QProcess cli;
    cli.setWorkingDirectory(here.path());
    QElapsedTimer t;
    t.start();
    const qint64 startedMs = simMonotonicMs();
    cli.start(QStringLiteral(KORVEL_CLI),
              {QStringLiteral("download"), QStringLiteral("--port"), sim.ptyName(), QStringLiteral("--csv"),
               QStringLiteral("h.csv"), QStringLiteral("--quiet")});
    if (!cli.waitForFinished(600000) || cli.exitCode() != 0) {
        std::printf("korvel-cli download: did not finish (%s)\n", cli.readAllStandardError().constData());
        return 1;
    }
    const double wallMs = t.nsecsElapsed() / 1e6;
    const qint64 endedMs = simMonotonicMs();

    // The exchanges from the announcement on, each byte at the rate the answer went out at.
    const QList<SimRequest> requests = sim.requests();
    double bitsMs = 0;
    qint64 sent = 0, received = 0;
    int exchanges = 0;
    qint64 announcedAtMs = -1;
    SimProfile state = sim.state();
    for (int i = 1; i <= requests.size(); ++i) {
        const SimRequest& r = requests[i - 1];
        const quint8 code = quint8(r.bytes.at(2));
        if (code == 0x11 && announcedAtMs < 0)
            announcedAtMs = r.timeMs;
        if (announcedAtMs < 0)
            continue;
        const int baud = std::max(1, sim.answerBaudRate(i));
        qint64 answer = 0;
        const std::optional<QByteArray> payload =
            code == 0x12 ? simDownloadPacket(r.payload(), state) : simDownloadInfo(r.payload(), state);
        if (payload)
            answer = buildResponseFrame(quint8(p.address), code, *payload).size();
        bitsMs += (r.bytes.size() + answer) * 10.0 * 1000 / baud;
        sent += r.bytes.size();
        received += answer;
        ++exchanges;
    }
    const double downloadMs = double(endedMs - announcedAtMs);

    std::printf("korvel-cli download of %d records x 8 channels at 115200 baud, %d packets, CSV written\n",
                Records, packets);
    std::printf("  %-44s %8.0f ms   (%d exchanges, %lld bytes sent, %lld received)\n", "bits floor", bitsMs,
                exchanges, static_cast<long long>(sent), static_cast<long long>(received));
    std::printf("  %-44s %8.0f ms   ratio %.3f to the bits floor (goal <= %.2fx)\n",
                "announcement to the program's exit", downloadMs, downloadMs / bitsMs, Goal);
    std::printf("  %-44s %8.0f ms   (of which before the announcement %.0f ms: start-up and connect)\n",
                "process start to exit", wallMs, double(announcedAtMs - startedMs));
    return 0;
}
