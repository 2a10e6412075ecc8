// The simulated instrument's alarm, phone and SMS commands, answered without a line, and the
// sound-and-light unit that listens on the same line. Requests come from the program's own
// builders, so both sides are held to the same bytes.

#include "../support/response_frame.h"
#include "commands/channel_alarm.h"
#include "commands/phone_commands.h"
#include "commands/sms_commands.h"
#include "commands/sound_light_test.h"
#include "device/device_status.h"
#include "sim/sim_handlers.h"
#include "sim/sim_sms.h"
#include "sim/sim_sound_light.h"
#include "sim/simulator.h"
#include "slave_line.h"

#include <QtTest>

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaced strings in the
// tables give the same bytes as unspaced ones.
QByteArray hex(const char* digits) {
    return QByteArray::fromHex(digits);
}

// Turns a builder's hex text into bytes with the program's own converter, so the simulator is fed
// exactly what the program would send.
QByteArray bytesOf(const HexText& text) {
    return aHexToBytes(text);
}

// Hand-builds a request the builders would not make: AA, address, code, a length of payload size
// plus two written low byte first, the payload, the 8-bit sum of every byte so far, then CC. A
// six-byte payload gives the length bytes 08 00.
QByteArray rawRequest(quint8 address, quint8 code, const QByteArray& payload) {
    QByteArray f;
    f += char(0xAA);
    f += char(address);
    f += char(code);
    f += char((payload.size() + 2) & 0xFF);
    f += char((payload.size() + 2) >> 8);
    f += payload;
    f += char(sum8(f));
    f += char(0xCC);
    return f;
}

// The parser must find exactly one request in the frame, or the whole run stops with the bytes
// printed. State is passed by reference, so a write made by one call is seen by the next. An
// unanswered request comes back as an empty array, which the tables use to mean no answer.
QByteArray ask(SimProfile& state, const QByteArray& frame) {
    const QList<SimRequest> found = RequestParser().feed(frame);
    if (found.size() != 1)
        qFatal("not one request: %s", frame.toHex(' ').constData());
    return standardSimHandlers().answer(found.first(), state).value_or(QByteArray());
}

// Drops the five leading bytes and the two trailing ones, the sum and the end byte. The 13-byte
// factory SMS-host answer gives mid(5, 6) = 00 01 1E 00 05 00. Anything under 7 bytes gives an
// empty payload.
QByteArray payloadOf(const QByteArray& answer) {
    return answer.size() >= 7 ? answer.mid(5, answer.size() - 7) : QByteArray();
}

constexpr int WaitMs = 15000;

} // namespace

class TestSimSms : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void phonesWrittenReadBack_data();
    void phonesWrittenReadBack();
    void titleWrittenReadBack_data();
    void titleWrittenReadBack();
    void smsHostWrittenReadBack();
    void smsHostKeepsTheBitsItGot();
    void channelAlarmShowsInConnect();
    void soundLight_data();
    void soundLight();
    void soundLightOnTheLine();
};

