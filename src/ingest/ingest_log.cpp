/*
 * Formats one event as a line and writes it to the log's stream. line() builds either a compact
 * JSON object, with "time" and "event" before the fields, or a blank-separated text line of time,
 * event name and key=value pairs; event() adds the newline and writes it.
 */
#include "ingest/ingest_log.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

QByteArray IngestLog::line(const char* name, const LogFields& fields) const {
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    if (m_json) {
        QJsonObject o;
        o.insert(QStringLiteral("time"), now);
        o.insert(QStringLiteral("event"), QString::fromLatin1(name));
        for (const auto& [key, value] : fields)
            o.insert(QString::fromLatin1(key), QJsonValue::fromVariant(value));
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    }
    QByteArray out = now.toUtf8() + ' ' + name;
    for (const auto& [key, value] : fields) {
        QString text = value.toString();
        // A value with blanks is quoted, so that the line still splits on blanks.
        if (text.isEmpty() || text.contains(u' ') || text.contains(u'"'))
            text = u'"' + text.replace(u'"', QStringLiteral("\\\"")) + u'"';
        out += ' ' + QByteArray(key) + '=' + text.toUtf8();
    }
    return out;
}

void IngestLog::event(const char* name, const LogFields& fields) const {
    const QByteArray l = line(name, fields) + '\n';
    std::fwrite(l.constData(), 1, size_t(l.size()), m_to);
    // Each event is flushed at once, so a line reaches the stream even when the process ends
    // without closing it.
    std::fflush(m_to);
}
