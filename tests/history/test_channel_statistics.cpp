// The figures a quality review asks of a download: the mean kinetic temperature from its worked
// examples, and the extremes, limits and excursions of one channel over a few records.

#include "history/channel_statistics.h"
#include "history/statistics_texts.h"

#include <QtTest>

#include <memory>

namespace {

constexpr qint32 Null = -32766;     // no reading
constexpr qint32 DoorOpen = -29940; // an event that leaves the curve unbroken
// Seconds between records; excursionsText divides by it to turn times back into record indices.
constexpr qint64 Interval = 60;
constexpr qint64 T0 = 1000000;

// One temperature channel with one implied decimal; the alarm on with limits 2.0 … 8.0 unless
// limitsOn is false.
DeviceStatus temperatureChannel(bool limitsOn) {
    DeviceStatus s;
    s.channelCount = 1;
    s.recordInterval = quint32(Interval);
    ChannelParams& c = s.channels[0];
    c.unit = 1;
    c.decimalsCode = 2;
    // Switched off, the limits still hold 2.0 and 8.0, yet the no-limits row expects no excursions
    // and no time outside.
    c.alarmSwitch = limitsOn ? 1 : 0;
    c.alarmLow = 20;
    c.alarmHigh = 80;
    return s;
}

QString excursionsText(const QVector<Excursion>& list) {
    QStringList out;
    // The end is the time after the last outside record, so records 1 and 2 above print as 1-3;
    // the extreme has one decimal.
    for (const Excursion& e : list)
        out << QStringLiteral("%1 %2-%3 %4")
                   .arg(e.above ? QStringLiteral("+") : QStringLiteral("-"))
                   .arg((e.start - T0) / Interval)
                   .arg((e.end - T0) / Interval)
                   .arg(e.extreme, 0, 'f', 1);
    return out.join(u", ");
}

} // namespace

class TestChannelStatistics : public QObject {
    Q_OBJECT
private slots:
    void meanKinetic_data();
    void meanKinetic();
    void excursions_data();
    void excursions();
    void durations_data();
    void durations();
    void panelTexts();
};

void TestChannelStatistics::meanKinetic_data() {
    QTest::addColumn<QVector<double>>("celsius");
    QTest::addColumn<QString>("mkt");
    // Mean kinetic temperature weights warm readings more, so 20 and 30 give 26.26, above their
    // mean of 25.
    QTest::newRow("two") << QVector<double>{20.0, 30.0} << "26.26";
    // A constant series or a single value gives that value back.
    QTest::newRow("steady") << QVector<double>(5, 25.0) << "25.00";
    QTest::newRow("one excursion") << QVector<double>{2.0, 8.0, 8.0, 8.0, 25.0} << "14.42";
    QTest::newRow("below zero") << QVector<double>{-20.0} << "-20.00";
}

void TestChannelStatistics::meanKinetic() {
    QFETCH(QVector<double>, celsius);
    QFETCH(QString, mkt);
    QCOMPARE(QString::number(*meanKineticTemperature(celsius), 'f', 2), mkt);
    // An empty series yields no value rather than a number.
    QVERIFY(!meanKineticTemperature({}));
}

void TestChannelStatistics::excursions_data() {
    QTest::addColumn<QVector<qint32>>("values"); // tenths of ℃, one record a minute
    QTest::addColumn<bool>("limitsOn");
    QTest::addColumn<QString>("excursions"); // direction, first-last record (end exclusive), extreme
    QTest::addColumn<qint64>("minutesAbove");
    QTest::addColumn<qint64>("minutesBelow");
    QTest::newRow("inside") << QVector<qint32>{50, 60, 70} << true << "" << 0ll << 0ll;
    // A reading equal to a limit is not outside it.
    QTest::newRow("at the limits is inside") << QVector<qint32>{20, 80} << true << "" << 0ll << 0ll;
    QTest::newRow("one above") << QVector<qint32>{50, 90, 95, 50} << true << "+ 1-3 9.5" << 2ll << 0ll;
    // A run still outside at the last record ends one interval after it.
    QTest::newRow("a run at the end") << QVector<qint32>{50, 10, 5} << true << "- 1-3 0.5" << 0ll << 2ll;
    QTest::newRow("above then straight below")
        << QVector<qint32>{90, 10, 50} << true << "+ 0-1 9.0, - 1-2 1.0" << 1ll << 1ll;
    QTest::newRow("markers inside a run neither end nor count")
        << QVector<qint32>{90, Null, DoorOpen, 100, 50} << true << "+ 0-4 10.0" << 2ll << 0ll;
    QTest::newRow("no limits set") << QVector<qint32>{90, 10} << false << "" << 0ll << 0ll;
}

