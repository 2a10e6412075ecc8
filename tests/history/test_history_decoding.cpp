/*
 * Tests decodeHistory, which turns a downloaded HistoryStore and the logger's DeviceStatus into
 * table texts, per-channel statistics, memo lines, chart series and axis ranges. When the record
 * times cannot be worked out, it produces a refusal text instead. Helpers build a DeviceStatus and
 * a store from plain lists, and read the decoded table back column by column. Values are integers
 * scaled by each channel's decimals code; some values are markers that show as words and either
 * break the curve or drop out of it and the statistics. Other cases cover record times with
 * first-in-first-out loss, per-record stamps, rounding and a store filled to capacity.
 */
#include "../support/response_frame.h"
#include "history/download_codec.h"
#include "history/history_decoding.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Per-channel settings as a test writes them; decimals is the raw code copied to decimalsCode, and
// the default 2 means one decimal.
struct Channel {
    int kind = 1;
    int unit = 1;
    int decimals = 2;
    int alarmLow = 0;
    int alarmHigh = 0;
};

// A plain logger started at 2013-05-07 14:03:09, recording every minute.
DeviceStatus logger(const QList<Channel>& channels = {Channel{}}) {
    // Only the first channelCount entries are filled; the rest keep their defaults.
    DeviceStatus s;
    s.startTime = {13, 5, 7, 14, 3, 9};
    s.recordInterval = 60;
    s.capacity = 1000;
    s.channelCount = int(channels.size());
    for (int k = 0; k < channels.size(); ++k) {
        ChannelParams& c = s.channels[k];
        c.kind = channels[k].kind;
        c.unit = channels[k].unit;
        c.decimalsCode = channels[k].decimals;
        c.alarmLow = channels[k].alarmLow;
        c.alarmHigh = channels[k].alarmHigh;
    }
    return s;
}

// A store holding rows[j][k] as record j, channel k.
std::unique_ptr<HistoryStore> store(const QList<QList<int>>& rows) {
    // downloadCount and recordedTotal both equal the row count, so no record counts as dropped and
    // each time follows from its index.
    auto s = std::make_unique<HistoryStore>();
    s->downloadCount = int(rows.size());
    s->recordedTotal = int(rows.size());
    for (int j = 0; j < rows.size(); ++j)
        for (int k = 0; k < rows[j].size(); ++k)
            s->values[j][k] = rows[j][k];
    return s;
}

QList<QList<int>> column(const QList<int>& values) {
    QList<QList<int>> rows;
    for (int v : values)
        rows.append(QList<int>{v});
    return rows;
}

// The table's texts, one list per column.
QVector<QStringList> columns(const HistoryDecoding& d) {
    QVector<QStringList> out;
    // A decoding without cells, such as a refusal, gives no columns at all.
    for (int c = 0; d.cells && c < d.cells->columnCount(); ++c) {
        QStringList column;
        for (int r = 0; r < d.cells->rowCount(); ++r)
            column << d.cells->text(r, c);
        out << column;
    }
    return out;
}

// Times are compared as UTC seconds, the unit of the series keys and the time axis.
qint64 utc(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
}

// The series title pads with 30 spaces before the figures and 8 after them.
QString title(const QString& heading, const QString& min, const QString& max, const QString& avg) {
    return heading + QString(30, u' ') + "Min=" + min + "  Max=" + max + "  Avg=" + avg + QString(8, u' ');
}

} // namespace

class TestHistoryDecoding : public QObject {
    Q_OBJECT
private slots:
    void roundTenths_data();
    void roundTenths();
    void decimals_data();
    void decimals();
    void channelMinMax();
    void tableColumns();
    void cellValuesOfAnyWidth_data();
    void cellValuesOfAnyWidth();
    void recordTimes_data();
    void recordTimes();
    void stampedTimes();
    void refusals_data();
    void refusals();
    void statistics_data();
    void statistics();
    void markers_data();
    void markers();
    void curvePoints();
    void valueAxis_data();
    void valueAxis();
    void timeAxis_data();
    void timeAxis();
    void fullStore();
};

