// Every builder's frame, whatever its payload: start and end bytes, the code, a length field of
// payload + 2, and a sum of every byte before it. A payload field written one byte too wide or
// too narrow shows here even where no other test looks at that field.

#include "commands/channel_alarm.h"
#include "commands/gprs_settings.h"
#include "commands/identity_commands.h"
#include "commands/monitor_frames.h"
#include "commands/phone_commands.h"
#include "commands/receiver_commands.h"
#include "commands/recording_commands.h"
#include "commands/sms_commands.h"

#include <QtTest>

// Runs one data-driven check, envelope, over the rows that envelope_data fills. Each row pairs a
// builder's text with the address, code and payload size its frame must carry.
class TestCommandEnvelopes : public QObject {
    Q_OBJECT
private slots:
    void envelope_data();
    void envelope();
};

void TestCommandEnvelopes::envelope_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("payloadBytes");

    // now and the timed entry give the date-taking builders real values. Only the frame size and
    // framing are checked here, not the date bytes.
    const QDateTime now(QDate(2024, 3, 5), QTime(7, 8, 9));
    RecordingParams timed;
    timed.startModeIndex = 1;
    timed.stopModeIndex = 3;
    timed.userName = QStringLiteral("温湿度记录仪温湿度记");
    timed.title = QStringLiteral("title");
    timed.model = QByteArray("G95");
    timed.serialNumber = QByteArray("110501001");
    timed.timedStartDate = QDate(2024, 3, 5);
    timed.timedStartTime = QTime(7, 8, 9);
    timed.timedStopDate = QDate(2024, 4, 1);
    timed.timedStopTime = QTime(0, 0, 0);
    GprsSettingsEntry gprs;
    gprs.ipAddress = QStringLiteral("192.168.1.10");
    gprs.hostName = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");

    // Addresses 0, 1 and 255 cover both ends of the one-byte address field. Every builder runs
    // three times, so a truncated or widened address would show.
    for (int address : {0, 1, 255}) {
        // Putting the address in the row name keeps rows from the three passes distinct. Returning
        // QTestData& lets each call stream the text, address, code and size straight on.
        auto row = [address](const char* name) -> QTestData& {
            return QTest::addRow("%s, address %d", name, address);
        };
        row("recording parameters") << buildRecordingParams(address, {}) << address << 0x06 << 84;
        // A ten-character Chinese user name and timed start and stop fields still give the same 84
        // bytes as default parameters, so the recording payload is fixed in size.
        row("timed recording parameters") << buildRecordingParams(address, timed) << address << 0x06 << 84;
        row("restart") << buildRestartRecording(address, now) << address << 0x03 << 6;
        row("stop") << buildStopRecording(address) << address << 0x02 << 0;
        row("clock") << buildSetClock(address, now) << address << 0x1a << 6;
        row("battery") << buildReadBattery(address) << address << 0x1d << 0;
        row("set delay") << buildSetStartDelay(address, QStringLiteral("-300")) << address << 0x28 << 2;
        row("read delay") << buildReadStartDelay(address) << address << 0x29 << 0;
        row("model and serial") << buildModelSerial(address, {QStringLiteral("G95"), QStringLiteral("1")})
                                << address << 0x0B << 20;
        row("set address") << buildSetAddress(address, 7) << address << 0x04 << 1;
        row("factory reset") << buildFactoryReset(address) << address << 0x14 << 1;
        row("set GPRS") << buildSetGprs(address, gprs) << address << 0x1E << 45;
        row("read GPRS") << buildReadGprs(address) << address << 0x1F << 0;
        // Thresholds of -32767 and 32767 are the ends of a signed 16-bit range, yet the payload
        // stays 6 bytes.
        row("channel alarm") << buildChannelAlarm(address, {7, -32767, 32767, 1}) << address << 0x0a << 6;
        row("set phones") << buildSetPhones(
                                 address, {QStringLiteral("13812345678"), QString(), QStringLiteral("1234")})
                          << address << 0x0C << 34;
        row("read phones") << buildReadPhones(address) << address << 0x0D << 0;
        row("set SMS title") << buildSetSmsTitle(address, QStringLiteral("温度")) << address << 0x24 << 20;
        row("read SMS title") << buildReadSmsTitle(address) << address << 0x25 << 0;
        row("set SMS host") << buildSetSmsHost(address, {QStringLiteral("3"), QStringLiteral("1"),
                                                         QStringLiteral("30"), QStringLiteral("60")})
                            << address << 0x2c << 30;
        row("read SMS host") << buildReadSmsHost(address) << address << 0x2d << 0;
        row("set frequency") << buildSetFrequency(address, 7) << address << 0x30 << 1;
        row("pair cards") << buildPairCards(address) << address << 0x31 << 0;
        row("set receiver") << buildReceiverParams(address, {QStringLiteral("10"), 3, 2}) << address << 0x32
                            << 23;
        row("read receiver") << buildReadReceiverParams(address) << address << 0x33 << 0;
        // Opening and closing share code 0x91 and a one-byte payload. Only that byte's value tells
        // them apart, and this test does not look at it.
        row("open monitor") << buildMonitorCommand(address, true) << address << 0x91 << 1;
        row("close monitor") << buildMonitorCommand(address, false) << address << 0x91 << 1;
    }
}

void TestCommandEnvelopes::envelope() {
    QFETCH(QByteArray, text);
    QFETCH(int, address);
    QFETCH(int, code);
    QFETCH(int, payloadBytes);
    // Builders return text; aHexToBytes turns it into the raw frame bytes that the checks below
    // index.
    const QByteArray f = aHexToBytes(text);
    const int n = int(f.size());
    // A frame is start byte, address, code, two length bytes, payload, sum and end byte, so it is
    // payload + 7 bytes long. For read GPRS, an empty payload gives the 7 bytes AA 01 1F 02 00 CC
    // CC.
    QCOMPARE(n, payloadBytes + 7);
    QCOMPARE(quint8(f[0]), quint8(0xAA));
    QCOMPARE(quint8(f[1]), quint8(address));
    QCOMPARE(quint8(f[2]), quint8(code));
    // Shift binds tighter than |, so f[3] is the low byte and f[4] the high. For example, 02 00
    // reads as 2, and a 45-byte GPRS payload gives 2F 00, which is 47.
    QCOMPARE(quint8(f[3]) | quint8(f[4]) << 8, payloadBytes + 2);
    quint8 sum = 0;
    for (int i = 0; i < n - 2; ++i)
        sum = quint8(sum + quint8(f[i]));
    QCOMPARE(quint8(f[n - 2]), sum);
    QCOMPARE(quint8(f[n - 1]), quint8(0xCC));
}

QTEST_APPLESS_MAIN(TestCommandEnvelopes)
#include "test_command_envelopes.moc"
