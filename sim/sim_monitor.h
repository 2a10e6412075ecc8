#pragma once

// The instrument's monitor output, and the frames that cards and sensor sets broadcast on a
// receiver's line of their own accord.
//
//   code  request payload     answer
//   0x91  01 start, 00 stop   none; while started the instrument sends one line of monitor
//                             text (GBK) every SimMonitorSettings::periodMs
//
// Broadcast frames as the radio modules send them:
//   card frame  A0+p, card, 2 reserved bytes, 16 bits high byte first (T's sign, 13 bits of
//               |T| in tenths, top 2 bits of H), H's low 8 bits, byte sum of the 7 before it.
//               H is in tenths, 1023 when the card has no humidity sensor.
//   set frame   type, A, L, name (10 bytes, GBK, zero-padded), B, count, the values (16-bit
//               sign-magnitude, high byte first, FF FE for none), Modbus CRC-16 of everything
//               before it, low byte first; L counts the bytes from the name to the last value.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <climits>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
class SimHandlers;
struct SimProfile;
struct SimShared;

struct SimMonitorSettings {
    bool open = false;
    int periodMs = 200; // between two lines of monitor text
    int linesSent = 0;  // lines of monitor text sent since the simulator started
};

void addMonitorHandlers(SimHandlers& handlers);
std::optional<QByteArray> simMonitorSwitch(const QByteArray& payload, SimProfile& state);
// The n-th line of monitor text (1-based) with its line break, GBK.
QByteArray simMonitorText(int n);

inline constexpr int SimNoHumidity = 1023;
inline constexpr int SimNoValue = INT_MIN; // a set frame's value sent as FF FE

// p 0 … 9; T and H in tenths. A bad sum is the right one plus one.
QByteArray simCardFrame(int p, int card, int tenthsT, int tenthsH, bool goodSum = true);
// A bad CRC has its low byte off by one.
QByteArray simSetFrame(quint8 type, quint8 a, const QString& name, quint8 b, const QList<int>& values,
                       bool goodCrc = true);
// What the broadcaster sends when given no frames, in turn: cards and a sensor set, with a bad
// sum and a bad CRC among them.
QList<QByteArray> simDefaultBroadcast();

// On the simulator's thread: sends the monitor text while the instrument's state says so, and
// the broadcast frames at their period. `send` puts bytes on the line as one piece; false when
// no line is open.
class SimMonitorStreams : public QObject {
public:
    using Send = std::function<bool(const QByteArray& bytes)>;
    SimMonitorStreams(std::shared_ptr<SimShared> shared, Send send, QObject* parent = nullptr);

    // Called after requests have been answered: starts or stops the monitor text as the state says.
    void followState();
    void startBroadcast(int periodMs, QList<QByteArray> frames);
    void stopBroadcast();

private:
    void sendMonitorLine();
    void sendBroadcast();

    std::shared_ptr<SimShared> m_shared;
    Send m_send;
    QTimer* m_monitorTimer;
    QTimer* m_broadcastTimer;
    QList<QByteArray> m_frames;
    qsizetype m_next = 0;
};
