#include "link/command_link.h"

#include "codec/command_frame.h"

#include "core/gbk_text.h"

#include <QElapsedTimer>
#include <QEventLoop>

namespace {

quint32 monotonicMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return quint32(clock.elapsed());
}

const QString TimeoutText = QStringLiteral("连接超时，请重新连接");
const QString NoPortText = QStringLiteral("未找到串口，请检查串口设备是否妥当");

} // namespace

CommandLink::CommandLink(LinkHost& host, SerialTransport& serial, Transport* tcpServer, Transport* tcpClient,
                         QObject* parent)
    : QObject(parent), tick(monotonicMs), m_host(host), m_serial(serial), m_tcpServer(tcpServer),
      m_tcpClient(tcpClient), m_dispatcher(m_state, m_timer1, host, [this] { return tick(); }),
      m_receiveBuffer(ReceiveBufferSize, '\0'), m_firstPiece(ReceiveBufferSize, '\0') {
    m_timer1.setSingleShot(true);
    m_timer1.setObjectName(QStringLiteral("Timer1"));
    connect(&m_timer1, &QTimer::timeout, this, &CommandLink::Timer1Timer);
    m_serial.setReceiver([this](QByteArrayView bytes) { receive(LinkSource::Serial, bytes); });
    m_serial.setLineLostHandler([this] { serialLineLost(); });
    // tcpConnected follows the sockets' peers, as the TCP page shows them.
    const auto peer = [this](bool connected) { m_state.tcpConnected = connected ? 1 : 0; };
    if (m_tcpServer) {
        m_tcpServer->setReceiver([this](QByteArrayView bytes) { receive(LinkSource::TcpServer, bytes); });
        m_tcpServer->setPeerHandler(peer);
    }
    if (m_tcpClient) {
        m_tcpClient->setReceiver([this](QByteArrayView bytes) { receive(LinkSource::TcpClient, bytes); });
        m_tcpClient->setPeerHandler(peer);
    }
}

void CommandLink::addReceiveTap(QObject* context, Tap tap) {
    connect(this, &CommandLink::received, context,
            [tap = std::move(tap)](LinkSource source, const QByteArray& bytes) { tap(source, bytes); });
}

void CommandLink::addFailureHandler(QObject* context, std::function<void()> handler) {
    connect(this, &CommandLink::failed, context, [handler = std::move(handler)] { handler(); });
}

void CommandLink::setSerialLine(quint32 baudRate, quint32 readIntervalMs) {
    m_serial.setBaudRate(baudRate);
    m_serial.setReadIntervalTimeout(readIntervalMs);
}

LinkSource CommandLink::route() const {
    if (!m_settings.tcp)
        return LinkSource::Serial;
    return m_settings.serverMode ? LinkSource::TcpServer : LinkSource::TcpClient;
}

void CommandLink::receive(LinkSource source, QByteArrayView bytes) {
    emit received(source, bytes.toByteArray());
    switch (source) {
    case LinkSource::Serial:
        Comm1ReceiveData(bytes.data(), int(qMin<qsizetype>(bytes.size(), 0xFFFF)));
        return;
    // Over TCP only hex reads carry instrument frames; the server's are frames only in server
    // mode (otherwise they are GPRS uploads or text for the terminal).
    case LinkSource::TcpServer:
        if (m_settings.serverHex && m_settings.serverMode)
            receiveFromTcp(bytes);
        return;
    case LinkSource::TcpClient:
        if (m_settings.clientHex)
            receiveFromTcp(bytes);
        return;
    }
}

void CommandLink::registerFollowUp(int action, std::function<void()> click) {
    m_followUps[action] = std::move(click);
}

void CommandLink::send(const HexText& frame, Expect expect) {
    sendExpecting(frame, expect, 0);
}

void CommandLink::sendOnce(const HexText& frame, Expect expect) {
    // At the resend limit the timer gives up at once instead of sending again.
    constexpr int NoResend = 10;
    sendExpecting(frame, expect, NoResend);
}

void CommandLink::expectNothing() {
    m_expect = Expect::nothing();
    m_state.transmitterOp = NoTransmitterAnswer;
    publishAnswerShape();
}

AnswerShape CommandLink::answerShape() const {
    if (m_settings.hexMonitor || m_state.monitorActive == 1 || m_state.bootMode != 0)
        return {};
    switch (m_expect.kind) {
    case Expect::Kind::Frame:
        return {AnswerShape::Kind::Frame, 0, 0};
    case Expect::Kind::Modbus:
        return {AnswerShape::Kind::Modbus, quint8(m_expectAddress & 0xFF), m_expectFunction};
    case Expect::Kind::Nothing:
    case Expect::Kind::Boot:
        break;
    }
    return {};
}

