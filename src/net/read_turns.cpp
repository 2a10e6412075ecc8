#include "net/read_turns.h"

ReadTurns::ReadTurns(Serve serve, QObject* parent) : QObject(parent), m_serve(std::move(serve)) {
    // A zero timer runs once the loop has handled what else is due, so a long queue of reads
    // cannot crowd out a timer or a click.
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &ReadTurns::turn);
}

void ReadTurns::wake(QTcpSocket* socket) {
    if (!m_waiting.contains(socket))
        m_waiting.append(socket);
    if (!m_timer.isActive())
        m_timer.start();
}

void ReadTurns::forgetAll() {
    m_waiting.clear();
    m_timer.stop();
}

bool ReadTurns::pending() const {
    for (const QPointer<QTcpSocket>& s : m_waiting)
        if (s)
            return true;
    return false;
}

void ReadTurns::turn() {
    QPointer<QTcpSocket> socket;
    while (!socket && !m_waiting.isEmpty())
        socket = m_waiting.takeFirst();
    // The next turn is due before this read runs: a reader that waits in an event loop of its
    // own (a handler's pause) still has the other sockets read meanwhile, and its own answer too.
    if (!m_waiting.isEmpty())
        m_timer.start();
    if (!socket)
        return;
    const qint64 before = socket->bytesAvailable();
    m_serve(socket);
    if (!socket)
        return;
    const qint64 after = socket->bytesAvailable();
    // A read that took nothing would come round for ever; the next arrival wakes the socket again.
    if (after > 0 && after != before)
        wake(socket);
}
