/*
 * Checks the download of stored records: requests built as hex text, the information answer
 * decoded field by field, the announcement checked against the store and the logger status, and
 * each packet answer placed by its number. storeDownloadInfo runs first, or startDownload stands
 * in for it, because packets are measured against downloadCount, recordSize, recordsPerPacket and
 * packetCount. Only the packet equal to nextPacket is taken. markUntouched fills the first eight
 * records and the store's last one with a sentinel, so each test can see what a refused or partial
 * call wrote.
 */
#include "../support/response_frame.h"
#include "history/download_codec.h"

#include <QtTest>

#include <memory>

// Registers RecordStamp so it can be a data column; the toString overload below lets QCOMPARE
// print a mismatched stamp.
Q_DECLARE_METATYPE(RecordStamp)

char* toString(const RecordStamp& s) {
    // QTest::toString returns a heap string that the test framework frees after printing it.
    return QTest::toString(QStringLiteral("%1-%2-%3 %4:%5:%6")
                               .arg(s.year)
                               .arg(s.month)
                               .arg(s.day)
                               .arg(s.hour)
                               .arg(s.minute)
                               .arg(s.second));
}

namespace {

DeviceStatus loggerStatus(int channels, bool stamped) {
    DeviceStatus s;
    s.channelCount = channels;
    // stamped switches three fields together: the start time, its unset flag, and the
    // time-stamped-records flag that picks the record layout.
    s.startTime = stamped ? TimeFields{1, 1, 1, 1, 1, 1} : TimeFields{13, 5, 7, 14, 3, 9};
    s.startTimeUnset = stamped ? 1 : 0;
    s.timestampedRecords = stamped ? 1 : 0;
    return s;
}

// A store in the middle of a download whose header has been accepted.
void startDownload(HistoryStore& store, int count, int recordSize, int perPacket, int packets) {
    // Sets the fields an accepted announcement would set, without its checks or clearing, so
    // packet tests can choose any layout.
    store.downloadCount = count;
    store.recordSize = recordSize;
    store.recordsPerPacket = perPacket;
    store.packetCount = packets;
    // Packet 0 is the one expected first.
    store.nextPacket = 0;
}

// Packet answer: number, then the records as given; the length field is the payload + 2 unless
// a different one is asked for.
QByteArray packetFrame(int number, const QByteArray& records, int lengthField = -1) {
    QByteArray payload;
    // The packet number goes first, low byte first.
    payload += char(number & 0xFF);
    payload += char(number >> 8);
    payload += records;
    // 0x12 is the same command byte the packet requests carry.
    QByteArray f = responseFrame(0x12, payload);
    if (lengthField >= 0) {
        // Only the length field changes and the payload stays, so a wrong field makes the decoder
        // count more or fewer record bytes than arrived. Record bytes are the field minus 4: four
        // two-byte records give a field of 12.
        f[3] = char(lengthField & 0xFF);
        f[4] = char(lengthField >> 8);
    }
    return f;
}

// A sentinel that shows which records a call left alone.
const qint32 Untouched = 4242;

void markUntouched(HistoryStore& store) {
    for (int i = 0; i < 8; ++i)
        store.values[i].fill(Untouched);
    // The store's last record is marked too, so a write past the announced records shows.
    store.values[HistoryCapacity - 1].fill(Untouched);
}

} // namespace

class TestDownloadCodec : public QObject {
    Q_OBJECT
private slots:
    void requests_data();
    void requests();
    void downloadInfoFields();
    void announcement_data();
    void announcement();
    void refusedAnnouncementLeavesStore();
    void packetLayout_data();
    void packetLayout();
    void acceptedAnnouncementClearsWhatItFills();
    void channelValues_data();
    void channelValues();
    void stamps_data();
    void stamps();
    void packetPlacement_data();
    void packetPlacement();
    void packetsShortOrLong_data();
    void packetsShortOrLong();
    void packetsNotTaken_data();
    void packetsNotTaken();
    void lastPacket();
    void recordReadsStayInsideRecord();
};

