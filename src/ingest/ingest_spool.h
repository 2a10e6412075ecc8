#pragma once

// The ingest's spool: messages the broker has not yet acknowledged, kept in a SQLite file when the
// memory queue is full or the program stops, so that they survive a restart. Rows leave the file
// only once the broker has acknowledged them.

#include "ingest/ingest_messages.h"

#include <QList>
#include <QString>

struct SpooledMessage {
    qint64 id = 0;
    IngestMessage message;
};

class IngestSpool {
public:
    explicit IngestSpool(QString path);
    ~IngestSpool();
    IngestSpool(const IngestSpool&) = delete;
    IngestSpool& operator=(const IngestSpool&) = delete;

    // Creates the file and its folder as needed; the reason when it cannot.
    std::optional<QString> open();
    const QString& path() const { return m_path; }
    qint64 count() const { return m_count; }

    // Each call is one transaction: all rows are written or none.
    bool append(const QList<IngestMessage>& messages);
    // Up to limit rows after the row afterId, oldest first.
    QList<SpooledMessage> load(qint64 afterId, int limit);
    bool remove(const QList<qint64>& ids);
    // Replaces a row's payload (a message that may have reached the broker is marked so).
    bool replace(qint64 id, const QByteArray& payload);
    QString lastError() const { return m_error; }

    // Where the spool goes when no --spool names it: the service's state folder under systemd
    // (STATE_DIRECTORY), else the user's ($XDG_STATE_HOME, ~/.local/state).
    static QString defaultPath();

private:
    QString m_path;
    QString m_connection;
    qint64 m_count = 0;
    QString m_error;
};
