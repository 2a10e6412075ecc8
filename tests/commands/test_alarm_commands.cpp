// The alarm, phone and SMS commands: the channel alarm with its completed limit boxes, the phone
// block, the SMS title in UTF-16, the SMS host block, and the unframed sound-and-light strings.

#include "../support/response_frame.h"
#include "commands/channel_alarm.h"
#include "commands/phone_commands.h"
#include "commands/sms_commands.h"
#include "commands/sound_light_test.h"

#include "commands/entry_refused.h"

#include <QtTest>

namespace {

// fromHex skips characters that are not hex digits, so the spaced byte lists below read as plain
// bytes.
QByteArray hex(const char* digits) {
    return QByteArray::fromHex(digits);
}

QByteArray zeros(int n) {
    return QByteArray(n, '\0');
}

QByteArray bytesOf(const HexText& text) {
    return aHexToBytes(text);
}

// A frame is five header bytes, the payload, then a checksum and the closing CC; mid(5, size - 7)
// keeps the payload alone. For the 13-byte alarm frame, that is the six bytes from index 5.
QByteArray payloadOf(const HexText& text) {
    const QByteArray f = bytesOf(text);
    return f.mid(5, f.size() - 7);
}

} // namespace

class TestAlarmCommands : public QObject {
    Q_OBJECT
private slots:
    void limitCompletion_data();
    void limitCompletion();
    void limitSteps_data();
    void limitSteps();
    void scaledLimit_data();
    void scaledLimit();
    void limitRefused_data();
    void limitRefused();
    void channelAlarm();
    void channelAlarmRefused_data();
    void channelAlarmRefused();
    void phoneBlock_data();
    void phoneBlock();
    void phoneRefused();
    void phoneAnswer_data();
    void phoneAnswer();
    void smsTitle_data();
    void smsTitle();
    void smsTitleRefused();
    void smsTitleAnswer_data();
    void smsTitleAnswer();
    void smsHost_data();
    void smsHost();
    void smsHostRefused_data();
    void smsHostRefused();
    void smsHostAnswer_data();
    void smsHostAnswer();
    void readsWithoutPayload_data();
    void readsWithoutPayload();
    void soundLightStrings_data();
    void soundLightStrings();
};

void TestAlarmCommands::limitCompletion_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("decimalsCode");
    QTest::addColumn<QString>("shown");
    // Code 2 means one decimal, 3 two and 1 none: -5 at code 2 is completed to -5.0.
    QTest::newRow("-5, one decimal") << QStringLiteral("-5") << 2 << QStringLiteral("-5.0");
    QTest::newRow("30, one decimal") << QStringLiteral("30") << 2 << QStringLiteral("30.0");
    QTest::newRow("30, two decimals") << QStringLiteral("30") << 3 << QStringLiteral("30.00");
    QTest::newRow("30, no decimals") << QStringLiteral("30") << 1 << QStringLiteral("30");
    // Code 0, before the channel is known, completes nothing.
    QTest::newRow("before any connect") << QStringLiteral("30") << 0 << QStringLiteral("30");
    // Nothing to complete: the box is refused, not turned into a 0.
    QTest::newRow("empty") << QString() << 2 << QString();
    // Blanks are left as they are, like the empty box.
    QTest::newRow("blanks") << QStringLiteral("  ") << 3 << QStringLiteral("  ");
    QTest::newRow("as many decimals as the channel")
        << QStringLiteral("25.55") << 3 << QStringLiteral("25.55");
    // Fewer decimals than the channel mean the same number: its digits alone would not.
    QTest::newRow("fewer decimals completed") << QStringLiteral("25.5") << 3 << QStringLiteral("25.50");
    QTest::newRow("a lone dot completed") << QStringLiteral("25.") << 3 << QStringLiteral("25.00");
    // Too many are refused when read, and left for the operator to see.
    QTest::newRow("more decimals left as typed") << QStringLiteral("25.55") << 2 << QStringLiteral("25.55");
    QTest::newRow("no implied decimals: as typed") << QStringLiteral("25.5") << 1 << QStringLiteral("25.5");
}

void TestAlarmCommands::limitCompletion() {
    QFETCH(QString, typed);
    QFETCH(int, decimalsCode);
    QFETCH(QString, shown);
    QCOMPARE(completeAlarmLimit(typed, decimalsCode), shown);
    // The box keeps what it showed: a second click sends the same.
    QCOMPARE(completeAlarmLimit(shown, decimalsCode), shown);
}

