/*
 * Turns the bytes a GPRS logger sends over TCP into MQTT messages. GprsFramer::feed buffers a
 * connection's bytes and cuts pieces from them by the length the header promises, or takes a read
 * that is a whole upload by itself, marking any piece whose end marker or sum is wrong.
 * packetMessages decodes a good piece and builds one JSON payload per record plus a raw one, while
 * rejectedMessage covers bad pieces. Payloads are assembled by hand, with jsonString quoting every
 * text; gprsLoggerSn and ingestTopic give the identity and topic each message goes under.
 */
#include "ingest/ingest_messages.h"

#include "codec/checksums.h"
#include "device/channel_format.h"
#include "device/device_status.h"
#include "history/gprs_log.h"
#include "history/history_decoding.h"

namespace {

// The identity takes bytes 1 to 12, right after the 0x31 start byte.
constexpr int IdentityBytes = 12;
constexpr qsizetype HeaderBytes = 26; // up to and including the record count of no channels

QByteArray jsonString(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar ch : text) {
        if (ch == u'"' || ch == u'\\') {
            out += u'\\';
            out += ch;
        } else if (ch.unicode() < 0x20) {
            out += QStringLiteral("\\u%1").arg(int(ch.unicode()), 4, 16, QLatin1Char('0'));
        } else {
            out += ch;
        }
    }
    out += u'"';
    return out.toUtf8();
}

QByteArray timeText(const QDateTime& t) {
    // Times are written in UTC with milliseconds, whatever zone the caller's time is in.
    return jsonString(t.toUTC().toString(Qt::ISODateWithMs));
}

// "<℃>" as the window's header shows it; the unit alone in the data.
QString unitText(int unit) {
    QString u = aUnitText(unit);
    // "<℃>" gives "℃"; a unit text without both brackets is kept as it is.
    if (u.startsWith(u'<') && u.endsWith(u'>'))
        u = u.mid(1, u.size() - 2);
    return u;
}

QByteArray hex(QByteArrayView bytes) {
    // Upper-case hex, two digits a byte: the bytes 0x31 0x0a give "310A".
    return bytes.toByteArray().toHex().toUpper();
}

// Bytes 23 and 24+3n..: the length the header promises; 0 while the header is incomplete.
qsizetype promisedLength(QByteArrayView b) {
    if (b.size() < HeaderBytes)
        return 0;
    // Byte 23 holds the channel count n, and each channel takes three header bytes after it, so
    // the record count sits at 24+3n.
    const int n = quint8(b[23]);
    const qsizetype countAt = 24 + 3 * qsizetype(n);
    if (b.size() < countAt + 2)
        return 0;
    // The count is sign-magnitude; the decoder takes a negative one as none.
    const int high = quint8(b[countAt]);
    // With the high bit set, m is 0 and the length covers the header alone: countAt + 2 + 2.
    const int m = (high & 0x80) ? 0 : high * 256 + quint8(b[countAt + 1]);
    // Each record is 2n+17 bytes, followed by two closing bytes. Example: n = 2 gives countAt =
    // 30, and m = 5 gives 32 + 21·5 + 2 = 139 bytes.
    return countAt + 2 + (2 * qsizetype(n) + 17) * m + 2;
}

bool wholeUpload(QByteArrayView b) {
    // The window's test for a whole upload: 0x31 first, 0x32 just before the last byte, and a good
    // sum by hasGprsUploadSum.
    return b.size() >= 2 && quint8(b[0]) == 0x31 && quint8(b[b.size() - 2]) == 0x32 && hasGprsUploadSum(b);
}

} // namespace

QString gprsLoggerSn(QByteArrayView packet) {
    // Fewer than 13 bytes cannot hold the start byte and the identity.
    if (packet.size() < 1 + IdentityBytes)
        return QStringLiteral("unknown");
    QByteArrayView id = packet.sliced(1, IdentityBytes);
    // Trailing NULs and blanks pad a shorter identity.
    while (!id.isEmpty() && (id.back() == '\0' || id.back() == ' '))
        id.chop(1);
    // Twelve bytes that are all NULs or blanks leave nothing, so the identity is "unknown".
    if (id.isEmpty())
        return QStringLiteral("unknown");
    // One byte outside printable ASCII (0x21..0x7E) makes the result the hex of all twelve bytes,
    // padding included: always 24 characters.
    for (const char c : id)
        if (quint8(c) < 0x21 || quint8(c) > 0x7E)
            return QString::fromLatin1(packet.sliced(1, IdentityBytes).toByteArray().toHex().toUpper());
    return QString::fromLatin1(id.toByteArray());
}

