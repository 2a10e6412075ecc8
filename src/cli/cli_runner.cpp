/*
 * Carries out one parsed request: the port list, the ingest service, the kept downloads, or a
 * session with an instrument over a serial port, TCP or a simulated pseudo-terminal. For
 * instrument commands run() builds a Line holding the simulator, both transports and the
 * CommandLink, connects as the window does, and hands off to info, download, syncClock or monitor.
 * Each of these registers a handler, sends or starts, and then blocks in waitUntil, a nested event
 * loop that polls the link's state every 5 ms. SIGINT and SIGTERM become a byte on a pipe that a
 * QSocketNotifier reads, so interrupt() runs on the event loop and sets m_interrupted, which every
 * wait checks. Output files are written with QSaveFile and put in place only once all of them are
 * complete.
 */
#include "cli/cli_runner.h"

#include "archive/download_archive.h"
#include "archive/kept_download.h"
#include "cli/history_json.h"
#include "codec/command_frame.h"
#include "commands/command_answers.h"
#include "commands/monitor_frames.h"
#include "commands/recording_commands.h"
#include "core/gbk_text.h"
#include "device/channel_format.h"
#include "device/info_view.h"
#include "history/history_decoding.h"
#include "history/history_export.h"
#include "history/history_store.h"
#include "history/history_table_model.h"
#include "history/statistics_texts.h"
#include "link/command_link.h"
#include "net/tcp_endpoints.h"
#include "net/tcp_transport.h"
#include "report/pdf_report.h"
#include "report/summary_report.h"
#include "serial/port_list.h"
#include "serial/tcomm.h"
#include "serial/tcomm_transport.h"
#include "session/download_session.h"
#include "sim/simulator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Without a loaded translation Qt returns the source text unchanged, which channelText uses to
// tell which language is active.
QString msg(const char* text) {
    return QCoreApplication::translate("korvel-cli", text);
}

// What the window's TCP page reads per turn from its client in hex mode: one answer, or a packet
// of a download, fits.
constexpr qint64 ClientHexReadBytes = 1025;
// How long a TCP connection may take to come up when no --timeout says otherwise.
constexpr int TcpConnectMs = 5000;

// The signal handler only writes a byte into this pipe; the run reads it on its event loop.
int g_signalPipe[2] = {-1, -1};

// Does nothing but one write(), which may be called from a signal handler. Both pipe ends are
// non-blocking, so a full pipe cannot stall the handler, and the result is ignored.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// Consumes one byte per call. It is false before the pipe exists (-1) and when the pipe is empty,
// because the non-blocking read then fails instead of waiting.
bool takeSignal() {
    char byte = 0;
    return g_signalPipe[0] >= 0 && ::read(g_signalPipe[0], &byte, 1) == 1;
}

// Flushed on each call so that lines reach a pipe as they are printed.
void out(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QString channelText(const DeviceStatus& s, int k) {
    const ChannelParams& c = s.channels[size_t(k)];
    const auto v = [&](int raw) { return aChannelValueToStr(raw, k, s); };
    // The two texts differ only when a translation replaced the word, which here means English,
    // and English then selects the report form of the kind's name.
    const bool english = msg("打开") != QStringLiteral("打开");
    return msg("通道%1：%2%3，量程 %4 … %5，报警 %6 … %7（%8）")
        .arg(k + 1)
        .arg(aKindName(c.kind, english ? NameForm::Report : NameForm::Chinese), aUnitText(c.unit),
             v(c.rangeLow), v(c.rangeHigh), v(c.alarmLow), v(c.alarmHigh),
             c.alarmSwitch == 1 ? msg("打开") : msg("关闭"));
}

} // namespace

// The line and everything on it, made for one run.
struct CliRunner::Line {
    std::unique_ptr<Simulator> demo;
    TComm comm;
    // Built from comm, so it must stay declared after it: members are constructed in declaration
    // order.
    TCommTransport serial{comm};
    TcpClientEndpoint client;
    // The lambda gives the per-read size of the client's hex mode.
    TcpClientTransport clientTransport{client, [] { return ClientHexReadBytes; }};
    // Declared after the transports it uses, so it is destroyed before them.
    std::unique_ptr<CommandLink> link;
    std::unique_ptr<QSocketNotifier> signalNotifier;
};