void TestAlarmCommands::limitSteps_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("decimalsCode");
    QTest::addColumn<int>("steps");
    // Steps are the value times ten to the power of the channel's decimals: -5 at one decimal is
    // -50, and 25.5 at two is 2550.
    QTest::newRow("-5 at one decimal") << QStringLiteral("-5") << 2 << -50;
    QTest::newRow("30 at one decimal") << QStringLiteral("30") << 2 << 300;
    QTest::newRow("25.5 at one decimal") << QStringLiteral("25.5") << 2 << 255;
    QTest::newRow("25.5 at two decimals is 25.50") << QStringLiteral("25.5") << 3 << 2550;
    QTest::newRow("0 typed") << QStringLiteral("0") << 3 << 0;
    // Blanks are dropped before reading, so " 1 2" is 12.
    QTest::newRow("blanks dropped") << QStringLiteral(" 1 2") << 1 << 12;
    // The range is ±32767 steps: 3276.7 at one decimal is the top, and -327.67 at two is the
    // bottom.
    QTest::newRow("largest at one decimal") << QStringLiteral("3276.7") << 2 << 32767;
    QTest::newRow("smallest at two decimals") << QStringLiteral("-327.67") << 3 << -32767;
}

void TestAlarmCommands::limitSteps() {
    QFETCH(QString, typed);
    QFETCH(int, decimalsCode);
    QFETCH(int, steps);
    // The field is passed so that a refusal can name it; every row here is accepted.
    QCOMPARE(alarmLimitSteps(typed, decimalsCode, EntryField::AlarmLow), steps);
}

void TestAlarmCommands::scaledLimit_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("decimalsCode");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("shown");
    QTest::newRow("25.5 at two decimals") << QStringLiteral("25.5") << 3 << 2550 << QStringLiteral("25.50");
    QTest::newRow("25 at two decimals") << QStringLiteral("25") << 3 << 2500 << QStringLiteral("25.00");
    QTest::newRow("25.55 at two decimals") << QStringLiteral("25.55") << 3 << 2555 << QStringLiteral("25.55");
    QTest::newRow("25.5 at one decimal") << QStringLiteral("25.5") << 2 << 255 << QStringLiteral("25.5");
    QTest::newRow("-5 at one decimal") << QStringLiteral("-5") << 2 << -50 << QStringLiteral("-5.0");
    QTest::newRow("30 without decimals") << QStringLiteral("30") << 1 << 30 << QStringLiteral("30");
    // -0.05 at two decimals is -5 steps and keeps its leading zero.
    QTest::newRow("-0.05 at two decimals") << QStringLiteral("-0.05") << 3 << -5 << QStringLiteral("-0.05");
    // A missing integer part is completed: .5 shows as 0.5.
    QTest::newRow(".5 at one decimal") << QStringLiteral(".5") << 2 << 5 << QStringLiteral("0.5");
    QTest::newRow("5. at two decimals") << QStringLiteral("5.") << 3 << 500 << QStringLiteral("5.00");
    // A plus sign and leading zeros are read and left out of the shown text.
    QTest::newRow("+5 and leading zeros") << QStringLiteral("+005") << 2 << 50 << QStringLiteral("5.0");
    QTest::newRow("blanks dropped") << QStringLiteral(" 1 2.5 ") << 2 << 125 << QStringLiteral("12.5");
    // An unknown code is shown with one decimal, so it is read with one.
    QTest::newRow("before any connect") << QStringLiteral("25") << 0 << 250 << QStringLiteral("25.0");
    QTest::newRow("largest at one decimal")
        << QStringLiteral("3276.7") << 2 << 32767 << QStringLiteral("3276.7");
    QTest::newRow("smallest at two decimals")
        << QStringLiteral("-327.67") << 3 << -32767 << QStringLiteral("-327.67");
}

void TestAlarmCommands::scaledLimit() {
    QFETCH(QString, typed);
    QFETCH(int, decimalsCode);
    QFETCH(int, steps);
    QFETCH(QString, shown);
    const ScaledLimit got = scaledAlarmLimit(typed, decimalsCode, EntryField::AlarmLow);
    // steps is what is sent; text is what the box shows afterwards.
    QCOMPARE(got.steps, steps);
    QCOMPARE(got.text, shown);
    // What the box shows afterwards is read as the same limit.
    QCOMPARE(scaledAlarmLimit(got.text, decimalsCode, EntryField::AlarmLow).steps, steps);
}

