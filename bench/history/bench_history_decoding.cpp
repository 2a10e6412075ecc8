// A full history, 100 001 records of eight channels, decoded into the table's cells, the
// statistics, the status lines, the curves and the axes: the whole decoding, and each of its
// stages on its own with its share of their sum; then what the table's texts cost when they are
// read, a screenful while scrolling and every cell for an export. Medians of a few runs; figures
// only.

#include "history/channel_statistics.h"
#include "history/history_decoding.h"
#include "history/history_export.h"
#include "history/history_table_model.h"

#include "../support/bench_support.h"

#include <QElapsedTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

// Results go here so that no stage can be optimised away.
volatile qint64 sink = 0;

DeviceStatus eightChannels() {
    DeviceStatus s;
    s.startTime = {24, 3, 5, 7, 8, 9};
    s.recordInterval = 60;
    s.capacity = 100001;
    s.channelCount = 8;
    const int decimals[8] = {2, 1, 2, 3, 2, 1, 2, 3};
    for (int k = 0; k < 8; ++k) {
        s.channels[k].kind = k % 2 ? 2 : 1;
        s.channels[k].unit = k % 2 ? 2 : 1;
        s.channels[k].decimalsCode = decimals[k];
        s.channels[k].alarmLow = -100;
        s.channels[k].alarmHigh = 400;
    }
    return s;
}

// Slowly drifting readings with a marker every few hundred records ("typical"), or values
// spread over the whole 16-bit range so that hardly two cells share a text ("spread").
std::unique_ptr<HistoryStore> filledStore(bool spread) {
    auto store = std::make_unique<HistoryStore>();
    store->downloadCount = HistoryCapacity;
    store->recordedTotal = HistoryCapacity;
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> noise(-3, 3), wide(-32700, 32700), markerPick(0, 4);
    const qint32 markers[] = {-32766, -29940, -30197, -31482, -32510};
    for (int j = 0; j < HistoryCapacity; ++j)
        for (int k = 0; k < MaxChannels; ++k) {
            qint32 v = spread ? wide(random) : qint32(200 + 150 * std::sin(j / 500.0 + k) + noise(random));
            if ((j + 37 * k) % 397 == 0)
                v = markers[markerPick(random)];
            store->values[j][k] = v;
        }
    return store;
}

void run(const char* name, bool spread) {
    const DeviceStatus status = eightChannels();
    const auto store = filledStore(spread);
    const int runs = 5;
    // The process's first decoding also grows the heap; the stages below are timed after it.
    const double cold = medianMs(1, [&] { const HistoryDecoding d = decodeHistory(*store, status); });

    HistoryTimes times;
    struct Stage {
        const char* name;
        double ms;
    };
    std::vector<Stage> stages;
    stages.push_back({"record times", medianMs(runs, [&] { times = historyRecordTimes(*store, status); })});
    stages.push_back({"table cells (the records copied)", medianMs(runs, [&] {
                          const HistoryCells cells(*store, status, times.times);
                          sink = sink + cells.rowCount();
                      })});
    HistoryStatistics stats;
    stages.push_back({"statistics", medianMs(runs, [&] { stats = historyStatistics(*store, status); })});
    stages.push_back({"curve fill (8 series)", medianMs(runs, [&] {
                          for (int k = 0; k < 8; ++k)
                              const HistorySeries s = historyChannelSeries(*store, status, times, k);
                      })});
    stages.push_back({"memo lines, titles, axes", medianMs(runs, [&] {
                          for (int k = 0; k < 8; ++k) {
                              const QString memo = historyMemoLine(stats, status, k);
                              const QString title = historySeriesTitle(stats, status, k);
                          }
                          sink = sink + historyAxes(stats, status, times).valueSpan;
                      })});

    const double whole = medianMs(runs, [&] { const HistoryDecoding d = decodeHistory(*store, status); });
    double sum = 0;
    for (const Stage& s : stages)
        sum += s.ms;

    std::printf("%s values, %d records x 8 channels (median of %d runs)\n", name, HistoryCapacity, runs);
    for (const Stage& s : stages)
        std::printf("  %-32s %8.1f ms  %5.1f %%\n", s.name, s.ms, 100.0 * s.ms / sum);
    std::printf("  %-32s %8.1f ms\n", "sum of the stages", sum);
    std::printf("  %-32s %8.1f ms\n", "decodeHistory, all in one", whole);
    std::printf("  %-32s %8.1f ms\n", "decodeHistory, first of the run", cold);

    // The table's texts are made when read: what a screenful (40 rows of 10 columns) costs at
    // places spread over the table, and what every cell and the CSV file of the table cost.
    const HistoryDecoding d = decodeHistory(*store, status);
    HistoryTableModel table;
    table.setCells(d.cells);
    const int rows = table.rowCount(), columns = table.columnCount();
    const double screens = medianMs(runs, [&] {
        for (int top = 0; top + 40 <= rows; top += rows / 100)
            for (int r = top; r < top + 40; ++r)
                for (int c = 0; c < columns; ++c)
                    sink = sink + table.text(r, c).size();
    });
    const double everyCell = medianMs(runs, [&] {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                sink = sink + table.text(r, c).size();
    });
    const double csv = medianMs(runs, [&] { sink = sink + historyCsv(table).size(); });
    std::printf("  %-32s %8.3f ms\n", "a screenful of texts", screens / 100);
    std::printf("  %-32s %8.1f ms\n", "every cell's text", everyCell);
    std::printf("  %-32s %8.1f ms\n", "the CSV file", csv);

    // What a quality review reads: extremes, mean, mean kinetic temperature, time beyond the
    // limits and the excursions of every channel, with every alarm on.
    DeviceStatus alarmed = status;
    for (int k = 0; k < 8; ++k) {
        alarmed.channels[size_t(k)].alarmSwitch = 1;
        alarmed.channels[size_t(k)].alarmLow = -100;
        alarmed.channels[size_t(k)].alarmHigh = 300;
    }
    StatisticsInput in;
    in.store = store.get();
    in.status = &alarmed;
    in.times = &times.times;
    in.records = store->storedRecordCount();
    const double review = medianMs(runs, [&] { sink = sink + summarizeChannels(in).size(); });
    std::printf("  %-32s %8.1f ms   goal <= 20 ms\n", "review statistics (MKT, limits)", review);
}

} // namespace

int main() {
#ifdef QT_DEBUG
    std::printf("(debug build: figures are not representative, build with -DCMAKE_BUILD_TYPE=Release)\n");
#endif
    run("typical", false);
    run("spread", true);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory of this process: %.0f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
