#pragma once

// What pages and sessions see of the link: send a request naming the answer it expects, register
// the handlers of answers and the clicks of follow-up steps, pause with events running, watch
// received traffic, read what the link is doing, and change its mode through named calls only.
// The link's state record itself stays inside the link.

#include "codec/hex_text.h"
#include "link/dispatcher.h"
#include "link/expect.h"
#include "link/follow_up.h"

#include <QByteArrayView>
#include <QObject>

#include <functional>

// Shown instead of sending a command while the boot loader has the line: a frame sent into the
// middle of its byte stream would be taken for firmware.
inline QString upgradeBusyText() {
    return QStringLiteral("正在升级固件，请勿进行其他操作；如需中止升级，请重新连接设备");
}

// Where a received burst came from.
enum class LinkSource { Serial, TcpServer, TcpClient };

class LinkPort {
public:
    using RawHandler = std::function<void(QByteArrayView bytes)>;
    using Tap = std::function<void(LinkSource source, QByteArrayView bytes)>;

    virtual ~LinkPort() = default;

    // --- Sending -------------------------------------------------------------------------
    // Stores the request for resends and sends it; its answer is the one expected until the
    // next send. Held back, with the busy text, while the boot loader has the line.
    virtual void send(const HexText& frame, Expect expect) = 0;
    // The same, but the request goes out once and is never resent (nothing in its answer is
    // read, or the instrument may not answer at all).
    virtual void sendOnce(const HexText& frame, Expect expect) = 0;
    // Sends the text as it is, without storing it for resends, and whatever the boot step: the
    // boot loader's restart request and the firmware transfer's raw sequences.
    virtual void sendRaw(const HexText& text) = 0;
    // Writes bytes to the serial port as they are, if it is open: nothing is awaited, stored or
    // resent. False when the port is closed or refused them.
    virtual bool writeSerial(const QByteArray& bytes) = 0;
    // Bytes went out past the link (the TCP page's typed hex): no transmitter answer that
    // arrives now is taken for the last request's.
    virtual void expectNothing() = 0;
    // Waits ms milliseconds while events run: handlers must expect to be re-entered inside it.
    virtual void Delay(int ms) = 0;

    // --- What the link is doing ----------------------------------------------------------
    virtual LinkMode mode() const = 0;
    virtual BootStep currentBootStep() const = 0;
    virtual bool downloading() const = 0;
    virtual int autoReadChain() const = 0;          // the reads after a connect are running
    virtual bool restoringAfterUpgrade() const = 0; // the write-back after an upgrade runs
    virtual qint64 roundTripMs() const = 0;         // of the last connect
    virtual int responseTimeoutMs() const = 0;

    // --- Modes, each changed by its own calls --------------------------------------------
    // A history download holds resends and follow-ups while it fetches packets; the link's
    // failure ends it.
    virtual void beginDownload() = 0;
    virtual void endDownload() = 0;
    // The boot loader's dialogue: any step but None gives it the line.
    virtual void bootStep(BootStep step) = 0;
    // The instrument's monitor output: while open, time-outs do nothing.
    virtual void openMonitor() = 0;
    virtual void closeMonitor() = 0;
    // The firmware was written: the settings read before go back to the instrument.
    virtual void setRestoreAfterUpgrade(bool restoring) = 0;
    virtual void setResponseTimeoutMs(int ms) = 0;

    // --- The line ------------------------------------------------------------------------
    // A download or the monitor also drives it: the response timer (a packet stops it only once
    // it proves to be the one asked for), the serial line's rate and read interval (the sockets
    // are not affected), and the port.
    virtual void stopResponseTimer() = 0;
    virtual void setSerialLine(quint32 baudRate, quint32 readIntervalMs) = 0;
    virtual void closePort() = 0;
    // The serial monitor listens without sending: it opens the port itself and shortens the read
    // interval so that every burst on the line arrives on its own.
    virtual void openPort() = 0;
    virtual void setReadIntervalTimeout(quint32 ms) = 0;

    // --- Registration --------------------------------------------------------------------
    // The answer a key stands for (Expect::frame(code), Expect::modbus(op), Expect::boot()):
    // decoded by decode, then handled.
    template <class T>
    void registerHandler(Expect key, std::function<T(QByteArrayView)> decode,
                         std::function<HandlerStep(const T&)> handle) {
        responseDispatcher().registerHandler<T>(key, std::move(decode), std::move(handle));
    }
    template <class T>
    void registerHandler(quint8 code, std::function<T(QByteArrayView)> decode,
                         std::function<HandlerStep(const T&)> handle) {
        registerHandler<T>(Expect::frame(code), std::move(decode), std::move(handle));
    }
    // A follow-up step clicks a control in code: the registered function runs that control's handler.
    virtual void registerFollowUp(int action, std::function<void()> click) = 0;
    // In the monitor's hex mode every serial burst is also given to this parser.
    virtual void registerMonitorParser(RawHandler parser) = 0;
    // Every burst from every medium, before the link looks at it; for pages that show traffic.
    // The subscription ends with `context`.
    virtual void addReceiveTap(QObject* context, Tap tap) = 0;
    // Called after the last resend of a command went unanswered; the subscription ends with
    // `context`.
    virtual void addFailureHandler(QObject* context, std::function<void()> handler) = 0;

protected:
    virtual ResponseDispatcher& responseDispatcher() = 0;
};
