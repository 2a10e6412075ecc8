/*
 * Packs the GPRS group's entries into the 0x1E payload in the order of the layout in
 * gprs_settings.h. It also reads the same fields back from a 0x1F answer at fixed offsets.
 * buildSetGprs runs every refusal check before it writes a byte: first the port, then the address,
 * the power mode and the host name. A bad entry sends nothing, and when several entries are bad
 * the port's error is the one raised.
 */
#include "commands/gprs_settings.h"

#include "codec/field_text.h"
#include "commands/command_payload.h"
#include "commands/command_tables.h"
#include "core/gbk_text.h"

namespace {

constexpr int HostNameWidth = 30;
constexpr qint64 MaxPort = 65535;

QByteArray ipBytes(const QString& dotted) {
    QByteArray out;
    for (const QString& part : aIpSplit(dotted))
        out += aHexToBytes(aDecToHex8(part)); // refuses parts that are not 0 … 255
    return out;
}

quint16 portNumber(const QString& text) {
    // Blanks and dots are dropped first, so "8 001" is read as 8001. A text that is not a number
    // raises from parseDecimal.
    const qint64 port = parseDecimal(QString::fromUtf8(aHexStrip(text.toUtf8())));
    if (port < 0 || port > MaxPort)
        throw EntryRefused(EntryField::ServerPort, EntryRefused::OutOfRange, MaxPort, 0);
    return quint16(port);
}

} // namespace

QString gprsHostNameText(const QString& hostName) {
    return hostName.trimmed();
}

HexText buildSetGprs(int address, const GprsSettingsEntry& entry) {
    const quint16 port = portNumber(entry.port);
    const QByteArray ip = ipBytes(entry.ipAddress);
    // An index equal to the list's size still passes, since it is the blank item. Only negative
    // indices, or indices past that, are refused.
    if (entry.powerModeIndex < 0 || entry.powerModeIndex > gprsPowerModes().size())
        throw EntryRefused(EntryField::PowerMode, EntryRefused::NoItem);
    const QByteArray host =
        payload::gbkText(gprsHostNameText(entry.hostName), HostNameWidth, EntryField::HostName);

    QByteArray bytes = ip;
    payload::appendU16(bytes, port);
    payload::appendU32(bytes, quint32(gprsRecordIntervalSeconds(entry.recordIntervalIndex)));
    bytes += char(entry.powerModeIndex);
    bytes += char(gprsUploadIntervalMinutes(entry.uploadIntervalIndex));
    // The shown count is used only when the index lies outside the list and the box's text reads
    // as an unsigned value up to 0xFFFF. Index -1 with "150" sends 150, while index 0 sends
    // gprsPrintCount(0).
    bool shown = false;
    const uint shownCount = entry.printCountShown.toUInt(&shown);
    const bool listed = entry.printCountIndex >= 0 && entry.printCountIndex < gprsPrintCounts().size();
    const qint64 printCount =
        !listed && shown && shownCount <= 0xFFFF ? qint64(shownCount) : gprsPrintCount(entry.printCountIndex);
    payload::appendU16(bytes, quint32(printCount));
    bytes += char(entry.toHostName ? 1 : 0);
    bytes += host;
    return payload::frame(address, Cmd::SetGprsPiece, bytes);
}

HexText buildReadGprs(int address) {
    return payload::frame(address, Cmd::ReadGprsPiece);
}

QString GprsSettings::ipText() const {
    return QStringLiteral("%1.%2.%3.%4").arg(ip[0]).arg(ip[1]).arg(ip[2]).arg(ip[3]);
}

GprsSettings decodeGprsSettings(QByteArrayView frame) {
    const QByteArrayView area = payload::fieldArea(frame);
    GprsSettings s;
    // The offsets count from 5, the first payload byte, as in the layout.
    for (int i = 0; i < 4; ++i)
        s.ip[size_t(i)] = aBufU8(area, 5 + i);
    s.port = aBufU16(area, 9);
    s.recordIntervalSeconds = aBufU32(area, 11);
    s.powerMode = aBufU8(area, 15);
    s.uploadIntervalMinutes = aBufU8(area, 16);
    s.printCount = aBufU16(area, 17);
    s.targetKind = aBufU8(area, 19);
    s.hostName = gbkToString(payload::fieldBytes(frame, 20, HostNameWidth));
    return s;
}
