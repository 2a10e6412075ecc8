/*
 * Checks how raw uploads become published messages and how a connection's byte stream is cut into
 * uploads. head() and sealed() build packets byte by byte, and TwoRecords is a fixed two-record
 * packet shared by both test pairs. messages() runs packetMessages() on whole packets and compares
 * each topic and JSON payload, with the receive stamp removed. framing() feeds a GprsFramer chunk
 * by chunk and checks the pieces it returns, each piece's problem text, whether the framer ends up
 * broken, and that it never holds a whole upload's worth of bytes.
 */
#include "ingest/ingest_messages.h"

#include <QtTest>

namespace {

// Fixed receive time passed to packetMessages(). messages() strips the stamp this yields from
// every payload, so the expected JSON leaves it out.
const QDateTime Received = QDateTime(QDate(2025, 3, 1), QTime(8, 0, 0), Qt::UTC);

// Header of a packet: 0x31, identity, position format, channels (kind, unit), record count.
QByteArray head(const QByteArray& identity, int format, const QList<std::pair<int, int>>& channels,
                int count) {
    // Every packet starts with 0x31. The framer rejects anything else with "does not start with
    // 0x31", as the junk row shows.
    QByteArray b(1, char(0x31));
    // The identity is padded with zero bytes or cut to exactly 12 bytes, so "A/B+C" and a 12-byte
    // run of zeros both take the same space.
    b += identity.leftJustified(12, '\0', true);
    b += char(format);
    // Nine zero bytes fill the rest of the fixed header. For no channels and any count, the header
    // is 1+12+1+9+1+2 = 26 bytes.
    b += QByteArray(9, '\0');
    // Channel count in one byte, followed by three bytes per channel, so the header grows by 3 for
    // each channel.
    b += char(channels.size());
    for (const auto& [kind, unit] : channels) {
        b += char(kind);
        b += char(unit);
        b += '\0';
    }
    // Record count is written big-endian in two bytes. For example, 30000 becomes 0x75 then 0x30.
    b += char(count >> 8);
    b += char(count & 0xFF);
    return b;
}

// Appends the end marker 0x32 and then a one-byte sum of every byte before it, marker included,
// wrapping modulo 256. The wrong-sum and no-marker rows change exactly these last two bytes.
QByteArray sealed(QByteArray b) {
    b += char(0x32);
    quint8 sum = 0;
    // Each byte is widened as unsigned before adding, so bytes of 0x80 and above add their full
    // value instead of a negative one.
    for (const char c : b)
        sum = quint8(sum + quint8(c));
    return b + char(sum);
}

// Two records of a temperature (0.1 ℃) and a humidity channel, at 120.123456 E, 30.004111 N;
// the second record's temperature is the null marker.
const QByteArray TwoRecords = sealed(head("L2403001", 1, {{1, 1}, {2, 2}}, 2) +
                                     QByteArray::fromHex("241231235958"
                                                         "5701"
                                                         "7801E2401E00100F"
                                                         "09"
                                                         "00EB"
                                                         "0190") +
                                     QByteArray::fromHex("250101000000"
                                                         "5602"
                                                         "7801E2401E00100F"
                                                         "08"
                                                         "FFFE"
                                                         "8005"));

} // namespace

