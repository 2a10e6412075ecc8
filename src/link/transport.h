#pragma once

// The one seam between the link and the media it talks over: the serial port, the TCP server's
// first connection and the TCP client. Each medium sends bytes and hands what it receives to the
// receiver the link installs; the link alone decides which medium a command goes over.

#include "codec/checksums.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

enum class SendResult {
    Sent,
    NoPeer, // the medium is up but nobody is there to answer (a server with no instrument connected)
    Failed, // not open, or the write failed; ends like a lost answer
};

class Transport {
public:
    using Receiver = std::function<void(QByteArrayView bytes)>;

    virtual ~Transport() = default;
    virtual SendResult send(const QByteArray& bytes) = 0;
    void setReceiver(Receiver receiver) { m_receiver = std::move(receiver); }
    // A socket medium tells when a peer comes or goes.
    void setPeerHandler(std::function<void(bool connected)> handler) { m_peer = std::move(handler); }

protected:
    void deliver(QByteArrayView bytes) const {
        if (m_receiver)
            m_receiver(bytes);
    }
    void peerChanged(bool connected) const {
        if (m_peer)
            m_peer(connected);
    }

private:
    Receiver m_receiver;
    std::function<void(bool)> m_peer;
};

// The answer the link awaits, as the serial side needs it to tell when a burst already holds
// the whole of it: a complete answer need not wait out the read interval's silence. Plain data,
// so the serial reader can judge with it on its own thread.
struct AnswerShape {
    enum class Kind : quint8 {
        Burst,  // whatever the silence ends: the monitor, the boot loader, nothing awaited
        Frame,  // a 0xBB frame, as long as its length field says
        Modbus, // a transmitter's answer from `address` to a request of `function`
    };
    Kind kind = Kind::Burst;
    quint8 address = 0;
    quint8 function = 0;

    quint32 packed() const { return quint32(kind) | quint32(address) << 8 | quint32(function) << 16; }
    static AnswerShape unpacked(quint32 v) {
        return {Kind(v & 0xFF), quint8(v >> 8 & 0xFF), quint8(v >> 16 & 0xFF)};
    }
    bool operator==(const AnswerShape& o) const { return packed() == o.packed(); }
};

// The length of the complete, verified answer at the front of `bytes`, or 0 while the bytes do
// not (yet) hold one. Only an answer whose end byte and sum (or CRC) check out counts: anything
// else waits for the silence and reaches the link as it always has, to be joined or dropped.
inline qsizetype completeAnswerLength(AnswerShape shape, QByteArrayView bytes) {
    const auto at = [&](qsizetype i) { return quint8(bytes[i]); };
    const qsizetype n = bytes.size();
    switch (shape.kind) {
    case AnswerShape::Kind::Burst:
        return 0;
    case AnswerShape::Kind::Frame: {
        // BB address code L(lo, hi) payload sum DD: L counts the payload and the last two bytes.
        if (n < 5 || at(0) != 0xBB)
            return 0;
        const qsizetype length = 5 + (at(3) | at(4) << 8);
        if (length < 7 || n < length || at(length - 1) != 0xDD)
            return 0;
        return sum8(bytes.first(length - 2)) == at(length - 2) ? length : 0;
    }
    case AnswerShape::Kind::Modbus: {
        if (n < 2 || at(0) != shape.address)
            return 0;
        qsizetype length = 0;
        if (at(1) == (shape.function | 0x80))
            length = 5; // address, function | 0x80, exception code, CRC
        else if (at(1) != shape.function)
            return 0;
        else if (shape.function == 0x03)
            length = n >= 3 ? 5 + at(2) : 0; // address, function, byte count N, N bytes, CRC
        else if (shape.function == 0x06 || shape.function == 0x10)
            length = 8; // the request's first six bytes echoed, CRC
        if (length == 0 || n < length)
            return 0;
        const quint16 crc = quint16(at(length - 2) | at(length - 1) << 8);
        return crc16(bytes.first(length - 2)) == crc ? length : 0;
    }
    }
    return 0;
}

// The serial port adds what the link sets up on it.
class SerialTransport : public Transport {
public:
    // Called once when an open device goes away (adapter pulled, hang-up, I/O error).
    void setLineLostHandler(std::function<void()> handler) { m_lineLost = std::move(handler); }

    virtual void setCommName(const QString& deviceName) = 0;
    // Throws std::exception (with the cause in what()) when the device cannot be opened.
    virtual void openPort() = 0;
    virtual void closePort() = 0;
    virtual void setBaudRate(quint32 rate) = 0;
    virtual void setReadIntervalTimeout(quint32 ms) = 0;
    // 9600 8N1, no flow control of any kind, XON/XOFF characters 0, read interval 128 ms.
    virtual void applyLinkDefaults() = 0;
    // What the next answer looks like. A medium that cannot judge bursts early ignores it; one
    // that can hands a complete answer on at once and drops what follows it in the same burst.
    virtual void setAnswerShape(AnswerShape) {}

protected:
    void lineLost() const {
        if (m_lineLost)
            m_lineLost();
    }

private:
    std::function<void()> m_lineLost;
};

// Serial device paths are /dev/ + the port list's item text.
inline QString serialDevicePath(const QString& portName) {
    return QStringLiteral("/dev/") + portName;
}
