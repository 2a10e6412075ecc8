// Transmitter requests and the decoding of their answers, from worked examples.

#include "codec/checksums.h"
#include "codec/field_readers.h"
#include "transmitter/transmitter_records.h"
#include "transmitter/transmitter_requests.h"
#include "transmitter/transmitter_responses.h"

#include <QtTest>

using Stamp = RecordStamp;
// Lets RecordStamp and TransmitterDownloadInfo serve as table columns read with QFETCH.
Q_DECLARE_METATYPE(RecordStamp)
Q_DECLARE_METATYPE(TransmitterDownloadInfo)

class TestTransmitterCodec : public QObject {
    Q_OBJECT
private slots:
    void requests_data();
    void requests();
    void envelope_data();
    void envelope();
    void intervalItems_data();
    void intervalItems();
    void exceptionAnswers_data();
    void exceptionAnswers();
    void liveValues_data();
    void liveValues();
    void readBacks();
    void layouts_data();
    void layouts();
    void layout1Stamps_data();
    void layout1Stamps();
    void records_data();
    void records();
    void packetRecordCount_data();
    void packetRecordCount();
    void downloadRefusals_data();
    void downloadRefusals();
};

namespace {

// Spaces are removed first, so table strings can be written in spaced pairs.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// An answer with its CRC appended, as the transmitter sends it.
QByteArray answer(const QByteArray& body) {
    // The CRC of the body is appended low byte first, the same order envelope checks on built
    // requests.
    const quint16 c = crc16(body);
    return body + char(c & 0xFF) + char(c >> 8);
}

QDateTime at(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

} // namespace

// Each request is address, function, a register number high byte first, any data, then a CRC low
// byte first. Each row pins the exact bytes.
void TestTransmitterCodec::requests_data() {
    QTest::addColumn<HexText>("built");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("live values") << transmitterLiveValuesRequest(1) << hex("01 03 00 01 00 01 D5 CA");
    // The clock bytes repeat the decimal digits of the two-digit year, month, day, hour, minute
    // and second.
    QTest::newRow("clock 2024-05-07 14:03:09") << transmitterSyncTimeRequest(1, at(2024, 5, 7, 14, 3, 9))
                                               << hex("01 06 00 02 24 05 07 14 03 09 62 C0");
    // -5.0 on a one-decimal channel is -50 steps: 80 32, high byte first.
    QTest::newRow("alarm channel 1, -50 … 255, on")
        << transmitterSetAlarmRequest(1, {1, -50, 255, true}) << hex("01 06 00 03 01 80 32 00 FF 01 B7 E5");
    // Item 17 is 432000 s = 5 × 86400, sent as the four bytes 00 06 97 80, high byte first.
    QTest::newRow("interval 5 days") << transmitterSetIntervalRequest(1, transmitterIntervalSeconds(17))
                                     << hex("01 06 00 04 00 06 97 80 99 96");
    QTest::newRow("download information")
        << transmitterDownloadInfoRequest(1) << hex("01 03 00 05 00 01 94 0B");
    // 258 = 0x0102.
    QTest::newRow("packet 258") << transmitterPacketRequest(1, 258) << hex("01 03 00 06 01 02 25 9A");
    // 100000 = 0x000186A0, in four bytes.
    QTest::newRow("capacity 100000") << transmitterSetCapacityRequest(1, 100000)
                                     << hex("01 06 00 07 00 01 86 A0 61 DF");
    // Clearing and reading parameters carry no data, only the register before the CRC.
    QTest::newRow("clear records") << transmitterClearRecordsRequest(1) << hex("01 06 00 08 E0 1F");
    QTest::newRow("record parameters") << transmitterReadParamsRequest(1) << hex("01 03 00 09 31 DE");
    QTest::newRow("alarm of channel 3") << transmitterReadAlarmRequest(1, 3) << hex("01 03 00 0A 03 5F 25");
    // Only the address byte and the CRC differ from the address-1 row.
    QTest::newRow("live values, address 7")
        << transmitterLiveValuesRequest(7) << hex("07 03 00 01 00 01 D5 AC");
}

void TestTransmitterCodec::requests() {
    QFETCH(HexText, built);
    QFETCH(QByteArray, bytes);
    QCOMPARE(aHexToBytes(built).toHex(' '), bytes.toHex(' '));
}

// For addresses 0, 200 and 255, each builder runs with extreme arguments. Each row gives the
// expected function, register and count of data bytes.
void TestTransmitterCodec::envelope_data() {
    QTest::addColumn<HexText>("built");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("dataBytes");
    const QDateTime now = at(2031, 12, 31, 23, 59, 59);
    for (int a : {0, 200, 255}) {
        const QByteArray tag = "address " + QByteArray::number(a) + ", ";
        QTest::newRow(tag + "live") << transmitterLiveValuesRequest(a) << a << 3 << 1 << 2;
        QTest::newRow(tag + "clock") << transmitterSyncTimeRequest(a, now) << a << 6 << 2 << 6;
        QTest::newRow(tag + "alarm") << transmitterSetAlarmRequest(a, {8, -32767, 32767, false}) << a << 6
                                     << 3 << 6;
        QTest::newRow(tag + "interval") << transmitterSetIntervalRequest(a, 0xFFFFFFFF) << a << 6 << 4 << 4;
        QTest::newRow(tag + "info") << transmitterDownloadInfoRequest(a) << a << 3 << 5 << 2;
        QTest::newRow(tag + "packet") << transmitterPacketRequest(a, 0xFFFF) << a << 3 << 6 << 2;
        QTest::newRow(tag + "capacity") << transmitterSetCapacityRequest(a, 0xFFFFFFFF) << a << 6 << 7 << 4;
        QTest::newRow(tag + "clear") << transmitterClearRecordsRequest(a) << a << 6 << 8 << 0;
        QTest::newRow(tag + "params") << transmitterReadParamsRequest(a) << a << 3 << 9 << 0;
        QTest::newRow(tag + "alarm read") << transmitterReadAlarmRequest(a, 8) << a << 3 << 10 << 1;
    }
}

// The frame must be 4 header bytes, the data and 2 CRC bytes. The register is read high byte first
// from offset 2. The last two bytes, read low byte first, must equal the CRC of everything before
// them.
void TestTransmitterCodec::envelope() {
    QFETCH(HexText, built);
    QFETCH(int, address);
    QFETCH(int, function);
    QFETCH(int, reg);
    QFETCH(int, dataBytes);
    const QByteArray b = aHexToBytes(built);
    QCOMPARE(b.size(), 4 + dataBytes + 2);
    QCOMPARE(int(quint8(b[0])), address);
    QCOMPARE(int(quint8(b[1])), function);
    QCOMPARE(int(aBufU16(b, 2, HighFirst)), reg);
    QCOMPARE(aBufU16(b, b.size() - 2, LowFirst), crc16(QByteArrayView(b).first(b.size() - 2)));
}

// Converts a list item to seconds, then the seconds back to the item the answer would show.
void TestTransmitterCodec::intervalItems_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<quint32>("seconds");
    QTest::addColumn<int>("readBackItem");
    QTest::newRow("2秒") << 0 << 2u << 0;
    QTest::newRow("5天") << 17 << 432000u << 17;
    QTest::newRow("10天") << 18 << 864000u << 18;
    // The blank item sends ten days; the answer then shows "10天".
    QTest::newRow("blank") << TransmitterBlankInterval << 864000u << 18;
    // Index -1 also sends ten days, and 864000 s maps back to item 18, so neither the blank item
    // nor -1 survives the round trip.
    QTest::newRow("none selected") << -1 << 864000u << 18;
}