void TestDownloadCodec::requests_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("information, address 1")
        << buildDownloadInfoRequest(1) << QByteArray("AA 01 11 02 00 BE CC");
    QTest::newRow("information, general address")
        << buildDownloadInfoRequest(0) << QByteArray("AA 00 11 02 00 BD CC");
    QTest::newRow("packet 0") << buildDownloadPacketRequest(1, 0) << QByteArray("AA 01 12 04 00 00 00 C1 CC");
    QTest::newRow("packet 1") << buildDownloadPacketRequest(1, 1) << QByteArray("AA 01 12 04 00 01 00 C2 CC");
    QTest::newRow("packet 0x1234, low byte first")
        << buildDownloadPacketRequest(0, 0x1234) << QByteArray("AA 00 12 04 00 34 12 06 CC");
    QTest::newRow("packet 65535, address 255")
        << buildDownloadPacketRequest(255, 65535) << QByteArray("AA FF 12 04 00 FF FF BD CC");
}

void TestDownloadCodec::requests() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    // Spaces are stripped from the expected hex so it can be written grouped.
    QCOMPARE(aHexToBytes(text), QByteArray::fromHex(bytes.replace(' ', "")));
}

void TestDownloadCodec::downloadInfoFields() {
    // Payload fields: packet count (2 bytes), download count (4), record size (1), records per
    // packet (2), recorded total (4). Every multi-byte field is low byte first, so 10 27 00 00 is
    // 10000.
    const QByteArray f = responseFrame(0x11, QByteArray::fromHex("0300"
                                                                 "10270000"
                                                                 "1D"
                                                                 "4000"
                                                                 "DC050000"));
    const DownloadInfo info = decodeDownloadInfo(f);
    QCOMPARE(info.packetCount, quint16(3));
    QCOMPARE(info.downloadCount, quint32(10000));
    QCOMPARE(info.recordSize, quint8(29));
    QCOMPARE(info.recordsPerPacket, quint16(64));
    QCOMPARE(info.recordedTotal, quint32(1500));

    // A frame cut short reads the missing fields as 0 and nothing beyond it.
    const DownloadInfo cut = decodeDownloadInfo(f.first(9));
    QCOMPARE(cut.packetCount, quint16(3));
    QCOMPARE(cut.downloadCount, quint32(10000));
    QCOMPARE(cut.recordSize, quint8(0));
    QCOMPARE(cut.recordedTotal, quint32(0));
}

void TestDownloadCodec::announcement_data() {
    QTest::addColumn<quint32>("count");
    QTest::addColumn<int>("recordSize");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("stamped");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("named"); // a number the refusal must name

    // The rows put the store at 100001 records: that many fit, one more is refused.
    QTest::newRow("the whole store") << 100001u << 16 << 8 << false << true << QString();
    QTest::newRow("one record more than the store") << 100002u << 16 << 8 << false << false << "100002";
    QTest::newRow("count with bit 31 set") << 0x80000001u << 16 << 8 << false << false << "2147483649";
    // More than eight channels are refused, and the refusal names the count.
    QTest::newRow("nine channels") << 10u << 18 << 9 << false << false << "9";
    QTest::newRow("record size 0") << 10u << 0 << 1 << false << false << "0";
    // Plain records need two bytes per channel, so eight channels need 16.
    QTest::newRow("plain, one byte short") << 10u << 15 << 8 << false << false << "16";
    QTest::newRow("plain, exact") << 10u << 2 << 1 << false << true << QString();
    QTest::newRow("plain, room to spare") << 10u << 255 << 8 << false << true << QString();
    // Time-stamped records need 13 bytes ahead of the channels: 13 + 16 = 29 for eight channels,
    // and 13 even with none.
    QTest::newRow("time-stamped, one byte short") << 10u << 28 << 8 << true << false << "29";
    QTest::newRow("time-stamped, exact") << 10u << 29 << 8 << true << true << QString();
    QTest::newRow("time-stamped, no channels, stamp only") << 10u << 4 << 0 << true << false << "13";
    // An empty download is accepted whatever its record size, channel count or packet count.
    QTest::newRow("nothing recorded, no record size") << 0u << 0 << 9 << false << true << QString();
}