bool CommandLink::writeSerial(const QByteArray& bytes) {
    return m_state.portOpen == 1 && m_serial.send(bytes) == SendResult::Sent;
}

LinkMode CommandLink::mode() const {
    if (m_state.bootMode != 0)
        return LinkMode::Boot;
    if (m_state.downloadActive != 0)
        return LinkMode::Download;
    if (m_state.monitorActive != 0)
        return LinkMode::Monitor;
    return m_timer1.isActive() ? LinkMode::Exchange : LinkMode::Idle;
}

void CommandLink::sendCommandAt(const HexText& frame, int retryCount) {
    sendExpecting(frame, Expect::answerTo(frame), retryCount);
}

void CommandLink::sendExpecting(const HexText& frame, Expect expect, int retryCount) {
    if (m_state.bootMode != 0) {
        m_host.setStatusText(upgradeBusyText());
        return;
    }
    m_expect = expect;
    if (expect.kind == Expect::Kind::Modbus) {
        m_state.transmitterOp = expect.value;
        const QByteArray request = aHexToBytes(aHexStrip(frame));
        m_expectAddress = aBufU8(request, 0);
        m_expectFunction = aBufU8(request, 1);
    }
    m_state.pendingCommand = frame;
    m_state.retryCount = retryCount;
    m_lineProblem.clear();
    aComSendStr(frame);
}

void CommandLink::aComSendStr(const HexText& text) {
    const LinkSource source = route();
    if (source == LinkSource::Serial && !aComOpen() && !scanning()) {
        // A device that refuses to open will not answer either: say why at once instead of
        // waiting out the resends. While scanning, the scan moves on to the next port as before.
        m_timer1.stop();
        aComBaudrateSet(9600);
        aComClose();
        fail();
        return;
    }
    // The serial side takes the text as the hex converter reads it.
    SendResult result = SendResult::Failed;
    switch (source) {
    case LinkSource::Serial:
        publishAnswerShape(); // before the request goes: its answer may come at once
        result = m_serial.send(aHexToBytes(text));
        break;
    case LinkSource::TcpServer:
        result = aTcpServiceSendStr(text);
        break;
    case LinkSource::TcpClient:
        result = aTcpSendStr(text);
        break;
    }
    // A failed send ends like a lost answer, in the time-out text. A server with nobody
    // connected has no one to wait for: no timer is armed.
    if (result == SendResult::NoPeer)
        return;
    if (source != LinkSource::Serial || m_state.bootMode == 0)
        m_timer1.start(m_state.responseTimeoutMs);
    m_state.sendTick = tick();
}

SendResult CommandLink::aTcpSendStr(const HexText& text) {
    // The sockets get the text with blanks and dots dropped first, as they always have.
    return m_tcpClient ? m_tcpClient->send(aHexToBytes(aHexStrip(text))) : SendResult::Failed;
}

SendResult CommandLink::aTcpServiceSendStr(const HexText& text) {
    return m_tcpServer ? m_tcpServer->send(aHexToBytes(aHexStrip(text))) : SendResult::Failed;
}

bool CommandLink::aComOpen() {
    if (m_state.portOpen == 1)
        return true;
    m_state.portOpen = 1;
    try {
        m_serial.openPort();
    } catch (const std::exception& e) {
        // The status bar says why at once; the status line says it when the exchange ends.
        m_lineProblem = QString::fromUtf8(e.what());
        m_host.reportPortProblem(m_lineProblem);
        return false;
    }
    // What the exchange ends with is what happened to the port tried last.
    m_lineProblem.clear();
    Delay(openPauseMs);
    return true;
}

bool CommandLink::scanning() const {
    return !m_settings.tcp && !m_settings.fixedPort && m_state.connected != 1;
}

void CommandLink::setPort(const QString& item) {
    m_portItem = item;
    m_serial.setCommName(serialDevicePath(item));
}

QString CommandLink::lineLostText(const QString& portItem) {
    return QStringLiteral("串口已断开：") + portItem;
}

void CommandLink::serialLineLost() {
    // A notice from a device the link has closed since is old news.
    if (m_state.portOpen == 0)
        return;
    m_lineProblem = lineLostText(m_portItem);
    m_host.reportPortProblem(m_lineProblem);
    aComBaudrateSet(9600);
    aComClose();
    // While scanning, a port that hangs up is one more port that did not answer.
    if (scanning() && m_timer1.isActive())
        return;
    // Otherwise nothing will come back: the pending command ends now, not after the resends.
    m_timer1.stop();
    fail();
}

