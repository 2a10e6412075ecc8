// korvel-cli's pure pieces: the command line it refuses (exit 2) and what it takes from a valid
// one, and the JSON of a download's records.

#include "cli/cli_arguments.h"
#include "cli/history_json.h"
#include "history/history_decoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// The demo names the parser accepts; toaster is not among them, so --demo=toaster is refused.
const QStringList Profiles = {QStringLiteral("logger"), QStringLiteral("demo")};

CliParse parse(QStringList args) {
    // The argument list starts with the program name, as argv does.
    args.prepend(QStringLiteral("korvel-cli"));
    return parseCliArguments(args, Profiles);
}

} // namespace

class TestCliArguments : public QObject {
    Q_OBJECT
private slots:
    void refused_data();
    void refused();
    void taken_data();
    void taken();
    void recordJson_data();
    void recordJson();
};

void TestCliArguments::refused_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("says");
    // says is matched as a substring of the error message.
    QTest::newRow("nothing") << QStringList{} << "no command";
    QTest::newRow("unknown command") << QStringList{"fetch"} << "fetch";
    QTest::newRow("two commands") << QStringList{"info", "download"} << "download";
    QTest::newRow("unknown option") << QStringList{"info", "--bogus"} << "bogus";
    QTest::newRow("port and tcp") << QStringList{"info", "--port", "ttyUSB0", "--tcp", "h:1"} << "one";
    // --tcp needs HOST:PORT with a port from 1 to 65535: a missing port, 0 and 65536 are all
    // refused.
    QTest::newRow("tcp without a port") << QStringList{"info", "--tcp", "host"} << "HOST:PORT";
    QTest::newRow("tcp port 0") << QStringList{"info", "--tcp", "host:0"} << "HOST:PORT";
    QTest::newRow("tcp port too high") << QStringList{"info", "--tcp", "host:65536"} << "HOST:PORT";
    // The address takes 0 to 255 and digits only; 1a is refused with the same range message.
    QTest::newRow("address too high") << QStringList{"info", "--address", "256"} << "0 to 255";
    QTest::newRow("address not a number") << QStringList{"info", "--address", "1a"} << "0 to 255";
    QTest::newRow("timeout too short") << QStringList{"info", "--timeout", "10"} << "100 to 60000";
    QTest::newRow("baud not offered") << QStringList{"download", "--baud", "19200"} << "9600 or 115200";
    // CSV and report may not go to standard output, while --json - may, as the taken rows show.
    QTest::newRow("csv to standard output") << QStringList{"download", "--csv", "-"} << "standard output";
    // From here on, several rows name options that exist but do not belong to the command given.
    QTest::newRow("csv for info") << QStringList{"info", "--csv", "a.csv"} << "--csv";
    QTest::newRow("hex for download") << QStringList{"download", "--hex"} << "--hex";
    QTest::newRow("json for monitor") << QStringList{"monitor", "--json"} << "--json";
    QTest::newRow("line for ports") << QStringList{"ports", "--port", "ttyS0"} << "--port";
    QTest::newRow("seconds not a number") << QStringList{"monitor", "--seconds", "soon"} << "soon";
    // --seconds must be a positive number: both soon and 0 are refused.
    QTest::newRow("seconds zero") << QStringList{"monitor", "--seconds", "0"} << "seconds";
    QTest::newRow("json without a file") << QStringList{"download", "--json"} << "json";
    QTest::newRow("no such demo") << QStringList{"--demo=toaster", "info"} << "toaster";
    QTest::newRow("demo and port") << QStringList{"--demo", "info", "--port", "ttyUSB0"} << "--demo";
    // archive needs list or export, and export needs a numeric ID; x7 is not one.
    QTest::newRow("archive without what") << QStringList{"archive"} << "list or export";
    QTest::newRow("archive export without an ID") << QStringList{"archive", "export"} << "ID";
    QTest::newRow("archive export of no number") << QStringList{"archive", "export", "x7"} << "ID";
    QTest::newRow("archive list takes no file") << QStringList{"archive", "list", "--csv", "a.csv"} << "--csv";
    QTest::newRow("archive over a line") << QStringList{"archive", "list", "--port", "ttyS0"} << "--port";
    QTest::newRow("report to standard output") << QStringList{"download", "--report", "-"} << "standard output";
    QTest::newRow("no-archive for info") << QStringList{"info", "--no-archive"} << "no-archive";
}

void TestCliArguments::refused() {
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    const CliParse p = parse(args);
    // A refused line yields no request, and its error must contain the row's text.
    QVERIFY(!p.request);
    QVERIFY2(p.error.contains(says), qPrintable(p.error));
}

