#pragma once

// One channel's alarm limits and switch, code 0x0a, 6 payload bytes:
//    5  1  channel number, 1 … 8 (the channel list's item index + 1)
//    6  2  lower limit, in steps of the channel's resolution, sign-magnitude (bit 15 the sign),
//          low byte first
//    8  2  upper limit, the same
//   10  1  alarm switch: 0 "报警关闭" (off), 1 "报警打开" (on)
//
// The answer (0x0a) carries nothing that is read: decodeAcknowledgement.

#include "codec/hex_text.h"
#include "commands/command_answers.h"
#include "commands/entry_refused.h"

#include <QString>

// Decimals a channel's decimals code implies: code 2 one, code 3 two, any other none.
int impliedDecimals(int decimalsCode);

// A limit box's text as it is sent and left in the box: a text without "." gets the implied
// decimals as zeros (".0", ".00"), one with fewer decimals than implied is completed with zeros
// ("25.5" on a two-decimal channel is "25.50"). On a channel with no implied decimals the text
// stands as typed. An empty or blank box stays as it is: it is refused, never sent as 0.
QString completeAlarmLimit(const QString& text, int decimalsCode);

// The steps a limit box's text stands for: completed as above, blanks and dots dropped, read as
// a decimal integer. Empty or blank: EntryRefused (Empty), since a 0 would silently replace the
// instrument's limit. More decimals than implied: EntryRefused (TooManyDecimals). Not a number:
// ConversionError. Outside -32767 … 32767 steps, the reach of the sign-magnitude field: EntryRefused
// (OutOfRange, the range shown in the channel's units).
int alarmLimitSteps(const QString& text, int decimalsCode, EntryField field);

// A limit as the number the operator means, in the channel's units: "25.5" on a channel shown
// with two decimals is 2550 steps and reads back as "25.50", "25" is 2500. The transmitter page
// reads its boxes this way.
struct ScaledLimit {
    int steps = 0;
    QString text; // the number as the channel shows it, for the box: "25.50"
};
// Blanks are dropped. Empty: EntryRefused (Empty). More decimals than the channel shows
// (aValueDecimals): EntryRefused (TooManyDecimals), since they cannot be sent. Not a number:
// ConversionError. Outside -32767 … 32767 steps: EntryRefused (OutOfRange).
ScaledLimit scaledAlarmLimit(const QString& text, int decimalsCode, EntryField field);

struct ChannelAlarm {
    int channelIndex = 0; // item of the channel list, 0 … 7; -1 for typed text
    int low = 0;          // steps
    int high = 0;         // steps
    int switchIndex = 0;  // item of the switch list, 0 off, 1 on; -1 for typed text
};

// A channel or switch that is no item: EntryRefused (AlarmChannel / AlarmSwitch, NoItem).
// A limit outside -32767 … 32767: EntryRefused (AlarmLow / AlarmHigh, OutOfRange).
HexText buildChannelAlarm(int address, const ChannelAlarm& alarm);
