// The simulated instrument's settings commands, answered without a line: the exact answer
// bytes, what it keeps (a write then a read or a connect gives it back), the address move and
// the refusal fault. Requests come from the program's own builders where one exists, so both
// sides are held to the same bytes.

#include "commands/gprs_settings.h"
#include "commands/identity_commands.h"
#include "commands/recording_commands.h"
#include "core/gbk_text.h"
#include "device/device_status.h"
#include "sim/sim_handlers.h"
#include "sim/sim_settings.h"

#include <QtTest>

namespace {

// Unlike the protocol test, this uses QByteArray::fromHex directly, so spaces and any non-hex
// characters are skipped.
QByteArray hex(const char* digits) {
    return QByteArray::fromHex(digits);
}

// The program's builders return hex text; this turns it into the bytes a line would carry.
QByteArray bytesOf(const HexText& text) {
    return aHexToBytes(text);
}

// A request the program would never build (wrong sizes, bad digits): AA, address, code,
// length, payload, sum, CC.
QByteArray rawRequest(quint8 address, quint8 code, const QByteArray& payload) {
    QByteArray f;
    f += char(0xAA);
    f += char(address);
    f += char(code);
    // The length is the payload size plus 2, low byte first. An 83-byte payload gives 85, sent as
    // 55 00.
    f += char((payload.size() + 2) & 0xFF);
    f += char((payload.size() + 2) >> 8);
    f += payload;
    // The sum is the 8-bit wrapping total of every byte from AA through the payload. For stop with
    // one byte 00: AA+01+02+03+00+00 = B0.
    quint8 sum = 0;
    for (char c : f)
        sum = quint8(sum + quint8(c));
    f += char(sum);
    f += char(0xCC);
    return f;
}

// Runs one frame through a fresh parser and aborts the whole run unless exactly one request comes
// out. The number it sets is what @-request faults match against.
SimRequest parsed(const QByteArray& frame, int number = 1) {
    const QList<SimRequest> found = RequestParser().feed(frame);
    if (found.size() != 1)
        qFatal("not one request: %s", frame.toHex(' ').constData());
    SimRequest r = found.first();
    r.number = number;
    return r;
}

// The instrument's whole answer to one request, or empty for none.
QByteArray ask(SimProfile& state, const QByteArray& frame) {
    return standardSimHandlers().answer(parsed(frame), state).value_or(QByteArray());
}

QByteArray payloadOf(const QByteArray& answer) {
    // Drops the five leading bytes and the two trailing ones, and gives empty for anything shorter
    // than 7. For example, BB 01 1D 03 00 50 2C DD yields 50.
    return answer.size() >= 7 ? answer.mid(5, answer.size() - 7) : QByteArray();
}

DeviceStatus connectStatus(SimProfile& state) {
    // The connect goes to general address 0, so it still reaches the instrument after its address
    // has moved.
    return aLogStateAnalyze(ask(state, hex("AA 00 01 02 00 AD CC")), DeviceStatus{}).status;
}

QList<int> fields(const TimeFields& t) {
    // Turns TimeFields into QList<int> so they can be compared with the QList<int> test columns.
    return QList<int>(t.begin(), t.end());
}

// A fixed moment used as the time sent in every restart and clock-set request.
const QDateTime Clock(QDate(2024, 3, 5), QTime(7, 8, 9));

// The instrument's clock reads Clock at the moment it was set, and that moment lies within the
// exchange: at `before` its offset puts it no later than Clock, at `after` no earlier.
bool setDuring(const SimProfile& state, const QDateTime& before, const QDateTime& after) {
    return before.addMSecs(state.clockOffsetMs) <= Clock && Clock <= after.addMSecs(state.clockOffsetMs);
}

} // namespace

