/*
 * Tests the decoding of GPRS upload packets and how the decoded records become table text. The
 * helper packet builds a byte-exact upload from Rec values. aDecodeGprsPacket parses that upload
 * into records, which gprsHeader, gprsRow and appendGprsUpload turn into header and row strings or
 * table cells. The cases cover coordinate arithmetic, the two position formats, the checksum rule
 * and input that is not a packet. They also cover counts larger than the bytes that follow,
 * malformed stamps that end decoding, and where uploaded rows land in an existing
 * HistoryTableModel.
 */
#include "history/gprs_log.h"
#include "history/gprs_table.h"
#include "history/history_decoding.h"

#include <QtTest>

namespace {

// One record as the packet carries it. The defaults make a valid record, and each test overrides
// only the fields it checks.
struct Rec {
    // Six bytes read as two-digit year, month, day, hour, minute and second, giving
    // 2024-12-31_23:59:58 in the rows below.
    QByteArray stamp = QByteArray::fromHex("241231235958");
    int battery = 87, power = 1;
    // In format 1 the first four bytes are longitude and the next four latitude: 0x78 is 120
    // degrees and 0x01E240 is 123456 millionths; 0x1E is 30 and 0x00100F is 4111, hence 30.004111.
    QByteArray position = QByteArray::fromHex("7801E240"
                                              "1E00100F"); // 120.123456, 30.004111
    int satellites = 9;
    QList<int> values;
};

// Appends v big-endian as sign and magnitude: a negative value sets the top bit over its
// magnitude, so -5 becomes 0x8005 and -32766 becomes 0xFFFE.
void s16(QByteArray& b, int v) {
    const int raw = v < 0 ? 0x8000 | -v : v;
    b += char(raw >> 8);
    b += char(raw & 0xFF);
}

// An upload packet with n channels (kind k+1, unit k+1), the given announced record count and records.
QByteArray packet(int format, int n, int announced, const QList<Rec>& records) {
    // Layout: start byte 0x31, twelve filler bytes, the position format byte, nine filler bytes,
    // the channel count, three bytes per channel, the announced count, the records, end byte 0x32
    // and a checksum.
    QByteArray b;
    b += char(0x31);
    b += QByteArray(12, 'x');
    b += char(format);
    b += QByteArray(9, 'y');
    b += char(n);
    for (int k = 0; k < n; ++k) {
        b += char(k + 1);
        b += char(k + 1);
        b += char(0);
    }
    // The announced count goes through s16, so a negative count such as -3 is sent as 0x8003.
    s16(b, announced);
    for (const Rec& r : records) {
        b += r.stamp;
        b += char(r.battery);
        b += char(r.power);
        b += r.position;
        b += char(r.satellites);
        // A channel a record gives no value for is sent as 0, so every record has the same length.
        for (int k = 0; k < n; ++k)
            s16(b, k < r.values.size() ? r.values[k] : 0);
    }
    b += char(0x32);
    // The checksum is the byte sum of everything before it, end byte included, modulo 256.
    quint8 sum = 0;
    for (char c : b)
        sum = quint8(sum + quint8(c));
    b += char(sum);
    return b;
}

} // namespace

class TestGprsLog : public QObject {
    Q_OBJECT
private slots:
    void coordinates_data();
    void coordinates();
    void rowsInBothFormats();
    void uploadSum_data();
    void uploadSum();
    void notAPacket();
    void countsThatDoNotFit_data();
    void countsThatDoNotFit();
    void badTimeStopsAfterEarlierRecords();
    void uploadsEnterTable_data();
    void uploadsEnterTable();
};

// Each row splits a coordinate into whole degrees, a 16-bit high word and a low byte. The fraction
// is the high word without its top bit, shifted up eight bits, plus low, in millionths. The top
// bit of high makes the whole value negative, even with 0 degrees.
void TestGprsLog::coordinates_data() {
    QTest::addColumn<int>("degrees");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    QTest::addColumn<QString>("text");
    QTest::newRow("east") << 120 << 0x01E2 << 0x40 << "120.123456";
    QTest::newRow("west") << 120 << 0x81E2 << 0x40 << "-120.123456";
    QTest::newRow("low byte only") << 30 << 0 << 5 << "30.000005";
    QTest::newRow("negative zero high") << 0 << 0x8000 << 5 << "-5e-06";
}

void TestGprsLog::coordinates() {
    QFETCH(int, degrees);
    QFETCH(int, high);
    QFETCH(int, low);
    QFETCH(QString, text);
    QCOMPARE(QString::number(gprsCoordinate(degrees, quint16(high), low), 'g', 15), text);
}

