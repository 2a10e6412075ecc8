/*
 * Answers the transmitter's Modbus requests from the shared profile. Each handler gets the request
 * as address, function, two register bytes and then data from offset 4, checks its size and
 * values, then reads or updates the profile. It returns an echo, a read answer or an exception.
 * The record functions lay out each stored record in one of three formats and split the records
 * into packets that fit the one-byte byte count.
 */
#include "sim/sim_transmitter.h"

#include <algorithm>

namespace {

constexpr quint8 Read = 0x03;
constexpr quint8 Write = 0x06;
constexpr quint8 IllegalAddress = 0x02;
constexpr quint8 IllegalValue = 0x03;
// The byte count of an answer is one byte: records and packet number fit in 255.
constexpr int MostDataBytes = 255;

quint8 at(const QByteArray& b, int pos) {
    // Positions past the end read as 0, so a short request is parsed without overrunning and is
    // then refused by its size check.
    return pos >= 0 && pos < b.size() ? quint8(b[pos]) : 0;
}

quint32 u32At(const QByteArray& b, int pos) {
    return quint32(at(b, pos)) << 24 | quint32(at(b, pos + 1)) << 16 | quint32(at(b, pos + 2)) << 8 |
           at(b, pos + 3);
}

// High byte first with the sign in bit 7 of the first byte: 80 05 gives -5.
int s16At(const QByteArray& b, int pos) {
    const int magnitude = (at(b, pos) & 0x7F) << 8 | at(b, pos + 1);
    return at(b, pos) & 0x80 ? -magnitude : magnitude;
}

void putU16(QByteArray& b, quint16 v) {
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}

void putU32(QByteArray& b, quint32 v) {
    putU16(b, quint16(v >> 16));
    putU16(b, quint16(v & 0xFFFF));
}

void putClock(QByteArray& b, const QDateTime& t) {
    for (int v : {t.date().year() - 2000, t.date().month(), t.date().day(), t.time().hour(),
                  t.time().minute(), t.time().second()})
        b.append(char(toBcd(v)));
}

int fromBcd(quint8 b) {
    // Either nibble above 9 gives -1: 0x24 gives 24, 0x2A gives -1.
    return (b >> 4) > 9 || (b & 0xF) > 9 ? -1 : (b >> 4) * 10 + (b & 0xF);
}

QByteArray exception(quint8 function, quint8 code) {
    return QByteArray() + char(function | 0x80) + char(code);
}

// A read answer: function, byte count, data.
QByteArray readAnswer(const QByteArray& data) {
    return QByteArray() + char(Read) + char(data.size()) + data;
}

// A write is answered with the request echoed after the address.
QByteArray echo(const QByteArray& request) {
    // Dropping the address leaves function, register and data exactly as they came.
    return request.mid(1);
}

int channelCount(const SimProfile& p) {
    // Never more than 8, whatever the profile lists; record sizes and the channel checks of the
    // alarm handlers both use this count.
    return int(std::min<qsizetype>(p.channels.size(), 8));
}

QDateTime firstRecordTime() {
    return QDateTime(QDate(2024, 3, 5), QTime(8, 0, 0), Qt::UTC);
}

std::optional<QByteArray> setClock(const QByteArray& request, SimProfile& state) {
    std::array<int, 6> f{};
    for (int i = 0; i < 6; ++i)
        f[size_t(i)] = fromBcd(at(request, 4 + i));
    const QDate date(2000 + f[0], f[1], f[2]);
    const QTime time(f[3], f[4], f[5]);
    // The year needs its own check: a bad year byte gives -1, and 2000 - 1 = 1999 is still a valid
    // date.
    if (request.size() != 10 || !date.isValid() || !time.isValid() || f[0] < 0)
        return exception(Write, IllegalValue);
    state.setClock(QDateTime(date, time));
    return echo(request);
}

std::optional<QByteArray> setAlarm(const QByteArray& request, SimProfile& state) {
    const int channel = at(request, 4);
    if (request.size() != 10 || channel < 1 || channel > channelCount(state))
        return exception(Write, IllegalAddress);
    ChannelParams& c = state.channels[channel - 1];
    c.alarmLow = s16At(request, 5);
    c.alarmHigh = s16At(request, 7);
    c.alarmSwitch = at(request, 9);
    return echo(request);
}

std::optional<QByteArray> setInterval(const QByteArray& request, SimProfile& state) {
    const quint32 seconds = u32At(request, 4);
    if (request.size() != 8 || seconds == 0)
        return exception(Write, IllegalValue);
    state.recordInterval = seconds;
    return echo(request);
}

std::optional<QByteArray> downloadInfo(const QByteArray&, SimProfile& state) {
    QByteArray d;
    putU16(d, quint16(simTransmitterPacketCount(state)));
    putU32(d, state.recordCount());
    d.append(char(simTransmitterRecordSize(state)));
    putU16(d, quint16(simTransmitterRecordsPerPacket(state)));
    d.append(char(channelCount(state)));
    return readAnswer(d);
}

std::optional<QByteArray> packet(const QByteArray& request, SimProfile& state) {
    const int number = at(request, 4) << 8 | at(request, 5);
    if (request.size() != 6 || number >= simTransmitterPacketCount(state))
        return exception(Read, IllegalAddress);
    const int perPacket = simTransmitterRecordsPerPacket(state);
    // With layout 1 and 2 channels, records are 8 bytes and 31 fit a packet, so packet 3 of 100
    // records covers records 93 to 99.
    const int first = number * perPacket;
    const int last = std::min(first + perPacket, int(state.recordCount()));
    QByteArray d;
    putU16(d, quint16(number));
    for (int i = first; i < last; ++i)
        d.append(simTransmitterRecord(state, i));
    return readAnswer(d);
}

std::optional<QByteArray> setCapacity(const QByteArray& request, SimProfile& state) {
    if (request.size() != 8)
        return exception(Write, IllegalValue);
    state.capacity = u32At(request, 4);
    return echo(request);
}

std::optional<QByteArray> clearRecords(const QByteArray& request, SimProfile& state) {
    state.records.clear();
    state.recordStamps.clear();
    state.droppedRecords = 0;
    return echo(request);
}

std::optional<QByteArray> readParams(const QByteArray&, SimProfile& state) {
    // The leading zero makes 13 data bytes; the record count is of records held now, without those
    // dropped.
    QByteArray d(1, '\0');
    putU32(d, state.recordCount());
    putU32(d, state.capacity);
    putU32(d, state.recordInterval);
    return readAnswer(d);
}

std::optional<QByteArray> readAlarm(const QByteArray& request, SimProfile& state) {
    const int channel = at(request, 4);
    if (request.size() != 5 || channel < 1 || channel > channelCount(state))
        return exception(Read, IllegalAddress);
    const ChannelParams& c = state.channels[channel - 1];
    QByteArray d(1, '\0');
    d.append(char(channel));
    putU16(d, toSignMagnitude16(c.alarmLow));
    putU16(d, toSignMagnitude16(c.alarmHigh));
    d.append(char(c.alarmSwitch));
    return readAnswer(d);
}

} // namespace

