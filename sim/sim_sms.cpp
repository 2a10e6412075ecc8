/*
 * Implements the alarm, phone and SMS commands on the profile's sms settings and channel list.
 * Every handler first compares the payload with the command's exact size and returns nullopt on a
 * mismatch. Set handlers store what they need and answer with an empty payload. Read handlers
 * rebuild fixed-width answers from what is kept, and addSmsHandlers binds all seven to their
 * command codes.
 */
#include "sim/sim_sms.h"

#include "codec/command_frame.h"
#include "sim/sim_handlers.h"

namespace {

constexpr int ChannelAlarmBytes = 6;
constexpr int PhoneBytes = 11;
constexpr int PhoneBlockBytes = 1 + 3 * PhoneBytes;
constexpr int TitleBytes = 20;
constexpr int SmsHostBytes = 30;
constexpr int Channels = 8;

quint8 u8At(const QByteArray& b, int pos) {
    return quint8(b[pos]);
}

quint16 u16At(const QByteArray& b, int pos) {
    return quint16(u8At(b, pos) | u8At(b, pos + 1) << 8);
}

// Bit 15 is the sign and bits 0 to 14 the magnitude: 0x8005 gives -5, 0x0005 gives 5, and 0x8000
// gives 0.
int fromSignMagnitude16(quint16 raw) {
    const int magnitude = raw & 0x7FFF;
    return (raw & 0x8000) ? -magnitude : magnitude;
}

void appendU16(QByteArray& b, quint16 v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

} // namespace

QByteArray simSmsTitleBytes(const QString& title) {
    QByteArray out;
    // Takes at most 10 code units, each as high byte then low byte, then zero-pads to 20 bytes:
    // "AB" becomes 00 41 00 42 followed by 16 zeros.
    for (QChar c : title.left(TitleBytes / 2)) {
        out.append(char(c.unicode() >> 8));
        out.append(char(c.unicode() & 0xFF));
    }
    out.append(TitleBytes - out.size(), '\0');
    return out;
}

QByteArray simPhoneBytes(const QByteArray& number) {
    QByteArray out = number.left(PhoneBytes);
    out.append(PhoneBytes - out.size(), '\0');
    return out;
}

std::optional<QByteArray> simSetChannelAlarm(const QByteArray& payload, SimProfile& state) {
    if (payload.size() != ChannelAlarmBytes)
        return std::nullopt;
    const int channel = u8At(payload, 0);
    if (channel < 1 || channel > Channels)
        return std::nullopt;
    // A channel from 1 to 8 that the profile lacks still gets an empty answer, and only the
    // profile's own channels change. The limits arrive low byte first, unlike the transmitter's.
    if (channel <= state.channels.size()) {
        ChannelParams& c = state.channels[channel - 1];
        c.alarmLow = fromSignMagnitude16(u16At(payload, 1));
        c.alarmHigh = fromSignMagnitude16(u16At(payload, 3));
        c.alarmSwitch = u8At(payload, 5);
    }
    return QByteArray();
}

std::optional<QByteArray> simSetPhones(const QByteArray& payload, SimProfile& state) {
    if (payload.size() != PhoneBlockBytes)
        return std::nullopt;
    state.sms.phoneCount = u8At(payload, 0);
    // The three numbers sit at offsets 1, 12 and 23; the count is stored as sent and is not
    // checked against 3.
    for (int k = 0; k < 3; ++k)
        state.sms.phones[size_t(k)] = payload.mid(1 + k * PhoneBytes, PhoneBytes);
    return QByteArray();
}

std::optional<QByteArray> simReadPhones(const QByteArray& payload, SimProfile& state) {
    if (!payload.isEmpty())
        return std::nullopt;
    QByteArray out(1, char(state.sms.phoneCount));
    for (const QByteArray& number : state.sms.phones)
        out += simPhoneBytes(number);
    return out;
}

std::optional<QByteArray> simSetSmsTitle(const QByteArray& payload, SimProfile& state) {
    if (payload.size() != TitleBytes)
        return std::nullopt;
    state.sms.title = payload;
    return QByteArray();
}

std::optional<QByteArray> simReadSmsTitle(const QByteArray& payload, SimProfile& state) {
    if (!payload.isEmpty())
        return std::nullopt;
    QByteArray out = state.sms.title.left(TitleBytes);
    out.append(TitleBytes - out.size(), '\0');
    return out;
}

std::optional<QByteArray> simSetSmsHost(const QByteArray& payload, SimProfile& state) {
    if (payload.size() != SmsHostBytes)
        return std::nullopt;
    // Only the first six of the 30 bytes are read; the rest of the block is ignored.
    state.sms.slaveCount = u8At(payload, 0);
    state.sms.slaveStartAddress = u8At(payload, 1);
    state.sms.alarmInterval = u16At(payload, 2);
    state.sms.waitTime = u16At(payload, 4);
    return QByteArray();
}

std::optional<QByteArray> simReadSmsHost(const QByteArray& payload, SimProfile& state) {
    if (!payload.isEmpty())
        return std::nullopt;
    QByteArray out;
    out.append(char(state.sms.slaveCount));
    out.append(char(state.sms.slaveStartAddress));
    appendU16(out, state.sms.alarmInterval);
    appendU16(out, state.sms.waitTime);
    return out;
}

void addSmsHandlers(SimHandlers& h) {
    h.setCommand(Cmd::SetChannelAlarm, simSetChannelAlarm);
    h.setCommand(Cmd::SetPhones, simSetPhones);
    h.setCommand(Cmd::ReadPhones, simReadPhones);
    h.setCommand(Cmd::SetSmsTitle, simSetSmsTitle);
    h.setCommand(Cmd::ReadSmsTitle, simReadSmsTitle);
    h.setCommand(Cmd::SetSmsHost, simSetSmsHost);
    h.setCommand(Cmd::ReadSmsHost, simReadSmsHost);
}
