/*
 * Follows the alarm unit's view of the line byte by byte. feed first ends a pending message when a
 * burst opens with '<' or 0xAA, then passes each byte to take. take is a five-mode state machine:
 * it skips command frames by their length field and parses "<...>" headers into alarm switches, or
 * into an SMS number followed by message bytes. record keeps the heard strings, capped at
 * MaxStrings.
 */
#include "sim/sim_sound_light.h"

namespace {

constexpr quint8 StringStart = '<';
constexpr quint8 StringEnd = '>';
constexpr quint8 FrameStart = 0xAA;
constexpr int FrameHeadBytes = 5; // start, address, code, length low, length high
constexpr int LongestFrameLength = 1020;
constexpr int LongestHeader = 24; // "<" and a phone number

} // namespace

void SimSoundLight::feed(QByteArrayView burst) {
    if (burst.isEmpty())
        return;
    const quint8 first = quint8(burst[0]);
    // Only the first byte of a burst can end a message; inside a burst every byte, even '<', goes
    // to the message.
    if (m_mode == Mode::Message && (first == StringStart || first == FrameStart))
        m_mode = Mode::Idle;
    for (char c : burst)
        take(quint8(c));
}

void SimSoundLight::take(quint8 b) {
    switch (m_mode) {
    case Mode::Message:
        m_message.append(char(b));
        // The header was just recorded, so the message grows that same last string.
        m_strings.last().append(char(b));
        return;
    case Mode::FrameBody:
        if (--m_frameLeft == 0)
            m_mode = Mode::Idle;
        return;
    case Mode::FrameHead: {
        m_pending.append(char(b));
        if (m_pending.size() < FrameHeadBytes)
            return;
        // The length is low byte first: bytes 3 and 4 of 0x10 0x00 give 16 body bytes to let pass.
        const int length = quint8(m_pending[3]) | quint8(m_pending[4]) << 8;
        m_pending.clear();
        // Anything else is line noise that happened to start with 0xAA; nothing to pass by.
        if (length >= 2 && length <= LongestFrameLength) {
            m_frameLeft = length;
            m_mode = Mode::FrameBody;
        } else {
            m_mode = Mode::Idle;
        }
        return;
    }
    case Mode::Header:
        if (b == StringStart) {
            m_pending = QByteArray(1, char(b));
            return;
        }
        m_pending.append(char(b));
        if (b != StringEnd) {
            // A header of more than 24 bytes with no '>' is given up, and the unit waits for the
            // next '<' or 0xAA.
            if (m_pending.size() > LongestHeader)
                m_mode = Mode::Idle;
            return;
        }
        record(m_pending);
        if (m_pending == "<01>" || m_pending == "<00>") {
            m_alarmOn = m_pending == "<01>";
            m_mode = Mode::Idle;
        } else {
            m_number = m_pending.mid(1, m_pending.size() - 2);
            m_message.clear();
            m_mode = Mode::Message;
        }
        return;
    case Mode::Idle:
        if (b == StringStart) {
            m_pending = QByteArray(1, char(b));
            m_mode = Mode::Header;
        } else if (b == FrameStart) {
            m_pending = QByteArray(1, char(b));
            m_mode = Mode::FrameHead;
        }
        return;
    }
}

void SimSoundLight::record(const QByteArray& s) {
    m_strings.append(s);
    if (m_strings.size() > MaxStrings)
        m_strings.removeFirst();
}

QString SimSoundLight::lastMessage() const {
    QString text;
    // Bytes are paired high byte first, so 00 48 00 69 reads as "Hi"; the loop bound drops an odd
    // last byte.
    for (qsizetype i = 0; i + 1 < m_message.size(); i += 2)
        text += QChar(char16_t(quint8(m_message[i]) << 8 | quint8(m_message[i + 1])));
    return text;
}