void TestDownloadCodec::announcement() {
    QFETCH(quint32, count);
    QFETCH(int, recordSize);
    QFETCH(int, channels);
    QFETCH(bool, stamped);
    QFETCH(bool, accepted);
    QFETCH(QString, named);

    // As many packets of 30 as the records need.
    const quint16 packets = quint16(qMin<quint64>((quint64(count) + 29) / 30, 0xFFFF));
    DownloadInfo info;
    // With nothing recorded the packet count is set to 7, and an accepted announcement still
    // stores it as given.
    info.packetCount = count == 0 ? 7 : packets;
    info.downloadCount = count;
    info.recordSize = quint8(recordSize);
    info.recordsPerPacket = 30;
    info.recordedTotal = 1500;
    auto store = std::make_unique<HistoryStore>();
    const DownloadInfoResult r = storeDownloadInfo(*store, info, loggerStatus(channels, stamped));
    QCOMPARE(r.accepted, accepted);
    if (accepted) {
        QVERIFY(r.refusal.isEmpty());
        QCOMPARE(store->packetCount, int(info.packetCount));
        QCOMPARE(store->downloadCount, qint32(count));
        QCOMPARE(store->recordSize, recordSize);
        QCOMPARE(store->recordsPerPacket, 30);
        QCOMPARE(store->recordedTotal, 1500);
        return;
    }
    // One sentence, in Chinese, that names what does not fit.
    QCOMPARE(r.refusal.count(u'。'), 1);
    QVERIFY(r.refusal.endsWith(u'。'));
    QVERIFY(r.refusal.contains(QStringLiteral("下载")));
    QVERIFY2(r.refusal.contains(named), qPrintable(r.refusal));
}

void TestDownloadCodec::refusedAnnouncementLeavesStore() {
    auto store = std::make_unique<HistoryStore>();
    startDownload(*store, 20, 16, 10, 2);
    store->recordedTotal = 20;
    // 200000 records exceed the store; the refusal must leave every field of the earlier
    // announcement as it was.
    DownloadInfo info{9, 200000, 16, 30, 9999};
    QVERIFY(!storeDownloadInfo(*store, info, loggerStatus(8, false)).accepted);
    QCOMPARE(store->packetCount, 2);
    QCOMPARE(store->downloadCount, 20);
    QCOMPARE(store->recordSize, 16);
    QCOMPARE(store->recordsPerPacket, 10);
    QCOMPARE(store->recordedTotal, 20);
}

void TestDownloadCodec::packetLayout_data() {
    QTest::addColumn<int>("packets");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("perPacket");
    QTest::addColumn<bool>("accepted");
    // The announced packet count must be the ceiling of records over records per packet. 10
    // records at 4 per packet need exactly 3, so 4 and 2 are refused.
    QTest::newRow("last packet partly full") << 3 << 10 << 4 << true;
    QTest::newRow("last packet full") << 3 << 12 << 4 << true;
    QTest::newRow("one packet") << 1 << 1 << 100 << true;
    // 100001 records at 100 per packet need 1001 packets, the last holding one record.
    QTest::newRow("the whole store, one record in the last packet") << 1001 << 100001 << 100 << true;
    QTest::newRow("one packet more than the records") << 4 << 10 << 4 << false;
    QTest::newRow("far past the records and the store") << 65535 << 10 << 65535 << false;
    QTest::newRow("too few packets for the records") << 2 << 10 << 4 << false;
}

void TestDownloadCodec::packetLayout() {
    QFETCH(int, packets);
    QFETCH(int, count);
    QFETCH(int, perPacket);
    QFETCH(bool, accepted);
    auto store = std::make_unique<HistoryStore>();
    markUntouched(*store);
    // Record size 2 exactly fits one plain channel, so only the packet layout decides.
    const DownloadInfo info{quint16(packets), quint32(count), 2, quint16(perPacket), 0};
    const DownloadInfoResult r = storeDownloadInfo(*store, info, loggerStatus(1, false));
    QCOMPARE(r.accepted, accepted);
    if (accepted)
        return;
    // One sentence that names the packets announced, nothing stored, nothing fetched.
    QCOMPARE(r.refusal.count(u'。'), 1);
    QVERIFY2(r.refusal.contains(QString::number(packets)), qPrintable(r.refusal));
    // A refused layout neither stores the count nor clears any values.
    QCOMPARE(store->downloadCount, 0);
    QCOMPARE(store->values[0][0], Untouched);
}

void TestDownloadCodec::acceptedAnnouncementClearsWhatItFills() {
    // Values, stamps and statistics of the download before must not show through whatever
    // ends this one early; records past the new count are no part of it and stay.
    auto store = std::make_unique<HistoryStore>();
    markUntouched(*store);
    store->stamps[3] = RecordStamp{20, 1, 2, 3, 4, 5};
    HistoryStatistics old;
    old.statMax[0] = 999;
    old.statCount[0] = 5;
    store->setStatistics(old);
    // Five records in two packets of four; the stamp at index 3 falls inside them and is cleared.
    const DownloadInfo info{2, 5, 2, 4, 5};
    QVERIFY(storeDownloadInfo(*store, info, loggerStatus(1, false)).accepted);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(store->values[i][0], 0);
    QCOMPARE(store->values[5][0], Untouched);
    QCOMPARE(store->stamps[3], RecordStamp{});
    QCOMPARE(store->statMax[0], 0);
    QCOMPARE(store->statCount[0], 0);
}

