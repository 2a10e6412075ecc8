#include "ingest/ingest_delivery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostInfo>
#include <QPointer>

#include <mosquitto.h>
#include <unistd.h>

namespace {

// Messages handed to libmosquitto and not yet acknowledged, at most: the rest waits in our queue,
// where it is counted and spooled.
constexpr int InflightMost = 500;
constexpr int RetryMs = 250; // after a publish libmosquitto refused
// Spool rows read back per refill.
constexpr int SpoolBatch = 200;

struct LibInit {
    LibInit() { mosquitto_lib_init(); }
};

} // namespace

IngestDelivery::IngestDelivery(BrokerSettings broker, int queueLimit, QString spoolPath, const IngestLog& log,
                               QObject* parent)
    : QObject(parent), m_broker(std::move(broker)), m_queueLimit(qMax(1, queueLimit)),
      m_inflightLimit(qMin(InflightMost, qMax(1, queueLimit))), m_spool(std::move(spoolPath)), m_log(log) {
    static LibInit init;
    m_spoolTimer.setSingleShot(true);
    m_spoolTimer.setInterval(0);
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(RetryMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &IngestDelivery::pump);
    connect(&m_spoolTimer, &QTimer::timeout, this, &IngestDelivery::flushSpool);
}

IngestDelivery::~IngestDelivery() {
    if (m_mosq) {
        mosquitto_disconnect(m_mosq);
        mosquitto_loop_stop(m_mosq, true);
        mosquitto_destroy(m_mosq);
    }
}

