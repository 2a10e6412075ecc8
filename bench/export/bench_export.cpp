// The history exports: the CSV file of a full download, the PDF report of 20 001 rows of eight
// channels written by each PDF candidate, and the summary report (statistics, the curve and the
// records) of a download of 20 000 records. Each report is written in a child process of its own,
// so that its peak memory is its own; the files are then read back with poppler-utils.

#include "../../tests/support/process_status.h"
#include "core/gbk_text.h"
#include "history/history_export.h"
#include "painter_report.h"
#include "report/pdf_report.h"
#include "report/summary_report.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Event texts among the values, so that the report carries Chinese the way a real one does.
const QStringList Events{QStringLiteral("开机"), QStringLiteral("一号门开"), QStringLiteral("断电"),
                         QStringLiteral("null")};

// Column 0 holds row numbers and column 1 time texts, and each channel has a column after these. A
// header row comes first, so the table has records + 1 rows. Row r sits r minutes after 2013-05-07
// 00:00:09; r = 1440 gives "2013-05-08_00:00:09".
void fillTable(HistoryTableModel& table, int records, int channels) {
    QVector<QStringList> columns(channels + 2);
    columns[0] << QString();
    columns[1] << QStringLiteral("时间");
    for (int k = 0; k < channels; ++k)
        columns[2 + k] << QString::number(k + 1) +
                              (k % 2 ? QStringLiteral("湿度<%RH>") : QStringLiteral("温度<℃>"));
    for (int r = 1; r <= records; ++r) {
        columns[0] << QString::number(r);
        const int s = r * 60;
        columns[1] << QStringLiteral("2013-05-%1_%2:%3:09")
                          .arg(7 + s / 86400, 2, 10, QLatin1Char('0'))
                          .arg(s / 3600 % 24, 2, 10, QLatin1Char('0'))
                          .arg(s / 60 % 60, 2, 10, QLatin1Char('0'));
        // A value cell holds an event text when r % 97 equals the channel index, with channels 3
        // and 7 getting "null". Any other cell holds (200 + (7r + 13k) % 500) / 10 with one
        // decimal, for example 20.7 for r = 1, k = 0.
        for (int k = 0; k < channels; ++k)
            columns[2 + k] << (r % 97 == k
                                   ? Events.at(k % Events.size())
                                   : QString::number(double(200 + (r * 7 + k * 13) % 500) / 10, 'f', 1));
    }
    table.setColumns(columns, records + 1);
}

DeviceStatus fixtureStatus() {
    DeviceStatus s;
    // The model text goes in as a 10-byte field from gbkField. Channels alternate kind and unit
    // between 1 and 2, matching the humidity and temperature headers of fillTable.
    s.model = gbkField(QStringLiteral("温度记录仪"), 10);
    s.serialNumber = "2013050701";
    s.channelCount = 8;
    for (int k = 0; k < 8; ++k) {
        s.channels[k].kind = k % 2 ? 2 : 1;
        s.channels[k].unit = k % 2 ? 2 : 1;
        s.channels[k].decimalsCode = 2;
    }
    return s;
}

