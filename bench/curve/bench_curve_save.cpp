// The curve saved as a picture: a full history (100 001 records of eight channels) in the window
// at its opening size, the curve page's replot against saving the same curve as PNG, JPG and
// BMP; and, when gnuplot is installed, gnuplot drawing the same data into a PNG of the same size
// from a data file. Figures only.

#include "history/history_store.h"
#include "history_view/history_plot.h"
#include "ui/form1.h"
#include "ui/history_download.h"
#include "ui/history_pages.h"

#include "../support/bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

// The port lister returns an empty list, so the window is built with no serial port to offer.
TForm1::Hooks noPorts() {
    TForm1::Hooks hooks;
    hooks.portLister = [] { return QStringList{}; };
    return hooks;
}

// The curve's own data, as gnuplot reads it: the clock key and the eight channels' values, a
// missing reading left as NaN (a break in the line there too).
bool writeGnuplotData(const QCustomPlot* chart, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    // Every third graph, starting at 0, is taken as a channel's curve, and channel 0's point count
    // sets the number of rows; this needs at least three graphs on the chart.
    const int channels = chart->graphCount() / 3;
    std::vector<QSharedPointer<QCPGraphDataContainer>> data;
    for (int k = 0; k < channels; ++k)
        data.push_back(chart->graph(3 * k)->data());
    for (int i = 0; i < data[0]->size(); ++i) {
        out << qint64(data[0]->at(i)->key);
        for (int k = 0; k < channels; ++k) {
            // A channel with fewer points than channel 0 gets NaN for the rows it lacks, and
            // gnuplot breaks the line there as it does for a missing reading.
            const double v = i < data[k]->size() ? data[k]->at(i)->value : std::nan("");
            out << ' ' << (std::isnan(v) ? QStringLiteral("NaN") : QString::number(v));
        }
        out << '\n';
    }
    return true;
}

// QString::arg replaces only %1 to %5, so gnuplot's own %s, %m, %d, %H, %M and %S pass through
// unchanged. With eight channels the plot runs over columns 2 to 9, and their titles read 1 to 8.
QString gnuplotScript(const QString& dataPath, const QString& pngPath, const QSize& size, int channels) {
    return QStringLiteral(
               "set terminal pngcairo size %1,%2\n"
               "set output '%3'\n"
               "set xdata time\n"
               "set timefmt '%s'\n"
               "set format x '%m/%d %H:%M:%S'\n"
               "set grid\n"
               "plot for [k=2:%4] '%5' using 1:k with lines linewidth 2 title sprintf('%d', k - 1)\n")
        .arg(size.width())
        .arg(size.height())
        .arg(pngPath)
        .arg(channels + 1)
        .arg(dataPath);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TForm1 w(noPorts());
    w.resize(1280, 800);
    w.show();
    // The figures are still measured and printed when the window is not exposed; only this note
    // marks them.
    if (!QTest::qWaitForWindowExposed(&w))
        std::printf("(the window was not exposed; figures are for an unshown window)\n");

    // Status and store are filled in directly, so the curve is built without any download.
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
    // The fixed seed gives the same readings on every run. A value lands between 47 and 353,
    // except where (j + 3701 k) is a multiple of 25000, which takes the marker -32766; for channel
    // 0 that is j = 0, 25000, 50000, 75000 and 100000.
    for (int j = 0; j < HistoryCapacity; ++j)
        for (int k = 0; k < MaxChannels; ++k)
            store.values[j][k] = (j + 3701 * k) % 25000 == 0
                                     ? -32766
                                     : qint32(200 + 150 * std::sin(j / 500.0 + k) + noise(random));
    // The table and the curve are built from the store as they are after a download, and then the
    // curve page is shown.
    w.historyDownload->aLogDataFromDown();
    w.PageControl1->setCurrentWidget(w.historyCurvePage);
    // The short wait lets the page show and lay out, so the chart size read below is the size it
    // has on screen.
    QTest::qWait(100);

    HistoryPlot* plot = w.historyCurvePage->Plot1;
    QCustomPlot* chart = plot->chart();
    // Gnuplot gets the same pixel size, so both PNGs hold the same number of pixels.
    const QSize size = chart->size();
    QTemporaryDir dir;
    const int runs = 7;

    std::printf("the curve of %d records x 8 channels at the window's size (%dx%d)\n", HistoryCapacity,
                size.width(), size.height());
    // medianMs runs the work seven times and returns the median in milliseconds.
    std::printf("  %-28s %8.1f ms\n", "replot on screen", medianMs(runs, [&] { chart->replot(); }));
    double pngMs = 0;
    for (const char* suffix : {"png", "jpg", "bmp"}) {
        const QString path = dir.filePath(QStringLiteral("curve.") + QLatin1String(suffix));
        bool saved = true;
        // saved stays false once any of the seven saves fails.
        const double m = medianMs(runs, [&] { saved = plot->saveToFile(path) && saved; });
        if (!saved)
            std::printf("  save as %s FAILED\n", suffix);
        const QString name = QStringLiteral("saved as %1").arg(QString::fromLatin1(suffix).toUpper());
        // The PNG median is kept as the divisor for the comparison with gnuplot at the end.
        if (qstrcmp(suffix, "png") == 0) {
            pngMs = m;
            std::printf("  %-28s %8.1f ms   (goal <= 30 ms)\n", qPrintable(name), m);
        } else {
            std::printf("  %-28s %8.1f ms\n", qPrintable(name), m);
        }
    }

    const QString gnuplot = QStandardPaths::findExecutable(QStringLiteral("gnuplot"));
    if (gnuplot.isEmpty()) {
        // Without gnuplot the run ends with code 0 after the plot's own figures.
        std::printf("  gnuplot not installed: no comparison (scripts/install-deps installs it)\n");
        return 0;
    }
    const QString dataPath = dir.filePath(QStringLiteral("curve.dat"));
    const QString scriptPath = dir.filePath(QStringLiteral("curve.gp"));
    QFile script(scriptPath);
    if (!writeGnuplotData(chart, dataPath) || !script.open(QIODevice::WriteOnly | QIODevice::Text)) {
        std::printf("  could not write gnuplot's files\n");
        return 1;
    }
    script.write(
        gnuplotScript(dataPath, dir.filePath(QStringLiteral("gnuplot.png")), size, chart->graphCount() / 3)
            .toUtf8());
    script.close();
    bool ran = true;
    // Each of the three gnuplot runs is a new process, so its time includes start-up and reading
    // the data file. ran stays false once any run times out after 60 s, crashes or exits non-zero.
    const double gnuplotMs = medianMs(3, [&] {
        QProcess p;
        p.start(gnuplot, {scriptPath});
        ran = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && ran;
        if (!ran)
            std::printf("  gnuplot: %s\n", p.readAllStandardError().constData());
    });
    if (!ran)
        return 1;
    std::printf("  %-28s %8.1f ms\n", "gnuplot, same data to PNG", gnuplotMs);
    // The ratio is gnuplot's median over the PNG save's median; the 10x goal is only printed.
    std::printf("  %-28s %8.1f x   (goal >= 10x)\n", "saved as PNG vs gnuplot", gnuplotMs / pngMs);
    return 0;
}
