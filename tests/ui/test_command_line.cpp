// The command lines of korvel and render-pages: help and version answer on the terminal and end
// with 0, anything they do not know is refused with 2, and neither leaves files behind.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs each program as a child process in a fresh empty folder, then checks the exit code, the
// text on the expected stream, and that the folder is still empty afterwards.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
};

void TestCommandLine::answers_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says"); // on standard output when it ends with 0, else on standard error

    // Both program macros must expand to string literals, because QStringLiteral needs one. The
    // version rows also join "korvel " with KORVEL_VERSION by literal concatenation.
    const QString korvel = QStringLiteral(KORVEL_PROGRAM);
    const QString render = QStringLiteral(RENDER_PAGES_PROGRAM);
    QTest::newRow("korvel --help") << korvel << QStringList{"--help"} << 0 << "--demo [INSTRUMENT]";
    QTest::newRow("korvel -h") << korvel << QStringList{"-h"} << 0 << "--version";
    QTest::newRow("korvel --version") << korvel << QStringList{"--version"} << 0 << "korvel " KORVEL_VERSION;
    QTest::newRow("korvel --help, the archive") << korvel << QStringList{"--help"} << 0 << "--no-archive";
    // --no-archive placed before --version must be accepted and must not stop the version answer.
    QTest::newRow("korvel --no-archive is taken")
        << korvel << QStringList{"--no-archive", "--version"} << 0 << "korvel " KORVEL_VERSION;
    QTest::newRow("korvel, unknown option") << korvel << QStringList{"--demp"} << 2 << "demp";
    QTest::newRow("korvel, stray argument") << korvel << QStringList{"gprs"} << 2 << "gprs";
    QTest::newRow("korvel, no such demo") << korvel << QStringList{"--demo", "toaster"} << 2 << "toaster";
    QTest::newRow("render-pages --help") << render << QStringList{"--help"} << 0 << "--size";
    QTest::newRow("render-pages, unknown option")
        << render << QStringList{"pages", "--bogus"} << 2 << "bogus";
    // --demo alone gives render-pages no folder argument, so it must refuse with exit code 2.
    QTest::newRow("render-pages, no folder") << render << QStringList{"--demo"} << 2 << "no folder";
    QTest::newRow("render-pages, bad size") << render << QStringList{"pages", "--size", "800"} << 2 << "800";
}

void TestCommandLine::answers() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    // The temporary folder becomes the working directory, so anything the program writes relative
    // to it lands where the final emptiness check looks.
    const QTemporaryDir here;
    QVERIFY(here.isValid());
    QProcess p;
    p.setWorkingDirectory(here.path());
    p.start(program, arguments);
    // A 60 second limit; if the program fails to start or hangs, errorString explains why.
    QVERIFY2(p.waitForFinished(60000), qPrintable(p.errorString()));
    // Only a normal exit makes the exit code meaningful; a crash fails here first.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(p.exitCode() == exitCode, qPrintable(QString::number(p.exitCode()) + u'\n' + out + err));
    // For example, the stray-argument row ends with 2, so "gprs" is searched in standard error.
    QVERIFY2((exitCode == 0 ? out : err).contains(says), qPrintable(out + err));
    // Not a folder named after an option, nor anything else.
    QVERIFY2(QDir(here.path()).isEmpty(),
             qPrintable(QDir(here.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(u' ')));
}

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