// The expected values match adding 5 and dividing by 10 with truncation toward zero. For example
// 15 gives 20/10 = 2, 14 gives 1, -15 gives -10/10 = -1, -19 gives -14/10 = -1 and -5 gives 0.
// Positive halves go up and negative halves go toward zero.
void TestHistoryDecoding::roundTenths_data() {
    QTest::addColumn<qint64>("tenths");
    QTest::addColumn<qint64>("rounded");
    QTest::newRow("15 rounds up") << qint64(15) << qint64(2);
    QTest::newRow("-15 truncates") << qint64(-15) << qint64(-1);
    QTest::newRow("14") << qint64(14) << qint64(1);
    QTest::newRow("19") << qint64(19) << qint64(2);
    QTest::newRow("5") << qint64(5) << qint64(1);
    QTest::newRow("4") << qint64(4) << qint64(0);
    QTest::newRow("-19") << qint64(-19) << qint64(-1);
    QTest::newRow("-5") << qint64(-5) << qint64(0);
    QTest::newRow("0") << qint64(0) << qint64(0);
}

void TestHistoryDecoding::roundTenths() {
    QFETCH(qint64, tenths);
    QFETCH(qint64, rounded);
    QCOMPARE(aRoundTenths(tenths), rounded);
}

void TestHistoryDecoding::decimals_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("scale");
    QTest::addColumn<qint64>("hundredthsOf3");
    // Code 1 means no decimals, 2 one and 3 two. The last column is 3 at that scale in hundredths:
    // 3 at 0.1 is 0.3, or 30 hundredths.
    QTest::newRow("code 1, none") << 1 << 1.0 << qint64(300);
    QTest::newRow("code 2, one") << 2 << 0.1 << qint64(30);
    QTest::newRow("code 3, two") << 3 << 0.01 << qint64(3);
    // Shown and drawn with one decimal, so counted as tenths as well.
    QTest::newRow("code 0, as one") << 0 << 0.1 << qint64(30);
    QTest::newRow("code 7, as one") << 7 << 0.1 << qint64(30);
}

void TestHistoryDecoding::decimals() {
    QFETCH(int, code);
    QFETCH(double, scale);
    QFETCH(qint64, hundredthsOf3);
    Channel c;
    c.decimals = code;
    // The channel under test is index 1, behind a default channel, so the index argument is really
    // used.
    const DeviceStatus s = logger({Channel{}, c});
    QCOMPARE(aChannelScale(1, s), scale);
    QCOMPARE(aToHundredths(3, 1, s), hundredthsOf3);
    QCOMPARE(aToHundredths(-3, 1, s), -hundredthsOf3);
}

void TestHistoryDecoding::channelMinMax() {
    Channel none, one, two;
    none.decimals = 1;
    one.decimals = 2;
    two.decimals = 3;
    const DeviceStatus s = logger({one, none, two});
    // 30.5, 1 and -0.05: in hundredths 3050, 100 and -5.
    const std::array<qint32, MaxChannels> table{305, 1, -5, -30000, 30000, 0, 0, 0};
    // With count 3, channels 0 to 2 are compared in hundredths: -5 from the two-decimal channel is
    // lowest, and 305 from the one-decimal channel, 3050, is highest.
    QCOMPARE(aChannelMinOf(table, 3, s), qint64(-5));
    QCOMPARE(aChannelMaxOf(table, 3, s), qint64(3050));
    // Count 2 covers channels 0 and 1 only, 3050 and 100, so the minimum is 100.
    QCOMPARE(aChannelMinOf(table, 2, s), qint64(100));
    QCOMPARE(aChannelMaxOf(table, 1, s), qint64(3050));
    // Counts of 0 and -1 still give channel 0's value rather than an empty result.
    QCOMPARE(aChannelMinOf(table, 0, s), qint64(3050));
    QCOMPARE(aChannelMaxOf(table, -1, s), qint64(3050));
}