void TestDownloadCodec::channelValues_data() {
    QTest::addColumn<bool>("stamped");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QList<int>>("values");

    // A time-stamped record starts with a four-byte stamp and nine more bytes before the channels.
    const QByteArray head = QByteArray::fromHex("00000000") + QByteArray(9, '\x77');
    // Plain values are two bytes, low byte first. The top bit of the high byte is the sign and the
    // rest is the magnitude, so 05 80 is -5.
    QTest::newRow("plain 05 80") << false << QByteArray::fromHex("0580") << QList<int>{-5};
    QTest::newRow("plain 05 00") << false << QByteArray::fromHex("0500") << QList<int>{5};
    // A set sign bit with zero magnitude reads as plain 0.
    QTest::newRow("plain negative zero") << false << QByteArray::fromHex("0080") << QList<int>{0};
    QTest::newRow("plain largest magnitudes")
        << false << QByteArray::fromHex("FF7FFFFF") << QList<int>{32767, -32767};
    // 0A 81 has magnitude 0x010A = 266 with the sign set, so -266.
    QTest::newRow("plain three channels") << false
                                          << QByteArray::fromHex("EB00"
                                                                 "3200"
                                                                 "0A81")
                                          << QList<int>{235, 50, -266};
    // Time-stamped values put the high byte first: 80 05 is -5.
    QTest::newRow("time-stamped 80 05") << true << head + QByteArray::fromHex("8005") << QList<int>{-5};
    QTest::newRow("time-stamped two channels") << true
                                               << head + QByteArray::fromHex("00EB"
                                                                             "8032")
                                               << QList<int>{235, -50};
}

void TestDownloadCodec::channelValues() {
    QFETCH(bool, stamped);
    QFETCH(QByteArray, record);
    QFETCH(QList<int>, values);
    const int n = int(values.size());
    auto store = std::make_unique<HistoryStore>();
    // The record size is the row's record length, so one record fills the one packet.
    startDownload(*store, 1, int(record.size()), 1, 1);
    const PacketStoreResult r =
        storeDownloadPacket(*store, decodeDownloadPacket(packetFrame(0, record)), loggerStatus(n, stamped));
    QVERIFY(r.taken);
    QCOMPARE(r.stored, 1);
    for (int k = 0; k < n; ++k)
        QCOMPARE(store->values[0][k], values[k]);
}

void TestDownloadCodec::stamps_data() {
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<RecordStamp>("stamp");
    QTest::newRow("0 s") << QByteArray::fromHex("00000000") << RecordStamp{12, 1, 1, 0, 0, 0};
    // Stamps count seconds from the first row's stamp, high byte first.
    QTest::newRow("60 s, high byte first")
        << QByteArray::fromHex("0000003C") << RecordStamp{12, 1, 1, 0, 1, 0};
    // 0x004DC880 is 5097600 s, exactly 59 days, which lands on day 29 of month 2 in year 12.
    QTest::newRow("leap day") << QByteArray::fromHex("004DC880") << RecordStamp{12, 2, 29, 0, 0, 0};
    QTest::newRow("last second of 2012")
        << QByteArray::fromHex("01E284FF") << RecordStamp{12, 12, 31, 23, 59, 59};
    QTest::newRow("first second of 2013")
        << QByteArray::fromHex("01E28500") << RecordStamp{13, 1, 1, 0, 0, 0};
    QTest::newRow("largest, year kept mod 100")
        << QByteArray::fromHex("FFFFFFFF") << RecordStamp{48, 2, 7, 6, 28, 15};
}

void TestDownloadCodec::stamps() {
    QFETCH(QByteArray, wire);
    QFETCH(RecordStamp, stamp);
    auto store = std::make_unique<HistoryStore>();
    startDownload(*store, 1, 15, 1, 1);
    // After the four stamp bytes come nine zero bytes and 00 01, read high byte first as 1: 15
    // bytes, the size set above.
    const QByteArray record = wire + QByteArray(9, '\0') + QByteArray::fromHex("0001");
    QVERIFY(storeDownloadPacket(*store, decodeDownloadPacket(packetFrame(0, record)), loggerStatus(1, true))
                .taken);
    QCOMPARE(store->stamps[0], stamp);
    QCOMPARE(store->values[0][0], 1);
}