// Progress lines rewrite themselves with '\r', so they are only shown when stderr is a terminal
// and --quiet is absent.
CliRunner::CliRunner(CliRequest request, QObject* parent) : QObject(parent), m_request(std::move(request)) {
    m_progress = !m_request.quiet && ::isatty(STDERR_FILENO) == 1;
}

CliRunner::~CliRunner() {
    // m_line is only made for instrument commands; ports, ingest and archive leave it null.
    if (m_line && m_line->link)
        m_line->link->closePort();
}

void CliRunner::error(const QString& text) const {
    const QByteArray bytes = (QStringLiteral("korvel-cli: ") + text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// An already-true condition never enters the loop. Otherwise the loop runs events, including the
// signal notifier that calls interrupt(), and quits at the first 5 ms tick on which done() or
// m_interrupted holds.
void CliRunner::waitUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    // The link tells its end through state rather than signals; a short poll reads it.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || m_interrupted)
            loop.quit();
    });
    poll.start(5);
    if (!done() && !m_interrupted)
        loop.exec();
}

void CliRunner::interrupt() {
    // The byte is taken first so that the pipe is drained; signals after the first are read and
    // ignored.
    if (!takeSignal() || m_interrupted)
        return;
    m_interrupted = true;
    // The line is put back as a finished exchange leaves it: no request awaited, the port closed.
    CommandLink& link = *m_line->link;
    link.stopResponseTimer();
    link.endDownload();
    link.expectNothing();
    link.closeMonitor();
    link.closePort();
    m_line->client.close();
}

int CliRunner::run() {
    // These three need no instrument line, so they return before a Line is built or signals are
    // routed.
    if (m_request.command == CliCommand::Ports)
        return ports();
    if (m_request.command == CliCommand::Ingest)
        return ingest();
    if (m_request.command == CliCommand::Archive)
        return archive();

    m_line = std::make_unique<Line>();
    Line& line = *m_line;
    if (m_request.demo) {
        line.demo = std::make_unique<Simulator>(SimProfile::byName(*m_request.demo));
        // Without its pseudo-terminal the simulator cannot be reached, which is reported as no
        // answer.
        if (!line.demo->startPty()) {
            error(msg("无法为模拟仪器创建伪终端"));
            return CliExit::NoAnswer;
        }
    }

    // Interrupts are taken on the event loop, between two steps of the link.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        line.signalNotifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(line.signalNotifier.get(), &QSocketNotifier::activated, this,
                         [this] { interrupt(); });
        struct sigaction sa = {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);
    }

    TCommTransport::applyFormValues(line.comm);
    line.link = std::make_unique<CommandLink>(m_host, line.serial, nullptr, &line.clientTransport);
    CommandLink& link = *line.link;
    LinkSettings settings;
    // The parser allows at most one of --port and --tcp. A fixed port becomes the only entry in
    // the host's port list, selected at index 0; with neither, the settings stay at their defaults
    // and the ports are scanned.
    if (!m_request.port.isEmpty()) {
        settings.fixedPort = true;
        m_host.ports = {m_request.port};
        m_host.selected = 0;
    } else if (!m_request.tcpHost.isEmpty()) {
        settings.tcp = true;
        settings.clientHex = true;
    }
    link.setSettings(settings);
    // The lister gives only the pseudo-terminal's name, so a scan can find nothing but the
    // simulator.
    if (line.demo) {
        const QString port = line.demo->ptyName();
        link.portLister = [port] { return QStringList{port}; };
    } else {
        link.portLister = systemSerialPorts;
    }
    if (m_request.timeoutMs)
        link.setResponseTimeoutMs(*m_request.timeoutMs);
    m_host.address = m_request.address;
    // m_failed is what every later wait looks for besides its own condition.
    link.addFailureHandler(this, [this] { m_failed = true; });
    // The connect response as the window decodes it. No follow-up step is registered, so the
    // reads that follow a connect in the window end here and the port closes.
    link.dispatcher().analyzeAndDisplay = [this](QByteArrayView frame) {
        m_status = aLogStateAnalyze(frame, m_status).status;
        // The raw connect frame is kept so that keep() can store it with the download.
        m_connectFrame = frame.toByteArray();
        // The window's address box follows the instrument; every later command goes there.
        m_host.address = m_status.address;
        return m_status.startTimeUnset;
    };

    // The output paths are checked before anything is sent, so a bad path fails without touching
    // the instrument.
    if (m_request.command == CliCommand::Download)
        if (const std::optional<int> refused = checkTargets())
            return *refused;
    // The TCP connection must be up before the connect exchange, which the link sends over it.
    if (!m_request.tcpHost.isEmpty())
        if (const std::optional<int> failed = openTcp())
            return *failed;
    if (const std::optional<int> failed = connectInstrument())
        return *failed;

    switch (m_request.command) {
    // Ports, Ingest and Archive have already returned above; these cases exist only to cover the
    // enum.
    case CliCommand::Ports:
        break;
    case CliCommand::Info:
        return info();
    case CliCommand::Download:
        return download();
    case CliCommand::SyncClock:
        return syncClock();
    case CliCommand::Monitor:
        return monitor();
    case CliCommand::Ingest:
    case CliCommand::Archive:
        break;
    }
    return CliExit::Done;
}

