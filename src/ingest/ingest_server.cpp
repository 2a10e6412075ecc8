/*
 * Accepts the loggers' TCP connections, feeds each connection's bytes to a GprsFramer of its own,
 * and submits the resulting messages to IngestDelivery. Each open connection has a heap Connection
 * in m_connections, keyed by its socket; read and close look it up first, so a call for a
 * connection already closed does nothing. A connection closes on its idle timer, when the peer
 * closes, when its stream breaks, or on stop, and bytes left in its framer go out as a rejected
 * message. Counts per connection are logged on close, totals on the timer and at stop.
 */
#include "ingest/ingest_server.h"

#include <QTcpSocket>

namespace {

// What Qt takes from the kernel per connection before it stops reading: a flooding peer is held
// back by TCP itself, and the framer never sees more than a packet plus this.
constexpr qint64 SocketBufferBytes = 16 * 1024;

// An IPv4 address that arrives mapped into IPv6 is written in plain dotted IPv4 form, followed by
// the port.
QString peerText(const QTcpSocket* s) {
    QHostAddress a = s->peerAddress();
    bool v4 = false;
    const quint32 ip4 = a.toIPv4Address(&v4);
    if (v4)
        a = QHostAddress(ip4);
    return a.toString() + u':' + QString::number(s->peerPort());
}

} // namespace

// Created in accept and deleted in close, or in the destructor; the socket is aborted and deleted
// with it.
struct IngestServer::Connection {
    QTcpSocket* socket = nullptr;
    QString peer;
    GprsFramer framer;
    QTimer idle;
    qint64 packets = 0;
    qint64 records = 0;
    qint64 rejected = 0;
    qint64 bytes = 0;
};

IngestServer::IngestServer(IngestOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_log(m_options.jsonLog),
      m_delivery(m_options.broker, m_options.queueLimit,
                 m_options.spoolFile.isEmpty() ? IngestSpool::defaultPath() : m_options.spoolFile, m_log) {
    m_server.setMaxPendingConnections(64);
    connect(&m_server, &QTcpServer::newConnection, this, &IngestServer::accept);
    // The option is in seconds; the timer takes milliseconds.
    m_totalsTimer.setInterval(m_options.totalsIntervalS * 1000);
    connect(&m_totalsTimer, &QTimer::timeout, this, &IngestServer::logTotals);
}

IngestServer::~IngestServer() {
    // Each socket is cut from this object before it is deleted, so no signal reaches a lambda
    // holding a deleted Connection. Leftover bytes here are neither logged nor submitted.
    for (Connection* c : std::as_const(m_connections)) {
        c->socket->disconnect(this);
        delete c->socket;
        delete c;
    }
}

std::optional<QString> IngestServer::start() {
    // Delivery starts first: when the spool cannot be opened, no port is listened on and the
    // reason is returned.
    if (const std::optional<QString> problem = m_delivery.start())
        return problem;
    if (!m_server.listen(m_options.listenAddress, m_options.listenPort))
        return QStringLiteral("cannot listen on %1:%2: %3")
            .arg(m_options.listenAddress.toString())
            .arg(m_options.listenPort)
            .arg(m_server.errorString());
    m_log.event("listening",
                {{"address", m_options.listenAddress.toString()},
                 {"port", m_server.serverPort()},
                 {"broker", m_options.broker.host + u':' + QString::number(m_options.broker.port)},
                 {"prefix", m_options.topicPrefix},
                 {"queue_limit", m_options.queueLimit},
                 {"max_connections", m_options.maxConnections},
                 {"idle_timeout_s", m_options.idleTimeoutS}});
    m_totalsTimer.start();
    return std::nullopt;
}

void IngestServer::accept() {
    // Every pending connection is taken in one call, since a single newConnection may stand for
    // several.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Over the limit, a connection is counted, logged and aborted before any of its bytes are
        // read.
        if (m_connections.size() >= m_options.maxConnections) {
            ++m_refused;
            m_log.event("connection-refused",
                        {{"peer", peerText(socket)},
                         {"reason", QStringLiteral("%1 connections open").arg(m_connections.size())}});
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* c = new Connection;
        c->socket = socket;
        c->peer = peerText(socket);
        // Bounds what is read from the kernel, as the constant above explains.
        socket->setReadBufferSize(SocketBufferBytes);
        m_connections.insert(socket, c);
        ++m_opened;
        m_log.event("connection-opened", {{"peer", c->peer}, {"connections", m_connections.size()}});
        c->idle.setSingleShot(true);
        c->idle.setInterval(m_options.idleTimeoutS * 1000);
        // The lambdas hold c itself. The idle timer is a member of c, so it goes with it, and
        // close disconnects the socket from this object before deleting c.
        connect(&c->idle, &QTimer::timeout, this, [this, c] { close(c, "idle"); });
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { read(c); });
        connect(socket, &QTcpSocket::disconnected, this, [this, c] {
            // Bytes that came with the disconnect are framed before the connection is closed.
            read(c);
            close(c, "peer closed");
        });
        c->idle.start();
        // Bytes that arrived before readyRead was connected would otherwise wait for the next
        // signal.
        if (socket->bytesAvailable() > 0)
            read(c);
    }
}

