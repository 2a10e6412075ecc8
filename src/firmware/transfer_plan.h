#pragma once

// The transfer of a firmware file as a plan: the sends and pauses that stream the file to the
// boot loader, worked out from the file's lines alone. The driver runs it on the link.
//
//   erase request "656565", then the erase pause
//   per address line: any gathered data as a short block, then "404040" + the four digits
//   per data line: its digits gathered; past 168 digits the boot loader must be in an erased,
//     addressed or written state before the block goes
//   at the end line: any gathered data, "升级结束...", "717171", a pause, boot mode 0
// Every send but the erase request follows a pause.

#include "codec/hex_text.h"

#include <QByteArray>
#include <QList>

struct TransferPauses {
    int eraseMs = 1536; // the boot loader erases its flash meanwhile
    int sendMs = 256;   // before every send after the erase request
};

struct TransferStep {
    enum class Kind {
        Send,          // text: handed to the link as it is, never resent
        Pause,         // value: milliseconds, with events running
        RequireWriter, // stop unless the boot loader has erased, taken an address or written
        ShowEnded,     // the status line says the file has been sent
        EndBootMode,   // boot mode 0: later boot loader answers are ordinary traffic
        Progress,      // value: lines read so far
    };
    Kind kind = Kind::Pause;
    int value = 0;
    HexText text;

    bool operator==(const TransferStep& o) const {
        return kind == o.kind && value == o.value && text == o.text;
    }
};

// The boot loader takes a block of at most 100 bytes. The gathered digits go out as soon as one
// more line of the usual 16 bytes could take them past that: beyond 168 digits (with 32 digits
// a line the blocks carry 96 bytes).
inline constexpr int BlockBytes = 100;
inline constexpr int BlockDigitLimit = 2 * BlockBytes - 32;

QList<TransferStep> transferPlan(const QList<QByteArray>& lines, const TransferPauses& pauses = {});
