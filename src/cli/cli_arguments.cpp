/*
 * Turns the program's argument list into a CliRequest, or into a one-line error, and supplies the
 * usage and help texts. Parsing runs in stages: --demo is taken out first, commandIndex finds the
 * command word ahead of QCommandLineParser so that --json can be declared as valued only for
 * download and archive, and then the parser reads every option. Each command is checked against
 * the options it accepts before values are range-checked into the request. The helpers number and
 * hostAndPort answer bad text with std::nullopt, and every failure returns a CliParse whose
 * request is empty and whose error is set.
 */
#include "cli/cli_arguments.h"

#include <QCommandLineParser>
#include <QHash>

namespace {

// Maps each command word to its enum; the keys must match the first positional argument exactly,
// case included. The table is a function-local static, so it is built once, on first use.
const QHash<QString, CliCommand>& commands() {
    static const QHash<QString, CliCommand> c = {
        {QStringLiteral("ports"), CliCommand::Ports},
        {QStringLiteral("info"), CliCommand::Info},
        {QStringLiteral("download"), CliCommand::Download},
        {QStringLiteral("sync-clock"), CliCommand::SyncClock},
        {QStringLiteral("monitor"), CliCommand::Monitor},
        {QStringLiteral("ingest"), CliCommand::Ingest},
        {QStringLiteral("archive"), CliCommand::Archive},
    };
    return c;
}

// Options that take a value in every command: what follows them is never the command word.
const QStringList ValuedEverywhere = {QStringLiteral("--port"),         QStringLiteral("--tcp"),
                                      QStringLiteral("--address"),      QStringLiteral("--timeout"),
                                      QStringLiteral("--csv"),          QStringLiteral("--pdf"),
                                      QStringLiteral("--baud"),         QStringLiteral("--seconds"),
                                      QStringLiteral("--listen"),       QStringLiteral("--mqtt"),
                                      QStringLiteral("--topic-prefix"), QStringLiteral("--qos"),
                                      QStringLiteral("--client-id"),    QStringLiteral("--tls-ca"),
                                      QStringLiteral("--username"),     QStringLiteral("--password-file"),
                                      QStringLiteral("--queue-limit"),  QStringLiteral("--spool"),
                                      QStringLiteral("--idle-timeout"), QStringLiteral("--max-connections"),
                                      QStringLiteral("--report"),       QStringLiteral("--archive")};

// The first argument that is neither an option nor an option's value; -1 when there is none.
int commandIndex(const QStringList& args) {
    // Starts at 1 because args[0] is the program. Trace of {prog, "--port", "info", "download"}:
    // i=1 is "--port", which is listed, so i steps over "info" as its value; i=3 returns
    // "download".
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // "--" ends the options: the word after it is the command, and there is none (-1) when
        // "--" comes last.
        if (a == QLatin1String("--"))
            return i + 1 < args.size() ? i + 1 : -1;
        // Only options in ValuedEverywhere swallow the next argument; any other dash word is
        // stepped over alone. "--port=x" is not in the list as written, so only it is skipped,
        // which fits because its value is attached.
        if (a.startsWith(u'-')) {
            if (ValuedEverywhere.contains(a))
                ++i;
            continue;
        }
        return i;
    }
    // Parsing then sees an empty command word, so --json is declared as a switch and "no command
    // given" is reported later.
    return -1;
}