void TestHistoryDecoding::tableColumns() {
    Channel temperature, humidity;
    humidity.kind = 2;
    humidity.unit = 2;
    humidity.decimals = 1;
    // -29940 is the marker 0xF4F4 in sign-and-magnitude form (0x8000 | 0x74F4), and -32766 is
    // 0xFFFE.
    const auto s = store({{235, 55}, {-5, -29940}, {-32766, 100}});
    const HistoryDecoding d = decodeHistory(*s, logger({temperature, humidity}));
    QVERIFY2(!d.refused(), qPrintable(d.refusal));
    QCOMPARE(d.recordCount, 3);
    // One header row sits above the three records, and currentRow points at the last record's row.
    QCOMPARE(d.rowCount(), 4);
    QCOMPARE(d.currentRow(), 3);
    QCOMPARE(columns(d).size(), 4);
    // Column 0 has an empty header and numbers records from 1; column 1 starts one 60 s interval
    // after 14:03:09.
    QCOMPARE(columns(d)[0], (QStringList{"", "1", "2", "3"}));
    QCOMPARE(columns(d)[1],
             (QStringList{"时间", "2013-05-07_14:04:09", "2013-05-07_14:05:09", "2013-05-07_14:06:09"}));
    QCOMPARE(columns(d)[2], (QStringList{"1温度<℃>", "23.5", "-0.5", "null"}));
    // The second channel has decimals code 1, so 55 and 100 show without decimals.
    QCOMPARE(columns(d)[3], (QStringList{"2湿度<%RH>", "55", "一号门开", "100"}));
}

void TestHistoryDecoding::cellValuesOfAnyWidth_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // At the default one decimal, 32767 reads 3276.7; wider values keep one decimal even when it
    // is zero.
    QTest::newRow("16 bits") << 32767 << "3276.7";
    QTest::newRow("wider") << 40000 << "4000.0";
    QTest::newRow("wider, negative") << -100000 << "-10000.0";
}

// A download whose values all fit 16 bits and one with a wider value read the same.
void TestHistoryDecoding::cellValuesOfAnyWidth() {
    QFETCH(int, value);
    QFETCH(QString, text);
    // -32766 is the 0xFFFE marker and shows "null", while -32768 is no marker and reads -3276.8.
    const auto s = store(column({value, -32766, -32768}));
    const HistoryDecoding d = decodeHistory(*s, logger());
    QCOMPARE(columns(d)[2], (QStringList{"1温度<℃>", text, "null", "-3276.8"}));
}

void TestHistoryDecoding::recordTimes_data() {
    QTest::addColumn<QList<int>>("start");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("recordedTotal");
    QTest::addColumn<int>("markT");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    const QList<int> start{13, 5, 7, 14, 3, 9};
    // The first record lies one interval after the start unless markT is 1, which puts it at the
    // start itself.
    QTest::newRow("one interval after the start") << start << 60 << 1000 << 2 << 0 << "2013-05-07_14:04:09"
                                                  << "2013-05-07_14:05:09";
    QTest::newRow("T marker: at the start") << start << 60 << 1000 << 2 << 1 << "2013-05-07_14:03:09"
                                            << "2013-05-07_14:04:09";
    // 1500 records in a capacity of 1000 drop the first 500, so the first kept record is the
    // 501st. 501 × 60 s is 8 h 21 min, and 14:03:09 plus that is 22:24:09; with the T marker, 500
    // × 60 s gives 22:23:09.
    QTest::newRow("first-in-first-out: 500 dropped")
        << start << 60 << 1000 << 1500 << 0 << "2013-05-07_22:24:09"
        << "2013-05-07_22:25:09";
    QTest::newRow("first-in-first-out with T marker")
        << start << 60 << 1000 << 1500 << 1 << "2013-05-07_22:23:09"
        << "2013-05-07_22:24:09";
    QTest::newRow("full but nothing dropped") << start << 60 << 1000 << 1000 << 0 << "2013-05-07_14:04:09"
                                              << "2013-05-07_14:05:09";
    // Two-digit years count from 2000, so 12-12-31 23:59:30 plus 60 s is 2013-01-01 00:00:30.
    QTest::newRow("across a year end")
        << QList<int>{12, 12, 31, 23, 59, 30} << 60 << 1000 << 2 << 0 << "2013-01-01_00:00:30"
        << "2013-01-01_00:01:30";
    QTest::newRow("into a leap day") << QList<int>{12, 2, 28, 23, 0, 0} << 3600 << 1000 << 2 << 0
                                     << "2012-02-29_00:00:00"
                                     << "2012-02-29_01:00:00";
    QTest::newRow("started on a leap day")
        << QList<int>{16, 2, 29, 0, 0, 0} << 86400 << 1000 << 2 << 0 << "2016-03-01_00:00:00"
        << "2016-03-02_00:00:00";
    // 864000 s is ten days, so the second record is 20 days after the start.
    QTest::newRow("interval of ten days") << start << 864000 << 1000 << 2 << 0 << "2013-05-17_14:03:09"
                                          << "2013-05-27_14:03:09";
}

