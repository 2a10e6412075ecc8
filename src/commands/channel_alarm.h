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

// A limit box's text as it is sent and left in the box: an empty box reads "0", and a text
// without "." gets the implied decimals as zeros (".0", ".00"). A text that has a dot stands as
// typed, so its digits go out as they are: 25.55 on a one-decimal channel is 2555 steps.
QString completeAlarmLimit(const QString& text, int decimalsCode);

// The steps a limit box's text stands for: completed as above, blanks and dots dropped, read as
// a decimal integer. Not a number: ConversionError. Outside -32767 … 32767 steps, the reach of
// the sign-magnitude field: EntryRefused (OutOfRange, the range shown in the channel's units).
int alarmLimitSteps(const QString& text, int decimalsCode, EntryField field);

struct ChannelAlarm {
    int channelIndex = 0; // item of the channel list, 0 … 7; -1 for typed text
    int low = 0;          // steps
    int high = 0;         // steps
    int switchIndex = 0;  // item of the switch list, 0 off, 1 on; -1 for typed text
};

// A channel or switch that is no item: EntryRefused (AlarmChannel / AlarmSwitch, NoItem).
// A limit outside -32767 … 32767: EntryRefused (AlarmLow / AlarmHigh, OutOfRange).
HexText buildChannelAlarm(int address, const ChannelAlarm& alarm);
