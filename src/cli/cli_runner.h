#pragma once

// One run of korvel-cli: the window's link without the window (the same CommandLink, transports,
// connect, commands and download session), a console in place of its controls, and the exit code
// the run ends with.

#include "cli/cli_arguments.h"
#include "device/device_status.h"
#include "link/link_host.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace CliExit {
inline constexpr int Done = 0;
inline constexpr int Usage = 2;
inline constexpr int NoAnswer = 3;
inline constexpr int Refused = 4;
inline constexpr int CannotWrite = 5;
inline constexpr int CannotListen = 6;
inline constexpr int Interrupted = 130;
} // namespace CliExit

// What the link writes into the window's controls, kept for the messages a run ends with.
class ConsoleHost : public LinkHost {
public:
    int address = 1;
    QStringList ports;
    int selected = -1;
    QString status;
    QString portProblem;
    std::function<void(const QString&)> monitorText; // the hex monitor's text of each burst

    int addressIndex() const override { return address; }
    QStringList portItems() const override { return ports; }
    void setPortItems(const QStringList& items) override { ports = items; }
    int selectedPortIndex() const override { return selected; }
    void selectPort(int index) override { selected = index; }
    void setStatusText(const QString& text) override { status = text; }
    void appendMonitorText(const QString& text) override {
        if (monitorText)
            monitorText(text);
    }
    void showMonitor() override {}
    void setConnectCaption(const QString&) override {}
    void setProgressRange(int, int) override {}
    void setProgress(int) override {}
    void setProgressToMaximum() override {}
    void collapseTree() override {}
    void showInfoTab() override {}
    void reportPortProblem(const QString& text) override { portProblem = text; }
};

class CliRunner : public QObject {
    Q_OBJECT
public:
    explicit CliRunner(CliRequest request, QObject* parent = nullptr);
    ~CliRunner() override;

    // Runs the command to its end; the exit code.
    int run();

private:
    struct Line;

    int ports();
    // Connects as the window's connect button does; an exit code when it did not.
    std::optional<int> connectInstrument();
    std::optional<int> openTcp();
    int info();
    int syncClock();
    int download();
    int monitor();
    // archive list | archive export ID: the downloads the window and this program kept.
    int archive();
    // Keeps a download that ended well with the window's; false (said why) when it could not.
    bool keep(const class HistoryStore& store, bool transmitter, const QByteArray& recordBytes);
    int ingest();

    // Runs events until done() holds or the run is interrupted.
    void waitUntil(const std::function<bool()>& done);
    // The files the download is to write can be written: their folders exist and nothing but a
    // plain file is in their place. Checked before the line is touched.
    std::optional<int> checkTargets() const;
    int writeFiles(const class HistoryStore& store, const QByteArray& recordBytes);
    int noAnswer();
    void interrupt();
    void error(const QString& text) const;

    CliRequest m_request;
    ConsoleHost m_host;
    DeviceStatus m_status;
    QByteArray m_connectFrame; // the connect answer as received, kept with a download
    std::unique_ptr<Line> m_line;
    bool m_failed = false;      // the link gave up on a request
    bool m_interrupted = false; // SIGINT or SIGTERM arrived
    bool m_progress = false;    // standard error is a terminal and --quiet was not given
};