int simTransmitterRecordSize(const SimProfile& p) {
    const int c = channelCount(p);
    switch (p.modbusLayout) {
    case 1:
        return 4 + 2 * c;
    case 2:
        return 17 + 2 * c;
    default:
        return 6 + 2 * c;
    }
}

int simTransmitterRecordsPerPacket(const SimProfile& p) {
    // Two data bytes carry the packet number, which leaves 253 for records, so 8-byte records give
    // 31 per packet. A profile value above 0 can only lower this.
    const int most = (MostDataBytes - 2) / simTransmitterRecordSize(p);
    return p.recordsPerPacket > 0 ? std::min(p.recordsPerPacket, most) : most;
}

int simTransmitterPacketCount(const SimProfile& p) {
    const int per = simTransmitterRecordsPerPacket(p);
    // Rounds up: 100 records at 31 per packet make 4 packets, and no records make 0.
    return (int(p.recordCount()) + per - 1) / per;
}

QDateTime simTransmitterRecordTime(const SimProfile& p, int index) {
    return firstRecordTime().addSecs(qint64(index) * p.recordInterval);
}

QByteArray simTransmitterRecord(const SimProfile& p, int index) {
    const QDateTime t = simTransmitterRecordTime(p, index);
    const QList<int>& values = p.records[index];
    const int c = channelCount(p);
    QByteArray r;
    if (p.modbusLayout == 1) {
        // The record time is counted in seconds from the epoch chosen by firmware number, then
        // written low byte first.
        const QDateTime epoch(QDate(p.firmwareNumber >= 115 ? 2012 : 2009, 1, 1), QTime(0, 0), Qt::UTC);
        const quint32 seconds = quint32(epoch.secsTo(t));
        for (int i = 0; i < 4; ++i)
            r.append(char((seconds >> (8 * i)) & 0xFF));
        for (int k = 0; k < c; ++k) {
            // A record with fewer values than channels is padded with 0 for the missing channels.
            const quint16 raw = toSignMagnitude16(k < values.size() ? values[k] : 0);
            r.append(char(raw & 0xFF));
            r.append(char(raw >> 8));
        }
        return r;
    }
    putClock(r, t);
    for (int k = 0; k < c; ++k)
        putU16(r, toSignMagnitude16(k < values.size() ? values[k] : 0));
    if (p.modbusLayout == 2)
        r.append(QByteArray(11, '\x5A'));
    return r;
}

void addTransmitterHandlers(SimHandlers& h) {
    h.setModbus(Write, 0x0002, setClock);
    h.setModbus(Write, 0x0003, setAlarm);
    h.setModbus(Write, 0x0004, setInterval);
    h.setModbus(Read, 0x0005, downloadInfo);
    h.setModbus(Read, 0x0006, packet);
    h.setModbus(Write, 0x0007, setCapacity);
    h.setModbus(Write, 0x0008, clearRecords);
    h.setModbus(Read, 0x0009, readParams);
    h.setModbus(Read, 0x000A, readAlarm);
}
