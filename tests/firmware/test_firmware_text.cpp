// The firmware file: its lines, their kinds, the whole-file check and the chip check.

#include "firmware/firmware_text.h"

#include <QtTest>

class TestFirmwareText : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void lineKinds_data();
    void lineKinds();
    void wholeFileCheck_data();
    void wholeFileCheck();
    void chipCheck_data();
    void chipCheck();
};

namespace {

// count data lines of the given bytes each, written as a file writes them: "10 11 12 …".
QList<QByteArray> dataLines(int count, int bytes) {
    QList<QByteArray> lines;
    for (int k = 0; k < count; ++k) {
        QByteArray line;
        for (int i = 0; i < bytes; ++i)
            line.append(char(16 + (k + i) % 200));
        lines << line.toHex(' ').toUpper();
    }
    return lines;
}

} // namespace

void TestFirmwareText::lines_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<QByteArray>>("expected");
    // Lines split at LF, and a CR before it is removed. The LF that ends the file adds no empty
    // last line.
    QTest::newRow("LF, final line end")
        << QByteArray("@4000\n01 02\nq\n") << QList<QByteArray>{"@4000", "01 02", "q"};
    QTest::newRow("CR LF") << QByteArray("@4000\r\n01 02\r\nq\r\n")
                           << QList<QByteArray>{"@4000", "01 02", "q"};
    QTest::newRow("no final line end") << QByteArray("@4000\nq") << QList<QByteArray>{"@4000", "q"};
    QTest::newRow("empty line kept") << QByteArray("@4000\n\nq\n") << QList<QByteArray>{"@4000", "", "q"};
    // An empty file yields no lines at all, not one empty line.
    QTest::newRow("empty file") << QByteArray() << QList<QByteArray>{};
}

void TestFirmwareText::lines() {
    QFETCH(QByteArray, content);
    QFETCH(QList<QByteArray>, expected);
    QCOMPARE(firmwareLines(content), expected);
}

void TestFirmwareText::lineKinds_data() {
    QTest::addColumn<QByteArray>("stripped");
    QTest::addColumn<int>("kind");
    const int address = int(FirmwareLineKind::Address), end = int(FirmwareLineKind::End),
              data = int(FirmwareLineKind::Data);
    // @4000 is an address line, but @40000 is data.
    QTest::newRow("address") << QByteArray("@4000") << address;
    QTest::newRow("five digits are no address") << QByteArray("@40000") << data;
    // A line starting with lower-case q is an end line whatever follows it; upper-case Q and an
    // empty line are data.
    QTest::newRow("end") << QByteArray("q") << end;
    QTest::newRow("end with more after it") << QByteArray("q123") << end;
    QTest::newRow("upper-case Q is data") << QByteArray("Q") << data;
    QTest::newRow("data") << QByteArray("0102AB") << data;
    QTest::newRow("empty") << QByteArray() << data;
}

void TestFirmwareText::lineKinds() {
    QFETCH(QByteArray, stripped);
    QFETCH(int, kind);
    QCOMPARE(int(firmwareLineKind(stripped)), kind);
}

