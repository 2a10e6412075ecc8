// The report read back with poppler-utils, as a viewer sees it: page size, the texts (Chinese
// included) where they belong, and the fonts embedded.

#include "core/gbk_text.h"
#include "report/pdf_report.h"

#include <QtTest>

namespace {

// Runs a poppler tool for up to 60 s and returns its standard output as UTF-8. A timeout or a
// non-zero exit gives a "<program failed>" text instead, so the later text checks fail with it in
// view.
QString tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed>").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Even indexes get kind and unit 1 and odd ones get 2. The expected text shows these as Temp<C>
// for Ch1, Ch3 and Ch5 and Humi<%RH> for Ch2 and Ch4.
DeviceStatus fiveChannels() {
    DeviceStatus s;
    s.model = gbkField(QStringLiteral("温度记录仪"), 10);
    s.serialNumber = "1305070001";
    s.channelCount = 5;
    for (int k = 0; k < 5; ++k) {
        s.channels[k].kind = k % 2 ? 2 : 1;
        s.channels[k].unit = k % 2 ? 2 : 1;
    }
    return s;
}

// n records of five channels; every 7th record starts with an event text.
HistoryTableModel* table(int n, QObject* parent) {
    auto* t = new HistoryTableModel(parent);
    // Seven columns: record number, time and five channels. Row 0 holds the headings, with an
    // empty one over the numbers.
    QVector<QStringList> cols(7);
    cols[0] << QString();
    cols[1] << QStringLiteral("时间");
    for (int k = 0; k < 5; ++k)
        cols[2 + k] << QString::number(k + 1);
    for (int r = 1; r <= n; ++r) {
        cols[0] << QString::number(r);
        // The hour is r / 60 and the minute r % 60, with the seconds fixed at 09. For example, r =
        // 7 gives 2013-05-07_00:07:09 and r = 200 gives 2013-05-07_03:20:09.
        cols[1] << QStringLiteral("2013-05-07_%1:%2:09")
                       .arg(r / 60, 2, 10, QLatin1Char('0'))
                       .arg(r % 60, 2, 10, QLatin1Char('0'));
        cols[2] << (r % 7 == 0 ? QStringLiteral("开机") : QStringLiteral("25.3"));
        cols[3] << (r % 7 == 0 ? QStringLiteral("一号门开") : QStringLiteral("60.1"));
        for (int k = 2; k < 5; ++k)
            cols[2 + k] << QString::number(r * 10 + k);
    }
    // The row count includes the heading row, so n records make n + 1 rows.
    t->setColumns(cols, n + 1);
    return t;
}

struct Word {
    double xMin, yMin, xMax, yMax;
    QString text;
};

// pdftotext -bbox: every word with its box, page by page.
QList<QList<Word>> words(const QString& file) {
    QList<QList<Word>> pages;
    const QString html =
        tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    // Captures the four corners and the text of each word from pdftotext's HTML output. Being
    // static, it is compiled once.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // The piece before the first "<page" is the document head and is dropped; each piece after it
    // is one page.
    for (const QString& page : html.split(QStringLiteral("<page")).mid(1)) {
        QList<Word> list;
        for (auto it = word.globalMatch(page); it.hasNext();) {
            const auto m = it.next();
            list.append({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble(), m.captured(5)});
        }
        pages.append(list);
    }
    return pages;
}

} // namespace

class TestPdfReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void smallReport();
    void rowsContinueOverPages();
    void wideCellWraps();
    void twoReportsAreIndependent();
    void unwritableFile();

private:
    // Gives the path on success and an empty string on failure, which the tests check with
    // isEmpty().
    QString write(const QString& name, const ReportContent& content) {
        const QString file = m_dir.filePath(name);
        return writePdfReportFile(file, content) ? file : QString();
    }
    QTemporaryDir m_dir;
};

void TestPdfReport::initTestCase() {
    QVERIFY(m_dir.isValid());
    // A missing pdftotext fails the whole run rather than skipping the checks.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext is missing: scripts/install-deps installs poppler-utils");
}

