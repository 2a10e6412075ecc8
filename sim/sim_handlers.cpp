/*
 * Turns a parsed request into the instrument's answer bytes. answer() checks the sum and address,
 * finds the handler by command code or by Modbus function and register, and frames what the
 * handler returns. standardSimHandlers() fills both tables. simReply() wraps answer() with the
 * pending fault list: it takes out the faults for this request, swaps in the earlier download
 * packet's answer for a repeat-packet fault, and for a fail-result fault puts back a copy of the
 * state taken before the handler ran.
 */
#include "sim/sim_handlers.h"

#include "codec/command_frame.h"
#include "core/gbk_text.h"
#include "sim/sim_boot_loader.h"
#include "sim/sim_download.h"
#include "sim/sim_monitor.h"
#include "sim/sim_receiver.h"
#include "sim/sim_settings.h"
#include "sim/sim_sms.h"
#include "sim/sim_transmitter.h"

#include <algorithm>

std::optional<QByteArray> SimHandlers::answer(const SimRequest& request, SimProfile& state) const {
    if (!request.checksumOk)
        return std::nullopt;
    const quint8 own = quint8(state.address);

    // Command frames are answered at the general address 0 as well, but Modbus requests only at
    // the own address.
    if (request.kind == SimRequest::Kind::Command) {
        // Address 0 is the general address every instrument answers.
        if (request.address() != own && request.address() != 0)
            return std::nullopt;
        const auto it = m_commands.constFind(request.code());
        if (it == m_commands.constEnd())
            return std::nullopt;
        const std::optional<QByteArray> payload = (*it)(request.payload(), state);
        if (!payload)
            return std::nullopt;
        // The handler may have changed the address (set-address): answer from the new one.
        return buildResponseFrame(quint8(state.address), request.code(), *payload);
    }

    // Modbus requests get an answer only from a Modbus profile. Six bytes is the shortest request
    // that holds a register: address, function, two register bytes and the CRC.
    if (!state.modbus || request.address() != own || request.bytes.size() < 6)
        return std::nullopt;
    // The key puts the function in the upper 16 bits and the register below, so function 0x03 with
    // register 0x0001 looks up 0x00030001.
    const auto it = m_modbus.constFind(modbusKey(request.code(), quint16(request.modbusRegister())));
    if (it == m_modbus.constEnd())
        return std::nullopt;
    const std::optional<QByteArray> body = (*it)(request.bytes.first(request.bytes.size() - 2), state);
    if (!body)
        return std::nullopt;
    // Unlike the command frame, this reply carries the address read before the handler ran.
    QByteArray reply;
    reply.append(char(own));
    reply.append(*body);
    return appendModbusCrc(reply);
}

std::optional<QByteArray> simConnect(const QByteArray&, SimProfile& state) {
    return state.connectPayload();
}

std::optional<QByteArray> simModbusLiveValues(const QByteArray&, SimProfile& state) {
    // date and time (6 BCD), serial number (10), channel count, then per channel:
    // kind, unit, decimals code, value (sign-magnitude, high byte first)
    const QDateTime now = state.clock();
    QByteArray data;
    const QDate d = now.date();
    const QTime t = now.time();
    // toBcd clamps each field to 0…99, so the year 2024 goes out as 24, that is 0x24.
    for (int v : {d.year() - 2000, d.month(), d.day(), t.hour(), t.minute(), t.second()})
        data.append(char(toBcd(v)));
    data.append(gbkField(state.serialNumber, 10));
    // At most 8 channels are sent, and a channel without a live value sends 0.
    const int count = int(std::min<qsizetype>(state.channels.size(), 8));
    data.append(char(count));
    for (int k = 0; k < count; ++k) {
        const ChannelParams& c = state.channels[k];
        const int value = k < state.liveValues.size() ? state.liveValues[k] : 0;
        const quint16 raw = toSignMagnitude16(value);
        data.append(char(c.kind));
        data.append(char(c.unit));
        data.append(char(c.decimalsCode));
        data.append(char(raw >> 8));
        data.append(char(raw & 0xFF));
    }
    // Worked size for two channels: 6 time bytes, 10 serial bytes, 1 count byte and 2 × 5 channel
    // bytes give a byte count of 27.
    QByteArray body;
    body.append(char(0x03));
    body.append(char(data.size()));
    body.append(data);
    return body;
}

SimHandlers standardSimHandlers() {
    SimHandlers h;
    // QHash::insert replaces an earlier entry for the same key, so a later add…Handlers call
    // overrides any code an earlier one registered.
    h.setCommand(Cmd::Connect, simConnect);
    addSettingsHandlers(h);
    addSmsHandlers(h);
    addDownloadHandlers(h);
    addReceiverHandlers(h);
    addBootLoaderHandlers(h);
    addMonitorHandlers(h);
    h.setModbus(0x03, 0x0001, simModbusLiveValues);
    addTransmitterHandlers(h);
    return h;
}

bool simAnswerHasResult(quint8 code) {
    return code == Cmd::RestartRecording || code == Cmd::FactoryReset || code == Cmd::SetClock;
}

SimReply simReply(const SimHandlers& handlers, const SimRequest& request, SimProfile& state,
                  QList<SimFault>& pending) {
    const bool hasResult = request.kind == SimRequest::Kind::Command && simAnswerHasResult(request.code());
    const bool mayRefuse = hasResult && std::any_of(pending.cbegin(), pending.cend(), [](const SimFault& f) {
                               return f.kind == SimFault::Kind::FailResult;
                           });
    // Kept only while a refusal is possible; the lists inside are shared, not copied.
    std::optional<SimProfile> before;
    // The copy is taken only when a refusal can actually happen, before the handler changes the
    // state.
    if (mayRefuse)
        before = state;

    SimReply reply;
    reply.answer = handlers.answer(request, state);
    // With no answer no faults are taken, so pending faults wait for the next request that is
    // answered.
    if (!reply.answer)
        return reply;
    const int packet = simRequestedPacket(request);
    reply.faults = takeFaultsFor(pending, request.number, hasResult, packet);
    const bool repeat = std::any_of(reply.faults.cbegin(), reply.faults.cend(),
                                    [](const SimFault& f) { return f.kind == SimFault::Kind::RepeatPacket; });
    if (repeat) {
        // The packet before the one asked for, exactly as the instrument answered it then.
        SimRequest earlier = request;
        // A request for packet 5 is answered with what packet 4 gives now. takeFaultsFor hands out
        // repeat-packet only for packet 1 or later, so packet - 1 is never negative.
        earlier.bytes = simPacketRequest(request.address(), packet - 1);
        reply.answer = handlers.answer(earlier, state);
        return reply;
    }
    const bool refused = std::any_of(reply.faults.cbegin(), reply.faults.cend(),
                                     [](const SimFault& f) { return f.kind == SimFault::Kind::FailResult; });
    // `before` exists only when hasResult holds, and takeFaultsFor gives fail-result only then.
    // The restored state answers with a single 0x00 result byte from its own address.
    if (refused && before) {
        state = std::move(*before);
        reply.answer = buildResponseFrame(quint8(state.address), request.code(), QByteArray(1, '\0'));
    }
    return reply;
}
