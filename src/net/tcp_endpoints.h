#pragma once

// The two TCP roles: a server that GPRS instruments connect to, and a client that connects to a
// remote server. Both are event driven on the window's thread. Reading is left to whoever reads
// them (the link's TCP transports), one bounded read per turn of the event loop, and every
// connection's buffer is bounded so a peer that floods cannot grow memory: Qt stops taking bytes
// from the kernel when it is full. Connections whose data nobody reads are emptied and dropped
// here, in chunks, so a crowd of peers costs the window neither memory nor its turns.

#include "net/read_turns.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

class TcpServerEndpoint : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 ConnectionBufferBytes = 64 * 1024;

    explicit TcpServerEndpoint(QObject* parent = nullptr);

    bool listen(quint16 port);
    void close(); // stops listening and drops every connection
    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }

    // Connections in the order they were accepted; the first one is the one sends go to.
    QTcpSocket* firstConnection() const;
    int connectionCount() const { return int(m_connections.size()); }
    // Sends to the first connection; false when there is none or the write fails.
    bool send(const QByteArray& bytes);

    // Asked at each read: when it says so, only the first connection is read and what the others
    // send is thrown away. Without it every connection is read.
    void setFirstOnly(std::function<bool()> firstOnly) { m_firstOnly = std::move(firstOnly); }
    // Bytes thrown away so far.
    qint64 discardedBytes() const { return m_discarded; }
    // Data that has arrived still waits to be read or thrown away.
    bool readsPending() const { return m_turns.pending(); }

signals:
    void clientConnected();
    void clientDisconnected();
    // Listening was closed, with every connection.
    void closed();
    // Data is waiting on this connection. Handlers read at most what their buffer takes; what is
    // left raises the signal again on a later turn of the event loop. A connection whose peer has
    // hung up is still raised until what it sent before is read.
    void readable(QTcpSocket* connection);

private:
    void accept();
    void serve(QTcpSocket* connection);
    void hungUp(QTcpSocket* connection);
    void drop(QTcpSocket* connection);

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_connections;
    // Connections whose peer has gone while their data still waits: whether that data is read
    // (the connection was the first one) or thrown away.
    QHash<QTcpSocket*, bool> m_leaving;
    std::function<bool()> m_firstOnly;
    qint64 m_discarded = 0;
    ReadTurns m_turns;
};

class TcpClientEndpoint : public QObject {
    Q_OBJECT
public:
    explicit TcpClientEndpoint(QObject* parent = nullptr);

    void open(const QString& host, quint16 port);
    void close();
    bool isOpen() const; // connected or connecting
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool send(const QByteArray& bytes);
    QTcpSocket& socket() { return m_socket; }

signals:
    void connected();
    void disconnected();
    // As the server's: one bounded read per turn, raised again while data is left.
    void readable(QTcpSocket* connection);

private:
    QTcpSocket m_socket;
    ReadTurns m_turns;
};

// The PC's own address for operators to type into an instrument: the first IPv4 address that is
// not loopback, else "0.0.0.0".
QString localIPv4Address();