void TestAlarmCommands::limitRefused_data() {
    QTest::addColumn<bool>("scaled"); // scaledAlarmLimit, else alarmLimitSteps
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("decimalsCode");
    QTest::addColumn<QString>("message"); // empty: not a number
    // The range message is built from the channel's decimals: at code 2 it reads -3276.7到3276.7.
    const QString range = QStringLiteral("数值输入有误！报警上限应在%1之间");
    QTest::newRow("3276.8 at one decimal")
        << false << QStringLiteral("3276.8") << 2 << range.arg(QStringLiteral("-3276.7到3276.7"));
    // 5000 at one decimal is 50000 steps, over 32767.
    QTest::newRow("5000 at one decimal becomes 5000.0")
        << false << QStringLiteral("5000") << 2 << range.arg(QStringLiteral("-3276.7到3276.7"));
    QTest::newRow("-32768 without decimals")
        << false << QStringLiteral("-32768") << 1 << range.arg(QStringLiteral("-32767到32767"));
    QTest::newRow("400 at two decimals")
        << false << QStringLiteral("400") << 3 << range.arg(QStringLiteral("-327.67到327.67"));
    // Empty or blank boxes raise EntryRefused with a message, unlike letters, which raise
    // ConversionError.
    QTest::newRow("empty") << false << QString() << 2 << QStringLiteral("报警上限不能为空");
    QTest::newRow("blanks") << false << QStringLiteral(" ") << 1 << QStringLiteral("报警上限不能为空");
    QTest::newRow("letters") << false << QStringLiteral("12a") << 2 << QString();
    // alarmLimitSteps refuses more decimals than the channel has, though completion left them as
    // typed.
    QTest::newRow("two decimals on a one-decimal channel")
        << false << QStringLiteral("25.55") << 2 << QStringLiteral("报警上限最多只能有1位小数");
    QTest::newRow("a sign alone") << false << QStringLiteral("-") << 1 << QString();

    QTest::newRow("scaled: empty") << true << QString() << 3 << QStringLiteral("报警上限不能为空");
    QTest::newRow("scaled: blanks") << true << QStringLiteral("  ") << 3
                                    << QStringLiteral("报警上限不能为空");
    QTest::newRow("scaled: two decimals on a one-decimal channel")
        << true << QStringLiteral("25.55") << 2 << QStringLiteral("报警上限最多只能有1位小数");
    // A decimal on a code-1 channel has its own message.
    QTest::newRow("scaled: a decimal on a whole-number channel")
        << true << QStringLiteral("25.5") << 1 << QStringLiteral("报警上限只能输入整数");
    QTest::newRow("scaled: 327.68 at two decimals")
        << true << QStringLiteral("327.68") << 3 << range.arg(QStringLiteral("-327.67到327.67"));
    QTest::newRow("scaled: 328 at two decimals")
        << true << QStringLiteral("-328") << 3 << range.arg(QStringLiteral("-327.67到327.67"));
    // Digits beyond any integer are reported as out of range, not as unreadable.
    QTest::newRow("scaled: digits beyond any integer")
        << true << QStringLiteral("99999999999999999999") << 1 << range.arg(QStringLiteral("-32767到32767"));
    QTest::newRow("scaled: letters") << true << QStringLiteral("12a") << 2 << QString();
    QTest::newRow("scaled: a sign alone") << true << QStringLiteral("-") << 2 << QString();
    // A lone dot, two dots or a sign inside the digits cannot be read at all.
    QTest::newRow("scaled: a dot alone") << true << QStringLiteral(".") << 2 << QString();
    QTest::newRow("scaled: two dots") << true << QStringLiteral("1.2.3") << 3 << QString();
    QTest::newRow("scaled: a sign inside") << true << QStringLiteral("1-2") << 1 << QString();
}