void TestHistoryDecoding::recordTimes() {
    QFETCH(QList<int>, start);
    QFETCH(int, interval);
    QFETCH(int, capacity);
    QFETCH(int, recordedTotal);
    QFETCH(int, markT);
    QFETCH(QString, first);
    QFETCH(QString, second);
    DeviceStatus status = logger();
    status.startTime = {start[0], start[1], start[2], start[3], start[4], start[5]};
    status.recordInterval = quint32(interval);
    status.capacity = quint32(capacity);
    status.markT = markT;
    const auto s = store(column({1, 2}));
    // Set after store() so that recordedTotal can exceed downloadCount and mark records as
    // dropped.
    s->recordedTotal = recordedTotal;
    const HistoryDecoding d = decodeHistory(*s, status);
    QVERIFY2(!d.refused(), qPrintable(d.refusal));
    QCOMPARE(columns(d)[1].mid(1), (QStringList{first, second}));
}

void TestHistoryDecoding::stampedTimes() {
    DeviceStatus status = logger();
    // With timestampedRecords set, each record's time comes from its own stamp rather than from
    // the start time and interval.
    status.startTime = {1, 1, 1, 1, 1, 1};
    status.startTimeUnset = 1;
    status.timestampedRecords = 1;
    status.recordInterval = 600;
    const auto s = store(column({1, 2, 3, 4, 5}));
    // Stamps that are no date, here 2013-02-29 and all zeros, show as 2013-01-01_01:01:01 in the
    // table.
    s->stamps[0] = {13, 5, 7, 14, 3, 9};
    s->stamps[1] = {13, 2, 29, 0, 0, 0}; // 2013 has no leap day
    s->stamps[2] = {0, 0, 0, 0, 0, 0};
    s->stamps[3] = {12, 2, 29, 23, 59, 59};
    s->stamps[4] = {12, 1, 1, 0, 0, 0}; // a stamp of 0 seconds
    const HistoryDecoding d = decodeHistory(*s, status);
    QVERIFY2(!d.refused(), qPrintable(d.refusal));
    QCOMPARE(columns(d)[1],
             (QStringList{"时间", "2013-05-07_14:03:09", "2013-01-01_01:01:01", "2013-01-01_01:01:01",
                          "2012-02-29_23:59:59", "2012-01-01_00:00:00"}));
    // Every record gets a key, fallback times included. The order flag is cleared because later
    // stamps fall before earlier ones.
    QCOMPARE(d.series[0].keys.size(), 5);
    QCOMPARE(d.series[0].keys[1], double(utc(2013, 1, 1, 1, 1, 1)));
    QVERIFY(!d.series[0].inTimeOrder);

    // A first stamp that is no date starts the history at the same fallback time.
    s->stamps[0] = {13, 13, 1, 0, 0, 0};
    // With the first stamp invalid as well, the first record takes the same fallback time.
    const HistoryDecoding fallback = decodeHistory(*s, status);
    QCOMPARE(columns(fallback)[1][1], "2013-01-01_01:01:01");
    // The axis shows every record, from the earliest stamp to the latest, in whatever order
    // they came.
    QCOMPARE(fallback.axes.timeMinimum, utc(2012, 1, 1, 0, 0, 0));
    // The axis runs from the 2012-01-01 stamp, the earliest, to the fallback time, the latest.
    QCOMPARE(fallback.axes.timeMinimum + fallback.axes.timeSpan, utc(2013, 1, 1, 1, 1, 1));
}

