#pragma once

// What pages see of the link: send a command, register the handlers of their responses and the
// clicks of follow-up steps, pause with events running, watch received traffic, and the few
// switches of the link state that operations outside the link own. Everything else in the link
// state is read-only here; the link and its dispatcher write it.

#include "codec/hex_text.h"
#include "link/dispatcher.h"
#include "link/link_state.h"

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

    // A builder's last step: store the command for resends and send it.
    virtual void sendCommand(const HexText& frame) = 0;
    // The same with the resend count starting at retryCount: at or above the resend limit the
    // command goes out once and is never resent.
    virtual void sendCommandAt(const HexText& frame, int retryCount) = 0;
    // Sends the text as it is, without storing it for resends: the boot loader's restart request
    // and the firmware transfer's raw sequences. Unlike the two above it is not held back
    // while the boot loader has the line.
    virtual void sendRaw(const HexText& text) = 0;
    // Waits ms milliseconds while events run: handlers must expect to be re-entered inside it.
    virtual void Delay(int ms) = 0;
    virtual const LinkState& state() const = 0;

    template <class T>
    void registerHandler(quint8 code, std::function<T(QByteArrayView)> decode,
                         std::function<HandlerStep(const T&)> handle) {
        responseDispatcher().registerHandler<T>(code, std::move(decode), std::move(handle));
    }
    template <class T>
    void registerTransmitterHandler(std::function<T(QByteArrayView)> decode,
                                    std::function<HandlerStep(const T&)> handle) {
        responseDispatcher().registerTransmitterHandler<T>(std::move(decode), std::move(handle));
    }
    // A follow-up step clicks a control in code: the registered function runs that control's handler.
    virtual void registerFollowUp(int action, std::function<void()> click) = 0;
    // While bootMode is set, every received burst goes here instead of the frame logic.
    virtual void registerRawHandler(RawHandler handler) = 0;
    // In the monitor's hex mode every serial burst is also given to this parser.
    virtual void registerMonitorParser(RawHandler parser) = 0;
    // Every burst from every medium, before the link looks at it; for pages that show traffic.
    // The subscription ends with `context`.
    virtual void addReceiveTap(QObject* context, Tap tap) = 0;

    virtual void setTcpConnected(int value) = 0;
    virtual void setTransmitterOp(int value) = 0;
    virtual void setResponseTimeoutMs(int ms) = 0;
    virtual void setMonitorActive(int value) = 0;
    virtual void setBootMode(int value) = 0;
    virtual void setRestoreAfterUpgrade(int value) = 0;

    // A history download owns these while it runs: the flag that holds resends and follow-ups,
    // the response timer (a packet stops it only once it proves to be the one asked for), the
    // serial line's rate and read interval (the sockets are not affected), and the port.
    virtual void setDownloadActive(int value) = 0;
    virtual void stopResponseTimer() = 0;
    virtual void setSerialLine(quint32 baudRate, quint32 readIntervalMs) = 0;
    virtual void closePort() = 0;
    // The serial monitor listens without sending: it opens the port itself and shortens the read
    // interval so that every burst on the line arrives on its own.
    virtual void openPort() = 0;
    virtual void setReadIntervalTimeout(quint32 ms) = 0;
    // Called after the last resend of a command went unanswered; the subscription ends with
    // `context`.
    virtual void addFailureHandler(QObject* context, std::function<void()> handler) = 0;

protected:
    virtual ResponseDispatcher& responseDispatcher() = 0;
};
