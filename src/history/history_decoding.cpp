/*
 * Turns a stored download into what is shown: record times, one curve series per channel,
 * statistics and their text, chart axes and a compact table of cells. decodeHistory ties these
 * together in order. It first gets the times, either from each record's stamp or from the start
 * time plus the interval, and stops with the refusal if there is one. It then computes statistics
 * over the non-marker values, builds every channel's series from one shared list of keys, and
 * derives the axes from the statistics, the alarm limits and the times. Last, it hands the times
 * to HistoryCells, which packs the values into 16-bit storage when they all fit.
 */
#include "history/history_decoding.h"

#include "device/channel_format.h"
#include "history/wall_clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Each entry holds a raw value, the text the table shows for it, and a gap flag. Gap entries
// become NaN breaks in a curve; the other entries are removed from the curve together with their
// key. All the values lie between LowestMarker and HighestMarker.
const HistoryMarker Markers[] = {
    {-32766, u"null", true},      {-32765, u"3OFF", true},      {-29940, u"一号门开", false},
    {-30197, u"一号门关", false}, {-30454, u"二号门开", false}, {-30711, u"二号门关", false},
    {-30968, u"三号门开", false}, {-31225, u"三号门关", false}, {-31482, u"开机", true},
    {-31739, u"关机", true},      {-32253, u"上电", true},      {-32510, u"断电", true},
};
// These bounds let historyMarker reject almost every measurement with two comparisons before it
// scans the table.
constexpr qint32 LowestMarker = -32766;
constexpr qint32 HighestMarker = -29940;

// Where a record whose stamp is no date lands.
constexpr qint64 InvalidStampTime = WallClock::toSeconds(2013, 1, 1, 1, 1, 1);

bool isChannel(int channel) {
    return channel >= 0 && channel < MaxChannels;
}

int decimalsCode(int channel, const DeviceStatus& status) {
    // A channel outside the array reads code 0, which means tenths in aChannelScale and
    // aToHundredths.
    return isChannel(channel) ? status.channels[channel].decimalsCode : 0;
}

// Every record's time as a curve key, and whether they never decrease.
struct CurveKeys {
    QVector<double> keys;
    bool inTimeOrder = true;
};

// The keys are capped at HistoryCapacity. The times 100, 160, 130 clear inTimeOrder at the third
// record.
CurveKeys curveKeys(const HistoryTimes& times) {
    CurveKeys k;
    const int records = qMin(int(times.times.size()), HistoryCapacity);
    k.keys.reserve(records);
    for (int j = 0; j < records; ++j) {
        const double key = double(times.times[j]);
        if (j > 0 && key < k.keys.back())
            k.inTimeOrder = false;
        k.keys.append(key);
    }
    return k;
}

// A first pass looks for any non-gap marker in the channel. Without one, the series shares the
// common keys and their order flag. With one, those records are dropped, so the series builds its
// own keys and checks their order again.
HistorySeries channelSeries(const HistoryStore& store, const DeviceStatus& status, const CurveKeys& all,
                            int channel) {
    HistorySeries series;
    if (!isChannel(channel))
        return series;
    const int records = int(all.keys.size());
    const double scale = aChannelScale(channel, status);
    // A NaN value breaks the drawn curve at that record.
    const double gap = std::numeric_limits<double>::quiet_NaN();
    bool doors = false;
    for (int j = 0; j < records && !doors; ++j) {
        const HistoryMarker* m = historyMarker(store.values[j][channel]);
        doors = m && !m->gap;
    }
    series.values.reserve(records);
    if (!doors) {
        // A point for every record: the channel shares the one list of keys instead of holding
        // a copy of its own (800 KB per channel of a full download).
        series.keys = all.keys;
        series.inTimeOrder = all.inTimeOrder;
        for (int j = 0; j < records; ++j) {
            const qint32 v = store.values[j][channel];
            // With decimals code 0, a raw 253 becomes 25.3.
            series.values.append(historyMarker(v) ? gap : v * scale);
        }
        return series;
    }
    series.keys.reserve(records);
    for (int j = 0; j < records; ++j) {
        const qint32 v = store.values[j][channel];
        const HistoryMarker* m = historyMarker(v);
        if (m && !m->gap)
            continue;
        const double key = all.keys[j];
        if (!series.keys.isEmpty() && key < series.keys.back())
            series.inTimeOrder = false;
        series.keys.append(key);
        series.values.append(m ? gap : v * scale);
    }
    return series;
}

