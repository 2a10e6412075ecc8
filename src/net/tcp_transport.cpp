/*
 * Adapts the two TCP endpoints to the link's Transport interface. Each one forwards its endpoint's
 * readable signal to a read capped by the limit, which is asked anew at every read. Non-empty
 * bytes go to deliver, and connect and disconnect signals go to peerChanged.
 */
#include "net/tcp_transport.h"

TcpServerTransport::TcpServerTransport(TcpServerEndpoint& server, ReadLimit readLimit, QObject* parent)
    : QObject(parent), m_server(server), m_readLimit(std::move(readLimit)) {
    connect(&m_server, &TcpServerEndpoint::readable, this, &TcpServerTransport::read);
    connect(&m_server, &TcpServerEndpoint::clientConnected, this, [this] { peerChanged(true); });
    connect(&m_server, &TcpServerEndpoint::clientDisconnected, this, [this] { peerChanged(false); });
    // Closing the server drops every connection, so the link hears that the peer is gone, the same
    // as on a disconnect.
    connect(&m_server, &TcpServerEndpoint::closed, this, [this] { peerChanged(false); });
}

SendResult TcpServerTransport::send(const QByteArray& bytes) {
    if (!m_server.isListening())
        return SendResult::Failed;
    // Listening with nobody connected gives NoPeer rather than Failed: the server works, but no
    // instrument has connected yet.
    if (!m_server.firstConnection())
        return SendResult::NoPeer;
    return m_server.send(bytes) ? SendResult::Sent : SendResult::Failed;
}

void TcpServerTransport::read(QTcpSocket* connection) {
    // A read takes at most the limit. What is left raises readable again on a later turn, so
    // stopping short loses nothing. An empty read delivers nothing.
    const QByteArray bytes = connection->read(m_readLimit());
    if (!bytes.isEmpty())
        deliver(bytes);
}

TcpClientTransport::TcpClientTransport(TcpClientEndpoint& client, ReadLimit readLimit, QObject* parent)
    : QObject(parent), m_client(client), m_readLimit(std::move(readLimit)) {
    connect(&m_client, &TcpClientEndpoint::readable, this, &TcpClientTransport::read);
    connect(&m_client, &TcpClientEndpoint::connected, this, [this] { peerChanged(true); });
    connect(&m_client, &TcpClientEndpoint::disconnected, this, [this] { peerChanged(false); });
}

SendResult TcpClientTransport::send(const QByteArray& bytes) {
    if (!m_client.isConnected())
        return SendResult::Failed;
    return m_client.send(bytes) ? SendResult::Sent : SendResult::Failed;
}

void TcpClientTransport::read(QTcpSocket* connection) {
    const QByteArray bytes = connection->read(m_readLimit());
    if (!bytes.isEmpty())
        deliver(bytes);
}