// Lists one name per line on standard output; a listing failure is reported from the exception's
// text with the no-answer exit.
int CliRunner::ports() {
    QStringList names;
    if (m_request.demo) {
        // The demo's port exists only while it runs; a listing names what it would be called.
        Simulator sim(SimProfile::byName(*m_request.demo));
        // The simulator is destroyed when this function returns, so the printed name is only what
        // its port would be called.
        if (sim.startPty())
            names << sim.ptyName();
    } else {
        try {
            aComPortsNum(names, systemSerialPorts);
        } catch (const std::exception& e) {
            error(QString::fromUtf8(e.what()));
            return CliExit::NoAnswer;
        }
    }
    for (const QString& n : names)
        out(n + u'\n');
    return CliExit::Done;
}

int CliRunner::ingest() {
    IngestOptions options = m_request.ingest;
    if (!m_request.passwordFile.isEmpty()) {
        // The password is read only here at run time, so it never appears among the arguments.
        QFile f(m_request.passwordFile);
        if (!f.open(QIODevice::ReadOnly)) {
            error(QStringLiteral("--password-file %1: %2").arg(m_request.passwordFile, f.errorString()));
            return CliExit::Usage;
        }
        // The first line; a file written by an editor ends with a newline that is no part of it.
        options.broker.password = QString::fromUtf8(f.readLine()).remove(u'\n').remove(u'\r');
    }
    IngestServer server(options);
    if (const std::optional<QString> problem = server.start()) {
        error(*problem);
        // start() reports a problem as text; one beginning with "spool" gets exit 5, any other
        // gets exit 6.
        return problem->startsWith(QLatin1String("spool")) ? CliExit::CannotWrite : CliExit::CannotListen;
    }
    // The service's normal end is SIGTERM: what was read is delivered or spooled, and the run
    // ends with 0, so that a supervisor does not take the stop for a failure.
    QEventLoop loop;
    QSocketNotifier* notifier = nullptr;
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        // Parented to the loop, so it is deleted with it when ingest() returns.
        notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &loop);
        QObject::connect(notifier, &QSocketNotifier::activated, &loop, [&loop] {
            if (takeSignal())
                loop.quit();
        });
        struct sigaction sa = {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);
    }
    // Runs until a signal byte arrives; server.stop() then ends the service and the run ends with
    // exit 0.
    loop.exec();
    server.stop();
    return CliExit::Done;
}