// Drives the settings commands through the standard handlers and connect decoding, checking exact
// answer bytes and the state each write leaves behind.
class TestSimSettings : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void recordingParamsShowInConnect_data();
    void recordingParamsShowInConnect();
    void modelSerialShowInConnect_data();
    void modelSerialShowInConnect();
    void writeThenRead_data();
    void writeThenRead();
    void setAndRestart_data();
    void setAndRestart();
    void stopKeepsRecords();
    void clockSetLeavesStartTime();
    void setAddressMoves();
    void factoryReset();
    void failResult_data();
    void failResult();
    void refusedCommandChangesNothing();
};

// Each row names the profile to start from, the request, and the exact answer; an empty answer
// means none.
void TestSimSettings::answers_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer"); // empty: none

    const QString logger = QStringLiteral("logger");
    // Answers use the same sum rule starting from BB: BB+01+02+02+00 = C0.
    QTest::newRow("stop") << logger << bytesOf(buildStopRecording(1)) << hex("BB 01 02 02 00 C0 DD");
    // A request to address 0 is answered from the instrument's own address, 01.
    QTest::newRow("stop, general address")
        << logger << bytesOf(buildStopRecording(0)) << hex("BB 01 02 02 00 C0 DD");
    QTest::newRow("stop, another instrument") << logger << bytesOf(buildStopRecording(2)) << QByteArray();
    // The answer carries a result byte 01, and its sum becomes C3.
    QTest::newRow("restart") << logger << bytesOf(buildRestartRecording(1, Clock))
                             << hex("BB 01 03 03 00 01 C3 DD");
    // The request payload is Clock as six BCD digit pairs (24 03 05 07 08 09). Month 13 is well
    // formed but out of range, so the result byte is 00 and the sum is one lower, C2.
    QTest::newRow("restart, month 13")
        << logger << hex("AA 01 03 08 00 24 13 05 07 08 09 0A CC") << hex("BB 01 03 03 00 00 C2 DD");
    // 1A is not a BCD digit pair, so it is refused like a bad month.
    QTest::newRow("restart, second not BCD")
        << logger << hex("AA 01 03 08 00 24 03 05 07 08 1A 0B CC") << hex("BB 01 03 03 00 00 C2 DD");
    QTest::newRow("set clock") << logger << bytesOf(buildSetClock(1, Clock))
                               << hex("BB 01 1A 03 00 01 DA DD");
    // Every digit pair is valid BCD, but the date does not exist, so it is refused.
    QTest::newRow("set clock, 30 February")
        << logger << hex("AA 01 1A 08 00 24 02 30 07 08 09 3B CC") << hex("BB 01 1A 03 00 00 D9 DD");
    // The answer already comes from the new address 5, and its sum, C6, changes with it.
    QTest::newRow("set address 5: answered from 5")
        << logger << bytesOf(buildSetAddress(1, 5)) << hex("BB 05 04 02 00 C6 DD");
    // Address 0 is not taken; the instrument answers from 1 and stays there.
    QTest::newRow("set address 0: stays at 1")
        << logger << bytesOf(buildSetAddress(1, 0)) << hex("BB 01 04 02 00 C2 DD");
    QTest::newRow("recording parameters")
        << logger << bytesOf(buildRecordingParams(1, RecordingParams{})) << hex("BB 01 06 02 00 C4 DD");
    QTest::newRow("model and serial number")
        << logger << bytesOf(buildModelSerial(1, {QStringLiteral("L99-2"), QStringLiteral("7")}))
        << hex("BB 01 0B 02 00 C9 DD");
    QTest::newRow("factory reset") << logger << bytesOf(buildFactoryReset(1))
                                   << hex("BB 01 14 03 00 01 D4 DD");
    // The payload 02 instead of 01 is refused with result 00; the request sum C4 is
    // AA+01+14+03+00+02.
    QTest::newRow("factory reset without its 01")
        << logger << hex("AA 01 14 03 00 02 C4 CC") << hex("BB 01 14 03 00 00 D3 DD");
    QTest::newRow("battery") << logger << bytesOf(buildReadBattery(1)) << hex("BB 01 1D 03 00 50 2C DD");
    QTest::newRow("set delay") << logger << bytesOf(buildSetStartDelay(1, QStringLiteral("300")))
                               << hex("BB 01 28 02 00 E6 DD");
    // A fresh logger answers with a two-byte start delay of 0.
    QTest::newRow("read delay, factory 0")
        << logger << bytesOf(buildReadStartDelay(1)) << hex("BB 01 29 04 00 00 00 E9 DD");
    QTest::newRow("set GPRS") << logger << bytesOf(buildSetGprs(1, GprsSettingsEntry{}))
                              << hex("BB 01 1E 02 00 DC DD");
    // A length of 2F means a 45-byte payload, which the "one byte short" row below undercuts by
    // one.
    QTest::newRow("read GPRS, factory settings")
        << logger << bytesOf(buildReadGprs(1))
        << hex("BB 01 1F 2F 00 00 00 00 00 41 1F 3C 00 00 00 00 05 64 00 00"
               " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
               " 0F DD");
    // The G-model profile starts with its own settings rather than the factory block above.
    QTest::newRow("read GPRS, G model")
        << "gprs" << bytesOf(buildReadGprs(1))
        << hex("BB 01 1F 2F 00 7F 00 00 01 41 1F 58 02 00 00 00 0A 64 00 00"
               " 75 70 6C 6F 61 64 2E 65 78 61 6D 70 6C 65 2E 63 6F 6D 00 00 00 00 00 00 00 00 00 00 00 00"
               " BE DD");
    // Payloads of the wrong size are not understood.
    QTest::newRow("stop with a byte") << logger << rawRequest(1, 0x02, hex("00")) << QByteArray();
    QTest::newRow("battery with a byte") << logger << rawRequest(1, 0x1d, hex("00")) << QByteArray();
    // Five time bytes instead of six.
    QTest::newRow("clock one byte short")
        << logger << rawRequest(1, 0x1a, hex("24 03 05 07 08")) << QByteArray();
    // 83 bytes, one less than the block the builder sends.
    QTest::newRow("recording block one byte short")
        << logger << rawRequest(1, 0x06, QByteArray(83, '\0')) << QByteArray();
    // 44 bytes, one less than the 45-byte block that a GPRS read returns.
    QTest::newRow("GPRS block one byte short")
        << logger << rawRequest(1, 0x1E, QByteArray(44, '\0')) << QByteArray();
    QTest::newRow("address without the new one") << logger << rawRequest(1, 0x04, {}) << QByteArray();
}