void TestTransmitterCodec::intervalItems() {
    QFETCH(int, item);
    QFETCH(quint32, seconds);
    QFETCH(int, readBackItem);
    QCOMPARE(transmitterIntervalSeconds(item), seconds);
    QCOMPARE(transmitterIntervalItem(seconds), readBackItem);
}

// An answer whose function byte has its top bit set, as 0x83 and 0x86 do, carries an exception
// code in the next byte. Ordinary 03 and 06 answers give no code, written here as -1.
void TestTransmitterCodec::exceptionAnswers_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("code"); // -1: not an exception
    QTest::newRow("illegal data address") << answer(hex("01 83 02")) << 2;
    QTest::newRow("write refused, device busy") << answer(hex("01 86 06")) << 6;
    QTest::newRow("ordinary read") << answer(hex("01 03 02 00 EB")) << -1;
    QTest::newRow("ordinary write") << answer(hex("01 06 00 08")) << -1;
}

void TestTransmitterCodec::exceptionAnswers() {
    QFETCH(QByteArray, frame);
    QFETCH(int, code);
    QCOMPARE(modbusExceptionCode(frame).value_or(-1), code);
}

void TestTransmitterCodec::liveValues_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("clock"); // empty: not a date and time
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("announced");
    QTest::addColumn<QList<int>>("values");

    // Address 05, function 03, byte count 0x2A and six clock bytes, then "T2405", two zero bytes
    // and "001", which decode as the one serial T2405001.
    const QByteArray head =
        hex("05 03 2A 24 05 07 14 03 09") + QByteArray("T2405") + QByteArray(2, '\0') + QByteArray("001");
    const QByteArray ch0 = hex("01 01 02 00 EB"); // 23.5
    // FF FE has the sign bit set and magnitude 0x7FFE = 32766.
    const QByteArray ch1 = hex("02 02 02 FF FE"); // -32766: no reading
    const QByteArray ch2 = hex("01 01 02 80 32"); // -5.0
    QTest::newRow("two channels") << answer(head + char(2) + ch0 + ch1) << "2024-05-07_14:03:09"
                                  << "T2405001" << 2 << QList<int>{235, -32766};
    // Three announced, the bytes of two: the third would lie in the CRC.
    QTest::newRow("more announced than held") << answer(head + char(3) + ch0 + ch2) << "2024-05-07_14:03:09"
                                              << "T2405001" << 3 << QList<int>{235, -50};
    // Four of the second channel's five bytes are not enough, so only the first channel is
    // decoded.
    QTest::newRow("channel cut short") << answer(head + char(2) + ch0 + ch1.left(4)) << "2024-05-07_14:03:09"
                                       << "T2405001" << 2 << QList<int>{235};
    QByteArray badClock = head;
    // Index 4 is the month byte. 0x13 makes month 13, so clockText gives nothing, while the serial
    // and channels still decode.
    badClock[4] = char(0x13); // month 13
    QTest::newRow("month 13") << answer(badClock + char(1) + ch0) << QString() << "T2405001" << 1
                              << QList<int>{235};
    QByteArray hexDigit = head;
    // Index 8 is the seconds byte, and 0x5A holds a digit above 9, so the clock is rejected.
    hexDigit[8] = char(0x5A);
    QTest::newRow("second 5A") << answer(hexDigit + char(1) + ch0) << QString() << "T2405001" << 1
                               << QList<int>{235};
    // A byte count of 0 gives no clock, no serial, no channels and 0 announced.
    QTest::newRow("header only") << answer(hex("05 03 00")) << QString() << QString() << 0 << QList<int>{};
}

