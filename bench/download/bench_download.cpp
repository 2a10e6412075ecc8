// History downloads over a pseudo-terminal from the paced simulator, as the window runs them: a
// logger's 10 001 records of eight channels at 115 200 baud, and a transmitter's 10 001 records
// of four channels over Modbus at 9600 baud. Each against two floors: the bits alone (every byte
// sent and received at 10 bits, at the rate the line had then) and the pacing of one request in
// flight with the read interval's silence after every answer, which is what a reader that waits
// for the silence cannot beat. On a pseudo-terminal only the instrument's side is paced: the
// requests take no line time, so a figure a little under the bits floor is possible. Figures only.
//
//   bench_download [logger] [transmitter]   (both when neither is named)

#include "history/history_store.h"
#include "history_view/history_grid.h"
#include "link/command_link.h"
#include "sim/sim_download.h"
#include "sim/simulator.h"
#include "ui/form1.h"
#include "ui/history_pages.h"
#include "ui/kept_downloads.h"

#include "../support/bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int Records = 10001;
constexpr double Goal = 1.10;

// A window connected over a pseudo-terminal to the simulated instrument, or none (and why).
std::unique_ptr<TForm1> connectedWindow(Simulator& sim, const char* what) {
    if (!sim.startPty()) {
        std::printf("%s: no pseudo-terminal\n", what);
        return nullptr;
    }
    const QString port = sim.ptyName();
    TForm1::Hooks hooks;
    hooks.portLister = [port] { return QStringList{port}; };
    auto w = std::make_unique<TForm1>(hooks);
    // A benchmark's downloads are not the operator's: none is kept.
    w->keptDownloads->keepAction()->setChecked(false);
    if (!QTest::qWaitFor([&] { return w->link->state().connected == 1 && w->link->state().portOpen == 0; },
                         15000)) {
        std::printf("%s: the simulated instrument did not answer the connect\n", what);
        return nullptr;
    }
    return w;
}

struct Burst {
    qint64 atMs;
    qsizetype bytes;
};

// What the line needed for the exchanges from request `first` (1-based) on: every byte at the
// rate the simulator's end had when the answer to its request began, and the read interval
// the program waits after each answer at that rate (128 ms at 9600 baud, 32 ms at 115 200).
struct Floors {
    double bitsMs = 0;
    double pacingMs = 0;
    int exchanges = 0;
    qint64 sent = 0, received = 0;
};

Floors floors(const Simulator& sim, int first, const QList<Burst>& bursts) {
    const QList<SimRequest> requests = sim.requests();
    const auto baudOf = [&](int request) { return std::max(1, sim.answerBaudRate(request)); };
    const auto silenceMs = [](int baud) { return baud == 115200 ? 32.0 : 128.0; };
    Floors f;
    for (int i = first; i <= requests.size(); ++i) {
        const int baud = baudOf(i);
        f.bitsMs += requests[i - 1].bytes.size() * 10.0 * 1000 / baud;
        f.pacingMs += silenceMs(baud);
        f.sent += requests[i - 1].bytes.size();
        ++f.exchanges;
    }
    for (const Burst& b : bursts) {
        // A burst answers the last request that reached the instrument before it.
        int request = first;
        for (int i = first; i <= requests.size() && requests[i - 1].timeMs <= b.atMs; ++i)
            request = i;
        f.bitsMs += b.bytes * 10.0 * 1000 / baudOf(request);
        f.received += b.bytes;
    }
    f.pacingMs += f.bitsMs;
    return f;
}

void printFloors(const Floors& f, double measuredMs, const char* measured) {
    std::printf("  %-44s %8.0f ms   (%d exchanges, %lld bytes sent, %lld received)\n", "bits floor", f.bitsMs,
                f.exchanges, static_cast<long long>(f.sent), static_cast<long long>(f.received));
    std::printf("  %-44s %8.0f ms   ratio %.3f\n", "pacing floor (one in flight + the silence)", f.pacingMs,
                f.pacingMs / f.bitsMs);
    std::printf("  %-44s %8.0f ms   ratio %.3f to the bits floor (goal <= %.2fx)\n", measured, measuredMs,
                measuredMs / f.bitsMs, Goal);
}