void TestChannelStatistics::excursions() {
    QFETCH(QVector<qint32>, values);
    QFETCH(bool, limitsOn);
    QFETCH(QString, excursions);
    QFETCH(qint64, minutesAbove);
    QFETCH(qint64, minutesBelow);

    auto store = std::make_unique<HistoryStore>();
    std::vector<qint64> times;
    for (int j = 0; j < values.size(); ++j) {
        store->values[size_t(j)][0] = values[j];
        times.push_back(T0 + j * Interval);
    }
    const DeviceStatus status = temperatureChannel(limitsOn);
    const QVector<ChannelSummary> all = summarizeChannels({store.get(), &status, &times, int(values.size())});
    QCOMPARE(all.size(), 1);
    const ChannelSummary& s = all[0];
    QCOMPARE(excursionsText(s.excursions), excursions);
    // Time outside is the outside readings times the interval, as the rows' minute counts show.
    QCOMPARE(s.secondsAbove, minutesAbove * Interval);
    QCOMPARE(s.secondsBelow, minutesBelow * Interval);
    QCOMPARE(s.limitsOn, limitsOn);
    // The extremes are first reached where they first occur, markers aside.
    int firstMin = -1, firstMax = -1;
    for (int j = 0; j < values.size(); ++j) {
        // Both markers are at or below -29940, so this one test skips Null and DoorOpen.
        if (values[j] <= -29940)
            continue;
        // Strict comparisons keep the earliest index when an extreme repeats.
        if (firstMin < 0 || values[j] < values[firstMin])
            firstMin = j;
        if (firstMax < 0 || values[j] > values[firstMax])
            firstMax = j;
    }
    QCOMPARE(s.minimumTime, T0 + firstMin * Interval);
    QCOMPARE(s.maximumTime, T0 + firstMax * Interval);
    // Every row has a real reading, so a value must be present.
    QVERIFY(s.mkt.has_value());
}

void TestChannelStatistics::durations_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0ll << "0秒";
    QTest::newRow("minutes") << 300ll << "5分0秒";
    // 7500 s is 7200 s (two hours) plus 300 s (five minutes), with zero seconds still shown.
    QTest::newRow("hours") << 7500ll << "2小时5分0秒";
    // Each smaller unit appears once a larger one does, even at zero.
    QTest::newRow("days") << 3 * 86400ll << "3天0小时0分0秒";
}

void TestChannelStatistics::durations() {
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(durationText(seconds), text);
}

void TestChannelStatistics::panelTexts() {
    // One channel of 2.0 … 8.0 ℃ with one minute above: the row and the excursion as shown.
    auto store = std::make_unique<HistoryStore>();
    const QVector<qint32> values{50, 90, 50};
    std::vector<qint64> times;
    for (int j = 0; j < values.size(); ++j) {
        store->values[size_t(j)][0] = values[j];
        times.push_back(1709625600 + j * Interval); // 2024-03-05 08:00:00
    }
    const DeviceStatus status = temperatureChannel(true);
    const StatisticsTexts t =
        statisticsTexts(summarizeChannels({store.get(), &status, &times, int(values.size())}), status);
    // Nine headings against eight compared cells: cell 0 is the channel's name, skipped by mid(1)
    // and reused in the excursion row.
    QCOMPARE(t.headings.size(), 9);
    QCOMPARE(t.rows.size(), 1);
    // The minimum of 5.0 is at record 0, its first occurrence, though record 2 ties. The mean of
    // 190 / 3 tenths shows as 6.3, and there is one excursion.
    QCOMPARE(t.rows[0].mid(1), (QStringList{"5.0(2024-03-05_08:00:00)", "9.0(2024-03-05_08:01:00)", "6.3",
                                            "6.56", "2.0 / 8.0", "1分0秒", "0秒", "1"}));
    // The excursion ends at the next record's time, one interval after its only reading.
    QCOMPARE(t.excursions, (QVector<QStringList>{{t.rows[0][0], "超上限", "2024-03-05_08:01:00",
                                                  "2024-03-05_08:02:00", "1分0秒", "9.0"}}));
}

QTEST_GUILESS_MAIN(TestChannelStatistics)
#include "test_channel_statistics.moc"