void TestTransmitterCodec::liveValues() {
    QFETCH(QByteArray, frame);
    QFETCH(QString, clock);
    QFETCH(QString, serial);
    QFETCH(int, announced);
    QFETCH(QList<int>, values);
    const LiveValues v = decodeLiveValues(frame);
    QCOMPARE(v.address, 5);
    QCOMPARE(v.clockText().value_or(QString()), clock);
    QCOMPARE(v.serialNumber, serial);
    QCOMPARE(v.announcedChannels, announced);
    QList<int> got;
    for (const LiveChannel& c : v.channels)
        got << c.value;
    QCOMPARE(got, values);
    // Each row's first channel is ch0, whose kind must decode as 1.
    if (!v.channels.isEmpty())
        QCOMPARE(v.channels[0].kind, 1);
}

void TestTransmitterCodec::readBacks() {
    // Record parameters: 1234 taken, capacity 100000, interval 432000 s (5 days).
    const TransmitterParams p =
        decodeTransmitterParams(answer(hex("01 03 0D 00 00 00 04 D2 00 01 86 A0 00 06 97 80")));
    // After the byte count come one byte and three 4-byte fields, high byte first: 0x000004D2 =
    // 1234, 0x000186A0 = 100000 and 0x00069780 = 432000.
    QCOMPARE(p.recordsTaken, 1234u);
    QCOMPARE(p.capacity, 100000u);
    QCOMPARE(p.interval, 432000u);
    // A short answer: what lies in the CRC or beyond reads as 0.
    const TransmitterParams cut = decodeTransmitterParams(answer(hex("01 03 09 00 00 00 04 D2 00 01 86 A0")));
    QCOMPARE(cut.capacity, 100000u);
    // With a byte count of 9, the interval field would start in the CRC, so it reads 0 while
    // capacity still decodes.
    QCOMPARE(cut.interval, 0u);

    // Channel 00 03, then a low limit of 80 32 = -50 in sign and magnitude, a high limit of 01 2C
    // = 300, and 01 for on.
    const TransmitterAlarmReading a = decodeTransmitterAlarm(answer(hex("01 03 07 00 03 80 32 01 2C 01")));
    QCOMPARE(a.channel, 3);
    QCOMPARE(a.low, -50);
    QCOMPARE(a.high, 300);
    QVERIFY(a.on);
    QVERIFY(a.channelValid());
    const TransmitterAlarmReading nine = decodeTransmitterAlarm(answer(hex("01 03 07 00 09 00 00 00 00 02")));
    QVERIFY(!nine.channelValid());
    QVERIFY(!nine.on); // only 1 is on

    // Byte count 0x0A = 10: 00 1A = 26 packets, 00 00 03 20 = 800 records, 0x15 = 21 bytes per
    // record, 00 0C = 12 records per packet, and 2 channels.
    const TransmitterDownloadInfo info =
        decodeTransmitterDownloadInfo(answer(hex("01 03 0A 00 1A 00 00 03 20 15 00 0C 02")));
    QCOMPARE(info.packetCount, 26);
    QCOMPARE(info.downloadCount, 800u);
    QCOMPARE(info.recordSize, 21);
    QCOMPARE(info.recordsPerPacket, 12);
    QCOMPARE(info.channels, 2);
}