void TestHistoryDecoding::refusals_data() {
    QTest::addColumn<QList<int>>("start");
    QTest::addColumn<quint32>("interval");
    QTest::addColumn<quint32>("capacity");
    QTest::addColumn<int>("recordedTotal");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("named"); // what the refusal names

    // Each start time is either invalid or pushes a record past year 9999. Start times are named
    // with the year written as 2000 plus the two digits.
    QTest::newRow("29 February 2013")
        << QList<int>{13, 2, 29, 0, 0, 0} << 60u << 1000u << 2 << 2 << "2013-02-29 00:00:00";
    QTest::newRow("month 13") << QList<int>{13, 13, 1, 0, 0, 0} << 60u << 1000u << 2 << 2
                              << "2013-13-01 00:00:00";
    QTest::newRow("never connected: all zero")
        << QList<int>{0, 0, 0, 0, 0, 0} << 60u << 1000u << 2 << 2 << "2000-00-00 00:00:00";
    QTest::newRow("hour 24") << QList<int>{13, 5, 7, 24, 0, 0} << 60u << 1000u << 2 << 2
                             << "2013-05-07 24:00:00";
    QTest::newRow("second 60") << QList<int>{13, 5, 7, 23, 59, 60} << 60u << 1000u << 2 << 2
                               << "2013-05-07 23:59:60";
    // An interval of 0xFFFFFFFF seconds is about 136 years, so 0x7FFFFFFF records dropped from a
    // capacity of 0 reach far beyond 9999.
    QTest::newRow("dropped records reach past year 9999")
        << QList<int>{13, 5, 7, 14, 3, 9} << 0xFFFFFFFFu << 0u << 0x7FFFFFFF << 2 << "9999";
    // Nothing is dropped here, but the last of 100001 records lies 100000 such intervals after the
    // start.
    QTest::newRow("last record past year 9999")
        << QList<int>{13, 5, 7, 14, 3, 9} << 0xFFFFFFFFu << 1000u << 2 << 100001 << "9999";
}

void TestHistoryDecoding::refusals() {
    QFETCH(QList<int>, start);
    QFETCH(quint32, interval);
    QFETCH(quint32, capacity);
    QFETCH(int, recordedTotal);
    QFETCH(int, records);
    QFETCH(QString, named);
    DeviceStatus status = logger();
    status.startTime = {start[0], start[1], start[2], start[3], start[4], start[5]};
    status.recordInterval = interval;
    status.capacity = capacity;
    auto s = std::make_unique<HistoryStore>();
    s->downloadCount = records;
    s->recordedTotal = recordedTotal;
    s->values[0][0] = 5;
    const HistoryDecoding d = decodeHistory(*s, status);
    // A refusal is one sentence ending in '。', with an empty table, no memo lines, no series and a
    // record count of 0.
    QVERIFY(d.refused());
    QVERIFY2(d.refusal.contains(named), qPrintable(d.refusal));
    QCOMPARE(d.refusal.count(u'。'), 1);
    QVERIFY(d.refusal.endsWith(u'。'));
    QVERIFY(columns(d).isEmpty());
    QVERIFY(d.memoLines.isEmpty());
    QVERIFY(d.series.isEmpty());
    QCOMPARE(d.recordCount, 0);
}

void TestHistoryDecoding::statistics_data() {
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("average");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("title");

    // The figures match an average taken in tenths and rounded like aRoundTenths. 1 and 2 give
    // 30/2 = 15 tenths, rounded to 2; -1 and -2 give -15, rounded to -1; 305 and 306 give 3055,
    // rounded to 306.
    QTest::newRow("1 and 2 average 0.2")
        << QList<int>{1, 2} << 2 << 2 << 2 << "ch1最大值0.2  最小值0.1  平均值0.2"
        << title("1温度<℃>", "0.1", "0.2", "0.2");
    QTest::newRow("-1 and -2 average -0.1")
        << QList<int>{-1, -2} << 2 << 2 << -1 << "ch1最大值-0.1  最小值-0.2  平均值-0.1"
        << title("1温度<℃>", "-0.2", "-0.1", "-0.1");
    QTest::newRow("two decimals, half up")
        << QList<int>{305, 306} << 3 << 2 << 306 << "ch1最大值3.06  最小值3.05  平均值3.06"
        << title("1温度<℃>", "3.05", "3.06", "3.06");
    // -32766, -29940 and -31482 are the markers 0xFFFE, 0xF4F4 and 0xFAFA, so only 10 and 20
    // count.
    QTest::newRow("markers take no part")
        << QList<int>{10, -32766, 20, -29940, -31482} << 1 << 2 << 15 << "ch1最大值20  最小值10  平均值15"
        << title("1温度<℃>", "10", "20", "15");
    // -30197 and -32510 are 0xF5F5 and 0xFEFE. With no measurement left, every statistic is 0, the
    // memo reads null and the series has no title.
    QTest::newRow("only markers") << QList<int>{-32766, -30197, -32510} << 2 << 0 << 0
                                  << "ch1最大值null  最小值null  平均值null" << QString();
    // -30000 is 0xF530 in sign and magnitude, not a marker, so it counts as a measurement.
    QTest::newRow("a value that only looks like a marker")
        << QList<int>{-30000, -30000} << 3 << 2 << -30000 << "ch1最大值-300.00  最小值-300.00  平均值-300.00"
        << title("1温度<℃>", "-300.00", "-300.00", "-300.00");
}

