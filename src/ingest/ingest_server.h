#pragma once

// korvel-cli ingest: a TCP server that GPRS loggers upload to, many at once, whose packets go to
// an MQTT broker as the window would decode them. Each connection is bounded: what it holds is
// at most one packet (GprsFramer), a stream that does not frame is cut off, a quiet one is closed
// after the idle time, and connections over the limit are refused.

#include "ingest/ingest_delivery.h"
#include "ingest/ingest_log.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <memory>

struct IngestOptions {
    QHostAddress listenAddress = QHostAddress::Any;
    quint16 listenPort = 0;
    BrokerSettings broker;
    QString topicPrefix = QStringLiteral("korvel");
    int queueLimit = 100000;
    QString spoolFile; // empty: IngestSpool::defaultPath()
    int idleTimeoutS = 300;
    int maxConnections = 1000;
    bool jsonLog = false;
    int totalsIntervalS = 60;
};

class IngestServer : public QObject {
    Q_OBJECT
public:
    explicit IngestServer(IngestOptions options, QObject* parent = nullptr);
    ~IngestServer() override;

    // Listens and starts the delivery; the reason when it cannot.
    std::optional<QString> start();
    // Closes every connection (taking what they sent), then delivers or spools what is queued.
    void stop();
    quint16 port() const { return m_server.serverPort(); }

private:
    struct Connection;

    void accept();
    void read(Connection* c);
    void close(Connection* c, const char* why);
    void logTotals();

    IngestOptions m_options;
    IngestLog m_log;
    IngestDelivery m_delivery;
    QTcpServer m_server;
    QHash<QTcpSocket*, Connection*> m_connections;
    QTimer m_totalsTimer;
    qint64 m_opened = 0;
    qint64 m_refused = 0;
    qint64 m_packets = 0;
    qint64 m_records = 0;
    qint64 m_rejected = 0;
};
