#include "commands/channel_alarm.h"

#include "codec/field_text.h"
#include "commands/command_payload.h"

namespace {

constexpr int ChannelSlots = 8;
constexpr int SwitchItems = 2;
constexpr int MaxSteps = 32767;

void checkSteps(qint64 steps, EntryField field, int decimals) {
    if (steps < -MaxSteps || steps > MaxSteps)
        throw EntryRefused(field, EntryRefused::OutOfRange, MaxSteps, -MaxSteps, decimals);
}

} // namespace

int impliedDecimals(int decimalsCode) {
    switch (decimalsCode) {
    case 2:
        return 1;
    case 3:
        return 2;
    default:
        return 0;
    }
}

QString completeAlarmLimit(const QString& text, int decimalsCode) {
    QString out = text.isEmpty() ? QStringLiteral("0") : text;
    const int decimals = impliedDecimals(decimalsCode);
    if (aDotPos(out) == 0 && decimals > 0)
        out += QStringLiteral(".") + QString(decimals, u'0');
    return out;
}

int alarmLimitSteps(const QString& text, int decimalsCode, EntryField field) {
    const QString digits = QString::fromUtf8(aHexStrip(completeAlarmLimit(text, decimalsCode).toUtf8()));
    const qint64 steps = parseDecimal(digits);
    checkSteps(steps, field, impliedDecimals(decimalsCode));
    return int(steps);
}

HexText buildChannelAlarm(int address, const ChannelAlarm& alarm) {
    if (alarm.channelIndex < 0 || alarm.channelIndex >= ChannelSlots)
        throw EntryRefused(EntryField::AlarmChannel, EntryRefused::NoItem);
    if (alarm.switchIndex < 0 || alarm.switchIndex >= SwitchItems)
        throw EntryRefused(EntryField::AlarmSwitch, EntryRefused::NoItem);
    checkSteps(alarm.low, EntryField::AlarmLow, 0);
    checkSteps(alarm.high, EntryField::AlarmHigh, 0);

    QByteArray bytes;
    bytes += char(alarm.channelIndex + 1);
    bytes += aHexToBytes(aDecToHex16(QString::number(alarm.low)));
    bytes += aHexToBytes(aDecToHex16(QString::number(alarm.high)));
    bytes += char(alarm.switchIndex);
    return payload::frame(address, Cmd::SetChannelAlarmPiece, bytes);
}