void TestHistoryDecoding::statistics() {
    QFETCH(QList<int>, values);
    QFETCH(int, decimals);
    QFETCH(int, count);
    QFETCH(int, average);
    QFETCH(QString, memo);
    QFETCH(QString, title);
    Channel c;
    c.decimals = decimals;
    const auto s = store(column(values));
    const HistoryDecoding d = decodeHistory(*s, logger({c}));
    // statAvg holds the rounded average in raw units, such as 2 for 0.2 at one decimal.
    QCOMPARE(d.statistics.statCount[0], count);
    QCOMPARE(d.statistics.statAvg[0], average);
    QCOMPARE(d.memoLines, QStringList{memo});
    QCOMPARE(d.series[0].title, title);
    if (count == 0) {
        QCOMPARE(d.statistics.statMin[0], 0);
        QCOMPARE(d.statistics.statMax[0], 0);
        QCOMPARE(d.statistics.statSum[0], qint64(0));
        for (double v : d.series[0].values)
            QVERIFY(std::isnan(v));
    }
}

void TestHistoryDecoding::markers_data() {
    QTest::addColumn<QByteArray>("wire"); // the marker as the record carries it, low byte first
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("gap");

    QTest::newRow("0xFFFE") << QByteArray::fromHex("FEFF") << "null" << true;
    QTest::newRow("0xFFFD") << QByteArray::fromHex("FDFF") << "3OFF" << true;
    QTest::newRow("0xF4F4") << QByteArray::fromHex("F4F4") << "一号门开" << false;
    QTest::newRow("0xF5F5") << QByteArray::fromHex("F5F5") << "一号门关" << false;
    QTest::newRow("0xF6F6") << QByteArray::fromHex("F6F6") << "二号门开" << false;
    QTest::newRow("0xF7F7") << QByteArray::fromHex("F7F7") << "二号门关" << false;
    QTest::newRow("0xF8F8") << QByteArray::fromHex("F8F8") << "三号门开" << false;
    QTest::newRow("0xF9F9") << QByteArray::fromHex("F9F9") << "三号门关" << false;
    QTest::newRow("0xFAFA") << QByteArray::fromHex("FAFA") << "开机" << true;
    QTest::newRow("0xFBFB") << QByteArray::fromHex("FBFB") << "关机" << true;
    QTest::newRow("0xFDFD") << QByteArray::fromHex("FDFD") << "上电" << true;
    QTest::newRow("0xFEFE") << QByteArray::fromHex("FEFE") << "断电" << true;
    // 0xFCFC read as sign and magnitude is -(0x7CFC) = -31996, which two decimals show as -319.96.
    QTest::newRow("0xFCFC is a measurement") << QByteArray::fromHex("FCFC") << "-319.96" << false;
}

