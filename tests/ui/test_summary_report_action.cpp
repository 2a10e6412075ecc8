// The menu's "保存统计报告(pdf文件)" against the simulated logger: refused before anything is
// downloaded, and after a download the report written where the dialog said, fingerprinted with
// the bytes the download brought in, and opened.

#include "../support/logger_downloads.h"
#include "../support/window_bench.h"
#include "ui/history_download.h"
#include "ui/history_export_actions.h"

#include <QAction>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QPushButton>

class TestSummaryReportAction : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void writtenAfterADownload();

private:
    // m_chosen is the name the save-chooser hook returns in place of a dialog; m_opened collects
    // every name passed to the opener hook.
    QTemporaryDir m_dir;
    QString m_chosen;
    QStringList m_opened;
    // These are the hooks in place before the test, kept so that cleanupTestCase can put them
    // back.
    SaveFileChooser m_previousChooser;
    FileOpener m_previousOpener;
};

void TestSummaryReportAction::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The report's text is read with pdftotext, so without it the test fails outright rather than
    // being skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext is missing: scripts/install-deps installs poppler-utils");
    m_previousChooser = setSaveFileChooser([this](QFileDialog&) { return m_chosen; });
    m_previousOpener = setFileOpener([this](const QString& name) { m_opened << name; });
}

void TestSummaryReportAction::cleanupTestCase() {
    setSaveFileChooser(m_previousChooser);
    setFileOpener(m_previousOpener);
}

void TestSummaryReportAction::writtenAfterADownload() {
    WindowBench b(loggerWithRecords(300, false));
    QVERIFY(b.ready());
    auto* action = b.w->findChild<QAction*>(QStringLiteral("summary1"));
    QVERIFY(action);
    m_chosen = m_dir.filePath(QStringLiteral("summary.pdf"));

    // Nothing downloaded yet: nothing to report on, and no dialog.
    action->trigger();
    QCOMPARE(b.messages, QStringList{QStringLiteral("没有已下载的历史数据，请先下载数据")});
    QVERIFY(!QFileInfo::exists(m_chosen));

    b.w->Button16->click();
    // The download is over once the button's caption returns to 下载数据 and both the download and
    // port flags are 0; the wait allows 60 seconds.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return b.w->Button16->text() == QStringLiteral("下载数据") &&
                   b.w->link->state().downloadActive == 0 && b.w->link->state().portOpen == 0;
        },
        60000));
    const QByteArray bytes = b.w->historyDownload->recordBytes();
    QCOMPARE(bytes.size(), 300 * 4); // two channels of two bytes a record

    action->trigger();
    // There is still only one message, so the trigger after the download showed none.
    QCOMPARE(b.messages.size(), 1);
    QCOMPARE(m_opened, QStringList{m_chosen});
    QProcess p;
    // "-" sends the text to standard output. Removing all whitespace keeps the spacing and line
    // breaks from -layout from splitting the expected texts.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), m_chosen, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(60000));
    const QString text =
        QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s+")));
    // The fingerprint is the SHA-256 of the downloaded record bytes in lowercase hex, as toHex
    // writes it; the report must print the same digest.
    const QString sha =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    // 第1页/共 is matched without the page total, so the check holds whatever the page count is.
    for (const QString& expected : {QStringLiteral("历史数据统计报告"), QStringLiteral("记录条数：300"),
                                    QStringLiteral("记录数据SHA-256：") + sha, QStringLiteral("第1页/共")})
        QVERIFY2(text.contains(expected), qPrintable(expected));
}

QTEST_MAIN(TestSummaryReportAction)
#include "test_summary_report_action.moc"