void TestGprsLog::rowsInBothFormats() {
    DeviceStatus status;
    // Channel 1 has decimals code 2, one decimal, so 235 reads 23.5; channel 2 has code 1, none,
    // so 60 reads 60.
    status.channels[0].decimalsCode = 2;
    status.channels[1].decimalsCode = 1;
    Rec a;
    // -32766 is sent as 0xFFFE, which the row shows as "null" instead of a number.
    a.values = {235, -32766};
    Rec b;
    // Power 4 leaves the external-power cell empty, where the default 1 gives text.
    b.power = 4;
    // Format 2 reads these as two unsigned 16-bit words: 0x81E2 is LAC 33250 and 0xC0DE is CID
    // 49374, with no sign taken from the top bit.
    b.position = QByteArray::fromHex("81E2C0DE"
                                     "00000000");
    b.values = {-5, 60};
    b.stamp = QByteArray::fromHex("250101000000");

    const auto lonLat = aDecodeGprsPacket(packet(1, 2, 2, {a, b}));
    QVERIFY(lonLat);
    QCOMPARE(gprsHeader(*lonLat), (QStringList{"序号", "时间", "电量<%>", "外部电源", "经度", "纬度",
                                               "卫星数", "1温度<℃>", "2湿度<%RH>"}));
    // The number handed to gprsRow fills the first cell, not the record's place in the packet.
    QCOMPARE(gprsRow(*lonLat, lonLat->records[0], 1, status),
             (QStringList{"1", "2024-12-31_23:59:58", "87", "有电", "120.123456", "30.004111", "9", "23.5",
                          "null"}));

    // The same records with format byte 2 turn the two position columns into LAC and CID.
    const auto cell = aDecodeGprsPacket(packet(2, 2, 2, {a, b}));
    QVERIFY(cell);
    QCOMPARE(gprsHeader(*cell).mid(4, 2), (QStringList{"LAC", "CID"}));
    QCOMPARE(gprsRow(*cell, cell->records[1], 2, status),
             (QStringList{"2", "2025-01-01_00:00:00", "87", "", "33250", "49374", "9", "-0.5", "60"}));

    // Zero records still decode, and the header has seven fixed columns plus one per channel, 7 +
    // 3 = 10.
    const auto empty = aDecodeGprsPacket(packet(1, 3, 0, {}));
    QVERIFY(empty);
    QCOMPARE(empty->records.size(), 0);
    QCOMPARE(gprsHeader(*empty).size(), 10);
}

// The last byte must equal the sum of the others modulo 256; a single byte has nothing to sum and
// is refused.
void TestGprsLog::uploadSum_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("decoded");
    QTest::newRow("01 02 03 06: sum matches") << QByteArray::fromHex("01020306") << true;
    QTest::newRow("01 02 03 07: only logged") << QByteArray::fromHex("01020307") << false;
    QTest::newRow("single byte") << QByteArray::fromHex("00") << false;
    // 0xFF + 0x02 = 0x101, whose low byte 0x01 matches the last byte.
    QTest::newRow("sum wraps") << QByteArray::fromHex("FF0201") << true;
}

void TestGprsLog::uploadSum() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, decoded);
    QCOMPARE(hasGprsUploadSum(bytes), decoded);
}

void TestGprsLog::notAPacket() {
    QByteArray p = packet(1, 1, 0, {});
    QVERIFY(aDecodeGprsPacket(p));
    // Changing the start byte also changes the sum by one, so the checksum no longer matches
    // either.
    p[0] = 0x30;
    QVERIFY(!aDecodeGprsPacket(p));
    // These bytes pass the checksum yet lack the start byte and layout of a packet.
    QVERIFY(!aDecodeGprsPacket(QByteArray::fromHex("01020306")));
    QVERIFY(!aDecodeGprsPacket(QByteArray::fromHex("06")));
    QVERIFY(!aDecodeGprsPacket(QByteArray()));
}

// Each row gives the channel and announced counts written into the packet and the records actually
// sent. It also gives the record and channel counts the decoder must report.
void TestGprsLog::countsThatDoNotFit_data() {
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("announced");
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("decoded");
    QTest::addColumn<int>("shownChannels");
    QTest::newRow("exact") << 2 << 3 << 3 << 3 << 2;
    // Decoding stops at the end of the bytes instead of trusting the announced 1000.
    QTest::newRow("announces more than sent") << 2 << 1000 << 2 << 2 << 2;
    // -3 goes out as 0x8003 and yields no records.
    QTest::newRow("negative count") << 2 << -3 << 2 << 0 << 2;
    // All nine channels are read, but channelCount keeps only eight.
    QTest::newRow("nine channels, eight shown") << 9 << 1 << 1 << 1 << 8;
    // 255 channels take 765 bytes of descriptions; with no records sent the packet still decodes,
    // to no records and eight channels.
    QTest::newRow("255 channels, short packet") << 255 << 5 << 0 << 0 << 8;
}

void TestGprsLog::countsThatDoNotFit() {
    QFETCH(int, channels);
    QFETCH(int, announced);
    QFETCH(int, sent);
    QFETCH(int, decoded);
    QFETCH(int, shownChannels);
    Rec r;
    r.values = QList<int>(channels, 7);
    const QByteArray full = packet(1, channels, announced, QList<Rec>(sent, r));
    // The bytes after the packet must never be read.
    const QByteArray backing = full + QByteArray(4096, '\x11');
    // The view ends at the packet's own size; the 0x11 bytes behind it in the same buffer would
    // show up as records or values if the decoder read past the view.
    const auto p = aDecodeGprsPacket(QByteArrayView(backing.constData(), full.size()));
    QVERIFY(p);
    QCOMPARE(p->records.size(), decoded);
    QCOMPARE(p->channelCount, shownChannels);
    // Every sent value is 7, so the last kept channel must read 7 in each decoded record.
    for (const GprsRecord& rec : p->records)
        QCOMPARE(rec.values[shownChannels - 1], 7);
}

