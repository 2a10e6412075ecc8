/*
 * Exercises the history view against QCustomPlot and Qt item views: HistoryPlot's chart setup,
 * gaps, toolbar and saved images, HistoryTableModel's column storage and its cells taken from a
 * decoded download, and HistoryGrid's start-up geometry, column fitting and fixed heading row and
 * column. Plot tests call aInitIplot before adding points, since that call rebuilds every series.
 * Table tests read through text and data and rely on reads outside the table returning empty
 * strings. Grid tests fill the grid's model through table() and then check widths and scroll
 * positions on a shown window.
 */
#include "device/channel_format.h"
#include "history/history_decoding.h"
#include "history_view/channel_colors.h"
#include "history_view/history_grid.h"
#include "history_view/history_plot.h"

#include <QtTest>
#include <QtWidgets>
#include <qcustomplot.h>

#include <cmath>

class TestHistoryFrames : public QObject {
    Q_OBJECT
private slots:
    void plotReset();
    void plotGapsBreakLines();
    void plotToolbar();
    void plotSavesFiles();
    void plotSavesWhatTheScreenShows();
    void tableHoldsAFullDownload();
    void tableReadsADownloadsRecords();
    void gridStartGeometry();
    void gridKeepsItsHeadingsAndFitsTexts();
};

void TestHistoryFrames::plotReset() {
    HistoryPlot plot;
    DeviceStatus s;
    // Channels 0 and 2 get different settings, which show in the series names as 温度<℃> and
    // 湿度<%RH>; channel 1 keeps its defaults.
    s.channels[0] = {0, 0, 0, 0, 0, 1, 1, 2};
    s.channels[2] = {0, 0, 0, 0, 0, 2, 2, 2};
    plot.aInitIplot(8);
    // A point added before the second call must be gone after it: every series is checked empty
    // below.
    plot.addPoint(0, QDateTime(QDate(2024, 3, 5), QTime(7, 0)), 21.5);
    plot.aInitIplot(3, s); // the second call replaces the first

    QCustomPlot* c = plot.chart();
    // Three series a channel, so three channels make nine graphs: graph 3k is the channel's line
    // and its only legend entry, graphs 1 and 8 carry AlarmDown and AlarmUp names, and all three
    // share the channel's colour and a 2 px pen.
    QCOMPARE(plot.seriesCount(), 9);
    QCOMPARE(c->legend->itemCount(), 3);
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(c->legend->item(k), c->legend->itemWithPlottable(c->graph(3 * k)));
        for (int j = 0; j < 3; ++j) {
            QCOMPARE(c->graph(3 * k + j)->pen().color(), aChannelColor(k));
            QCOMPARE(c->graph(3 * k + j)->pen().width(), 2);
            QVERIFY(c->graph(3 * k + j)->data()->isEmpty());
        }
    }
    QCOMPARE(aChannelColor(1), QColor(Qt::red));
    QCOMPARE(c->graph(1)->name(), QStringLiteral("FineLine         1温度AlarmDown<℃>"));
    QCOMPARE(c->graph(8)->name(), QStringLiteral("FineLine         3湿度AlarmUp<%RH>"));
    // The value axis starts at -50 to 150 whatever the channels.
    QCOMPARE(c->yAxis->range().lower, -50.0);
    QCOMPARE(c->yAxis->range().upper, 150.0);
    // No drag, zoom or selection interaction is on by default.
    QCOMPARE(c->interactions(), QCP::Interactions());
    QVERIFY(c->legend->visible());
    QCOMPARE(c->legend->brush().color(), QColor(Qt::white));
    QCOMPARE(c->legend->brush().style(), Qt::SolidPattern);
    auto ticker = c->xAxis->ticker().dynamicCast<QCPAxisTickerDateTime>();
    QVERIFY(ticker);
    QCOMPARE(ticker->dateTimeFormat(), QStringLiteral("M/d hh:mm:ss"));
    for (QCPAxis* a : {c->xAxis, c->yAxis}) {
        QVERIFY(a->grid()->visible());
        QCOMPARE(a->tickLabelColor(), QColor(Qt::black));
        QVERIFY(a->label().isEmpty());
    }

    // Zero channels leaves no series and an empty legend, which still stays visible.
    plot.aInitIplot(0);
    QCOMPARE(plot.seriesCount(), 0);
    QCOMPARE(c->legend->itemCount(), 0);
    QVERIFY(c->legend->visible());
}

