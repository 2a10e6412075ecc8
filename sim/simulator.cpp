/*
 * Runs a simulator engine on its own thread and gives other threads a blocking front to it. State
 * shared with the engine lives in SimShared, and direct reads and writes of the profile, faults,
 * handlers and request log take its mutex. Actions on the engine go through runInThread, which
 * queues a closure, wakes the engine through an eventfd and waits until the closure has run. The
 * constructor starts the thread, and the destructor shuts the engine down before joining it.
 */
#include "sim/simulator.h"

#include "sim/sim_engine.h"
#include "sim/sim_monitor.h"

#include <QThread>

#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>

Simulator::Simulator(SimProfile profile) : m_shared(std::make_shared<SimShared>()) {
    m_shared->state = std::move(profile);
    m_shared->handlers = standardSimHandlers();
    // The eventfd serves as a wake-up counter; if it cannot be created it holds -1, which the
    // destructor checks before closing.
    m_shared->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("korvel-sim"));
    // Created without a parent so it can be moved to the new thread; init runs there once the
    // thread starts, and deleteLater frees it there when the thread finishes.
    m_engine = new SimEngine(m_shared);
    m_engine->moveToThread(m_thread);
    SimEngine* engine = m_engine;
    QObject::connect(m_thread, &QThread::started, engine, [engine] { engine->init(); });
    QObject::connect(m_thread, &QThread::finished, engine, &QObject::deleteLater);
    m_thread->start();
}

Simulator::~Simulator() {
    runInThread([this] {
        m_engine->shutdown();
        // Stop the loop from inside: the thread ends once this call returns.
        QThread::currentThread()->quit();
    });
    // The thread is joined first, so the thread object and the eventfd are released only after the
    // engine's last code on that thread has run.
    m_thread->wait();
    delete m_thread;
    if (m_shared->wakeFd >= 0)
        ::close(m_shared->wakeFd);
}

template <typename F> void Simulator::runInThread(F&& f) const {
    // A call from the simulator's own thread (an observer, say) must not wait for itself.
    if (QThread::currentThread() == m_thread) {
        f();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    {
        std::lock_guard lock(m_shared->mutex);
        // The closure captures by reference, which holds because this call does not return until
        // done is set.
        m_shared->calls.push_back([&] {
            f();
            std::lock_guard doneLock(doneMutex);
            done = true;
            doneSignal.notify_all();
        });
    }
    const quint64 one = 1;
    // Adds 1 to the eventfd counter to wake the engine, retrying only when a signal interrupts the
    // write.
    while (::write(m_shared->wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    std::unique_lock doneLock(doneMutex);
    // The predicate covers spurious wake-ups and a done that was set before the wait began.
    doneSignal.wait(doneLock, [&] { return done; });
}

bool Simulator::startPty(const QString& symlink) {
    bool ok = false;
    runInThread([&] { ok = m_engine->openPty(symlink); });
    return ok;
}

QString Simulator::ptyPath() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->ptyPath;
}

QString Simulator::ptyName() const {
    const QString path = ptyPath();
    // "/dev/pts/3" gives "pts/3"; a path outside /dev/ is returned whole.
    return path.startsWith(QLatin1String("/dev/")) ? path.mid(5) : path;
}

bool Simulator::startTcpServer(quint16 port, const QHostAddress& address) {
    bool ok = false;
    runInThread([&] { ok = m_engine->openTcpServer(port, address); });
    return ok;
}

quint16 Simulator::tcpPort() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->tcpPort;
}

bool Simulator::startTcpClient(const QString& host, quint16 port) {
    bool ok = false;
    runInThread([&] { ok = m_engine->openTcpClient(host, port); });
    return ok;
}

bool Simulator::lineOpen() const {
    return m_shared->lineOpen;
}

void Simulator::setPacing(bool on) {
    m_shared->pacing = on;
}

bool Simulator::pacing() const {
    return m_shared->pacing;
}

void Simulator::injectFault(const SimFault& fault) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->faults.append(fault);
}

void Simulator::clearFaults() {
    std::lock_guard lock(m_shared->mutex);
    m_shared->faults.clear();
}

void Simulator::hangUp() {
    runInThread([this] { m_engine->hangUp(); });
}

bool Simulator::sendToLine(const QByteArray& bytes) {
    bool ok = false;
    runInThread([&] { ok = m_engine->sendUnasked(bytes); });
    return ok;
}

SimProfile Simulator::state() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->state;
}

void Simulator::updateState(const std::function<void(SimProfile&)>& change) {
    std::lock_guard lock(m_shared->mutex);
    // The change runs while the shared mutex is held, so other calls here that lock it wait until
    // the change returns.
    change(m_shared->state);
}

void Simulator::setCommandHandler(quint8 code, SimCommandHandler handler) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->handlers.setCommand(code, std::move(handler));
}

void Simulator::setModbusHandler(quint8 function, quint16 reg, SimModbusHandler handler) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->handlers.setModbus(function, reg, std::move(handler));
}

QList<SimRequest> Simulator::requests() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->log;
}

int Simulator::requestCount() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->requestsSeen;
}

SimRequest Simulator::request(int n) const {
    std::lock_guard lock(m_shared->mutex);
    // Searches newest first; when no logged request has that number, a default SimRequest is
    // returned.
    for (auto it = m_shared->log.crbegin(); it != m_shared->log.crend(); ++it)
        if (it->number == n)
            return *it;
    return {};
}

bool Simulator::waitForRequest(int n, int timeoutMs) const {
    std::unique_lock lock(m_shared->mutex);
    // Returns at once if n requests have already been seen; false means the timeout passed first.
    return m_shared->requestArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                             [&] { return m_shared->requestsSeen >= n; });
}

int Simulator::answersSent() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->answersSent;
}

int Simulator::answerBaudRate(int request) const {
    std::lock_guard lock(m_shared->mutex);
    // 0 when no answer baud rate was recorded for that request number.
    return m_shared->answerBauds.value(request, 0);
}

void Simulator::startBroadcast(int periodMs, QList<QByteArray> frames) {
    runInThread([&] {
        // With no streams object, the broadcast is not started.
        if (m_engine->streams())
            m_engine->streams()->startBroadcast(periodMs, std::move(frames));
    });
}

void Simulator::stopBroadcast() {
    runInThread([this] {
        if (m_engine->streams())
            m_engine->streams()->stopBroadcast();
    });
}

int Simulator::broadcastsSent() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->broadcastsSent;
}

void Simulator::setRequestObserver(std::function<void(const SimRequest&)> observer) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->observer = std::move(observer);
}
