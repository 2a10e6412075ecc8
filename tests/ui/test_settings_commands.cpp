// The settings commands as an operator runs them: the window on its real link against the
// simulated instrument over a pseudo-terminal.

#include "../support/window_bench.h"
#include "ui/gprs_page.h"
#include "ui/recording_bar.h"
#include "ui/settings_page.h"
#include "ui/tcp_terminal.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

// Each test runs on its own WindowBench and checks b.idle() between commands, so every command
// starts with no exchange in flight and no resend pending.
class TestSettingsCommands : public QObject {
    Q_OBJECT
private slots:
    void setAndRestart();
    void gprsModelReadsByItself();
    void failureByteShowsFailure();
    void answersShowTheirTexts();
    void badEntriesSendNothing_data();
    void badEntriesSendNothing();
    void alarmBoxesStartFromTheInstrument_data();
    void alarmBoxesStartFromTheInstrument();
    void alarmEntries_data();
    void alarmEntries();
};

void TestSettingsCommands::setAndRestart() {
    WindowBench b(QStringLiteral("logger"));
    QVERIFY(b.connected());
    QVERIFY(b.idle());
    SettingsPage& page = *b.w->settingsPage;
    // These choices, together with ComboBox4 in the main window, make up the recording parameters
    // that Button12 sends.
    page.ComboBox6->setCurrentIndex(page.ComboBox6->findText(QStringLiteral("10秒")));
    page.ComboBox7->setCurrentIndex(0);
    page.ComboBox8->setCurrentIndex(0);
    b.w->ComboBox4->setCurrentIndex(1);
    const int before = b.sim.requestCount();
    b.statusTexts.clear();
    // One click makes two exchanges, the parameter write (0x06) and then the restart (0x03); the
    // restart goes out only after the write's answer.
    page.Button12Click();
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("重启记录成功..."), WaitMs);
    QVERIFY(b.idle());
    QCOMPARE(b.codes().mid(before), (QList<int>{0x06, 0x03}));
    // Eight bytes from offset 9 of the first request are compared against a fixed encoding of the
    // four choices made above.
    QCOMPARE(b.sim.request(before + 1).bytes.mid(9, 8), QByteArray::fromHex("0A00000001030101"));
    // statusTexts was cleared before the click, so this is the complete ordered list of status
    // lines for both exchanges, with nothing left over from the connect.
    QCOMPARE(
        b.statusTexts,
        (QStringList{QStringLiteral("正在设置记录参数，请等待..."), QStringLiteral("设备记录参数，设置成功"),
                     QStringLiteral("正在重启中......"), QStringLiteral("重启记录成功...")}));
    // After the restart, Button13's caption is back to its idle text.
    QCOMPARE(b.w->Button13->text(), QStringLiteral("重启记录"));
}

void TestSettingsCommands::gprsModelReadsByItself() {
    // A "G" model whose recording has not started: the clock is set and the upload settings are
    // read without the operator, each after the answer before it; the chain then ends cleanly.
    WindowBench b(QStringLiteral("gprs"));
    QVERIFY(b.connected());
    // The chain runs by itself after the connect, so the test waits until at least three requests
    // have gone out before comparing them.
    QTRY_VERIFY_WITH_TIMEOUT(b.codes().size() >= 3, WaitMs);
    QVERIFY(b.idle());
    // After the connect's 0x01, the chain's two commands go out in this order, with no operator
    // input.
    QCOMPARE(b.codes().mid(0, 3), (QList<int>{0x01, 0x1a, 0x1f}));
    QVERIFY(b.statusTexts.contains(QStringLiteral("成功读取GPRS参数")));
    QVERIFY(b.statusTexts.join(u'\n').contains(QStringLiteral("同步时间成功...，连接耗时：")));
    const SimGprsSettings held = b.sim.state().gprs;
    GprsPage& page = *b.w->gprsPage;
    // A single read fills the port and the host name into GprsPage and into the terminal's copies
    // of them, so every copy must match what the simulator holds.
    QCOMPARE(page.Edit17->text(), QString::number(held.port));
    QCOMPARE(page.terminal->Edit15->text(), QString::number(held.port));
    QCOMPARE(page.terminal->Edit1->text(), QString::number(held.port));
    QCOMPARE(page.Edit18->text(), held.hostName);
    QCOMPARE(page.terminal->Edit28->text(), held.hostName);
    // A zero here means the chain has finished and left nothing running.
    QCOMPARE(b.w->link->state().autoReadChain, 0);

    // A write then a read gives back what was written.
    page.IPEdit3->setText(QStringLiteral("192.168.1.10"));
    page.Edit17->setText(QStringLiteral("9001"));
    // The spaces around the host name are trimmed before sending, and the box is rewritten to the
    // trimmed text once the write succeeds.
    page.Edit18->setText(QStringLiteral("  data.example.net "));
    // RadioButton4 is chosen on this page, and after the read the terminal's RadioButton2 is
    // checked: the mode goes out with the write and comes back into the terminal.
    page.RadioButton4->setChecked(true);
    page.Button34Click();
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("成功设置GPRS参数"), WaitMs);
    QCOMPARE(page.Edit18->text(), QStringLiteral("data.example.net"));
    QVERIFY(b.idle());
    page.Button35Click();
    // The read button empties Edit17 at once, so the value checked afterwards can only have come
    // from the answer.
    QCOMPARE(page.Edit17->text(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("成功读取GPRS参数"), WaitMs);
    QCOMPARE(page.IPEdit3->text(), QStringLiteral("192.168.1.10"));
    QCOMPARE(page.terminal->IPEdit2->text(), QStringLiteral("192.168.1.10"));
    QCOMPARE(page.Edit17->text(), QStringLiteral("9001"));
    QVERIFY(page.terminal->RadioButton2->isChecked());
}

