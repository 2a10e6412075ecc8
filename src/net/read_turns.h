#pragma once

// Hands sockets with data waiting to their reader one read at a time, each read on a turn of the
// event loop of its own, round the sockets in the order their data came. However many peers send
// at once, the window's thread does one read's work before its timers, input and paint get their
// go again. A read that takes nothing ends that socket's turns until more data arrives.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

class ReadTurns : public QObject {
    Q_OBJECT
public:
    using Serve = std::function<void(QTcpSocket* socket)>;

    explicit ReadTurns(Serve serve, QObject* parent = nullptr);

    // The socket has data waiting: it gets a turn after those already waiting.
    void wake(QTcpSocket* socket);
    void forgetAll();
    bool pending() const;

private:
    void turn();

    Serve m_serve;
    QList<QPointer<QTcpSocket>> m_waiting;
    QTimer m_timer;
};