void TestDownloadCodec::packetPlacement_data() {
    QTest::addColumn<int>("count");       // downloadCount
    QTest::addColumn<int>("perPacket");   // recordsPerPacket
    QTest::addColumn<int>("packet");      // its number
    QTest::addColumn<int>("records");     // records carried
    QTest::addColumn<int>("lengthField"); // -1: the true one
    QTest::addColumn<int>("first");       // index of the first record stored
    QTest::addColumn<int>("stored");

    // The first record stored is the packet number times recordsPerPacket, and nothing past
    // downloadCount is stored. Packet 2 of 10 records at 4 each starts at 8 and stores 2.
    QTest::newRow("first packet") << 10 << 4 << 0 << 4 << -1 << 0 << 4;
    QTest::newRow("second packet") << 10 << 4 << 1 << 4 << -1 << 4 << 4;
    QTest::newRow("short last packet") << 10 << 4 << 2 << 2 << -1 << 8 << 2;
    // Packet 2 at 50000 per packet starts at index 100000, the store's last record.
    QTest::newRow("last record of the store") << HistoryCapacity << 50000 << 2 << 1 << -1 << 100000 << 1;
    // L - 4 = 9 bytes with two-byte records: four whole records, the odd byte is no record.
    QTest::newRow("odd byte after the records") << 10 << 4 << 0 << 4 << 13 << 0 << 4;
}

void TestDownloadCodec::packetPlacement() {
    QFETCH(int, count);
    QFETCH(int, perPacket);
    QFETCH(int, packet);
    QFETCH(int, records);
    QFETCH(int, lengthField);
    QFETCH(int, first);
    QFETCH(int, stored);

    auto store = std::make_unique<HistoryStore>();
    markUntouched(*store);
    // 100 packets keeps each row's packet number inside the announced count.
    startDownload(*store, count, 2, perPacket, 100);
    store->nextPacket = packet;
    QByteArray bytes;
    for (int i = 0; i < records; ++i) {
        // Record i holds 100 + i, so each stored value shows which record landed where.
        bytes += char(100 + i);
        bytes += char(0);
    }
    const PacketStoreResult r = storeDownloadPacket(
        *store, decodeDownloadPacket(packetFrame(packet, bytes, lengthField)), loggerStatus(1, false));
    QVERIFY(r.taken);
    QCOMPARE(r.stored, stored);
    for (int i = 0; i < stored; ++i)
        QCOMPARE(store->values[first + i][0], 100 + i);
    // Whatever was not stored is as it was, at both ends of the store.
    for (int i = 0; i < 8; ++i)
        if (i < first || i >= first + stored)
            QCOMPARE(store->values[i][0], Untouched);
    // Skipped when the stored run reaches the store's last record, as in the last-record row.
    if (first + stored < HistoryCapacity)
        QCOMPARE(store->values[HistoryCapacity - 1][0], Untouched);
}

void TestDownloadCodec::packetsShortOrLong_data() {
    // A packet that does not carry exactly the records due at its place is taken like one with a
    // bad sum: a hole would show the download before, extra records are no part of this one.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("perPacket");
    QTest::addColumn<int>("packet");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("lengthField"); // -1: the true one
    QTest::newRow("full packet one short") << 10 << 4 << 0 << 3 << -1;
    QTest::newRow("last packet one short") << 10 << 4 << 2 << 1 << -1;
    QTest::newRow("last packet one too many") << 10 << 4 << 2 << 3 << -1;
    QTest::newRow("past the announced count") << 6 << 4 << 1 << 4 << -1;
    // Packet 2 may hold only the store's final record, so three are refused.
    QTest::newRow("past the store") << HistoryCapacity << 50000 << 2 << 3 << -1;
    // Three records arrived, but the field claims four: 12 - 4 = 8 record bytes.
    QTest::newRow("length field claims more than arrived") << 10 << 4 << 0 << 3 << 12;
    QTest::newRow("length field one byte short of the last record") << 10 << 4 << 0 << 4 << 11;
    // A field below 4 would leave a negative count of record bytes.
    QTest::newRow("length field below 4") << 10 << 4 << 0 << 4 << 3;
    QTest::newRow("empty packet") << 10 << 4 << 1 << 0 << -1;
}