void TestSettingsCommands::failureByteShowsFailure() {
    WindowBench b(QStringLiteral("logger"));
    QVERIFY(b.connected());
    QVERIFY(b.idle());
    // The simulator's next answer carries a failure result, which the window must report as a
    // failure rather than a time-out.
    b.sim.injectFault(*SimFault::fromText(QStringLiteral("fail-result")));
    b.w->recordingBar->SpeedButton1Click();
    // Even on failure the status reports the time the exchange took, and that text ends in "ms".
    QTRY_VERIFY_WITH_TIMEOUT(b.status().startsWith(QStringLiteral("同步时间失败...，连接耗时：")), WaitMs);
    QVERIFY(b.status().endsWith(QStringLiteral("ms")));
}

void TestSettingsCommands::answersShowTheirTexts() {
    WindowBench b(QStringLiteral("logger"));
    QVERIFY(b.connected());
    QVERIFY(b.idle());
    SettingsPage& page = *b.w->settingsPage;
    page.Button36Click();
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("电池电量：80%"), WaitMs);
    QVERIFY(b.idle());
    // A negative delay is accepted. The write's bytes 5 and 6 are compared against a fixed pair,
    // and the read-back shows "-5" again, so the sign survives both directions.
    page.Edit35->setText(QStringLiteral("-5"));
    page.Button66Click();
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("成功设置手动启动延时时间"), WaitMs);
    // Because requests are numbered from 1, request(requestCount()) is the last one sent.
    QCOMPARE(b.sim.request(b.sim.requestCount()).bytes.mid(5, 2), QByteArray::fromHex("0580"));
    QVERIFY(b.idle());
    page.Button67Click();
    // Edit35 is emptied as soon as the read is sent, so "-5" afterwards can only come from the
    // instrument.
    QCOMPARE(page.Edit35->text(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("成功读取手动启动延时时间"), WaitMs);
    QCOMPARE(page.Edit35->text(), QStringLiteral("-5"));
    QVERIFY(b.idle());
    b.w->recordingBar->Button14Click();
    // The stop command sets this status text at once; the Chinese success text replaces it when
    // the answer arrives.
    QCOMPARE(b.status(), QStringLiteral("Record Stopping..."));
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("停止记录成功..."), WaitMs);
    QVERIFY(b.idle());
    // Item 5 of ComboBox5 goes out as address 5, and the status repeats the address that was set.
    page.ComboBox5->setCurrentIndex(5);
    page.Button11Click();
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("地址设置成功,地址=5"), WaitMs);
}