void loggerDownload() {
    SimProfile p = SimProfile::byName(QStringLiteral("logger"));
    p.channels.clear();
    for (int k = 0; k < 8; ++k)
        p.channels.append(benchChannel(k));
    p.capacity = 16000;
    p.downloadSpeed = 0x00; // 115200
    simFillRecords(p, Records);
    const int recordSize = simRecordSize(p);
    const int perPacket = simRecordsPerPacket(p);
    const int packets = simPacketCount(p);

    Simulator sim(p);
    const std::unique_ptr<TForm1> window = connectedWindow(sim, "logger download");
    if (!window)
        return;
    TForm1& w = *window;
    QList<Burst> bursts; // each block handed to the link
    w.link->addReceiveTap(&w, [&](LinkSource, QByteArrayView b) {
        bursts.append({simMonotonicMs(), b.size()});
    });
    const int first = sim.requestCount() + 1;
    QElapsedTimer t;
    double lastPacketMs = -1;
    QObject::connect(w.Memo1, &QPlainTextEdit::textChanged, [&] {
        if (lastPacketMs < 0 && w.Memo1->toPlainText().startsWith(QStringLiteral("数据下载完毕")))
            lastPacketMs = t.nsecsElapsed() / 1e6;
    });
    t.start();
    w.Button16->click();
    (void)QTest::qWaitFor([&] { return lastPacketMs >= 0 || w.link->state().portOpen == 0; }, 120000);
    if (lastPacketMs < 0) {
        std::printf("logger download: did not finish\n");
        return;
    }
    (void)QTest::qWaitFor([&] { return w.historyTablePage->StringGrid2->table()->rowCount() == Records + 1; },
                          60000);
    const double shownMs = t.nsecsElapsed() / 1e6;

    std::printf("logger download of %d records x 8 channels at 115200 baud, %d packets of up to %d records "
                "(%d bytes)\n",
                Records, packets, perPacket, 9 + perPacket * recordSize);
    printFloors(floors(sim, first, bursts), lastPacketMs, "click to last packet handled");
    std::printf("  %-44s %8.0f ms\n", "click to table and curve shown", shownMs);

    // Where a packet's time goes: from its request reaching the instrument to the packet
    // reaching the link (the line, any wait for silence, the simulator), and from there to the
    // next request reaching the instrument (the program).
    const QList<SimRequest> requests = sim.requests();
    QList<qint64> asked;
    for (const SimRequest& r : requests)
        if (r.bytes.size() > 2 && quint8(r.bytes.at(2)) == 0x12)
            asked << r.timeMs;
    double toPacket = 0, toNext = 0;
    int counted = 0;
    for (qsizetype i = 0; i + 1 < asked.size(); ++i) {
        qint64 last = -1; // the packet is complete with the last block before the next request
        for (const Burst& b : bursts)
            if (b.atMs >= asked[i] && b.atMs <= asked[i + 1])
                last = b.atMs;
        if (last < 0)
            continue;
        toPacket += double(last - asked[i]);
        toNext += double(asked[i + 1] - last);
        ++counted;
    }
    if (counted > 0) {
        const double lineMs = (9 + perPacket * recordSize) * 10.0 * 1000 / 115200;
        std::printf("  per packet: request to packet at the link %.1f ms (its bits %.1f ms), packet to next "
                    "request %.1f ms\n",
                    toPacket / counted, lineMs, toNext / counted);
    }
}

void transmitterDownload() {
    SimProfile p = SimProfile::byName(QStringLiteral("transmitter"));
    p.channels.clear();
    for (int k = 0; k < 4; ++k)
        p.channels.append(benchChannel(k));
    p.capacity = 16000;
    simFillRecords(p, Records);
    Simulator sim(p);
    const std::unique_ptr<TForm1> window = connectedWindow(sim, "transmitter download");
    if (!window)
        return;
    TForm1& w = *window;
    QList<Burst> bursts;
    w.link->addReceiveTap(&w, [&](LinkSource, QByteArrayView b) {
        bursts.append({simMonotonicMs(), b.size()});
    });
    const int first = sim.requestCount() + 1;
    QElapsedTimer t;
    t.start();
    w.Button16->click();
    const bool done = QTest::qWaitFor(
        [&] { return w.historyTablePage->StringGrid2->table()->rowCount() == Records + 1; }, 600000);
    const double ms = t.nsecsElapsed() / 1e6;
    if (!done) {
        std::printf("transmitter download: did not finish after %.0f ms (%d records announced): %s\n", ms,
                    w.historyStore().downloadCount, qPrintable(w.Memo1->toPlainText()));
        return;
    }
    std::printf("transmitter download of %d records x 4 channels at 9600 baud over Modbus\n", Records);
    printFloors(floors(sim, first, bursts), ms, "click to table and curve shown");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is known
#ifdef QT_DEBUG
    std::printf("(debug build: figures are not representative, build with -DCMAKE_BUILD_TYPE=Release)\n");
#endif
    const QStringList args = app.arguments().mid(1);
    const bool all =
        !args.contains(QStringLiteral("logger")) && !args.contains(QStringLiteral("transmitter"));
    if (all || args.contains(QStringLiteral("logger")))
        loggerDownload();
    if (all || args.contains(QStringLiteral("transmitter")))
        transmitterDownload();
    return 0;
}
