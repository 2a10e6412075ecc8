// The menu's CSV and PDF exports on the window, with the save dialog and the desktop replaced.

#include "history/history_table_model.h"
#include "history_view/history_grid.h"
#include "ui/form1.h"
#include "ui/history_export_actions.h"
#include "ui/history_pages.h"
#include "ui/message_box.h"

#include <QtTest>
#include <QtWidgets>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

// Each test triggers the window's csv1 or pdf1 action with the save dialog, the file opener and
// the message box replaced by lambdas that record into the fields below, so no dialog appears and
// nothing is opened on the desktop.
class TestHistoryExportActions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void csv_data();
    void csv();
    void pdf_data();
    void pdf();
    void onlyPlainFilesReplaced_data();
    void onlyPlainFilesReplaced();
    void dialogStartsInDocuments_data();
    void dialogStartsInDocuments();

private:
    void fillTable(int records);
    QTemporaryDir m_dir;
    std::unique_ptr<TForm1> m_form;
    QString m_chosen;          // what the operator picks in the dialog ("" = cancel)
    QStringList m_dialogFacts; // how the dialog was prepared
    QString m_dialogFolder;    // where it opened
    QStringList m_opened;
    QStringList m_messages;
    SaveFileChooser m_previousChooser;
    FileOpener m_previousOpener;
    MessageHandler m_previousHandler;
};

// The three replacements are installed once for the whole run, and the ones they replace are kept
// in the m_previous fields.
void TestHistoryExportActions::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The chooser records the proposed file name, the filters joined with ';', the selected filter
    // and the default suffix, plus the folder the dialog would open in, then returns m_chosen as
    // the operator's pick.
    m_previousChooser = setSaveFileChooser([this](QFileDialog& d) {
        const QFileInfo proposed(d.selectedFiles().value(0));
        m_dialogFacts = QStringList{proposed.fileName(), d.nameFilters().join(';'), d.selectedNameFilter(),
                                    d.defaultSuffix()};
        m_dialogFolder = proposed.absolutePath();
        return m_chosen;
    });
    m_previousOpener = setFileOpener([this](const QString& name) { m_opened << name; });
    m_previousHandler = setMessageHandler([this](QWidget*, const QString& text) { m_messages << text; });
}

void TestHistoryExportActions::init() {
    // A fresh window for every test row, so table contents and progress bars from one row cannot
    // carry into the next; the recording lists are cleared for the same reason.
    m_form = std::make_unique<TForm1>(TForm1::Hooks{[] {}, {}, {}, {}});
    m_dialogFacts.clear();
    m_opened.clear();
    m_messages.clear();
}

// Destroying the window here means the next init always starts from a newly built one.
void TestHistoryExportActions::cleanup() {
    m_form.reset();
}

// Fills a two-channel table whose row 0 is the heading and rows 1 to records are data, hence
// records + 1 rows; with records = 2 the times are 14:01:09 and 14:02:09, and record 1's channel 1
// holds an event text instead of a number.
void TestHistoryExportActions::fillTable(int records) {
    DeviceStatus& s = m_form->deviceStatus();
    s.model = QByteArray("KV-TH2\0\0\0\0", 10);
    s.channelCount = 2;
    s.channels[0].kind = 1;
    s.channels[0].unit = 1;
    s.channels[1].kind = 2;
    s.channels[1].unit = 2;
    QVector<QStringList> cols{
        {""}, {QStringLiteral("时间")}, {QStringLiteral("1温度<℃>")}, {QStringLiteral("2湿度<%RH>")}};
    for (int r = 1; r <= records; ++r) {
        cols[0] << QString::number(r);
        // r % 60 keeps the minute in 00..59; the 30-record PDF rows use minutes 01..30.
        cols[1] << QStringLiteral("2013-05-07_14:%1:09").arg(r % 60, 2, 10, QLatin1Char('0'));
        cols[2] << (r == 1 ? QStringLiteral("开机") : QStringLiteral("25.3"));
        cols[3] << QStringLiteral("60.1");
    }
    m_form->historyTablePage->StringGrid2->table()->setColumns(cols, records + 1);
}