std::optional<int> CliRunner::openTcp() {
    TcpClientEndpoint& client = m_line->client;
    QString problem;
    // Only the error text is recorded; the wait below reads it.
    QObject::connect(&client.socket(), &QAbstractSocket::errorOccurred, this,
                     [&] { problem = client.socket().errorString(); });
    client.open(m_request.tcpHost, m_request.tcpPort);
    QElapsedTimer waited;
    waited.start();
    // The connect waits --timeout ms when given, else 5000 ms: with --timeout 2000 it gives up
    // after about 2 s plus at most one 5 ms tick.
    const int limit = m_request.timeoutMs.value_or(TcpConnectMs);
    waitUntil([&] { return client.isConnected() || !problem.isEmpty() || waited.elapsed() > limit; });
    if (m_interrupted)
        return CliExit::Interrupted;
    if (client.isConnected())
        return std::nullopt;
    client.close();
    error(msg("无法连接到 %1：%2")
              .arg(m_request.tcpHost + u':' + QString::number(m_request.tcpPort),
                   problem.isEmpty() ? msg("连接超时") : problem));
    return CliExit::NoAnswer;
}

int CliRunner::noAnswer() {
    // A port problem recorded by the host is reported in preference to the generic no-answer
    // message.
    if (!m_host.portProblem.isEmpty())
        error(msg("串口不可用：%1").arg(m_host.portProblem));
    else
        error(msg("连接超时，设备没有应答"));
    return CliExit::NoAnswer;
}

std::optional<int> CliRunner::connectInstrument() {
    CommandLink& link = *m_line->link;
    // Starts the connect exactly as the window's button does.
    link.Button2Click();
    // No port to scan: the link has sent nothing and says so on its status line.
    if (!m_failed && !link.Timer1().isActive() && link.state().connected != 1) {
        error(msg("未找到串口，请检查串口设备是否妥当"));
        return CliExit::NoAnswer;
    }
    // The connect has finished when the link is connected, its port has closed again and Timer1
    // has stopped, or when a failure was reported.
    waitUntil([&] {
        return m_failed ||
               (link.state().connected == 1 && link.state().portOpen == 0 && !link.Timer1().isActive());
    });
    if (m_interrupted)
        return CliExit::Interrupted;
    if (m_failed)
        return noAnswer();
    return std::nullopt;
}

int CliRunner::info() {
    CommandLink& link = *m_line->link;
    std::optional<int> battery;
    // The handler stores the percentage and returns an empty HandlerStep, so no further request
    // follows and the port closes.
    link.registerHandler<BatteryLevel>(Cmd::ReadBattery, decodeBatteryLevel, [&](const BatteryLevel& b) {
        battery = b.percent;
        return HandlerStep{};
    });
    const HexText frame = buildReadBattery(m_host.address);
    link.send(frame, Expect::answerTo(frame));
    // battery is set once the wait ends without failure or interrupt, so *battery below is only
    // reached with a value.
    waitUntil([&] { return m_failed || (battery && link.state().portOpen == 0); });
    if (m_interrupted)
        return CliExit::Interrupted;
    if (m_failed)
        return noAnswer();

    if (m_request.json) {
        out(QString::fromUtf8(instrumentJson(m_status, battery)) + u'\n');
        return CliExit::Done;
    }
    const DeviceStatus& s = m_status;
    QStringList lines;
    const auto add = [&](const char* label, const QString& value) {
        lines << msg(label) + msg("：") + value;
    };
    add("地址", QString::number(s.address));
    add("用户名", gbkToString(s.userName));
    add("标题", gbkToString(s.title));
    add("型号", gbkToString(s.model));
    add("SN号", gbkToString(s.serialNumber));
    add("固件版本", s.firmwareText + firmwareMarkers(s));
    add("记录容量", QString::number(s.capacity));
    // The record count is shown with its fill percentage of the capacity.
    add("记录次数", msg("%1（%2%）").arg(s.recordCount).arg(fillPercentText(s.recordCount, s.capacity)));
    add("记录间隔", msg("%1 秒").arg(s.recordInterval));
    add("启动时间", s.startTimeUnset == 1 ? msg("未设置") : aTimeFieldsToText(s.startTime));
    add("启动方式", s.startModeText);
    add("停止方式", s.stopModeText);
    add("工作状态", s.workStateText);
    add("电池状态", s.batteryText);
    add("电池电量", QString::number(*battery) + u'%');
    add("通道数", QString::number(s.channelCount));
    // Only channels the status decoded are printed, which can be fewer than the channel count
    // above.
    for (int k = 0; k < s.decodedChannelCount(); ++k)
        lines << channelText(s, k);
    out(lines.join(u'\n') + u'\n');
    return CliExit::Done;
}