// Each row starts from a fresh profile, so rows cannot affect each other.
void TestSimSettings::answers() {
    QFETCH(QString, profile);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    SimProfile state = SimProfile::byName(profile);
    QCOMPARE(ask(state, request).toHex(' '), answer.toHex(' '));
}

void TestSimSettings::recordingParamsShowInConnect_data() {
    QTest::addColumn<int>("intervalIndex");
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<int>("stopIndex");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<quint32>("seconds");
    QTest::addColumn<QString>("startText");
    QTest::addColumn<QString>("stopText");
    QTest::addColumn<QList<int>>("timedStart");
    QTest::addColumn<QList<int>>("timedStop");

    // Timed start and stop times come back as zeros unless the row's start or stop mode keeps
    // them.
    const QList<int> none{0, 0, 0, 0, 0, 0};
    QTest::newRow("10 s, immediately, first in first out")
        << 2 << 0 << 0 << QString() << QString() << 10u << "立即启动"
        << "先进先出" << none << none;
    // The timed fields carry two-digit years: QDate(2025, 12, 31) at 23:59:58 comes back as 25 12
    // 31 23 59 58.
    QTest::newRow("5 days, timed start and stop")
        << 17 << 1 << 3 << "KORVEL"
        << "Cold room" << 432000u << "定时启动"
        << "定时停止" << QList<int>{24, 3, 6, 8, 0, 0} << QList<int>{25, 12, 31, 23, 59, 58};
    QTest::newRow("\"...\", manual start, stop when full, Chinese texts")
        << 19 << 2 << 1 << "张三"
        << "冷库二号仓库" << 864000u << "手动启动"
        << "记满停止" << none << none;
    // A one-character user name and an empty title.
    QTest::newRow("2 s, manual stop") << 0 << 0 << 2 << "A" << QString() << 2u << "立即启动"
                                      << "手动停止" << none << none;
}