// v must lie in 0..99 to give two digits.
void putTwo(char16_t* p, int v) {
    p[0] = char16_t(u'0' + v / 10);
    p[1] = char16_t(u'0' + v % 10);
}

// Pads to two digits, so 5 gives "05"; a value over 99 prints wider.
QString two(int v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

const HistoryMarker* historyMarker(qint32 value) {
    if (value < LowestMarker || value > HighestMarker)
        return nullptr;
    // This is a linear scan over the twelve entries; the pointer returned points into the static
    // table.
    for (const HistoryMarker& m : Markers)
        if (m.value == value)
            return &m;
    return nullptr;
}

double aChannelScale(int channel, const DeviceStatus& status) {
    // A raw 253 becomes 253 with code 1, 2.53 with code 3, and 25.3 with any other code.
    switch (decimalsCode(channel, status)) {
    case 1:
        return 1.0;
    case 3:
        return 0.01;
    default:
        return 0.1;
    }
}

qint64 aToHundredths(qint64 value, int channel, const DeviceStatus& status) {
    // Codes other than 1 and 3 are shown and drawn with one decimal, so they count as tenths
    // here too; taking them as hundredths would put their curve ten times outside the axis.
    switch (decimalsCode(channel, status)) {
    // With code 1, a raw 24 becomes 2400 hundredths; with code 0, a raw 253 becomes 2530.
    case 1:
        return value * 100;
    case 3:
        return value;
    default:
        return value * 10;
    }
}

qint64 aRoundTenths(qint64 a) {
    // Rounds tenths to whole units with a half going up: 257 gives 26 and 254 gives 25.
    return a % 10 > 4 ? (a + 10) / 10 : a / 10;
}

qint64 aChannelMinOf(const std::array<qint32, MaxChannels>& table, int n, const DeviceStatus& status) {
    // Channel 0 seeds the result even when n is 0 or less. Hundredths let channels with different
    // decimals compare: a raw 253 with code 0 (2530) and a raw 24 with code 1 (2400) give 2400.
    qint64 m = aToHundredths(table[0], 0, status);
    for (int k = 1; k < qMin(n, MaxChannels); ++k)
        m = qMin(m, aToHundredths(table[k], k, status));
    return m;
}

qint64 aChannelMaxOf(const std::array<qint32, MaxChannels>& table, int n, const DeviceStatus& status) {
    qint64 m = aToHundredths(table[0], 0, status);
    for (int k = 1; k < qMin(n, MaxChannels); ++k)
        m = qMax(m, aToHundredths(table[k], k, status));
    return m;
}

QString historyTimeText(qint64 wallSeconds) {
    const WallClock::Fields f = WallClock::fromSeconds(wallSeconds);
    // Writes the fixed 19 characters "YYYY-MM-DD_hh:mm:ss" straight into an uninitialized string;
    // clamping the year to 0..9999 keeps it at four digits.
    QString s(19, Qt::Uninitialized);
    char16_t* p = reinterpret_cast<char16_t*>(s.data());
    const int y = int(qBound(qint64(0), f.year, qint64(9999)));
    putTwo(p, y / 100);
    putTwo(p + 2, y % 100);
    p[4] = u'-';
    putTwo(p + 5, f.month);
    p[7] = u'-';
    putTwo(p + 8, f.day);
    p[10] = u'_';
    putTwo(p + 11, f.hour);
    p[13] = u':';
    putTwo(p + 14, f.minute);
    p[16] = u':';
    putTwo(p + 17, f.second);
    return s;
}

// Builds the times in one of two ways: from each record's own stamp when startTimeUnset is 1, or
// from the device start time stepped by the record interval. Either way, start is kept for the
// axis.
HistoryTimes historyRecordTimes(const HistoryStore& store, const DeviceStatus& status) {
    HistoryTimes result;
    const int n = store.storedRecordCount();
    auto stampTime = [&store](int j) {
        const RecordStamp& st = store.stamps[j];
        const qint64 y = 2000 + st.year;
        // A stamp that is no valid date maps to InvalidStampTime rather than being dropped, so
        // every record keeps a time.
        return WallClock::isValid(y, st.month, st.day, st.hour, st.minute, st.second)
                   ? WallClock::toSeconds(y, st.month, st.day, st.hour, st.minute, st.second)
                   : InvalidStampTime;
    };

    if (status.startTimeUnset == 1) {
        result.start = stampTime(0);
        result.times.resize(n);
        for (int j = 0; j < n; ++j)
            result.times[j] = stampTime(j);
        return result;
    }

    const TimeFields& t = status.startTime;
    const qint64 y = 2000 + t[0];
    if (!WallClock::isValid(y, t[1], t[2], t[3], t[4], t[5])) {
        result.refusal =
            QStringLiteral("仪器的记录开始时间20%1-%2-%3 %4:%5:%6不是有效的日期时间，无法显示历史数据。")
                .arg(two(t[0]), two(t[1]), two(t[2]), two(t[3]), two(t[4]), two(t[5]));
        return result;
    }
    const qint64 interval = status.recordInterval;
    const QString beyond = QStringLiteral("按记录间隔推算的记录时间超出了9999年，无法显示历史数据。");
    qint64 start = WallClock::toSeconds(y, t[1], t[2], t[3], t[4], t[5]);
    // A first-in-first-out logger keeps only its newest `capacity` records: the first one kept
    // was taken this much after the start.
    if (qint64(status.capacity) < store.recordedTotal) {
        const qint64 dropped = store.recordedTotal - qint64(status.capacity);
        // The check divides instead of multiplying, so an extreme dropped count cannot overflow
        // before it is compared.
        if (interval > 0 && dropped > (WallClock::Latest - start) / interval) {
            result.refusal = beyond;
            return result;
        }
        start += dropped * interval;
    }
    // With start S and a 60-second interval, markT 1 gives S, S+60 and so on; any other value
    // gives S+60, S+120 and so on.
    const qint64 first = status.markT == 1 ? 0 : 1;
    // Both the last record and the axis minimum (start + one interval) must be showable.
    const qint64 steps = qMax<qint64>(first + n - 1, 1);
    if (interval > 0 && steps > (WallClock::Latest - start) / interval) {
        result.refusal = beyond;
        return result;
    }
    result.start = start;
    result.times.resize(n);
    for (int j = 0; j < n; ++j)
        result.times[j] = start + (first + j) * interval;
    return result;
}

QString historyChannelHeading(int channel, const DeviceStatus& status) {
    // The index is clamped only for reading the parameters; the number shown is channel + 1 as
    // given.
    const ChannelParams& c = status.channels[qBound(0, channel, MaxChannels - 1)];
    return QString::number(channel + 1) + aKindName(c.kind) + aUnitText(c.unit);
}

QString historyCellText(qint32 value, int decimalsCode) {
    if (const HistoryMarker* m = historyMarker(value))
        return QString::fromUtf16(m->text);
    return aValueToStrByDecimals(value, decimalsCode);
}

// Column 0 has an empty heading and column 1 is the time; the channel columns follow.
HistoryCells::HistoryCells(const HistoryStore& store, const DeviceStatus& status, std::vector<qint64> times)
    : m_records(qMin(store.storedRecordCount(), int(times.size()))),
      m_channels(qBound(0, status.decodedChannelCount(), MaxChannels)) {
    m_headings.reserve(m_channels + 2);
    m_headings << QString() << QStringLiteral("时间");
    for (int k = 0; k < m_channels; ++k) {
        m_decimals[k] = decimalsCode(k, status);
        m_headings << historyChannelHeading(k, status);
    }

    if (m_records > 0) {
        m_firstTime = times[0];
        m_timeStep = m_records > 1 ? times[1] - times[0] : 0;
        for (int j = 2; j < m_records; ++j)
            if (times[j] - times[j - 1] != m_timeStep) {
                m_times = std::move(times);
                break;
            }
    }

    // The cells are narrow only when every value survives a round trip through qint16; both
    // layouts are row-major, records by channels.
    bool narrow = true;
    for (int j = 0; j < m_records && narrow; ++j)
        for (int k = 0; k < m_channels; ++k)
            narrow = narrow && store.values[j][k] == qint16(store.values[j][k]);
    const std::size_t count = std::size_t(m_records) * std::size_t(m_channels);
    if (narrow) {
        m_narrowValues.resize(count);
        auto out = m_narrowValues.begin();
        for (int j = 0; j < m_records; ++j)
            out = std::transform(store.values[j].begin(), store.values[j].begin() + m_channels, out,
                                 [](qint32 v) { return qint16(v); });
    } else {
        m_wideValues.resize(count);
        auto out = m_wideValues.begin();
        for (int j = 0; j < m_records; ++j)
            out = std::copy_n(store.values[j].begin(), m_channels, out);
    }
}

qint64 HistoryCells::time(int record) const {
    // With evenly spaced times, record 3 gets m_firstTime + 3 × m_timeStep.
    return m_times.empty() ? m_firstTime + record * m_timeStep : m_times[std::size_t(record)];
}

qint32 HistoryCells::value(int record, int channel) const {
    // For m_channels = 4, record 2 channel 1 sits at 2 × 4 + 1 = 9; exactly one of the two vectors
    // is filled.
    const std::size_t i = std::size_t(record) * std::size_t(m_channels) + std::size_t(channel);
    return m_wideValues.empty() ? m_narrowValues[i] : m_wideValues[i];
}

QString HistoryCells::text(int row, int column) const {
    // Row 0 holds the headings and rows 1..m_records hold the records, so a row equal to m_records
    // is still valid.
    if (row < 0 || row > m_records || column < 0 || column >= columnCount())
        return {};
    if (row == 0)
        return m_headings[column];
    const int j = row - 1;
    switch (column) {
    case 0:
        // The row number is shown 1-based.
        return QString::number(row);
    case 1:
        return historyTimeText(time(j));
    default:
        const int k = column - 2;
        return historyCellText(value(j, k), m_decimals[k]);
    }
}

HistoryStatistics historyStatistics(const HistoryStore& store, const DeviceStatus& status) {
    // Starts from the stored statistics and overwrites only the fields of the decoded channels.
    HistoryStatistics s = store.statistics();
    const int records = store.storedRecordCount();
    for (int k = 0; k < status.decodedChannelCount(); ++k) {
        qint32 lo = 0, hi = 0, count = 0;
        qint64 sum = 0;
        for (int j = 0; j < records; ++j) {
            const qint32 v = store.values[j][k];
            if (historyMarker(v))
                continue;
            if (count == 0) {
                lo = hi = v;
            } else {
                lo = qMin(lo, v);
                hi = qMax(hi, v);
            }
            ++count;
            sum += v;
        }
        s.statCount[k] = count;
        s.statSum[k] = sum;
        s.statMin[k] = lo;
        s.statMax[k] = hi;
        // The average stays in raw units: 250, 251, 251 sum to 752, 7520 / 3 = 2506 tenths, which
        // rounds to 251. A channel with only markers gets zeros.
        s.statAvg[k] = count == 0 ? 0 : qint32(aRoundTenths(sum * 10 / count));
    }
    return s;
}

HistorySeries historyChannelSeries(const HistoryStore& store, const DeviceStatus& status,
                                   const HistoryTimes& times, int channel) {
    return channelSeries(store, status, curveKeys(times), channel);
}

QString historyMemoLine(const HistoryStatistics& stats, const DeviceStatus& status, int channel) {
    if (!isChannel(channel))
        return {};
    const QString ch = QStringLiteral("ch") + QString::number(channel + 1);
    if (stats.statCount[channel] == 0)
        return ch + QStringLiteral("最大值null  最小值null  平均值null");
    return ch + QStringLiteral("最大值") + aChannelValueToStr(stats.statMax[channel], channel, status) +
           QStringLiteral("  最小值") + aChannelValueToStr(stats.statMin[channel], channel, status) +
           QStringLiteral("  平均值") + aChannelValueToStr(stats.statAvg[channel], channel, status);
}

QString historySeriesTitle(const HistoryStatistics& stats, const DeviceStatus& status, int channel) {
    // Empty when there are no measurements, so no figures are invented.
    if (!isChannel(channel) || stats.statCount[channel] == 0)
        return {};
    return historyChannelHeading(channel, status) + QStringLiteral("                              Min=") +
           aChannelValueToStr(stats.statMin[channel], channel, status) + QStringLiteral("  Max=") +
           aChannelValueToStr(stats.statMax[channel], channel, status) + QStringLiteral("  Avg=") +
           aChannelValueToStr(stats.statAvg[channel], channel, status) + QStringLiteral("        ");
}

HistoryAxes historyAxes(const HistoryStatistics& stats, const DeviceStatus& status,
                        const HistoryTimes& times) {
    HistoryAxes axes;
    axes.timeMinimum = times.start + qint64(status.recordInterval);
    // One interval after the start is where a logger's first record lies. A first record that
    // lies earlier (its own stamp, or the T marker's record at the start itself) would begin off
    // the chart, so the axis reaches back to it.
    // Stamps from an instrument need not be in order: the axis spans the earliest to the latest.
    if (!times.times.empty()) {
        const auto [earliest, latest] = std::minmax_element(times.times.begin(), times.times.end());
        axes.timeMinimum = qMin(axes.timeMinimum, qint64(*earliest));
        axes.timeSpan = qint64(*latest) - axes.timeMinimum;
        // A chart cannot show a span of nothing (it would keep whatever range it had): records
        // that all share one time get a little room on either side, an interval at least.
        if (axes.timeSpan <= 0) {
            // The room is at least 60 seconds, or one interval when the interval is longer.
            const qint64 room = qMax<qint64>(60, qint64(status.recordInterval));
            axes.timeMinimum = qint64(*latest) - room;
            axes.timeSpan = 2 * room;
        }
    }
    // Without records there is no last time; the axis then shows just its minimum.

    const int n = status.decodedChannelCount();
    std::array<qint32, MaxChannels> alarmLow{}, alarmHigh{};
    for (int k = 0; k < MaxChannels; ++k) {
        alarmLow[k] = status.channels[k].alarmLow;
        alarmHigh[k] = status.channels[k].alarmHigh;
    }
    // Values in hundredths are cut to whole units with room added: a lowest 2400 and a highest
    // 3000 give 24 − 9 = 15 and 30 + 20 = 50, a span of 35. The alarm limits count whether or not
    // the alarm is on.
    const qint64 lo =
        qMin(aChannelMinOf(stats.statMin, n, status), aChannelMinOf(alarmLow, n, status)) / 100 - 9;
    const qint64 hi =
        qMax(aChannelMaxOf(stats.statMax, n, status), aChannelMaxOf(alarmHigh, n, status)) / 100 + 20;
    axes.valueMinimum = lo;
    axes.valueSpan = hi - lo;
    return axes;
}

HistoryDecoding decodeHistory(const HistoryStore& store, const DeviceStatus& status) {
    // Derives the times from the store and status, then decodes with them.
    return decodeHistory(store, status, historyRecordTimes(store, status));
}

HistoryDecoding decodeHistory(const HistoryStore& store, const DeviceStatus& status, HistoryTimes times) {
    HistoryDecoding d;
    // A refusal returns at once, with every other field left at its default.
    if (!times.refusal.isEmpty()) {
        d.refusal = times.refusal;
        return d;
    }
    const int n = status.decodedChannelCount();
    d.recordCount = store.storedRecordCount();
    d.channelCount = n;

    d.statistics = historyStatistics(store, status);
    d.series.reserve(n);
    // The keys are built once and shared by every channel's series.
    const CurveKeys keys = curveKeys(times);
    for (int k = 0; k < n; ++k) {
        d.series.append(channelSeries(store, status, keys, k));
        d.series.back().title = historySeriesTitle(d.statistics, status, k);
        d.memoLines.append(historyMemoLine(d.statistics, status, k));
    }
    d.axes = historyAxes(d.statistics, status, times);
    // Last: the table takes the record times over.
    d.cells = std::make_shared<const HistoryCells>(store, status, std::move(times.times));
    return d;
}