// Each row names a profile, a request and the exact answer bytes. An answer's sum byte is the
// 8-bit sum of the bytes before it: for the alarm acknowledgement, 0xBB + 0x01 + 0x0A + 0x02 +
// 0x00 = 0xC8.
void TestSimSms::answers_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer"); // empty: none

    const QString logger = QStringLiteral("logger");
    const QString gprs = QStringLiteral("gprs");
    QTest::newRow("channel alarm") << logger << bytesOf(buildChannelAlarm(1, {1, -50, 300, 1}))
                                   << hex("BB 01 0A 02 00 C8 DD");
    // Address 0 is answered too, and the answer still carries address 01.
    QTest::newRow("channel alarm, general address")
        << logger << bytesOf(buildChannelAlarm(0, {0, 0, 0, 0})) << hex("BB 01 0A 02 00 C8 DD");
    QTest::newRow("channel alarm, another instrument")
        << logger << bytesOf(buildChannelAlarm(2, {0, 0, 0, 0})) << QByteArray();
    // Only the channel byte differs from an accepted request; channels 0 and 9 both go unanswered.
    QTest::newRow("channel 0 is no channel")
        << logger << rawRequest(1, 0x0a, hex("00 00 00 00 00 00")) << QByteArray();
    QTest::newRow("channel 9 is no channel")
        << logger << rawRequest(1, 0x0a, hex("09 00 00 00 00 00")) << QByteArray();
    QTest::newRow("set phones") << logger << bytesOf(buildSetPhones(1, {QStringLiteral("1234"), {}, {}}))
                                << hex("BB 01 0C 02 00 CA DD");
    // The length 0x24 = 36 stands for a 34-byte payload: a count byte of 1, the eleven digits of
    // the stored number and 22 zero bytes, three 11-byte slots in all.
    QTest::newRow("read phones, G model")
        << gprs << bytesOf(buildReadPhones(1))
        << hex("BB 01 0D 24 00 01") + QByteArray("13800138000") + QByteArray(22, '\0') + hex("16 DD");
    QTest::newRow("set SMS title") << logger << bytesOf(buildSetSmsTitle(1, QStringLiteral("温度")))
                                   << hex("BB 01 24 02 00 E2 DD");
    // A 20-byte payload: the stored title as two-byte characters, filled out with 12 zero bytes.
    QTest::newRow("read SMS title, G model")
        << gprs << bytesOf(buildReadSmsTitle(1))
        << hex("BB 01 25 16 00 51B7 5E93 6E29 5EA6") + QByteArray(12, '\0') + hex("8B DD");
    QTest::newRow("set SMS host") << logger
                                  << bytesOf(buildSetSmsHost(1, {QStringLiteral("3"), QStringLiteral("1"),
                                                                 QStringLiteral("30"), QStringLiteral("60")}))
                                  << hex("BB 01 2C 02 00 EA DD");
    // Payload 00 01 1E 00 05 00 is two single bytes, then two 16-bit values low byte first: 0x001E
    // = 30 and 5.
    QTest::newRow("read SMS host, as it left the factory")
        << logger << bytesOf(buildReadSmsHost(1)) << hex("BB 01 2D 08 00 00 01 1E 00 05 00 15 DD");
    // Payloads of the wrong size are not understood.
    QTest::newRow("alarm one byte short")
        << logger << rawRequest(1, 0x0a, hex("01 00 00 00 00")) << QByteArray();
    QTest::newRow("phones one byte short")
        << logger << rawRequest(1, 0x0C, QByteArray(33, '\0')) << QByteArray();
    // A read request must carry no payload; one extra byte is enough to go unanswered.
    QTest::newRow("read phones with a byte") << logger << rawRequest(1, 0x0D, hex("00")) << QByteArray();
    QTest::newRow("title one byte short")
        << logger << rawRequest(1, 0x24, QByteArray(19, '\0')) << QByteArray();
    QTest::newRow("read title with a byte") << logger << rawRequest(1, 0x25, hex("00")) << QByteArray();
    // Setting the SMS host takes a 30-byte payload, although the read answers with only 6.
    QTest::newRow("SMS host one byte short")
        << logger << rawRequest(1, 0x2c, QByteArray(29, '\0')) << QByteArray();
    QTest::newRow("read SMS host with a byte") << logger << rawRequest(1, 0x2d, hex("00")) << QByteArray();
}

void TestSimSms::answers() {
    QFETCH(QString, profile);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    SimProfile state = SimProfile::byName(profile);
    QCOMPARE(ask(state, request).toHex(' '), answer.toHex(' '));
}

void TestSimSms::phonesWrittenReadBack_data() {
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("one of three") << QStringList{"13912345678", "", "123"};
    QTest::newRow("all three") << QStringList{"1234", "13800000000", "5555555"};
    QTest::newRow("the second alone") << QStringList{"", "13700000000", ""};
    QTest::newRow("none") << QStringList{"", "", ""};
}

// Writes the three numbers with the builder, requires an answer, then decodes what a read returns.
void TestSimSms::phonesWrittenReadBack() {
    QFETCH(QStringList, numbers);
    SimProfile state = SimProfile::byName(QStringLiteral("gprs"));
    const PhoneNumbers written{numbers[0], numbers[1], numbers[2]};
    QVERIFY(!ask(state, bytesOf(buildSetPhones(1, written))).isEmpty());
    const QByteArray answer = ask(state, bytesOf(buildReadPhones(1)));
    const PhoneNumbers read = decodePhoneNumbers(answer);
    // Each slot is compared at its own position, so a blank first slot must not shift the second.
    // A number that phoneNumberGiven rejects must read back empty.
    for (size_t k = 0; k < 3; ++k)
        QCOMPARE(read[k], phoneNumberGiven(written[k]) ? written[k] : QString());
    // The first payload byte of the read answer is the count of numbers held, and it must equal
    // phoneCount of what was written.
    QCOMPARE(int(quint8(payloadOf(answer).at(0))), phoneCount(written));
}

