// The history in the window: a full history (100 001 records of eight channels) put into the
// table, the status line and the curve, stage by stage; the curve's replot over all of it and
// zoomed to 1 %; the peak memory of the window holding it; and a download of 10 001 records of
// eight channels at 115 200 baud from the paced simulator over a pseudo-terminal, against the
// time the bytes alone need on such a line, and the same for a transmitter's download of 10 001
// records of four channels over Modbus at 9600 baud. Figures only.
//
//   bench_history_window [--skip-download]

#include "history/history_decoding.h"
#include "history/history_store.h"
#include "history_view/history_grid.h"
#include "history_view/history_plot.h"
#include "link/command_link.h"
#include "sim/sim_download.h"
#include "sim/simulator.h"
#include "ui/form1.h"
#include "ui/history_download.h"
#include "ui/history_pages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <qcustomplot.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double ms(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> v;
    for (int i = 0; i < runs; ++i)
        v.push_back(ms(work));
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

ChannelParams channel(int k) {
    ChannelParams c;
    c.kind = k % 2 ? 2 : 1;
    c.unit = k % 2 ? 2 : 1;
    c.decimalsCode = 2;
    c.rangeLow = -400;
    c.rangeHigh = 1000;
    c.alarmLow = -100;
    c.alarmHigh = 400;
    return c;
}

TForm1::Hooks noPorts() {
    TForm1::Hooks hooks;
    hooks.portLister = [] { return QStringList{}; };
    return hooks;
}

void fullHistory() {
    TForm1 w(noPorts());
    w.resize(1280, 800);
    w.show();
    QTest::qWait(50);
    const double before = peakRssMb();

    DeviceStatus& status = w.deviceStatus();
    status.startTime = {24, 3, 5, 7, 8, 9};
    status.recordInterval = 60;
    status.capacity = HistoryCapacity;
    status.channelCount = 8;
    for (int k = 0; k < 8; ++k)
        status.channels[k] = channel(k);
    HistoryStore& store = w.historyStore();
    store.downloadCount = HistoryCapacity;
    store.recordedTotal = HistoryCapacity;
    // Readings that drift and jitter, with a missing one now and then: long unbroken lines,
    // the hardest case for the curve.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> noise(-3, 3);
    for (int j = 0; j < HistoryCapacity; ++j)
        for (int k = 0; k < MaxChannels; ++k)
            store.values[j][k] = (j + 3701 * k) % 25000 == 0
                                     ? -32766
                                     : qint32(200 + 150 * std::sin(j / 500.0 + k) + noise(random));

    // The stages of the step, each timed on its own, as the window runs them.
    HistoryPlot* plot = w.historyCurvePage->Plot1;
    HistoryGrid* grid = w.historyTablePage->StringGrid2;
    HistoryDecoding d;
    struct Stage {
        const char* name;
        double ms;
    };
    std::vector<Stage> stages;
    stages.push_back({"decoding (texts, statistics, series)", ms([&] { d = decodeHistory(store, status); })});
    stages.push_back({"table: 900 k cells into the grid", ms([&] {
                          grid->table()->setColumns(d.columns, d.rowCount());
                          grid->showRow(d.currentRow());
                          grid->fitColumnsToTexts();
                      })});
    stages.push_back({"curve fill (8 series, 800 k points)", ms([&] {
                          plot->aInitIplot(8, status);
                          for (int k = 0; k < d.series.size(); ++k)
                              plot->setSeriesData(3 * k, d.series[k].keys, d.series[k].values,
                                                  d.series[k].inTimeOrder);
                          plot->setTimeRange(double(d.axes.timeMinimum), double(d.axes.timeSpan));
                          plot->setValueAxis(double(d.axes.valueMinimum), double(d.axes.valueSpan));
                      })});
    w.PageControl1->setCurrentWidget(w.historyCurvePage);
    QTest::qWait(50);
    stages.push_back({"first replot", ms([&] { plot->replot(); })});
    double sum = 0;
    for (const Stage& s : stages)
        sum += s.ms;
    std::printf("aLogDataFromDown, %d records x 8 channels, by stage\n", HistoryCapacity);
    for (const Stage& s : stages)
        std::printf("  %-40s %8.1f ms  %5.1f %%\n", s.name, s.ms, 100.0 * s.ms / sum);
    std::printf("  %-40s %8.1f ms   (goal 400 ms)\n", "sum", sum);
    const double whole = medianMs(3, [&] {
        w.historyDownload->aLogDataFromDown();
        plot->replot();
    });
    std::printf("  %-40s %8.1f ms   (median of 3, replot included)\n",
                "aLogDataFromDown as the window runs it", whole);

    QCustomPlot* chart = plot->chart();
    const QCPRange full = chart->xAxis->range();
    const double fullMs = medianMs(5, [&] { chart->replot(); });
    chart->xAxis->setRange(full.lower + full.size() * 0.495, full.lower + full.size() * 0.505);
    const double zoomMs = medianMs(5, [&] { chart->replot(); });
    std::printf("replot of 800 k points (adaptive sampling %s), median of 5\n",
                chart->graph(0)->adaptiveSampling() ? "on" : "off");
    std::printf("  %-40s %8.1f ms   (goal 20 ms)\n", "full range", fullMs);
    std::printf("  %-40s %8.1f ms   (goal 10 ms)\n", "zoomed to 1 %", zoomMs);

    std::printf(
        "peak resident memory: %.0f MB with the full history shown (%.0f MB before it; goal 200 MB)\n",
        peakRssMb(), before);
}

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
    if (!QTest::qWaitFor([&] { return w->link->state().connected == 1 && w->link->state().portOpen == 0; },
                         15000)) {
        std::printf("%s: the simulated instrument did not answer the connect\n", what);
        return nullptr;
    }
    return w;
}