void TestAlarmCommands::limitRefused() {
    QFETCH(bool, scaled);
    QFETCH(QString, typed);
    QFETCH(int, decimalsCode);
    QFETCH(QString, message);
    // Both readers give steps, so one lambda serves both kinds of rows.
    const auto read = [&] {
        return scaled ? scaledAlarmLimit(typed, decimalsCode, EntryField::AlarmHigh).steps
                      : alarmLimitSteps(typed, decimalsCode, EntryField::AlarmHigh);
    };
    // No message means the text cannot be read as a number: ConversionError, not EntryRefused.
    if (message.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(ConversionError, read());
        return;
    }
    try {
        read();
        QFAIL("took a limit that cannot be sent as typed");
    } catch (const EntryRefused& e) {
        // The refusal names the field it was read for, AlarmHigh here, and carries the exact
        // message.
        QCOMPARE(e.field(), EntryField::AlarmHigh);
        QCOMPARE(e.message(), message);
    }
}

void TestAlarmCommands::channelAlarm() {
    // Channel 2, one decimal, -5 … 30, switch on.
    const ChannelAlarm alarm{1, alarmLimitSteps(QStringLiteral("-5"), 2, EntryField::AlarmLow),
                             alarmLimitSteps(QStringLiteral("30"), 2, EntryField::AlarmHigh), 1};
    // Address 1 lands in byte 1. The payload is the channel index plus one, then low and high as
    // little-endian 16-bit words with the sign in the top bit, then the switch: -50 is 0x32 with
    // 0x8000 set, so 32 80, and 300 is 2C 01. The 08 00 before the payload is its length plus two.
    // The checksum is the low byte of the sum of all earlier bytes, here 0x19F, so 9F.
    QCOMPARE(bytesOf(buildChannelAlarm(1, alarm)).toHex(' '),
             hex("AA 01 0A 08 00 02 32 80 2C 01 01 9F CC").toHex(' '));
    // 2555 is 0x09FB, sent as FB 09; channel index 7 goes out as 8.
    QCOMPARE(payloadOf(buildChannelAlarm(3, {7, 2555, 0, 0})).toHex(' '),
             hex("08 FB 09 00 00 00").toHex(' '));
    // -32767 with the sign bit set is FF FF, and 32767 is FF 7F: the two ends of the range.
    QCOMPARE(payloadOf(buildChannelAlarm(1, {0, -32767, 32767, 0})).toHex(' '),
             hex("01 FF FF FF 7F 00").toHex(' '));
}

void TestAlarmCommands::channelAlarmRefused_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("switchIndex");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("reason");
    QTest::newRow("typed channel") << -1 << 0 << 0 << int(EntryField::AlarmChannel)
                                   << int(EntryRefused::NoItem);
    QTest::newRow("channel 9") << 8 << 0 << 0 << int(EntryField::AlarmChannel) << int(EntryRefused::NoItem);
    QTest::newRow("typed switch") << 0 << 0 << -1 << int(EntryField::AlarmSwitch)
                                  << int(EntryRefused::NoItem);
    // 32768 would need the top bit, which carries the sign.
    QTest::newRow("lower limit into the sign bit")
        << 0 << 32768 << 0 << int(EntryField::AlarmLow) << int(EntryRefused::OutOfRange);
}

void TestAlarmCommands::channelAlarmRefused() {
    QFETCH(int, channel);
    QFETCH(int, low);
    QFETCH(int, switchIndex);
    QFETCH(int, field);
    QFETCH(int, reason);
    try {
        buildChannelAlarm(1, {channel, low, 0, switchIndex});
        // Building must throw; a frame returned here means the refusal was missed.
        QFAIL("built an alarm that cannot be sent");
    } catch (const EntryRefused& e) {
        QCOMPARE(int(e.field()), field);
        QCOMPARE(int(e.reason()), reason);
        // The message names the field through entryFieldName.
        QVERIFY(e.message().contains(entryFieldName(e.field())));
    }
}

void TestAlarmCommands::phoneBlock_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("third");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("payload");
    // The payload is a count byte and three 11-byte slots. Numbers shorter than four characters,
    // like 123, are not sent: their slot stays zero and they are not counted.
    QTest::newRow("11 digits, nothing, 123")
        << QStringLiteral("13812345678") << QString() << QStringLiteral("123") << 1
        << hex("01") + QByteArray("13812345678") + zeros(22);
    QTest::newRow("four characters count and are padded with seven zeros")
        << QStringLiteral("1234") << QString() << QString() << 1
        << hex("01") + QByteArray("1234") + zeros(7 + 22);
    // Each box keeps its own slot, so an empty first box leaves eleven zeros.
    QTest::newRow("the second box alone goes in the second slot")
        << QString() << QStringLiteral("13900000000") << QString() << 1
        << hex("01") + zeros(11) + QByteArray("13900000000") + zeros(11);
    QTest::newRow("all three") << QStringLiteral("1234") << QStringLiteral("56789")
                               << QStringLiteral("13812345678") << 3
                               << hex("03") + QByteArray("1234") + zeros(7) + QByteArray("56789") + zeros(6) +
                                      QByteArray("13812345678");
    // 1, 12 and 123 are all too short, so the count and all slots are zero.
    QTest::newRow("none") << QStringLiteral("1") << QStringLiteral("12") << QStringLiteral("123") << 0
                          << hex("00") + zeros(33);
    // Padded by bytes: four characters of six bytes still fill exactly eleven.
    QTest::newRow("Chinese text") << QStringLiteral("值班12") << QString() << QString() << 1
                                  << hex("01 D6B5 B0E0 3132") + zeros(5 + 22);
}

