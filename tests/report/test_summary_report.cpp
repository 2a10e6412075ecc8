// The summary report of a small download read back with poppler-utils: the instrument and its
// statistics, every page's foot (its number of the whole, and the fingerprint sha256sum gives for
// the record bytes), the curve drawn as lines with the limits dashed, and the records.

#include "core/gbk_text.h"
#include "history/download_codec.h"
#include "report/summary_report.h"

#include <QtTest>

namespace {

QString tool(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed>").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdftotext puts blanks where it sees gaps, more or fewer than were drawn: texts are compared
// without them.
QString unspaced(QString s) {
    return s.remove(QRegularExpression(QStringLiteral("\\s+")));
}

#define VERIFY_ON_PAGE(page, expected)                                                                       \
    QVERIFY2(unspaced(page).contains(unspaced(expected)),                                                    \
             qPrintable(QString(expected) + QStringLiteral("\nnot on the page\n") + (page).right(3000)))

// Tenths of ℃ on channel 1, one record a minute from 2013-05-07 14:01: above 8.0 at records 3
// and 4, below 2.0 at records 7 and 8.
const QVector<qint32> Temperatures{50, 55, 60, 85, 90, 70, 65, 10, 15, 60, 62, 64};

DeviceStatus twoChannels() {
    DeviceStatus s;
    s.model = gbkField(QStringLiteral("温度记录仪"), 10);
    s.serialNumber = "1305070001";
    s.title = gbkField(QStringLiteral("冷库三号"), 20);
    s.userName = gbkField(QStringLiteral("张工"), 20);
    s.firmwareText = QStringLiteral("3.21");
    s.recordInterval = 60;
    s.capacity = 1000;
    s.startTime = {13, 5, 7, 14, 0, 0};
    s.channelCount = 2;
    s.channels[0] = {20, 80, 1, -400, 800, 1, 1, 2}; // temperature, alarm on 2.0 … 8.0
    s.channels[1] = {0, 1000, 0, 0, 1000, 2, 2, 2};  // humidity, alarm off
    return s;
}

// The record bytes as the logger sends them: two values a record, low byte first.
QByteArray recordBytes() {
    QByteArray bytes;
    for (int j = 0; j < Temperatures.size(); ++j)
        for (const qint32 v : {Temperatures.at(j), 600 + j}) {
            bytes.append(char(v & 0xff));
            bytes.append(char(v >> 8));
        }
    return bytes;
}

} // namespace

class TestSummaryReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pagesOfADownload();
    void unwritableFile();

private:
    QTemporaryDir m_dir;
    HistoryStore m_store;
    DeviceStatus m_status = twoChannels();
    SummaryReportContent m_content;
};

