#include "sim/simulator.h"
#include "ui/form1.h"
#include "ui/translations.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <memory>

namespace {

void describe(QCommandLineParser& parser, const QCommandLineOption& demo) {
    parser.setApplicationDescription(QStringLiteral("Korvel: configure and read out field instruments."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(demo);
    parser.addPositionalArgument(QStringLiteral("instrument"),
                                 QStringLiteral("With --demo, the simulated instrument: %1 (default demo, a "
                                                "logger with 20 000 records).")
                                     .arg(SimProfile::names().join(QStringLiteral(", "))),
                                 QStringLiteral("[instrument]"));
}

} // namespace

int main(int argc, char* argv[]) {
    const QCommandLineOption demoOption(
        QStringLiteral("demo"),
        QStringLiteral("Run against a built-in simulated instrument (a data logger unless named)."));
    // --version and --help answer on the terminal, with or without a display to show a window on.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--version" || arg == "-v" || arg == "--help" || arg == "-h") {
            QCoreApplication core(argc, argv);
            QCoreApplication::setApplicationName(QStringLiteral("korvel"));
            QCoreApplication::setApplicationVersion(QStringLiteral(KORVEL_VERSION));
            QCommandLineParser parser;
            describe(parser, demoOption);
            parser.process(core);
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvel"));
    QApplication::setApplicationVersion(QStringLiteral(KORVEL_VERSION));
    installChineseTranslations(app);

    QCommandLineParser parser;
    describe(parser, demoOption);
    parser.process(app);

    // The demo instrument sits on a pseudo-terminal and is the only port offered, so the
    // start-up connect finds it and everything else runs as with a real one.
    std::unique_ptr<Simulator> demo;
    TForm1::Hooks hooks;
    if (parser.isSet(demoOption)) {
        const QStringList named = parser.positionalArguments();
        const QString instrument = named.isEmpty() ? QStringLiteral("demo") : named.first();
        if (!SimProfile::names().contains(instrument)) {
            std::fprintf(stderr, "korvel: no demo instrument \"%s\"; there are: %s\n", qPrintable(instrument),
                         qPrintable(SimProfile::names().join(QStringLiteral(", "))));
            return 2;
        }
        demo = std::make_unique<Simulator>(SimProfile::byName(instrument));
        if (!demo->startPty()) {
            std::fprintf(stderr, "korvel: cannot create a pseudo-terminal for the demo instrument\n");
            return 1;
        }
        const QString port = demo->ptyName();
        hooks.portLister = [port] { return QStringList{port}; };
    }

    TForm1 window(hooks);
    window.show();
    const int rc = app.exec();
    return rc;
}
