/*
 * Serves the simulated instrument's line on the simulator's thread. Bytes come in from a pty
 * master or a TCP socket and go either to the boot loader or through the request parser to
 * simReply, under the shared mutex. Answers leave as a queue of pieces that pump writes, paced to
 * the line's baud rate on a pty. Calls from the owning thread wait in SimShared::calls and wake
 * the engine through wakeFd, which runCalls drains. Only one transport is held at a time, and init
 * must run first, since it creates the send timer that received, pump and sendUnasked use.
 */
#include "sim/sim_engine.h"

#include "serial/pty_pair.h"
#include "sim/sim_monitor.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

// Bytes of paced output written per step: about 10 ms of line time (baud / 10 bytes per second).
static qsizetype pacedChunkSize(int baud) {
    // At 9600 baud this gives 9 bytes, about 9.4 ms at 10 bits a byte; below 1000 baud the
    // division gives 0, so the max keeps a chunk at 1 byte at least.
    return std::max(1, baud / 1000);
}

// The parser starts in the profile's current Modbus mode; received updates it after every reply.
SimEngine::SimEngine(std::shared_ptr<SimShared> shared)
    : m_shared(std::move(shared)), m_parser(m_shared->state.modbus) {}

void SimEngine::init() {
    // The timer comes first because runCalls at the end of init may already run calls that queue
    // output and start it.
    m_sendTimer = new QTimer(this);
    m_sendTimer->setSingleShot(true);
    m_sendTimer->setTimerType(Qt::PreciseTimer);
    connect(m_sendTimer, &QTimer::timeout, this, &SimEngine::pump);
    m_clock.start();
    m_wakeNotifier = new QSocketNotifier(m_shared->wakeFd, QSocketNotifier::Read, this);
    connect(m_wakeNotifier, &QSocketNotifier::activated, this, &SimEngine::runCalls);
    m_streams = new SimMonitorStreams(
        m_shared, [this](const QByteArray& bytes) { return sendUnasked(bytes, true); }, this);
    runCalls(); // calls handed over before the thread was up
}

// The eventfd counter is read first to reset it, retrying on EINTR. The lock is held only around
// each pop, so a call may take the mutex itself or queue further calls, which this same loop then
// runs before returning on an empty queue.
void SimEngine::runCalls() {
    quint64 wakes = 0;
    while (::read(m_shared->wakeFd, &wakes, sizeof wakes) < 0 && errno == EINTR) {
    }
    while (true) {
        std::function<void()> call;
        {
            std::lock_guard lock(m_shared->mutex);
            if (m_shared->calls.empty())
                return;
            call = std::move(m_shared->calls.front());
            m_shared->calls.pop_front();
        }
        call();
    }
}

SimEngine::~SimEngine() = default;

bool SimEngine::hasTransport() const {
    return m_pty || m_server || m_socket;
}

bool SimEngine::openPty(const QString& symlink) {
    if (hasTransport())
        return false;
    auto pty = std::make_unique<PtyPair>();
    if (!pty->isOpen())
        return false;
    // Never block the simulator's loop on a full line: writes that do not fit are retried.
    const int flags = ::fcntl(pty->masterFd(), F_GETFL);
    ::fcntl(pty->masterFd(), F_SETFL, flags | O_NONBLOCK);

    // An existing symlink of that name is replaced, but any other file there makes the open fail;
    // an empty name makes no link.
    if (!symlink.isEmpty()) {
        const QFileInfo existing(symlink);
        if (existing.isSymLink())
            QFile::remove(symlink);
        else if (existing.exists())
            return false;
        if (::symlink(QFile::encodeName(pty->slavePath()).constData(),
                      QFile::encodeName(symlink).constData()) != 0)
            return false;
    }

    m_pty = std::move(pty);
    m_ptyNotifier = new QSocketNotifier(m_pty->masterFd(), QSocketNotifier::Read, this);
    connect(m_ptyNotifier, &QSocketNotifier::activated, this, &SimEngine::readPty);
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->ptyPath = m_pty->slavePath();
        m_shared->symlink = symlink;
    }
    // lineOpen is atomic, so it is set outside the mutex.
    m_shared->lineOpen = true;
    return true;
}