void TestCliArguments::taken_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("tcpPort");
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("jsonFile");
    QTest::addColumn<QString>("demo");
    // With no line given, the request has an empty port and host, tcpPort 0 and address 1.
    QTest::newRow("scan") << QStringList{"info"} << ""
                          << "" << 0 << 1 << ""
                          << "";
    // A /dev/ path is kept as its device name alone.
    QTest::newRow("device path") << QStringList{"info", "--port", "/dev/ttyUSB0", "--address", "7"}
                                 << "ttyUSB0"
                                 << "" << 0 << 7 << ""
                                 << "";
    // Options may come before the command; "-" as the JSON file is kept as given.
    QTest::newRow("options first") << QStringList{"--port", "ttyS1", "download", "--json", "-"} << "ttyS1"
                                   << "" << 0 << 1 << "-"
                                   << "";
    // --json=out.json is read like --json out.json.
    QTest::newRow("tcp") << QStringList{"download", "--tcp", "10.0.0.5:8001", "--json=out.json"} << ""
                         << "10.0.0.5" << 8001 << 1 << "out.json"
                         << "";
    // An IPv6 host in brackets comes back without them.
    QTest::newRow("tcp, IPv6") << QStringList{"info", "--tcp", "[::1]:502"} << ""
                               << "::1" << 502 << 1 << ""
                               << "";
    // A bare --demo yields the name demo; --demo=logger names its profile, even after the command.
    QTest::newRow("demo") << QStringList{"--demo", "info"} << ""
                          << "" << 0 << 1 << ""
                          << "demo";
    QTest::newRow("demo named") << QStringList{"info", "--demo=logger"} << ""
                                << "" << 0 << 1 << ""
                                << "logger";
}

void TestCliArguments::taken() {
    QFETCH(QStringList, args);
    QFETCH(QString, port);
    QFETCH(QString, host);
    QFETCH(int, tcpPort);
    QFETCH(int, address);
    QFETCH(QString, jsonFile);
    QFETCH(QString, demo);
    const CliParse p = parse(args);
    QVERIFY2(p.request, qPrintable(p.error));
    QCOMPARE(p.request->port, port);
    QCOMPARE(p.request->tcpHost, host);
    // tcpPort is compared as an int, so the row's 0 matches an unset port.
    QCOMPARE(int(p.request->tcpPort), tcpPort);
    QCOMPARE(p.request->address, address);
    QCOMPARE(p.request->jsonFile, jsonFile);
    // demo is optional; an empty string stands for no demo.
    QCOMPARE(p.request->demo.value_or(QString()), demo);
}

void TestCliArguments::recordJson_data() {
    // Code 1 shows whole numbers, 2 tenths and 3 hundredths, as the rows' values show.
    QTest::addColumn<int>("decimalsCode");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("values"); // the "ch" array as compact JSON
    QTest::addColumn<QString>("events");
    // -5 in tenths is -0.5, with the zero before the point.
    QTest::newRow("tenths, negative below one") << 2 << -5 << 234 << "[-0.5,23.4]"
                                                << "[]";
    QTest::newRow("hundredths") << 3 << 7 << -1234 << "[0.07,-12.34]"
                                << "[]";
    QTest::newRow("whole numbers") << 1 << 0 << 12 << "[0,12]"
                                   << "[]";
    // -32766 comes out as null with no event. -31482 comes out as null on channel 2 with an entry
    // in events; channels are counted from 1 there.
    QTest::newRow("no value") << 2 << -32766 << 10 << "[null,1]"
                              << "[]";
    QTest::newRow("an event") << 2 << 10 << -31482 << "[1,null]"
                              << QStringLiteral("[{\"ch\":2,\"event\":\"开机\"}]");
}

void TestCliArguments::recordJson() {
    QFETCH(int, decimalsCode);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QString, values);
    QFETCH(QString, events);
    DeviceStatus s;
    // Two channels with the same decimals code, so both values are scaled alike.
    s.channelCount = 2;
    s.channels[0].decimalsCode = decimalsCode;
    s.channels[1].decimalsCode = decimalsCode;
    ChannelValues v{};
    v[0] = first;
    v[1] = second;
    // Record 3 at a time in seconds; time comes back as an ISO string without a zone.
    const QByteArray line = historyJsonRecord(3, 1709625660, v, s); // 2024-03-05 08:01:00
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(line, &error).object();
    // The parse error is checked before any field, so the failing line is printed as it is.
    QVERIFY2(error.error == QJsonParseError::NoError, line.constData());
    QCOMPARE(o.value("n").toInt(), 3);
    QCOMPARE(o.value("time").toString(), QStringLiteral("2024-03-05T08:01:00"));
    // The arrays are compared as compact JSON text, so number formatting and null are checked
    // exactly.
    QCOMPARE(QString::fromUtf8(QJsonDocument(o.value("ch").toArray()).toJson(QJsonDocument::Compact)),
             values);
    QCOMPARE(QString::fromUtf8(QJsonDocument(o.value("events").toArray()).toJson(QJsonDocument::Compact)),
             events);
}

QTEST_GUILESS_MAIN(TestCliArguments)
#include "test_cli_arguments.moc"