void TestSimSettings::recordingParamsShowInConnect() {
    QFETCH(int, intervalIndex);
    QFETCH(int, startIndex);
    QFETCH(int, stopIndex);
    QFETCH(QString, userName);
    QFETCH(QString, title);
    QFETCH(quint32, seconds);
    QFETCH(QString, startText);
    QFETCH(QString, stopText);
    QFETCH(QList<int>, timedStart);
    QFETCH(QList<int>, timedStop);

    SimProfile state = SimProfile::byName("logger");
    const DeviceStatus before = connectStatus(state);
    RecordingParams p;
    p.intervalIndex = intervalIndex;
    p.startModeIndex = startIndex;
    p.stopModeIndex = stopIndex;
    p.userName = userName;
    p.title = title;
    // Model and serial are copied from the first connect so the write carries the instrument's own
    // identity.
    p.model = before.model;
    p.serialNumber = before.serialNumber;
    // Timed dates are set in every row; only rows with timed modes expect them back.
    p.timedStartDate = QDate(2024, 3, 6);
    p.timedStartTime = QTime(8, 0, 0);
    p.timedStopDate = QDate(2025, 12, 31);
    p.timedStopTime = QTime(23, 59, 58);
    // The write must be answered before the connect is read back.
    QVERIFY(!ask(state, bytesOf(buildRecordingParams(1, p))).isEmpty());

    const DeviceStatus s = connectStatus(state);
    QCOMPARE(s.recordInterval, seconds);
    QCOMPARE(s.startModeText, startText);
    QCOMPARE(s.stopModeText, stopText);
    QCOMPARE(gbkToString(s.userName), userName);
    QCOMPARE(gbkToString(s.title), title);
    QCOMPARE(fields(s.timedStartTime), timedStart);
    QCOMPARE(fields(s.timedStopTime), timedStop);
    // Identity travels back unchanged; recording is not touched until the restart.
    QCOMPARE(s.model, before.model);
    QCOMPARE(s.serialNumber, before.serialNumber);
    QCOMPARE(s.workStateText, before.workStateText);
    QCOMPARE(s.recordCount, before.recordCount);
    QCOMPARE(s.address, 1);
}

void TestSimSettings::modelSerialShowInConnect_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QByteArray>("modelBytes");

    // A five-character model is padded with zero bytes to ten.
    QTest::newRow("plain") << "G88-1"
                           << "SN0042" << QByteArray("G88-1\0\0\0\0\0", 10);
    // Ten characters fill the field exactly, with no padding.
    QTest::newRow("full fields") << "L99-2ABCDE"
                                 << "1234567890" << QByteArray("L99-2ABCDE");
    // An empty serial number.
    QTest::newRow("Chinese model") << "温湿度"
                                   << "" << hex("CE C2 CA AA B6 C8 00 00 00 00");
}

void TestSimSettings::modelSerialShowInConnect() {
    QFETCH(QString, model);
    QFETCH(QString, serial);
    QFETCH(QByteArray, modelBytes);
    SimProfile state = SimProfile::byName("logger");
    QVERIFY(!ask(state, bytesOf(buildModelSerial(1, {model, serial}))).isEmpty());
    const DeviceStatus s = connectStatus(state);
    QCOMPARE(s.model.toHex(' '), modelBytes.toHex(' '));
    // The serial number is read back as Latin-1 text.
    QCOMPARE(QString::fromLatin1(s.serialNumber), serial);
    // The G-model flag must follow the model's first letter for each row.
    QCOMPARE(s.isGprsModel(), model.startsWith('G'));
}

