// What the window reads out of a download beside the table and the curve: the statistics panel,
// the cursor read-out, the alarm lines and the second value axis, against the table's own texts.

#include "../support/logger_downloads.h"
#include "../support/window_bench.h"
#include "history/history_store.h"
#include "history_view/history_grid.h"
#include "history_view/history_plot.h"
#include "history_view/statistics_panel.h"
#include "ui/history_pages.h"

#include <QPushButton>
#include <QTableWidget>
#include <qcustomplot.h>

namespace {

// A logger whose temperature channel alarms between 15.0 and 25.0 ℃, with records on both sides.
SimProfile alarmingLogger() {
    SimProfile p = loggerWithRecords(300, true);
    p.channels[0].alarmSwitch = 1;
    p.channels[0].alarmLow = 150;
    p.channels[0].alarmHigh = 250;
    return p;
}

bool downloaded(WindowBench& b) {
    b.w->Button16->click();
    return QTest::qWaitFor(
        [&] {
            return b.w->Button16->text() == QStringLiteral("下载数据") && b.w->link->state().portOpen == 0 &&
                   b.w->historyStore().downloadCount == 300;
        },
        60000);
}

QStringList column(const QTableWidget* t, int c) {
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << (t->item(r, c) ? t->item(r, c)->text() : QString());
    return out;
}

} // namespace

class TestHistoryReadout : public QObject {
    Q_OBJECT
private slots:
    void panelAndCursorAgreeWithTheTable();
    void saveNameGetsTheFilterExtension_data();
    void saveNameGetsTheFilterExtension();
};

void TestHistoryReadout::panelAndCursorAgreeWithTheTable() {
    WindowBench b(alarmingLogger());
    QVERIFY(b.ready());
    QVERIFY(downloaded(b));
    HistoryTableModel* table = b.w->historyTablePage->StringGrid2->table();
    const StatisticsPanel* panel = b.w->historyTablePage->statisticsPanel;

    // One row per channel, named as the table's columns are; the alarm is on for channel 1 only.
    const QTableWidget* channels = panel->channels();
    QCOMPARE(channels->columnCount(), 9);
    QCOMPARE(column(channels, 0), (QStringList{table->text(0, 2), table->text(0, 3)}));
    QCOMPARE(column(channels, 5), (QStringList{"15.0 / 25.0", "未开启"}));
    // The excursions listed are the ones counted, and each is beyond channel 1's limits.
    const QTableWidget* excursions = panel->excursions();
    QVERIFY(excursions->rowCount() > 0);
    QCOMPARE(channels->item(0, 8)->text(), QString::number(excursions->rowCount()));
    for (int r = 0; r < excursions->rowCount(); ++r) {
        const double extreme = excursions->item(r, 5)->text().toDouble();
        QVERIFY2(extreme > 25.0 || extreme < 15.0, qPrintable(excursions->item(r, 5)->text()));
    }

    // The cursor at the first record reads that record's time and values as the table shows them.
    HistoryPlot* plot = b.w->historyCurvePage->Plot1;
    const double firstKey = plot->chart()->graph(0)->data()->constBegin()->key;
    const QString time = QDateTime::fromSecsSinceEpoch(qint64(firstKey), Qt::UTC).toString("M/d hh:mm:ss");
    QCOMPARE(plot->readoutAt(firstKey + 1),
             time + "   通道1 " + table->text(1, 2) + "   通道2 " + table->text(1, 3));

    // The alarm lines fill channel 1's limit series while they are on, and only channel 1's.
    QVERIFY(plot->chart()->graph(1)->data()->isEmpty());
    plot->findChild<QAction*>("alarmLinesAction")->trigger();
    QCOMPARE(plot->chart()->graph(1)->data()->constBegin()->value, 15.0);
    QCOMPARE(plot->chart()->graph(2)->data()->constBegin()->value, 25.0);
    QVERIFY(plot->chart()->graph(4)->data()->isEmpty());
    plot->findChild<QAction*>("alarmLinesAction")->trigger();
    QVERIFY(plot->chart()->graph(1)->data()->isEmpty());

    // Two axes put the humidity channel on the right, with its unit, and back.
    plot->findChild<QAction*>("twoAxesAction")->trigger();
    QCOMPARE(plot->chart()->graph(3)->valueAxis(), plot->chart()->yAxis2);
    QCOMPARE(plot->chart()->graph(0)->valueAxis(), plot->chart()->yAxis);
    QCOMPARE(plot->chart()->yAxis2->label(), QStringLiteral("<%RH>"));
    plot->findChild<QAction*>("twoAxesAction")->trigger();
    QCOMPARE(plot->chart()->graph(3)->valueAxis(), plot->chart()->yAxis);
}

void TestHistoryReadout::saveNameGetsTheFilterExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("saved");
    QTest::newRow("none") << "/tmp/curve"
                          << "PNG 图片 (*.png)"
                          << "/tmp/curve.png";
    QTest::newRow("jpg") << "/tmp/curve"
                         << "JPG 图片 (*.jpg)"
                         << "/tmp/curve.jpg";
    QTest::newRow("own kept") << "/tmp/curve.bmp"
                              << "PNG 图片 (*.png)"
                              << "/tmp/curve.bmp";
    QTest::newRow("dotted folder") << "/tmp/a.b/curve"
                                   << "PDF 文件 (*.pdf)"
                                   << "/tmp/a.b/curve.pdf";
}

void TestHistoryReadout::saveNameGetsTheFilterExtension() {
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(QString, saved);
    QCOMPARE(HistoryPlot::withExtension(name, filter), saved);
}

QTEST_MAIN(TestHistoryReadout)
#include "test_history_readout.moc"
