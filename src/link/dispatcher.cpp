/*
 * Takes each checked answer, stops the response timer unless a download packet may still be
 * pending, and runs the handler registered under the answer's key, storing the step it returns in
 * the shared LinkState. Answers bounded by Cmd::ResponseStart and Cmd::ResponseEnd are keyed by
 * their own code; any other answer is keyed by the transmitter operation recorded in LinkState.
 * The connect frame takes its own branch.
 */
#include "link/dispatcher.h"

#include "codec/command_frame.h"
#include "link/chain_rules.h"
#include "link/link_state.h"

ResponseDispatcher::ResponseDispatcher(LinkState& state, QTimer& timer1, LinkHost& host,
                                       std::function<quint32()> tick)
    : m_state(state), m_timer1(timer1), m_host(host), m_tick(std::move(tick)) {}

void ResponseDispatcher::store(const HandlerStep& step) {
    m_state.followUpAction = step.followUpAction;
    // followUpAction is always overwritten, so a handler returning followUp(FollowNone) clears any
    // earlier step; an empty autoReadChain leaves the chain flag as it was.
    if (step.autoReadChain)
        m_state.autoReadChain = *step.autoReadChain;
}

void ResponseDispatcher::run(const Expect& key, QByteArrayView answer) {
    const auto it = m_handlers.find(key);
    // An unregistered key or an empty function drops the answer and leaves the stored step
    // untouched.
    if (it != m_handlers.end() && it->second)
        store(it->second(answer));
}

void ResponseDispatcher::aComRecDeel(QByteArrayView frame) {
    const qsizetype n = frame.size();
    if (n == 0)
        return;
    if (quint8(frame[0]) != Cmd::ResponseStart || quint8(frame[n - 1]) != Cmd::ResponseEnd) {
        aComRecBSQDeel(frame);
        return;
    }
    const quint8 code = frameCode(frame);
    if (code != Cmd::DownloadPacket)
        m_timer1.stop();
    if (code == Cmd::Connect) {
        connectResponse(frame);
        return;
    }
    run(Expect::frame(code), frame);
}

void ResponseDispatcher::aComRecBSQDeel(QByteArrayView frame) {
    // A transmitter answers the operation the link last asked for. A download packet stops the
    // timer itself once it proves to be the one asked for.
    const auto op = ModbusOp(m_state.transmitterOp);
    if (op != ModbusOp::DownloadPacket)
        m_timer1.stop();
    run(Expect::modbus(op), frame);
}

bool ResponseDispatcher::bootAnswer(QByteArrayView burst) {
    const auto it = m_handlers.find(Expect::boot());
    if (it == m_handlers.end() || !it->second)
        return false;
    it->second(burst);
    return true;
}

void ResponseDispatcher::connectResponse(QByteArrayView frame) {
    m_state.receiveTick = m_tick();
    // Unsigned subtraction survives tick wrap-around: a send at 0xFFFFFFF0 and a receive at 0x10
    // give 32.
    m_state.roundTripMs = qint64(quint32(m_state.receiveTick - m_state.sendTick));
    if (linkedIni)
        linkedIni();
    // Without a decoder, startTimeUnset is taken as 0.
    const int startTimeUnset = analyzeAndDisplay ? analyzeAndDisplay(frame) : 0;
    m_host.setProgressToMaximum();
    m_state.connected = 1;
    m_state.everConnected = 1;
    m_host.showInfoTab();
    m_host.setConnectCaption(QStringLiteral("连接设备"));
    const ChainStep next = afterConnect(m_state.autoReadChain, startTimeUnset);
    store({next.followUpAction, next.autoReadChain});
}
