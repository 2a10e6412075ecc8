// korvel-cli as it is run: the built program against the simulated instrument, over a
// pseudo-terminal (its own demo, or a simulator in this process) and over TCP; how each way of
// ending shows in its exit code; and the bytes it puts on the line and in its files against the
// window's for the same download.

#include "../support/logger_downloads.h"
#include "../support/window_bench.h"
#include "history/history_export.h"
#include "history_view/history_grid.h"
#include "ui/history_pages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Two minutes: the limit for each program run, for waiting on the window's download and for each
// pdftotext call.
constexpr int RunMs = 120000;

struct Run {
    // Stays -1 when the run timed out or crashed, since finish then returns the Run untouched with
    // empty output.
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// The downloads the program keeps go here, never into the user's data folder.
const QTemporaryDir& dataHome() {
    // A function-local static: made on the first call, shared by every run in this process and
    // removed when the process ends.
    static const QTemporaryDir dir;
    return dir;
}

void start(QProcess& p, const QStringList& args, const QString& folder) {
    // Relative file names given to the program land in this folder.
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL=C gives the program the C locale whatever the machine uses, and XDG_DATA_HOME moves
    // its data folder into dataHome().
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome().path());
    p.setProcessEnvironment(env);
    // KORVEL_CLI is a string macro naming the built program.
    p.start(QStringLiteral(KORVEL_CLI), args);
}

Run finish(QProcess& p) {
    Run r;
    // A timeout or a crash leaves the output unread; the default Run then makes every later
    // exit-code comparison fail.
    if (!p.waitForFinished(RunMs) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Commands that write no files run in the system's temporary folder by default.
Run run(const QStringList& args, const QString& folder = QDir::tempPath()) {
    QProcess p;
    start(p, args, folder);
    return finish(p);
}

QByteArray fileBytes(const QString& name) {
    QFile f(name);
    // Empty when the file cannot be opened, so a missing file compares equal only to an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entries(const QString& folder) {
    // Every entry but . and .., files and folders alike, so a test can prove that nothing was left
    // behind.
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
}

// The requests from the first download announcement on, as bytes.
QList<QByteArray> downloadRequests(const Simulator& sim) {
    QList<QByteArray> out;
    bool started = false;
    for (const SimRequest& r : sim.requests()) {
        // A byte of 0x11 at index 2 marks the announcement. Once started is set it stays set, so
        // every later request is kept whatever its byte, while earlier ones such as the connect
        // are dropped.
        started = started || (r.bytes.size() > 2 && quint8(r.bytes.at(2)) == 0x11);
        if (started)
            out << r.bytes;
    }
    return out;
}

// Where the simulator in this process listens, as the program names the line.
QStringList lineOf(Simulator& sim, bool tcp) {
    if (tcp)
        return {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort())};
    return {QStringLiteral("--port"), sim.ptyName()};
}

bool startLine(Simulator& sim, bool tcp) {
    return tcp ? sim.startTcpServer() : sim.startPty();
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT
private slots:
    void demoCommands_data();
    void demoCommands();
    void overEitherLine_data();
    void overEitherLine();
    void noAnswer();
    void refusedAnnouncement();
    void unwritableFile_data();
    void unwritableFile();
    void interrupted();
    void sameAsTheWindow();
    void keptAndExported();
};

void TestCli::demoCommands_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("says"); // on standard output
    QTest::newRow("ports") << QStringList{"--demo", "ports"} << "pts/";
    QTest::newRow("info") << QStringList{"--demo", "info"} << "Model: L99-2";
    QTest::newRow("info as JSON") << QStringList{"--demo", "info", "--json"} << "\"battery_percent\":80";
    // The says column is matched as a substring, so an empty one passes on any output; sync-clock
    // is checked by its exit code alone.
    QTest::newRow("sync-clock") << QStringList{"--demo", "sync-clock"} << "";
    // The decoded card frame of the default broadcast, and with --hex its bytes.
    QTest::newRow("monitor") << QStringList{"--demo=receiver", "monitor", "--seconds", "3", "--hex"}
                             << "A0：D=  7，T=23.5，H=51.2";
    // "-" sends the download's JSON to standard output, where a record numbered 1 must appear.
    QTest::newRow("download to standard output")
        << QStringList{"--demo=transmitter", "download", "--json", "-"} << "{\"n\":1,";
}

void TestCli::demoCommands() {
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    const Run r = run(args);
    QVERIFY2(r.exitCode == 0, qPrintable(QString::number(r.exitCode) + u' ' + r.err));
    QVERIFY2(QString::fromUtf8(r.out).contains(says), r.out.left(2000).constData());
    // With --json, every output line must parse as one JSON object on its own.
    if (args.contains(QStringLiteral("--json")))
        for (const QByteArray& line : r.out.trimmed().split('\n'))
            QVERIFY2(QJsonDocument::fromJson(line).isObject(), line.constData());
}

