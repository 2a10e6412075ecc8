/*
 * Checks the receiver commands: frequency and parameter frames built from selector indexes and
 * typed card counts, the refusal of card counts that cannot be sent, and the decoding of the
 * receiver's parameter answer. Built frames are compared as bytes after aHexToBytes, and payloadOf
 * cuts a built frame down to its payload. The answer test also checks which decoded minute values
 * map back to a selector item.
 */
#include "../support/response_frame.h"
#include "commands/entry_refused.h"
#include "commands/receiver_commands.h"

#include <QtTest>

namespace {

// Drops the five header bytes and the last two, the sum and the closing CC, so an eight-byte
// frequency frame leaves its single payload byte.
QByteArray payloadOf(const HexText& frame) {
    const QByteArray bytes = aHexToBytes(frame);
    return bytes.mid(5, bytes.size() - 7);
}

} // namespace

class TestReceiverCommands : public QObject {
    Q_OBJECT
private slots:
    void frequency_data();
    void frequency();
    void parameters_data();
    void parameters();
    void refusedCardCounts_data();
    void refusedCardCounts();
    void answer_data();
    void answer();
};

void TestReceiverCommands::frequency_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("frame");
    // The payload is the index plus one, and the sum covers every byte before it:
    // 0xAA+0x01+0x30+0x03+0x01 = 0xDF.
    QTest::newRow("频率1") << 0 << QByteArray::fromHex("AA01300300 01 DF CC");
    QTest::newRow("频率8") << 7 << QByteArray::fromHex("AA01300300 08 E6 CC");
    QTest::newRow("the blank item") << 8 << QByteArray::fromHex("AA01300300 09 E7 CC");
}

void TestReceiverCommands::frequency() {
    QFETCH(int, index);
    QFETCH(QByteArray, frame);
    QCOMPARE(aHexToBytes(buildSetFrequency(1, index)), frame);
}

void TestReceiverCommands::parameters_data() {
    QTest::addColumn<QString>("cards");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QByteArray>("head"); // the payload's first five bytes; eighteen zero bytes follow
    // Two-byte values go low byte first: interval item 3 sends 0A 00 (10 minutes) and time-out
    // item 2 sends 3C 00 (60 minutes).
    QTest::newRow("10 cards, 10分钟, 1小时") << "10" << 3 << 2 << QByteArray::fromHex("0A0A003C00");
    QTest::newRow("blank items send 30 minutes") << "0" << 14 << 10 << QByteArray::fromHex("001E001E00");
    QTest::newRow("nothing selected sends 30 minutes")
        << "1" << -1 << -1 << QByteArray::fromHex("011E001E00");
    // " 1.00" becomes 100 once blanks and dots are dropped; items 13 and 9 both send A0 05, which
    // is 1440 minutes.
    QTest::newRow("exactly 100 cards, blanks and dots dropped")
        << " 1.00" << 13 << 9 << QByteArray::fromHex("64A005A005");
}

void TestReceiverCommands::parameters() {
    QFETCH(QString, cards);
    QFETCH(int, interval);
    QFETCH(int, timeout);
    QFETCH(QByteArray, head);
    const QByteArray bytes = aHexToBytes(buildReceiverParams(1, {cards, interval, timeout}));
    // The length byte 0x19 = 25 is the 23 payload bytes plus 2, just as 03 in the frequency frame
    // is its one payload byte plus 2.
    QCOMPARE(bytes.mid(0, 5), QByteArray::fromHex("AA01321900"));
    QCOMPARE(payloadOf(buildReceiverParams(1, {cards, interval, timeout})), head + QByteArray(18, '\0'));
}

void TestReceiverCommands::refusedCardCounts_data() {
    QTest::addColumn<QString>("cards");
    QTest::addColumn<QString>("message");
    QTest::newRow("101") << "101" << QStringLiteral("卡片数量不能大于100");
    QTest::newRow("negative") << "-1" << QStringLiteral("卡片数量不能大于100");
    QTest::newRow("not a number") << "ten" << QStringLiteral("“ten”不是有效的整数");
}

void TestReceiverCommands::refusedCardCounts() {
    QFETCH(QString, cards);
    QFETCH(QString, message);
    // A refused count may throw EntryRefused for a count out of range or ConversionError for text
    // that is no integer; reaching QFAIL means a frame was built.
    try {
        buildReceiverParams(1, {cards, 0, 0});
        QFAIL("sent");
    } catch (const EntryRefused& e) {
        QCOMPARE(e.message(), message);
    } catch (const ConversionError& e) {
        QCOMPARE(e.message(), message);
    }
}

void TestReceiverCommands::answer_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("cards");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<quint32>("capacity");
    // Capacity is the four bytes after the 18 zero bytes, low byte first: 00 00 01 00 is 0x10000 =
    // 65536. The time-out 0x2D = 45 matches no card time-out item.
    QTest::newRow("10 cards, 10 minutes, a time-out of 45, capacity 65536")
        << responseFrame(0x33, QByteArray::fromHex("0A0A002D00") + QByteArray(18, '\0') +
                                   QByteArray::fromHex("00000100"))
        << 10 << 10 << 45 << quint32(65536);
    // An answer that ends early: what it does not carry reads as 0, the sum is never a field.
    QTest::newRow("short answer") << responseFrame(0x33, QByteArray::fromHex("05")) << 5 << 0 << 0
                                  << quint32(0);
}

void TestReceiverCommands::answer() {
    QFETCH(QByteArray, frame);
    QFETCH(int, cards);
    QFETCH(int, interval);
    QFETCH(int, timeout);
    QFETCH(quint32, capacity);
    const ReceiverParams p = decodeReceiverParams(frame);
    QCOMPARE(p.cards, cards);
    QCOMPARE(p.intervalMinutes, interval);
    QCOMPARE(p.timeoutMinutes, timeout);
    QCOMPARE(p.capacity, capacity);
    // In these rows only 10 minutes is on the interval list, at item 3; the short answer's 0
    // minutes is on neither list.
    QCOMPARE(receiverIntervals().indexOfValue(p.intervalMinutes), interval == 10 ? 3 : -1);
    QCOMPARE(cardTimeouts().indexOfValue(p.timeoutMinutes), -1);
}

QTEST_APPLESS_MAIN(TestReceiverCommands)
#include "test_receiver_commands.moc"