void TestPdfReport::smallReport() {
    const DeviceStatus status = fiveChannels();
    HistoryTableModel* t = table(7, this);
    const QString file =
        write(QStringLiteral("small.pdf"), {reportHeaderRows(status), reportDataRows(*t, status)});
    QVERIFY(!file.isEmpty());

    const QString info = tool(QStringLiteral("pdfinfo"), {file});
    // 595 x 842 points is A4.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size: +595 x 842 pts"))),
             qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages: +1\\n"))), qPrintable(info));

    // Laid out as on the page; the gap between a label and its value counts as one blank.
    const QString text =
        tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")})
            .replace(QRegularExpression(QStringLiteral(" +")), QStringLiteral(" "));
    for (const QString& expected :
         {QStringLiteral("---Model: 温度记录仪"), QStringLiteral("-------SN: 1305070001"),
          QStringLiteral("Channel: Ch1:Temp<C>,__Ch2:Humi<%RH>,__Ch3:Temp<C>,__Ch4:Humi<%RH>"),
          QStringLiteral("Channel: Ch5:Temp<C>"),
          QStringLiteral("______________Date______Ch1______Ch2______Ch3"),
          QStringLiteral("2013-05-07_00:01:09______25.3______60.1______12______13______14"),
          QStringLiteral("2013-05-07_00:07:09______开机______一号门开______72______73______74")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral("\nnot in\n") + text));

    // Every font is embedded (a viewer without Noto CJK still shows the Chinese) and subset.
    const QStringList fonts = tool(QStringLiteral("pdffonts"), {file}).split('\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY(fonts.size() >= 2);
    for (const QString& row : fonts) {
        const QStringList f = row.split(' ', Qt::SkipEmptyParts);
        // The name and type columns can hold blanks, so fields are counted from the right. The
        // last two are the object number and generation, and before them come uni, sub and emb.
        QVERIFY2(f.size() >= 7 && f.at(f.size() - 5) == "yes" && f.at(f.size() - 4) == "yes" &&
                     f.at(f.size() - 3) == "yes",
                 qPrintable(row)); // emb, sub, uni
    }
}

void TestPdfReport::rowsContinueOverPages() {
    const DeviceStatus status = fiveChannels();
    const int records = 200;
    HistoryTableModel* t = table(records, this);
    const QString file =
        write(QStringLiteral("pages.pdf"), {reportHeaderRows(status), reportDataRows(*t, status)});
    QVERIFY(!file.isEmpty());
    const QList<QList<Word>> pages = words(file);
    QVERIFY2(pages.size() > 2, "200 rows take more than two pages");
    // Each record's time once, in order, on a page inside the 5 mm margins.
    QStringList times;
    for (const QList<Word>& page : pages)
        for (const Word& w : page) {
            // The CJK font's line box is a little taller than the serif's that sizes the rows.
            QVERIFY2(w.xMin >= 14 && w.xMax <= 595 - 14 && w.yMin >= 14 - 1 && w.yMax <= 842 - 14,
                     qPrintable(w.text));
            if (w.text.startsWith(QLatin1String("2013-05-07_")))
                times << w.text.left(19);
        }
    QCOMPARE(times.size(), records);
    for (int r = 1; r <= records; ++r)
        QCOMPARE(times.at(r - 1), t->text(r, 1));
    // The header and the heading row are on the first page only.
    for (int p = 1; p < pages.size(); ++p)
        for (const Word& w : pages.at(p))
            QVERIFY(!w.text.contains(QLatin1String("Model")) && !w.text.contains(QLatin1String("Date")));
}

void TestPdfReport::wideCellWraps() {
    // A cell wider than its column goes on over more lines rather than off the page.
    QString wide;
    // Twelve copies of a label with underscores make one cell far wider than its column.
    for (int k = 0; k < 12; ++k)
        wide += QStringLiteral("______一号门开%1").arg(k);
    const QString file = write(QStringLiteral("wide.pdf"),
                               {{}, {{QString(), QStringLiteral("heading")}, {QStringLiteral("1"), wide}}});
    QVERIFY(!file.isEmpty());
    QString all;
    for (const Word& w : words(file).value(0)) {
        QVERIFY2(w.xMax <= 595 - 14, qPrintable(w.text));
        all += w.text;
    }
    // Joining every word on the page must give back the whole cell in order, which shows the
    // wrapping lost and repeated nothing.
    QVERIFY2(all.contains(wide.remove(QLatin1Char(' '))), qPrintable(all));
}

void TestPdfReport::twoReportsAreIndependent() {
    DeviceStatus a = fiveChannels();
    DeviceStatus b = fiveChannels();
    // A plain ASCII model and a single channel, so any text carried over from the first report
    // would show.
    b.model = "KV-SECOND";
    b.channelCount = 1;
    HistoryTableModel* t = table(3, this);
    const QString first = write(QStringLiteral("a.pdf"), {reportHeaderRows(a), reportDataRows(*t, a)});
    const QString second = write(QStringLiteral("b.pdf"), {reportHeaderRows(b), reportDataRows(*t, b)});
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    const QString textA = tool(QStringLiteral("pdftotext"), {first, QStringLiteral("-")});
    const QString textB = tool(QStringLiteral("pdftotext"), {second, QStringLiteral("-")});
    QVERIFY(textA.contains(QStringLiteral("温度记录仪")) && !textA.contains(QLatin1String("KV-SECOND")));
    QVERIFY(textB.contains(QLatin1String("KV-SECOND")) && !textB.contains(QStringLiteral("温度记录仪")));
    // With one channel the second report must have no Ch2.
    QVERIFY(textA.contains(QLatin1String("Ch5")) && !textB.contains(QLatin1String("Ch2")));
}

void TestPdfReport::unwritableFile() {
    // A missing parent directory makes the write fail, and the directory is not created.
    QVERIFY(!writePdfReportFile(m_dir.filePath(QStringLiteral("missing/dir/x.pdf")), {}));
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("missing"))));
    // A disk that fills up while the document is written is a failure, not a short report.
    QFile full(QStringLiteral("/dev/full"));
    QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QVERIFY(!writePdfReport(full, {{}, {{QString(), QStringLiteral("heading")}}}));
}

QTEST_GUILESS_MAIN(TestPdfReport)
#include "test_pdf_report.moc"