void TestHistoryExportActions::csv_data() {
    QTest::addColumn<QString>("name");  // chosen in the dialog; "" = cancelled
    QTest::addColumn<bool>("existing"); // a longer file of that name is already there
    QTest::addColumn<bool>("written");
    QTest::newRow("csv") << "a.csv" << false << true;
    QTest::newRow("txt, same content") << "a.txt" << false << true;
    QTest::newRow("replaces a longer file") << "old.csv" << true << true;
    QTest::newRow("directory missing") << "missing/a.csv" << false << false;
    QTest::newRow("cancelled") << "" << false << false;
}

void TestHistoryExportActions::csv() {
    QFETCH(QString, name);
    QFETCH(bool, existing);
    QFETCH(bool, written);
    fillTable(2);
    // An empty name gives a null path, which the chooser returns as a cancel.
    const QString path = name.isEmpty() ? QString() : m_dir.filePath(name);
    // The old file is 4096 bytes, longer than any export here, so an export that did not truncate
    // would leave 'x' bytes behind and fail the endsWith check.
    if (existing) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4096, 'x'));
    }
    m_chosen = path;
    m_form->csv1->trigger();

    // The dialog facts are the same in every row, cancel included, because the dialog is prepared
    // before the pick is returned.
    QCOMPARE(m_dialogFacts,
             (QStringList{"1.csv", "csv文件 (*.csv);txt文件 (*.txt)", "csv文件 (*.csv)", "csv"}));
    // A cancel ends silently, while a chosen path in a missing directory gives exactly one failure
    // message; neither opens a file.
    if (!written) {
        QCOMPARE(m_opened, QStringList());
        QCOMPARE(m_messages, name.isEmpty() ? QStringList() : QStringList{"打开失败！！！"});
        return;
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Heading in GBK ("时间" = CA B1 BC E4), the first record's event text ("开机" = BF AA BB FA).
    QVERIFY(
        bytes.startsWith(QByteArray::fromHex("2ccab1bce42c31cec2b6c83ca1e63e2c32caaab6c83c2552483e0d0a")));
    // The trailing "\r\n\r\n" means an empty line follows the last record.
    QVERIFY(bytes.endsWith(QByteArray("\r\n1,2013-05-07_14:01:09,") + QByteArray::fromHex("bfaabbfa") +
                           ",60.1\r\n2,2013-05-07_14:02:09,25.3,60.1\r\n\r\n"));
    QCOMPARE(m_opened, QStringList{path});
    QCOMPARE(m_messages, QStringList());
}

void TestHistoryExportActions::pdf_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("written");
    QTest::newRow("report") << "r.pdf" << 30 << true;
    // Zero records still produces a PDF, holding the heading only.
    QTest::newRow("heading row only") << "h.pdf" << 0 << true;
    QTest::newRow("directory missing") << "missing/r.pdf" << 30 << false;
    QTest::newRow("cancelled") << "" << 30 << false;
}

void TestHistoryExportActions::pdf() {
    QFETCH(QString, name);
    QFETCH(int, records);
    QFETCH(bool, written);
    fillTable(records);
    const QString path = name.isEmpty() ? QString() : m_dir.filePath(name);
    m_chosen = path;
    m_form->pdf1->trigger();

    QCOMPARE(m_dialogFacts, (QStringList{"1.pdf", "pdf文件 (*.pdf)", "pdf文件 (*.pdf)", "pdf"}));
    if (!written) {
        QCOMPARE(m_opened, QStringList());
        QCOMPARE(m_messages, name.isEmpty() ? QStringList() : QStringList{"打开失败！！！"});
        return;
    }
    QCOMPARE(m_opened, QStringList{path});
    QCOMPARE(m_messages, QStringList());
    // Both progress bars end full, at maximum = records; with 0 records both are 0.
    for (QProgressBar* bar : {m_form->ProgressBar1, m_form->ProgressBar2}) {
        QCOMPARE(bar->maximum(), records);
        QCOMPARE(bar->value(), records);
    }
    // Needs pdftotext on the PATH; the "-" argument sends the extracted text to standard output.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(text.contains(QLatin1String("Ch1:Temp<C>,__Ch2:Humi<%RH>")), qPrintable(text));
    // The first record's row appears only when records exist, so comparing with records > 0 also
    // covers the heading-only row.
    QCOMPARE(text.contains(QStringLiteral("2013-05-07_14:01:09______开机______60.1")), records > 0);
}

