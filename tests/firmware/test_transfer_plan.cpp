// The transfer as a plan of sends and pauses, and the boot loader's answers.

#include "codec/hex_text.h"
#include "firmware/boot_answer.h"
#include "firmware/transfer_plan.h"

#include <QtTest>

class TestTransferPlan : public QObject {
    Q_OBJECT
private slots:
    void plan_data();
    void plan();
    void blocksCarryTheFileBytesInOrder();
    void progressCountsEveryLine();
    void bootAnswers_data();
    void bootAnswers();
};

namespace {

// n data lines of 16 bytes each, as a file writes them: "00 01 02 … 0F".
QList<QByteArray> dataLines(int n, int first = 0) {
    QList<QByteArray> lines;
    for (int k = 0; k < n; ++k) {
        QByteArray bytes;
        for (int i = 0; i < 16; ++i)
            bytes.append(char((first + k) * 16 + i));
        // Sixteen bytes become 47 characters: 32 upper-case digits with a space between pairs.
        lines << bytes.toHex(' ').toUpper();
    }
    return lines;
}

// Sends as their bytes on the wire (long ones as "block N"), pauses as "pause MS", the checks
// and state steps by name; progress left out.
QStringList render(const QList<TransferStep>& plan) {
    QStringList out;
    for (const TransferStep& s : plan) {
        switch (s.kind) {
        case TransferStep::Kind::Send: {
            const QByteArray bytes = aHexToBytes(s.text);
            // Five bytes is the cut between short sends, written in full, and data blocks, written
            // as their length; the address sends are exactly five bytes.
            out << (bytes.size() <= 5 ? QString::fromLatin1(aBytesToHex(bytes).trimmed())
                                      : QStringLiteral("block %1").arg(bytes.size()));
            break;
        }
        case TransferStep::Kind::Pause:
            out << QStringLiteral("pause %1").arg(s.value);
            break;
        case TransferStep::Kind::RequireWriter:
            out << QStringLiteral("require 3-5");
            break;
        case TransferStep::Kind::ShowEnded:
            out << QStringLiteral("show end");
            break;
        case TransferStep::Kind::EndBootMode:
            out << QStringLiteral("boot mode 0");
            break;
        case TransferStep::Kind::Progress:
            break;
        }
    }
    return out;
}

} // namespace

void TestTransferPlan::plan_data() {
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QStringList>("expected");
    // Every row opens with this send and a 1536 pause, and each has the end steps once.
    const QStringList erase{"65 65 65", "pause 1536"};
    const QStringList end{"show end", "pause 256", "71 71 71", "pause 256", "boot mode 0"};
    // A block goes out with require as soon as the gathered bytes reach 85. Five 16-byte lines
    // make 80 and keep gathering; the sixth makes 96 and sends them.
    const QStringList fullBlock{"require 3-5", "pause 256", "block 96"};

    // An address becomes three repeated bytes, then its high byte and low byte: @4400 ends 44 00.
    QTest::newRow("address 0x4400") << QList<QByteArray>{"@4400", "q"}
                                    << erase + QStringList{"pause 256", "40 40 40 44 00"} + end;
    // Blanks and dots in the address are dropped before it is read.
    QTest::newRow("address with blanks and dots")
        << QList<QByteArray>{"@ 44.0 0", "q"} << erase + QStringList{"pause 256", "40 40 40 44 00"} + end;
    QTest::newRow("twelve lines then the end")
        << QList<QByteArray>{"@4000"} + dataLines(12) + QList<QByteArray>{"q"}
        << erase + QStringList{"pause 256", "40 40 40 40 00"} + fullBlock + fullBlock + end;
    // The seventh line's 16 bytes are flushed by the next address, with a pause but no require.
    QTest::newRow("seven lines then an address")
        << QList<QByteArray>{"@4000"} + dataLines(7) + QList<QByteArray>{"@8000", "q"}
        << erase + QStringList{"pause 256", "40 40 40 40 00"} + fullBlock +
               QStringList{"pause 256", "block 16", "pause 256", "40 40 40 80 00"} + end;
    // Data left at the end line goes out as a 32-byte block, again without require.
    QTest::newRow("short block before the end")
        << QList<QByteArray>{"@4000"} + dataLines(2) + QList<QByteArray>{"q"}
        << erase + QStringList{"pause 256", "40 40 40 40 00", "pause 256", "block 32"} + end;
    // Empty and blank lines add no bytes, so no block is sent.
    QTest::newRow("an empty line gathers nothing")
        << QList<QByteArray>{"@4000", "", "  ", "q"}
        << erase + QStringList{"pause 256", "40 40 40 40 00"} + end;
    // Lines after the end line are still planned, after the closing steps.
    QTest::newRow("data after the end line")
        << QList<QByteArray>{"@4000", "q"} + dataLines(6)
        << erase + QStringList{"pause 256", "40 40 40 40 00"} + end + fullBlock;
    // 168 digits are not yet a block; one digit pair more is.
    QTest::newRow("one long line") << QList<QByteArray>{QByteArray(168, 'A'), QByteArray(2, 'B'), "q"}
                                   << erase + QStringList{"require 3-5", "pause 256", "block 85"} + end;
    // One line of 100 bytes goes out whole; a block is not cut at 85.
    QTest::newRow("a line of a whole block")
        << QList<QByteArray>{QByteArray(200, 'A'), "q"}
        << erase + QStringList{"require 3-5", "pause 256", "block 100"} + end;
}

