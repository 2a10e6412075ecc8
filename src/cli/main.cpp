/*
 * Reads the command line before any Qt application exists, so usage errors, help and the version
 * are printed and answered with their exit codes without one. Only a request that does work gets a
 * QCoreApplication, an English translator when the locale asks for one, and a CliRunner whose
 * run() result becomes the exit code.
 */
#include "cli/cli_arguments.h"
#include "cli/cli_runner.h"
#include "sim/sim_profile.h"

#include <QCoreApplication>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

namespace {

// The window speaks Chinese; korvel-cli too, unless the locale asks for C or English (cron jobs
// and scripts run under C).
bool englishLocale() {
    QByteArray locale;
    // The first variable that is set wins, in the order LC_ALL, LC_MESSAGES, LANG.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = qgetenv(name);
        if (!locale.isEmpty())
            break;
    }
    // No locale at all counts as English. "en_US.UTF-8" or "C.UTF-8" gives English; "zh_CN.UTF-8"
    // keeps Chinese.
    return locale.isEmpty() || locale == "C" || locale == "POSIX" || locale.startsWith("C.") ||
           locale.startsWith("en");
}

} // namespace

int main(int argc, char* argv[]) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const CliParse parsed = parseCliArguments(args, SimProfile::names());
    if (!parsed.request) {
        // A refused command line prints the parser's reason and the usage line on stderr.
        std::fprintf(stderr, "korvel-cli: %s\n%s\n", qPrintable(parsed.error), qPrintable(cliUsageLine()));
        return CliExit::Usage;
    }
    const CliRequest& request = *parsed.request;
    if (request.action == CliRequest::Help) {
        std::fputs(qPrintable(cliHelp(SimProfile::names())), stdout);
        return CliExit::Done;
    }
    if (request.action == CliRequest::Version) {
        std::printf("korvel-cli %s\n", KORVEL_VERSION);
        return CliExit::Done;
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvel-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVEL_VERSION));
    // The translator lives in main's scope, so it stays installed for the whole of runner.run().
    // If the file fails to load, nothing is installed and the Chinese texts stand.
    QTranslator english;
    if (englishLocale() && english.load(QStringLiteral(":/i18n/korvel-cli_en.qm")))
        QCoreApplication::installTranslator(&english);

    CliRunner runner(request);
    return runner.run();
}
