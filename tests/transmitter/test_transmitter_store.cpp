// How a transmitter's download enters the history store: which announcements are taken, and
// which packets, and where their records go.

#include "transmitter/transmitter_store.h"

#include <QtTest>

#include <memory>

// Data-driven tests check which download announcements storeTransmitterInfo accepts into a fresh
// HistoryStore, and which packets storeTransmitterPacket then takes and where their records land.
// A sentinel is planted in store cells first, so a refusal can be seen to write nothing. Packet
// cases first accept a five-record announcement and set nextPacket. The record helper builds the
// packet bytes they feed in. Registering the type lets TransmitterDownloadInfo be a QTest data
// column.
Q_DECLARE_METATYPE(TransmitterDownloadInfo)

class TestTransmitterStore : public QObject {
    Q_OBJECT
private slots:
    void announcements_data();
    void announcements();
    void packets_data();
    void packets();
};

namespace {

// Sentinel put into store cells so a test can tell whether the code under test wrote them.
constexpr qint32 Untouched = 4242;

DeviceStatus transmitterStatus(int channels) {
    DeviceStatus s;
    s.channelCount = channels;
    s.startTimeUnset = 1;
    s.firmwareNumberText = QStringLiteral("140");
    return s;
}

// Layout 0 with two channels: six BCD bytes of time, then the values high byte first, sign and
// magnitude.
QByteArray record(int minute, int first, int second) {
    // The fixed BCD time is 24 03 05 08 00 09, and byte 4 becomes the minute: minute 12 gives
    // (1<<4)|2 = 0x12, and minute 1 gives 0x01.
    QByteArray r = QByteArray::fromHex("240305080009");
    r[4] = char(((minute / 10) << 4) | (minute % 10));
    for (int v : {first, second}) {
        // Sign and magnitude: -5 becomes 0x8005, sent as 0x80 0x05, and 235 becomes 0x00 0xEB, so
        // each record is 6 + 4 = 10 bytes.
        const int word = v < 0 ? 0x8000 | -v : v;
        r += char(word >> 8);
        r += char(word & 0xFF);
    }
    return r;
}

} // namespace

void TestTransmitterStore::announcements_data() {
    QTest::addColumn<TransmitterDownloadInfo>("info");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("layout");
    // Fields go packetCount, downloadCount, recordSize, recordsPerPacket, channels. Here 70
    // records at 31 a packet need ceil(70/31) = 3 packets, which matches.
    QTest::newRow("layout 1, three packets") << TransmitterDownloadInfo{3, 70, 8, 31, 2} << QString() << 1;
    QTest::newRow("layout 2") << TransmitterDownloadInfo{3, 30, 21, 12, 2} << QString() << 2;
    QTest::newRow("nothing recorded") << TransmitterDownloadInfo{0, 0, 0, 0, 0} << QString() << 0;
    // Refused only for its record count; the packet arithmetic is not what fails here.
    QTest::newRow("more than the store holds")
        << TransmitterDownloadInfo{32767, 100002, 8, 31, 2}
        << QStringLiteral("仪器要下载100002条记录，超过本软件最多能保存的100001条，已取消下载。") << 0;
    // 70 records at 31 a packet need 3 packets, but only 2 are announced.
    QTest::newRow("packets that do not carry the records")
        << TransmitterDownloadInfo{2, 70, 8, 31, 2}
        << QStringLiteral("仪器报告70条记录、每包31条，应分3包，却报告2包，数据包与记录数不符，已取消下载。")
        << 0;
}