std::optional<QString> IngestDelivery::start() {
    if (const std::optional<QString> problem = m_spool.open())
        return QStringLiteral("spool %1: %2").arg(m_spool.path(), *problem);
    if (m_spool.count() > 0)
        m_log.event("spool-found", {{"file", m_spool.path()}, {"messages", m_spool.count()}});

    QString id = m_broker.clientId;
    if (id.isEmpty())
        id = QStringLiteral("korvel-ingest-%1-%2").arg(QHostInfo::localHostName()).arg(::getpid());
    m_mosq = mosquitto_new(id.toUtf8().constData(), true, this);
    if (!m_mosq)
        return QStringLiteral("cannot make an MQTT client");
    // Callbacks come on libmosquitto's thread; everything they touch lives on ours.
    mosquitto_connect_callback_set(m_mosq, [](mosquitto*, void* self, int rc) {
        auto* d = static_cast<IngestDelivery*>(self);
        QMetaObject::invokeMethod(
            d, [d, rc] { d->onConnect(rc); }, Qt::QueuedConnection);
    });
    mosquitto_disconnect_callback_set(m_mosq, [](mosquitto*, void* self, int rc) {
        auto* d = static_cast<IngestDelivery*>(self);
        QMetaObject::invokeMethod(
            d, [d, rc] { d->onDisconnect(rc); }, Qt::QueuedConnection);
    });
    mosquitto_publish_callback_set(m_mosq, [](mosquitto*, void* self, int mid) {
        auto* d = static_cast<IngestDelivery*>(self);
        QMetaObject::invokeMethod(
            d, [d, mid] { d->onPublish(mid); }, Qt::QueuedConnection);
    });
    mosquitto_max_inflight_messages_set(m_mosq, unsigned(m_inflightLimit));
    mosquitto_reconnect_delay_set(m_mosq, 1, 30, true);
    if (!m_broker.username.isEmpty() &&
        mosquitto_username_pw_set(m_mosq, m_broker.username.toUtf8().constData(),
                                  m_broker.password.isEmpty()
                                      ? nullptr
                                      : m_broker.password.toUtf8().constData()) != MOSQ_ERR_SUCCESS)
        return QStringLiteral("the MQTT user name is not accepted");
    if (!m_broker.caFile.isEmpty()) {
        const int rc = mosquitto_tls_set(m_mosq, m_broker.caFile.toLocal8Bit().constData(), nullptr, nullptr,
                                         nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            return QStringLiteral("TLS with %1: %2")
                .arg(m_broker.caFile, QString::fromUtf8(mosquitto_strerror(rc)));
    }
    // A broker that is down now is not an error: connecting goes on in the background, and what
    // comes in meanwhile is queued.
    const int rc = mosquitto_connect_async(m_mosq, m_broker.host.toUtf8().constData(), m_broker.port, 30);
    if (rc != MOSQ_ERR_SUCCESS)
        m_log.event("broker-unreachable", {{"broker", m_broker.host + u':' + QString::number(m_broker.port)},
                                           {"reason", QString::fromUtf8(mosquitto_strerror(rc))}});
    const int loop = mosquitto_loop_start(m_mosq);
    if (loop != MOSQ_ERR_SUCCESS)
        return QStringLiteral("MQTT network thread: %1").arg(QString::fromUtf8(mosquitto_strerror(loop)));
    return std::nullopt;
}

void IngestDelivery::onConnect(int rc) {
    if (rc != 0) {
        m_log.event("broker-refused", {{"broker", m_broker.host + u':' + QString::number(m_broker.port)},
                                       {"reason", QString::fromUtf8(mosquitto_connack_string(rc))}});
        return;
    }
    m_connected = true;
    m_log.event("broker-connected", {{"broker", m_broker.host + u':' + QString::number(m_broker.port)},
                                     {"queued", inMemory()},
                                     {"spooled", m_spool.count()}});
    // Rows handed out before are either in flight (and libmosquitto sends them again) or were
    // acknowledged; the rest is read again from the start.
    pump();
}

void IngestDelivery::onDisconnect(int rc) {
    if (!m_connected)
        return;
    m_connected = false;
    m_log.event("broker-lost", {{"broker", m_broker.host + u':' + QString::number(m_broker.port)},
                                {"reason", QString::fromUtf8(mosquitto_strerror(rc))},
                                {"in_flight", m_inflight.size()}});
}

void IngestDelivery::onPublish(int mid) {
    const auto it = m_inflight.find(mid);
    if (it == m_inflight.end())
        return;
    if (it->spoolId > 0) {
        m_spoolDone.append(it->spoolId);
        m_spoolTimer.start();
    }
    m_inflight.erase(it);
    ++m_totals.acknowledged;
    pump();
    emit acknowledged();
}

void IngestDelivery::submit(IngestMessage message) {
    ++m_totals.submitted;
    if (qsizetype(m_queue.size()) < m_queueLimit) {
        m_queue.push_back({std::move(message), 0});
        pump();
        return;
    }
    m_toSpool.append(std::move(message));
    m_spoolTimer.start();
}

void IngestDelivery::submit(const QList<IngestMessage>& messages) {
    for (const IngestMessage& m : messages)
        submit(m);
}

bool IngestDelivery::publish(Pending p) {
    int mid = 0;
    const int rc = mosquitto_publish(m_mosq, &mid, p.message.topic.constData(), int(p.message.payload.size()),
                                     p.message.payload.constData(), m_broker.qos, false);
    if (rc == MOSQ_ERR_SUCCESS) {
        m_inflight.insert(mid, std::move(p));
        return true;
    }
    // The connection went between its callback and this call, or is not quite up yet.
    // libmosquitto may have kept the message to send after reconnecting, so the copy we send
    // again says it may be a repeat. Whether the connection is up is the callbacks' word alone:
    // taking this failure for a disconnect would stop sending for good if none follows, so the
    // queue is tried again shortly.
    p.message.payload = markRedelivered(p.message.payload);
    m_queue.push_front(std::move(p));
    if (rc != MOSQ_ERR_NO_CONN && rc != MOSQ_ERR_CONN_LOST)
        m_log.event("publish-failed", {{"reason", QString::fromUtf8(mosquitto_strerror(rc))}});
    m_retryTimer.start();
    return false;
}

void IngestDelivery::pump() {
    while (m_connected && m_inflight.size() < m_inflightLimit) {
        if (!m_queue.empty()) {
            Pending p = std::move(m_queue.front());
            m_queue.pop_front();
            if (!publish(std::move(p)))
                return;
            continue;
        }
        if (m_finishing || m_spool.count() == 0 || !m_toSpool.isEmpty())
            return;
        const QList<SpooledMessage> rows = m_spool.load(m_spoolCursor, SpoolBatch);
        if (rows.isEmpty())
            return;
        for (const SpooledMessage& row : rows) {
            m_spoolCursor = row.id;
            m_queue.push_back({row.message, row.id});
        }
    }
}

void IngestDelivery::spoolNow(const QList<IngestMessage>& messages, const char* why) {
    if (messages.isEmpty())
        return;
    if (m_spool.append(messages)) {
        m_totals.spooled += messages.size();
        m_log.event("spooled",
                    {{"messages", qint64(messages.size())}, {"why", why}, {"spool", m_spool.count()}});
    } else {
        m_totals.dropped += messages.size();
        m_log.event("dropped",
                    {{"messages", qint64(messages.size())},
                     {"reason", QStringLiteral("spool %1: %2").arg(m_spool.path(), m_spool.lastError())}});
    }
}

void IngestDelivery::flushSpool() {
    if (!m_spoolDone.isEmpty()) {
        if (!m_spool.remove(m_spoolDone))
            m_log.event("spool-error", {{"reason", m_spool.lastError()}});
        m_spoolDone.clear();
    }
    const QList<IngestMessage> over = std::exchange(m_toSpool, {});
    spoolNow(over, "memory queue full");
    pump();
}

void IngestDelivery::finish(int waitMs) {
    m_finishing = true;
    flushSpool();
    // Only what is in memory is waited for; rows read from the spool and not yet sent stay there
    // for the next run.
    for (auto it = m_queue.begin(); it != m_queue.end();)
        it = it->spoolId > 0 ? m_queue.erase(it) : it + 1;
    QElapsedTimer waited;
    waited.start();
    while (m_connected && (!m_inflight.isEmpty() || !m_queue.empty()) && waited.elapsed() < waitMs) {
        pump();
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        connect(this, &IngestDelivery::acknowledged, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QCoreApplication::processEvents();
    QList<IngestMessage> rest;
    for (Pending& p : m_queue)
        if (p.spoolId == 0)
            rest.append(std::move(p.message));
    m_queue.clear();
    for (Pending& p : m_inflight) {
        // Sent and not acknowledged: it may have arrived, so its next sending says so.
        const QByteArray marked = markRedelivered(p.message.payload);
        if (p.spoolId > 0)
            m_spool.replace(p.spoolId, marked);
        else
            rest.append({p.message.topic, marked});
    }
    m_inflight.clear();
    spoolNow(rest, "stopping");
    if (!m_spoolDone.isEmpty() && m_spool.remove(m_spoolDone))
        m_spoolDone.clear();
    if (m_mosq) {
        mosquitto_disconnect(m_mosq);
        mosquitto_loop_stop(m_mosq, false);
    }
    m_connected = false;
}
