#include "sim/sim_download.h"

#include "codec/command_frame.h"

#include <QDateTime>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// A packet's records take at most this many bytes, so that the whole answer (nine bytes more)
// fits the 1025 bytes the program receives a frame into.
constexpr int PacketRecordBytes = 1000;
constexpr int StampedHeaderBytes = 13;
constexpr int MaxPackets = 0xFFFF;
constexpr int MaxLengthField = 0xFFFF;
// Markers sit far below this; a measurement is never mistaken for one.
constexpr int MaxMeasurement = 29000;
constexpr int MarkerCycle = 2400;
// Time a stamped logger spends switched off, and without power, before its next record.
constexpr quint32 SwitchedOffSeconds = 20 * 60;
constexpr quint32 PowerCutSeconds = 45 * 60;

quint8 u8At(const QByteArray& b, int pos) {
    return quint8(b[pos]);
}

void appendU16(QByteArray& b, quint16 v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

void appendU32(QByteArray& b, quint32 v) {
    appendU16(b, quint16(v & 0xFFFF));
    appendU16(b, quint16(v >> 16));
}

int channelCount(const SimProfile& p) {
    // The record size travels in one byte.
    const int most = simRecordsStamped(p) ? (255 - StampedHeaderBytes) / 2 : 255 / 2;
    return int(std::min<qsizetype>(p.channels.size(), most));
}

// A stateless mix, so a record's noise depends on its number alone: the newest records of a
// long recording are the same whether or not the older ones are kept.
quint32 mix(quint32 seed, quint32 a, quint32 b) {
    quint32 x = seed * 0x9E3779B9u ^ a * 0x85EBCA6Bu ^ b * 0xC2B2AE35u;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

int measurement(const ChannelParams& c, int k, quint32 record, int recordsPerDay, quint32 seed) {
    int low = c.rangeLow;
    int high = c.rangeHigh;
    if (high <= low) {
        low = 0;
        high = 1000;
    }
    const int span = high - low;
    const double day = 2 * M_PI * (record % quint32(recordsPerDay)) / recordsPerDay;
    const double week = day / 7 + 2 * M_PI * double(record / quint32(recordsPerDay) % 7) / 7;
    const int noiseSpan = span / 50 + 1;
    const int noise = int(mix(seed, record, quint32(k)) % quint32(noiseSpan)) - noiseSpan / 2;
    // Channels swing out of step with each other; the middle sits low in the range so that a
    // temperature channel goes below zero part of the day.
    const double v =
        low + 0.3 * span + 0.25 * span * std::sin(day + k * M_PI / 3) + 0.05 * span * std::sin(week) + noise;
    return std::clamp(std::clamp(int(std::lround(v)), low, high), -MaxMeasurement, MaxMeasurement);
}

struct Event {
    int length; // records it spans
    quint32 downtime;
    void (*apply)(QList<QList<int>>& records, int at, int channels);
};

void setAll(QList<int>& record, int value) {
    std::fill(record.begin(), record.end(), value);
}

const Event Events[] = {
    // A sensor that did not answer for a few samples: a gap in its curve.
    {3, 0,
     [](QList<QList<int>>& r, int at, int n) {
         for (int i = 0; i < 3; ++i)
             r[at + i][n - 1] = SimMarker::Null;
     }},
    {2, 0,
     [](QList<QList<int>>& r, int at, int) {
         r[at][0] = SimMarker::ThreeOff;
         r[at + 1][0] = SimMarker::ThreeOff;
     }},
    {4, 0,
     [](QList<QList<int>>& r, int at, int) {
         r[at][0] = SimMarker::Door1Open;
         r[at + 3][0] = SimMarker::Door1Closed;
     }},
    {4, 0,
     [](QList<QList<int>>& r, int at, int) {
         r[at][0] = SimMarker::Door2Open;
         r[at + 3][0] = SimMarker::Door2Closed;
     }},
    {4, 0,
     [](QList<QList<int>>& r, int at, int) {
         r[at][0] = SimMarker::Door3Open;
         r[at + 3][0] = SimMarker::Door3Closed;
     }},
    {2, SwitchedOffSeconds,
     [](QList<QList<int>>& r, int at, int) {
         setAll(r[at], SimMarker::SwitchedOff);
         setAll(r[at + 1], SimMarker::SwitchedOn);
     }},
    {2, PowerCutSeconds,
     [](QList<QList<int>>& r, int at, int) {
         setAll(r[at], SimMarker::PowerCut);
         setAll(r[at + 1], SimMarker::PowerUp);
     }},
};
constexpr int EventCount = int(sizeof Events / sizeof Events[0]);

// Seconds from 2012-01-01 00:00:00 to the first stamp of a time-stamped logger.
quint32 firstStamp() {
    const QDateTime epoch(QDate(2012, 1, 1), QTime(0, 0), Qt::UTC);
    return quint32(epoch.secsTo(QDateTime(QDate(2024, 3, 5), QTime(8, 1), Qt::UTC)));
}

} // namespace

QList<int> simMarkerValues() {
    using namespace SimMarker;
    return {Null,      ThreeOff,    Door1Open,  Door1Closed, Door2Open, Door2Closed,
            Door3Open, Door3Closed, SwitchedOn, SwitchedOff, PowerUp,   PowerCut};
}

bool simRecordsStamped(const SimProfile& p) {
    return std::all_of(p.startTime.begin(), p.startTime.end(), [](int v) { return v == 1; });
}

int simRecordSize(const SimProfile& p) {
    return (simRecordsStamped(p) ? StampedHeaderBytes : 0) + 2 * channelCount(p);
}

int simRecordsPerPacket(const SimProfile& p) {
    const int size = std::max(1, simRecordSize(p));
    qsizetype perPacket = p.recordsPerPacket > 0 ? p.recordsPerPacket : std::max(1, PacketRecordBytes / size);
    // Packet numbers and the length field are 16 bits wide: a huge memory gets fuller packets,
    // a huge record fewer per packet.
    perPacket = std::max<qsizetype>(perPacket, (p.records.size() + MaxPackets - 1) / MaxPackets);
    return int(std::clamp<qsizetype>(perPacket, 1, std::min(0xFFFF, (MaxLengthField - 4) / size)));
}

int simPacketCount(const SimProfile& p) {
    const int perPacket = simRecordsPerPacket(p);
    return int(std::min<qsizetype>((p.records.size() + perPacket - 1) / perPacket, MaxPackets));
}

QByteArray simRecordBytes(const SimProfile& p, int index) {
    QByteArray out;
    if (index < 0 || index >= p.records.size())
        return out;
    const QList<int>& values = p.records[index];
    const bool stamped = simRecordsStamped(p);
    if (stamped) {
        // A record added without a stamp of its own counts from 2012 at the recording interval.
        const quint32 stamp =
            index < p.recordStamps.size() ? p.recordStamps[index] : quint32(index) * p.recordInterval;
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(char((stamp >> shift) & 0xFF));
        // Never zero: a reader that looks here for values gets nonsense, not plausible zeros.
        for (int i = 0; i < StampedHeaderBytes - 4; ++i)
            out.append(char(0xA0 + i));
    }
    const int n = channelCount(p);
    for (int k = 0; k < n; ++k) {
        const quint16 raw = toSignMagnitude16(k < values.size() ? values[k] : 0);
        if (stamped) {
            out.append(char(raw >> 8));
            out.append(char(raw & 0xFF));
        } else {
            appendU16(out, raw);
        }
    }
    return out;
}

std::optional<QByteArray> simDownloadInfo(const QByteArray& payload, SimProfile& state) {
    if (!payload.isEmpty())
        return std::nullopt;
    QByteArray out;
    appendU16(out, quint16(simPacketCount(state)));
    appendU32(out, state.recordCount());
    out.append(char(simRecordSize(state)));
    appendU16(out, quint16(simRecordsPerPacket(state)));
    appendU32(out, state.recordedTotal());
    return out;
}

std::optional<QByteArray> simDownloadPacket(const QByteArray& payload, SimProfile& state) {
    if (payload.size() != 2)
        return std::nullopt;
    const int packet = u8At(payload, 0) | u8At(payload, 1) << 8;
    if (packet >= simPacketCount(state))
        return std::nullopt;
    const int perPacket = simRecordsPerPacket(state);
    const qsizetype first = qsizetype(packet) * perPacket;
    const qsizetype end = std::min(first + perPacket, state.records.size());
    QByteArray out;
    out.reserve(2 + (end - first) * simRecordSize(state));
    appendU16(out, quint16(packet));
    for (qsizetype i = first; i < end; ++i)
        out.append(simRecordBytes(state, int(i)));
    return out;
}

void addDownloadHandlers(SimHandlers& h) {
    h.setCommand(Cmd::DownloadStart, simDownloadInfo);
    h.setCommand(Cmd::DownloadPacket, simDownloadPacket);
}

int simRequestedPacket(const SimRequest& request) {
    if (request.kind != SimRequest::Kind::Command || !request.checksumOk ||
        request.code() != Cmd::DownloadPacket)
        return -1;
    const QByteArray payload = request.payload();
    if (payload.size() != 2)
        return -1;
    return u8At(payload, 0) | u8At(payload, 1) << 8;
}

QByteArray simPacketRequest(quint8 address, int packet) {
    QByteArray f;
    f.append(char(Cmd::CommandStart));
    f.append(char(address));
    f.append(char(Cmd::DownloadPacket));
    appendU16(f, 4);
    appendU16(f, quint16(packet));
    f.append(char(sum8(f)));
    f.append(char(Cmd::CommandEnd));
    return f;
}

void simFillRecords(SimProfile& p, int taken, quint32 seed) {
    taken = std::max(0, taken);
    const qsizetype capacity = p.capacity;
    const bool firstInFirstOut = p.stopMode == 0x03;
    const int kept = int(std::min<qsizetype>(taken, capacity));
    const quint32 dropped = firstInFirstOut ? quint32(taken - kept) : 0;
    const int n = int(p.channels.size());
    const int recordsPerDay =
        int(std::clamp<quint32>(86400 / std::max<quint32>(1, p.recordInterval), 24, 100000));

    QList<QList<int>> records;
    records.reserve(kept);
    for (int i = 0; i < kept; ++i) {
        QList<int> values;
        values.reserve(n);
        for (int k = 0; k < n; ++k)
            values.append(measurement(p.channels[k], k, dropped + quint32(i), recordsPerDay, seed));
        records.append(values);
    }

    // Each stretch of the memory gets one of every event, spread out and a little jittered.
    QList<quint32> downtimeBefore(kept, 0);
    const int cycle = std::min(kept, MarkerCycle);
    const int slot = cycle / (EventCount + 1);
    for (int start = 0; n > 0 && slot > 0 && start < kept; start += cycle) {
        for (int e = 0; e < EventCount; ++e) {
            const Event& event = Events[e];
            const int jitter =
                int(mix(seed, quint32(start), quint32(e) + 100) % quint32(std::max(1, slot / 4)));
            const int at = start + (e + 1) * slot + jitter;
            if (at + event.length > kept)
                continue;
            event.apply(records, at, n);
            if (event.downtime > 0)
                downtimeBefore[at + 1] += event.downtime;
        }
    }

    QList<quint32> stamps;
    if (simRecordsStamped(p)) {
        stamps.reserve(kept);
        quint32 stamp = firstStamp() + dropped * p.recordInterval;
        for (int i = 0; i < kept; ++i) {
            stamp += downtimeBefore[i];
            stamps.append(stamp);
            stamp += p.recordInterval;
        }
    }

    p.records = std::move(records);
    p.recordStamps = std::move(stamps);
    p.droppedRecords = dropped;
}