// The layout-1 rows all fit 4 bytes plus 2 per channel: 8 for 2 channels, 12 for 4 and 4 for none.
// 21 bytes for 2 channels gives layout 2, and 10 bytes gives layout 0.
void TestTransmitterCodec::layouts_data() {
    QTest::addColumn<int>("recordSize");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("layout");
    QTest::newRow("2 channels, 21 bytes") << 21 << 2 << 2;
    QTest::newRow("2 channels, 8 bytes") << 8 << 2 << 1;
    QTest::newRow("4 channels, 12 bytes") << 12 << 4 << 1;
    QTest::newRow("2 channels, 10 bytes") << 10 << 2 << 0;
    QTest::newRow("no channels, 4 bytes") << 4 << 0 << 1;
}

void TestTransmitterCodec::layouts() {
    QFETCH(int, recordSize);
    QFETCH(int, channels);
    QFETCH(int, layout);
    QCOMPARE(transmitterLayout(recordSize, channels), layout);
}

// The seconds count from the start of 2009 under firmware 114, and from the start of 2012 under
// 115 and 140. Stamps hold the year as two digits.
void TestTransmitterCodec::layout1Stamps_data() {
    QTest::addColumn<quint32>("seconds");
    QTest::addColumn<int>("firmware");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<Stamp>("stamp");
    const QDate plain(2024, 6, 1);
    // From 2009-01-01: 1155 days and 5 s fall on 2012-03-01 00:00:05; 2012 counts as a leap
    // year, so the day goes back one.
    QTest::newRow("firmware 114 in 2012") << 99792005u << 114 << plain << Stamp{12, 2, 29, 0, 0, 5};
    QTest::newRow("firmware 115, epoch 2012") << 0u << 115 << plain << Stamp{12, 1, 1, 0, 0, 0};
    // 86401 s is one day and one second.
    QTest::newRow("firmware 140, a day and a second") << 86401u << 140 << plain << Stamp{12, 1, 2, 0, 0, 1};
    // 3723 s = 1 h 2 min 3 s.
    QTest::newRow("firmware 114, epoch 2009") << 3723u << 114 << plain << Stamp{9, 1, 1, 1, 2, 3};
    // 2016-01-01 from 2009: back one day, into 2015.
    QTest::newRow("firmware 114, 2016-01-01") << 220838400u << 114 << plain << Stamp{15, 12, 31, 0, 0, 0};
    // 2013-01-01 from 2009: not a counted year; but on a PC at 2012-12-31 it is the next year.
    QTest::newRow("firmware 114, 2013, PC on 2012-12-31")
        << 126230400u << 114 << QDate(2012, 12, 31) << Stamp{12, 12, 31, 0, 0, 0};
    QTest::newRow("firmware 114, 2013, PC on 2012-12-30")
        << 126230400u << 114 << QDate(2012, 12, 30) << Stamp{13, 1, 1, 0, 0, 0};
    QTest::newRow("firmware 114, 2013, PC on 2013-12-31")
        << 126230400u << 114 << QDate(2013, 12, 31) << Stamp{13, 1, 1, 0, 0, 0};
    // 126230400 s is 1461 days, 366 + 3 × 365. Counted from 2012, that lands on the first day of
    // 2016, whatever the PC date.
    QTest::newRow("firmware 115 ignores the PC")
        << 126230400u << 115 << QDate(2012, 12, 31) << Stamp{16, 1, 1, 0, 0, 0};
    // The largest 32-bit count under the 2012 start ends in year 48.
    QTest::newRow("largest count") << 0xFFFFFFFFu << 115 << plain << Stamp{48, 2, 7, 6, 28, 15};
}

