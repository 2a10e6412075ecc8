/*
 * Decodes one broadcast frame per burst into a line for the parse memo, and builds the 0x91
 * command that opens or closes the monitor. The first byte chooses the decoder: 0xA0 … 0xA9 goes
 * to cardLine, and any other value to namedLine. Each decoder checks the frame's length and
 * checksum before it reads a field and returns an empty line on a mismatch. Every line it does
 * produce begins with "\r\n", so consecutive lines stack in the memo.
 */
#include "commands/monitor_frames.h"

#include "codec/checksums.h"
#include "codec/command_frame.h"
#include "codec/field_readers.h"
#include "core/gbk_text.h"
#include "device/channel_format.h"

namespace {

constexpr int CardFrameBytes = 8;
constexpr int NoHumidity = 1023;
// Type, A, L, name, B and C come before the values; L counts from the name to the last value.
constexpr int NamedHeaderBytes = 15;
constexpr int NameOffset = 3;
constexpr int NameBytes = 10;
constexpr int NamedTrailerBytes = 2; // the CRC

const QString LineBreak = QStringLiteral("\r\n");

// The value is written with one decimal: 234 gives "23.4". Callers pass only masked, non-negative
// values.
QString tenths(int v) {
    return QString::number(v / 10) + u'.' + QString::number(v % 10);
}

QString cardLine(QByteArrayView f) {
    // A burst shorter than 8 bytes, or a byte sum of bytes 0 … 6 that differs from byte 7, yields
    // no line.
    if (f.size() < CardFrameBytes || sum8(f.first(7)) != aBufU8(f, 7))
        return {};
    const int p = aBufU8(f, 0) - 0xA0;
    const int d = aBufU8(f, 1);
    const quint16 th = aBufU16(f, 4, HighFirst);
    // With th = 0x03A8, T is 0xEA = 234, shown as "23.4", and H takes 0 as its top two bits above
    // byte 6.
    const int t = (th >> 2) & 0x1FFF;
    const int h = (th & 0x3) << 8 | aBufU8(f, 6);

    QString line = LineBreak + (p == 0 ? QStringLiteral("A0：")
                                       : QStringLiteral("P") + QString::number(p) + QStringLiteral("："));
    // Card numbers below 10 get two leading spaces.
    line += QStringLiteral("D=") + (d < 10 ? QStringLiteral("  ") : QString()) + QString::number(d);
    line += QStringLiteral("，T=") + ((th & 0x8000) ? QStringLiteral("-") : QString()) + tenths(t);
    line += QStringLiteral("，H=") + (h == NoHumidity ? QStringLiteral("null") : tenths(h));
    return line;
}

QString namedLine(QByteArrayView f, const DeviceStatus& status) {
    const int l = aBufU8(f, 2);
    const int crcAt = l + 3;
    // The header must lie inside the frame and the frame inside the burst; otherwise the length
    // byte is not one this frame can have, and nothing past the burst is ever read.
    if (crcAt < NamedHeaderBytes || crcAt + NamedTrailerBytes > f.size())
        return {};
    if (crc16(f.first(crcAt)) != aBufU16(f, crcAt, LowFirst))
        return {};
    const int count = aBufU8(f, 14);
    // The count must also fit between header and CRC: C = 3 needs the CRC at 21 or later.
    if (NamedHeaderBytes + 2 * count > crcAt)
        return {};

    const int type = aBufU8(f, 0);
    QString line =
        LineBreak + (type == 0xF0 ? QStringLiteral("F0：")
                                  : QStringLiteral("P") + QString::number(type - 240) + QStringLiteral("："));
    QByteArray name;
    for (qsizetype i = NameOffset; i < NameOffset + NameBytes; ++i)
        if (const char c = char(aBufU8(f, i)))
            name += c;
    line += gbkToString(name);
    line += QStringLiteral("，A") + QString::number(aBufU8(f, 1));
    line += QStringLiteral("，B") + QString::number(aBufU8(f, 13));
    line += QStringLiteral("，C") + QString::number(count);
    for (int k = 0; k < count; ++k) {
        const qsizetype at = NamedHeaderBytes + 2 * k;
        line += u'，';
        // FF FE stands for no value. Any other pair is shown with channel 0's format from the
        // connected instrument.
        if (aBufU8(f, at) == 0xFF && aBufU8(f, at + 1) == 0xFE)
            line += QStringLiteral("null");
        else
            line += aChannelValueToStr(aBufS16(f, at, HighFirst), 0, status);
    }
    return line;
}

} // namespace

HexText buildMonitorCommand(int address, bool open) {
    return buildCommandFrame(address, open ? Cmd::MonitorOpenPiece : Cmd::MonitorClosePiece);
}

QString monitorFrameLine(QByteArrayView burst, const DeviceStatus& status) {
    const quint8 type = aBufU8(burst, 0);
    if (type >= 0xA0 && type <= 0xA9)
        return cardLine(burst);
    return namedLine(burst, status);
}