void TestHistoryDecoding::markers() {
    QFETCH(QByteArray, wire);
    QFETCH(QString, text);
    QFETCH(bool, gap);
    // Three records over the wire, the marker between two measurements.
    Channel c;
    // Code 3, two decimals, turns the measurements 0x0064 = 100 and 0x00C8 = 200 into 1.0 and 2.0.
    c.decimals = 3;
    const DeviceStatus status = logger({c});
    auto s = std::make_unique<HistoryStore>();
    s->downloadCount = 3;
    s->recordedTotal = 3;
    // These sizes describe a single packet of three two-byte records, matching the frame below.
    s->recordSize = 2;
    s->recordsPerPacket = 3;
    s->packetCount = 1;
    const QByteArray records = QByteArray::fromHex("6400") + wire + QByteArray::fromHex("C800");
    // The frame's payload is two zero bytes followed by the records; taken confirms the store
    // accepted the packet.
    QVERIFY(storeDownloadPacket(*s, decodeDownloadPacket(responseFrame(0x12, QByteArray(2, '\0') + records)),
                                status)
                .taken);

    const HistoryDecoding d = decodeHistory(*s, status);
    QCOMPARE(columns(d)[2][2], text);
    const HistorySeries& series = d.series[0];
    // historyMarker decides whether the middle value counts, so the 0xFCFC row is checked as a
    // measurement.
    const bool measurement = !historyMarker(s->values[1][0]);
    QCOMPARE(d.statistics.statCount[0], measurement ? 3 : 2);
    // A gap marker keeps all three keys with NaN in the middle, which breaks the line there.
    if (gap) {
        QCOMPARE(series.keys,
                 (QVector<double>{double(utc(2013, 5, 7, 14, 4, 9)), double(utc(2013, 5, 7, 14, 5, 9)),
                                  double(utc(2013, 5, 7, 14, 6, 9))}));
        QVERIFY(std::isnan(series.values[1]));
    } else if (measurement) {
        QCOMPARE(series.values.size(), 3);
        QVERIFY(!std::isnan(series.values[1]));
    } else {
        // A door event leaves the line whole: from the point before it straight to the one after.
        QCOMPARE(series.keys,
                 (QVector<double>{double(utc(2013, 5, 7, 14, 4, 9)), double(utc(2013, 5, 7, 14, 6, 9))}));
        QCOMPARE(series.values, (QVector<double>{1.0, 2.0}));
    }
}

void TestHistoryDecoding::curvePoints() {
    Channel none, one, two;
    none.decimals = 1;
    two.decimals = 3;
    // The three channels have decimals codes 1, 2 and 3: 7 stays 7, 305 becomes 30.5 and 3.05, and
    // -5 becomes -0.5 and -0.05.
    const auto s = store({{7, 305, 305}, {-7, -5, -5}});
    const HistoryDecoding d = decodeHistory(*s, logger({none, one, two}));
    QCOMPARE(d.series.size(), 3);
    const double t0 = double(utc(2013, 5, 7, 14, 4, 9)), t1 = double(utc(2013, 5, 7, 14, 5, 9));
    for (const HistorySeries& series : d.series) {
        QCOMPARE(series.keys, (QVector<double>{t0, t1}));
        QVERIFY(series.inTimeOrder);
    }
    QCOMPARE(d.series[0].values, (QVector<double>{7.0, -7.0}));
    // The scaled values are compared fuzzily because steps of 0.1 and 0.01 are not exact in
    // binary.
    QVERIFY(qFuzzyCompare(d.series[1].values[0], 30.5));
    QVERIFY(qFuzzyCompare(d.series[1].values[1], -0.5));
    QVERIFY(qFuzzyCompare(d.series[2].values[0], 3.05));
    QVERIFY(qFuzzyCompare(d.series[2].values[1], -0.05));
}