void TestDownloadCodec::packetsShortOrLong() {
    QFETCH(int, count);
    QFETCH(int, perPacket);
    QFETCH(int, packet);
    QFETCH(int, records);
    QFETCH(int, lengthField);
    auto store = std::make_unique<HistoryStore>();
    markUntouched(*store);
    // The packet count matches the records here (ceiling of count over perPacket), so only the
    // packet's own contents are wrong.
    startDownload(*store, count, 2, perPacket, (count + perPacket - 1) / perPacket);
    store->nextPacket = packet;
    const PacketStoreResult r = storeDownloadPacket(
        *store, decodeDownloadPacket(packetFrame(packet, QByteArray(2 * records, '\x05'), lengthField)),
        loggerStatus(1, false));
    QVERIFY(!r.taken);
    QVERIFY(!r.last);
    QCOMPARE(r.stored, 0);
    for (int i = 0; i < 8; ++i)
        QCOMPARE(store->values[i][0], Untouched);
    QCOMPARE(store->values[HistoryCapacity - 1][0], Untouched);
    // nextPacket stays on the refused packet.
    QCOMPARE(store->nextPacket, packet);
}

void TestDownloadCodec::packetsNotTaken_data() {
    QTest::addColumn<int>("expected"); // nextPacket
    QTest::addColumn<int>("recordSize");
    QTest::addColumn<int>("packet");

    // Only the packet equal to nextPacket is taken; earlier and later numbers are refused alike.
    QTest::newRow("repeated earlier packet") << 3 << 2 << 2;
    QTest::newRow("packet from ahead") << 3 << 2 << 4;
    // Without a record size, even the expected packet 0 is refused.
    QTest::newRow("no record size") << 0 << 0 << 0;
}

void TestDownloadCodec::packetsNotTaken() {
    QFETCH(int, expected);
    QFETCH(int, recordSize);
    QFETCH(int, packet);
    auto store = std::make_unique<HistoryStore>();
    markUntouched(*store);
    // Eight records at two per packet in four packets; the payload carries two records, the full
    // count due in any of them.
    startDownload(*store, 8, recordSize, 2, 4);
    store->nextPacket = expected;
    const PacketStoreResult r = storeDownloadPacket(
        *store, decodeDownloadPacket(packetFrame(packet, QByteArray::fromHex("01000200"))),
        loggerStatus(1, false));
    QVERIFY(!r.taken);
    QVERIFY(!r.last);
    QCOMPARE(r.stored, 0);
    for (int i = 0; i < 8; ++i)
        QCOMPARE(store->values[i][0], Untouched);
    QCOMPARE(store->nextPacket, expected);
}

void TestDownloadCodec::lastPacket() {
    auto store = std::make_unique<HistoryStore>();
    const DeviceStatus status = loggerStatus(1, false);
    // One record in one packet: packet 0 is the last.
    startDownload(*store, 1, 2, 10, 1);
    QVERIFY(
        storeDownloadPacket(*store, decodeDownloadPacket(packetFrame(0, QByteArray::fromHex("0700"))), status)
            .last);

    startDownload(*store, 15, 2, 10, 2);
    // 15 records at 10 per packet: packet 0 with ten records is not the last, and packet 1 with
    // five is.
    QVERIFY(!storeDownloadPacket(*store, decodeDownloadPacket(packetFrame(0, QByteArray(20, '\0'))), status)
                 .last);
    // Set here so the second packet is the expected one, whatever the first call did to
    // nextPacket.
    store->nextPacket = 1;
    QVERIFY(
        storeDownloadPacket(*store, decodeDownloadPacket(packetFrame(1, QByteArray(10, '\0'))), status).last);
}

void TestDownloadCodec::recordReadsStayInsideRecord() {
    // Two channels announced but records of one channel's size (a status that changed after
    // the announcement): the second channel must not read the next record's bytes.
    auto store = std::make_unique<HistoryStore>();
    startDownload(*store, 2, 2, 2, 1);
    const PacketStoreResult r =
        storeDownloadPacket(*store, decodeDownloadPacket(packetFrame(0, QByteArray::fromHex("05000600"))),
                            loggerStatus(2, false));
    // Both two-byte records are stored, each filling channel 0; channel 1 stays 0 instead of
    // reading the next record.
    QCOMPARE(r.stored, 2);
    QCOMPARE(store->values[0][0], 5);
    QCOMPARE(store->values[0][1], 0);
    QCOMPARE(store->values[1][0], 6);
    QCOMPARE(store->values[1][1], 0);
}

QTEST_APPLESS_MAIN(TestDownloadCodec)
#include "test_download_codec.moc"