void CommandLink::aComClose() {
    m_state.portOpen = 0;
    m_serial.closePort();
}

void CommandLink::aComSet() {
    m_serial.applyLinkDefaults();
}

void CommandLink::aComBaudrateSet(quint32 rate) {
    setSerialLine(rate, 128);
}

bool CommandLink::aComInit() {
    if (!m_settings.fixedPort) {
        QStringList ports = m_host.portItems();
        if (portLister)
            aComPortsNum(ports, portLister);
        m_host.setPortItems(ports);
        m_state.portCount = int(ports.size());
        if (m_state.portCount == 0) {
            m_host.setStatusText(NoPortText);
            return false;
        }
        // The scan starts with the last port; after a connect, with the port that answered,
        // unless the list has shrunk below it.
        if (m_state.everConnected == 0 || m_state.scanIndex >= m_state.portCount || m_state.scanIndex < 0)
            m_state.scanIndex = m_state.portCount - 1;
        m_state.scanCount = 1;
    }
    aComSet();
    return true;
}

QString CommandLink::portItem(int index) const {
    const QStringList items = m_host.portItems();
    return index >= 0 && index < items.size() ? items.at(index) : QString();
}

void CommandLink::Button2Click() {
    m_state.autoReadChain = 1;
    m_state.bootMode = 0;
    m_state.restoreAfterUpgrade = 0;
    m_host.setConnectCaption(QStringLiteral("正在连接"));
    m_host.setStatusText(QStringLiteral("正在连接设备，请等待"));
    m_host.collapseTree();
    m_host.setProgressRange(0, 5);
    m_host.setProgress(2);
    m_host.showInfoTab();
    m_state.connected = 0;
    m_state.monitorActive = 0;
    m_lineProblem.clear();
    m_state.pendingCommand = buildCommandFrame(m_host.addressIndex(), Cmd::ConnectPiece);

    if (m_settings.tcp) {
        m_host.setPortItems({QStringLiteral("IP 通讯")});
        m_host.selectPort(0);
    } else {
        if (!aComInit()) {
            m_host.setConnectCaption(QStringLiteral("连接设备"));
            return;
        }
        if (m_settings.fixedPort) {
            const QString port = portItem(m_host.selectedPortIndex());
            if (port.isEmpty()) {
                m_host.setStatusText(NoPortText);
                m_host.setConnectCaption(QStringLiteral("连接设备"));
                return;
            }
            setPort(port);
        } else {
            setPort(portItem(m_state.scanIndex));
            m_host.selectPort(m_state.scanIndex);
        }
        aComClose();
    }
    m_state.retryCount = 0;
    aComSendStr(m_state.pendingCommand);
}

bool CommandLink::store(QByteArrayView bytes) {
    if (bytes.size() > ReceiveBufferSize)
        return false;
    std::copy(bytes.begin(), bytes.end(), m_receiveBuffer.begin());
    return true;
}

void CommandLink::Comm1ReceiveData(const char* buffer, int length) {
    length = qBound(0, length, 0xFFFF);
    const QByteArrayView bytes(buffer, length);
    if (m_settings.hexMonitor) {
        m_host.appendMonitorText(QString::fromLatin1(aBytesToHex(bytes)) + QStringLiteral("\r\n\r\n"));
        if (m_monitorParser)
            m_monitorParser(bytes);
    } else if (m_state.monitorActive == 1) {
        m_host.showMonitor();
        m_host.appendMonitorText(gbkToString(bytes));
    }
    // A burst longer than the buffer cannot be a frame of ours: dropped like a bad checksum.
    if (!store(bytes))
        return;
    int n = length;
    if (n >= 2 && quint8(buffer[0]) == Cmd::ResponseStart && quint8(buffer[n - 1]) != Cmd::ResponseEnd &&
        quint8(buffer[n - 2]) == Cmd::ResponseEnd)
        --n;
    aComRecDo(n);
}

void CommandLink::receiveFromTcp(QByteArrayView bytes) {
    if (!store(bytes))
        return;
    aComRecDo(int(bytes.size()));
}

void CommandLink::verifyAndDispatch(int n, bool& handled) {
    const QByteArrayView frame(m_receiveBuffer.constData(), n);
    if (isValidResponseFrame(frame)) {
        m_dispatcher.aComRecDeel(frame);
        handled = true;
    }
}