QByteArray ingestTopic(const QString& prefix, const QString& sn, const char* leaf) {
    // Only the SN is made safe; the prefix and leaf go in as given. An SN "a/b" with prefix "p"
    // and leaf "raw" gives "p/a_b/raw".
    QString safe = sn;
    for (QChar& c : safe)
        if (c == u'/' || c == u'+' || c == u'#' || c.unicode() < 0x20)
            c = u'_';
    return (prefix + u'/' + safe + u'/' + QLatin1String(leaf)).toUtf8();
}

QList<IngestMessage> packetMessages(QByteArrayView packet, const QString& prefix, const QDateTime& received) {
    const QString sn = gprsLoggerSn(packet);
    const std::optional<GprsPacket> decoded = aDecodeGprsPacket(packet);
    // A packet the decoder refuses yields a single rejected message and no raw one.
    if (!decoded)
        return {rejectedMessage(packet, prefix, QStringLiteral("not an upload packet"), received)};
    QList<IngestMessage> out;
    // The window shows an upload with no instrument read: a status of defaults gives the
    // channels' decimals, so each value here reads as the window's cell for it does.
    const DeviceStatus status;
    const QByteArray snJson = jsonString(sn);
    const QByteArray receivedJson = timeText(received);
    const QByteArray recordsTopic = ingestTopic(prefix, sn, "records");
    // Built once per packet and shared by every record: each head is an open object ending in
    // "value":, so a record only appends its value (or null and a marker) and the closing brace.
    QByteArray channelHeads[MaxChannels];
    for (int k = 0; k < decoded->channelCount; ++k)
        channelHeads[k] = "{\"n\":" + QByteArray::number(k + 1) +
                          ",\"kind\":" + jsonString(aKindName(decoded->kinds[k])) +
                          ",\"kind_en\":" + jsonString(aKindName(decoded->kinds[k], NameForm::Report)) +
                          ",\"unit\":" + jsonString(unitText(decoded->units[k])) + ",\"value\":";
    const int count = int(decoded->records.size());
    for (int r = 0; r < count; ++r) {
        const GprsRecord& rec = decoded->records[r];
        const QStringList cells = gprsRow(*decoded, rec, r + 1, status);
        // Cells: sequence, time, battery, power, two position cells, satellites, channels.
        QByteArray json = "{\"sn\":" + snJson +
                          ",\"model\":null,\"time\":" + jsonString(QString(cells[1]).replace(u'_', u'T')) +
                          ",\"battery\":" + QByteArray::number(rec.battery) +
                          ",\"power\":" + jsonString(cells[3]) +
                          ",\"power_code\":" + QByteArray::number(rec.power);
        // The position and channel cells go in without quotes, as JSON numbers. lonLat chooses
        // longitude and latitude; otherwise the same two cells are the cell tower's lac and cid.
        if (decoded->lonLat)
            json += ",\"position\":{\"longitude\":" + cells[4].toLatin1() +
                    ",\"latitude\":" + cells[5].toLatin1() + '}';
        else
            json += ",\"position\":{\"lac\":" + cells[4].toLatin1() + ",\"cid\":" + cells[5].toLatin1() + '}';
        json += ",\"satellites\":" + QByteArray::number(rec.satellites) + ",\"channels\":[";
        for (int k = 0; k < decoded->channelCount; ++k) {
            if (k > 0)
                json += ',';
            json += channelHeads[k];
            // A marker stands in place of a reading: the value is null and the marker says why.
            if (const HistoryMarker* m = historyMarker(rec.values[k]))
                json += "null,\"marker\":" + jsonString(QString::fromUtf16(m->text)) + '}';
            else
                json += cells[7 + k].toLatin1() + '}';
        }
        // "record" counts from 1, and "records" is the number of records taken from this packet,
        // not the count the header promised.
        json += "],\"record\":" + QByteArray::number(r + 1) + ",\"records\":" + QByteArray::number(count) +
                ",\"received\":" + receivedJson + '}';
        out.append({recordsTopic, json});
    }
    // The raw message follows all the records of its packet.
    out.append({ingestTopic(prefix, sn, "raw"), "{\"sn\":" + snJson + ",\"received\":" + receivedJson +
                                                    ",\"bytes\":" + QByteArray::number(packet.size()) +
                                                    ",\"hex\":\"" + hex(packet) + "\"}"});
    // The decoder stopped at a record with no valid time: with 3 records taken, the note names
    // record 4.
    if (!decoded->errorText.isEmpty())
        out.append(rejectedMessage(
            packet, prefix,
            QStringLiteral("record %1 has no valid time (%2); the records before it were taken")
                .arg(count + 1)
                .arg(decoded->errorText),
            received));
    return out;
}