void TestTransmitterCodec::layout1Stamps() {
    QFETCH(quint32, seconds);
    QFETCH(int, firmware);
    QFETCH(QDate, today);
    QFETCH(Stamp, stamp);
    const Stamp got = layout1Stamp(seconds, firmware, today);
    // On failure, the stamp actually decoded is printed as year-month-day hour:minute:second.
    QVERIFY2(got == stamp, qPrintable(QStringLiteral("%1-%2-%3 %4:%5:%6")
                                          .arg(got.year)
                                          .arg(got.month)
                                          .arg(got.day)
                                          .arg(got.hour)
                                          .arg(got.minute)
                                          .arg(got.second)));
}

// Every row expects eight values, with 0 where the record holds no channel.
void TestTransmitterCodec::records_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("channels");
    QTest::addColumn<Stamp>("stamp");
    QTest::addColumn<QList<int>>("values");
    // Layout 1: seconds and values low byte first.
    QTest::newRow("layout 1") << hex("3D 00 00 00 EB 00 05 80") << 1 << 2 << Stamp{12, 1, 1, 0, 1, 1}
                              << QList<int>{235, -5, 0, 0, 0, 0, 0, 0};
    // Layout 2: 2 channels in 21 bytes; values from byte 6, high byte first, then 11 others.
    QTest::newRow("layout 2") << hex("24 05 07 14 03 09 80 05 02 26") + QByteArray(11, '\x7F') << 2 << 2
                              << Stamp{24, 5, 7, 14, 3, 9} << QList<int>{-5, 550, 0, 0, 0, 0, 0, 0};
    // Month byte 0x1A is not a decimal pair, and the row expects month 1. The values 00 EB and 00
    // 0A read high byte first as 235 and 10.
    QTest::newRow("layout 0, a byte not BCD")
        << hex("24 1A 07 14 03 09 00 EB 00 0A") << 0 << 2 << Stamp{24, 1, 7, 14, 3, 9}
        << QList<int>{235, 10, 0, 0, 0, 0, 0, 0};
    // Fewer bytes than the channels need: the missing ones read as 0, nothing beyond is read.
    QTest::newRow("layout 0, short") << hex("24 05 07 14 03 09 00 EB") << 0 << 3 << Stamp{24, 5, 7, 14, 3, 9}
                                     << QList<int>{235, 0, 0, 0, 0, 0, 0, 0};
    // Ten channels of 01 01 yield only eight values of 0x0101 = 257.
    QTest::newRow("more than eight channels read as eight")
        << hex("00 00 00 00") + QByteArray(20, '\x01') << 1 << 10 << Stamp{12, 1, 1, 0, 0, 0}
        << QList<int>{257, 257, 257, 257, 257, 257, 257, 257};
}

void TestTransmitterCodec::records() {
    QFETCH(QByteArray, record);
    QFETCH(int, layout);
    QFETCH(int, channels);
    QFETCH(Stamp, stamp);
    QFETCH(QList<int>, values);
    // Firmware 140 counts layout-1 seconds from the start of 2012, as the layout 1 row shows.
    const TransmitterRecord r = decodeTransmitterRecord(record, {layout, channels, 140, QDate(2024, 6, 1)});
    QVERIFY(r.stamp == stamp);
    QCOMPARE(QList<int>(r.values.begin(), r.values.end()), values);
}

