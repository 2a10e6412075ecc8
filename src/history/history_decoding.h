#pragma once

// A finished download turned into what the window shows: the table's cells, the statistics,
// the status lines, one curve per channel and the ranges of both axes. Nothing here touches a
// widget; the window puts the result into its grid, memo and chart.
//
// Table (row 0 the heading):
//   column 0      ""        then 1 … N
//   column 1      "时间"    then the record's time, "yyyy-MM-dd_HH:mm:ss"
//   column 2 + k  (k + 1) + kind name + unit text, e.g. "1温度<℃>", then the cell texts
// The texts are made when a cell is read (HistoryCells), never kept: a full download would be
// 900 000 strings, over a hundred megabytes, for the few dozen rows on screen.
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

#include <memory>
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

// The table of one download, each cell's text made when it is read. It holds its own copy of the
// records and of what formats them (1.6 MB for a logger's full download): the store is
// overwritten in place by the next download and the status by the next read of the instrument,
// while the table still shows this one. Never changed once made, so it can be read from any
// thread.
class HistoryCells {
public:
    // Records 0 … storedRecordCount() - 1 of the store, timed by times (one per record).
    HistoryCells(const HistoryStore& store, const DeviceStatus& status, std::vector<qint64> times);

    int rowCount() const { return m_records + 1; }
    int columnCount() const { return m_channels + 2; }
    // The cell's text; empty outside the table.
    QString text(int row, int column) const;

private:
    qint64 time(int record) const;
    qint32 value(int record, int channel) const;

    int m_records = 0;
    int m_channels = 0;
    std::array<int, MaxChannels> m_decimals{};
    QStringList m_headings; // row 0
    // Wall-clock seconds per record; evenly spaced times (a logger's, without stamps) are kept as
    // the first and the step only.
    std::vector<qint64> m_times;
    qint64 m_firstTime = 0;
    qint64 m_timeStep = 0;
    // [record * m_channels + channel]: a logger's values are 16 bits and are kept so; wider ones
    // (a transmitter's) as they are.
    std::vector<qint16> m_narrowValues;
    std::vector<qint32> m_wideValues;
};

struct HistoryDecoding {
    // Set when the history cannot be shown; then nothing else is set and the window changes
    // nothing but showing this text.
    QString refusal;
    int recordCount = 0;                       // N
    int channelCount = 0;                      // n
    std::shared_ptr<const HistoryCells> cells; // n + 2 columns of N + 1 texts
    HistoryStatistics statistics;
    QStringList memoLines;         // one per channel, without line ends
    QVector<HistorySeries> series; // one per channel, for series 3k of the chart
    HistoryAxes axes;

    bool refused() const { return !refusal.isEmpty(); }
    int rowCount() const { return recordCount + 1; }
    int currentRow() const { return recordCount; } // the newest record
};

HistoryDecoding decodeHistory(const HistoryStore& store, const DeviceStatus& status);
// The same with the record times already made (historyRecordTimes), for a caller that checks
// them for a refusal first.
HistoryDecoding decodeHistory(const HistoryStore& store, const DeviceStatus& status, HistoryTimes times);

// The stages of decodeHistory, for callers that need one of them (and for timing them).
QString historyChannelHeading(int channel, const DeviceStatus& status);
// A channel's cell text for one stored value: its marker's name, or the value with the channel's
// decimals.
QString historyCellText(qint32 value, int decimalsCode);
// Channels below status's decoded count are counted afresh; the others keep the store's values.
HistoryStatistics historyStatistics(const HistoryStore& store, const DeviceStatus& status);
HistorySeries historyChannelSeries(const HistoryStore& store, const DeviceStatus& status,
                                   const HistoryTimes& times, int channel);
QString historyMemoLine(const HistoryStatistics& stats, const DeviceStatus& status, int channel);
QString historySeriesTitle(const HistoryStatistics& stats, const DeviceStatus& status, int channel);
HistoryAxes historyAxes(const HistoryStatistics& stats, const DeviceStatus& status,
                        const HistoryTimes& times);