// Eight rows: a plain file, a directory, a pipe and a link to a pipe already under the chosen
// name, once for CSV and once for PDF.
void TestHistoryExportActions::onlyPlainFilesReplaced_data() {
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<QString>("kind"); // what is already there under the chosen name
    QTest::addColumn<bool>("written");
    for (const bool pdf : {false, true}) {
        const char* format = pdf ? "pdf" : "csv";
        QTest::addRow("%s over a plain file", format) << pdf << "file" << true;
        QTest::addRow("%s over a directory", format) << pdf << "directory" << false;
        QTest::addRow("%s over a pipe", format) << pdf << "fifo" << false;
        QTest::addRow("%s over a link to a pipe", format) << pdf << "link to fifo" << false;
    }
}

void TestHistoryExportActions::onlyPlainFilesReplaced() {
    QFETCH(bool, pdf);
    QFETCH(QString, kind);
    QFETCH(bool, written);
    fillTable(2);
    // A private directory per row, so the entry list compared at the end holds only what this row
    // made.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("target"));
    const auto makeFifo = [](const QString& name) {
        return ::mkfifo(QFile::encodeName(name).constData(), 0600) == 0;
    };
    if (kind == QLatin1String("file")) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    } else if (kind == QLatin1String("directory")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("target")));
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(makeFifo(path));
    } else {
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        QVERIFY(makeFifo(fifo));
        // The link case puts a symlink named target beside the fifo it points to, so anything
        // following the link reaches a pipe.
        QVERIFY(QFile::link(fifo, path));
    }
    // QDir::System is needed for the fifo and a link to it to appear in the listing at all.
    const auto entries = [&] {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    };
    const QStringList entriesBefore = entries();
    // lstat rather than stat records the link itself; matching mode and inode afterwards show the
    // entry was neither replaced nor followed.
    struct stat before {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);

    m_chosen = path;
    (pdf ? m_form->pdf1 : m_form->csv1)->trigger();

    if (written) {
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(m_opened, QStringList{path});
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A CSV starts with a comma because the heading cell of the row-number column is empty.
        QVERIFY(f.readAll().startsWith(pdf ? QByteArray("%PDF") : QByteArray(",")));
        return;
    }
    QCOMPARE(m_messages,
             QStringList{QStringLiteral("“%1”不是普通文件，不能保存到这里，请另选文件名").arg(path)});
    QCOMPARE(m_opened, QStringList());
    // Left as it was: the same kind of thing with the same inode, and nothing new beside it.
    struct stat after {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(entries(), entriesBefore);
}

void TestHistoryExportActions::dialogStartsInDocuments_data() {
    QTest::addColumn<bool>("documentsFolder"); // the home has one
    QTest::newRow("home with a documents folder") << true;
    QTest::newRow("home without one") << false;
}

// HOME and XDG_CONFIG_HOME point at a temporary home for this row; the scope guard puts them back,
// unsetting XDG_CONFIG_HOME when it was unset before, which isNull tells apart from empty.
void TestHistoryExportActions::dialogStartsInDocuments() {
    QFETCH(bool, documentsFolder);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The desktop's own folder names are read from the home's configuration, which is empty here.
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    // Whatever Documents path QStandardPaths derives, the test only relies on it lying inside the
    // temporary home.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY(documents.startsWith(home.path()));
    if (documentsFolder)
        QVERIFY(QDir().mkpath(documents));
    // Without a Documents folder the dialog is expected to open in the home itself.
    const QString expected = documentsFolder ? documents : home.path();

    // The window is rebuilt after the environment change, so it is created with the temporary home
    // in place.
    m_form = std::make_unique<TForm1>(TForm1::Hooks{[] {}, {}, {}, {}});
    // An empty pick cancels both dialogs, so nothing is written and only the folder and the
    // proposed name are checked.
    m_chosen.clear();
    m_form->csv1->trigger();
    QCOMPARE(m_dialogFolder, expected);
    QCOMPARE(m_dialogFacts.value(0), QStringLiteral("1.csv"));
    m_form->pdf1->trigger();
    QCOMPARE(m_dialogFolder, expected);
    QCOMPARE(m_dialogFacts.value(0), QStringLiteral("1.pdf"));
}

QTEST_MAIN(TestHistoryExportActions)
#include "test_history_export.moc"