int CliRunner::syncClock() {
    CommandLink& link = *m_line->link;
    std::optional<bool> success;
    // success stays empty until the answer arrives; the wait below ends only when it is set and
    // the port has closed.
    link.registerHandler<CommandResult>(Cmd::SetClock, decodeCommandResult, [&](const CommandResult& r) {
        success = r.success;
        return HandlerStep{};
    });
    // The clock is read when the frame is built, as the settings' clock button does.
    const HexText frame = buildSetClock(m_host.address, QDateTime::currentDateTime());
    link.send(frame, Expect::answerTo(frame));
    waitUntil([&] { return m_failed || (success && link.state().portOpen == 0); });
    if (m_interrupted)
        return CliExit::Interrupted;
    if (m_failed)
        return noAnswer();
    // An answer that reports failure means the instrument refused, exit 4, not that it was silent.
    if (!*success) {
        error(msg("同步时间失败"));
        return CliExit::Refused;
    }
    if (m_progress)
        error(msg("同步时间成功"));
    return CliExit::Done;
}

int CliRunner::monitor() {
    CommandLink& link = *m_line->link;
    const bool tcp = !m_request.tcpHost.isEmpty();
    const auto burst = [this](QByteArrayView bytes) {
        const QString line = monitorFrameLine(bytes, m_status);
        if (!line.isEmpty())
            out(line.trimmed() + u'\n');
    };
    // Each burst's bytes are printed as a "# " line, and only with --hex.
    const auto hex = [this](const QString& text) {
        if (m_request.hex)
            out(QStringLiteral("# ") + text.trimmed() + u'\n');
    };
    // The window's hex monitor: every serial burst to the parser, the line listened to with a
    // short read interval so that each broadcast arrives on its own.
    LinkSettings settings = link.settings();
    settings.hexMonitor = true;
    link.setSettings(settings);
    m_host.monitorText = hex;
    link.registerMonitorParser(burst);
    // Over TCP the port is never opened here; over serial, openPort starts the listening and the
    // monitor parser gets the bursts.
    if (tcp) {
        // Over TCP the link reads frames only; the broadcasts are taken where they come in.
        link.addReceiveTap(this, [&](LinkSource source, QByteArrayView bytes) {
            if (source != LinkSource::TcpClient)
                return;
            hex(QString::fromLatin1(aBytesToHex(bytes)));
            burst(bytes);
        });
    } else {
        link.openPort();
    }
    // No reply is awaited while listening, so the response timer must not run out and fail the
    // link.
    link.stopResponseTimer();
    link.setReadIntervalTimeout(2);
    if (m_line->demo)
        m_line->demo->startBroadcast(500);

    QElapsedTimer listened;
    listened.start();
    const qint64 limit = qint64(m_request.seconds) * 1000;
    // With seconds 0 the limit is 0 and the condition stays false, so only an interrupt ends the
    // wait.
    waitUntil([&] { return limit > 0 && listened.elapsed() >= limit; });
    if (m_line->demo)
        m_line->demo->stopBroadcast();
    link.closePort();
    return m_interrupted ? CliExit::Interrupted : CliExit::Done;
}