void CommandLink::aComRecDo(int n) {
    n = qBound(0, n, ReceiveBufferSize);
    const QByteArrayView bytes(m_receiveBuffer.constData(), n);
    if (m_state.bootMode != 0) {
        m_dispatcher.bootAnswer(bytes);
        return;
    }
    bool handled = false;
    const quint8 first = aBufU8(bytes, 0), last = aBufU8(bytes, n - 1);
    // A transmitter answers from the address its request named; with no Modbus request out, the
    // address box's.
    const int address = m_expect.kind == Expect::Kind::Modbus ? m_expectAddress : m_host.addressIndex();
    const bool transmitterFrame = n >= 3 && first == quint8(address & 0xFF) &&
                                  crc16(bytes.first(n - 2)) == aBufU16(bytes, n - 2, LowFirst);
    if (transmitterFrame) {
        m_dispatcher.aComRecDeel(bytes);
        handled = true;
    } else if (n >= 3 && first == Cmd::ResponseStart && last == Cmd::ResponseEnd) {
        verifyAndDispatch(n, handled);
    } else if (n > 0 && first == Cmd::ResponseStart && last != Cmd::ResponseEnd) {
        m_state.fragmentLength = n & 0xFFFF;
        std::copy(bytes.begin(), bytes.end(), m_firstPiece.begin());
    } else if (n > 0 && first != Cmd::ResponseStart && last == Cmd::ResponseEnd) {
        const int joined = m_state.fragmentLength + n;
        if (joined <= ReceiveBufferSize) {
            // Second piece moves up behind the first; copy backwards-safe via a temporary.
            const QByteArray second(bytes.data(), n);
            std::copy(m_firstPiece.begin(), m_firstPiece.begin() + m_state.fragmentLength,
                      m_receiveBuffer.begin());
            std::copy(second.begin(), second.end(), m_receiveBuffer.begin() + m_state.fragmentLength);
            n = joined;
            verifyAndDispatch(n, handled);
        }
    }
    std::fill(m_receiveBuffer.begin(), m_receiveBuffer.begin() + n, '\0');

    if (!handled || m_state.downloadActive != 0)
        return;
    const int action = m_state.followUpAction;
    const auto it = m_followUps.find(action);
    if (action == FollowKeepOpen) {
        // The port stays open for the exchange that continues.
    } else if (action != FollowNone && it != m_followUps.end() && it->second) {
        it->second();
    } else {
        // A step that no control answers for ends its chain here, as the last step would.
        if (action != FollowNone)
            m_state.autoReadChain = 0;
        aComClose();
    }
    m_state.followUpAction = FollowNone;
}

void CommandLink::fail() {
    m_state.downloadActive = 0;
    m_host.setProgress(0);
    m_state.restoreAfterUpgrade = 0;
    m_state.followUpAction = FollowNone;
    m_host.setStatusText(m_lineProblem.isEmpty() ? TimeoutText : m_lineProblem);
    m_host.setConnectCaption(QStringLiteral("连接设备"));
    m_state.autoReadChain = 0;
    emit failed();
}

void CommandLink::Timer1Timer() {
    m_timer1.stop();
    if (m_state.monitorActive == 1)
        return;
    const int limit = m_state.downloadActive != 0 ? 4 : 2;
    if (m_settings.tcp) {
        if (m_state.retryCount < limit) {
            ++m_state.retryCount;
            aComSendStr(m_state.pendingCommand);
            return;
        }
        fail();
        return;
    }
    if (m_settings.fixedPort || m_state.connected == 1) {
        if (m_state.retryCount < limit) {
            ++m_state.retryCount;
            aComSendStr(m_state.pendingCommand);
            return;
        }
        aComBaudrateSet(9600);
        aComClose();
        fail();
        return;
    }
    if (m_state.scanCount <= m_state.portCount) {
        aComClose();
        ++m_state.retryCount;
        if (m_state.retryCount >= 2) {
            m_state.retryCount = 0;
            ++m_state.scanCount;
            ++m_state.scanIndex;
            if (m_state.scanIndex >= m_state.portCount)
                m_state.scanIndex = 0;
        }
        if (m_state.scanCount <= m_state.portCount) {
            setPort(portItem(m_state.scanIndex));
            m_host.selectPort(m_state.scanIndex);
            aComSendStr(m_state.pendingCommand);
            return;
        }
    }
    aComBaudrateSet(9600);
    aComClose();
    fail();
}

void CommandLink::Delay(int ms) {
    if (ms <= 0)
        return;
    // A timer may fire a little early; the pause lasts at least ms on the monotonic clock.
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(int(ms - elapsed.elapsed()) + 1, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