void TestSimSms::titleWrittenReadBack_data() {
    QTest::addColumn<QString>("title");
    QTest::newRow("温度") << QStringLiteral("温度");
    QTest::newRow("ten characters") << QStringLiteral("冷库一号温度报警通知");
    QTest::newRow("empty") << QString();
    QTest::newRow("latin") << QStringLiteral("Cold room");
}

// The decoded text must equal the written one exactly, including the empty title and plain Latin
// letters.
void TestSimSms::titleWrittenReadBack() {
    QFETCH(QString, title);
    SimProfile state = SimProfile::byName(QStringLiteral("gprs"));
    QVERIFY(!ask(state, bytesOf(buildSetSmsTitle(1, title))).isEmpty());
    QCOMPARE(decodeSmsTitle(ask(state, bytesOf(buildReadSmsTitle(1)))).text, title);
}

// The strings 3, 1, 30 and 60 come back as 03 01 1E 00 3C 00. The second write checks the ends the
// program uses: 255 and 32767.
void TestSimSms::smsHostWrittenReadBack() {
    SimProfile state = SimProfile::byName(QStringLiteral("logger"));
    QVERIFY(!ask(state, bytesOf(buildSetSmsHost(1, {QStringLiteral("3"), QStringLiteral("1"),
                                                    QStringLiteral("30"), QStringLiteral("60")})))
                 .isEmpty());
    QCOMPARE(payloadOf(ask(state, bytesOf(buildReadSmsHost(1)))).toHex(' '),
             hex("03 01 1E 00 3C 00").toHex(' '));
    QVERIFY(!ask(state, bytesOf(buildSetSmsHost(1, {QStringLiteral("255"), QStringLiteral("0"),
                                                    QStringLiteral("32767"), QStringLiteral("0")})))
                 .isEmpty());
    const SmsHostSettings h = decodeSmsHost(ask(state, bytesOf(buildReadSmsHost(1))));
    QCOMPARE((QList<int>{h.slaveCount, h.startAddress, h.alarmIntervalMinutes, h.waitMinutes}),
             (QList<int>{255, 0, 32767, 0}));
}

void TestSimSms::smsHostKeepsTheBitsItGot() {
    // A sign-magnitude -5 that some other tool wrote comes back as the same bits, which the
    // read takes as 32773: the reason the program writes 0 … 32767 only.
    SimProfile state = SimProfile::byName(QStringLiteral("logger"));
    // The payload's third and fourth bytes, 05 80, are the interval field; read unsigned with the
    // low byte first, that is 0x8005 = 32773.
    QVERIFY(!ask(state, rawRequest(1, 0x2c, hex("02 05 05 80 0A 00") + QByteArray(24, '\0'))).isEmpty());
    QCOMPARE(decodeSmsHost(ask(state, bytesOf(buildReadSmsHost(1)))).alarmIntervalMinutes, 32773);
}

void TestSimSms::channelAlarmShowsInConnect() {
    SimProfile state = SimProfile::byName(QStringLiteral("logger"));
    // A code-01 request written by hand, with sum 0xAA + 0x01 + 0x01 + 0x02 = 0xAE. Its answer is
    // decoded by the program's own status analysis.
    const DeviceStatus before = aLogStateAnalyze(ask(state, hex("AA 01 01 02 00 AE CC")), {}).status;
    QCOMPARE(before.channelCount, 2);
    QVERIFY(!ask(state, bytesOf(buildChannelAlarm(1, {1, -50, 300, 1}))).isEmpty());
    // A channel the logger does not have is answered and kept nowhere.
    QVERIFY(!ask(state, bytesOf(buildChannelAlarm(1, {4, 10, 20, 1}))).isEmpty());
    const DeviceStatus s = aLogStateAnalyze(ask(state, hex("AA 01 01 02 00 AE CC")), {}).status;
    // The channel-4 write left the count at 2. The channel-1 write is expected in channels[1],
    // while channels[0] keeps its earlier values.
    QCOMPARE(s.channelCount, 2);
    QCOMPARE(s.channels[1].alarmLow, -50);
    QCOMPARE(s.channels[1].alarmHigh, 300);
    QCOMPARE(s.channels[1].alarmSwitch, 1);
    QCOMPARE(s.channels[0].alarmLow, before.channels[0].alarmLow);
    QCOMPARE(s.channels[0].alarmHigh, before.channels[0].alarmHigh);
    QCOMPARE(s.channels[0].alarmSwitch, before.channels[0].alarmSwitch);
}

