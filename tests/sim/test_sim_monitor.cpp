// The broadcast frames the simulator sends, byte for byte, and its monitor output switch.

#include "sim/sim_monitor.h"
#include "sim/sim_profile.h"

#include <QtTest>

// Two table-driven tests. The first pins the frames the simulator builds against literal hex. The
// second drives the monitor switch from a known open or closed state.
class TestSimMonitor : public QObject {
    Q_OBJECT
private slots:
    void frames_data();
    void frames();
    void monitorSwitch_data();
    void monitorSwitch();
};

void TestSimMonitor::frames_data() {
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("bytes");
    // QByteArray::fromHex skips characters that are not hex digits, so the spaces grouping the
    // digits only aid reading and never change the bytes.
    const auto hex = [](const char* text) { return QByteArray::fromHex(text); };
    QTest::newRow("card") << simCardFrame(0, 7, 235, 0) << hex("A0 07 0000 03AC 00 56");
    // Passing false changes only the final byte, 56 becomes 57, so the rest of the card frame is
    // unaffected by the flag.
    QTest::newRow("card, bad sum") << simCardFrame(0, 7, 235, 0, false) << hex("A0 07 0000 03AC 00 57");
    QTest::newRow("negative T") << simCardFrame(0, 7, -10, 0) << hex("A0 07 0000 8028 00 4F");
    QTest::newRow("H over 255") << simCardFrame(0, 7, 235, 512) << hex("A0 07 0000 03AE 00 58");
    // The no-humidity marker alters both the two-byte field before it and the byte after it, so
    // this row pins both against the plain card row.
    QTest::newRow("no H") << simCardFrame(0, 7, 235, SimNoHumidity) << hex("A0 07 0000 03AF FF 58");
    QTest::newRow("type A3") << simCardFrame(3, 12, 235, 0) << hex("A3 0C 0000 03AC 00 5E");
    QTest::newRow("set") << simSetFrame(0xF0, 1, QStringLiteral("TH"), 2, {100, SimNoValue})
                         << hex("F0 01 10 5448000000000000 0000 02 02 0064 FFFE 844C");
    // Passing false leaves every byte alike except the first CRC byte, which goes from 84 to 85.
    QTest::newRow("set, bad CRC") << simSetFrame(0xF0, 1, QStringLiteral("TH"), 2, {100, SimNoValue}, false)
                                  << hex("F0 01 10 5448000000000000 0000 02 02 0064 FFFE 854C");
    // With one value instead of two, the length byte drops by two, from 10 to 0E, and the count
    // byte from 02 to 01.
    QTest::newRow("negative value") << simSetFrame(0xF0, 1, QStringLiteral("TH"), 2, {-52})
                                    << hex("F0 01 0E 5448000000000000 0000 02 01 8034 FFA4");
    // The digits are grouped differently from the TH row, but fromHex ignores the spaces, so the
    // name field and the bytes after it keep the same size.
    QTest::newRow("Chinese name") << simSetFrame(0xF0, 1, QStringLiteral("冷库"), 2, {100})
                                  << hex("F0 01 0E C0E4BFE20000000000 00 02 01 0064 9030");
}

void TestSimMonitor::frames() {
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, bytes);
    // Both sides are compared as spaced hex text so that a mismatch prints as readable byte pairs.
    QCOMPARE(built.toHex(' '), bytes.toHex(' '));
}

void TestSimMonitor::monitorSwitch_data() {
    QTest::addColumn<bool>("openBefore");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("openAfter");
    // A one-byte payload 01 opens the monitor and a one-byte 00 closes it; only that size is taken
    // as the command.
    QTest::newRow("start") << false << QByteArray(1, '\x01') << true;
    QTest::newRow("stop") << true << QByteArray(1, '\0') << false;
    // A two-byte payload is not the command, so the state set before the call must come through
    // unchanged.
    QTest::newRow("not the command's size") << true << QByteArray(2, '\0') << true;
}

void TestSimMonitor::monitorSwitch() {
    QFETCH(bool, openBefore);
    QFETCH(QByteArray, payload);
    QFETCH(bool, openAfter);
    // The logger profile only supplies a starting state; the only field varied per row is
    // monitor.open.
    SimProfile state = SimProfile::byName(QStringLiteral("logger"));
    state.monitor.open = openBefore;
    // The instrument never answers the switch; its monitor text is the answer.
    QVERIFY(!simMonitorSwitch(payload, state));
    QCOMPARE(state.monitor.open, openAfter);
}

// No application object is built, since these checks need neither an event loop nor Qt's core
// application.
QTEST_APPLESS_MAIN(TestSimMonitor)
#include "test_sim_monitor.moc"