void TestCli::overEitherLine_data() {
    QTest::addColumn<bool>("tcp");
    QTest::newRow("pseudo-terminal") << false;
    QTest::newRow("TCP") << true;
}

void TestCli::overEitherLine() {
    QFETCH(bool, tcp);
    QTemporaryDir here;
    Simulator sim(loggerWithRecords(600, true));
    // One simulator serves all three runs, so its request log spans them.
    QVERIFY(startLine(sim, tcp));
    const QStringList line = lineOf(sim, tcp);

    Run r = run(QStringList{"info", "--json"} + line);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QJsonDocument::fromJson(r.out).object().value("records").toInt(), 600);

    r = run(QStringList{"sync-clock"} + line);
    QCOMPARE(r.exitCode, 0);
    // Requests are numbered from 1, so requestCount() is the last one: the one sync-clock sent.
    QCOMPARE(quint8(sim.request(sim.requestCount()).bytes.at(2)), quint8(0x1a));

    r = run(QStringList{"download", "--json", "h.json", "--csv", "h.csv"} + line, here.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QList<QByteArray> json = fileBytes(here.filePath("h.json")).trimmed().split('\n');
    // One header line, then one line per record.
    QCOMPARE(json.size(), 1 + 600);
    QCOMPARE(QJsonDocument::fromJson(json.first()).object().value("records").toInt(), 600);
    const SimProfile p = sim.state();
    const QJsonArray last = QJsonDocument::fromJson(json.last()).object().value("ch").toArray();
    // Channel 0 comes out in tenths here: the last record's value times ten, rounded, is the
    // simulator's raw number.
    QCOMPARE(qRound(last.at(0).toDouble() * 10), p.records.last()[0]);
    // The 600 records plus two more lines, each ended by CRLF.
    QCOMPARE(fileBytes(here.filePath("h.csv")).count("\r\n"), 600 + 2);
}

void TestCli::noAnswer() {
    Simulator sim;
    QVERIFY(sim.startPty());
    sim.injectFault(SimFault::next(SimFault::Kind::Silence, 1000));
    // With --timeout 200, each try goes unanswered; the program gives up with exit 3 and prints
    // nothing on standard output.
    const Run r = run({"info", "--port", sim.ptyName(), "--timeout", "200"});
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.err.contains(QStringLiteral("No answer")), qPrintable(r.err));
    QCOMPARE(sim.requestCount(), 3); // the connect and its two resends
    QCOMPARE(r.out, QByteArray());
}

void TestCli::refusedAnnouncement() {
    QTemporaryDir here;
    Simulator sim(SimProfile::byName(QStringLiteral("transmitter")));
    QVERIFY(sim.startPty());
    // The connect, then the announcement, which the transmitter refuses.
    sim.injectFault(SimFault::atRequestNumber(2, SimFault::Kind::Exception));
    const Run r = run({"download", "--port", sim.ptyName(), "--csv", "h.csv"}, here.path());
    // Exit 4 after only the two requests, and no CSV file is started.
    QCOMPARE(r.exitCode, 4);
    QVERIFY2(r.err.contains(QStringLiteral("refused")), qPrintable(r.err));
    QCOMPARE(sim.requestCount(), 2);
    QCOMPARE(entries(here.path()), QStringList{});
}

void TestCli::unwritableFile_data() {
    QTest::addColumn<QStringList>("files");
    // Each row writes two files, and only the second can't be made. "taken" exists as a folder in
    // both rows but is named only in the second.
    QTest::newRow("no such folder") << QStringList{"--csv", "h.csv", "--pdf", "missing/h.pdf"};
    QTest::newRow("a folder in the way") << QStringList{"--json", "h.json", "--csv", "taken"};
}

void TestCli::unwritableFile() {
    QFETCH(QStringList, files);
    QTemporaryDir here;
    QVERIFY(QDir(here.path()).mkdir(QStringLiteral("taken")));
    const Run r = run(QStringList{"--demo=transmitter", "download"} + files, here.path());
    QCOMPARE(r.exitCode, 5);
    // Not one of the files, not even the one that could have been written.
    QCOMPARE(entries(here.path()), QStringList{QStringLiteral("taken")});
}