void TestSimSettings::writeThenRead_data() {
    QTest::addColumn<QByteArray>("write");
    QTest::addColumn<QByteArray>("read");
    // Each row gives a write, the matching read, and the payload expected in the read's answer.
    QTest::addColumn<QByteArray>("payload"); // of the read's answer

    GprsSettingsEntry example;
    example.ipAddress = "192.168.1.10";
    example.port = "8001";
    example.recordIntervalIndex = 4; // 1 minute
    example.powerModeIndex = 0;
    example.uploadIntervalIndex = 1; // 5 minutes
    example.printCountIndex = 0;     // 100
    QTest::newRow("GPRS, worked example")
        << bytesOf(buildSetGprs(1, example)) << bytesOf(buildReadGprs(1))
        << hex("C0 A8 01 0A 41 1F 3C 00 00 00 00 05 64 00 00"
               " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");

    GprsSettingsEntry full;
    full.ipAddress = "10.0.0.255";
    full.port = "65535";
    full.recordIntervalIndex = 19; // 4 days
    full.powerModeIndex = 1;
    full.uploadIntervalIndex = 8; // 4 hours
    full.printCountIndex = 6;     // the whole memory
    full.toHostName = true;
    full.hostName = "abcdefghijklmnopqrstuvwxyz0123";
    QTest::newRow("GPRS, 30-byte host name, every field at its top")
        << bytesOf(buildSetGprs(1, full)) << bytesOf(buildReadGprs(1))
        << hex("0A 00 00 FF FF FF 00 46 05 00 01 F0 30 75 01"
               " 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 71 72 73 74 75 76 77 78 79 7A 30 31 32 33");

    GprsSettingsEntry chinese;
    chinese.hostName = "上传服务器";
    chinese.toHostName = true;
    chinese.recordIntervalIndex = 20; // the blank item: 1800 s
    chinese.powerModeIndex = 2;       // the blank item
    // The IP left empty gives 00 00 00 00; the host name fills the tail, zero-padded to 30 bytes.
    QTest::newRow("GPRS, Chinese host name, blank items")
        << bytesOf(buildSetGprs(1, chinese)) << bytesOf(buildReadGprs(1))
        << hex("00 00 00 00 41 1F 08 07 00 00 02 01 64 00 01"
               " C9 CF B4 AB B7 FE CE F1 C6 F7 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");

    // The delay is sign-magnitude, low byte first: 300 is 2C 01, -5 is 0x8005 as 05 80, and -32767
    // is 0xFFFF.
    for (const auto& [text, bytes] : {std::pair{"300", "2C 01"}, std::pair{"-5", "05 80"},
                                      std::pair{"0", "00 00"}, std::pair{"-32767", "FF FF"}})
        QTest::addRow("delay %s", text) << bytesOf(buildSetStartDelay(1, QString::fromLatin1(text)))
                                        << bytesOf(buildReadStartDelay(1)) << hex(bytes);
}

void TestSimSettings::writeThenRead() {
    QFETCH(QByteArray, write);
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, payload);
    // The G-model profile starts with non-factory GPRS settings, so a matching read shows the
    // write really replaced them.
    SimProfile state = SimProfile::byName("gprs");
    QVERIFY(!ask(state, write).isEmpty());
    QCOMPARE(payloadOf(ask(state, read)).toHex(' '), payload.toHex(' '));
    // A second read changes nothing.
    QCOMPARE(payloadOf(ask(state, read)).toHex(' '), payload.toHex(' '));
}

void TestSimSettings::setAndRestart_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QList<int>>("startTime");
    QTest::addColumn<int>("startTimeUnset");

    // A restart with Clock makes the start time Clock's own fields.
    QTest::newRow("logger") << "logger" << QList<int>{24, 3, 5, 7, 8, 9} << 0;
    // Once started, a connect no longer sets the clock by itself.
    QTest::newRow("unstarted G model") << "gprs" << QList<int>{24, 3, 5, 7, 8, 9} << 0;
    // This profile reports 1 1 1 1 1 1 as its start time, with the unset marker still 1, even
    // after the restart.
    QTest::newRow("stamped records keep their marker") << "stamped" << QList<int>{1, 1, 1, 1, 1, 1} << 1;
}

