// The history download through the window's link against the simulated logger over a
// pseudo-terminal: the dialogue, what the window shows afterwards, the faults a line brings,
// and the refusals.

#include "../support/logger_downloads.h"
#include "../support/window_bench.h"
#include "history/history_store.h"
#include "history_view/channel_colors.h"
#include "history_view/history_grid.h"
#include "history_view/history_plot.h"
#include "serial/tcomm.h"
#include "sim/sim_download.h"
#include "ui/history_pages.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <qcustomplot.h>

class TestHistoryDownload : public QObject {
    Q_OBJECT
private slots:
    void downloadFillsTableMemoAndCurve();
    void linesFaultsAreRecovered_data();
    void linesFaultsAreRecovered();
    void packetRateAndBackTo9600();
    void stampedAndFirstInFirstOut_data();
    void stampedAndFirstInFirstOut();
    void exhaustedRetriesLeaveThePlaceholder();
    void refusedAnnouncementFetchesNothing();
    void invalidStartTimeChangesNothing();
};

namespace {

// The window's store against the logger's memory, value by value, for the current download.
bool storeHoldsTheRecords(const TForm1& w, const SimProfile& sim) {
    HistoryStore& store = const_cast<TForm1&>(w).historyStore();
    if (store.downloadCount != int(sim.records.size()))
        return false;
    for (int j = 0; j < store.downloadCount; ++j)
        for (int k = 0; k < int(sim.channels.size()); ++k)
            if (store.values[size_t(j)][size_t(k)] != sim.records[j][k]) {
                qWarning("record %d channel %d: %d, the logger holds %d", j, k,
                         store.values[size_t(j)][size_t(k)], sim.records[j][k]);
                return false;
            }
    return true;
}

QString cell(const TForm1& w, int row, int column) {
    return w.historyTablePage->StringGrid2->table()->text(row, column);
}

bool downloaded(WindowBench& b) {
    return QTest::qWaitFor(
        [&] {
            return b.w->Button16->text() == QStringLiteral("下载数据") &&
                   b.w->link->state().downloadActive == 0 && b.w->link->state().portOpen == 0;
        },
        60000);
}

} // namespace

void TestHistoryDownload::downloadFillsTableMemoAndCurve() {
    // 300 records of 4 bytes at 9600 baud: a full packet of 250 and a short last one of 50.
    WindowBench b(loggerWithRecords(300, false));
    QVERIFY(b.connected());
    QVERIFY(b.idle());
    const int before = b.sim.requestCount();
    b.statusTexts.clear();

    b.w->Button16->click();
    QCOMPARE(b.w->Button16->text(), QStringLiteral("正在下载"));
    QCOMPARE(cell(*b.w, 0, 1), QStringLiteral("Date"));
    QCOMPARE(cell(*b.w, 20, 0), QStringLiteral("20"));
    QVERIFY(downloaded(b));

    QCOMPARE(b.codes().mid(before), (QList<int>{0x11, 0x12, 0x12}));
    QCOMPARE(packetsAsked(b.sim), (QList<int>{0, 1}));
    QCOMPARE(b.statusTexts.mid(0, 2), (QStringList{QStringLiteral("正在下载历史数据..."),
                                                   QStringLiteral("下载数据中，需下载条数=300")}));
    QVERIFY(b.statusTexts.contains(QStringLiteral("数据下载完毕，下载条数=300")));
    const SimProfile sim = b.sim.state();
    QVERIFY(storeHoldsTheRecords(*b.w, sim));

    // The table: heading, numbers, times one interval apart from the start (plus one: markT 0),
    // the newest record current, and the history page in front.
    const HistoryGrid* grid = b.w->historyTablePage->StringGrid2;
    QCOMPARE(grid->table()->rowCount(), 301);
    QCOMPARE(grid->table()->columnCount(), 4);
    QCOMPARE(cell(*b.w, 0, 1), QStringLiteral("时间"));
    QCOMPARE(cell(*b.w, 0, 2), QStringLiteral("1温度<℃>"));
    QCOMPARE(cell(*b.w, 1, 0), QStringLiteral("1"));
    QCOMPARE(cell(*b.w, 1, 1), QStringLiteral("2024-03-05_08:01:00"));
    QCOMPARE(cell(*b.w, 300, 1), QStringLiteral("2024-03-05_13:00:00"));
    QCOMPARE(cell(*b.w, 300, 0), QStringLiteral("300"));
    QCOMPARE(grid->currentIndex().row(), 300);
    QCOMPARE(b.w->PageControl1->currentWidget(), b.w->historyTablePage);
    QCOMPARE(b.w->ProgressBar2->value(), b.w->ProgressBar2->maximum());

    // The status line: one line per channel, with the statistics.
    const QStringList memo = b.status().split(u'\n');
    QCOMPARE(memo.size(), 2);
    QVERIFY2(memo[0].startsWith(QStringLiteral("ch1最大值")), qPrintable(memo[0]));
    QVERIFY(memo[1].contains(QStringLiteral("  最小值")) && memo[1].contains(QStringLiteral("  平均值")));

    // The curve: two data series in the legend, in the channels' colours, with the statistics
    // in their titles; the limit series stay out of it.
    const QCustomPlot* chart = b.w->historyCurvePage->Plot1->chart();
    QCOMPARE(chart->graphCount(), 6);
    QCOMPARE(chart->legend->itemCount(), 2);
    for (int k = 0; k < 2; ++k) {
        auto* item = qobject_cast<QCPPlottableLegendItem*>(chart->legend->item(k));
        QVERIFY(item);
        QCOMPARE(item->plottable(), chart->graph(3 * k));
        QCOMPARE(item->plottable()->pen().color(), aChannelColor(k));
        QVERIFY(item->plottable()->name().contains(QStringLiteral("Min=")));
    }
    QVERIFY(!chart->graph(0)->data()->isEmpty());
}