void TestSettingsCommands::badEntriesSendNothing_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("message");
    QTest::newRow("delay not a number") << "delay:abc" << QStringLiteral("“abc”不是有效的整数");
    // An empty message means only the number of message boxes is checked, not their text.
    QTest::newRow("delay out of range") << "delay:40000" << QString();
    QTest::newRow("user name of 21 bytes") << "user:abcdefghijklmnopqrstu" << QString();
    QTest::newRow("GPRS port above 65535") << "port:70000" << QStringLiteral("数值输入有误！");
    QTest::newRow("typed start mode") << "start:明天" << QString();
}

void TestSettingsCommands::badEntriesSendNothing() {
    QFETCH(QString, entry);
    QFETCH(QString, message);
    WindowBench b(QStringLiteral("logger"));
    QVERIFY(b.connected());
    QVERIFY(b.idle());
    // section(u':', 1) keeps everything after the first colon, so a value may contain colons.
    const QString field = entry.section(u':', 0, 0), value = entry.section(u':', 1);
    SettingsPage& page = *b.w->settingsPage;
    const int before = b.sim.requestCount();
    const QString statusBefore = b.status();
    if (field == QStringLiteral("delay")) {
        page.Edit35->setText(value);
        page.Button66Click();
    } else if (field == QStringLiteral("user")) {
        page.Edit8->setMaxLength(100); // the box stops typing at 20 characters; pasted text can still be long
        page.Edit8->setText(value);
        page.Button12Click();
    } else if (field == QStringLiteral("port")) {
        b.w->gprsPage->Edit17->setText(value);
        b.w->gprsPage->Button34Click();
    } else if (field == QStringLiteral("start")) {
        page.ComboBox7->setEditText(value);
        page.Button12Click();
    }
    // A refused entry must show exactly one message box, leave the status as it was, arm no resend
    // timer and send no request.
    QCOMPARE(b.messages.size(), 1);
    if (!message.isEmpty())
        QCOMPARE(b.messages.first(), message);
    QCOMPARE(b.status(), statusBefore);
    QVERIFY(!b.w->link->Timer1().isActive());
    QCOMPARE(b.sim.requestCount(), before);
}

void TestSettingsCommands::alarmBoxesStartFromTheInstrument_data() {
    QTest::addColumn<int>("channel"); // ComboBox9's item chosen after the connect; -1: none
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<QString>("alarmSwitch"); // empty: left as it was
    // Channel 1: 0 … 305 steps at one decimal, on.
    QTest::newRow("after the connect")
        << -1 << QStringLiteral("0.0") << QStringLiteral("30.5") << QStringLiteral("报警打开");
    // Channel 2: 200 … 800 steps at two decimals, off.
    QTest::newRow("channel 2 chosen")
        << 1 << QStringLiteral("2.00") << QStringLiteral("8.00") << QStringLiteral("报警关闭");
    // Channel 3 is not reported: no limits to start from, so none is sent by mistake.
    QTest::newRow("a channel not reported") << 2 << QString() << QString() << QString();
}

void TestSettingsCommands::alarmBoxesStartFromTheInstrument() {
    QFETCH(int, channel);
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(QString, alarmSwitch);
    // Channel 2 gets decimalsCode 3, which the data rows expect to show as two decimals; channel 1
    // keeps the profile's one decimal.
    SimProfile p = SimProfile::byName(QStringLiteral("logger"));
    p.channels[1].decimalsCode = 3;
    WindowBench b(p);
    QVERIFY(b.ready());
    SettingsPage& page = *b.w->settingsPage;
    // With -1 the box stays on the item the connect chose, so the first row checks what the
    // connect itself filled in.
    if (channel >= 0)
        page.ComboBox9->setCurrentIndex(channel);
    QCOMPARE(page.Edit10->text(), low);
    QCOMPARE(page.Edit11->text(), high);
    if (!alarmSwitch.isEmpty())
        QCOMPARE(page.ComboBox10->currentText(), alarmSwitch);

    // A new connect shows what the instrument now holds for the chosen channel.
    const int index = page.ComboBox9->currentIndex();
    // Index 2 is the channel that is not reported, so there is nothing to change there and the
    // test ends with the empty boxes.
    if (index >= 2)
        return;
    // The stored low limit becomes -15 and the alarm switch is flipped, so the next connect must
    // show both changes.
    b.sim.updateState([index](SimProfile& s) {
        s.channels[index].alarmLow = -15;
        s.channels[index].alarmSwitch = 1 - s.channels[index].alarmSwitch;
    });
    // Text typed into Edit10 must be replaced by the reconnect, not kept.
    page.Edit10->setText(QStringLiteral("typed"));
    b.w->Button2Click();
    QVERIFY(b.ready());
    // The stored -15 reads -1.5 at channel 1's one decimal and -0.15 at channel 2's two decimals.
    QCOMPARE(page.Edit10->text(), index == 0 ? QStringLiteral("-1.5") : QStringLiteral("-0.15"));
    QCOMPARE(page.Edit11->text(), high);
    // Channel 1 was on and channel 2 off, so after the flip each one expects the other state's
    // item.
    QCOMPARE(page.ComboBox10->currentIndex(), index == 0 ? 0 : 1);
}