void TestAlarmCommands::phoneBlock() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, third);
    QFETCH(int, count);
    QFETCH(QByteArray, payload);
    const PhoneNumbers numbers{first, second, third};
    // phoneCount gives the same number that the payload's first byte carries in each row.
    QCOMPARE(phoneCount(numbers), count);
    QCOMPARE(payloadOf(buildSetPhones(1, numbers)).toHex(' '), payload.toHex(' '));
}

void TestAlarmCommands::phoneRefused() {
    try {
        // Seven Chinese characters need 14 bytes, more than the slot's 11, so the third box is
        // refused with limit 11.
        buildSetPhones(1, {QStringLiteral("1234"), QString(), QStringLiteral("值班电话值班电")});
        QFAIL("sent a number wider than its slot");
    } catch (const EntryRefused& e) {
        QCOMPARE(e.field(), EntryField::Phone3);
        QCOMPARE(e.reason(), EntryRefused::TooLong);
        QCOMPARE(e.limit(), qint64(11));
    }
}

void TestAlarmCommands::phoneAnswer_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("one number") << responseFrame(0x0D, hex("01") + QByteArray("13812345678") + zeros(22))
                                << QStringList{QStringLiteral("13812345678"), QString(), QString()};
    // The count byte is not read: the slots say what is there.
    QTest::newRow("count 0, three numbers")
        << responseFrame(0x0D, hex("00") + QByteArray("1234") + zeros(7) + QByteArray("13912345678") +
                                   QByteArray("555") + zeros(8))
        << QStringList{QStringLiteral("1234"), QStringLiteral("13912345678"), QStringLiteral("555")};
    // Slots cut off by a short answer come back empty, and zero padding is not part of a number.
    QTest::newRow("a short answer") << responseFrame(0x0D, hex("01") + QByteArray("1380"))
                                    << QStringList{QStringLiteral("1380"), QString(), QString()};
}

void TestAlarmCommands::phoneAnswer() {
    QFETCH(QByteArray, frame);
    QFETCH(QStringList, numbers);
    const PhoneNumbers got = decodePhoneNumbers(frame);
    // decodePhoneNumbers reads the three slots from the whole response frame.
    QCOMPARE((QStringList{got[0], got[1], got[2]}), numbers);
}

void TestAlarmCommands::smsTitle_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("bytes");
    // The title goes out as UTF-16 big-endian, 温 as 6E 29, padded with zeros to 20 bytes. Length
    // 0x16 is 20 plus two, and the checksum of the empty title is AA+01+24+16+00 = 0xE5.
    QTest::newRow("温度") << QStringLiteral("温度")
                          << hex("AA 01 24 16 00 6E29 5EA6") + zeros(16) + hex("80 CC");
    QTest::newRow("empty") << QString() << hex("AA 01 24 16 00") + zeros(20) + hex("E5 CC");
    // Ten characters take all 20 bytes, with no padding left.
    QTest::newRow("ten characters fill the field")
        << QStringLiteral("abcdefghij")
        << hex("AA 01 24 16 00 0061 0062 0063 0064 0065 0066 0067 0068 0069 006A DC CC");
}

void TestAlarmCommands::smsTitle() {
    QFETCH(QString, title);
    QFETCH(QByteArray, bytes);
    QCOMPARE(bytesOf(buildSetSmsTitle(1, title)).toHex(' '), bytes.toHex(' '));
}

