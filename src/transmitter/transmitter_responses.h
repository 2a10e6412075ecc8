#pragma once

// Answers of a transmitter. Offsets count from the address byte; the CRC is the last two
// bytes. Numbers are high byte first, signed values 16-bit sign-magnitude. The link has checked
// the address and the CRC; nothing else is checked unless said below, and every field beyond
// the answer reads as 0.
//
//   live values (op 1)
//      3  6  clock: year - 2000, month, day, hour, minute, second, BCD
//      9 10  serial number, characters; zero bytes are skipped
//     19  1  channel count c
//     20 + 5k  kind code of channel k      21 + 5k  unit code
//     23 + 5k  value, signed 16-bit (byte 22 + 5k is not read)
//   download information (op 5)
//      3  2  packets, signed            5  4  records
//      9  1  bytes per record          10  2  records in a full packet, signed
//     12  1  channels of the transmitter
//   packet (op 6)
//      2  1  byte count B               3  2  packet number, signed
//      5     (B - 2) div record size records
//   record parameters (op 9)
//      4  4  records taken              8  4  capacity        12  4  interval in seconds
//   alarm (op 10)
//      4  1  channel (1 … 8)            5  2  low limit        7  2  high limit
//      9  1  switch, 1 = on
//
// An exception answer has bit 7 of its function byte set and its exception code at byte 2.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVector>

#include <array>
#include <optional>

// The exception code of an exception answer; nothing for any other answer.
std::optional<int> modbusExceptionCode(QByteArrayView frame);

// An operation's answer, or the code of the transmitter's refusal.
template <class T> struct TransmitterAnswer {
    std::optional<int> exceptionCode;
    T answer{};
};

// An answer read by decode unless it is a refusal, which carries none of the answer's fields.
template <class T>
TransmitterAnswer<T> decodeTransmitterAnswer(QByteArrayView frame, T (*decode)(QByteArrayView)) {
    TransmitterAnswer<T> a;
    a.exceptionCode = modbusExceptionCode(frame);
    if (!a.exceptionCode)
        a.answer = decode(frame);
    return a;
}

// What the status line says when the transmitter refused a request: nothing was changed or read.
QString transmitterRefusalText(int exceptionCode);

struct LiveChannel {
    int kind = 0;
    int unit = 0;
    int value = 0;
};

struct LiveValues {
    int address = 0;
    std::array<quint8, 6> clockBytes{}; // as received
    QString serialNumber;
    int announcedChannels = 0;
    // The channels whose five bytes the answer holds before its CRC, at most the announced ones.
    QVector<LiveChannel> channels;

    // "2024-05-07_14:03:09"; nothing when the clock bytes are not a date and time.
    std::optional<QString> clockText() const;
    // The clock bytes as they read, "2024-13-45 25:03:09", for telling the operator what came.
    QString rawClockText() const;
};
LiveValues decodeLiveValues(QByteArrayView frame);

struct TransmitterDownloadInfo {
    int packetCount = 0;
    quint32 downloadCount = 0;
    int recordSize = 0;
    int recordsPerPacket = 0;
    int channels = 0; // the transmitter's, which tells the record layout
};
TransmitterDownloadInfo decodeTransmitterDownloadInfo(QByteArrayView frame);

struct TransmitterPacket {
    int byteCount = 0;
    int packetNumber = 0;
    // Bytes 5 up to the CRC of the answer as received, whatever the byte count claims.
    QByteArray recordBytes;

    // Whole records of recordSize bytes that both the byte count and the received bytes hold.
    int recordCount(int recordSize) const;
};
TransmitterPacket decodeTransmitterPacket(QByteArrayView frame);

struct TransmitterParams {
    quint32 recordsTaken = 0;
    quint32 capacity = 0;
    quint32 interval = 0; // seconds
};
TransmitterParams decodeTransmitterParams(QByteArrayView frame);

struct TransmitterAlarmReading {
    int channel = 0; // as received; 1 … 8 names a channel
    int low = 0;
    int high = 0;
    bool on = false;

    bool channelValid() const { return channel >= 1 && channel <= 8; }
};
TransmitterAlarmReading decodeTransmitterAlarm(QByteArrayView frame);