// After 01 03 come a byte count, a packet number high byte first, and the records. The record
// count is bounded both by the byte count and by the bytes actually present.
void TestTransmitterCodec::packetRecordCount_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("recordSize");
    QTest::addColumn<int>("packet");
    QTest::addColumn<int>("count");
    const QByteArray two = QByteArray(16, '\x11');
    // 0x12 = 18 bytes: 2 for the packet number and 16 for two records of 8.
    QTest::newRow("two records of 8") << answer(hex("01 03 12 00 04") + two) << 8 << 4 << 2;
    // 0xFA = 250 is claimed, but only 16 record bytes came, so the count is 2.
    QTest::newRow("byte count claims more than came") << answer(hex("01 03 FA 00 04") + two) << 8 << 4 << 2;
    // 0x0A = 10 leaves 8 record bytes, one record.
    QTest::newRow("byte count claims fewer") << answer(hex("01 03 0A 00 04") + two) << 8 << 4 << 1;
    // 15 bytes hold one whole record; the partial one is not counted.
    QTest::newRow("a record cut short") << answer(hex("01 03 12 00 04") + two.left(15)) << 8 << 4 << 1;
    // 80 01 reads as packet -1, and the packet holds no records.
    QTest::newRow("negative number") << answer(hex("01 03 02 80 01")) << 8 << -1 << 0;
    QTest::newRow("record size 0") << answer(hex("01 03 12 00 00") + two) << 0 << 0 << 0;
}

void TestTransmitterCodec::packetRecordCount() {
    QFETCH(QByteArray, frame);
    QFETCH(int, recordSize);
    QFETCH(int, packet);
    QFETCH(int, count);
    const TransmitterPacket p = decodeTransmitterPacket(frame);
    QCOMPARE(p.packetNumber, packet);
    QCOMPARE(p.recordCount(recordSize), count);
}

// Each info is packet count, records to download, record size, records per packet and channels,
// checked against a store of 100001 records. An empty refusal means the download goes ahead.
void TestTransmitterCodec::downloadRefusals_data() {
    QTest::addColumn<TransmitterDownloadInfo>("info");
    QTest::addColumn<int>("channelCount");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("fits") << TransmitterDownloadInfo{26, 800, 21, 12, 2} << 2 << QString();
    // All zeros leaves nothing to refuse.
    QTest::newRow("nothing recorded") << TransmitterDownloadInfo{0, 0, 0, 0, 0} << 2 << QString();
    // Exactly 100001 fits; one more is refused.
    QTest::newRow("exactly the store") << TransmitterDownloadInfo{32767, 100001, 8, 31, 2} << 2 << QString();
    QTest::newRow("one more than the store")
        << TransmitterDownloadInfo{32767, 100002, 8, 31, 2} << 2
        << QStringLiteral("仪器要下载100002条记录，超过本软件最多能保存的100001条，已取消下载。");
    QTest::newRow("nine channels") << TransmitterDownloadInfo{1, 10, 22, 10, 9} << 9
                                   << QStringLiteral(
                                          "仪器有9个通道，超过本软件最多能保存的8个通道，已取消下载。");
    // Records reported with no packets, or with none per packet, give the same refusal.
    QTest::newRow("negative packet count")
        << TransmitterDownloadInfo{-1, 10, 8, 10, 2} << 2
        << QStringLiteral("仪器报告10条记录，却没有可下载的数据包，已取消下载。");
    QTest::newRow("no records per packet")
        << TransmitterDownloadInfo{1, 10, 8, 0, 2} << 2
        << QStringLiteral("仪器报告10条记录，却没有可下载的数据包，已取消下载。");
    QTest::newRow("records of 0 bytes")
        << TransmitterDownloadInfo{1, 10, 0, 10, 2} << 2
        << QStringLiteral("仪器报告每条记录为0字节，无法读出记录，已取消下载。");
    // Layout 1 for a 1-channel transmitter, but the instrument reports 3 channels: 10 bytes needed.
    QTest::newRow("records too short for the channels")
        << TransmitterDownloadInfo{1, 10, 6, 10, 1} << 3
        << QStringLiteral("仪器报告每条记录为6字节，少于3个通道所需的10字节，已取消下载。");
}

void TestTransmitterCodec::downloadRefusals() {
    QFETCH(TransmitterDownloadInfo, info);
    QFETCH(int, channelCount);
    QFETCH(QString, refusal);
    QCOMPARE(transmitterDownloadRefusal(info, channelCount, 100001), refusal);
}

// Only codec functions run, so no application object is made.
QTEST_APPLESS_MAIN(TestTransmitterCodec)
#include "test_transmitter_codec.moc"
