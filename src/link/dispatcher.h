#pragma once

// Routes every verified answer to the handler registered for it, stops the response timer, and
// runs the connect branch. One table serves every kind of answer: a 0xBB frame is looked up by
// its own code, a transmitter's Modbus answer by the operation the pending request names, the
// boot loader's answers under Expect::boot(). Pages register, per key, a pure decoder (answer ->
// struct) and a handler that takes the struct, writes controls and returns its step of a chain;
// the dispatcher stores that step for the link to take.

#include "link/expect.h"
#include "link/follow_up.h"
#include "link/link_host.h"

#include <QByteArrayView>
#include <QTimer>

#include <functional>
#include <map>

struct LinkState;

class ResponseDispatcher {
public:
    using AnswerHandler = std::function<HandlerStep(QByteArrayView answer)>;

    ResponseDispatcher(LinkState& state, QTimer& timer1, LinkHost& host, std::function<quint32()> tick);

    // The decoder sees the whole verified answer; the handler only what it decoded.
    template <class T>
    void registerHandler(Expect key, std::function<T(QByteArrayView)> decode,
                         std::function<HandlerStep(const T&)> handle) {
        m_handlers[key] = [decode = std::move(decode), handle = std::move(handle)](QByteArrayView answer) {
            return handle(decode(answer));
        };
    }

    template <class T>
    void registerHandler(quint8 code, std::function<T(QByteArrayView)> decode,
                         std::function<HandlerStep(const T&)> handle) {
        registerHandler<T>(Expect::frame(code), std::move(decode), std::move(handle));
    }

    // The connect response: aLinkedIni clears the SMS-host fields; analyzeAndDisplay decodes the
    // status, shows it and returns startTimeUnset.
    std::function<void()> linkedIni;
    std::function<int(QByteArrayView frame)> analyzeAndDisplay;

    // A verified 0xBB frame, or an answer with the transmitter's address and a good CRC.
    void aComRecDeel(QByteArrayView frame);
    // A transmitter's answer (not a 0xBB … 0xDD frame), routed by the operation awaited.
    void aComRecBSQDeel(QByteArrayView frame);
    // A burst while the boot loader has the line; false when nobody registered for it.
    bool bootAnswer(QByteArrayView burst);

private:
    void connectResponse(QByteArrayView frame);
    void store(const HandlerStep& step);
    void run(const Expect& key, QByteArrayView answer);

    LinkState& m_state;
    QTimer& m_timer1;
    LinkHost& m_host;
    std::function<quint32()> m_tick;
    std::map<Expect, AnswerHandler> m_handlers;
};