void TestTransferPlan::plan() {
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QStringList, expected);
    QCOMPARE(render(transferPlan(lines)), expected);
}

void TestTransferPlan::blocksCarryTheFileBytesInOrder() {
    const QList<QByteArray> lines = QList<QByteArray>{"@4000"} + dataLines(7) + QList<QByteArray>{"@8000"} +
                                    dataLines(13, 7) + QList<QByteArray>{"q"};
    QByteArray sent;
    // The second argument replaces the pauses: the checks below show 10 for the first and 1 for
    // every other, where the rows above have 1536 and 256.
    for (const TransferStep& s : transferPlan(lines, {10, 1}))
        if (s.kind == TransferStep::Kind::Send)
            sent += aHexToBytes(s.text);
    QByteArray expected = QByteArray::fromHex("656565") + QByteArray::fromHex("4040404000");
    for (int i = 0; i < 7 * 16; ++i)
        expected.append(char(i));
    expected += QByteArray::fromHex("4040408000");
    for (int i = 7 * 16; i < 20 * 16; ++i)
        expected.append(char(i));
    expected += QByteArray::fromHex("717171");
    QCOMPARE(sent.toHex(' '), expected.toHex(' '));

    // The pauses given are the ones planned.
    QList<int> pauses;
    for (const TransferStep& s : transferPlan(lines, {10, 1}))
        if (s.kind == TransferStep::Kind::Pause)
            pauses << s.value;
    QCOMPARE(pauses.first(), 10);
    // All pauses but one equal 1; with the first at 10, only the first differs.
    QCOMPARE(pauses.count(1), pauses.size() - 1);
}

void TestTransferPlan::progressCountsEveryLine() {
    // Seven lines, counting the empty ones and the one after the end line.
    const QList<QByteArray> lines =
        QList<QByteArray>{"@4000", ""} + dataLines(3) + QList<QByteArray>{"q", ""};
    QList<int> progress;
    for (const TransferStep& s : transferPlan(lines))
        if (s.kind == TransferStep::Kind::Progress)
            progress << s.value;
    // One progress step per input line, numbered from 1.
    QCOMPARE(progress, (QList<int>{1, 2, 3, 4, 5, 6, 7}));
}

void TestTransferPlan::bootAnswers_data() {
    QTest::addColumn<QByteArray>("burst");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("prefix"); // Announced only
    using K = BootAnswer::Kind;
    QTest::newRow("version 3") << QByteArray("03") << int(K::Announced) << QStringLiteral("v3，");
    QTest::newRow("version byte 0x41") << QByteArray("0A") << int(K::Announced) << QStringLiteral("v17，");
    // An announcement followed by another answer in the same burst still decodes as Announced.
    QTest::newRow("announcement and erase in one burst")
        << QByteArray("03e") << int(K::Announced) << QStringLiteral("v3，");
    QTest::newRow("erased") << QByteArray("e") << int(K::Erased) << QString();
    QTest::newRow("address taken") << QByteArray("@") << int(K::AddressTaken) << QString();
    // Two block answers in one burst decode as one BlockWritten.
    QTest::newRow("block written, more after it") << QByteArray("ww") << int(K::BlockWritten) << QString();
    QTest::newRow("complete") << QByteArray("q") << int(K::Completed) << QString();
    QTest::newRow("a response frame") << QByteArray::fromHex("BB012E0200EADD") << int(K::Other) << QString();
    QTest::newRow("empty") << QByteArray() << int(K::Other) << QString();
}

void TestTransferPlan::bootAnswers() {
    QFETCH(QByteArray, burst);
    QFETCH(int, kind);
    QFETCH(QString, prefix);
    const BootAnswer a = decodeBootAnswer(burst);
    QCOMPARE(int(a.kind), kind);
    // Only announcements carry a version, so the prefix is compared only for them.
    if (a.kind == BootAnswer::Kind::Announced)
        QCOMPARE(bootVersionText(a.version), prefix);
}

QTEST_APPLESS_MAIN(TestTransferPlan)
#include "test_transfer_plan.moc"