bool SimEngine::openTcpServer(quint16 port, const QHostAddress& address) {
    if (hasTransport())
        return false;
    m_server = new QTcpServer(this);
    // On failure the server is deleted and the pointer cleared, so hasTransport stays false and
    // another open can be tried.
    if (!m_server->listen(address, port)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // Each pending connection is adopted in turn; when several arrive together, only the last
        // stays, since adoptSocket drops the one before. The null check covers a server already
        // gone after shutdown.
        while (m_server && m_server->hasPendingConnections())
            adoptSocket(m_server->nextPendingConnection());
    });
    std::lock_guard lock(m_shared->mutex);
    m_shared->tcpPort = m_server->serverPort();
    return true;
}

bool SimEngine::openTcpClient(const QString& host, quint16 port) {
    if (hasTransport())
        return false;
    auto* socket = new QTcpSocket(this);
    socket->connectToHost(host, port);
    // This blocks the simulator's thread for up to 5 seconds.
    if (!socket->waitForConnected(5000)) {
        delete socket;
        return false;
    }
    adoptSocket(socket);
    return true;
}

void SimEngine::adoptSocket(QTcpSocket* socket) {
    // One instrument, one line: a newer connection replaces the older one.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_socket = socket;
    // The parser and the output are reset, so half a frame or an answer meant for the old
    // connection never reaches the new one.
    m_parser.reset();
    m_out.clear();
    m_chunk.clear();
    m_chunkDueUs = -1;
    connect(socket, &QTcpSocket::readyRead, this, &SimEngine::readSocket);
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        // A late disconnect from a socket that has already been replaced leaves lineOpen alone for
        // the current one.
        if (m_socket == socket) {
            m_shared->lineOpen = false;
            m_socket = nullptr;
        }
        socket->deleteLater();
    });
    m_shared->lineOpen = true;
}

void SimEngine::readSocket() {
    if (m_socket)
        received(m_socket->readAll());
}

