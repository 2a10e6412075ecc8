/*
 * Keeps messages in one SQLite table, reached through a Qt SQL connection named for this instance;
 * open() must succeed before append, load, remove or replace use it. append and remove each run
 * their statements in one transaction and change the in-memory row count only after commit, while
 * load pages through rows by rising id without deleting them. On failure a method stores the
 * reason for lastError() and returns false or an empty list.
 */
#include "ingest/ingest_spool.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

IngestSpool::IngestSpool(QString path)
    : m_path(std::move(path)),
      m_connection(QStringLiteral("ingest-spool-") + QUuid::createUuid().toString()) {}

IngestSpool::~IngestSpool() {
    // open() may never have run, or may have failed before addDatabase, so the connection is
    // removed only when it is registered.
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

QString IngestSpool::defaultPath() {
    // STATE_DIRECTORY may list several folders separated by colons, and only the first is used:
    // "/var/lib/a:/var/lib/b" gives "/var/lib/a/spool.sqlite".
    const QString systemd = qEnvironmentVariable("STATE_DIRECTORY").section(u':', 0, 0);
    if (!systemd.isEmpty())
        return systemd + QStringLiteral("/spool.sqlite");
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/korvel/ingest-spool.sqlite");
}

std::optional<QString> IngestSpool::open() {
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return QStringLiteral("cannot create the folder of %1").arg(m_path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    if (!db.open())
        return db.lastError().text();
    QSqlQuery q(db);
    // WAL with NORMAL sync: a commit survives the program's end; only a power cut may take the
    // last few, which a memory queue would have lost as well.
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                            "CREATE TABLE IF NOT EXISTS spool (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                            "topic BLOB NOT NULL, payload BLOB NOT NULL)"})
        if (!q.exec(QString::fromLatin1(sql)))
            return q.lastError().text();
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM spool")) || !q.next())
        return q.lastError().text();
    // The count is read from the file only here; after this, append and remove keep it current.
    m_count = q.value(0).toLongLong();
    return std::nullopt;
}

bool IngestSpool::append(const QList<IngestMessage>& messages) {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) {
        m_error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO spool (topic, payload) VALUES (?, ?)"));
    for (const IngestMessage& m : messages) {
        q.bindValue(0, m.topic);
        q.bindValue(1, m.payload);
        if (!q.exec()) {
            m_error = q.lastError().text();
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        m_error = db.lastError().text();
        db.rollback();
        return false;
    }
    // The count rises only after the commit succeeds, so a rolled-back batch is never counted.
    m_count += messages.size();
    return true;
}

QList<SpooledMessage> IngestSpool::load(qint64 afterId, int limit) {
    QList<SpooledMessage> out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT id, topic, payload FROM spool WHERE id > ? ORDER BY id LIMIT ?"));
    q.bindValue(0, afterId);
    q.bindValue(1, limit);
    // A failed query returns the same empty list as having no rows after afterId.
    if (!q.exec()) {
        m_error = q.lastError().text();
        return out;
    }
    while (q.next())
        out.append({q.value(0).toLongLong(), {q.value(1).toByteArray(), q.value(2).toByteArray()}});
    return out;
}

bool IngestSpool::remove(const QList<qint64>& ids) {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) {
        m_error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM spool WHERE id = ?"));
    qint64 removed = 0;
    for (const qint64 id : ids) {
        q.bindValue(0, id);
        if (!q.exec()) {
            m_error = q.lastError().text();
            db.rollback();
            return false;
        }
        // Only rows actually deleted are counted, so an id given twice or already gone lowers the
        // count once or not at all: ids {5, 5} remove one row.
        removed += q.numRowsAffected();
    }
    if (!db.commit()) {
        m_error = db.lastError().text();
        db.rollback();
        return false;
    }
    m_count -= removed;
    return true;
}

// This is a single statement with no transaction, and it leaves the count unchanged; an id with no
// row still returns true.
bool IngestSpool::replace(qint64 id, const QByteArray& payload) {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("UPDATE spool SET payload = ? WHERE id = ?"));
    q.bindValue(0, payload);
    q.bindValue(1, id);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    return true;
}
