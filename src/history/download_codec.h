#pragma once

// The history download of a data logger: ask how much is recorded (0x11), then fetch the packets
// one after the other, numbered from 0 (0x12). Offsets count from the frame's first byte.
//
// Download information request, code 0x11: no payload.
//
// Download information answer, code 0x11:
//    5  2  number of packets, low byte first                 packetCount
//    7  4  records to download, low byte first               downloadCount
//   11  1  bytes per record                                  recordSize
//   12  2  records in each full packet, low byte first       recordsPerPacket
//   14  4  records taken since the start, low byte first     recordedTotal
//
// Packet request, code 0x12:
//    5  2  packet number, low byte first
//
// Packet answer, code 0x12:
//    3  2  length field L, low byte first (payload + 2)
//    5  2  packet number, low byte first
//    7  n × recordSize  n records, n = (L - 4) div recordSize; record i of packet p is record
//                       p × recordsPerPacket + i of the download
//
// Records (offsets inside a record; channel values are 16-bit sign-magnitude, 0x8005 is -5):
//   time-stamped (timestampedRecords = 1)
//      0  4  seconds since 2012-01-01 00:00:00, high byte first
//      4  9  not interpreted
//     13 + 2k  2  value of channel k, high byte first
//   plain
//     2k  2  value of channel k, low byte first

#include "codec/hex_text.h"
#include "device/device_status.h"
#include "history/history_store.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

HexText buildDownloadInfoRequest(int address);
// Only the low 16 bits of packet travel.
HexText buildDownloadPacketRequest(int address, int packet);

struct DownloadInfo {
    quint16 packetCount = 0;
    quint32 downloadCount = 0;
    quint8 recordSize = 0;
    quint16 recordsPerPacket = 0;
    quint32 recordedTotal = 0;
};
DownloadInfo decodeDownloadInfo(QByteArrayView frame);

// Bytes a record needs to carry every channel of status in its layout: 2n plain, 13 + 2n
// time-stamped.
int recordBytesNeeded(const DeviceStatus& status);

// Empty when packetCount packets of recordsPerPacket records carry exactly downloadCount records:
// every packet but the last full, the last one holding the rest. Packets that reach past the
// records (or the store), or too few packets, would leave rows of an earlier download in view.
QString packetLayoutRefusal(quint32 packetCount, quint32 downloadCount, quint32 recordsPerPacket);

// Records packet p must carry: recordsPerPacket, the last packet the rest of downloadCount.
qint64 recordsDue(const HistoryStore& store, int packet);
// A packet is taken only when its own length claims exactly the records due at its place and its
// bytes hold them: a hole would show the download before, extra records are no part of this one.
bool carriesRecordsDue(const HistoryStore& store, int packet, qint64 recordsByLength, qint64 bytesReceived);

// Sets every record the announced download will fill, its stamps and the statistics to zero, so
// that a download ending early never shows a value of the one before it.
void clearForDownload(HistoryStore& store);

// Empty when the store can take the announced download; otherwise one sentence that tells the
// operator why it cannot. An announcement of no records is always taken: nothing will be fetched.
QString downloadInfoRefusal(const DownloadInfo& info, const DeviceStatus& status);

struct DownloadInfoResult {
    bool accepted = false;
    QString refusal; // set when not accepted
};
// Writes packetCount, downloadCount, recordSize, recordsPerPacket and recordedTotal when the
// announcement is accepted and clears what it will fill; a refused one leaves the store as it was.
// nextPacket stays with the caller, who starts the packet requests.
DownloadInfoResult storeDownloadInfo(HistoryStore& store, const DownloadInfo& info,
                                     const DeviceStatus& status);

struct DownloadPacket {
    int packetNumber = 0;
    int lengthField = 0;
    // Bytes 7 up to the sum byte of the frame as received, whatever the length field claims.
    QByteArray recordBytes;
};
DownloadPacket decodeDownloadPacket(QByteArrayView frame);

struct PacketStoreResult {
    bool taken = false; // the packet asked for
    int packetNumber = 0;
    int recordCount = 0; // whole records the packet carries
    int stored = 0;      // of them, the ones within the announced count and the store
    bool last = false;   // taken, and packetNumber + 1 = packetCount
};
// Stores the records of the packet that is expected (nextPacket) when it carries exactly the
// records due at its place (by its length field and by its bytes); any other packet is left alone
// (taken = false) like one with a bad sum, and the request is sent again on time-out. Whether a
// download is running at all is the caller's to know: a packet after a failed or stopped one must
// not reach here. A record is read only from its own bytes.
PacketStoreResult storeDownloadPacket(HistoryStore& store, const DownloadPacket& packet,
                                      const DeviceStatus& status);

// A record's own time: 2012-01-01 00:00:00 plus the seconds, year kept mod 100.
RecordStamp stampFromSeconds(quint32 secondsSince2012);
