/*
 * Turns an operator's alarm-limit text into a signed count of steps of the channel's resolution,
 * and packs one channel's limits and switch into a 0x0a frame. Limit text is read in one of two
 * ways. alarmLimitSteps completes the text with completeAlarmLimit and impliedDecimals, strips it
 * and parses it as an integer. scaledAlarmLimit parses sign, whole and fraction itself at
 * aValueDecimals. Both readings, and buildChannelAlarm, keep every limit within ±32767 through
 * checkSteps.
 */
#include "commands/channel_alarm.h"

#include "codec/field_text.h"
#include "commands/command_payload.h"
#include "core/conversion_error.h"
#include "device/channel_format.h"

#include <algorithm>

namespace {

constexpr int ChannelSlots = 8;
constexpr int SwitchItems = 2;
constexpr int MaxSteps = 32767;

// The decimals are passed only so that the refusal shows the range in the channel's units: at one
// decimal it reads "-3276.7到3276.7".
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

namespace {

// Digits typed after the last dot, blanks not counted; -1 without a dot.
int typedDecimals(const QString& text) {
    const qsizetype dot = text.lastIndexOf(u'.');
    if (dot < 0)
        return -1;
    return int(text.mid(dot + 1).remove(u' ').size());
}

} // namespace

QString completeAlarmLimit(const QString& text, int decimalsCode) {
    const int decimals = impliedDecimals(decimalsCode);
    if (text.trimmed().isEmpty() || decimals == 0)
        return text;
    // When aDotPos gives 0, a dot and the implied zeros are appended: "25" with code 3 becomes
    // "25.00".
    if (aDotPos(text) == 0)
        return text + QStringLiteral(".") + QString(decimals, u'0');
    // "25.5" on a two-decimal channel means 25.50: its digits alone would be 2.55.
    const int typed = typedDecimals(text);
    return typed < decimals ? text + QString(decimals - typed, u'0') : text;
}

int alarmLimitSteps(const QString& text, int decimalsCode, EntryField field) {
    if (text.trimmed().isEmpty())
        throw EntryRefused(field, EntryRefused::Empty);
    // Decimals the channel cannot carry would multiply the limit by ten.
    const int decimals = impliedDecimals(decimalsCode);
    // This is checked before completion, because completion only ever adds zeros. "25.505" with
    // code 3 has 3 typed decimals against 2 and is refused.
    if (decimals > 0 && typedDecimals(text) > decimals)
        throw EntryRefused(field, EntryRefused::TooManyDecimals, 0, 0, decimals);
    // "25.5" with code 3 is completed to "25.50", stripped to "2550", and parsed as 2550 steps.
    const QString digits = QString::fromUtf8(aHexStrip(completeAlarmLimit(text, decimalsCode).toUtf8()));
    const qint64 steps = parseDecimal(digits);
    checkSteps(steps, field, impliedDecimals(decimalsCode));
    return int(steps);
}

ScaledLimit scaledAlarmLimit(const QString& text, int decimalsCode, EntryField field) {
    QString typed = text;
    typed.remove(u' ');
    if (typed.isEmpty())
        throw EntryRefused(field, EntryRefused::Empty);
    // The scale here is aValueDecimals, the decimals the channel is shown with, not
    // impliedDecimals.
    const int decimals = aValueDecimals(decimalsCode);
    const bool negative = typed.startsWith(u'-');
    // The sign is taken off before the digit check, so "-" or "+" alone leaves whole and fraction
    // both empty and raises ConversionError.
    const QString number = negative || typed.startsWith(u'+') ? typed.mid(1) : typed;
    const qsizetype dot = number.indexOf(u'.');
    QString whole = dot < 0 ? number : number.left(dot);
    const QString fraction = dot < 0 ? QString() : number.mid(dot + 1);
    const auto digitsOnly = [](const QString& s) {
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if ((whole.isEmpty() && fraction.isEmpty()) || !digitsOnly(whole) || !digitsOnly(fraction))
        throw ConversionError(text);
    if (fraction.size() > decimals)
        throw EntryRefused(field, EntryRefused::TooManyDecimals, 0, 0, decimals);
    // Leading zeros are dropped so that "000012" is not taken for six whole digits.
    while (whole.startsWith(u'0'))
        whole.remove(0, 1);
    // More than five whole digits lie outside the field at any resolution; refusing them here
    // keeps the arithmetic below from overflowing.
    if (whole.size() > 5)
        throw EntryRefused(field, EntryRefused::OutOfRange, MaxSteps, -MaxSteps, decimals);
    qint64 steps = whole.isEmpty() ? 0 : whole.toLongLong();
    // Missing fraction digits count as 0. "25.5" at two decimals gives 25, then 255, then 2550,
    // and "25" gives 2500.
    for (int i = 0; i < decimals; ++i)
        steps = steps * 10 + (i < fraction.size() ? fraction.at(i).digitValue() : 0);
    if (negative)
        steps = -steps;
    checkSteps(steps, field, decimals);
    return {int(steps), aValueToStrByDecimals(steps, decimalsCode)};
}

// The indices are checked first, so typed text (-1) is refused as NoItem before any limit is
// looked at. The limits are checked with decimals 0, which puts their range in raw steps.
HexText buildChannelAlarm(int address, const ChannelAlarm& alarm) {
    if (alarm.channelIndex < 0 || alarm.channelIndex >= ChannelSlots)
        throw EntryRefused(EntryField::AlarmChannel, EntryRefused::NoItem);
    if (alarm.switchIndex < 0 || alarm.switchIndex >= SwitchItems)
        throw EntryRefused(EntryField::AlarmSwitch, EntryRefused::NoItem);
    checkSteps(alarm.low, EntryField::AlarmLow, 0);
    checkSteps(alarm.high, EntryField::AlarmHigh, 0);

    QByteArray bytes;
    // On the wire the channel number is the list index + 1, while the switch is sent as its index.
    bytes += char(alarm.channelIndex + 1);
    // Each limit goes through aDecToHex16 and aHexToBytes into the two-byte field that the
    // channel_alarm.h layout describes.
    bytes += aHexToBytes(aDecToHex16(QString::number(alarm.low)));
    bytes += aHexToBytes(aDecToHex16(QString::number(alarm.high)));
    bytes += char(alarm.switchIndex);
    return payload::frame(address, Cmd::SetChannelAlarmPiece, bytes);
}