void TestHistoryDownload::linesFaultsAreRecovered_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QList<int>>("packets");
    // Packet 1 is late and packet 0 arrives again instead: ignored, the resend fetches 1.
    QTest::newRow("repeated earlier packet") << "repeat-packet@p1" << QList<int>{0, 1, 1, 2};
    QTest::newRow("dropped packet") << "silence@p1" << QList<int>{0, 1, 1, 2};
    QTest::newRow("bad sum") << "wrong-sum@p2" << QList<int>{0, 1, 2, 2};
    QTest::newRow("split packet") << "split2:60@p1" << QList<int>{0, 1, 2};
}

void TestHistoryDownload::linesFaultsAreRecovered() {
    QFETCH(QString, fault);
    QFETCH(QList<int>, packets);
    WindowBench b(loggerWithRecords(600, true)); // three packets at 115200
    QVERIFY(b.connected());
    QVERIFY(b.idle());
    b.w->link->setResponseTimeoutMs(1000);
    b.sim.injectFault(*SimFault::fromText(fault));

    b.w->Button16->click();
    QVERIFY(downloaded(b));
    QCOMPARE(packetsAsked(b.sim), packets);
    QVERIFY(storeHoldsTheRecords(*b.w, b.sim.state()));
    QCOMPARE(b.w->historyTablePage->StringGrid2->table()->rowCount(), 601);
    QCOMPARE(b.w->Button16->text(), QStringLiteral("下载数据"));
}

void TestHistoryDownload::packetRateAndBackTo9600() {
    // One packet only: the first is also the last. The request goes at 9600, the packet at
    // the instrument's 115200, and the next command at 9600 again.
    WindowBench b(loggerWithRecords(100, true));
    QVERIFY(b.connected());
    QVERIFY(b.idle());
    const int info = b.sim.requestCount() + 1;
    b.w->Button16->click();
    QVERIFY(downloaded(b));
    QCOMPARE(packetsAsked(b.sim), QList<int>{0});
    QCOMPARE(b.w->historyTablePage->StringGrid2->table()->rowCount(), 101);

    b.w->Button2->click(); // a connect afterwards
    QTRY_COMPARE_WITH_TIMEOUT(b.sim.requestCount(), info + 2, WaitMs);
    QVERIFY(b.idle());
    QCOMPARE(b.sim.answerBaudRate(info), 9600);
    QCOMPARE(b.sim.answerBaudRate(info + 1), 115200);
    QCOMPARE(b.sim.answerBaudRate(info + 2), 9600);
    QCOMPARE(b.w->link->state().connected, 1);
}