// 0x1A is not a BCD digit, and 2024-02-30 is not a date.
void TestGprsLog::badTimeStopsAfterEarlierRecords() {
    Rec good;
    Rec badBcd;
    badBcd.stamp = QByteArray::fromHex("2412311A5958");
    Rec badDate;
    badDate.stamp = QByteArray::fromHex("240230120000");
    // The third record is valid, yet decoding stops at the second: only the first is kept and
    // errorText is set.
    auto p = aDecodeGprsPacket(packet(1, 1, 3, {good, badBcd, good}));
    QCOMPARE(p->records.size(), 1);
    QVERIFY(!p->errorText.isEmpty());
    p = aDecodeGprsPacket(packet(1, 1, 2, {good, badDate}));
    QCOMPARE(p->records.size(), 1);
    QVERIFY(!p->errorText.isEmpty());
}

// How an upload of two one-channel records lands in tables of different sizes: row 0 takes the
// upload's header, the records go below the rows already there, numbered on from them.
void TestGprsLog::uploadsEnterTable_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("firstNumber"); // shown in the first appended record's first cell
    QTest::addColumn<bool>("download");   // the rows are a download of rows - 1 records
    // In each row the first appended number is one less than the row it lands in. With 5 rows the
    // upload fills rows 5 and 6 as numbers 4 and 5; an empty table gets a header at row 0, then
    // numbers 0 and 1 at rows 1 and 2.
    QTest::newRow("empty table: a header row is made") << 0 << 0 << 0 << false;
    QTest::newRow("start-up table: header and one empty row") << 2 << 10 << 1 << false;
    QTest::newRow("after an earlier upload of three") << 5 << 8 << 4 << false;
    QTest::newRow("after a download of four records") << 5 << 3 << 4 << true;
}

void TestGprsLog::uploadsEnterTable() {
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, firstNumber);
    QFETCH(bool, download);
    HistoryTableModel table;
    table.resize(rows, columns);
    DeviceStatus logger;
    logger.startTime = {24, 12, 31, 0, 0, 0};
    logger.recordInterval = 60;
    logger.capacity = 1000;
    logger.channelCount = 1;
    if (download) {
        // Start 2024-12-31 00:00:00 and a 60 s interval put record 1 at 00:01:00. Value 215 sits
        // at record index 2, which is table row 3.
        auto store = std::make_unique<HistoryStore>();
        store->downloadCount = store->recordedTotal = rows - 1;
        store->values[2][0] = 215;
        table.setCells(decodeHistory(*store, logger).cells);
        // The download fills exactly a header and four records across number, time and one channel
        // column.
        QCOMPARE(table.rowCount(), rows);
        QCOMPARE(table.columnCount(), columns);
    }
    // Marks an existing row so the test can see that only row 0 is rewritten.
    if (rows > 1)
        table.setText(1, 0, QStringLiteral("kept"));
    Rec a, b;
    a.values = {11};
    b.values = {12};
    const auto decoded = aDecodeGprsPacket(packet(1, 1, 2, {a, b}));
    QVERIFY(decoded);
    // A default DeviceStatus is passed: only numbering, header and placement are checked, not the
    // channel values.
    const int last = appendGprsUpload(table, *decoded, DeviceStatus{});
    // An empty table first gets a header row, so the records start at row 1.
    const int before = qMax(rows, 1);
    QCOMPARE(table.rowCount(), before + 2);
    // The return value is the index of the last appended row.
    QCOMPARE(last, before + 1);
    // The starting widths of 10, 8 and 3 all end at 8.
    QCOMPARE(table.columnCount(), 8); // seven fixed columns and one channel
    QCOMPARE(table.text(0, 0), QStringLiteral("序号"));
    QCOMPARE(table.text(0, 7), QStringLiteral("1温度<℃>"));
    QCOMPARE(table.text(before, 0), QString::number(firstNumber));
    QCOMPARE(table.text(before + 1, 0), QString::number(firstNumber + 1));
    if (rows > 1)
        QCOMPARE(table.text(1, 0), QStringLiteral("kept"));
    if (download) {
        // The download's cells stay below the upload's header.
        QCOMPARE(table.text(1, 1), QStringLiteral("2024-12-31_00:01:00"));
        QCOMPARE(table.text(3, 2), QStringLiteral("21.5"));
        // Column 3 did not exist in the three-column download and stays empty after the table
        // widens.
        QCOMPARE(table.text(3, 3), QString());
    }
}

QTEST_APPLESS_MAIN(TestGprsLog)
#include "test_gprs_log.moc"