IngestMessage rejectedMessage(QByteArrayView bytes, const QString& prefix, const QString& reason,
                              const QDateTime& received) {
    // The SN is read only when the bytes begin as an upload, with 0x31; anything else is filed
    // under "unknown".
    const QString sn =
        !bytes.isEmpty() && quint8(bytes[0]) == 0x31 ? gprsLoggerSn(bytes) : QStringLiteral("unknown");
    return {ingestTopic(prefix, sn, "rejected"),
            "{\"sn\":" + jsonString(sn) + ",\"received\":" + timeText(received) +
                ",\"reason\":" + jsonString(reason) + ",\"bytes\":" + QByteArray::number(bytes.size()) +
                ",\"hex\":\"" + hex(bytes) + "\"}"};
}

QByteArray markRedelivered(const QByteArray& payload) {
    // Marking twice adds nothing, and a payload that does not end in '}' is returned unchanged.
    // {"a":1} becomes {"a":1,"redelivered":true}.
    if (!payload.endsWith('}') || payload.contains("\"redelivered\":true"))
        return payload;
    return payload.first(payload.size() - 1) + ",\"redelivered\":true}";
}

QList<GprsFramer::Piece> GprsFramer::feed(QByteArrayView bytes) {
    QList<Piece> out;
    // Once broken, the stream is no longer read: new bytes are dropped, not buffered.
    if (m_broken)
        return out;
    m_buffer.append(bytes.data(), bytes.size());
    while (!m_buffer.isEmpty()) {
        // Without the start byte no boundary can be found, so everything held goes out as one
        // rejected piece.
        if (quint8(m_buffer[0]) != 0x31) {
            out.append({m_buffer, QStringLiteral("does not start with 0x31")});
            m_buffer.clear();
            m_broken = true;
            break;
        }
        const qsizetype length = promisedLength(m_buffer);
        // A length of 0 means the header is still incomplete. A length over MaxPacketBytes is
        // never cut; it falls through to the bound check below.
        if (length > 0 && length <= MaxPacketBytes && m_buffer.size() >= length) {
            Piece p{m_buffer.first(length), {}};
            m_buffer.remove(0, length);
            // The sum covers every byte but the last, and the last byte holds it.
            const quint8 sum = sum8(QByteArrayView(p.bytes).first(length - 1));
            if (quint8(p.bytes[length - 2]) != 0x32) {
                // Without its end marker the length was wrong: what follows cannot be found.
                p.problem = QStringLiteral("no 0x32 before the sum at byte %1").arg(length - 2);
                // The rest of the buffer goes with the bad piece, since no later boundary can be
                // trusted.
                p.bytes += m_buffer;
                m_buffer.clear();
                m_broken = true;
            } else if (quint8(p.bytes.back()) != sum) {
                p.problem = QStringLiteral("sum is %1, the bytes add up to %2")
                                .arg(quint8(p.bytes.back()), 2, 16, QLatin1Char('0'))
                                .arg(sum, 2, 16, QLatin1Char('0'));
            }
            out.append(p);
            // The buffer may hold a further packet, or the start of one.
            continue;
        }
        // Reached only while the promised length is unknown, too large or not yet met; a buffer
        // that passes the window's test is taken whole as it stands.
        if (wholeUpload(m_buffer)) {
            out.append({m_buffer, {}});
            m_buffer.clear();
            break;
        }
        // Nothing could be cut, and the buffer has reached the bound: the stream is given up.
        if (m_buffer.size() >= MaxPacketBytes) {
            out.append(
                {m_buffer,
                 length > MaxPacketBytes
                     ? QStringLiteral("header promises %1 bytes, more than an upload holds").arg(length)
                     : QStringLiteral("no upload within %1 bytes").arg(MaxPacketBytes)});
            m_buffer.clear();
            m_broken = true;
        }
        // Otherwise the partial packet waits for more bytes.
        break;
    }
    return out;
}

std::optional<GprsFramer::Piece> GprsFramer::finish() {
    // Nothing held gives no piece. The broken flag is left as it was.
    if (m_buffer.isEmpty())
        return std::nullopt;
    Piece p{m_buffer, QStringLiteral("connection ended within a packet (%1 bytes)").arg(m_buffer.size())};
    m_buffer.clear();
    return p;
}
