#pragma once

// The command line of korvel-cli, read into a plain request before anything is opened: a
// mistyped option is answered on standard error with exit code 2 and touches no port.

#include "ingest/ingest_server.h"

#include <QString>
#include <QStringList>

#include <optional>

enum class CliCommand { Ports, Info, Download, SyncClock, Monitor, Ingest, Archive };

struct CliRequest {
    enum Action { Run, Help, Version } action = Run;
    CliCommand command = CliCommand::Ports;
    std::optional<QString> demo; // the simulated instrument to run against

    // The line: a fixed serial port (as the port list names it, "ttyUSB0"), or a TCP server;
    // neither means scanning the ports as the window's start-up connect does.
    QString port;
    QString tcpHost;
    quint16 tcpPort = 0;
    int address = 1;              // the address the connect goes to, as the window's box starts
    std::optional<int> timeoutMs; // the link's response time-out; the link's own when not given

    bool json = false; // info: the answer as one JSON object
    QString csvFile;   // download: the files to write; "-" for the JSON file is standard output
    QString pdfFile;
    QString jsonFile;
    std::optional<int> baud; // download: the packet rate, instead of the one the instrument reports
    QString reportFile;      // download, archive export: the signed summary report
    bool noArchive = false;  // download: keep nothing of it
    QString archiveFile;     // download, archive: the kept downloads' file; the window's when empty
    enum class ArchiveAction { List, Export } archiveAction = ArchiveAction::List;
    qint64 archiveId = 0; // archive export: the kept download

    bool hex = false; // monitor: every burst's bytes as well
    int seconds = 0;  // monitor: how long to listen; 0 until interrupted
    bool quiet = false;

    IngestOptions ingest; // ingest: the server, the broker and the queue
    QString passwordFile; // ingest: read when the run starts, so the password is never an argument
};

struct CliParse {
    std::optional<CliRequest> request;
    QString error; // why there is no request, one line
};

// args[0] is the program. Profiles are the names --demo accepts.
CliParse parseCliArguments(const QStringList& args, const QStringList& profiles);

// The one-line reminder printed under a usage error.
QString cliUsageLine();
// The whole of --help, in English.
QString cliHelp(const QStringList& profiles);
