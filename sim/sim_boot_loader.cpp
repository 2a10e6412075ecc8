/*
 * Simulates the boot loader's raw byte protocol. feed() appends line bytes to m_buffer and
 * repeatedly takes the leading sequence off it: a restart frame, an erase, address or end marker
 * triple, or a run of data. Each is recorded in sequences and answered through answer(). Data runs
 * go into image at a cursor that starts from the last announced address. restart() queues the
 * announcement in m_pending for takePending(); simStartUpgrade calls it for an empty-payload
 * upgrade request on an upgradable profile. After the end triple, running is false and feed()
 * processes nothing until the next restart.
 */
#include "sim/sim_boot_loader.h"

#include "codec/command_frame.h"
#include "sim/sim_handlers.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int RestartFrameLength = 7; // AA address 2E 02 00 sum CC

bool isMarkerByte(char c) {
    return c == 'e' || c == '@' || c == 'q';
}

// The address byte b[1] is not checked, so a restart frame for any address is taken; the sum
// covers the first five bytes.
bool isRestartFrame(QByteArrayView b) {
    return b.size() >= RestartFrameLength && quint8(b[0]) == Cmd::CommandStart &&
           quint8(b[2]) == Cmd::StartUpgrade && quint8(b[3]) == 0x02 && quint8(b[4]) == 0x00 &&
           quint8(b[6]) == Cmd::CommandEnd && quint8(b[5]) == sum8(b.first(5));
}

} // namespace

// The buffer is cleared so bytes left from before the restart are not read as data. With version 3
// the announcement is "03", due restartMs later; nothing is queued when announce is false.
void SimBootLoader::restart() {
    running = true;
    ++restarts;
    m_buffer.clear();
    if (announce)
        m_pending.append({QByteArray("0") + char('0' + version), restartMs});
}

// The queue is handed over and left empty, so each announcement is delivered only once.
QList<SimBootAnswer> SimBootLoader::takePending() {
    return std::exchange(m_pending, {});
}

// Needs pos < m_buffer.size(). For example, "ee" at the end of the buffer is Partial, because a
// third 'e' may still arrive; three equal marker bytes are Complete.
SimBootLoader::Marker SimBootLoader::markerAt(qsizetype pos) const {
    const qsizetype left = m_buffer.size() - pos;
    const char c = m_buffer[pos];
    if (!isMarkerByte(c))
        return Marker::None;
    for (qsizetype i = 1; i < std::min<qsizetype>(3, left); ++i)
        if (m_buffer[pos + i] != c)
            return Marker::None;
    return left >= 3 ? Marker::Complete : Marker::Partial;
}

// Once silent, the sequence is still taken and recorded, but no answer goes out.
void SimBootLoader::answer(QList<SimBootAnswer>& out, char byte, int delayMs) const {
    if (!silent())
        out.append({QByteArray(1, byte), delayMs});
}

// For example, after the address 0x0100 and two 16-byte runs, the segment keyed 0x0100 holds 32
// bytes: offset 0, then 16. Gaps are zero-filled by the resize.
void SimBootLoader::write(QByteArrayView data) {
    QByteArray& segment = image[m_segment];
    const qsizetype offset = qsizetype(m_cursor - m_segment);
    if (segment.size() < offset + data.size())
        segment.resize(offset + data.size(), '\0');
    std::memcpy(segment.data() + offset, data.data(), size_t(data.size()));
    m_cursor += quint32(data.size());
}

QList<SimBootAnswer> SimBootLoader::feed(QByteArrayView bytes) {
    QList<SimBootAnswer> out;
    m_buffer.append(bytes.data(), bytes.size());
    while (running && !m_buffer.isEmpty()) {
        // Fewer than seven bytes starting with the frame start byte could still become a restart
        // frame, so it waits; a data run beginning with that byte waits too.
        if (quint8(m_buffer[0]) == Cmd::CommandStart && m_buffer.size() < RestartFrameLength)
            break; // perhaps a restart request on its way
        if (isRestartFrame(m_buffer)) {
            sequences.append(m_buffer.left(RestartFrameLength));
            m_buffer.remove(0, RestartFrameLength);
            restart();
            out.append(takePending());
            continue;
        }
        const Marker marker = markerAt(0);
        if (marker == Marker::Partial)
            break;
        const char c = m_buffer[0];
        // Erasing drops every segment and sends the next data to address 0 unless an address
        // sequence follows.
        if (marker == Marker::Complete && c == 'e') {
            sequences.append(m_buffer.left(3));
            m_buffer.remove(0, 3);
            image.clear();
            m_segment = m_cursor = 0;
            answer(out, 'e', eraseMs);
            continue;
        }
        if (marker == Marker::Complete && c == '@') {
            // The two bytes after the triple are the address, high byte first: 40 40 40 12 34 sets
            // 0x1234.
            if (m_buffer.size() < 5)
                break;
            sequences.append(m_buffer.left(5));
            m_segment = m_cursor = quint32(quint8(m_buffer[3])) << 8 | quint8(m_buffer[4]);
            m_buffer.remove(0, 5);
            answer(out, '@', answerMs);
            continue;
        }
        if (marker == Marker::Complete && c == 'q') {
            sequences.append(m_buffer.left(3));
            // Any bytes after the end triple are discarded along with it.
            m_buffer.clear();
            ++upgrades;
            answer(out, 'q', answerMs + endAnswerDelayMs);
            running = false; // the new firmware answers frames again
            break;
        }
        // Data up to where a sequence could begin.
        qsizetype end = 1;
        // The run stops before the first byte that begins a full or partial triple. Starting at 1
        // guarantees progress when byte 0 is a marker byte without a triple, as in "ex". Each run
        // counts as one block toward silentAfterBlocks.
        while (end < m_buffer.size() && markerAt(end) == Marker::None)
            ++end;
        const QByteArray data = m_buffer.left(end);
        m_buffer.remove(0, end);
        sequences.append(data);
        write(data);
        answer(out, 'w', answerMs);
        ++blocksWritten;
    }
    return out;
}

QByteArray SimBootLoader::flatImage() const {
    qsizetype size = 0;
    // The size is the end of the segment that reaches furthest. Segments are copied in ascending
    // address order, so a higher segment overwrites any overlap. An empty image gives an empty
    // array.
    for (auto it = image.cbegin(); it != image.cend(); ++it)
        size = std::max<qsizetype>(size, qsizetype(it.key()) + it.value().size());
    QByteArray flat(size, '\0');
    for (auto it = image.cbegin(); it != image.cend(); ++it)
        std::memcpy(flat.data() + it.key(), it.value().constData(), size_t(it.value().size()));
    return flat;
}

std::optional<QByteArray> simStartUpgrade(const QByteArray& payload, SimProfile& state) {
    // Both the refusal and the restart return nullopt, so no frame answer is sent in either case;
    // the announcement waits in the pending queue.
    if (!payload.isEmpty() || state.upgradable != 0x01)
        return std::nullopt;
    // It answers as the boot loader, in raw bytes, once it has restarted.
    state.boot.restart();
    return std::nullopt;
}

void addBootLoaderHandlers(SimHandlers& h) {
    h.setCommand(Cmd::StartUpgrade, simStartUpgrade);
}