// Parses decimal text and accepts it only within low..high, both ends included. number("65535", 1,
// 65535) gives 65535, "65536" gives nullopt, and text that is empty, not a number or too big for
// int also gives nullopt.
std::optional<int> number(const QString& text, int low, int high) {
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

// "[ADDR:]PORT" or "HOST[:PORT]"; an IPv6 address is written in brackets so that its colons are
// not taken for the port's.
std::optional<std::pair<QString, int>> hostAndPort(const QString& text, bool portRequired, int defaultPort) {
    QString host = text;
    int port = defaultPort;
    // Both indexes are -1 when the character is absent; the casts keep the comparison in int.
    const int colon = int(text.lastIndexOf(u':'));
    const int bracket = int(text.lastIndexOf(u']'));
    // A colon counts as the port separator only when it comes after the last ']'. "[::1]:1883" has
    // its colon after the bracket, giving port 1883, while in "[::1]" every colon sits inside the
    // brackets, so the whole text is the host.
    if (colon >= 0 && colon > bracket) {
        const std::optional<int> p = number(text.mid(colon + 1), 1, 65535);
        if (!p)
            return std::nullopt;
        port = *p;
        host = text.left(colon);
    } else if (portRequired) {
        const std::optional<int> p = number(text, 1, 65535);
        if (!p)
            return std::nullopt;
        return std::pair<QString, int>{QString(), *p};
    }
    // "[::1]" becomes "::1"; the brackets are removed only when both ends carry them.
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    // Reached when a port was parsed or when the port is optional: "broker" with defaultPort 1883
    // gives ("broker", 1883).
    return std::pair<QString, int>{host, port};
}

} // namespace

QString cliUsageLine() {
    return QStringLiteral(
        "Usage: korvel-cli [--demo[=INSTRUMENT]] ports|info|download|sync-clock|monitor|ingest|archive "
        "[--port PORT | --tcp HOST:PORT] [options]; korvel-cli --help for more");
}

// The single %1 is filled with the demo profile names joined by ", ".
QString cliHelp(const QStringList& profiles) {
    return QStringLiteral(
               "Usage: korvel-cli [--demo[=INSTRUMENT]] COMMAND [LINE] [options]\n"
               "\n"
               "Talks to a field instrument over a serial port or TCP without the window, the way the\n"
               "window does: the same connect, the same commands, the same bytes on the line.\n"
               "\n"
               "Commands:\n"
               "  ports                      list the serial ports a connect would scan, one per line\n"
               "  info [--json]              connect and print identity, recording, channels, battery\n"
               "  download [--csv FILE] [--pdf FILE] [--report FILE] [--json FILE|-]\n"
               "           [--baud 9600|115200] [--no-archive] [--archive FILE]\n"
               "                             download the recorded history; the CSV file, the PDF\n"
               "                             report and the signed summary report are those of the\n"
               "                             window, the JSON file has a header object and then one\n"
               "                             object per record, one per line; the download is kept\n"
               "                             with the window's (--no-archive: not kept)\n"
               "  archive list [--archive FILE]\n"
               "                             the kept downloads: ID, SN, title, period, records, when\n"
               "  archive export ID [--csv FILE] [--pdf FILE] [--report FILE] [--json FILE|-]\n"
               "                             the files of a kept download, after checking its SHA-256\n"
               "  sync-clock                 set the instrument's clock to this computer's\n"
               "  monitor [--hex] [--seconds N]\n"
               "                             print the broadcast frames on the line, decoded, one a line\n"
               "                             (--hex: each burst's bytes too), until N seconds have passed\n"
               "                             or it is interrupted\n"
               "  ingest --listen [ADDR:]PORT --mqtt HOST[:PORT] [--topic-prefix P] [--qos 0|1|2]\n"
               "         [--client-id ID] [--tls-ca FILE] [--username U] [--password-file FILE]\n"
               "         [--queue-limit N] [--spool FILE] [--idle-timeout S] [--max-connections N]\n"
               "         [--json-log]\n"
               "                             take GPRS uploads from many loggers over TCP and publish\n"
               "                             each record as JSON to P/SN/records (default P: korvel),\n"
               "                             each packet as hex to P/SN/raw, packets with a wrong sum to\n"
               "                             P/SN/rejected; what the broker has not acknowledged is kept\n"
               "                             in memory (N messages, default 100000), then in the spool\n"
               "                             file; runs until SIGTERM or SIGINT, logging to standard error\n"
               "\n"
               "Line (without --port or --tcp the serial ports are scanned as the window does):\n"
               "  --port PORT                the serial port, e.g. ttyUSB0 or /dev/ttyUSB0\n"
               "  --tcp HOST:PORT            an instrument or gateway serving TCP\n"
               "  --address N                the instrument's address, 0 to 255 (default 1)\n"
               "  --timeout MS               the response time-out of each request, 100 to 60000\n"
               "\n"
               "Other options:\n"
               "  --demo[=INSTRUMENT]        run against a built-in simulated instrument, offered as the\n"
               "                             only serial port; INSTRUMENT is one of\n"
               "                             %1 (default: demo)\n"
               "  -q, --quiet                no progress on standard error\n"
               "  -v, --version              print the version and exit\n"
               "  -h, --help                 print this help and exit\n"
               "\n"
               "Messages are in Chinese, or in English when the locale is C, POSIX or English.\n"
               "Files are replaced only once they are complete; '-' writes the JSON to standard output.\n"
               "\n"
               "Exit status: 0 done, 2 bad usage, 3 no answer, 4 refused by the instrument,\n"
               "5 a file could not be written, 6 cannot listen, 130 interrupted (ingest ends with 0).\n")
        .arg(profiles.join(QStringLiteral(", ")));
}