// Data-driven Qt tests: each _data slot adds rows, and its matching slot runs once per row using
// QFETCH.
class TestIngestMessages : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a packet, the topics expected in order, and the payloads for those topics. A
    // record message comes first for each record taken, then the raw copy, and then a rejected
    // notice when the packet had a problem.
    void messages_data() {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QStringList>("topics");
        // Payload strings may end a channel list with "},]". messages() turns that into "}]"
        // before comparing, which keeps the row literals line-aligned.
        QTest::addColumn<QStringList>("payloads"); // without the "received" stamp

        // Two records give two record messages and one raw message. The raw payload's byte count
        // and upper-case hex are computed from the packet itself, so they follow any change to
        // TwoRecords.
        QTest::newRow("two records, a null marker")
            << TwoRecords
            << QStringList{"korvel/L2403001/records", "korvel/L2403001/records", "korvel/L2403001/raw"}
            << QStringList{
                   R"({"sn":"L2403001","model":null,"time":"2024-12-31T23:59:58","battery":87,"power":"有电","power_code":1,)"
                   R"("position":{"longitude":120.123456,"latitude":30.004111},"satellites":9,"channels":[)"
                   R"({"n":1,"kind":"温度","kind_en":"Temp","unit":"℃","value":23.5},)"
                   R"({"n":2,"kind":"湿度","kind_en":"Humi","unit":"%RH","value":40.0},)"
                   R"(],"record":1,"records":2})",
                   R"({"sn":"L2403001","model":null,"time":"2025-01-01T00:00:00","battery":86,"power":"上电","power_code":2,)"
                   R"("position":{"longitude":120.123456,"latitude":30.004111},"satellites":8,"channels":[)"
                   R"({"n":1,"kind":"温度","kind_en":"Temp","unit":"℃","value":null,"marker":"null"},)"
                   R"({"n":2,"kind":"湿度","kind_en":"Humi","unit":"%RH","value":-0.5}],"record":2,"records":2})",
                   QString::fromLatin1(R"({"sn":"L2403001","bytes":%1,"hex":"%2"})")
                       .arg(TwoRecords.size())
                       .arg(QString::fromLatin1(TwoRecords.toHex().toUpper()))};

        // Position format 2 with one channel and one record. The identity is twelve zero bytes,
        // and the expected sn and topic segment are "unknown", while position carries lac and cid
        // instead of coordinates.
        const QByteArray cell =
            sealed(head(QByteArray(12, '\0'), 2, {{1, 1}}, 1) + QByteArray::fromHex("250615120000"
                                                                                    "6401"
                                                                                    "1234ABCD00000000"
                                                                                    "00"
                                                                                    "0064"));
        QTest::newRow("mobile cell, no identity")
            << cell << QStringList{"korvel/unknown/records", "korvel/unknown/raw"}
            << QStringList{
                   R"({"sn":"unknown","model":null,"time":"2025-06-15T12:00:00","battery":100,"power":"有电","power_code":1,)"
                   R"("position":{"lac":4660,"cid":43981},"satellites":0,"channels":[)"
                   R"({"n":1,"kind":"温度","kind_en":"Temp","unit":"℃","value":10.0}],"record":1,"records":1})",
                   QString::fromLatin1(R"({"sn":"unknown","bytes":%1,"hex":"%2"})")
                       .arg(cell.size())
                       .arg(QString::fromLatin1(cell.toHex().toUpper()))};

        // No channels and two records of 17 bytes each. The second record's time bytes end in AA,
        // so only the first record is published, and the rejected notice names AA and says the
        // earlier records were kept.
        const QByteArray badTime = sealed(head("A/B+C", 1, {}, 2) +
                                          QByteArray::fromHex("250615120000"
                                                              "6401"
                                                              "0000000000000000"
                                                              "00") +
                                          QByteArray::fromHex("2506151200AA"
                                                              "6401"
                                                              "0000000000000000"
                                                              "00"));
        // The topic segment replaces '/' and '+' with '_' ("A/B+C" becomes "A_B_C"), but the
        // payload's sn keeps the identity exactly as sent.
        QTest::newRow("second time not BCD, SN made topic-safe")
            << badTime << QStringList{"korvel/A_B_C/records", "korvel/A_B_C/raw", "korvel/A_B_C/rejected"}
            << QStringList{
                   R"({"sn":"A/B+C","model":null,"time":"2025-06-15T12:00:00","battery":100,"power":"有电","power_code":1,)"
                   R"("position":{"longitude":0,"latitude":0},"satellites":0,"channels":[],"record":1,"records":1})",
                   QString::fromLatin1(R"({"sn":"A/B+C","bytes":%1,"hex":"%2"})")
                       .arg(badTime.size())
                       .arg(QString::fromLatin1(badTime.toHex().toUpper())),
                   QString::fromLatin1(
                       R"({"sn":"A/B+C","reason":"record 2 has no valid time (AA); the records )"
                       R"(before it were taken","bytes":%1,"hex":"%2"})")
                       .arg(badTime.size())
                       .arg(QString::fromLatin1(badTime.toHex().toUpper()))};
    }

    // Runs every message row: the same prefix and receive time for all rows, then messages
    // compared pairwise in order.
    void messages() {
        QFETCH(QByteArray, packet);
        QFETCH(QStringList, topics);
        QFETCH(QStringList, payloads);
        const QList<IngestMessage> got = packetMessages(packet, QStringLiteral("korvel"), Received);
        // Comparing counts first means a missing or extra message fails clearly before any index
        // runs past the shorter list.
        QCOMPARE(got.size(), topics.size());
        for (int i = 0; i < got.size(); ++i) {
            QCOMPARE(QString::fromUtf8(got[i].topic), topics[i]);
            QByteArray payload = got[i].payload;
            // Removes the receive stamp so rows stay independent of the stamp's format. The text
            // matches the ISO form of Received with milliseconds and a Z suffix.
            payload.replace(R"(,"received":"2025-03-01T08:00:00.000Z")", "");
            QCOMPARE(QString::fromUtf8(payload),
                     payloads[i].replace(QLatin1String("},]"), QLatin1String("}]")));
        }
    }

    // How a connection's stream is cut: each row feeds the chunks in turn.
    void framing_data() {
        // chunks are the reads in arrival order, pieces are the byte runs the framer should hand
        // back, and problems pairs an empty string (accepted) or a reason with each piece.
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QStringList>("problems");
        // broken tells whether the framer should refuse further input after the last chunk. Junk,
        // an oversized header and a missing end marker set it, but a bad sum does not.
        QTest::addColumn<bool>("broken");

        // Raises only the sum byte by one, so the packet is still whole in length and marker but
        // fails the sum check, and the problem text shows both values as two hex digits.
        QByteArray wrongSum = TwoRecords;
        wrongSum.back() = char(wrongSum.back() + 1);
        const QByteArray one = TwoRecords;
        // Splits at bytes 10 and 30, so the framer must keep partial headers across reads and emit
        // the packet only once its last byte arrives.
        QTest::newRow("one packet in three reads")
            << QList<QByteArray>{one.first(10), one.mid(10, 20), one.mid(30)} << QList<QByteArray>{one}
            << QStringList{QString()} << false;
        // Five bytes of a third packet stay held after two whole ones are returned, and no piece
        // is produced for them.
        QTest::newRow("two packets and the start of a third in one read")
            << QList<QByteArray>{one + one + one.first(5)} << QList<QByteArray>{one, one}
            << QStringList{QString(), QString()} << false;
        // After a rejected packet, the framer carries on with the next one in the same read, so
        // both pieces come back in order and broken stays false.
        QTest::newRow("wrong sum: rejected, the stream goes on")
            << QList<QByteArray>{wrongSum + one} << QList<QByteArray>{wrongSum, one}
            << QStringList{QStringLiteral("sum is %1, the bytes add up to %2")
                               .arg(quint8(wrongSum.back()), 2, 16, QLatin1Char('0'))
                               .arg(quint8(one.back()), 2, 16, QLatin1Char('0')),
                           QString()}
            << false;
        // The window takes a read with a good sum even when its count promises more records.
        const QByteArray shortCount =
            sealed(head("X", 1, {}, 5) + QByteArray::fromHex("250615120000640100000000000000000000"));
        // The header promises five records but carries one. Because the read ends exactly at a
        // good sum, the framer accepts it instead of waiting for more.
        QTest::newRow("count promises more, the read is whole")
            << QList<QByteArray>{shortCount} << QList<QByteArray>{shortCount} << QStringList{QString()}
            << false;
        QTest::newRow("junk") << QList<QByteArray>{QByteArray("GET / HTTP/1.0\r\n")}
                              << QList<QByteArray>{QByteArray("GET / HTTP/1.0\r\n")}
                              << QStringList{QStringLiteral("does not start with 0x31")} << true;
        // With no channels, 30000 records of 17 bytes give 26 + 510000 + 2 = 510028 bytes
        // promised. That is over MaxPacketBytes, so the framer fails at once and hands back
        // everything it was given as one rejected piece.
        const QByteArray endless = head("X", 1, {}, 30000) + QByteArray(GprsFramer::MaxPacketBytes, '\x55');
        QTest::newRow("a header that never ends")
            << QList<QByteArray>{endless} << QList<QByteArray>{endless}
            << QStringList{QStringLiteral("header promises 510028 bytes, more than an upload holds")} << true;
        // Changes the byte where the length says 0x32 must sit. The problem text gives that
        // offset, one.size() - 2, and the second packet after it is returned together with the
        // first, because the stream is broken from then on.
        QByteArray noMarker = one;
        noMarker[noMarker.size() - 2] = 0x33;
        QTest::newRow("no end marker where the length says")
            << QList<QByteArray>{noMarker + one} << QList<QByteArray>{noMarker + one}
            << QStringList{QStringLiteral("no 0x32 before the sum at byte %1").arg(one.size() - 2)} << true;
    }

    // Feeds every chunk to one framer and gathers all returned pieces before comparing, so pieces
    // may come from any read.
    void framing() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QStringList, problems);
        QFETCH(bool, broken);
        GprsFramer framer;
        QList<GprsFramer::Piece> got;
        for (const QByteArray& c : chunks)
            got += framer.feed(c);
        QCOMPARE(got.size(), pieces.size());
        for (int i = 0; i < got.size(); ++i) {
            // Compared as hex so a failure shows readable bytes rather than raw binary.
            QCOMPARE(got[i].bytes.toHex(), pieces[i].toHex());
            QCOMPARE(got[i].problem, problems[i]);
        }
        QCOMPARE(framer.broken(), broken);
        // Holds for every row, including the endless header: rejected bytes are released, not kept
        // in the buffer.
        QVERIFY(framer.held() < GprsFramer::MaxPacketBytes);
    }
};

QTEST_GUILESS_MAIN(TestIngestMessages)
#include "test_ingest_messages.moc"
