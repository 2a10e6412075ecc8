/*
 * Reads the command line before any application object exists, so help, version and bad options
 * are answered on a terminal without a display. It then builds the Qt application and the window,
 * and may first start a simulated instrument on a pseudo-terminal that the window's port lister
 * offers as the only port. The archive menu item's checked state comes from the arguments. Exit
 * codes are 2 for bad arguments, 1 when the demo's pseudo-terminal cannot be made, 0 after help or
 * version, and otherwise whatever the event loop returns.
 */
#include "sim/simulator.h"
#include "ui/form1.h"
#include "ui/kept_downloads.h"
#include "ui/translations.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// What the command line asks for.
struct Request {
    // Help and Version end the program before the window is built; Run is the default when neither
    // is given.
    enum Action { Run, Help, Version } action = Run;
    // Unset means no simulator is started; when set, it holds a name already checked against
    // SimProfile::names().
    std::optional<QString> demo; // the simulated instrument to run against
    bool keepDownloads = true;   // finished downloads go into the download archive
};

// %1 receives the simulator's profile names joined by ", " and %2 the archive's location text, so
// the help follows the profiles that exist.
QString usage() {
    return QStringLiteral(
               "Usage: korvel [--demo [INSTRUMENT]] [--no-archive]\n"
               "       korvel --version | --help\n"
               "\n"
               "Korvel configures field instruments and reads out their recorded history over a serial\n"
               "port or TCP. Started without options it searches the serial ports for an instrument and\n"
               "connects to the one that answers.\n"
               "\n"
               "Options:\n"
               "  --demo [INSTRUMENT]  run against a built-in simulated instrument, offered as the only\n"
               "                       serial port; INSTRUMENT is one of\n"
               "                       %1\n"
               "                       (default: demo, a data logger holding 20 000 records)\n"
               "  --no-archive         keep no finished download in the download archive,\n"
               "                       %2 (the menu item that\n"
               "                       keeps them starts unchecked)\n"
               "  -v, --version        print the version and exit\n"
               "  -h, --help           print this help and exit\n"
               "\n"
               "Qt's own options (-platform, -style, ...) are taken as well.\n")
        .arg(SimProfile::names().join(QStringLiteral(", ")),
             QStringLiteral("~/.local/share/Korvel/downloads.sqlite"));
}

// Reads the arguments before the application is made: --help, --version and a mistyped option
// answer on a terminal without a display. The options Qt's application takes for itself are
// known here only to be let through; QApplication removes them from the arguments later.
std::optional<Request> parseArguments(const QStringList& args, QString& error) {
    QCommandLineParser parser;
    // Single-dash words such as "-platform xcb" are read as long options, the way Qt's own options
    // are written; "-h" and "-v" still match because they are declared names.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption demo(QStringLiteral("demo"), QString());
    const QCommandLineOption noArchive(QStringLiteral("no-archive"), QString());
    parser.addOptions({help, version, demo, noArchive});
    // Qt's options that take a value are declared so the parser neither rejects them nor takes
    // their value as a positional argument, which would trip the unexpected-argument check below.
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                             "qwindowicon", "qwindowtitle", "session", "style", "stylesheet", "display",
                             "geometry", "name", "title", "visual", "qmljsdebugger"})
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    // Qt's options without a value, declared for the same reason.
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"})
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString()));
    // Fails on an unknown option or a missing value; main prints the parser's text with exit code
    // 2.
    if (!parser.parse(args)) {
        error = parser.errorText();
        return std::nullopt;
    }

    Request r;
    // Help is checked first, so "--version --help" prints the help and ignores every other option.
    if (parser.isSet(help)) {
        r.action = Request::Help;
        return r;
    }
    if (parser.isSet(version)) {
        r.action = Request::Version;
        return r;
    }
    // Read before the demo check, so --no-archive works with or without --demo.
    r.keepDownloads = !parser.isSet(noArchive);
    const QStringList named = parser.positionalArguments();
    // The instrument name is a positional argument rather than an option value, so without --demo
    // any positional word is an error.
    if (!parser.isSet(demo)) {
        if (!named.isEmpty()) {
            error = QStringLiteral("unexpected argument \"%1\" (a demo instrument is named after --demo)")
                        .arg(named.first());
            return std::nullopt;
        }
        return r;
    }
    // "--demo logger" gives one positional name; two or more are refused.
    if (named.size() > 1) {
        error = QStringLiteral("--demo runs one instrument, not: %1").arg(named.join(u' '));
        return std::nullopt;
    }
    // A bare "--demo" falls back to "demo", which must still appear in names() to pass the check
    // below.
    r.demo = named.isEmpty() ? QStringLiteral("demo") : named.first();
    if (!SimProfile::names().contains(*r.demo)) {
        error = QStringLiteral("no demo instrument \"%1\"; there are: %2")
                    .arg(*r.demo, SimProfile::names().join(QStringLiteral(", ")));
        return std::nullopt;
    }
    return r;
}

} // namespace

// The arguments are decoded from the local 8-bit encoding for the parser, while argc and argv stay
// untouched for QApplication.
int main(int argc, char* argv[]) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QString error;
    const std::optional<Request> request = parseArguments(args, error);
    if (!request) {
        std::fprintf(stderr, "korvel: %s\nTry 'korvel --help' for the options.\n", qPrintable(error));
        return 2;
    }
    if (request->action == Request::Help) {
        std::fputs(qPrintable(usage()), stdout);
        return 0;
    }
    if (request->action == Request::Version) {
        std::printf("korvel %s\n", KORVEL_VERSION);
        return 0;
    }

    // Built only after parsing; QApplication takes its own options out of argc and argv here.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvel"));
    QApplication::setApplicationVersion(QStringLiteral(KORVEL_VERSION));
    installChineseTranslations(app);

    // The demo instrument sits on a pseudo-terminal and is the only port offered, so the
    // start-up connect finds it and everything else runs as with a real one.
    std::unique_ptr<Simulator> demo;
    TForm1::Hooks hooks;
    if (request->demo) {
        // Declared before the window, so the window is destroyed first and the simulator, whose
        // destructor closes the line and stops its thread, outlives it.
        demo = std::make_unique<Simulator>(SimProfile::byName(*request->demo));
        if (!demo->startPty()) {
            std::fprintf(stderr, "korvel: cannot create a pseudo-terminal for the demo instrument\n");
            return 1;
        }
        // The "pts/N" form matches a port-list entry; the lister captures it by value and always
        // returns just that one port.
        const QString port = demo->ptyName();
        hooks.portLister = [port] { return QStringList{port}; };
    }

    TForm1 window(hooks);
    // Set before show(), so the menu item appears already in the state the arguments asked for.
    window.keptDownloads->keepAction()->setChecked(request->keepDownloads);
    window.show();
    return app.exec();
}
