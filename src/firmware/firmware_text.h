#pragma once

// The firmware file: TI-TXT text, read as lines of 8-bit text. Address lines ("@4000"), data
// lines (hexadecimal byte values) and the end line ("q"), told apart after blanks and full
// stops are removed.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

enum class FirmwareLineKind { Address, End, Data };

// The file's lines with their line ends (LF or CR LF) removed. A final line end does not start
// another line.
QList<QByteArray> firmwareLines(const QByteArray& content);

// The kind of a line whose blanks and full stops have been removed: exactly five characters
// starting with "@" is an address, a first "q" the end, anything else data.
FirmwareLineKind firmwareLineKind(const QByteArray& stripped);

// Files larger than this are not firmware for these instruments; they are refused unread.
inline constexpr qint64 MaxFirmwareFileBytes = 8 * 1024 * 1024;

// Why a file is refused before anything is sent: the status text names the line.
struct FirmwareFormatError {
    int line = 0; // 1-based; for a missing end line, the last line
    QString text;
};

// Checks the whole file before the instrument's flash is erased: every data line an even run
// of hexadecimal digits no longer than one block, no block of the transfer larger than the boot
// loader takes, every address four hexadecimal digits, an end line somewhere. The earliest
// faulty line is named.
// A line that starts with "@" but is not an address line is reported as a bad address.
std::optional<FirmwareFormatError> checkFirmwareLines(const QList<QByteArray>& lines);

// The chip check by the instrument's feature flags and the first five characters of the
// file's first line as they stand. 0xC4 checks nothing and says nothing.
struct ChipCheck {
    bool accepted = true;
    QString message; // empty: nothing to show
};
ChipCheck checkChip(quint8 featureFlags, const QByteArray& firstLine);