// Empty names and "-" (standard output) are skipped. A dangling symlink counts as existing and
// fails isFile, so it is refused, while a link to a regular file passes.
std::optional<int> CliRunner::checkTargets() const {
    for (const QString& name :
         {m_request.csvFile, m_request.pdfFile, m_request.jsonFile, m_request.reportFile}) {
        if (name.isEmpty() || name == QLatin1String("-"))
            continue;
        const QFileInfo target(name);
        // A file is saved by renaming a new one over the name: over a device, a folder or a pipe
        // that would put a plain file in its place.
        if ((target.exists() || target.isSymLink()) && !target.isFile()) {
            error(msg("“%1”不是普通文件，不能保存到这里").arg(name));
            return CliExit::CannotWrite;
        }
        // A file cannot be saved into a folder that does not exist, so this is refused before the
        // download starts.
        if (!target.absoluteDir().exists()) {
            error(msg("无法写入文件：%1（文件夹不存在）").arg(name));
            return CliExit::CannotWrite;
        }
    }
    return std::nullopt;
}

int CliRunner::download() {
    CommandLink& link = *m_line->link;
    auto store = std::make_unique<HistoryStore>();
    // The --baud rate replaces the rate the connect reported before the session reads the status.
    if (m_request.baud)
        m_status.downloadBaudRate = *m_request.baud;
    DownloadSession session(link, *store, m_status);
    session.registerResponses();

    std::optional<DownloadEnd> end;
    QString endText;
    qint64 records = 0;
    int packets = 0;
    QElapsedTimer clock;
    const auto showProgress = [&](int packetsDone) {
        if (!m_progress || packets <= 0)
            return;
        // Records fetched are capped at the announced total, because the last packet can be partly
        // filled.
        const qint64 fetched = qMin(records, qint64(packetsDone) * store->recordsPerPacket);
        const int percent = int(qint64(packetsDone) * 100 / packets);
        // Remaining seconds extrapolate the elapsed time: 40 packets with 10 done after 5000 ms
        // give 5000 * 30 / 10 / 1000 = 15 s, and 25%.
        const qint64 left =
            packetsDone > 0 ? clock.elapsed() * (packets - packetsDone) / packetsDone / 1000 : 0;
        const QByteArray line =
            (u'\r' +
             msg("已下载 %1/%2 条记录  %3%  剩余约 %4 秒").arg(fetched).arg(records).arg(percent).arg(left) +
             QStringLiteral("   "))
                .toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    };
    QObject::connect(&session, &DownloadSession::announcementAccepted, this,
                     [&](qint64 n, int p, const QString&) {
                         records = n;
                         packets = p;
                         clock.start();
                         showProgress(0);
                     });
    QObject::connect(&session, &DownloadSession::progress, this,
                     [&](int packet, int, const QString&) { showProgress(packet + 1); });
    QObject::connect(&session, &DownloadSession::finished, this, [&](DownloadEnd e, const QString& text) {
        end = e;
        endText = text;
    });

    // A logger records with its own clock; one without it (start time unset, no stamps) is a
    // transmitter and downloads over Modbus, as the window decides.
    const bool transmitter = m_status.startTimeUnset == 1 && m_status.timestampedRecords == 0;
    session.start(transmitter ? DownloadSession::Protocol::Transmitter : DownloadSession::Protocol::Logger,
                  m_host.address);
    // An interrupt ends this wait with end possibly still empty; the interrupted return below
    // comes before *end is read.
    waitUntil([&] { return end.has_value(); });
    if (m_interrupted && session.running())
        session.cancel();
    if (m_progress && packets > 0) {
        // The final line shows every packet on success, else how far the store got.
        showProgress(end == DownloadEnd::Done ? packets : store->nextPacket);
        std::fputc('\n', stderr);
    }
    if (m_interrupted) {
        error(msg("已中断，没有写入任何文件"));
        return CliExit::Interrupted;
    }
    switch (*end) {
    case DownloadEnd::Done:
        break;
    case DownloadEnd::Failed:
        return noAnswer();
    case DownloadEnd::Refused:
        error(msg("仪器拒绝下载：%1").arg(endText));
        return CliExit::Refused;
    case DownloadEnd::Cancelled:
        return CliExit::Interrupted;
    }
    // The port closes after the last packet's answer has been handled.
    waitUntil([&] { return link.state().portOpen == 0; });
    const int written = writeFiles(*store, session.recordBytes());
    if (written != CliExit::Done)
        return written;
    // The download is kept only after the files are in place, and only when it has records and
    // --no-archive is absent; a failure to keep it still gives exit 5.
    if (!m_request.noArchive && store->downloadCount > 0 && !keep(*store, transmitter, session.recordBytes()))
        return CliExit::CannotWrite;
    if (m_progress)
        error(msg("数据下载完毕，下载条数=%1").arg(store->downloadCount));
    return written;
}