void TestHistoryDecoding::valueAxis_data() {
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("alarmLow");
    QTest::addColumn<int>("alarmHigh");
    QTest::addColumn<qint64>("minimum");
    QTest::addColumn<qint64>("span");

    // 23.5 and -5.0 inside alarms of -10.0 and 30.0: -10 - 9 up to 30 + 20.
    QTest::newRow("alarms outside the values")
        << QList<int>{235, -50} << 2 << -100 << 300 << qint64(-19) << qint64(69);
    // -25.0 and 45.6 against alarms 0 and 10.0: 45.6 truncates to 45, so the axis runs from -34 to
    // 65, a span of 99.
    QTest::newRow("values outside the alarms")
        << QList<int>{-250, 456} << 2 << 0 << 100 << qint64(-34) << qint64(99);
    // -1.50 is -150 hundredths: -150 div 100 is -1 (toward zero), not -2.
    QTest::newRow("division toward zero") << QList<int>{-150, 50} << 3 << 0 << 0 << qint64(-10) << qint64(30);
    // With no decimals, 5 and 6 lie inside alarms -40 and 80, giving -49 to 100.
    QTest::newRow("no decimals") << QList<int>{5, 6} << 1 << -40 << 80 << qint64(-49) << qint64(149);
    // Markers leave no values, so with alarms of 0 the axis runs from -9 to 20.
    QTest::newRow("only markers count as zero")
        << QList<int>{-32766, -29940} << 2 << 0 << 0 << qint64(-9) << qint64(29);
    // Decimals code 0 shows 305 as 30.5: the axis must reach it.
    QTest::newRow("decimals code 0 as tenths") << QList<int>{305} << 0 << 0 << 0 << qint64(-9) << qint64(59);
}

void TestHistoryDecoding::valueAxis() {
    QFETCH(QList<int>, values);
    QFETCH(int, decimals);
    QFETCH(int, alarmLow);
    QFETCH(int, alarmHigh);
    QFETCH(qint64, minimum);
    QFETCH(qint64, span);
    Channel c;
    c.decimals = decimals;
    c.alarmLow = alarmLow;
    c.alarmHigh = alarmHigh;
    const auto s = store(column(values));
    const HistoryDecoding d = decodeHistory(*s, logger({c}));
    QCOMPARE(d.axes.valueMinimum, minimum);
    QCOMPARE(d.axes.valueSpan, span);
}

void TestHistoryDecoding::timeAxis_data() {
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("markT");
    QTest::addColumn<qint64>("minimum");
    QTest::addColumn<qint64>("span");
    // Without the T marker, the first record lies one 60 s interval after the 14:03:09 start.
    const qint64 afterStart = utc(2013, 5, 7, 14, 4, 9);
    // One record: a span of nothing would leave the chart where it was (at the PC's date), so
    // the record gets an interval on either side.
    QTest::newRow("one record, one interval after the start") << 1 << 0 << afterStart - 60 << qint64(120);
    // Three records at 14:04:09, 14:05:09 and 14:06:09 span 120 s with no padding.
    QTest::newRow("three records") << 3 << 0 << afterStart << qint64(120);
    // With the T marker the first record lies at the start itself; the axis reaches back to it.
    QTest::newRow("T marker, one record") << 1 << 1 << utc(2013, 5, 7, 14, 2, 9) << qint64(120);
    QTest::newRow("T marker, three records") << 3 << 1 << utc(2013, 5, 7, 14, 3, 9) << qint64(120);
}

void TestHistoryDecoding::timeAxis() {
    QFETCH(int, records);
    QFETCH(int, markT);
    QFETCH(qint64, minimum);
    QFETCH(qint64, span);
    DeviceStatus status = logger();
    status.markT = markT;
    const auto s = store(column(QList<int>(records, 10)));
    const HistoryDecoding d = decodeHistory(*s, status);
    QCOMPARE(d.axes.timeMinimum, minimum);
    QCOMPARE(d.axes.timeSpan, span);
}

void TestHistoryDecoding::fullStore() {
    // A count the store cannot hold (set past the announcement's check) decodes what it holds.
    auto s = std::make_unique<HistoryStore>();
    // decodeHistory caps recordCount at HistoryCapacity. The last row holds the store's last slot,
    // 42 shown as 4.2, and is numbered 100001.
    s->downloadCount = 200000;
    s->values[HistoryCapacity - 1][0] = 42;
    const HistoryDecoding d = decodeHistory(*s, logger());
    QCOMPARE(d.recordCount, HistoryCapacity);
    // One more than the records for the header row.
    QCOMPARE(columns(d)[2].size(), HistoryCapacity + 1);
    QCOMPARE(columns(d)[2].last(), "4.2");
    QCOMPARE(columns(d)[0].last(), "100001");
    QCOMPARE(d.series[0].keys.size(), HistoryCapacity);
}

QTEST_APPLESS_MAIN(TestHistoryDecoding)
#include "test_history_decoding.moc"
