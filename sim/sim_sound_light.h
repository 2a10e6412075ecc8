#pragma once

// An SMS sound-and-light alarm unit wired to the instrument's line. It hears every byte the
// program writes and picks out its test strings; command frames (0xAA … 0xCC) pass it by.
//
//   "<01>"                     switch the alarm on
//   "<00>"                     switch it off
//   "<" number ">" message     send the message, UTF-16 code units high byte first, to number
//
// Nothing marks the end of a message, so the unit takes it to run to the end of the burst it
// came in. A following burst continues it unless it begins a new string ('<') or a command
// frame (0xAA): a long message may reach the unit in pieces.
//
// Pure: bursts in, strings out; the simulator feeds it what it reads from the line.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class SimSoundLight {
public:
    // Strings kept; older ones are dropped beyond this, so a long demo run stays small.
    static constexpr int MaxStrings = 1000;

    void feed(QByteArrayView burst);

    // Every test string heard, raw, in order of arrival; the last one grows while its message
    // is still coming.
    const QList<QByteArray>& strings() const { return m_strings; }
    bool alarmOn() const { return m_alarmOn; }
    // The last test SMS: its number and its message as text (an odd last byte is left out).
    QByteArray lastNumber() const { return m_number; }
    QString lastMessage() const;

private:
    enum class Mode { Idle, FrameHead, FrameBody, Header, Message };

    void take(quint8 b);
    void record(const QByteArray& s);

    Mode m_mode = Mode::Idle;
    QByteArray m_pending; // the frame head or the string header read so far
    int m_frameLeft = 0;  // bytes of a command frame still to pass by
    QList<QByteArray> m_strings;
    bool m_alarmOn = false;
    QByteArray m_number;
    QByteArray m_message;
};
