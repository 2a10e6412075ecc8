#pragma once

// The command link: sends a command text over the serial port or TCP, waits for the answer with
// the one-shot Timer1, resends a bounded number of times, scans the serial ports while no
// instrument has answered yet, joins an answer that arrives in two pieces, verifies it and hands
// it to the dispatcher, then takes the follow-up step or closes the port.

#include "link/dispatcher.h"
#include "link/expect.h"
#include "link/link_host.h"
#include "link/link_port.h"
#include "link/link_state.h"
#include "link/port_scan.h"
#include "link/transport.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>

class CommandLink : public QObject, public LinkPort {
    Q_OBJECT
public:
    // Two reader blocks (2048 bytes each) joined, plus the spare byte the reader appends.
    static constexpr int ReceiveBufferSize = 4097;

    // The link installs itself as the receiver of each transport. Either TCP side may be absent.
    CommandLink(LinkHost& host, SerialTransport& serial, Transport* tcpServer = nullptr,
                Transport* tcpClient = nullptr, QObject* parent = nullptr);

    // The window and tests set up and inspect the state directly; pages go through LinkPort.
    LinkState& state() { return m_state; }
    const LinkState& state() const { return m_state; }
    ResponseDispatcher& dispatcher() { return m_dispatcher; }
    QTimer& Timer1() { return m_timer1; }
    QByteArrayView receiveBuffer() const { return QByteArrayView(m_receiveBuffer); }

    // Lists the serial ports for aComInit; the program lists real devices, tests and the demo their own.
    PortLister portLister;
    // Millisecond tick counter; replaceable in tests.
    std::function<quint32()> tick;
    // Pause after opening the port (the instrument needs it after DTR rises), with events
    // running; tests shorten it.
    int openPauseMs = 100;

    // The operator's switches, handed over by the window whenever a box changes. Tests set
    // them through settings().
    void setSettings(const LinkSettings& settings) {
        m_settings = settings;
        publishAnswerShape();
    }
    LinkSettings& settings() { return m_settings; }
    // A 0xBB command, expecting the answer of its own code: the window's connect and tests.
    void sendCommand(const HexText& frame) { send(frame, Expect::answerTo(frame)); }
    // The same with the resend count starting at retryCount: at or above the resend limit the
    // command goes out once and is never resent.
    void sendCommandAt(const HexText& frame, int retryCount);
    Expect expected() const { return m_expect; }

    // LinkPort
    void send(const HexText& frame, Expect expect) override;
    void sendOnce(const HexText& frame, Expect expect) override;
    void sendRaw(const HexText& text) override { aComSendStr(text); }
    bool writeSerial(const QByteArray& bytes) override;
    void expectNothing() override;
    LinkMode mode() const override;
    BootStep currentBootStep() const override { return BootStep(m_state.bootMode); }
    bool downloading() const override { return m_state.downloadActive != 0; }
    int autoReadChain() const override { return m_state.autoReadChain; }
    bool restoringAfterUpgrade() const override { return m_state.restoreAfterUpgrade != 0; }
    qint64 roundTripMs() const override { return m_state.roundTripMs; }
    int responseTimeoutMs() const override { return m_state.responseTimeoutMs; }
    void beginDownload() override { m_state.downloadActive = 1; }
    void endDownload() override { m_state.downloadActive = 0; }
    void bootStep(BootStep step) override {
        m_state.bootMode = int(step);
        publishAnswerShape();
    }
    void openMonitor() override {
        m_state.monitorActive = 1;
        publishAnswerShape();
    }
    void closeMonitor() override {
        m_state.monitorActive = 0;
        publishAnswerShape();
    }
    void setRestoreAfterUpgrade(bool restoring) override { m_state.restoreAfterUpgrade = restoring ? 1 : 0; }
    void setResponseTimeoutMs(int ms) override { m_state.responseTimeoutMs = ms; }
    void registerFollowUp(int action, std::function<void()> click) override;
    void registerMonitorParser(RawHandler parser) override { m_monitorParser = std::move(parser); }
    void addReceiveTap(QObject* context, Tap tap) override;
    void stopResponseTimer() override { m_timer1.stop(); }
    void setSerialLine(quint32 baudRate, quint32 readIntervalMs) override;
    void closePort() override { aComClose(); }
    void openPort() override { aComOpen(); }
    // The text shown when the serial device went away during an exchange.
    static QString lineLostText(const QString& portItem);
    void setReadIntervalTimeout(quint32 ms) override { m_serial.setReadIntervalTimeout(ms); }
    void addFailureHandler(QObject* context, std::function<void()> handler) override;

    void aComSendStr(const HexText& text);
    // The TCP media's sends (client, server): Failed when the socket is not open, NoPeer when the
    // server listens with nobody connected.
    SendResult aTcpSendStr(const HexText& text);
    SendResult aTcpServiceSendStr(const HexText& text);
    // False when the device could not be opened; the cause is on the status bar.
    bool aComOpen();
    void aComClose();
    void aComSet();
    bool aComInit(); // false: no port found, the connect ends
    void aComBaudrateSet(quint32 rate);
    void Comm1ReceiveData(const char* buffer, int length);
    void aComRecDo(int n);
    void Timer1Timer();
    void Delay(int ms) override;
    void Button2Click();

    // Copies bytes that arrived over TCP into the receive buffer and processes them as they are.
    void receiveFromTcp(QByteArrayView bytes);

signals:
    // Every received burst, before the link looks at it.
    void received(LinkSource source, const QByteArray& bytes);
    // The time-out text has been shown: the last resend went unanswered.
    void failed();

protected:
    ResponseDispatcher& responseDispatcher() override { return m_dispatcher; }

private:
    // The one place where the medium of a command is chosen, from the window's switches.
    LinkSource route() const;
    void receive(LinkSource source, QByteArrayView bytes);
    bool store(QByteArrayView bytes); // into receiveBuffer from 0; false when it does not fit
    void verifyAndDispatch(int n, bool& handled);
    // What the serial side may hand on before the read interval's silence: the answer awaited,
    // unless every burst matters as it is (the monitor's lines, the boot loader's texts).
    AnswerShape answerShape() const;
    void publishAnswerShape() { m_serial.setAnswerShape(answerShape()); }
    // The exchange has failed: the time-out text on the status line, unless the serial line itself
    // told why (a device that refused to open or went away), the flags of the exchange reset, failed()
    // emitted.
    void fail();
    void sendExpecting(const HexText& frame, Expect expect, int retryCount);
    // A command waits for its answer over this port until the scan moves on.
    bool scanning() const;
    void setPort(const QString& item);
    void serialLineLost();
    QString portItem(int index) const;

    LinkHost& m_host;
    SerialTransport& m_serial;
    Transport* m_tcpServer;
    Transport* m_tcpClient;
    RawHandler m_monitorParser;
    LinkSettings m_settings;
    Expect m_expect;
    int m_expectAddress = 0;     // the address a pending Modbus request named
    quint8 m_expectFunction = 0; // and its function, which tells how long the answer is
    LinkState m_state;
    QTimer m_timer1;
    ResponseDispatcher m_dispatcher;
    QByteArray m_receiveBuffer;
    QByteArray m_firstPiece;
    std::map<int, std::function<void()>> m_followUps;
    QString m_portItem;    // the serial port the link last chose, as the port list names it
    QString m_lineProblem; // why the line failed during this exchange (open refused, unplugged)
};