void TestSettingsCommands::alarmEntries_data() {
    QTest::addColumn<QString>("channel"); // typed into ComboBox9, which keeps its focus
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<QString>("message"); // empty: sent
    // Channel 2 at one decimal, -5 … 30, on.
    QTest::newRow("the channel's number")
        << QStringLiteral("2") << QStringLiteral("-5") << QStringLiteral("30") << QString();
    QTest::newRow("the channel's item")
        << QStringLiteral("通道2") << QStringLiteral("-5") << QStringLiteral("30") << QString();
    // Both "通道9" and a bare "9" are refused with this same text.
    const QString noChannel = QStringLiteral("请从列表中选择报警通道（通道1 到 通道8）");
    QTest::newRow("channel 9") << QStringLiteral("通道9") << QStringLiteral("-5") << QStringLiteral("30")
                               << noChannel;
    QTest::newRow("9") << QStringLiteral("9") << QStringLiteral("-5") << QStringLiteral("30") << noChannel;
    // An empty box used to go out as 0, replacing the instrument's limit.
    QTest::newRow("empty lower limit")
        << QStringLiteral("通道2") << QString() << QStringLiteral("30") << QStringLiteral("报警下限不能为空");
    QTest::newRow("blank upper limit") << QStringLiteral("通道2") << QStringLiteral("-5")
                                       << QStringLiteral(" ") << QStringLiteral("报警上限不能为空");
}

void TestSettingsCommands::alarmEntries() {
    QFETCH(QString, channel);
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(QString, message);
    WindowBench b(QStringLiteral("logger"));
    QVERIFY(b.ready());
    SettingsPage& page = *b.w->settingsPage;
    // Item 0 is chosen first so that the boxes hold channel 1's limits, then the typed limits and
    // channel replace them; the click must take the channel from the edit text, not from the
    // index.
    page.ComboBox9->setCurrentIndex(0);
    page.ComboBox10->setCurrentIndex(1);
    page.Edit10->setText(low);
    page.Edit11->setText(high);
    page.ComboBox9->setEditText(channel);
    const int before = b.sim.requestCount();
    const QString status = b.status();
    b.statusTexts.clear();
    // click() goes through the button's signal rather than calling the handler directly.
    page.Button15->click();
    if (!message.isEmpty()) {
        QCOMPARE(b.messages, QStringList{message});
        QVERIFY(!b.w->link->Timer1().isActive());
        QCOMPARE(b.sim.requestCount(), before);
        QCOMPARE(b.status(), status);
        // Channel 1's stored upper limit is unchanged, so a refused entry overwrote nothing on the
        // instrument.
        QCOMPARE(b.sim.state().channels[0].alarmHigh, 305);
        return;
    }
    QVERIFY(b.messages.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("通道2的报警，设置成功..."), WaitMs);
    QCOMPARE(b.statusTexts.first(), QStringLiteral("正在设置通道2的报警..."));
    QVERIFY(b.idle());
    // One request only: setting an alarm is not followed by a read-back.
    QCOMPARE(b.sim.requestCount(), before + 1);
    // Both sides are compared as spaced hex, so a failure prints bytes that can be read.
    QCOMPARE(b.lastPayload().toHex(' '), QByteArray::fromHex("0232802C0101").toHex(' '));
    // The limits typed for channel 2 went out, not the ones the instrument held.
    QCOMPARE(page.ComboBox9->currentIndex(), 1);
    QCOMPARE(page.Edit10->text(), QStringLiteral("-5.0"));
    QCOMPARE(page.Edit11->text(), QStringLiteral("30.0"));
}

QTEST_MAIN(TestSettingsCommands)
#include "test_settings_commands.moc"