void SimEngine::readPty() {
    char buffer[4096];
    // The master is non-blocking, so this reads until EAGAIN. A read of 0, or any other error,
    // falls through to the back-off below.
    while (m_pty && m_pty->masterFd() >= 0) {
        const ssize_t n = ::read(m_pty->masterFd(), buffer, sizeof buffer);
        if (n > 0) {
            received(QByteArrayView(buffer, n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // EIO while no slave end is open: listen again a little later instead of spinning.
        if (m_ptyNotifier) {
            m_ptyNotifier->setEnabled(false);
            QTimer::singleShot(100, this, [this] {
                if (m_ptyNotifier)
                    m_ptyNotifier->setEnabled(true);
            });
        }
        return;
    }
}

void SimEngine::received(QByteArrayView bytes) {
    {
        std::lock_guard lock(m_shared->mutex);
        // The sound and light state sees every byte, boot loader mode included.
        m_shared->state.soundLight.feed(bytes);
    }
    if (feedBootLoader(bytes))
        return;
    const QList<SimRequest> requests = m_parser.feed(bytes);
    QList<SimBootAnswer> bootAnswers; // the announcement after a restart into the boot loader
    for (SimRequest r : requests) {
        r.timeMs = simMonotonicMs();
        std::optional<QByteArray> answer;
        QList<SimFault> faults;
        std::function<void(const SimRequest&)> observer;
        {
            std::lock_guard lock(m_shared->mutex);
            r.number = ++m_shared->requestsSeen;
            // Each request is numbered, logged and answered while the lock is held; the observer
            // and the condition variable run after it is released, so an observer may take the
            // mutex.
            m_shared->log.append(r);
            // A long demo run must not grow without bound; tests never come near this.
            if (m_shared->log.size() > 100000) {
                // The dropped request's rate entry goes with it, so answerBauds shrinks with the
                // log.
                m_shared->answerBauds.remove(m_shared->log.first().number);
                m_shared->log.removeFirst();
            }
            SimReply reply = simReply(m_shared->handlers, r, m_shared->state, m_shared->faults);
            answer = std::move(reply.answer);
            faults = std::move(reply.faults);
            bootAnswers.append(m_shared->state.boot.takePending());
            observer = m_shared->observer;
            // A handler may have switched Modbus on or off, so bytes fed later are framed in the
            // mode this reply left.
            m_parser.setAcceptModbus(m_shared->state.modbus);
        }
        m_shared->requestArrived.notify_all();
        if (observer)
            observer(r);
        if (!answer)
            continue;
        const ShapedAnswer shaped = shapeAnswer(*answer, r.kind == SimRequest::Kind::Modbus, faults);
        if (shaped.hangUp) {
            // A hang-up also drops the requests that were parsed after this one in the same batch.
            hangUp();
            return;
        }
        for (qsizetype i = 0; i < shaped.pieces.size(); ++i)
            m_out.push_back({shaped.pieces[i], i > 0 ? shaped.pauseMs : 0, i == shaped.pieces.size() - 1,
                             i == 0 ? r.number : 0});
    }
    if (!bootAnswers.isEmpty()) {
        // After a restart into the boot loader, leftover bytes must not be framed as requests; the
        // announcement goes out after the answers already queued.
        m_parser.reset();
        queueBootAnswers(bootAnswers);
    }
    if (m_streams)
        m_streams->followState();
    // A running timer means pump is already waiting and will reach the new pieces by itself.
    if (!m_sendTimer->isActive())
        pump();
}

bool SimEngine::feedBootLoader(QByteArrayView bytes) {
    QList<SimBootAnswer> answers;
    {
        std::lock_guard lock(m_shared->mutex);
        if (!m_shared->state.boot.running)
            return false;
        answers = m_shared->state.boot.feed(bytes);
    }
    queueBootAnswers(answers);
    if (!m_sendTimer->isActive())
        pump();
    return true;
}

void SimEngine::queueBootAnswers(const QList<SimBootAnswer>& answers) {
    for (const SimBootAnswer& a : answers)
        m_out.push_back({a.bytes, a.delayMs, true, 0});
}

int SimEngine::lineBaudRate() const {
    termios t{};
    // On Linux the master reports the termios of the slave, i.e. what the program set.
    if (!m_pty || m_pty->masterFd() < 0 || ::tcgetattr(m_pty->masterFd(), &t) != 0)
        return 9600;
    // A TCP line, an unknown speed or a failed query all give 9600.
    switch (cfgetospeed(&t)) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    case B460800:
        return 460800;
    case B921600:
        return 921600;
    default:
        return 9600;
    }
}

qint64 SimEngine::writeLine(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return 0;
    if (m_pty) {
        if (m_pty->masterFd() < 0)
            return -1;
        while (true) {
            const ssize_t n = ::write(m_pty->masterFd(), bytes.data(), size_t(bytes.size()));
            if (n >= 0)
                return n;
            if (errno == EINTR)
                continue;
            // A full buffer reports 0 bytes written, so pump retries instead of dropping the line.
            return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
        }
    }
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        return m_socket->write(bytes.data(), bytes.size());
    return -1;
}

void SimEngine::schedule(qint64 delayUs) {
    // Microseconds are rounded up to whole milliseconds, so the timer never fires early: 1500 us
    // gives 2 ms, and a negative delay gives 0.
    m_sendTimer->start(int(std::max<qint64>(0, (delayUs + 999) / 1000)));
}

void SimEngine::pump() {
    constexpr qint64 RetryUs = 5000; // a full pty buffer: try again shortly
    while (!m_out.empty()) {
        Piece& piece = m_out.front();
        // A pause is only taken between chunks. It ends the burst, so the next chunk's wire time
        // counts from the moment it is cut.
        if (piece.pauseBeforeMs > 0 && m_chunkDueUs < 0) {
            const int pause = piece.pauseBeforeMs;
            piece.pauseBeforeMs = 0;
            m_burst = false;
            schedule(qint64(pause) * 1000);
            return;
        }

        const bool paced = m_pty && m_shared->pacing;
        // Without pacing, a chunk left over from paced sending goes back in front of the piece,
        // keeping the byte order.
        if (!paced && !m_chunk.isEmpty()) {
            piece.bytes.prepend(m_chunk);
            m_chunk.clear();
            m_chunkDueUs = -1;
        }
        if (paced && m_chunkDueUs < 0 && !piece.bytes.isEmpty()) {
            // The chunk is written when its last bit would have left a real line, so the far
            // end never sees bytes earlier than the baud rate allows. The rate is read for every
            // chunk: an answer goes out at whatever the program last set on its end, 9600 for a
            // request and the download rate for the packets.
            const int baud = lineBaudRate();
            noteAnswerRate(piece, baud);
            const qsizetype size =
                piece.whole ? piece.bytes.size() : std::min(pacedChunkSize(baud), piece.bytes.size());
            m_chunk = piece.bytes.left(size);
            piece.bytes.remove(0, size);
            const qint64 now = m_clock.nsecsElapsed() / 1000;
            // In a burst, wire time adds up from the end of the last chunk, even when the timer
            // fired late. Example at 9600 baud, 9 bytes: 9 * 10 * 1000000 / 9600 = 9375 us after
            // the start.
            const qint64 start = m_burst ? m_lineFreeUs : std::max(now, m_lineFreeUs);
            m_chunkDueUs = start + qint64(size) * 10 * 1000000 / baud;
            m_lineFreeUs = m_chunkDueUs;
            m_burst = true;
        }

        if (piece.answers > 0)
            noteAnswerRate(piece, m_pty ? lineBaudRate() : 0);

        QByteArray& pending = paced ? m_chunk : piece.bytes;
        if (paced && !pending.isEmpty()) {
            const qint64 now = m_clock.nsecsElapsed() / 1000;
            if (now < m_chunkDueUs) {
                schedule(m_chunkDueUs - now);
                return;
            }
        }
        if (!pending.isEmpty()) {
            const qint64 n = writeLine(pending);
            if (n < 0) {
                // The line is gone: everything still queued is dropped.
                m_out.clear();
                m_chunk.clear();
                m_chunkDueUs = -1;
                break;
            }
            pending.remove(0, n);
            if (!pending.isEmpty()) {
                // A partial write keeps the rest and tries again 5 ms later.
                schedule(RetryUs);
                return;
            }
        }
        // With the chunk written, the next pass cuts the following one. A piece leaves the queue
        // only when both its bytes and the chunk are empty.
        m_chunkDueUs = -1;
        if (piece.bytes.isEmpty() && m_chunk.isEmpty()) {
            if (piece.endsAnswer) {
                std::lock_guard lock(m_shared->mutex);
                ++m_shared->answersSent;
            }
            m_out.pop_front();
        }
    }
    // With the queue empty, the next answer's wire time starts from its own send time, not from
    // the last one.
    m_burst = false;
}

void SimEngine::noteAnswerRate(Piece& piece, int baud) {
    if (piece.answers <= 0)
        return;
    std::lock_guard lock(m_shared->mutex);
    m_shared->answerBauds.insert(piece.answers, baud);
    // Cleared so later chunks of the same piece do not overwrite the rate at which the answer
    // began.
    piece.answers = 0;
}

void SimEngine::hangUp() {
    // Cleared first: whoever sees the line drop must already read it as closed.
    m_shared->lineOpen = false;
    m_sendTimer->stop();
    m_out.clear();
    m_chunk.clear();
    m_chunkDueUs = -1;
    m_parser.reset();
    if (m_pty) {
        if (m_ptyNotifier) {
            m_ptyNotifier->setEnabled(false);
            m_ptyNotifier->deleteLater();
            m_ptyNotifier = nullptr;
        }
        m_pty->closeMaster();
        QString link;
        {
            std::lock_guard lock(m_shared->mutex);
            link = m_shared->symlink;
        }
        // The link is removed only while it is still a symlink.
        if (!link.isEmpty() && QFileInfo(link).isSymLink())
            QFile::remove(link);
    }
    if (m_socket) {
        QTcpSocket* socket = m_socket;
        m_socket = nullptr;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

bool SimEngine::sendUnasked(const QByteArray& bytes, bool whole) {
    if (!m_shared->lineOpen || !(m_pty || m_socket))
        return false;
    // Unasked bytes queue behind any answer; they neither end an answer nor carry a request
    // number, so answersSent ignores them.
    m_out.push_back({bytes, 0, false, 0, whole});
    if (!m_sendTimer->isActive())
        pump();
    return true;
}

void SimEngine::shutdown() {
    // The streams go first, since they send through sendUnasked.
    delete m_streams;
    m_streams = nullptr;
    hangUp();
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    delete m_ptyNotifier;
    m_ptyNotifier = nullptr;
    m_pty.reset();
    delete m_wakeNotifier;
    m_wakeNotifier = nullptr;
}