// Bursts are fed in order. The strings column lists every string the unit recognized, followed by
// the alarm state and the last message after all bursts.
void TestSimSms::soundLight_data() {
    QTest::addColumn<QList<QByteArray>>("bursts");
    QTest::addColumn<QList<QByteArray>>("strings");
    QTest::addColumn<bool>("alarmOn");
    QTest::addColumn<QString>("message");

    const QByteArray on = hex("3C 30 31 3E"), off = hex("3C 30 30 3E");
    const QByteArray sms = hex("3C 31 32 33 3E 00 61 00 62"); // "ab" to 123
    // A frame whose payload holds '<' (0x3C, a limit of 60) and '>' (0x3E): the unit passes it by.
    const QByteArray frame = hex("AA 01 0A 08 00 01 3C 00 3E 00 01 39 CC");
    using Bursts = QList<QByteArray>;
    QTest::newRow("on") << Bursts{on} << Bursts{on} << true << QString();
    QTest::newRow("on, then off") << Bursts{on, off} << Bursts{on, off} << false << QString();
    QTest::newRow("a test SMS") << Bursts{sms} << Bursts{sms} << false << QStringLiteral("ab");
    // Split after three and after six bytes, the message is still one string, so the unit keeps
    // partial input from one burst to the next.
    QTest::newRow("a test SMS in three pieces")
        << Bursts{sms.left(3), sms.mid(3, 3), sms.mid(6)} << Bursts{sms} << false << QStringLiteral("ab");
    QTest::newRow("a string after a message starts anew")
        << Bursts{sms, on} << Bursts{sms, on} << true << QStringLiteral("ab");
    // The frame after the message adds nothing to its text and makes no string of its own.
    QTest::newRow("a frame after a message is no part of it")
        << Bursts{sms, frame} << Bursts{sms} << false << QStringLiteral("ab");
    QTest::newRow("frames pass by") << Bursts{frame, frame.left(6), frame.mid(6)} << Bursts{} << false
                                    << QString();
    QTest::newRow("a frame, then a string in the same burst")
        << Bursts{frame + on} << Bursts{on} << true << QString();
    QTest::newRow("noise before a string")
        << Bursts{QByteArray("xyz") + on} << Bursts{on} << true << QString();
    // Message text is two bytes per character, high byte first, just as 00 61 is 'a' in the test
    // SMS.
    QTest::newRow("a Chinese message")
        << Bursts{hex("3C 31 3E 6E 29 5E A6")} << Bursts{hex("3C 31 3E 6E 29 5E A6")} << false
        << QStringLiteral("温度");
}

void TestSimSms::soundLight() {
    QFETCH(QList<QByteArray>, bursts);
    QFETCH(QList<QByteArray>, strings);
    QFETCH(bool, alarmOn);
    QFETCH(QString, message);
    SimSoundLight unit;
    for (const QByteArray& b : bursts)
        unit.feed(b);
    QCOMPARE(unit.strings(), strings);
    QCOMPARE(unit.alarmOn(), alarmOn);
    QCOMPARE(unit.lastMessage(), message);
}

void TestSimSms::soundLightOnTheLine() {
    // The unit hears what reaches the simulated line, and the instrument still answers its frames.
    Simulator sim(SimProfile::byName(QStringLiteral("logger")));
    QVERIFY(sim.startPty());
    SlaveLine line(sim.ptyPath());
    QVERIFY(line.isOpen());
    QVERIFY(line.write(soundLightOnBytes()));
    // A bare code-1D frame, with sum 0xAA + 0x01 + 0x1D + 0x02 = 0xCA, sent right behind the on
    // string.
    QVERIFY(line.write(hex("AA 01 1D 02 00 CA CC")));
    QVERIFY(sim.waitForRequest(1, WaitMs));
    // The unit's list fills in asynchronously, so the comparison is retried until it holds or
    // WaitMs runs out.
    QTRY_COMPARE_WITH_TIMEOUT(sim.state().soundLight.strings(), (QList<QByteArray>{hex("3C 30 31 3E")}),
                              WaitMs);
    QVERIFY(sim.state().soundLight.alarmOn());
    // The recorded request is exactly the frame; the on string written before it is not folded
    // into it.
    QCOMPARE(sim.request(1).bytes.toHex(' '), hex("AA 01 1D 02 00 CA CC").toHex(' '));
}

QTEST_MAIN(TestSimSms)
#include "test_sim_sms.moc"
