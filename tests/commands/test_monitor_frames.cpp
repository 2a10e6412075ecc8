// The serial monitor's command and the broadcast frames it decodes into parse-memo lines.

#include "commands/monitor_frames.h"

#include <QtTest>

class TestMonitorFrames : public QObject {
    Q_OBJECT
private slots:
    void command_data();
    void command();
    void frameLine_data();
    void frameLine();
};

void TestMonitorFrames::command_data() {
    QTest::addColumn<int>("address");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QByteArray>("frame");
    // The byte before CC is the low byte of the sum of all bytes ahead of it:
    // 0xAA+0x01+0x91+0x03+0x00+0x01 = 0x140 gives 0x40.
    QTest::newRow("open") << 1 << true << QByteArray::fromHex("AA01910300 01 40 CC");
    QTest::newRow("close") << 1 << false << QByteArray::fromHex("AA01910300 00 3F CC");
    QTest::newRow("open, general address") << 0 << true << QByteArray::fromHex("AA00910300 01 3F CC");
}

void TestMonitorFrames::command() {
    QFETCH(int, address);
    QFETCH(bool, open);
    QFETCH(QByteArray, frame);
    // QByteArray::fromHex skips the blanks in the expected literals, so they only mark out the
    // fields.
    QCOMPARE(aHexToBytes(buildMonitorCommand(address, open)), frame);
}

void TestMonitorFrames::frameLine_data() {
    QTest::addColumn<QByteArray>("burst");
    QTest::addColumn<int>("decimalsCode"); // of the instrument's first channel
    QTest::addColumn<QString>("line");

    const auto hex = [](const char* text) { return QByteArray::fromHex(text); };
    const int one = 2; // decimals code: one implied decimal
    const QString none;

    // Card frames: type, D, 2 unused, T and H packed high byte first, H low byte, sum.
    QTest::newRow("card") << hex("A0 07 0000 03AC 00 56") << one
                          << QStringLiteral("\r\nA0：D=  7，T=23.5，H=0.0");
    // The last byte is the low byte of the sum of the seven bytes before it, 0x156 here, so 0x57
    // must decode to nothing.
    QTest::newRow("card, wrong sum") << hex("A0 07 0000 03AC 00 57") << one << none;
    // With the top bit of the T word set, 0x8028 is expected as -1.0.
    QTest::newRow("negative T") << hex("A0 07 0000 8028 00 4F") << one
                                << QStringLiteral("\r\nA0：D=  7，T=-1.0，H=0.0");
    // The rows fit T as the word shifted right by two, and H as the word's two low bits above the
    // H byte. So 0x03AC gives 235, shown as 23.5, and 0x03AE with H byte 0 gives 512, shown as
    // 51.2.
    QTest::newRow("H from both bytes")
        << hex("A0 07 0000 03AE 00 58") << one << QStringLiteral("\r\nA0：D=  7，T=23.5，H=51.2");
    QTest::newRow("no H") << hex("A0 07 0000 03AF FF 58") << one
                          << QStringLiteral("\r\nA0：D=  7，T=23.5，H=null");
    // Card types past A0 show as P and their distance from A0.
    QTest::newRow("type A3, two-digit card")
        << hex("A3 0C 0000 03AC 00 5E") << one << QStringLiteral("\r\nP3：D=12，T=23.5，H=0.0");
    QTest::newRow("type A9, three-digit card")
        << hex("A9 C8 0000 0000 00 71") << one << QStringLiteral("\r\nP9：D=200，T=0.0，H=0.0");
    // Bytes after the first frame are ignored.
    QTest::newRow("card, then more bytes")
        << hex("A0 07 0000 03AC 00 56 A0 08") << one << QStringLiteral("\r\nA0：D=  7，T=23.5，H=0.0");
    // Seven bytes summing to 0: a sum read from past the burst would be 0 and match.
    QTest::newRow("card cut short") << hex("A0 60 0000 0000 00") << one << none;

    // Set frames: type, A, L, name (10), B, C, C values, CRC-16 low byte first.
    const QByteArray set = hex("F0 01 10 5448000000000000 0000 02 02 0064 FFFE 844C");
    // L counts the bytes from the name through the values: 10 + 1 + 1 + 2 x 2 = 16. The value
    // 0x0064 = 100 shows as 10.0, and FFFE shows as null.
    QTest::newRow("set") << set << one << QStringLiteral("\r\nF0：TH，A1，B2，C2，10.0，null");
    // Decimals code 1 prints the value unscaled.
    QTest::newRow("set, first channel whole numbers")
        << set << 1 << QStringLiteral("\r\nF0：TH，A1，B2，C2，100，null");
    QTest::newRow("set, then more bytes")
        << set + hex("A0") << one << QStringLiteral("\r\nF0：TH，A1，B2，C2，10.0，null");
    QByteArray badCrc = set;
    badCrc[badCrc.size() - 1] = char(0x4D);
    QTest::newRow("set, wrong CRC") << badCrc << one << none;
    QTest::newRow("negative value") << hex("F0 01 0E 5448000000000000 0000 02 01 8034 FFA4") << one
                                    << QStringLiteral("\r\nF0：TH，A1，B2，C1，-5.2");
    QTest::newRow("no values") << hex("F0 01 0C 5448000000000000 0000 02 00 EE38") << one
                               << QStringLiteral("\r\nF0：TH，A1，B2，C0");
    QTest::newRow("type F5") << hex("F5 01 0E 5448000000000000 0000 02 01 0064 8D09") << one
                             << QStringLiteral("\r\nP5：TH，A1，B2，C1，10.0");
    // Set types show as P and their distance from F0, which goes negative below it: 0xE0 - 0xF0 =
    // -16.
    QTest::newRow("type below F0") << hex("E0 01 0E 5448000000000000 0000 02 01 0064 939D") << one
                                   << QStringLiteral("\r\nP-16：TH，A1，B2，C1，10.0");
    // Zero bytes inside the name are dropped rather than ending it.
    QTest::newRow("zero bytes inside the name") << hex("F0 09 0C 5400480000000000 0000 02 00 1B6F") << one
                                                << QStringLiteral("\r\nF0：TH，A9，B2，C0");
    QTest::newRow("Chinese name") << hex("F0 01 0E C0E4BFE20000000000 00 02 01 0064 9030") << one
                                  << QStringLiteral("\r\nF0：冷库，A1，B2，C1，10.0");
    // Frames that do not fit decode nothing, whatever their CRC.
    QTest::newRow("set cut short") << set.first(set.size() - 1) << one << none;
    // Three values need 10 + 1 + 1 + 6 = 18 bytes, but L is 16.
    QTest::newRow("value count past the length")
        << hex("F0 01 10 5448000000000000 0000 02 03 0064 FFFE B98C") << one << none;
    // L = 5 cannot hold even the ten-byte name.
    QTest::newRow("length shorter than the header") << hex("F0 01 05 4142434445 748A") << one << none;
    QTest::newRow("empty burst") << QByteArray() << one << none;
}

void TestMonitorFrames::frameLine() {
    QFETCH(QByteArray, burst);
    QFETCH(int, decimalsCode);
    QFETCH(QString, line);
    DeviceStatus status;
    status.channels[0].decimalsCode = decimalsCode;
    status.channels[1].decimalsCode = 3; // two decimals: shows if another channel's were taken
    // An empty QString means the burst decoded to nothing.
    QCOMPARE(monitorFrameLine(burst, status), line);
}

QTEST_APPLESS_MAIN(TestMonitorFrames)
#include "test_monitor_frames.moc"