void TestSimSettings::setAndRestart() {
    QFETCH(QString, profile);
    QFETCH(QList<int>, startTime);
    QFETCH(int, startTimeUnset);

    SimProfile state = SimProfile::byName(profile);
    // The profile must start with records for the zero count after the restart to mean anything.
    QVERIFY(state.recordCount() > 0);
    RecordingParams p;
    p.intervalIndex = 3; // 30 s
    p.model = connectStatus(state).model;
    // The parameters are written before the restart; the connect below must show the 30 s interval
    // carried through it.
    QCOMPARE(ask(state, bytesOf(buildRecordingParams(1, p))), hex("BB 01 06 02 00 C4 DD"));

    // These two readings bracket the restart exchange for setDuring.
    const QDateTime before = QDateTime::currentDateTime();
    QCOMPARE(ask(state, bytesOf(buildRestartRecording(1, Clock))), hex("BB 01 03 03 00 01 C3 DD"));
    const QDateTime after = QDateTime::currentDateTime();

    const DeviceStatus s = connectStatus(state);
    QCOMPARE(s.recordInterval, 30u);
    QCOMPARE(s.workStateText, QString("正在记录"));
    QCOMPARE(s.recordCount, 0u); // a new recording starts empty
    QCOMPARE(fields(s.startTime), startTime);
    QCOMPARE(s.startTimeUnset, startTimeUnset);
    // The instrument's clock was set to the time it was given, at some moment of the exchange.
    QVERIFY(setDuring(state, before, after));
}

// Stopping changes the work-state text but keeps all 3000 records and the original start time.
void TestSimSettings::stopKeepsRecords() {
    SimProfile state = SimProfile::byName("logger");
    QCOMPARE(connectStatus(state).workStateText, QString("正在记录"));
    QVERIFY(!ask(state, bytesOf(buildStopRecording(1))).isEmpty());
    const DeviceStatus s = connectStatus(state);
    QCOMPARE(s.workStateText, QString("停止记录"));
    QCOMPARE(s.recordCount, 3000u);
    QCOMPARE(fields(s.startTime), (QList<int>{24, 3, 5, 8, 0, 0}));
}

void TestSimSettings::clockSetLeavesStartTime() {
    // This profile starts with the start time unset, which is what the clock-set check depends on.
    SimProfile state = SimProfile::byName("gprs");
    const DeviceStatus first = connectStatus(state);
    QCOMPARE(first.startTimeUnset, 1);
    QVERIFY(first.isGprsModel());

    const QDateTime before = QDateTime::currentDateTime();
    QCOMPARE(ask(state, bytesOf(buildSetClock(1, Clock))), hex("BB 01 1A 03 00 01 DA DD"));
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY(setDuring(state, before, after));

    // Still never started: the next connect sets the clock again.
    const DeviceStatus again = connectStatus(state);
    QCOMPARE(again.startTimeUnset, 1);
    QCOMPARE(again.workStateText, first.workStateText);
    QCOMPARE(again.recordCount, first.recordCount);
}

void TestSimSettings::setAddressMoves() {
    SimProfile state = SimProfile::byName("logger");
    // The answer to the address change already comes from address 5.
    QCOMPARE(ask(state, bytesOf(buildSetAddress(1, 5))), hex("BB 05 04 02 00 C6 DD"));
    QCOMPARE(state.address, 5);
    // The old address is somebody else's now.
    QCOMPARE(ask(state, bytesOf(buildStopRecording(1))), QByteArray());
    QCOMPARE(ask(state, bytesOf(buildStopRecording(5))), hex("BB 05 02 02 00 C4 DD"));
    QCOMPARE(connectStatus(state).address, 5);
    // And on to 255, asked at the general address.
    QCOMPARE(ask(state, bytesOf(buildSetAddress(0, 255))), hex("BB FF 04 02 00 C0 DD"));
    QCOMPARE(connectStatus(state).address, 255);
}

