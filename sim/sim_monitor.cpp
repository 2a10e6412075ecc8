/*
 * Simulates the instrument's monitor text and the frames that cards and sensor sets broadcast
 * unasked. simMonitorSwitch only sets state.monitor.open. After requests are answered, followState
 * reads that flag under the shared mutex and starts or stops a timer that sends one numbered GBK
 * line per period. A second timer sends a list of frames from startBroadcast in turn, and counts
 * those that reached the line in the shared state.
 */
#include "sim/sim_monitor.h"

#include "codec/checksums.h"
#include "codec/command_frame.h"
#include "core/gbk_text.h"
#include "sim/sim_engine.h"
#include "sim/sim_handlers.h"

#include <QTimer>

#include <cstdlib>

namespace {

constexpr int NameBytes = 10;

void appendSignMagnitudeHighFirst(QByteArray& b, int v) {
    const quint16 raw = toSignMagnitude16(v);
    b.append(char(raw >> 8));
    b.append(char(raw & 0xFF));
}

} // namespace

std::optional<QByteArray> simMonitorSwitch(const QByteArray& payload, SimProfile& state) {
    if (payload.size() != 1)
        return std::nullopt;
    // Any byte other than 0x01 closes the monitor.
    state.monitor.open = payload[0] == 0x01;
    // The monitor output is the answer; the command itself is not acknowledged.
    return std::nullopt;
}

void addMonitorHandlers(SimHandlers& handlers) {
    handlers.setCommand(Cmd::Monitor, simMonitorSwitch);
}

QByteArray simMonitorText(int n) {
    return stringToGbk(QStringLiteral("监测%1：温度=23.5℃，湿度=51.2%\r\n").arg(n));
}

QByteArray simCardFrame(int p, int card, int tenthsT, int tenthsH, bool goodSum) {
    // Worked: T = -10 gives 0x8000 | 10 << 2 = 0x8028. H = 1023 adds its top two bits 3, giving
    // packed 0x802B, and 0xFF as the low byte. |T| is masked to 13 bits.
    const quint16 t = quint16((tenthsT < 0 ? 0x8000 : 0) | (std::abs(tenthsT) & 0x1FFF) << 2);
    const quint16 packed = quint16(t | ((tenthsH >> 8) & 0x3));
    QByteArray f;
    f.append(char(0xA0 + p));
    f.append(char(card));
    f.append(2, '\0');
    f.append(char(packed >> 8));
    f.append(char(packed & 0xFF));
    f.append(char(tenthsH & 0xFF));
    // The sum covers the 7 bytes before it. A bad sum is one more, wrapping within the byte.
    f.append(char(sum8(f) + (goodSum ? 0 : 1)));
    return f;
}

QByteArray simSetFrame(quint8 type, quint8 a, const QString& name, quint8 b, const QList<int>& values,
                       bool goodCrc) {
    QByteArray body;
    body.append(gbkField(name, NameBytes));
    body.append(char(b));
    body.append(char(values.size()));
    for (int v : values) {
        if (v == SimNoValue)
            body.append("\xFF\xFE", 2);
        else
            appendSignMagnitudeHighFirst(body, v);
    }
    QByteArray f;
    f.append(char(type));
    f.append(char(a));
    // L: 10 name bytes + B + count + 2 per value, so three values give 18.
    f.append(char(body.size()));
    f.append(body);
    f = appendModbusCrc(f);
    // The CRC's low byte is sent first, so this changes the second-last byte.
    if (!goodCrc)
        f[f.size() - 2] = char(f[f.size() - 2] + 1);
    return f;
}

QList<QByteArray> simDefaultBroadcast() {
    return {
        simCardFrame(0, 7, 235, 512),
        simCardFrame(3, 12, -10, SimNoHumidity),
        simSetFrame(0xF0, 1, QStringLiteral("冷库1"), 2, {-52, 815, SimNoValue}),
        simCardFrame(1, 8, 300, 400, false),
        simSetFrame(0xF2, 3, QStringLiteral("冷库2"), 4, {100, 200}, false),
    };
}

SimMonitorStreams::SimMonitorStreams(std::shared_ptr<SimShared> shared, Send send, QObject* parent)
    : QObject(parent), m_shared(std::move(shared)), m_send(std::move(send)), m_monitorTimer(new QTimer(this)),
      m_broadcastTimer(new QTimer(this)) {
    // Only the broadcast timer is precise; the monitor timer keeps the default type.
    m_broadcastTimer->setTimerType(Qt::PreciseTimer);
    connect(m_monitorTimer, &QTimer::timeout, this, &SimMonitorStreams::sendMonitorLine);
    connect(m_broadcastTimer, &QTimer::timeout, this, &SimMonitorStreams::sendBroadcast);
}

void SimMonitorStreams::followState() {
    bool open = false;
    int period = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        open = m_shared->state.monitor.open;
        period = m_shared->state.monitor.periodMs;
    }
    if (!open)
        m_monitorTimer->stop();
    else if (!m_monitorTimer->isActive())
        m_monitorTimer->start(qMax(1, period));
}

void SimMonitorStreams::sendMonitorLine() {
    QByteArray text;
    {
        std::lock_guard lock(m_shared->mutex);
        // Checked again under the lock, because the state may have closed the monitor since the
        // last followState.
        if (!m_shared->state.monitor.open)
            return;
        text = simMonitorText(++m_shared->state.monitor.linesSent);
    }
    // Sent outside the lock so that `send` never runs while the shared state is held.
    m_send(text);
}

void SimMonitorStreams::startBroadcast(int periodMs, QList<QByteArray> frames) {
    m_frames = frames.isEmpty() ? simDefaultBroadcast() : std::move(frames);
    m_next = 0;
    // Each start begins again at the first frame, and a period of zero or less becomes 1 ms.
    m_broadcastTimer->start(qMax(1, periodMs));
}

void SimMonitorStreams::stopBroadcast() {
    m_broadcastTimer->stop();
}

void SimMonitorStreams::sendBroadcast() {
    if (m_frames.isEmpty())
        return;
    const QByteArray frame = m_frames.at(m_next);
    // The index moves on before sending, so a frame that could not go out is skipped, not tried
    // again.
    m_next = (m_next + 1) % m_frames.size();
    if (!m_send(frame))
        return;
    std::lock_guard lock(m_shared->mutex);
    ++m_shared->broadcastsSent;
}