void download() {
    SimProfile p = SimProfile::byName(QStringLiteral("logger"));
    p.channels.clear();
    for (int k = 0; k < 8; ++k)
        p.channels.append(channel(k));
    p.capacity = 16000;
    p.downloadSpeed = 0x00; // 115200
    simFillRecords(p, 10001);
    const int recordSize = simRecordSize(p);
    const int perPacket = simRecordsPerPacket(p);
    const int packets = simPacketCount(p);

    Simulator sim(p);
    const std::unique_ptr<TForm1> window = connectedWindow(sim, "download");
    if (!window)
        return;
    TForm1& w = *window;
    QList<qint64> bursts; // when each packet was handed to the link
    w.link->addReceiveTap(&w, [&](LinkSource, QByteArrayView) { bursts << simMonotonicMs(); });
    QElapsedTimer t;
    double lastPacketMs = -1;
    QObject::connect(w.Memo1, &QPlainTextEdit::textChanged, [&] {
        if (lastPacketMs < 0 && w.Memo1->toPlainText().startsWith(QStringLiteral("数据下载完毕")))
            lastPacketMs = t.nsecsElapsed() / 1e6;
    });
    t.start();
    w.Button16->click();
    (void)QTest::qWaitFor([&] { return lastPacketMs >= 0 || w.link->state().portOpen == 0; }, 120000);
    const double shownMs = t.nsecsElapsed() / 1e6;
    if (lastPacketMs < 0) {
        std::printf("download: did not finish\n");
        return;
    }

    // What the line itself needs: every byte at 10 bits, the request and its answer at 9600,
    // each packet request and packet at 115200, and the read interval that ends each answer.
    const double bit9600 = 10.0 / 9600 * 1000, bit115200 = 10.0 / 115200 * 1000;
    double floorMs = (7 + 20) * bit9600 + 128;
    for (int i = 0; i < packets; ++i) {
        const int records = std::min(perPacket, 10001 - i * perPacket);
        floorMs += 9 * bit115200 + (7 + records * recordSize + 2) * bit115200 + 32;
    }
    std::printf("download of 10001 records x 8 channels at 115200 baud, %d packets of up to %d records\n",
                packets, perPacket);
    std::printf("  %-40s %8.0f ms\n", "wire floor", floorMs);
    std::printf("  %-40s %8.0f ms   ratio %.3f (goal 1.05)\n", "click to last packet handled", lastPacketMs,
                lastPacketMs / floorMs);
    std::printf("  %-40s %8.0f ms\n", "click to table and curve shown", shownMs);

    // Where a packet's time goes beyond the line: from its request reaching the instrument to
    // the packet reaching the link (the line, the read interval and the simulator), and from
    // there to the next request reaching the instrument (the program).
    const QList<SimRequest> requests = sim.requests();
    QList<qint64> asked;
    for (const SimRequest& r : requests)
        if (quint8(r.bytes.at(2)) == 0x12)
            asked << r.timeMs;
    double toPacket = 0, toNext = 0;
    int counted = 0;
    for (qsizetype i = 0; i + 1 < asked.size(); ++i) {
        // The packet is complete with the last burst before the next request.
        qint64 last = -1;
        for (qint64 b : bursts)
            if (b >= asked[i] && b <= asked[i + 1])
                last = b;
        if (last < 0)
            continue;
        toPacket += double(last - asked[i]);
        toNext += double(asked[i + 1] - last);
        ++counted;
    }
    if (counted > 0) {
        const double fullPacketMs = (7 + perPacket * recordSize + 2) * bit115200 + 32;
        std::printf("  per packet: request to packet at the link %.1f ms (line floor %.1f), packet to next "
                    "request %.1f ms\n",
                    toPacket / counted, fullPacketMs, toNext / counted);
    }
}