// Four writes move the state away from factory values, the last moving the address to 3. The reset
// is then sent to 3 and must restore settings while keeping identity.
void TestSimSettings::factoryReset() {
    SimProfile state = SimProfile::byName("gprs");
    const DeviceStatus before = connectStatus(state);
    RecordingParams p;
    p.intervalIndex = 0;
    p.startModeIndex = 1; // timed
    p.stopModeIndex = 3;  // timed
    p.userName = "Operator";
    p.model = before.model;
    p.serialNumber = before.serialNumber;
    p.timedStartDate = QDate(2024, 3, 6);
    p.timedStopDate = QDate(2024, 3, 7);
    for (const QByteArray& write :
         {bytesOf(buildRecordingParams(1, p)), bytesOf(buildSetStartDelay(1, QStringLiteral("300"))),
          bytesOf(buildSetGprs(1, GprsSettingsEntry{})), bytesOf(buildSetAddress(1, 3))})
        QVERIFY(!ask(state, write).isEmpty());

    // The answer comes from address 3 with result 01; its sum, D6, is BB+03+14+03+00+01.
    QCOMPARE(ask(state, bytesOf(buildFactoryReset(3))), hex("BB 03 14 03 00 01 D6 DD"));
    const DeviceStatus s = connectStatus(state);
    QCOMPARE(s.recordInterval, 60u);
    QCOMPARE(s.startModeText, QString("立即启动"));
    QCOMPARE(s.stopModeText, QString("先进先出"));
    QCOMPARE(fields(s.timedStartTime), (QList<int>{0, 0, 0, 0, 0, 0}));
    QCOMPARE(fields(s.timedStopTime), (QList<int>{0, 0, 0, 0, 0, 0}));
    // The delay returns to 0.
    QCOMPARE(payloadOf(ask(state, bytesOf(buildReadStartDelay(3)))), hex("00 00"));
    // The first 15 GPRS bytes match the factory read in answers_data.
    QCOMPARE(payloadOf(ask(state, bytesOf(buildReadGprs(3)))).left(15),
             hex("00 00 00 00 41 1F 3C 00 00 00 00 05 64 00 00"));
    // What the instrument is and who owns it stays.
    QCOMPARE(s.address, 3);
    QCOMPARE(s.model, before.model);
    QCOMPARE(s.serialNumber, before.serialNumber);
    // The user name written before the reset survives it.
    QCOMPARE(gbkToString(s.userName), QString("Operator"));
    QCOMPARE(s.recordCount, before.recordCount);
}

// Each row gives the fault text, the requests sent in order, the answer expected for each, and how
// many faults are still pending at the end.
void TestSimSettings::failResult_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QList<QByteArray>>("requests");
    QTest::addColumn<QList<QByteArray>>("answers"); // empty: none
    QTest::addColumn<int>("faultsLeft");

    const QByteArray clock = bytesOf(buildSetClock(1, Clock));
    const QByteArray clockOk = hex("BB 01 1A 03 00 01 DA DD");
    const QByteArray clockFailed = hex("BB 01 1A 03 00 00 D9 DD");
    const QByteArray battery = bytesOf(buildReadBattery(1));
    const QByteArray batteryAnswer = hex("BB 01 1D 03 00 50 2C DD");

    // The refusal turns the result byte 01 into 00 and lowers the sum by one, from C3 to C2.
    QTest::newRow("restart refused") << "fail-result"
                                     << QList<QByteArray>{bytesOf(buildRestartRecording(1, Clock))}
                                     << QList<QByteArray>{hex("BB 01 03 03 00 00 C2 DD")} << 0;
    QTest::newRow("factory reset refused")
        << "fail-result" << QList<QByteArray>{bytesOf(buildFactoryReset(1))}
        << QList<QByteArray>{hex("BB 01 14 03 00 00 D3 DD")} << 0;
    // The battery and set-address answers carry no result byte, so the fault waits and lands on
    // the first clock set; the second clock set is answered normally.
    QTest::newRow("passed over by answers without a result byte")
        << "fail-result" << QList<QByteArray>{battery, bytesOf(buildSetAddress(1, 1)), clock, clock}
        << QList<QByteArray>{batteryAnswer, hex("BB 01 04 02 00 C2 DD"), clockFailed, clockOk} << 0;
    // The request to address 2 gets no answer and so does not use up the fault, which lands on the
    // next request.
    QTest::newRow("not taken by a request left unanswered")
        << "fail-result" << QList<QByteArray>{bytesOf(buildSetClock(2, Clock)), clock}
        << QList<QByteArray>{QByteArray(), clockFailed} << 0;
    // Only request 2 is refused; requests 1 and 3 succeed.
    QTest::newRow("at request two") << "fail-result@2" << QList<QByteArray>{clock, clock, clock}
                                    << QList<QByteArray>{clockOk, clockFailed, clockOk} << 0;
    // Request 1 is the battery read, which has no result byte, so the fault is never used and
    // stays pending.
    QTest::newRow("tied to an answer without a result byte")
        << "fail-result@1" << QList<QByteArray>{battery, clock} << QList<QByteArray>{batteryAnswer, clockOk}
        << 1;
}