bool CliRunner::keep(const HistoryStore& store, bool transmitter, const QByteArray& recordBytes) {
    DownloadArchive archive;
    const QString path =
        m_request.archiveFile.isEmpty() ? DownloadArchive::defaultPath() : m_request.archiveFile;
    // store() gives the new entry's ID; zero or less counts as failure.
    if (!archive.open(path) ||
        archive.store(keptDownload(store, transmitter ? KeptProtocol::Transmitter : KeptProtocol::Logger,
                                   m_connectFrame, recordBytes, QDateTime::currentDateTimeUtc(),
                                   QDate::currentDate())) <= 0) {
        error(msg("无法保存下载记录：%1").arg(archive.errorText()));
        return false;
    }
    return true;
}

int CliRunner::archive() {
    DownloadArchive archive;
    const QString path =
        m_request.archiveFile.isEmpty() ? DownloadArchive::defaultPath() : m_request.archiveFile;
    // A missing file during a list prints nothing and ends with 0; during an export it ends with
    // 2. A file that exists but cannot be opened ends with 5 for a list and 2 for an export.
    if (!QFileInfo::exists(path) || !archive.open(path)) {
        // Nothing kept yet is an empty list, not a failure; an export then finds nothing.
        if (m_request.archiveAction == CliRequest::ArchiveAction::List && !QFileInfo::exists(path))
            return CliExit::Done;
        error(msg("无法读取保存的历史数据：%1").arg(path));
        return m_request.archiveAction == CliRequest::ArchiveAction::List ? CliExit::CannotWrite
                                                                          : CliExit::Usage;
    }
    if (m_request.archiveAction == CliRequest::ArchiveAction::List) {
        QByteArray out;
        // One tab-separated line per entry: ID, serial number, title, "first ~ last" record,
        // record count and the download time in UTC ISO form.
        for (const KeptSummary& k : archive.list())
            out += (QStringList{QString::number(k.id), k.serialNumber, k.title,
                                k.firstRecord + QStringLiteral(" ~ ") + k.lastRecord,
                                QString::number(k.recordCount), k.downloadedAt.toUTC().toString(Qt::ISODate)}
                        .join(u'\t') +
                    u'\n')
                       .toUtf8();
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        return CliExit::Done;
    }
    const DownloadArchive::Loaded loaded = archive.load(m_request.archiveId);
    // An entry that fails its check gives exit 4, an unknown ID exit 2 and a read failure exit 5.
    switch (loaded.status) {
    case DownloadArchive::LoadStatus::Loaded:
        break;
    case DownloadArchive::LoadStatus::Altered:
        error(msg("数据校验失败，记录可能已被修改"));
        return CliExit::Refused;
    case DownloadArchive::LoadStatus::Missing:
        error(msg("没有这条保存的历史数据：%1").arg(m_request.archiveId));
        return CliExit::Usage;
    case DownloadArchive::LoadStatus::Failed:
        error(msg("无法读取保存的历史数据：%1").arg(path));
        return CliExit::CannotWrite;
    }
    // The paths are checked only after the entry has loaded, so a wrong ID is reported before a
    // path problem.
    if (const std::optional<int> refused = checkTargets())
        return *refused;
    auto store = std::make_unique<HistoryStore>();
    const QString refusal = rebuildDownload(loaded.download, *store, m_status);
    if (!refusal.isEmpty()) {
        error(refusal);
        return CliExit::Refused;
    }
    return writeFiles(*store, loaded.download.recordBytes);
}