// A transmitter's download over Modbus at 9600 baud, against what the line itself needs for the
// same exchange: every request and answer byte at 10 bits and the read interval after each
// answer.
void transmitterDownload() {
    SimProfile p = SimProfile::byName(QStringLiteral("transmitter"));
    p.channels.clear();
    for (int k = 0; k < 4; ++k)
        p.channels.append(channel(k));
    p.capacity = 16000;
    simFillRecords(p, 10001);
    Simulator sim(p);
    const std::unique_ptr<TForm1> window = connectedWindow(sim, "transmitter download");
    if (!window)
        return;
    TForm1& w = *window;
    qint64 received = 0;
    w.link->addReceiveTap(&w, [&](LinkSource, QByteArrayView bytes) { received += bytes.size(); });
    const int before = sim.requestCount();
    QElapsedTimer t;
    t.start();
    w.Button16->click();
    // Done when the decoded history is in the table.
    const bool done = QTest::qWaitFor(
        [&] { return w.historyTablePage->StringGrid2->table()->rowCount() == 10002; }, 600000);
    const double ms = t.nsecsElapsed() / 1e6;
    if (!done) {
        std::printf("transmitter download: did not finish after %.0f ms (%d records announced): %s\n", ms,
                    w.historyStore().downloadCount, qPrintable(w.Memo1->toPlainText()));
        return;
    }
    qint64 sent = 0;
    const int exchanges = sim.requestCount() - before;
    for (int i = before + 1; i <= sim.requestCount(); ++i)
        sent += sim.request(i).bytes.size();
    const double floorMs = double(sent + received) * 10.0 / 9600 * 1000 + exchanges * 128.0;
    std::printf("transmitter download of 10001 records x 4 channels at 9600 baud, %d exchanges\n", exchanges);
    std::printf("  %-40s %8.0f ms   (%lld bytes sent, %lld received)\n", "wire floor", floorMs,
                static_cast<long long>(sent), static_cast<long long>(received));
    std::printf("  %-40s %8.0f ms   ratio %.3f (goal 1.05)\n", "click to table and curve shown", ms,
                ms / floorMs);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#ifdef QT_DEBUG
    std::printf("(debug build: figures are not representative, build with -DCMAKE_BUILD_TYPE=Release)\n");
#endif
    fullHistory();
    if (!app.arguments().contains(QStringLiteral("--skip-download"))) {
        download();
        transmitterDownload();
    }
    return 0;
}
