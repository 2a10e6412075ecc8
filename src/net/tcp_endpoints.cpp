/*
 * Wraps a listening TCP server and a TCP client socket, and routes each one's reads through
 * ReadTurns so that every read gets an event-loop turn of its own. The server keeps accepted
 * sockets in order. The first live one receives sends, and when the firstOnly callback says so, it
 * is also the only one read; the data of the others is skipped. A socket that hangs up with data
 * still buffered moves to m_leaving, which records whether it was first, and is read out before
 * being dropped.
 */
#include "net/tcp_endpoints.h"

#include <QNetworkInterface>

TcpServerEndpoint::TcpServerEndpoint(QObject* parent)
    : QObject(parent), m_turns([this](QTcpSocket* c) { serve(c); }) {
    connect(&m_server, &QTcpServer::newConnection, this, &TcpServerEndpoint::accept);
}

bool TcpServerEndpoint::listen(quint16 port) {
    if (m_server.isListening())
        return true;
    // If the server is already listening, this returns true without rebinding, even for a
    // different port.
    return m_server.listen(QHostAddress::Any, port);
}

void TcpServerEndpoint::close() {
    m_server.close();
    m_turns.forgetAll();
    // Leaving sockets are gathered as well: they are no longer in m_connections but are still
    // owned here.
    QList<QPointer<QTcpSocket>> connections = m_connections;
    for (QTcpSocket* c : m_leaving.keys())
        connections << c;
    m_connections.clear();
    m_leaving.clear();
    for (const QPointer<QTcpSocket>& c : connections)
        if (c) {
            // Disconnecting first keeps the disconnected signal that abort may emit from reaching
            // hungUp and re-adding the socket to m_leaving.
            c->disconnect(this);
            c->abort();
            c->deleteLater();
        }
    emit closed();
}

QTcpSocket* TcpServerEndpoint::firstConnection() const {
    for (const QPointer<QTcpSocket>& c : m_connections)
        if (c)
            return c;
    return nullptr;
}

bool TcpServerEndpoint::send(const QByteArray& bytes) {
    QTcpSocket* c = firstConnection();
    // Returns false when there is no live connection or the write is short; the other connections
    // are never tried.
    return c && c->write(bytes) == bytes.size();
}

void TcpServerEndpoint::accept() {
    while (QTcpSocket* c = m_server.nextPendingConnection()) {
        c->setParent(this);
        c->setReadBufferSize(ConnectionBufferBytes);
        m_connections << c;
        connect(c, &QTcpSocket::readyRead, this, [this, c] { m_turns.wake(c); });
        connect(c, &QTcpSocket::disconnected, this, [this, c] { hungUp(c); });
        // Errors are the peer's business; the disconnect that follows is what the window shows.
        emit clientConnected();
    }
}

void TcpServerEndpoint::serve(QTcpSocket* connection) {
    const QPointer<QTcpSocket> guard(connection);
    const auto leaving = m_leaving.constFind(connection);
    const bool firstOnly = m_firstOnly && m_firstOnly();
    // Without the firstOnly callback, or when it returns false, every connection is read.
    // Otherwise a leaving socket goes by whether it was first when it hung up, and a live one by
    // whether it is first now.
    const bool read =
        !firstOnly || (leaving != m_leaving.cend() ? leaving.value() : connection == firstConnection());
    if (read) {
        emit readable(connection);
        // A reader may pause in an event loop of its own, in which listening can be switched off.
        if (!guard)
            return;
    } else {
        // The kernel holds what is beyond the connection's buffer; taking a buffer's worth per turn
        // empties a flood of any size in bounded steps.
        m_discarded += connection->skip(qMin(connection->bytesAvailable(), ConnectionBufferBytes));
    }
    // A leaving socket is dropped only once its buffer has been read empty.
    if (m_leaving.contains(connection) && connection->bytesAvailable() == 0)
        drop(connection);
}

void TcpServerEndpoint::hungUp(QTcpSocket* connection) {
    // This is checked before the removal, since removing the socket makes the next connection the
    // first.
    const bool wasFirst = connection == firstConnection();
    m_connections.removeAll(connection);
    // A packet sent just before hanging up is still in the buffer, and still the peer's word.
    if (connection->bytesAvailable() > 0) {
        m_leaving.insert(connection, wasFirst);
        m_turns.wake(connection);
    } else {
        drop(connection);
    }
    emit clientDisconnected();
}

void TcpServerEndpoint::drop(QTcpSocket* connection) {
    m_leaving.remove(connection);
    connection->disconnect(this);
    connection->deleteLater();
}

TcpClientEndpoint::TcpClientEndpoint(QObject* parent)
    : QObject(parent), m_turns([this](QTcpSocket* s) { emit readable(s); }) {
    m_socket.setReadBufferSize(TcpServerEndpoint::ConnectionBufferBytes);
    connect(&m_socket, &QTcpSocket::connected, this, &TcpClientEndpoint::connected);
    connect(&m_socket, &QTcpSocket::disconnected, this, &TcpClientEndpoint::disconnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] { m_turns.wake(&m_socket); });
}

void TcpClientEndpoint::open(const QString& host, quint16 port) {
    m_socket.connectToHost(host, port);
}

void TcpClientEndpoint::close() {
    m_turns.forgetAll();
    m_socket.abort();
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.close();
}

bool TcpClientEndpoint::isOpen() const {
    return m_socket.state() == QAbstractSocket::ConnectedState ||
           m_socket.state() == QAbstractSocket::ConnectingState ||
           m_socket.state() == QAbstractSocket::HostLookupState;
}

bool TcpClientEndpoint::send(const QByteArray& bytes) {
    return isConnected() && m_socket.write(bytes) == bytes.size();
}

QString localIPv4Address() {
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return QStringLiteral("0.0.0.0");
}