void TestCli::interrupted() {
    QTemporaryDir here;
    Simulator sim(loggerWithRecords(3000, false)); // twelve packets at 9600 baud
    QVERIFY(sim.startPty());
    QProcess p;
    start(p, {"download", "--port", sim.ptyName(), "--csv", "h.csv", "--json", "h.json"}, here.path());
    // The program is stopped only once three packets have been asked for, so it is cut off in the
    // middle of the download.
    QTRY_VERIFY_WITH_TIMEOUT(packetsAsked(sim).size() >= 3, RunMs);
    // On Unix, terminate() sends SIGTERM. finish counts only a normal exit, so the program must
    // handle the signal and leave with 130 by itself.
    p.terminate();
    const Run r = finish(p);
    QCOMPARE(r.exitCode, 130);
    QCOMPARE(entries(here.path()), QStringList{});
    // The port was let go: the instrument can be reached again at once.
    QCOMPARE(run({"info", "--port", sim.ptyName()}).exitCode, 0);
}

void TestCli::sameAsTheWindow() {
    const SimProfile profile = loggerWithRecords(700, true);

    // The window downloads from its own simulator, b.sim; the program below gets a fresh one with
    // the same profile.
    WindowBench b(profile);
    QVERIFY(b.ready());
    b.w->Button16->click();
    QVERIFY(QTest::qWaitFor(
        [&] {
            return b.w->Button16->text() == QStringLiteral("下载数据") &&
                   b.w->link->state().downloadActive == 0 && b.w->link->state().portOpen == 0;
        },
        RunMs));
    // The window's table, written through historyCsv, is the CSV the program's file must match
    // byte for byte.
    const QByteArray windowCsv = historyCsv(*b.w->historyTablePage->StringGrid2->table());

    QTemporaryDir here;
    Simulator sim(profile);
    QVERIFY(sim.startPty());
    const Run r = run({"download", "--port", sim.ptyName(), "--csv", "h.csv", "--pdf", "h.pdf"}, here.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    const QList<QByteArray> fromWindow = downloadRequests(b.sim);
    QCOMPARE(fromWindow.size(), 1 + 3); // the announcement and three packets
    QCOMPARE(downloadRequests(sim), fromWindow);
    QCOMPARE(fileBytes(here.filePath("h.csv")), windowCsv);
    // A PDF file begins with %PDF-.
    QVERIFY(fileBytes(here.filePath("h.pdf")).startsWith("%PDF-"));
}

void TestCli::keptAndExported() {
    // A download is kept; its export gives the same table and a report with the same fingerprint,
    // and once its bytes are changed it is refused.
    QTemporaryDir here;
    Simulator sim(loggerWithRecords(300, true));
    QVERIFY(sim.startPty());
    // An explicit --archive keeps this database in the test folder and out of dataHome().
    const QString archive = here.filePath("kept.sqlite");
    Run r = run(
        {"download", "--port", sim.ptyName(), "--csv", "h.csv", "--report", "r1.pdf", "--archive", archive},
        here.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    r = run({"archive", "list", "--archive", archive});
    QCOMPARE(r.exitCode, 0);
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    // The list prints one tab-separated line per kept download: here it starts with id 1 and has
    // 300 as a whole field.
    QVERIFY2(lines[0].startsWith("1\t") && lines[0].contains("\t300\t"), lines[0].constData());

    r = run({"archive", "export", "1", "--csv", "e.csv", "--report", "r2.pdf", "--archive", archive},
            here.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(fileBytes(here.filePath("e.csv")), fileBytes(here.filePath("h.csv")));
    // Runs pdftotext with "-" as output and takes the first line that mentions SHA-256, trimmed.
    // It is empty if there is no such line or the tool could not run.
    const auto digestLine = [&](const char* pdf) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {here.filePath(pdf), QStringLiteral("-")});
        text.waitForFinished(RunMs);
        for (const QString& line : QString::fromUtf8(text.readAllStandardOutput()).split(u'\n'))
            if (line.contains(QStringLiteral("SHA-256")))
                return line.trimmed();
        return QString();
    };
    // A non-empty line is checked first, so the comparison below cannot pass on two empty strings.
    QVERIFY(!digestLine("r1.pdf").isEmpty());
    QCOMPARE(digestLine("r2.pdf"), digestLine("r1.pdf"));

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tamper"));
        db.setDatabaseName(archive);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // One byte of the records changed, the rest as it was.
        QVERIFY(q.exec(
            QStringLiteral("UPDATE downloads SET record_bytes = CAST(substr(record_bytes, 1, 10) || "
                           "CASE WHEN substr(record_bytes, 11, 1) = x'5A' THEN x'A5' ELSE x'5A' END || "
                           "substr(record_bytes, 12) AS BLOB)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tamper"));
    r = run({"archive", "export", "1", "--csv", "t.csv", "--archive", archive}, here.path());
    // The changed record is refused with exit 4, and no CSV is written.
    QCOMPARE(r.exitCode, 4);
    QVERIFY(!QFile::exists(here.filePath("t.csv")));
}

QTEST_MAIN(TestCli)
#include "test_cli.moc"
