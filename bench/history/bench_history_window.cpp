// The history in the window: a full history (100 001 records of eight channels) put into the
// table, the status line and the curve, stage by stage; the curve's replot over all of it and
// zoomed to 1 %; the table scrolled and repainted; the peak memory of the window holding it.
// Each figure with its goal beside it; figures only. The downloads that bring a history in are
// measured by bench_download.
//
//   bench_history_window [--skip-download]   (the flag is still taken; there is nothing to skip)

#include "history/history_decoding.h"
#include "history/history_store.h"
#include "history_view/history_grid.h"
#include "history_view/history_plot.h"
#include "ui/form1.h"
#include "ui/history_download.h"
#include "ui/history_pages.h"

#include "../support/bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <qcustomplot.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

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
        status.channels[k] = benchChannel(k);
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
    stages.push_back({"decoding (cells, statistics, series)", ms([&] { d = decodeHistory(store, status); })});
    stages.push_back({"table: 900 k cells into the grid", ms([&] {
                          grid->table()->setCells(d.cells);
                          grid->showRow(d.currentRow());
                          grid->fitColumnsToTexts();
                      })});
    stages.push_back({"curve fill (8 series, 800 k points)", ms([&] {
                          plot->aInitIplot(8, status);
                          // Each series goes once the curve has its copy, as in the window.
                          for (int k = 0; k < d.series.size(); ++k) {
                              HistorySeries& s = d.series[k];
                              plot->setSeriesData(3 * k, s.keys, s.values, s.inTimeOrder);
                              s = HistorySeries{};
                          }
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
    std::printf("  %-40s %8.1f ms   (goal ≤ 60 ms)\n", "sum", sum);
    // The window keeps no decoding once it is shown; neither does the step timed next.
    d = HistoryDecoding{};
    const double whole = medianMs(3, [&] {
        w.historyDownload->aLogDataFromDown();
        plot->replot();
    });
    std::printf("  %-40s %8.1f ms   (median of 3, replot included; goal ≤ 60 ms)\n",
                "aLogDataFromDown as the window runs it", whole);

    QCustomPlot* chart = plot->chart();
    const QCPRange full = chart->xAxis->range();
    const double fullMs = medianMs(5, [&] { chart->replot(); });
    chart->xAxis->setRange(full.lower + full.size() * 0.495, full.lower + full.size() * 0.505);
    const double zoomMs = medianMs(5, [&] { chart->replot(); });
    std::printf("replot of 800 k points (adaptive sampling %s), median of 5\n",
                chart->graph(0)->adaptiveSampling() ? "on" : "off");
    std::printf("  %-40s %8.1f ms   (goal ≤ 20 ms)\n", "full range", fullMs);
    std::printf("  %-40s %8.1f ms   (goal ≤ 10 ms)\n", "zoomed to 1 %", zoomMs);

    // The table makes its texts as it paints: a jump of a twentieth of the table and the repaint
    // of what comes into view, heading column included.
    w.PageControl1->setCurrentWidget(w.historyTablePage);
    QTest::qWait(50);
    QScrollBar* bar = grid->verticalScrollBar();
    const double scrollMs = medianMs(21, [&] {
        bar->setValue((bar->value() + bar->maximum() / 20) % qMax(1, bar->maximum()));
        grid->viewport()->repaint();
    });
    std::printf("table of %d rows, scrolled by a twentieth and repainted, median of 21\n",
                grid->model()->rowCount());
    std::printf("  %-40s %8.1f ms\n", "scroll and repaint", scrollMs);

    std::printf(
        "peak resident memory: %.0f MB with the full history shown (%.0f MB before it; goal ≤ 100 MB)\n",
        peakRssMb(), before);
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
    return 0;
}
