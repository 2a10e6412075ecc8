/*
 * Handles the wireless receiver's four commands on the shared profile. Each handler compares the
 * request with its exact size and returns nullopt on a mismatch. Otherwise the set handlers update
 * state.receiver, or count a pairing, and answer with an empty payload, while the parameter read
 * builds its answer from the kept values. addReceiverHandlers binds all four to their command
 * codes.
 */
#include "sim/sim_receiver.h"

#include "codec/command_frame.h"

namespace {

constexpr int BlockBytes = 23;

int u16At(const QByteArray& b, int pos) {
    return quint8(b[pos]) | quint8(b[pos + 1]) << 8;
}

void appendU16(QByteArray& b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

} // namespace

std::optional<QByteArray> simSetReceiverFrequency(const QByteArray& payload, SimProfile& state) {
    if (payload.size() != 1)
        return std::nullopt;
    // Kept as sent, with no range check on the channel number.
    state.receiver.frequency = quint8(payload[0]);
    return QByteArray();
}

std::optional<QByteArray> simPairCards(const QByteArray& payload, SimProfile& state) {
    if (!payload.isEmpty())
        return std::nullopt;
    ++state.receiver.pairings;
    return QByteArray();
}

std::optional<QByteArray> simSetReceiverParams(const QByteArray& payload, SimProfile& state) {
    if (payload.size() != BlockBytes)
        return std::nullopt;
    state.receiver.cards = quint8(payload[0]);
    state.receiver.intervalMinutes = u16At(payload, 1);
    state.receiver.timeoutMinutes = u16At(payload, 3);
    // New parameters start a new recording.
    state.records.clear();
    return QByteArray();
}

std::optional<QByteArray> simReadReceiverParams(const QByteArray& payload, SimProfile& state) {
    if (!payload.isEmpty())
        return std::nullopt;
    QByteArray b;
    b.append(char(state.receiver.cards & 0xFF));
    appendU16(b, state.receiver.intervalMinutes);
    appendU16(b, state.receiver.timeoutMinutes);
    // Bytes 5 to 22 are answered as zeros whatever the set request carried, so the answer is 1 + 2
    // + 2 + 18 + 4 = 27 bytes.
    b.append(QByteArray(18, '\0'));
    const quint32 c = state.receiver.capacity;
    appendU16(b, int(c & 0xFFFF));
    appendU16(b, int(c >> 16));
    return b;
}

void addReceiverHandlers(SimHandlers& h) {
    h.setCommand(Cmd::SetReceiverFrequency, simSetReceiverFrequency);
    h.setCommand(Cmd::PairCards, simPairCards);
    h.setCommand(Cmd::SetReceiverParams, simSetReceiverParams);
    h.setCommand(Cmd::ReadReceiverParams, simReadReceiverParams);
}