void TestHistoryFrames::plotGapsBreakLines() {
    HistoryPlot plot;
    plot.aInitIplot(1);
    const QDateTime t0(QDate(2013, 5, 7), QTime(14, 3, 9), Qt::UTC);
    plot.addPoint(0, t0, 1.5);
    // addGap stores a point with a NaN value at its time, so the series holds three points and the
    // line stops between the two real ones.
    plot.addGap(0, t0.addSecs(60));
    plot.addPoint(0, t0.addSecs(120), 2.5);
    // setTimeAxis takes the start time and a span in seconds: here one hour from t0.
    plot.setTimeAxis(t0, 3600);
    QCPGraph* g = plot.chart()->graph(0);
    QCOMPARE(g->data()->size(), 3);
    auto it = g->data()->constBegin();
    QCOMPARE(it->key, double(t0.toSecsSinceEpoch()));
    QCOMPARE(it->value, 1.5);
    QVERIFY(std::isnan((it + 1)->value)); // QCustomPlot ends a line at a NaN value
    QCOMPARE((it + 2)->value, 2.5);
    QCOMPARE(plot.chart()->xAxis->range().lower, double(t0.toSecsSinceEpoch()));
    QCOMPARE(plot.chart()->xAxis->range().size(), 3600.0);
    QVERIFY(g->adaptiveSampling());
}