void IngestServer::read(Connection* c) {
    if (!m_connections.contains(c->socket))
        return;
    char chunk[4096];
    // Reading stops once the framer is broken; the connection is then closed below, without
    // reading the rest.
    while (c->socket->bytesAvailable() > 0 && !c->framer.broken()) {
        const qint64 n = c->socket->read(chunk, sizeof chunk);
        if (n <= 0)
            break;
        c->bytes += n;
        // Any read that returns bytes restarts the idle timer, even when the bytes complete no
        // packet.
        c->idle.start();
        // All pieces cut from one chunk share one received time.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const GprsFramer::Piece& piece : c->framer.feed(QByteArrayView(chunk, n))) {
            if (!piece.problem.isEmpty()) {
                ++c->rejected;
                ++m_rejected;
                m_delivery.submit(rejectedMessage(piece.bytes, m_options.topicPrefix, piece.problem, now));
                continue;
            }
            const QList<IngestMessage> messages = packetMessages(piece.bytes, m_options.topicPrefix, now);
            // Every message but the raw one (and a rejected note after it) is a record.
            qint64 records = 0;
            for (const IngestMessage& m : messages)
                if (m.topic.endsWith("/records"))
                    ++records;
            ++c->packets;
            ++m_packets;
            c->records += records;
            m_records += records;
            m_delivery.submit(messages);
        }
    }
    // A broken stream cannot be read further, so its connection is closed at once.
    if (c->framer.broken())
        close(c, "not an upload stream");
}

void IngestServer::close(Connection* c, const char* why) {
    // A second close, such as the idle timer or a disconnect after a broken stream, finds the
    // socket gone from the map and returns.
    if (!m_connections.contains(c->socket))
        return;
    m_connections.remove(c->socket);
    // A partial packet still held is reported as rejected, with the framer's reason.
    if (const std::optional<GprsFramer::Piece> rest = c->framer.finish()) {
        ++c->rejected;
        ++m_rejected;
        m_delivery.submit(rejectedMessage(rest->bytes, m_options.topicPrefix, rest->problem,
                                          QDateTime::currentDateTimeUtc()));
    }
    m_log.event("connection-closed", {{"peer", c->peer},
                                      {"why", why},
                                      {"bytes", c->bytes},
                                      {"packets", c->packets},
                                      {"records", c->records},
                                      {"rejected", c->rejected},
                                      {"connections", m_connections.size()}});
    c->idle.stop();
    // The socket is disconnected from this object before the abort, so no signal it sends can
    // reach read or close for the c deleted below; deleteLater lets a slot still running on the
    // socket return first.
    c->socket->disconnect(this);
    c->socket->abort();
    c->socket->deleteLater();
    delete c;
}

void IngestServer::logTotals() {
    // "published" in the log is the count the broker has acknowledged.
    const IngestDelivery::Totals t = m_delivery.totals();
    m_log.event("totals", {{"connections", m_connections.size()},
                           {"opened", m_opened},
                           {"refused", m_refused},
                           {"packets", m_packets},
                           {"records", m_records},
                           {"rejected", m_rejected},
                           {"published", t.acknowledged},
                           {"queued", m_delivery.inMemory()},
                           {"spool", m_delivery.inSpool()},
                           {"spooled", t.spooled},
                           {"dropped", t.dropped},
                           {"broker", m_delivery.connected() ? "connected" : "down"}});
}

void IngestServer::stop() {
    // The listener closes first so no connection opens while the rest are closed; the list is
    // copied because close removes entries from the map.
    m_server.close();
    const QList<Connection*> open = m_connections.values();
    for (Connection* c : open) {
        read(c);
        close(c, "stopping");
    }
    m_log.event("stopping", {{"queued", m_delivery.inMemory()}, {"spool", m_delivery.inSpool()}});
    // Up to ten seconds for what is queued to be acknowledged before the rest is spooled.
    m_delivery.finish(10000);
    logTotals();
    const IngestDelivery::Totals t = m_delivery.totals();
    m_log.event("stopped", {{"published", t.acknowledged},
                            {"spooled", t.spooled},
                            {"dropped", t.dropped},
                            {"spool", m_delivery.inSpool()}});
}
