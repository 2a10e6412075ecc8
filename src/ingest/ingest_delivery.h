#pragma once

// Delivery of the ingest's messages to an MQTT broker through libmosquitto. A logger does not
// wait for an acknowledgement, so a message read from it is kept until the broker has
// acknowledged it (on_publish): in memory up to a bound, then in the spool file; both are
// drained when the broker is back. libmosquitto runs its network loop on a thread of its own and
// reconnects by itself; its callbacks are handed to this object's thread, where all the state is.

#include "ingest/ingest_log.h"
#include "ingest/ingest_messages.h"
#include "ingest/ingest_spool.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <deque>
#include <optional>

struct mosquitto;

struct BrokerSettings {
    QString host = QStringLiteral("localhost");
    quint16 port = 1883;
    int qos = 1;
    QString clientId; // empty: korvel-ingest-<host>-<pid>
    QString caFile;   // TLS when given
    QString username;
    QString password;
};

class IngestDelivery : public QObject {
    Q_OBJECT
public:
    struct Totals {
        qint64 submitted = 0;
        qint64 acknowledged = 0;
        qint64 spooled = 0; // messages written to the spool file
        qint64 dropped = 0; // messages neither delivered nor spooled (the spool failed)
    };

    IngestDelivery(BrokerSettings broker, int queueLimit, QString spoolPath, const IngestLog& log,
                   QObject* parent = nullptr);
    ~IngestDelivery() override;

    // Opens the spool and starts connecting; the reason when either cannot be done.
    std::optional<QString> start();
    void submit(IngestMessage message);
    void submit(const QList<IngestMessage>& messages);
    // Waits up to waitMs for what is queued to be acknowledged, then spools the rest.
    void finish(int waitMs);

    Totals totals() const { return m_totals; }
    bool connected() const { return m_connected; }
    qint64 inMemory() const { return qint64(m_queue.size()) + m_inflight.size(); }
    qint64 inSpool() const { return m_spool.count(); }

signals:
    void acknowledged(); // some message left the queue

private:
    struct Pending {
        IngestMessage message;
        qint64 spoolId = 0; // the spool row it came from; 0 when it came from memory
    };

    void onConnect(int rc);
    void onDisconnect(int rc);
    void onPublish(int mid);
    // Hands queued messages to libmosquitto while connected, up to the in-flight bound.
    void pump();
    bool publish(Pending p);
    void flushSpool();
    void spoolNow(const QList<IngestMessage>& messages, const char* why);

    BrokerSettings m_broker;
    int m_queueLimit;
    int m_inflightLimit;
    IngestSpool m_spool;
    const IngestLog& m_log;
    mosquitto* m_mosq = nullptr;
    bool m_connected = false;
    bool m_finishing = false;
    std::deque<Pending> m_queue;
    QHash<int, Pending> m_inflight;
    QList<IngestMessage> m_toSpool; // over the memory bound, written on the next turn
    QList<qint64> m_spoolDone;      // acknowledged rows, removed on the next turn
    qint64 m_spoolCursor = 0;       // the last row handed out
    QTimer m_spoolTimer;
    QTimer m_retryTimer; // a publish refused while the connection is taken for up
    Totals m_totals;
};