// Every path that returns sets exactly one of request and error. Help and Version come back as a
// request whose action tells the caller to print and exit, with no command checked.
CliParse parseCliArguments(const QStringList& argsIn, const QStringList& profiles) {
    CliParse out;
    CliRequest r;

    // --demo takes its instrument only after "=", so it is taken out before the parser sees it.
    QStringList args;
    // Starting at 0 keeps args[0] in the list for the parser, and the i > 0 tests keep the program
    // name from being read as --demo. A bare --demo picks the profile "demo", "--demo=X" picks X
    // (mid(7) drops "--demo="), and a repeated --demo leaves the last one.
    for (int i = 0; i < argsIn.size(); ++i) {
        const QString& a = argsIn.at(i);
        if (i > 0 && a == QLatin1String("--demo")) {
            r.demo = QStringLiteral("demo");
        } else if (i > 0 && a.startsWith(QLatin1String("--demo="))) {
            r.demo = a.mid(7);
        } else {
            args << a;
        }
    }
    // The profile is checked before anything else, so an unknown demo name is the one error
    // reported even beside other mistakes.
    if (r.demo && !profiles.contains(*r.demo)) {
        out.error = QStringLiteral("no demo instrument \"%1\"; there are: %2")
                        .arg(*r.demo, profiles.join(QStringLiteral(", ")));
        return out;
    }

    const int at = commandIndex(args);
    const QString word = at >= 0 ? args.at(at) : QString();
    // True for download and archive; it decides below whether --json consumes the next argument as
    // a file name.
    const bool download = word == QLatin1String("download") || word == QLatin1String("archive");

    QCommandLineParser parser;
    // A single-dash word is read as one long option, so "-port" means "--port" and "-qv" is the
    // unknown option "qv", not -q with -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Descriptions stay empty because the help text comes from cliHelp, not from the parser.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")}, QString());
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("port"));
    const QCommandLineOption tcp(QStringLiteral("tcp"), QString(), QStringLiteral("host:port"));
    const QCommandLineOption address(QStringLiteral("address"), QString(), QStringLiteral("n"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QString(), QStringLiteral("ms"));
    // --json names a file in a download and is a switch of info.
    const QCommandLineOption json(QStringLiteral("json"), QString(),
                                  download ? QStringLiteral("file") : QString());
    const QCommandLineOption csv(QStringLiteral("csv"), QString(), QStringLiteral("file"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QString(), QStringLiteral("file"));
    const QCommandLineOption baud(QStringLiteral("baud"), QString(), QStringLiteral("rate"));
    const QCommandLineOption hex(QStringLiteral("hex"), QString());
    const QCommandLineOption seconds(QStringLiteral("seconds"), QString(), QStringLiteral("n"));
    const QCommandLineOption listen(QStringLiteral("listen"), QString(), QStringLiteral("addr:port"));
    const QCommandLineOption mqtt(QStringLiteral("mqtt"), QString(), QStringLiteral("host:port"));
    const QCommandLineOption prefix(QStringLiteral("topic-prefix"), QString(), QStringLiteral("prefix"));
    const QCommandLineOption qos(QStringLiteral("qos"), QString(), QStringLiteral("n"));
    const QCommandLineOption clientId(QStringLiteral("client-id"), QString(), QStringLiteral("id"));
    const QCommandLineOption tlsCa(QStringLiteral("tls-ca"), QString(), QStringLiteral("file"));
    const QCommandLineOption username(QStringLiteral("username"), QString(), QStringLiteral("name"));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"), QString(), QStringLiteral("file"));
    const QCommandLineOption queueLimit(QStringLiteral("queue-limit"), QString(), QStringLiteral("n"));
    const QCommandLineOption spool(QStringLiteral("spool"), QString(), QStringLiteral("file"));
    const QCommandLineOption idle(QStringLiteral("idle-timeout"), QString(), QStringLiteral("s"));
    const QCommandLineOption maxConnections(QStringLiteral("max-connections"), QString(),
                                            QStringLiteral("n"));
    const QCommandLineOption jsonLog(QStringLiteral("json-log"), QString());
    const QCommandLineOption report(QStringLiteral("report"), QString(), QStringLiteral("file"));
    const QCommandLineOption archive(QStringLiteral("archive"), QString(), QStringLiteral("file"));
    const QCommandLineOption noArchive(QStringLiteral("no-archive"), QString());
    // Every option is registered for every command so that the parser can read the whole line;
    // which command may use which is checked after the command is known.
    parser.addOptions({help,           version,  quiet,        port,       tcp,      address,
                       timeout,        json,     csv,          pdf,        baud,     hex,
                       seconds,        listen,   mqtt,         prefix,     qos,      clientId,
                       tlsCa,          username, passwordFile, queueLimit, spool,    idle,
                       maxConnections, jsonLog,  report,       archive,    noArchive});
    // Fails on an unknown option or on a valued option with no value; the parser's own message
    // becomes the error.
    if (!parser.parse(args)) {
        out.error = parser.errorText();
        return out;
    }
    // --help wins over --version and over every later check, including a missing or unknown
    // command.
    if (parser.isSet(help)) {
        r.action = CliRequest::Help;
        out.request = r;
        return out;
    }
    if (parser.isSet(version)) {
        r.action = CliRequest::Version;
        out.request = r;
        return out;
    }

    // The command word plus, for archive, its action and ID; option values are not among them.
    const QStringList named = parser.positionalArguments();
    if (named.isEmpty()) {
        out.error = QStringLiteral("no command given");
        return out;
    }
    if (!commands().contains(named.first())) {
        out.error = QStringLiteral("unknown command \"%1\"").arg(named.first());
        return out;
    }
    r.command = commands().value(named.first());
    // archive list | archive export ID
    const int words = r.command != CliCommand::Archive                             ? 1
                      : named.size() > 1 && named.at(1) == QLatin1String("export") ? 3
                                                                                   : 2;
    if (r.command == CliCommand::Archive) {
        if (named.size() < 2 ||
            (named.at(1) != QLatin1String("list") && named.at(1) != QLatin1String("export"))) {
            out.error = QStringLiteral("archive takes list or export ID");
            return out;
        }
        r.archiveAction = named.at(1) == QLatin1String("list") ? CliRequest::ArchiveAction::List
                                                               : CliRequest::ArchiveAction::Export;
        if (r.archiveAction == CliRequest::ArchiveAction::Export) {
            bool ok = false;
            // ok stays false when the ID is absent. "archive export 12x" fails the parse and
            // "archive export 0" parses but is not above 0, so both get the same error.
            r.archiveId = named.size() > 2 ? named.at(2).toLongLong(&ok) : 0;
            if (!ok || r.archiveId <= 0) {
                out.error = QStringLiteral(
                    "archive export needs the ID of a kept download (archive list shows them)");
                return out;
            }
        }
        if (r.demo) {
            out.error = QStringLiteral("archive takes no --demo: it reads the kept downloads");
            return out;
        }
    }
    // The first extra word is named: "info now" expects 1 word and reports "now".
    if (named.size() > words) {
        out.error = QStringLiteral("unexpected argument \"%1\"").arg(named.at(words));
        return out;
    }
    r.quiet = parser.isSet(quiet);

    // Each command takes the line options (but ports) and its own.
    QList<const QCommandLineOption*> own;
    switch (r.command) {
    case CliCommand::Ports:
        break;
    case CliCommand::Info:
        own = {&json};
        break;
    case CliCommand::Download:
        own = {&json, &csv, &pdf, &baud, &report, &archive, &noArchive};
        break;
    case CliCommand::Archive:
        own = {&archive};
        if (r.archiveAction == CliRequest::ArchiveAction::Export)
            own << &json << &csv << &pdf << &report;
        break;
    case CliCommand::SyncClock:
        break;
    case CliCommand::Monitor:
        own = {&hex, &seconds};
        break;
    case CliCommand::Ingest:
        own = {&listen,       &mqtt,       &prefix, &qos,  &clientId,       &tlsCa,  &username,
               &passwordFile, &queueLimit, &spool,  &idle, &maxConnections, &jsonLog};
        break;
    }
    // ports, ingest and archive take none of the line options.
    if (r.command != CliCommand::Ports && r.command != CliCommand::Ingest && r.command != CliCommand::Archive)
        own << &port << &tcp << &address << &timeout;
    // Lists every registered option except help, version and quiet, which any command may carry.
    // Example: "ports --hex" ends with the error "ports does not take --hex", using the option's
    // first name.
    for (const QCommandLineOption* o :
         {&port,           &tcp,     &address,  &timeout,      &json,       &csv,    &pdf,
          &baud,           &hex,     &seconds,  &listen,       &mqtt,       &prefix, &qos,
          &clientId,       &tlsCa,   &username, &passwordFile, &queueLimit, &spool,  &idle,
          &maxConnections, &jsonLog, &report,   &archive,      &noArchive})
        if (parser.isSet(*o) && !own.contains(o)) {
            out.error = QStringLiteral("%1 does not take --%2").arg(named.first(), o->names().first());
            return out;
        }

    // Both were allowed for the command, but they name two different lines.
    if (parser.isSet(port) && parser.isSet(tcp)) {
        out.error = QStringLiteral("--port and --tcp name two lines; give one");
        return out;
    }
    if (r.command == CliCommand::Ingest) {
        if (r.demo) {
            out.error = QStringLiteral("ingest takes no --demo: loggers connect to it");
            return out;
        }
        if (!parser.isSet(listen) || !parser.isSet(mqtt)) {
            out.error = QStringLiteral("ingest needs --listen [ADDR:]PORT and --mqtt HOST[:PORT]");
            return out;
        }
        IngestOptions& o = r.ingest;
        const auto l = hostAndPort(parser.value(listen), true, 0);
        if (!l || (!l->first.isEmpty() && QHostAddress(l->first).isNull())) {
            out.error = QStringLiteral("--listen needs [ADDR:]PORT with a numeric address, not \"%1\"")
                            .arg(parser.value(listen));
            return out;
        }
        // With no address given, listenAddress stays as IngestOptions sets it.
        if (!l->first.isEmpty())
            o.listenAddress = QHostAddress(l->first);
        o.listenPort = quint16(l->second);
        // The broker's port defaults to 1883 but a host is required: "broker" gives broker:1883
        // and ":1883" leaves the host empty, which is refused.
        const auto m = hostAndPort(parser.value(mqtt), false, 1883);
        if (!m || m->first.isEmpty()) {
            out.error = QStringLiteral("--mqtt needs HOST[:PORT], not \"%1\"").arg(parser.value(mqtt));
            return out;
        }
        o.broker.host = m->first;
        o.broker.port = quint16(m->second);
        if (parser.isSet(prefix)) {
            o.topicPrefix = parser.value(prefix);
            // Trailing slashes are dropped before the checks: "site/" becomes "site", and "/"
            // becomes empty and is refused like a prefix holding '+' or '#'.
            while (o.topicPrefix.endsWith(u'/'))
                o.topicPrefix.chop(1);
            if (o.topicPrefix.isEmpty() || o.topicPrefix.contains(u'+') || o.topicPrefix.contains(u'#')) {
                out.error = QStringLiteral("--topic-prefix takes a topic without wildcards, not \"%1\"")
                                .arg(parser.value(prefix));
                return out;
            }
        }
        // One row per integer option: where the value goes and its inclusive range. Example:
        // "--qos 3" yields "--qos takes 0 to 2, not "3"", and --idle-timeout allows up to 604800
        // seconds.
        struct Bounded {
            const QCommandLineOption* option;
            int* target;
            int low, high;
        };
        for (const Bounded& b :
             {Bounded{&qos, &o.broker.qos, 0, 2}, Bounded{&queueLimit, &o.queueLimit, 1, 100000000},
              Bounded{&idle, &o.idleTimeoutS, 1, 7 * 24 * 3600},
              Bounded{&maxConnections, &o.maxConnections, 1, 1000000}})
            if (parser.isSet(*b.option)) {
                const std::optional<int> v = number(parser.value(*b.option), b.low, b.high);
                if (!v) {
                    out.error = QStringLiteral("--%1 takes %2 to %3, not \"%4\"")
                                    .arg(b.option->names().first())
                                    .arg(b.low)
                                    .arg(b.high)
                                    .arg(parser.value(*b.option));
                    return out;
                }
                *b.target = *v;
            }
        // An option that is not given yields an empty string, so these fields stay empty unless
        // set.
        o.broker.clientId = parser.value(clientId);
        o.broker.caFile = parser.value(tlsCa);
        o.broker.username = parser.value(username);
        o.spoolFile = parser.value(spool);
        o.jsonLog = parser.isSet(jsonLog);
        r.passwordFile = parser.value(passwordFile);
        // A password file without a user name is refused before any file is read; reading it is
        // left to the run.
        if (!r.passwordFile.isEmpty() && o.broker.username.isEmpty()) {
            out.error = QStringLiteral("--password-file goes with --username");
            return out;
        }
    }
    // Only commands that took line options can reach this with --port or --tcp set, and ingest has
    // already refused --demo.
    if (r.demo && (parser.isSet(port) || parser.isSet(tcp))) {
        out.error = QStringLiteral("--demo makes its own line; it takes no --port or --tcp");
        return out;
    }
    // "/dev/ttyUSB0" becomes "ttyUSB0" to match the port list's names; "/dev/" or an empty value
    // leaves nothing and is refused.
    if (parser.isSet(port)) {
        r.port = parser.value(port);
        // The port list names devices below /dev.
        if (r.port.startsWith(QLatin1String("/dev/")))
            r.port = r.port.mid(5);
        if (r.port.isEmpty()) {
            out.error = QStringLiteral("--port needs a port name");
            return out;
        }
    }
    if (parser.isSet(tcp)) {
        const QString t = parser.value(tcp);
        const int colon = int(t.lastIndexOf(u':'));
        // Unlike --mqtt, the port is required, and colon > 0 requires a host before it: ":502" and
        // "host" are refused, while "[::1]:502" gives host "::1" and port 502.
        const std::optional<int> p = colon > 0 ? number(t.mid(colon + 1), 1, 65535) : std::nullopt;
        if (!p) {
            out.error = QStringLiteral("--tcp needs HOST:PORT, not \"%1\"").arg(t);
            return out;
        }
        r.tcpHost = t.left(colon);
        // An IPv6 address is written in brackets so that its colons are not taken for the port's.
        if (r.tcpHost.startsWith(u'[') && r.tcpHost.endsWith(u']'))
            r.tcpHost = r.tcpHost.mid(1, r.tcpHost.size() - 2);
        r.tcpPort = quint16(*p);
    }
    if (parser.isSet(address)) {
        // Inclusive 0..255; without --address the request keeps 1.
        const std::optional<int> a = number(parser.value(address), 0, 255);
        if (!a) {
            out.error = QStringLiteral("--address takes 0 to 255, not \"%1\"").arg(parser.value(address));
            return out;
        }
        r.address = *a;
    }
    if (parser.isSet(timeout)) {
        // The optional receives the nullopt of a bad value, so the test below catches it; without
        // --timeout it stays empty and the link keeps its own time-out.
        r.timeoutMs = number(parser.value(timeout), 100, 60000);
        if (!r.timeoutMs) {
            out.error =
                QStringLiteral("--timeout takes 100 to 60000 ms, not \"%1\"").arg(parser.value(timeout));
            return out;
        }
    }
    // For info, --json is a switch; for download and archive it is a file name, read below.
    if (r.command == CliCommand::Info)
        r.json = parser.isSet(json);
    // Read for any command, but only download and archive can have --archive or --no-archive set
    // by now; "--archive=" is the case of an empty name.
    r.archiveFile = parser.value(archive);
    r.noArchive = parser.isSet(noArchive);
    if (parser.isSet(archive) && r.archiveFile.isEmpty()) {
        out.error = QStringLiteral("--archive needs a file name");
        return out;
    }
    if (r.command == CliCommand::Download || r.command == CliCommand::Archive) {
        r.csvFile = parser.value(csv);
        r.pdfFile = parser.value(pdf);
        r.jsonFile = parser.value(json);
        r.reportFile = parser.value(report);
        for (const QCommandLineOption* o : {&csv, &pdf, &json, &report})
            if (parser.isSet(*o) && parser.value(*o).isEmpty()) {
                out.error = QStringLiteral("--%1 needs a file name").arg(o->names().first());
                return out;
            }
        // Only the JSON file may be "-"; the CSV, PDF and summary report must be real files.
        if (r.csvFile == QLatin1String("-") || r.pdfFile == QLatin1String("-") ||
            r.reportFile == QLatin1String("-")) {
            out.error = QStringLiteral("only the JSON output can go to standard output");
            return out;
        }
        if (parser.isSet(baud)) {
            const QString b = parser.value(baud);
            // Compared as exact text, so "09600" or "9600.0" is refused, and the toInt that
            // follows cannot fail.
            if (b != QLatin1String("9600") && b != QLatin1String("115200")) {
                out.error = QStringLiteral("--baud takes 9600 or 115200, not \"%1\"").arg(b);
                return out;
            }
            r.baud = b.toInt();
        }
    }
    if (r.command == CliCommand::Monitor) {
        r.hex = parser.isSet(hex);
        if (parser.isSet(seconds)) {
            // 1 up to 2678400 seconds (31 days); without --seconds the request keeps 0, which
            // means listen until interrupted.
            const std::optional<int> s = number(parser.value(seconds), 1, 31 * 24 * 3600);
            if (!s) {
                out.error = QStringLiteral("--seconds takes a whole number of seconds, not \"%1\"")
                                .arg(parser.value(seconds));
                return out;
            }
            r.seconds = *s;
        }
    }
    // The request is only filled in here, once every check has passed.
    out.request = r;
    return out;
}