void TestHistoryFrames::plotToolbar() {
    HistoryPlot plot;
    plot.aInitIplot(2);
    QStringList names;
    for (QAction* a : plot.toolBar()->actions())
        names << a->objectName();
    // The steps below pick actions by position, so this order matters: 0 resumes tracking, 1
    // toggles the zoom box.
    QCOMPARE(names, QStringList({"resumeTrackingAction", "zoomBoxAction", "cursorAction", "saveAction",
                                 "printAction", "printPreviewAction"}));
    // A first trigger turns box selection into zooming, a second turns it off again.
    plot.toolBar()->actions().at(1)->trigger();
    QCOMPARE(plot.chart()->selectionRectMode(), QCP::srmZoom);
    plot.toolBar()->actions().at(1)->trigger();
    QCOMPARE(plot.chart()->selectionRectMode(), QCP::srmNone);

    // Resume tracking brings the data back into view after the axes were moved away.
    const QDateTime t0(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    plot.addPoint(0, t0, 10);
    plot.addPoint(0, t0.addSecs(600), 20);
    // The axis is moved thirty days past the data with a 60 s span, so neither point is in view
    // until tracking resumes.
    plot.setTimeAxis(t0.addDays(30), 60);
    plot.toolBar()->actions().at(0)->trigger();
    QVERIFY(plot.chart()->xAxis->range().contains(double(t0.toSecsSinceEpoch())));
}

void TestHistoryFrames::plotSavesFiles() {
    HistoryPlot plot;
    plot.resize(600, 400);
    plot.aInitIplot(1);
    plot.addPoint(0, QDateTime(QDate(2024, 1, 1), QTime(0, 0)), 10);
    QTemporaryDir dir;
    // Each format must give a non-empty file, and saveToFile must report success.
    for (const char* name : {"c.png", "c.jpg", "c.pdf"}) {
        const QString path = dir.filePath(name);
        QVERIFY2(plot.saveToFile(path), name);
        QVERIFY2(QFileInfo(path).size() > 0, name);
    }
}

void TestHistoryFrames::plotSavesWhatTheScreenShows() {
    HistoryPlot plot;
    plot.resize(640, 420);
    plot.aInitIplot(2);
    // Many more points than pixels, jittering, with a gap: what the window's curve is made of.
    QVector<double> keys, values;
    for (int i = 0; i < 20000; ++i) {
        keys << 1.7e9 + 60.0 * i;
        // Every 5000th point from 2500 on is NaN, four gaps in all; the rest follow a sine around
        // 50 plus (i * 7919 % 13) - 6, a jitter between -6 and 6.
        values << (i % 5000 == 2500 ? std::nan("") : 50 + 40 * std::sin(i / 700.0) + (i * 7919 % 13) - 6);
    }
    // Series 0 and 3 are the first series of channels 0 and 1, at three series a channel, so the
    // second curve is drawn in aChannelColor(1); its values are moved down by 30 so the two lines
    // part.
    plot.setSeriesData(0, keys, values, true);
    for (double& v : values)
        v -= 30;
    plot.setSeriesData(3, keys, values, true);
    // The range spans all 20000 points, 60 s apart, many more than the window has pixels across.
    plot.setTimeRange(keys.first(), keys.last() - keys.first());
    plot.setValueAxis(-10, 120);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.replot();
    // The chart is grabbed from the exposed, replotted window: this is the reference each saved
    // file must equal.
    const QImage screen = plot.chart()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    QTemporaryDir dir;
    // PNG and BMP are lossless, so a saved file can be required to match the grab pixel for pixel;
    // the sizes must match first, so the save uses the chart's on-screen size.
    for (const char* name : {"c.png", "c.bmp"}) {
        const QString path = dir.filePath(name);
        QVERIFY2(plot.saveToFile(path), name);
        const QImage saved = QImage(path).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(saved.size(), screen.size());
        int differing = 0, curve = 0;
        for (int y = 0; y < saved.height(); ++y)
            for (int x = 0; x < saved.width(); ++x) {
                differing += saved.pixel(x, y) != screen.pixel(x, y);
                curve += saved.pixel(x, y) == aChannelColor(1).rgb();
            }
        QVERIFY2(curve > 1000, name); // the second channel's line is there, not only the axes
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1: %2 pixels differ").arg(name).arg(differing)));
    }
}

void TestHistoryFrames::tableHoldsAFullDownload() {
    HistoryTableModel m;
    // Each cell holds r * 10 + c, so any cell shows where it came from: row 100000, column 9 holds
    // 1000009.
    const int rows = 100001, cols = 10;
    QVector<QStringList> columns(cols);
    for (int c = 0; c < cols; ++c) {
        columns[c].reserve(rows);
        for (int r = 0; r < rows; ++r)
            columns[c] << QString::number(r * 10 + c);
    }
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    m.setColumns(std::move(columns), rows);
    // Setting the columns resets the model once, not once per column.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(m.rowCount(), rows);
    QCOMPARE(m.columnCount(), cols);
    QCOMPARE(m.data(m.index(100000, 9)).toString(), QStringLiteral("1000009"));
    QCOMPARE(m.text(0, 0), QStringLiteral("0"));
    QCOMPARE(m.text(rows, 0), QString()); // outside: empty, never a crash
    QCOMPARE(m.text(0, cols), QString());
    // Writes at a negative row or a column past the end are ignored.
    m.setText(-1, 0, "x");
    m.setText(0, 99, "x");

    // Short columns read as empty cells; long ones are cut to the row count.
    m.setColumns({{"a"}, {"1", "2", "3", "4"}}, 3);
    QCOMPARE(m.text(2, 0), QString());
    QCOMPARE(m.text(2, 1), QStringLiteral("3"));
    QCOMPARE(m.text(3, 1), QString());
    // A cell past a short column can still be written and then reads back.
    m.setText(2, 0, "z");
    QCOMPARE(m.text(2, 0), QStringLiteral("z"));
}

void TestHistoryFrames::tableReadsADownloadsRecords() {
    DeviceStatus status;
    status.startTime = {24, 3, 5, 7, 8, 9};
    status.recordInterval = 60;
    status.capacity = 1000;
    status.channelCount = 2;
    auto store = std::make_unique<HistoryStore>();
    // Three records: the model shows a heading row plus a row each, and a number and a time column
    // before the two channels.
    store->downloadCount = store->recordedTotal = 3;
    // Only the third record's values are set; they show in row 3.
    store->values[2] = {123, -29940};
    std::weak_ptr<const HistoryCells> shown;
    HistoryTableModel m;
    {
        const HistoryDecoding d = decodeHistory(*store, status);
        // d is gone after this block, so from here only the model keeps the decoded cells alive;
        // shown watches them without owning them.
        shown = d.cells;
        m.setCells(d.cells);
    }
    // The records were copied: the next download may overwrite the store while they are shown.
    store->values[2] = {0, 0};
    QCOMPARE(m.rowCount(), 4);
    QCOMPARE(m.columnCount(), 4);
    // Column 2 is the first channel: the third record's 123 shows as 12.3.
    QCOMPARE(m.data(m.index(3, 2)).toString(), QStringLiteral("12.3"));
    QCOMPARE(m.text(3, 3), QStringLiteral("一号门开"));
    QCOMPARE(m.text(3, 0), QStringLiteral("3"));
    QCOMPARE(m.text(4, 0), QString());

    // A text set over a cell of the download shows instead of it; the others stay.
    m.setText(0, 1, QStringLiteral("Date"));
    QCOMPARE(m.text(0, 1), QStringLiteral("Date"));
    QCOMPARE(m.text(1, 1), QStringLiteral("2024-03-05_07:09:09"));
    // A column taken away comes back empty.
    m.setColumnCount(2);
    m.setColumnCount(4);
    QCOMPARE(m.text(0, 2), QString());
    QCOMPARE(m.text(3, 2), QString());
    QCOMPARE(m.text(3, 1), QStringLiteral("2024-03-05_07:11:09"));
    // An appended row shorter than the table gets empty cells for the rest.
    m.appendRows({{"a", "b", "c"}});
    QCOMPARE(m.rowCount(), 5);
    QCOMPARE(m.text(4, 2), QStringLiteral("c"));
    QCOMPARE(m.text(4, 3), QString());

    // Emptying the table lets the download's records go.
    QVERIFY(!shown.expired());
    // Resizing drops every cell, so the model lets go of the decoded cells and the weak pointer
    // expires.
    m.resize(21, 4);
    QVERIFY(shown.expired());
    QCOMPARE(m.text(3, 2), QString());
}

void TestHistoryFrames::gridStartGeometry() {
    HistoryGrid grid;
    // The empty grid gets 2 rows and 10 columns: a 35 px number column, a 120 px time column, 90
    // px for the other eight, rows 16 px high.
    grid.aStringGridInit();
    QCOMPARE(grid.model()->rowCount(), 2);
    QCOMPARE(grid.model()->columnCount(), 10);
    QCOMPARE(grid.columnWidth(0), 35);
    QCOMPARE(grid.columnWidth(1), 120);
    for (int c = 2; c < 10; ++c)
        QCOMPARE(grid.columnWidth(c), 90);
    QCOMPARE(grid.rowHeight(0), 16);
    QCOMPARE(grid.rowHeight(1), 16);
}

void TestHistoryFrames::gridKeepsItsHeadingsAndFitsTexts() {
    HistoryGrid grid;
    grid.aStringGridInit();
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.fitColumnsToTexts();
    QCOMPARE(grid.columnWidth(1), 120); // no content yet: the start-up widths stay

    // Row 0 holds headings, column 1 time texts of one width, the others numbers up to 5000.
    const int rows = 5001, cols = 8;
    QVector<QStringList> columns(cols);
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r)
            columns[c] << (r == 0   ? QStringLiteral("heading %1").arg(c)
                           : c == 1 ? QStringLiteral("2026-12-11_13:%1:00").arg(r % 60, 2, 10, QChar(u'0'))
                                    : QString::number(r));
    grid.table()->setColumns(columns, rows);
    // Widths follow the cell texts in the grid's font: the time column must end up wider than its
    // widest text.
    grid.fitColumnsToTexts();
    const int timeWidth = grid.fontMetrics().horizontalAdvance(QStringLiteral("2026-12-11_13:59:00"));
    QVERIFY2(grid.columnWidth(1) > timeWidth, qPrintable(QString::number(grid.columnWidth(1))));
    QCOMPARE(grid.columnWidth(3), 90); // wide enough already: never narrowed

    // Scrolled to the newest row and to the right: row 0 and column 0 stay where they were,
    // showing the headings, and the current row is not hidden under them.
    grid.showRow(rows - 1, cols - 1);
    // showRow makes the last row and column current and scrolls the grid down to them.
    QVERIFY(grid.verticalScrollBar()->value() > 0);
    // The heading row and column are separate table views laid over the grid and found by object
    // name.
    auto* row = grid.findChild<QTableView*>(QStringLiteral("headingRow"));
    auto* column = grid.findChild<QTableView*>(QStringLiteral("headingColumn"));
    QVERIFY(row && column && row->isVisible() && column->isVisible());
    const QRect area = grid.viewport()->geometry();
    QCOMPARE(row->geometry().topLeft(), area.topLeft());
    QCOMPARE(row->rowAt(0), 0);
    // The heading row scrolls sideways with the grid, so its cells stay above the same columns.
    QCOMPARE(row->horizontalScrollBar()->value(), grid.horizontalScrollBar()->value());
    QCOMPARE(column->columnAt(0), 0);
    // The heading column scrolls down with the grid: its bottom row is the grid's bottom row,
    // while its column 0 stays in place.
    QCOMPARE(column->rowAt(column->height() - 1), grid.rowAt(grid.viewport()->height() - 1));
    const QRect current = grid.visualRect(grid.currentIndex());
    // The current row starts at least one row height down, so the heading row does not cover it.
    QVERIFY(current.top() >= grid.rowHeight(0));
    QCOMPARE(grid.currentIndex().row(), rows - 1);
}

QTEST_MAIN(TestHistoryFrames)
#include "test_history_frames.moc"