void TestSummaryReport::initTestCase() {
    QVERIFY(m_dir.isValid());
    for (const char* program : {"pdftotext", "pdfinfo", "pdftocairo", "pdfimages", "sha256sum"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is missing").arg(QLatin1String(program))));
    // The download as the codec stores it: one packet of twelve records.
    const int n = int(Temperatures.size());
    QVERIFY(storeDownloadInfo(m_store, {1, quint32(n), 4, quint16(n), quint32(n)}, m_status).accepted);
    const QByteArray bytes = recordBytes();
    QVERIFY(storeDownloadPacket(m_store, {0, int(bytes.size()) + 4, bytes}, m_status).last);
    m_content = summaryReportContent(m_store, m_status, bytes, QDateTime(QDate(2024, 3, 5), QTime(9, 30, 15)),
                                     {0x0000ff, 0xff0000});
    QVERIFY(m_content.refusal.isEmpty());
}

void TestSummaryReport::pagesOfADownload() {
    const QString file = m_dir.filePath(QStringLiteral("summary.pdf"));
    QVERIFY(writeSummaryReportFile(file, m_content));

    const QString info = tool(QStringLiteral("pdfinfo"), {file});
    const QRegularExpressionMatch pagesLine =
        QRegularExpression(QStringLiteral("Pages: +(\\d+)")).match(info);
    QVERIFY2(pagesLine.hasMatch(), qPrintable(info));
    const int pages = pagesLine.captured(1).toInt();
    QCOMPARE(pages, 3); // the summary, the curve, twelve records

    const QString sha = tool(QStringLiteral("sha256sum"), {}, recordBytes()).section(u' ', 0, 0);
    QCOMPARE(sha.size(), 64);
    QStringList text; // page by page, as laid out
    for (int p = 1; p <= pages; ++p) {
        text << (tool(QStringLiteral("pdftotext"),
                      {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(p),
                       QStringLiteral("-l"), QString::number(p), file, QStringLiteral("-")}));
        for (const QString& foot :
             {QStringLiteral("第 %1 页 / 共 %2 页").arg(p).arg(pages),
              QStringLiteral("记录数据SHA-256：") + sha, QStringLiteral("报告生成时间：2024-03-05 09:30:15")})
            VERIFY_ON_PAGE(text.last(), foot);
    }

    // Page 1: the instrument, the period, the statistics, the excursions and the signatures.
    for (const QString& expected :
         {QStringLiteral("型号： 温度记录仪"), QStringLiteral("SN号： 1305070001"),
          QStringLiteral("标题： 冷库三号"), QStringLiteral("用户名： 张工"),
          QStringLiteral("固件版本： 3.21"),
          QStringLiteral("记录时段： 2013-05-07_14:01:00 至 2013-05-07_14:12:00"),
          QStringLiteral("记录间隔： 1分0秒"), QStringLiteral("记录条数： 12"),
          // channel 1: minimum 1.0 at 14:08, maximum 9.0 at 14:05, mean 686 / 12, limits, time
          // beyond them and the number of runs; channel 2 has its alarm off.
          QStringLiteral("1.0"), QStringLiteral("(2013-05-07_14:08:00)"), QStringLiteral("9.0"),
          QStringLiteral("(2013-05-07_14:05:00)"), QStringLiteral("5.7"), QStringLiteral("2.0 / 8.0"),
          QStringLiteral("2分0秒 2分0秒 2"), QStringLiteral("未开启"),
          QStringLiteral("超上限 2013-05-07_14:04:00 2013-05-07_14:06:00 2分0秒 9.0"),
          QStringLiteral("超下限 2013-05-07_14:08:00 2013-05-07_14:10:00 2分0秒 1.0"),
          QStringLiteral("操作员："), QStringLiteral("审核人："), QStringLiteral("日期：")})
        VERIFY_ON_PAGE(text.at(0), expected);

    // Page 2: the curve's axes and legend in text; the curve itself drawn as lines, no picture.
    for (const QString& expected :
         {QStringLiteral("历史曲线"), QStringLiteral("2013-05-07"), QStringLiteral("14:04:00"),
          QStringLiteral("下限/上限 2.0 / 8.0"), QStringLiteral("报警未开启")})
        VERIFY_ON_PAGE(text.at(1), expected);
    const QStringList images =
        tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file}).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(images.size(), 2); // the list's heading alone
    const QString svg = m_dir.filePath(QStringLiteral("curve.svg"));
    tool(QStringLiteral("pdftocairo"), {QStringLiteral("-svg"), QStringLiteral("-f"), QStringLiteral("2"),
                                        QStringLiteral("-l"), QStringLiteral("2"), file, svg});
    QFile svgFile(svg);
    QVERIFY(svgFile.open(QIODevice::ReadOnly));
    const QString drawing = QString::fromUtf8(svgFile.readAll());
    QVERIFY(!drawing.contains(QStringLiteral("<image")));
    // Channel 1 in blue: its curve solid, its two limits dashed; channel 2 in red, solid only.
    const QRegularExpression bluePath(
        QStringLiteral("<path style=\"[^\"]*stroke:rgb\\(0%,0%,100%\\)[^\"]*\""));
    const QRegularExpression redPath(
        QStringLiteral("<path style=\"[^\"]*stroke:rgb\\(100%,0%,0%\\)[^\"]*\""));
    int blueSolid = 0, blueDashed = 0, redDashed = 0, red = 0;
    for (auto it = bluePath.globalMatch(drawing); it.hasNext();)
        ++(it.next().captured().contains(QStringLiteral("stroke-dasharray")) ? blueDashed : blueSolid);
    for (auto it = redPath.globalMatch(drawing); it.hasNext();) {
        ++red;
        redDashed += it.next().captured().contains(QStringLiteral("stroke-dasharray")) ? 1 : 0;
    }
    QVERIFY2(blueSolid >= 1 && blueDashed >= 1 && red >= 1 && redDashed == 0,
             qPrintable(QStringLiteral("blue %1 solid %2 dashed, red %3 of which %4 dashed")
                            .arg(blueSolid)
                            .arg(blueDashed)
                            .arg(red)
                            .arg(redDashed)));

    // Page 3: the records as the table shows them.
    for (const QString& expected :
         {QStringLiteral("时间 1温度<℃> 2湿度<%RH>"), QStringLiteral("1 2013-05-07_14:01:00 5.0 60.0"),
          QStringLiteral("12 2013-05-07_14:12:00 6.4 61.1")})
        VERIFY_ON_PAGE(text.at(2), expected);
}

void TestSummaryReport::unwritableFile() {
    const QString file = m_dir.filePath(QStringLiteral("no/such/folder/summary.pdf"));
    QVERIFY(!writeSummaryReportFile(file, m_content));
    QVERIFY(!QFileInfo::exists(file));
}

QTEST_MAIN(TestSummaryReport)
#include "test_summary_report.moc"