int CliRunner::writeFiles(const HistoryStore& store, const QByteArray& recordBytes) {
    // A refusal here ends the run with exit 4 before any file is opened.
    HistoryTimes times = historyRecordTimes(store, m_status);
    if (!times.refusal.isEmpty()) {
        error(times.refusal);
        return CliExit::Refused;
    }
    const bool wantTable = !m_request.csvFile.isEmpty() || !m_request.pdfFile.isEmpty();
    // The JSON is built before times.times is moved into the table cells below, so this order must
    // hold.
    const QByteArray json =
        m_request.jsonFile.isEmpty() ? QByteArray() : historyJson(store, m_status, times.times);
    // The window's table after a download: the same cells, so the same CSV and report.
    HistoryTableModel table;
    if (wantTable)
        table.setCells(std::make_shared<const HistoryCells>(store, m_status, std::move(times.times)));

    // Every file is written in full before any is put in place: a failure leaves none of them.
    std::vector<std::unique_ptr<QSaveFile>> files;
    // Each file is pushed into files before it is opened, so this also cancels the one whose open
    // or write just failed.
    const auto failed = [&](const QString& name) {
        for (auto& f : files)
            f->cancelWriting();
        error(msg("无法写入文件：%1").arg(name));
        return CliExit::CannotWrite;
    };
    const auto open = [&](const QString& name) -> QSaveFile* {
        files.push_back(std::make_unique<QSaveFile>(name));
        return files.back()->open(QIODevice::WriteOnly) ? files.back().get() : nullptr;
    };
    if (!m_request.csvFile.isEmpty()) {
        const QByteArray csv = historyCsv(table);
        QSaveFile* f = open(m_request.csvFile);
        if (!f || f->write(csv) != csv.size())
            return failed(m_request.csvFile);
    }
    if (!m_request.pdfFile.isEmpty()) {
        QSaveFile* f = open(m_request.pdfFile);
        const ReportContent content{reportHeaderRows(m_status), reportDataRows(table, m_status)};
        if (!f || !writePdfReport(*f, content))
            return failed(m_request.pdfFile);
    }
    if (!m_request.reportFile.isEmpty()) {
        QVector<quint32> colors;
        for (int k = 0; k < MaxChannels; ++k)
            colors.append(channelRgb(k));
        const SummaryReportContent content =
            summaryReportContent(store, m_status, recordBytes, QDateTime::currentDateTime(), colors);
        QSaveFile* f = open(m_request.reportFile);
        // A summary report that refuses its content is treated like a failed write: nothing is put
        // in place.
        if (!f || !content.refusal.isEmpty() || !writeSummaryReport(*f, content))
            return failed(m_request.reportFile);
    }
    // "-" is not a file; that JSON goes to standard output after the commits.
    if (!m_request.jsonFile.isEmpty() && m_request.jsonFile != QLatin1String("-")) {
        QSaveFile* f = open(m_request.jsonFile);
        if (!f || f->write(json) != json.size())
            return failed(m_request.jsonFile);
    }
    // An interrupt during the writing leaves nothing either.
    if (takeSignal()) {
        for (auto& f : files)
            f->cancelWriting();
        error(msg("已中断，没有写入任何文件"));
        return CliExit::Interrupted;
    }
    // commit() puts each finished file in place under its name.
    for (auto& f : files)
        if (!f->commit())
            return failed(f->fileName());
    // Standard output is written last and checked, including the flush, so a closed pipe gives
    // exit 5.
    if (m_request.jsonFile == QLatin1String("-")) {
        if (std::fwrite(json.constData(), 1, size_t(json.size()), stdout) != size_t(json.size()) ||
            std::fflush(stdout) != 0) {
            error(msg("无法写入标准输出"));
            return CliExit::CannotWrite;
        }
    }
    return CliExit::Done;
}
