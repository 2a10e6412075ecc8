#pragma once

// The records of a transmitter download and what the program takes from its download
// information.
//
// Layout by the record size s and the transmitter's channel count c: 1 when s = 2c + 4,
// 2 when s = 2c + 17, else 0. Inside a record (values read: the channel count of the connected
// instrument's status):
//   layout 1      0  4  seconds since the epoch, low byte first
//                 4 + 2k  value of channel k, signed 16-bit, low byte first
//   layouts 0, 2  0  6  year - 2000, month, day, hour, minute, second, BCD; a byte that is not
//                       two decimal digits reads as 1
//                 6 + 2k  value of channel k, signed 16-bit, high byte first
//
// Layout-1 times: the epoch is 2012-01-01 00:00:00 for firmware 115 and later, else
// 2009-01-01 00:00:00. Firmware before 115 counts its days in a way the program undoes with
// two steps back of one day each: when the year of the date is a multiple of 4 (counted from
// 2000), and then again when the PC's own year is such a year, today is its 31 December and the
// date lies in the year after it.

#include "core/record_stamp.h"
#include "transmitter/transmitter_responses.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>

#include <array>

inline constexpr int TransmitterMaxChannels = 8;

int transmitterLayout(int recordSize, int transmitterChannels);
// Bytes a record of the layout needs for channelCount values.
int transmitterRecordBytesNeeded(int layout, int channelCount);

RecordStamp layout1Stamp(quint32 seconds, int firmwareNumber, const QDate& pcDate);
RecordStamp bcdStamp(QByteArrayView record);

struct TransmitterRecordFormat {
    int layout = 0;
    int channelCount = 0; // values read per record, at most TransmitterMaxChannels
    int firmwareNumber = 0;
    QDate pcDate; // today on the PC
};

struct TransmitterRecord {
    RecordStamp stamp;
    std::array<qint32, TransmitterMaxChannels> values{};
};
// Reads only the record's own bytes: a field beyond them reads as 0.
TransmitterRecord decodeTransmitterRecord(QByteArrayView record, const TransmitterRecordFormat& format);

// Empty when a store of `capacity` records can take the announced download for an instrument
// of channelCount channels; otherwise one sentence telling the operator why not. An
// announcement of no records is always taken: nothing will be fetched.
QString transmitterDownloadRefusal(const TransmitterDownloadInfo& info, int channelCount, int capacity);