void TestHistoryDownload::stampedAndFirstInFirstOut_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("firstTime");
    // Stamped records show their own time.
    QTest::newRow("time-stamped") << "stamped"
                                  << "2024-03-05_08:01:00";
    // Kept its newest 1000 of 1500: record 0 is at start + 500 × 60 + 60 s.
    QTest::newRow("first in, first out") << "fifo"
                                         << "2024-03-05_16:21:00";
}

void TestHistoryDownload::stampedAndFirstInFirstOut() {
    QFETCH(QString, profile);
    QFETCH(QString, firstTime);
    SimProfile p = SimProfile::byName(profile);
    p.downloadSpeed = 0x00;
    WindowBench b(p);
    QVERIFY(b.connected());
    QVERIFY(b.idle());
    b.w->link->setResponseTimeoutMs(2000);
    b.w->Button16->click();
    QVERIFY(downloaded(b));
    const SimProfile sim = b.sim.state();
    QVERIFY(storeHoldsTheRecords(*b.w, sim));
    QCOMPARE(cell(*b.w, 1, 1), firstTime);
    QCOMPARE(b.w->historyTablePage->StringGrid2->table()->rowCount(), int(sim.records.size()) + 1);
}

void TestHistoryDownload::exhaustedRetriesLeaveThePlaceholder() {
    WindowBench b(loggerWithRecords(600, true));
    QVERIFY(b.connected());
    QVERIFY(b.idle());
    b.w->link->setResponseTimeoutMs(300);
    b.sim.injectFault(*SimFault::fromText(QStringLiteral("silence:9@p1")));
    b.w->Button16->click();
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("连接超时，请重新连接"), WaitMs);
    QVERIFY(b.idle());
    // Packet 1 asked for once and resent four times; the line back at 9600 for what follows.
    QCOMPARE(packetsAsked(b.sim), (QList<int>{0, 1, 1, 1, 1, 1}));
    QCOMPARE(b.w->Button16->text(), QStringLiteral("下载数据"));
    QCOMPARE(b.w->link->state().downloadActive, 0);
    QCOMPARE(b.w->historyTablePage->StringGrid2->table()->rowCount(), 21);
    QCOMPARE(cell(*b.w, 0, 2), QStringLiteral("Ch1"));
    QCOMPARE(b.w->Comm1->BaudRate(), 9600u);
}

void TestHistoryDownload::refusedAnnouncementFetchesNothing() {
    WindowBench b(QStringLiteral("logger"));
    QVERIFY(b.connected());
    QVERIFY(b.idle());
    // One record more than the store can hold (100 002).
    b.sim.setCommandHandler(0x11, [](const QByteArray&, SimProfile&) {
        return std::optional<QByteArray>(QByteArray::fromHex("0A00"
                                                             "A2860100"
                                                             "04"
                                                             "FA00"
                                                             "A2860100"));
    });
    const int before = b.sim.requestCount();
    b.w->Button16->click();
    QTRY_VERIFY2_WITH_TIMEOUT(b.status().contains(QStringLiteral("已取消下载")),
                              qPrintable(b.statusTexts.join(u'|')), WaitMs);
    QVERIFY(b.idle());
    QCOMPARE(b.codes().mid(before), QList<int>{0x11});
    QCOMPARE(b.w->Button16->text(), QStringLiteral("下载数据"));
    QCOMPARE(b.w->link->state().downloadActive, 0);
    QCOMPARE(b.w->historyStore().downloadCount, 0);
}

void TestHistoryDownload::invalidStartTimeChangesNothing() {
    // A start time that names no date: the records cannot be timed, so the table keeps its
    // placeholder and a message box says why.
    SimProfile p = loggerWithRecords(20, false);
    p.startTime = {24, 13, 5, 8, 0, 0};
    WindowBench b(p);
    QVERIFY(b.connected());
    QVERIFY(b.idle());
    b.w->Button16->click();
    QVERIFY(downloaded(b));
    QCOMPARE(b.messages.size(), 1);
    QCOMPARE(b.w->historyTablePage->StringGrid2->table()->rowCount(), 21);
    QCOMPARE(b.w->historyStore().downloadCount, 20);
}

QTEST_MAIN(TestHistoryDownload)
#include "test_history_download.moc"