void TestTransmitterStore::announcements() {
    QFETCH(TransmitterDownloadInfo, info);
    QFETCH(QString, refusal);
    QFETCH(int, layout);
    auto store = std::make_unique<HistoryStore>();
    store->downloadCount = 80;
    store->recordedTotal = 99;
    store->values[0][0] = Untouched;
    const DownloadInfoResult r = storeTransmitterInfo(*store, info, transmitterStatus(2));
    // An empty refusal column means the row expects acceptance.
    QCOMPARE(r.accepted, refusal.isEmpty());
    QCOMPARE(r.refusal, refusal);
    // Holds in every row, accepted or not: the announcement never touches recordedTotal.
    QCOMPARE(store->recordedTotal, 99);
    if (!r.accepted) {
        // The store keeps what the download before left.
        QCOMPARE(store->downloadCount, 80);
        QCOMPARE(store->values[0][0], Untouched);
        return;
    }
    QCOMPARE(store->packetCount, info.packetCount);
    QCOMPARE(store->downloadCount, qint32(info.downloadCount));
    QCOMPARE(store->recordSize, info.recordSize);
    QCOMPARE(store->recordsPerPacket, info.recordsPerPacket);
    QCOMPARE(store->transmitterChannels, info.channels);
    QCOMPARE(store->transmitterLayout, layout);
    // What the download will fill starts from zero.
    QCOMPARE(store->values[0][0], info.downloadCount > 0 ? 0 : Untouched);
}

void TestTransmitterStore::packets_data() {
    // Set into nextPacket before the call, and still expected there after it, taken or not.
    QTest::addColumn<int>("expected"); // nextPacket
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("byteCount");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("last");
    QTest::addColumn<int>("firstIndex"); // where the packet's first record lands
    // Five records of 10 bytes, two in a packet: packets 0 and 1 full, packet 2 holds one.
    const QByteArray two = record(1, 235, -5) + record(2, 10, 20);
    // byteCount is records × 10 + 2: 22 for two records, 12 for one. A packet's first record lands
    // at number × 2.
    QTest::newRow("first packet") << 0 << 0 << 22 << two << true << false << 0;
    QTest::newRow("middle packet") << 1 << 1 << 22 << two << true << false << 2;
    QTest::newRow("short last packet") << 2 << 2 << 12 << two.left(10) << true << true << 4;
    // Packet 0 arrives while packet 1 is expected, so it is refused.
    QTest::newRow("repeated earlier packet") << 1 << 0 << 22 << two << false << false << 0;
    // A packet that is not the last must carry two records, and 12 bytes claim only one.
    QTest::newRow("byte count claims one record") << 0 << 0 << 12 << two << false << false << 0;
    QTest::newRow("bytes cut short") << 0 << 0 << 22 << two.left(19) << false << false << 0;
    // Records 0–3 are already stored, so one remains, and the packet's two do not fit.
    QTest::newRow("last packet with a record too many") << 2 << 2 << 22 << two << false << false << 4;
}

void TestTransmitterStore::packets() {
    QFETCH(int, expected);
    QFETCH(int, number);
    QFETCH(int, byteCount);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, taken);
    QFETCH(bool, last);
    QFETCH(int, firstIndex);
    auto store = std::make_unique<HistoryStore>();
    const DeviceStatus status = transmitterStatus(2);
    // Three packets, five records of 10 bytes, two a packet, two channels.
    QVERIFY(storeTransmitterInfo(*store, {3, 5, 10, 2, 2}, status).accepted);
    store->values[size_t(firstIndex)][0] = Untouched;
    store->nextPacket = expected;

    const PacketStoreResult r =
        storeTransmitterPacket(*store, {byteCount, number, bytes}, status, QDate(2024, 6, 1));
    QCOMPARE(r.taken, taken);
    QCOMPARE(r.last, last);
    QCOMPARE(store->nextPacket, expected);
    const auto& row = store->values[size_t(firstIndex)];
    if (!taken) {
        QCOMPARE(row[0], Untouched);
        return;
    }
    QCOMPARE(r.stored, last ? 1 : 2);
    QCOMPARE(row[0], 235);
    QCOMPARE(row[1], -5);
    // The stamp comes from the packet's first record, minute 1.
    QVERIFY(store->stamps[size_t(firstIndex)] == (RecordStamp{24, 3, 5, 8, 1, 9}));
    if (!last)
        QCOMPARE(store->values[size_t(firstIndex) + 1][1], 20);
}

QTEST_GUILESS_MAIN(TestTransmitterStore)
#include "test_transmitter_store.moc"
