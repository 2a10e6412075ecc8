#pragma once

// What the ingest makes of the bytes a GPRS logger sends: the packets cut out of its TCP stream,
// and for each packet the MQTT messages, decoded by the window's own decoder (gprs_log.h).
// Pure: no sockets, no clock of its own.
//
//   <prefix>/<SN>/records   one JSON object per record: sn, model, time, battery, power, position,
//                           satellites, channels [{n, kind, kind_en, unit, value[, marker]}]
//   <prefix>/<SN>/raw       {"sn", "received", "bytes", "hex"}: the packet as it arrived
//   <prefix>/<SN>/rejected  {"sn", "received", "reason", "hex"}: a packet whose sum is wrong, or
//                           bytes that are no packet (SN "unknown" when it cannot be read)

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

struct IngestMessage {
    QByteArray topic;
    QByteArray payload;
};

// The logger's identity: the twelve bytes after 0x31, as text when they are printable, as hex
// when they are not; "unknown" when they are all zero or the bytes are too short to hold them.
QString gprsLoggerSn(QByteArrayView packet);

// "korvel/L2403/records". An SN is made topic-safe: '/', '+', '#' and controls become '_'.
QByteArray ingestTopic(const QString& prefix, const QString& sn, const char* leaf);

// The messages of one packet taken with a good sum: every record, then the raw bytes; a record
// whose time is not a date ends the records (as in the window) and adds a rejected message.
QList<IngestMessage> packetMessages(QByteArrayView packet, const QString& prefix, const QDateTime& received);

// Bytes that are not taken as an upload, and why.
IngestMessage rejectedMessage(QByteArrayView bytes, const QString& prefix, const QString& reason,
                              const QDateTime& received);

// The same JSON object with "redelivered":true: it may have reached the broker before.
QByteArray markRedelivered(const QByteArray& payload);

// Cuts upload packets out of one connection's byte stream. A packet's length follows from its
// header (26 + 3n + (2n+17)m + 2); a read that is a whole packet on its own by the window's test
// (0x31 … 0x32, good sum) is taken as it stands even when its count promises more records, as
// the window's server takes it. Nothing is held beyond MaxPacketBytes: a stream that does not
// frame within that is given up and the connection is to be closed.
class GprsFramer {
public:
    // What the window reads as one upload at most.
    static constexpr qsizetype MaxPacketBytes = 1501;

    struct Piece {
        QByteArray bytes;
        QString problem; // empty: an upload with a good sum
    };

    // The pieces the new bytes complete, in order.
    QList<Piece> feed(QByteArrayView bytes);
    // The stream can no longer be cut into packets; what it held has been handed out.
    bool broken() const { return m_broken; }
    qsizetype held() const { return m_buffer.size(); }
    // What is held when the connection ends: a piece when anything is, with its problem.
    std::optional<Piece> finish();

private:
    QByteArray m_buffer;
    bool m_broken = false;
};