void TestFirmwareText::wholeFileCheck_data() {
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<int>("badLine"); // 0: accepted
    QTest::addColumn<QString>("text");
    const QString tail = QStringLiteral("，未发送任何数据，请重新选择固件！");
    // Blanks and full stops may separate digits, empty lines pass, and "@ 44 00" passes as well.
    QTest::newRow("good") << QList<QByteArray>{"@4000", "01 02 0a.0B", "", "@ 44 00", "FF", "q"} << 0
                          << QString();
    // Data after the end line does not fail the check.
    QTest::newRow("data after the end line") << QList<QByteArray>{"@4000", "q", "01 02"} << 0 << QString();
    QTest::newRow("odd digit count") << QList<QByteArray>{"@4000", "01 02", "01 0", "q"} << 3
                                     << QStringLiteral("固件文件第3行不是成对的十六进制数") + tail;
    QTest::newRow("not hexadecimal") << QList<QByteArray>{"@4000", "01 0G", "q"} << 2
                                     << QStringLiteral("固件文件第2行不是成对的十六进制数") + tail;
    // A tab between digits fails the line.
    QTest::newRow("tab is not a blank") << QList<QByteArray>{"@4000", "01\t02", "q"} << 2
                                        << QStringLiteral("固件文件第2行不是成对的十六进制数") + tail;
    QTest::newRow("address not hexadecimal")
        << QList<QByteArray>{"@4000", "01 02", "@80G0", "q"} << 3
        << QStringLiteral("固件文件第3行的地址不是四位十六进制数") + tail;
    // Line numbers count from 1 and include address lines.
    QTest::newRow("address of five digits") << QList<QByteArray>{"@14000", "01 02", "q"} << 1
                                            << QStringLiteral("固件文件第1行的地址不是四位十六进制数") + tail;
    // A block holds 100 bytes; blanks and full stops between the digits do not count.
    QByteArray blockLine;
    // With i below 100 the values run from 16 to 115, so each takes two hex digits and the line
    // holds exactly 100 bytes.
    for (int i = 0; i < 100; ++i)
        blockLine += QByteArray::number(i % 256 + 16, 16) + (i % 2 ? " " : ".");
    QTest::newRow("a line of one block") << QList<QByteArray>{"@4000", blockLine, "q"} << 0 << QString();
    QTest::newRow("a line one byte over a block")
        << QList<QByteArray>{"@4000", "01 02", blockLine + "FF", "q"} << 3
        << QStringLiteral("固件文件第3行有101字节数据，超过一个数据块的100字节") + tail;
    // 20000 digit characters make 10000 bytes, and the message gives that full count.
    QTest::newRow("a line of 10000 bytes")
        << QList<QByteArray>{"@4000", QByteArray(20000, 'A'), "q"} << 2
        << QStringLiteral("固件文件第2行有10000字节数据，超过一个数据块的100字节") + tail;
    // Blocks as the transfer cuts them: lines gathered until they pass 84 bytes, a block at
    // every address and end line.
    const QList<QByteArray> at4000{"@4000"}, end{"q"};
    // Six 16-byte lines make 96, the first total past 84, so twelve lines close two blocks of 96.
    QTest::newRow("16-byte lines make blocks of 96") << at4000 + dataLines(12, 16) + end << 0 << QString();
    // Eleven 8-byte lines make 88, which is past 84, so 23 lines give blocks of 88, 88 and 8.
    QTest::newRow("8-byte lines make blocks of 88") << at4000 + dataLines(23, 8) + end << 0 << QString();
    QTest::newRow("26-byte lines, the fourth makes 104")
        << at4000 + dataLines(6, 26) + end << 5
        << QStringLiteral("固件文件第5行使数据块达到104字节，超过一个数据块的100字节") + tail;
    // Seven 12-byte lines reach exactly 84, which is not past it, so a 16-byte line still joins
    // them for 100.
    QTest::newRow("84 bytes gathered, then 16")
        << at4000 + dataLines(7, 12) + dataLines(1, 16) + end << 0 << QString();
    QTest::newRow("84 bytes gathered, then 17")
        << at4000 + dataLines(7, 12) + dataLines(1, 17) + end << 9
        << QStringLiteral("固件文件第9行使数据块达到101字节，超过一个数据块的100字节") + tail;
    // An address line closes the 48 gathered bytes, so the 100-byte line starts a block of its
    // own.
    QTest::newRow("a line of one block after an address line")
        << at4000 + dataLines(3, 16) + QList<QByteArray>{"@8000", blockLine} + end << 0 << QString();
    // With no address line between them, the 48 gathered bytes and the 100-byte line make 148.
    QTest::newRow("a line of one block after gathered data")
        << at4000 + dataLines(3, 16) + QList<QByteArray>{blockLine} + end << 5
        << QStringLiteral("固件文件第5行使数据块达到148字节，超过一个数据块的100字节") + tail;
    QTest::newRow("the earliest fault is named")
        << at4000 + dataLines(4, 26) + QList<QByteArray>{"0"} + end << 5
        << QStringLiteral("固件文件第5行使数据块达到104字节，超过一个数据块的100字节") + tail;
    QTest::newRow("no end line") << QList<QByteArray>{"@4000", "01 02", "03 04"} << 3
                                 << QStringLiteral("固件文件第3行已是文件末尾，没有结束行q") + tail;
    QTest::newRow("empty file") << QList<QByteArray>{} << 1
                                << QStringLiteral("固件文件第1行已是文件末尾，没有结束行q") + tail;
}

void TestFirmwareText::wholeFileCheck() {
    QFETCH(QList<QByteArray>, lines);
    QFETCH(int, badLine);
    QFETCH(QString, text);
    // The optional is empty when the file passes; otherwise it holds the first fault's line and
    // its full message.
    const auto error = checkFirmwareLines(lines);
    QCOMPARE(error.has_value(), badLine != 0);
    if (error) {
        QCOMPARE(error->line, badLine);
        QCOMPARE(error->text, text);
    }
}

void TestFirmwareText::chipCheck_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<QByteArray>("firstLine");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");
    // In these rows 0x80 and 0x81 report chip B, while 0x00 and 0x04 report chip A. Chip B accepts
    // only @4000 as the first five characters, and chip A accepts anything else.
    QTest::newRow("chip B, @4000") << 0x80 << QByteArray("@4000") << true
                                   << QStringLiteral("芯片B，固件正确！");
    QTest::newRow("chip B, other address")
        << 0x81 << QByteArray("@8000") << false << QStringLiteral("芯片B，固件有误！请重新选择固件！");
    QTest::newRow("chip A, @4000") << 0x00 << QByteArray("@4000") << false
                                   << QStringLiteral("芯片A，固件有误！请重新选择固件！");
    QTest::newRow("chip A, other address")
        << 0x04 << QByteArray("@8000") << true << QStringLiteral("芯片A，固件正确！");
    // Flags 0xC4 accept any first line and give an empty message.
    QTest::newRow("0xC4 checks nothing") << 0xC4 << QByteArray("@4000") << true << QString();
    QTest::newRow("0xC4 takes any first line") << 0xC4 << QByteArray("xyz") << true << QString();
    // The first five characters count as they stand, blanks included.
    QTest::newRow("leading blank on chip B")
        << 0x80 << QByteArray(" @4000") << false << QStringLiteral("芯片B，固件有误！请重新选择固件！");
    QTest::newRow("leading blank on chip A")
        << 0x00 << QByteArray(" @4000") << true << QStringLiteral("芯片A，固件正确！");
    QTest::newRow("more after the first five")
        << 0x80 << QByteArray("@4000  ") << true << QStringLiteral("芯片B，固件正确！");
    // An empty first line is not @4000, so chip B refuses it.
    QTest::newRow("empty file on chip B")
        << 0x80 << QByteArray() << false << QStringLiteral("芯片B，固件有误！请重新选择固件！");
}

void TestFirmwareText::chipCheck() {
    QFETCH(int, flags);
    QFETCH(QByteArray, firstLine);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    const ChipCheck c = checkChip(quint8(flags), firstLine);
    QCOMPARE(c.accepted, accepted);
    QCOMPARE(c.message, message);
}

QTEST_APPLESS_MAIN(TestFirmwareText)
#include "test_firmware_text.moc"