// The peak resident size from here on (Linux: writing 5 to clear_refs resets VmHWM).
void resetPeak() {
    // If the file will not open, the peak is left alone and VmHWM then covers the process's whole
    // life.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The table is built before the base RSS is read and the peak reset, so the growth the parent
// prints leaves the table out. The one line printed holds six space-separated fields: success,
// total ms, row-building ms, base KiB, peak KiB and pauses. The parent parses them by position. An
// unopenable file returns 2 before any line is printed.
int child(const QString& candidate, const QString& fileName) {
    HistoryTableModel table;
    fillTable(table, 20000, 8);
    const DeviceStatus status = fixtureStatus();
    const long baseKb = processStatusKiB("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    ReportContent content{reportHeaderRows(status), reportDataRows(table, status)};
    const qint64 rowsMs = t.elapsed();
    // What the window does while it writes: a look at the clock per row, a pause every 20 ms.
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    int pauses = 0;
    // Events are processed only when 20 ms have passed since the last pause, and pauses counts how
    // often that happened.
    const ReportProgress progress = [&](int) {
        if (sinceEvents.elapsed() >= 20) {
            ++pauses;
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
    };
    QFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        return 2;
    // Any candidate name other than "cairo" goes to the QPainter writer.
    const bool ok = candidate == QLatin1String("cairo") ? writePdfReport(out, content, progress)
                                                        : writePainterPdfReport(out, content, progress);
    out.close();
    const qint64 ms = t.elapsed();
    std::printf("%d %lld %lld %ld %ld %d\n", ok ? 1 : 0, ms, rowsMs, baseKb, long(processStatusKiB("VmHWM:")),
                pauses);
    return ok ? 0 : 1;
}

// A download of 20 000 records of eight channels, one a minute, channel 1's alarm on; every 97th
// value of a channel a no-data marker, so that the curve breaks.
int summaryChild(const QString& fileName) {
    // The store fields agree with each other: 80 packets of 250 records make 20 000 records, and
    // 16 bytes per record are eight channels of two bytes.
    constexpr int Records = 20000;
    auto store = std::make_unique<HistoryStore>();
    DeviceStatus status = fixtureStatus();
    status.recordInterval = 60;
    status.capacity = HistoryCapacity;
    status.startTime = {13, 5, 7, 0, 0, 0};
    status.channels[0].alarmSwitch = 1;
    status.channels[0].alarmLow = 250;
    status.channels[0].alarmHigh = 650;
    store->packetCount = 80;
    store->downloadCount = Records;
    store->recordSize = 16;
    store->recordsPerPacket = 250;
    store->recordedTotal = Records;
    QByteArray bytes;
    bytes.reserve(Records * 16);
    for (int j = 0; j < Records; ++j)
        for (int k = 0; k < 8; ++k) {
            // Each value is -32766 when j % 97 equals the channel, and otherwise lies between 200
            // and 699. It is appended to the raw bytes low byte first.
            const qint32 v = j % 97 == k ? -32766 : 200 + (j * 7 + k * 13) % 500;
            store->values[size_t(j)][size_t(k)] = v;
            bytes.append(char(v & 0xff));
            bytes.append(char((v >> 8) & 0xff));
        }
    // There is one colour per channel, eight in all, handed to summaryReportContent.
    const QVector<quint32> colors{0x0000ff, 0xff0000, 0x008000, 0x800080,
                                  0x808080, 0x00ff00, 0xff00ff, 0x808000};
    const long baseKb = processStatusKiB("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    const SummaryReportContent content =
        summaryReportContent(*store, status, bytes, QDateTime::currentDateTime(), colors);
    const qint64 contentMs = t.elapsed();
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    int pauses = 0;
    const ReportProgress progress = [&](int) {
        if (sinceEvents.elapsed() >= 20) {
            ++pauses;
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
    };
    QFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        return 2;
    // If the content carries a refusal, the writer is never called and the child prints 0 and
    // exits 1.
    const bool ok = content.refusal.isEmpty() && writeSummaryReport(out, content, progress);
    out.close();
    const qint64 ms = t.elapsed();
    std::printf("%d %lld %lld %ld %ld %d\n", ok ? 1 : 0, ms, contentMs, baseKb,
                long(processStatusKiB("VmHWM:")), pauses);
    return ok ? 0 : 1;
}

// On a 120-second timeout the result is an empty string. Only standard output is read, so a caller
// sees a failed child as fewer than six fields.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdffonts' rows as "name (type, emb yes, sub yes)".
QStringList fonts(const QString& fileName) {
    QStringList out;
    const QStringList lines = run(QStringLiteral("pdffonts"), {fileName}).split('\n', Qt::SkipEmptyParts);
    // The first two lines of pdffonts output are its column headings and are skipped.
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList f = lines.at(i).split(' ', Qt::SkipEmptyParts);
        // Fields are counted from the end so that a type of several words stays whole. The
        // encoding field and the two object-number fields are left out.
        if (f.size() >= 7)
            out << QStringLiteral("%1 (%2, emb %3, sub %4, uni %5)")
                       .arg(f.at(0), f.mid(1, f.size() - 7).join(' '), f.at(f.size() - 5), f.at(f.size() - 4),
                            f.at(f.size() - 3));
    }
    return out;
}

void benchCsv() {
    HistoryTableModel table;
    fillTable(table, 100000, 8);
    std::vector<qint64> times;
    qsizetype size = 0;
    // The times are kept in microseconds; after sorting, index 2 of the five is the median,
    // printed in seconds.
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        size = historyCsv(table).size();
        times.push_back(t.nsecsElapsed() / 1000);
    }
    std::sort(times.begin(), times.end());
    std::printf("CSV of 100 001 rows x 8 channels: %.3f s (median of 5), %.1f MB\n\n", double(times[2]) / 1e6,
                double(size) / 1e6);
}

void benchSummary(const QString& file, double historyReportSeconds) {
    std::printf(
        "Summary report of 20 000 records x 8 channels: page 1, the curve, 20 001 rows (median time of 3\n"
        "runs)\n\n");
    std::vector<qint64> times;
    QStringList last;
    // The summary child is this same program started with --child summary. Its time is the median
    // of three runs, while memory, pauses and content time come from the last run only.
    for (int i = 0; i < 3; ++i) {
        last = run(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--child"), QStringLiteral("summary"), file})
                   .split(' ');
        if (last.size() < 6 || last.at(0) != QLatin1String("1")) {
            std::printf("summary report: failed\n");
            return;
        }
        times.push_back(last.at(1).toLongLong());
    }
    std::sort(times.begin(), times.end());
    QString pages;
    for (const QString& line : run(QStringLiteral("pdfinfo"), {file}).split('\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            pages = line.mid(6).trimmed();
    std::printf("  time             %.3f s (of which the statistics, curve and cells %.3f s)   goal ≤ 1 s\n",
                double(times[1]) / 1000, last.at(2).toDouble() / 1000);
    // A negative value means the cairo candidate produced no median, so the comparison line is
    // left out.
    if (historyReportSeconds >= 0)
        std::printf("  beside it        the history report of 20 001 rows above: %.3f s\n",
                    historyReportSeconds);
    std::printf("  peak memory      %.1f MB (+%.1f MB)\n", last.at(4).toDouble() / 1024,
                (last.at(4).toDouble() - last.at(3).toDouble()) / 1024);
    std::printf("  file size        %.2f MB, %s pages\n", double(QFileInfo(file).size()) / 1e6,
                qPrintable(pages));
    std::printf("  event pauses     %s\n\n", qPrintable(last.at(5).trimmed()));
}

} // namespace

int main(int argc, char* argv[]) {
    // The offscreen platform is chosen only when none is set, so the benchmark also runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exactly four arguments with --child in first place select child mode; "summary" runs the
    // summary report and any other name is a PDF candidate.
    if (args.size() == 4 && args.at(1) == QLatin1String("--child"))
        return args.at(2) == QLatin1String("summary") ? summaryChild(args.at(3))
                                                      : child(args.at(2), args.at(3));

    benchCsv();

    QTemporaryDir dir;
    const QStringList candidates{QStringLiteral("cairo"), QStringLiteral("painter")};
    const QStringList names{QStringLiteral("cairo PDF surface + Pango (product)"),
                            QStringLiteral("QPdfWriter + QPainter")};
    // What pdftotext must give back, and how often: the model in the header, and the event texts.
    HistoryTableModel table;
    fillTable(table, 20000, 8);
    const QStringList wanted{QStringLiteral("温度记录仪"), QStringLiteral("开机"), QStringLiteral("一号门开"),
                             QStringLiteral("断电")};
    std::printf("PDF report of 20 001 rows x 8 channels (median time of 3 runs; peak resident memory of the\n"
                "export step, and its growth over the table already in memory)\n\n");
    double historyReportSeconds = -1;
    for (int c = 0; c < candidates.size(); ++c) {
        const QString file = dir.filePath(candidates.at(c) + QStringLiteral(".pdf"));
        std::vector<qint64> times;
        QStringList last;
        for (int i = 0; i < 3; ++i) {
            last = run(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--child"), candidates.at(c), file})
                       .split(' ');
            if (last.size() < 6 || last.at(0) != QLatin1String("1")) {
                std::printf("%s: failed\n", qPrintable(names.at(c)));
                // The first failed run stops the candidate, and the check below then skips its
                // report.
                break;
            }
            times.push_back(last.at(1).toLongLong());
        }
        if (times.size() < 3)
            continue;
        std::sort(times.begin(), times.end());
        // Only the cairo candidate's median is passed on, for the summary report to print beside
        // its own.
        if (c == 0)
            historyReportSeconds = double(times[1]) / 1000;
        const QString text = run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        const QString info = run(QStringLiteral("pdfinfo"), {file});
        QString pages;
        for (const QString& line : info.split('\n'))
            if (line.startsWith(QLatin1String("Pages:")))
                pages = line.mid(6).trimmed();
        std::printf("%s\n", qPrintable(names.at(c)));
        std::printf("  time             %.3f s (of which the rows %.3f s)\n", double(times[1]) / 1000,
                    last.at(2).toDouble() / 1000);
        std::printf("  peak memory      %.1f MB (+%.1f MB)\n", last.at(4).toDouble() / 1024,
                    (last.at(4).toDouble() - last.at(3).toDouble()) / 1024);
        std::printf("  file size        %.2f MB, %s pages\n", double(QFileInfo(file).size()) / 1e6,
                    qPrintable(pages));
        std::printf("  event pauses     %s\n", qPrintable(last.at(5).trimmed()));
        std::printf("  pdftotext gives back:\n");
        for (const QString& w : wanted) {
            int expected = 0;
            // The expected count covers every channel cell of every row; row 0 holds only column
            // headings, which never equal these texts.
            for (int r = 0; r < table.rowCount(); ++r)
                for (int col = 2; col < table.columnCount(); ++col)
                    expected += table.text(r, col) == w ? 1 : 0;
            // The model name is expected exactly once, from the report header, whatever the table
            // holds.
            if (w == wanted.first())
                expected = 1;
            const int found = int(text.count(w));
            std::printf("    %-12s %6d of %6d  %s\n", qPrintable(w), found, expected,
                        found == expected ? "yes" : "NO");
        }
        std::printf("  pdffonts:\n");
        for (const QString& f : fonts(file))
            std::printf("    %s\n", qPrintable(f));
        std::printf("\n");
    }
    benchSummary(dir.filePath(QStringLiteral("summary.pdf")), historyReportSeconds);
    return 0;
}