void TestSimSettings::failResult() {
    QFETCH(QString, fault);
    QFETCH(QList<QByteArray>, requests);
    QFETCH(QList<QByteArray>, answers);
    QFETCH(int, faultsLeft);

    const std::optional<SimFault> f = SimFault::fromText(fault);
    QVERIFY(f);
    // simReply takes faults from this list as they are used, which is what faultsLeft checks
    // afterwards.
    QList<SimFault> pending{*f};
    const SimHandlers handlers = standardSimHandlers();
    SimProfile state = SimProfile::byName("logger");
    QList<QByteArray> got;
    for (qsizetype i = 0; i < requests.size(); ++i)
        got << simReply(handlers, parsed(requests[i], int(i) + 1), state, pending)
                   .answer.value_or(QByteArray());
    QCOMPARE(got, answers);
    QCOMPARE(pending.size(), faultsLeft);
}

// Each refused command is checked against a state copied before it, to show the refusal leaves
// everything as it was.
void TestSimSettings::refusedCommandChangesNothing() {
    SimProfile state = SimProfile::byName("logger");
    QList<SimFault> pending;
    const SimHandlers handlers = standardSimHandlers();
    const auto reply = [&](const QByteArray& frame) {
        return simReply(handlers, parsed(frame), state, pending).answer.value_or(QByteArray());
    };
    RecordingParams p;
    p.intervalIndex = 0;
    p.model = connectStatus(state).model;
    // Interval index 0 and a stop give a known state, different from the profile's defaults, to
    // compare against.
    QVERIFY(!reply(bytesOf(buildRecordingParams(1, p))).isEmpty());
    QVERIFY(!reply(bytesOf(buildStopRecording(1))).isEmpty());
    const SimProfile before = state;

    // Each refusal is armed just before its command, so it cannot land on any other request.
    pending = {SimFault::next(SimFault::Kind::FailResult)};
    QCOMPARE(reply(bytesOf(buildRestartRecording(1, Clock))), hex("BB 01 03 03 00 00 C2 DD"));
    pending = {SimFault::next(SimFault::Kind::FailResult)};
    QCOMPARE(reply(bytesOf(buildFactoryReset(1))), hex("BB 01 14 03 00 00 D3 DD"));
    pending = {SimFault::next(SimFault::Kind::FailResult)};
    QCOMPARE(reply(bytesOf(buildSetClock(1, Clock))), hex("BB 01 1A 03 00 00 D9 DD"));

    // The refused clock set leaves the clock offset alone, and the connect frame is byte-for-byte
    // the same as before.
    QCOMPARE(state.clockOffsetMs, before.clockOffsetMs);
    QCOMPARE(state.connectResponse().toHex(' '), before.connectResponse().toHex(' '));
    // Interval index 0 still reads as 2 s, and the work state is still the one left by the stop,
    // since the restart was refused.
    QCOMPARE(connectStatus(state).recordInterval, 2u);
    QCOMPARE(connectStatus(state).workStateText, QString("停止记录"));
}

// A QCoreApplication is created but no GUI.
QTEST_GUILESS_MAIN(TestSimSettings)
#include "test_sim_settings.moc"