void TestAlarmCommands::smsTitleRefused() {
    // Ten Chinese characters still fit in 20 bytes; an eleventh makes the title refused.
    QCOMPARE(payloadOf(buildSetSmsTitle(1, QStringLiteral("冷库一号温度报警通知"))).size(), 20);
    try {
        buildSetSmsTitle(1, QStringLiteral("冷库一号温度报警通知！"));
        QFAIL("sent eleven characters");
    } catch (const EntryRefused& e) {
        QCOMPARE(e.field(), EntryField::SmsTitle);
        QCOMPARE(e.message(), QStringLiteral("设置失败，短信标题字数不能大于10个"));
    }
}

void TestAlarmCommands::smsTitleAnswer_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("title");
    // An answer carries the read's command byte, 0x25 here as in buildReadSmsTitle; setting the
    // title uses 0x24.
    QTest::newRow("温度") << responseFrame(0x25, hex("6E29 5EA6") + zeros(16)) << QStringLiteral("温度");
    QTest::newRow("ten characters") << responseFrame(0x25,
                                                     hex("0061 0062 0063 0064 0065 0066 0067 0068 0069 006A"))
                                    << QStringLiteral("abcdefghij");
    // Decoding stops at the first zero unit, so the B after it is ignored.
    QTest::newRow("up to the first zero unit")
        << responseFrame(0x25, hex("0041 0000 0042") + zeros(14)) << QStringLiteral("A");
    // A short answer gives the characters it has.
    QTest::newRow("a short answer") << responseFrame(0x25, hex("6E29")) << QStringLiteral("温");
}

void TestAlarmCommands::smsTitleAnswer() {
    QFETCH(QByteArray, frame);
    QFETCH(QString, title);
    QCOMPARE(decodeSmsTitle(frame).text, title);
}

void TestAlarmCommands::smsHost_data() {
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QByteArray>("payload");
    // Slave count and start address are one byte each, interval and wait are little-endian 16-bit
    // words (30 is 1E 00), and 24 zero bytes follow.
    QTest::newRow("3, 1, 30, 60") << QStringList{"3", "1", "30", "60"} << hex("03 01 1E00 3C00") + zeros(24);
    QTest::newRow("blanks and dots dropped")
        << QStringList{" 1 2", "1.0", "6.0", "0"} << hex("0C 0A 3C00 0000") + zeros(24);
    QTest::newRow("largest") << QStringList{"255", "255", "32767", "32767"}
                             << hex("FF FF FF7F FF7F") + zeros(24);
}

void TestAlarmCommands::smsHost() {
    QFETCH(QStringList, boxes);
    QFETCH(QByteArray, payload);
    // The four boxes go in order: count, start address, interval, wait.
    const HexText text = buildSetSmsHost(1, {boxes[0], boxes[1], boxes[2], boxes[3]});
    QCOMPARE(payloadOf(text).toHex(' '), payload.toHex(' '));
    // The header is checked on its own: length 0x20 is the 30-byte payload plus two.
    QCOMPARE(bytesOf(text).mid(0, 5).toHex(' '), hex("AA 01 2C 20 00").toHex(' '));
}

void TestAlarmCommands::smsHostRefused_data() {
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("field"); // -1: not a number
    QTest::addColumn<QString>("range");
    // Counts and addresses take 0 to 255, and the two minute values take 0 to 32767.
    QTest::newRow("256 slaves") << QStringList{"256", "1", "30", "60"} << int(EntryField::SlaveCount)
                                << QStringLiteral("0到255");
    QTest::newRow("start address 300") << QStringList{"3", "300", "30", "60"}
                                       << int(EntryField::SlaveStartAddress) << QStringLiteral("0到255");
    QTest::newRow("a negative count")
        << QStringList{"-1", "1", "30", "60"} << int(EntryField::SlaveCount) << QStringLiteral("0到255");
    // Read back unsigned, a negative minute count would come back as 32773.
    QTest::newRow("interval -5") << QStringList{"3", "1", "-5", "60"} << int(EntryField::AlarmInterval)
                                 << QStringLiteral("0到32767");
    // 32768 is one past the largest wait.
    QTest::newRow("wait 32768") << QStringList{"3", "1", "30", "32768"} << int(EntryField::WaitTime)
                                << QStringLiteral("0到32767");
    // The letter O in 3O, and an empty box, cannot be read: ConversionError, not a zero.
    QTest::newRow("letters") << QStringList{"3", "1", "3O", "60"} << -1 << QString();
    QTest::newRow("empty box") << QStringList{"3", "", "30", "60"} << -1 << QString();
}

