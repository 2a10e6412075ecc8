/*
 * Turns a downloaded history and the instrument's settings into JSON text. historyJson writes JSON
 * lines: a header object (model, serial number, record count and the channel table from
 * channelsJson), then one object per record. instrumentJson writes a single object and reuses the
 * same channel table. Every value goes through number(), so readings, ranges and alarm limits keep
 * the channel's decimals, and every string goes through jsonString.
 */
#include "cli/history_json.h"

#include "core/gbk_text.h"
#include "device/channel_format.h"
#include "device/info_view.h"
#include "history/history_decoding.h"

namespace {

QByteArray number(qint64 raw, int decimalsCode) {
    // The table's text of a value is a JSON number as it stands ("-0.5", "23", "0.05").
    return aValueToStrByDecimals(raw, decimalsCode).toLatin1();
}

// "<℃>" as the window shows it; the unit alone in the data.
QString unitText(int unit) {
    QString u = aUnitText(unit);
    if (u.startsWith(u'<') && u.endsWith(u'>'))
        u = u.mid(1, u.size() - 2);
    return u;
}

// Indexes status.channels once per decoded channel and numbers them from 1; kind is given in the
// window's form and in the report form.
QByteArray channelsJson(const DeviceStatus& status) {
    QByteArray out = "[";
    for (int k = 0; k < status.decodedChannelCount(); ++k) {
        const ChannelParams& c = status.channels[size_t(k)];
        if (k > 0)
            out += ',';
        out += "{\"n\":" + QByteArray::number(k + 1) + ",\"kind\":" + jsonString(aKindName(c.kind)) +
               ",\"kind_en\":" + jsonString(aKindName(c.kind, NameForm::Report)) +
               ",\"unit\":" + jsonString(unitText(c.unit)) +
               ",\"decimals\":" + QByteArray::number(aValueDecimals(c.decimalsCode)) +
               ",\"range\":{\"low\":" + number(c.rangeLow, c.decimalsCode) +
               ",\"high\":" + number(c.rangeHigh, c.decimalsCode) + "}" +
               ",\"alarm\":{\"on\":" + (c.alarmSwitch == 1 ? "true" : "false") +
               ",\"low\":" + number(c.alarmLow, c.decimalsCode) +
               ",\"high\":" + number(c.alarmHigh, c.decimalsCode) + "}}";
    }
    return out + ']';
}

} // namespace

// Escapes the quote, the backslash and \n, \r, \t by name; any other character below 0x20 becomes
// a four-digit lowercase hex escape; everything else is copied as is, and the result is encoded as
// UTF-8.
QByteArray jsonString(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (ch.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(int(ch.unicode()), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    out += u'"';
    return out.toUtf8();
}

// The records count is the caller's, so the header can state the number of lines that follow it.
QByteArray historyJsonHeader(const DeviceStatus& status, int records) {
    return "{\"model\":" + jsonString(gbkToString(status.model).trimmed()) +
           ",\"sn\":" + jsonString(gbkToString(status.serialNumber).trimmed()) +
           ",\"records\":" + QByteArray::number(records) + ",\"channels\":" + channelsJson(status) + "}";
}

// The time text's underscore becomes "T", giving an ISO-like form; n is the 1-based record number.
QByteArray historyJsonRecord(int n, qint64 wallSeconds, const ChannelValues& values,
                             const DeviceStatus& status) {
    QByteArray out = "{\"n\":" + QByteArray::number(n) +
                     ",\"time\":" + jsonString(historyTimeText(wallSeconds).replace(u'_', u'T')) +
                     ",\"ch\":[";
    QByteArray events;
    // Bounding to MaxChannels keeps k inside values even if the status claims more channels.
    const int channels = qBound(0, status.decodedChannelCount(), MaxChannels);
    for (int k = 0; k < channels; ++k) {
        if (k > 0)
            out += ',';
        const qint32 v = values[size_t(k)];
        // A marker value is written as null in ch, and is also listed under events with its
        // 1-based channel, e.g. a marker on the third channel gives {"ch":3,"event":...}.
        if (const HistoryMarker* m = historyMarker(v)) {
            out += "null";
            const QString text = QString::fromUtf16(m->text);
            // A marker whose text is "null" leaves only the null, with no event.
            if (text != QLatin1String("null"))
                events += QByteArray(events.isEmpty() ? "" : ",") + "{\"ch\":" + QByteArray::number(k + 1) +
                          ",\"event\":" + jsonString(text) + '}';
        } else {
            out += number(v, status.channels[size_t(k)].decimalsCode);
        }
    }
    return out + "],\"events\":[" + events + "]}";
}

QByteArray historyJson(const HistoryStore& store, const DeviceStatus& status,
                       const std::vector<qint64>& times) {
    // Only records that have both a stored value row and a time are written, so a short times
    // vector cuts the output.
    const int records = qMin(store.storedRecordCount(), int(times.size()));
    QByteArray out = historyJsonHeader(status, records) + '\n';
    // About 60 bytes a record of eight channels.
    out.reserve(out.size() + qsizetype(records) * (40 + 8 * status.decodedChannelCount()));
    // Each line is one record object, so the output can be read line by line.
    for (int j = 0; j < records; ++j)
        out += historyJsonRecord(j + 1, times[size_t(j)], store.values[size_t(j)], status) + '\n';
    return out;
}

// start_time is null when startTimeUnset is 1; otherwise the time text with its space turned into
// "T". battery_percent is null when no percentage is given.
QByteArray instrumentJson(const DeviceStatus& s, std::optional<int> batteryPercent) {
    const QByteArray startTime = s.startTimeUnset == 1
                                     ? QByteArray("null")
                                     : jsonString(aTimeFieldsToText(s.startTime).replace(u' ', u'T'));
    return "{\"address\":" + QByteArray::number(s.address) +
           ",\"user\":" + jsonString(gbkToString(s.userName).trimmed()) +
           ",\"title\":" + jsonString(gbkToString(s.title).trimmed()) +
           ",\"model\":" + jsonString(gbkToString(s.model).trimmed()) +
           ",\"sn\":" + jsonString(gbkToString(s.serialNumber).trimmed()) +
           ",\"firmware\":" + jsonString(s.firmwareText + firmwareMarkers(s)) +
           ",\"capacity\":" + QByteArray::number(s.capacity) +
           ",\"records\":" + QByteArray::number(s.recordCount) +
           ",\"interval_s\":" + QByteArray::number(s.recordInterval) + ",\"start_time\":" + startTime +
           ",\"start_mode\":" + jsonString(s.startModeText) + ",\"stop_mode\":" + jsonString(s.stopModeText) +
           ",\"work_state\":" + jsonString(s.workStateText) +
           ",\"battery_state\":" + jsonString(s.batteryText) + ",\"battery_percent\":" +
           (batteryPercent ? QByteArray::number(*batteryPercent) : QByteArray("null")) +
           ",\"channels\":" + channelsJson(s) + "}";
}
