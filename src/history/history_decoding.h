#pragma once

// A finished download turned into what the window shows: the table's columns, the statistics,
// the status lines, one curve per channel and the ranges of both axes. Nothing here touches a
// widget; the window puts the result into its grid, memo and chart.
//
// Table (one list per column, row 0 the heading):
//   column 0      ""        then 1 … N
//   column 1      "时间"    then the record's time, "yyyy-MM-dd_HH:mm:ss"
//   column 2 + k  (k + 1) + kind name + unit text, e.g. "1温度<℃>", then the cell texts
//
// Record times: records with their own stamps (startTimeUnset = 1) show their stamp, an invalid
// one as 2013-01-01 01:01:01. Otherwise record j is at S + (j + 1) × recordInterval, or
// S + j × recordInterval when markT is 1, where S is the instrument's start time moved on by
// (recordedTotal - capacity) × recordInterval when a first-in-first-out logger has dropped its
// oldest records.
//
// Curve times are wall-clock seconds: the instrument's clock reading counted as UTC
// (QDateTime::fromSecsSinceEpoch(t, Qt::UTC) shows the same clock text).

#include "device/device_status.h"
#include "history/history_store.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

// A value that stands for an event instead of a measurement.
struct HistoryMarker {
    qint32 value;
    const char16_t* text;
    bool gap; // breaks the channel's curve; door events leave it unbroken
};
// nullptr for a measurement.
const HistoryMarker* historyMarker(qint32 value);

// Helpers over the channels' decimals codes (1 none, 2 one, 3 two implied decimals, anything
// else one).
double aChannelScale(int channel, const DeviceStatus& status); // 1, 0.1 or 0.01
qint64 aToHundredths(qint64 value, int channel, const DeviceStatus& status);
qint64 aRoundTenths(qint64 a); // tenths to units, halves up; negative halves truncate
qint64 aChannelMinOf(const std::array<qint32, MaxChannels>& table, int n, const DeviceStatus& status);
qint64 aChannelMaxOf(const std::array<qint32, MaxChannels>& table, int n, const DeviceStatus& status);

// "2013-05-07_14:03:09" for a wall-clock second count within years 1 … 9999.
QString historyTimeText(qint64 wallSeconds);

struct HistoryTimes {
    QString refusal;  // set when the records cannot be timed; nothing else is then
    qint64 start = 0; // S
    std::vector<qint64> times;
};
HistoryTimes historyRecordTimes(const HistoryStore& store, const DeviceStatus& status);

struct HistorySeries {
    QString title;           // empty when the channel has no measurement: leave the old title
    QVector<double> keys;    // wall-clock seconds
    QVector<double> values;  // NaN where the line breaks
    bool inTimeOrder = true; // keys never decrease (stamps from an instrument may)
};

struct HistoryAxes {
    qint64 timeMinimum = 0; // wall-clock seconds
    qint64 timeSpan = 0;    // seconds
    qint64 valueMinimum = 0;
    qint64 valueSpan = 0;
};

struct HistoryDecoding {
    // Set when the history cannot be shown; then nothing else is set and the window changes
    // nothing but showing this text.
    QString refusal;
    int recordCount = 0;          // N
    int channelCount = 0;         // n
    QVector<QStringList> columns; // n + 2 columns of N + 1 texts
    HistoryStatistics statistics;
    QStringList memoLines;         // one per channel, without line ends
    QVector<HistorySeries> series; // one per channel, for series 3k of the chart
    HistoryAxes axes;

    bool refused() const { return !refusal.isEmpty(); }
    int rowCount() const { return recordCount + 1; }
    int currentRow() const { return recordCount; } // the newest record
};

HistoryDecoding decodeHistory(const HistoryStore& store, const DeviceStatus& status);

// The stages of decodeHistory, for callers that need one of them (and for timing them).
QStringList historyNumberColumn(int records);
QStringList historyTimeColumn(const HistoryTimes& times);
QString historyChannelHeading(int channel, const DeviceStatus& status);
QStringList historyChannelColumn(const HistoryStore& store, const DeviceStatus& status, int channel);
// Channels below status's decoded count are counted afresh; the others keep the store's values.
HistoryStatistics historyStatistics(const HistoryStore& store, const DeviceStatus& status);
HistorySeries historyChannelSeries(const HistoryStore& store, const DeviceStatus& status,
                                   const HistoryTimes& times, int channel);
QString historyMemoLine(const HistoryStatistics& stats, const DeviceStatus& status, int channel);
QString historySeriesTitle(const HistoryStatistics& stats, const DeviceStatus& status, int channel);
HistoryAxes historyAxes(const HistoryStatistics& stats, const DeviceStatus& status,
                        const HistoryTimes& times);