void TestAlarmCommands::smsHostRefused() {
    QFETCH(QStringList, boxes);
    QFETCH(int, field);
    QFETCH(QString, range);
    const SmsHostEntry entry{boxes[0], boxes[1], boxes[2], boxes[3]};
    if (field < 0) {
        QVERIFY_THROWS_EXCEPTION(ConversionError, buildSetSmsHost(1, entry));
        return;
    }
    try {
        buildSetSmsHost(1, entry);
        QFAIL("sent a value its field cannot carry");
    } catch (const EntryRefused& e) {
        // The refusal names the box that is out of range, and its message names the field and the
        // range.
        QCOMPARE(int(e.field()), field);
        QCOMPARE(e.reason(), EntryRefused::OutOfRange);
        QVERIFY(e.message().contains(entryFieldName(e.field())));
        QVERIFY(e.message().contains(range));
    }
}

void TestAlarmCommands::smsHostAnswer_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QList<int>>("values");
    QTest::newRow("03 01 1E 00 3C 00")
        << responseFrame(0x2d, hex("03 01 1E 00 3C 00")) << QList<int>{3, 1, 30, 60};
    // Bytes are read back unsigned: 05 80 is 0x8005 = 32773, and FF FF is 65535.
    QTest::newRow("read back unsigned")
        << responseFrame(0x2d, hex("FF 00 05 80 FF FF")) << QList<int>{255, 0, 32773, 65535};
    // Bytes a short answer lacks read as zero: 0A alone gives an interval of 10, and the wait is
    // 0.
    QTest::newRow("a short answer") << responseFrame(0x2d, hex("02 05 0A")) << QList<int>{2, 5, 10, 0};
}

void TestAlarmCommands::smsHostAnswer() {
    QFETCH(QByteArray, frame);
    QFETCH(QList<int>, values);
    const SmsHostSettings s = decodeSmsHost(frame);
    // Fields in frame order: count, start address, interval minutes, wait minutes.
    QCOMPARE((QList<int>{s.slaveCount, s.startAddress, s.alarmIntervalMinutes, s.waitMinutes}), values);
}

void TestAlarmCommands::readsWithoutPayload_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");
    // With no payload the length is 02 00, and the checksum is the low byte of the header's sum:
    // AA+01+0D+02+00 = 0xBA.
    QTest::newRow("read phones") << buildReadPhones(1) << hex("AA 01 0D 02 00 BA CC");
    QTest::newRow("read SMS title") << buildReadSmsTitle(1) << hex("AA 01 25 02 00 D2 CC");
    // Address 0 goes into byte 1 like any other.
    QTest::newRow("read SMS host, general address") << buildReadSmsHost(0) << hex("AA 00 2D 02 00 D9 CC");
}

void TestAlarmCommands::readsWithoutPayload() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(bytesOf(text).toHex(' '), bytes.toHex(' '));
}

void TestAlarmCommands::soundLightStrings_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected");
    // Sound and light are bare ASCII strings, <01> for on and <00> for off, with no header or
    // checksum.
    QTest::newRow("on") << soundLightOnBytes() << hex("3C 30 31 3E");
    QTest::newRow("off") << soundLightOffBytes() << hex("3C 30 30 3E");
    // The test SMS is the number in ASCII between < and >, then the text in UTF-16 big-endian: ab
    // is 00 61 00 62.
    QTest::newRow("ab to 123") << testSmsBytes(QStringLiteral("123"), QStringLiteral("ab"))
                               << hex("3C 31 32 33 3E 00 61 00 62");
    // Blanks around the number are trimmed, but the one inside 138 0 is kept.
    QTest::newRow("blanks around the number dropped")
        << testSmsBytes(QStringLiteral("  138 0 "), QStringLiteral("温"))
        << hex("3C 31 33 38 20 30 3E 6E 29");
    // With no text, the bracketed number stands alone.
    QTest::newRow("no text") << testSmsBytes(QStringLiteral("123"), QString()) << hex("3C 31 32 33 3E");
}

void TestAlarmCommands::soundLightStrings() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);
    // Compared as spaced hex, so a failure shows the bytes.
    QCOMPARE(bytes.toHex(' '), expected.toHex(' '));
}

QTEST_APPLESS_MAIN(TestAlarmCommands)
#include "test_alarm_commands.moc"
