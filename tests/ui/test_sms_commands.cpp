// The alarm, phone and SMS commands as an operator runs them: the window on its real link
// against the simulated instrument (and the sound-and-light unit on its line) over a
// pseudo-terminal.

#include "../support/window_bench.h"
#include "codec/field_readers.h"
#include "ui/settings_page.h"
#include "ui/sms_page.h"
#include "ui/transmitter_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in the rows below
// only group the digits for reading: "6E29 5EA6" and "6E 29 5E A6" give the same four bytes.
QByteArray hex(const char* digits) {
    return QByteArray::fromHex(digits);
}

// The window against the simulated instrument, with the pages these tests work on.
struct Bench : WindowBench {
    using WindowBench::WindowBench;
    // Each accessor dereferences the window's page pointer, so a Bench must wrap a window whose
    // pages exist; the tests reach every widget they touch through these references.
    SettingsPage& settings() const { return *w->settingsPage; }
    SmsPage& sms() const { return *w->smsPage; }
    TransmitterPage& transmitter() const { return *w->transmitterPage; }
};

// The texts appear in this order among everything the status line showed.
bool inOrder(const QStringList& shown, const QStringList& wanted) {
    // at is where the next search starts, and stepping past each match means a text wanted twice
    // must have been shown twice. For shown {a, b, a, c}, wanted {a, c} finds a at 0 and then c
    // from 1 at 3, giving true; wanted {c, a} finds c at 3, then searches for a from 4, gets -1
    // and returns false.
    qsizetype at = 0;
    for (const QString& text : wanted) {
        at = shown.indexOf(text, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

} // namespace

class TestSmsCommands : public QObject {
    Q_OBJECT
private slots:
    void readsAfterConnect_data();
    void readsAfterConnect();
    void channelAlarm_data();
    void channelAlarm();
    void phonesWriteThenRead();
    void titleWriteThenRead_data();
    void titleWriteThenRead();
    void titleTooLongSendsNothing();
    void smsHostWriteThenRead();
    void badEntriesSendNothing_data();
    void badEntriesSendNothing();
    void monitorFlag_data();
    void monitorFlag();
    void writeBackAfterUpgrade();
    void answersNeverAskedFor_data();
    void answersNeverAskedFor();
    void soundLightTest();
};

// Each row gives the simulated firmware as its BCD byte and its number, plus the request codes the
// connect should bring. The firmware 89 row drops the last code, 0x25, the title read. The row
// with a BCD byte of 0 and number 134 still expects all five codes.
void TestSmsCommands::readsAfterConnect_data() {
    QTest::addColumn<int>("firmwareBcd");
    QTest::addColumn<int>("firmwareNumber");
    QTest::addColumn<QList<int>>("codes");
    const QList<int> all{0x01, 0x1a, 0x1f, 0x0d, 0x25};
    QTest::newRow("firmware 95") << 0x95 << 95 << all;
    QTest::newRow("firmware 90") << 0x90 << 90 << all;
    QTest::newRow("firmware 89: no title") << 0x89 << 89 << all.mid(0, 4);
    QTest::newRow("firmware 134") << 0x00 << 134 << all;
}

void TestSmsCommands::readsAfterConnect() {
    // A "G" model that was never started: clock, upload settings, phone numbers and, above
    // firmware 89, the SMS title follow the connect by themselves, each after the answer before.
    QFETCH(int, firmwareBcd);
    QFETCH(int, firmwareNumber);
    QFETCH(QList<int>, codes);
    SimProfile p = SimProfile::byName(QStringLiteral("gprs"));
    p.firmwareBcd = quint8(firmwareBcd);
    p.firmwareNumber = quint8(firmwareNumber);
    Bench b(std::move(p));
    QVERIFY(b.connected());
    // The test waits only until at least as many codes were seen, then requires idle and an exact
    // match. This catches both a chain that stops early and one that sends an extra request.
    QTRY_VERIFY_WITH_TIMEOUT(b.codes().size() >= codes.size(), WaitMs);
    QVERIFY(b.idle());
    QCOMPARE(b.codes(), codes);
    // autoReadChain back at 0 shows the chain of reads after the connect has ended rather than
    // stalled part way.
    QCOMPARE(b.w->link->state().autoReadChain, 0);
    QCOMPARE(b.sms().Edit2->text(), QStringLiteral("13800138000"));
    QCOMPARE(b.sms().Edit4->text(), QString());
    QVERIFY(inOrder(b.statusTexts, {QStringLiteral("成功读取GPRS参数"), QStringLiteral("正在读取手机号码"),
                                    QStringLiteral("手机号码，读取成功")}));
    // Only the five-code rows read the title. So only they end on the title status, which carries
    // the connect time in ms, and only they fill the title box on both the SMS and transmitter
    // pages. Without the title read, the phone read's status is the last one and the title box
    // stays empty.
    if (codes.size() == 5) {
        QVERIFY(inOrder(b.statusTexts,
                        {QStringLiteral("手机号码，读取成功"), QStringLiteral("正在读取短信标题")}));
        QVERIFY2(b.status().startsWith(QStringLiteral("短信标题，读取成功，连接耗时：")),
                 qPrintable(b.status()));
        QVERIFY(b.status().endsWith(QStringLiteral("ms")));
        QCOMPARE(b.sms().Edit21->text(), QStringLiteral("冷库温度"));
        QCOMPARE(b.transmitter().Edit40->text(), QStringLiteral("冷库温度"));
    } else {
        QCOMPARE(b.status(), QStringLiteral("手机号码，读取成功"));
        QCOMPARE(b.sms().Edit21->text(), QString());
    }
}

// decimalsCode goes into the profile for the channel being written; going by the rows, 1 shows no
// decimals, 2 one and 3 two. channel and switchIndex are combo-box indexes, so index 1 is
// announced as 通道2. In payload the first byte is 01 for channel index 0 and 02 for index 1, the
// last byte is the switch index, and bytes 1 to 4 hold the two limits.
void TestSmsCommands::channelAlarm_data() {
    QTest::addColumn<int>("decimalsCode"); // of the channel written
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<int>("switchIndex");
    QTest::addColumn<QString>("lowShown");
    QTest::addColumn<QString>("highShown");
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("channel 2, one decimal, -5 … 30, on") << 2 << 1 << "-5"
                                                         << "30" << 1 << "-5.0"
                                                         << "30.0" << hex("02 32 80 2C 01 01");
    QTest::newRow("25.5 is 25.50 at two decimals, 0 as 0.00") << 3 << 0 << "25.5"
                                                              << "0" << 0 << "25.50"
                                                              << "0.00" << hex("01 F6 09 00 00 00");
    QTest::newRow("two decimals") << 3 << 0 << "12"
                                  << "-3" << 1 << "12.00"
                                  << "-3.00" << hex("01 B0 04 2C 81 01");
    QTest::newRow("no decimals") << 1 << 1 << "-40"
                                 << "0" << 0 << "-40"
                                 << "0" << hex("02 28 80 00 00 00");
}

void TestSmsCommands::channelAlarm() {
    QFETCH(int, decimalsCode);
    QFETCH(int, channel);
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(int, switchIndex);
    QFETCH(QString, lowShown);
    QFETCH(QString, highShown);
    QFETCH(QByteArray, payload);
    SimProfile p = SimProfile::byName(QStringLiteral("logger"));
    // Only the written channel gets the decimals code, so the reformatting of the boxes and the
    // limit bytes depend on that one channel's setting.
    p.channels[channel].decimalsCode = decimalsCode;
    Bench b(std::move(p));
    QVERIFY(b.ready());
    SettingsPage& page = b.settings();
    page.ComboBox9->setCurrentIndex(channel);
    page.ComboBox10->setCurrentIndex(switchIndex);
    page.Edit10->setText(low);
    page.Edit11->setText(high);
    const int before = b.sim.requestCount();
    // Clearing the collected texts makes first() below the text shown when this click starts.
    b.statusTexts.clear();
    page.Button15->click();
    // The limit boxes are rewritten to the channel's decimals on the click itself, before any
    // answer arrives: at two decimals "25.5" becomes "25.50" and "0" becomes "0.00".
    QCOMPARE(page.Edit10->text(), lowShown);
    QCOMPARE(page.Edit11->text(), highShown);
    const QString number = QString::number(channel + 1);
    QTRY_COMPARE_WITH_TIMEOUT(
        b.status(), QStringLiteral("通道") + number + QStringLiteral("的报警，设置成功..."), WaitMs);
    QCOMPARE(b.statusTexts.first(), QStringLiteral("正在设置通道") + number + QStringLiteral("的报警..."));
    // Exactly one request goes out for the click, carrying the body the row expects.
    QCOMPARE(b.sim.requestCount(), before + 1);
    QCOMPARE(b.lastPayload().toHex(' '), payload.toHex(' '));
    QVERIFY(b.idle());

    // The instrument keeps it: the next connect shows the new limits.
    b.w->Button2Click();
    QVERIFY(b.ready());
    // The limits in the device status come from the simulated instrument after the reconnect, so
    // matching them to the payload's bytes shows the instrument stored what was written.
    const ChannelParams& c = b.w->deviceStatus().channels[size_t(channel)];
    // mid(1, 4) skips the leading channel byte and stops before the switch byte; aBufS16 at
    // offsets 0 and 2 then reads the low and the high limit.
    const QByteArray raw = payload.mid(1, 4);
    QCOMPARE(c.alarmLow, aBufS16(raw, 0));
    QCOMPARE(c.alarmHigh, aBufS16(raw, 2));
    QCOMPARE(c.alarmSwitch, switchIndex);
}

void TestSmsCommands::phonesWriteThenRead() {
    Bench b(QStringLiteral("logger"));
    QVERIFY(b.ready());
    SmsPage& page = b.sms();
    page.Edit2->setText(QStringLiteral("13912345678"));
    // This box holds only three digits. The expected body sends its slot as eleven zero bytes, and
    // the count byte is 2, so it is neither sent nor counted; after the read it comes back empty.
    page.Edit4->setText(QStringLiteral("123"));
    page.Edit5->setText(QStringLiteral("1234"));
    b.statusTexts.clear();
    page.Button8->click();
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("手机号码设置成功，手机号码个数=2"), WaitMs);
    QCOMPARE(b.statusTexts.first(), QStringLiteral("正在设置2个手机号码"));
    QCOMPARE(page.phoneCount(), 2);
    // The body is the count byte, then one 11-byte slot per box with each number padded by zero
    // bytes. The 11-digit number fills its slot, the second slot is all zeros, and 1234 takes 4
    // bytes plus 7 zeros: 34 bytes in all.
    QCOMPARE(b.lastPayload().toHex(' '), (hex("02") + QByteArray("13912345678") + QByteArray(11, '\0') +
                                          QByteArray("1234") + QByteArray(7, '\0'))
                                             .toHex(' '));
    QVERIFY(b.idle());

    const int before = b.sim.requestCount();
    // Clicking read empties all three boxes at once, so the values checked after the answer came
    // from the instrument and not from what was typed.
    page.Button7->click();
    for (QLineEdit* e : {page.Edit2, page.Edit4, page.Edit5})
        QCOMPARE(e->text(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("手机号码，读取成功"), WaitMs);
    QVERIFY(b.idle());
    QCOMPARE(page.Edit2->text(), QStringLiteral("13912345678"));
    QCOMPARE(page.Edit4->text(), QString());
    QCOMPARE(page.Edit5->text(), QStringLiteral("1234"));
    // Outside the reads after a connect, the phone read is followed by nothing.
    QCOMPARE(b.codes().mid(before), QList<int>{0x0d});
}

// Each row names the button that writes, which also picks the box typed into, then the button that
// reads and the 20-byte body expected. At two bytes a character, the two-character title is 4
// bytes plus 16 zeros, and the ten-character one fills all 20 bytes.
void TestSmsCommands::titleWriteThenRead_data() {
    QTest::addColumn<QString>("write"); // the button, and so the box
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("温度 from this page")
        << "Button57"
        << "Button58" << QStringLiteral("温度") << hex("6E29 5EA6") + QByteArray(16, '\0');
    QTest::newRow("from the transmitter page")
        << "Button68"
        << "Button27" << QStringLiteral("温度") << hex("6E29 5EA6") + QByteArray(16, '\0');
    QTest::newRow("ten characters, read on the other page")
        << "Button57"
        << "Button27" << QStringLiteral("冷库一号温度报警通知")
        << hex("51B7 5E93 4E00 53F7 6E29 5EA6 62A5 8B66 901A 77E5");
}

void TestSmsCommands::titleWriteThenRead() {
    QFETCH(QString, write);
    QFETCH(QString, read);
    QFETCH(QString, title);
    QFETCH(QByteArray, payload);
    Bench b(QStringLiteral("logger"));
    QVERIFY(b.ready());
    // Only Button68 writes from the transmitter page's box; Button57 writes from the SMS page's
    // box.
    QLineEdit* box = write == QLatin1String("Button68") ? b.transmitter().Edit40 : b.sms().Edit21;
    box->setText(title);
    b.statusTexts.clear();
    b.w->findChild<QPushButton*>(write)->click();
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("短信标题，设置成功"), WaitMs);
    QCOMPARE(b.statusTexts.first(), QStringLiteral("正在设置短信标题"));
    QCOMPARE(b.lastPayload().toHex(' '), payload.toHex(' '));
    QVERIFY(b.idle());

    // Both boxes get other text before the read and must be empty right after the click. This
    // shows the read clears both pages' boxes and fills both from the answer, whichever page's
    // read button was pressed.
    b.sms().Edit21->setText(QStringLiteral("x"));
    b.transmitter().Edit40->setText(QStringLiteral("y"));
    b.w->findChild<QPushButton*>(read)->click();
    QCOMPARE(b.sms().Edit21->text(), QString());
    QCOMPARE(b.transmitter().Edit40->text(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(b.status().startsWith(QStringLiteral("短信标题，读取成功，连接耗时：")), WaitMs);
    QCOMPARE(b.sms().Edit21->text(), title);
    QCOMPARE(b.transmitter().Edit40->text(), title);
    // request(requestCount()) is the last request sent, so the final frame on the line must be the
    // title read.
    QCOMPARE(b.sim.request(b.sim.requestCount()).bytes.toHex(' '), hex("AA 01 25 02 00 D2 CC").toHex(' '));
}

void TestSmsCommands::titleTooLongSendsNothing() {
    Bench b(QStringLiteral("logger"));
    QVERIFY(b.ready());
    // Eleven characters, one over the limit of ten that the refusal names.
    const QString eleven = QStringLiteral("冷库一号温度报警通知！");
    for (QPushButton* button : {b.sms().Button57, b.transmitter().Button68}) {
        b.sms().Edit21->setText(eleven);
        b.transmitter().Edit40->setText(eleven);
        const int before = b.sim.requestCount();
        // With Memo1 cleared, the status must be exactly the refusal text rather than one left
        // over from the connect.
        b.w->Memo1->clear();
        button->click();
        QCOMPARE(b.status(), QStringLiteral("设置失败，短信标题字数不能大于10个"));
        QCOMPARE(b.sms().Edit21->text(), eleven);
        QCOMPARE(b.transmitter().Edit40->text(), eleven);
        // The refusal shows only on the status line: no message box, no response timer, no
        // request, and both boxes keep the text so it can be corrected.
        QVERIFY(b.messages.isEmpty());
        QVERIFY(!b.w->link->Timer1().isActive());
        QCOMPARE(b.sim.requestCount(), before);
    }
}

void TestSmsCommands::smsHostWriteThenRead() {
    Bench b(QStringLiteral("logger"));
    QVERIFY(b.ready());
    SmsPage& page = b.sms();
    const QList<QLineEdit*> boxes{page.Edit36, page.Edit37, page.Edit38, page.Edit39};
    const QStringList written{"3", "1", "30", "60"};
    for (int i = 0; i < 4; ++i)
        boxes[i]->setText(written[i]);
    b.statusTexts.clear();
    page.Button26->click();
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("成功设置短信主机参数"), WaitMs);
    QCOMPARE(b.statusTexts.first(), QStringLiteral("正在设置短信主机参数"));
    // The entries 3, 1, 30 and 60 go out as 03, 01, then 1E 00 and 3C 00 (two bytes each, low byte
    // first), followed by 24 zero bytes for a 30-byte body.
    QCOMPARE(b.lastPayload().toHex(' '), (hex("03 01 1E 00 3C 00") + QByteArray(24, '\0')).toHex(' '));
    QVERIFY(b.idle());

    // As with the phones, the read empties the four boxes on the click, so refilling them proves
    // the values made the round trip.
    page.Button25->click();
    for (QLineEdit* e : boxes)
        QCOMPARE(e->text(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("成功读取短信主机参数"), WaitMs);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(boxes[i]->text(), written[i]);
    QVERIFY(b.idle());

    // A connect empties the four boxes before the instrument's status is shown.
    b.w->Button2Click();
    QVERIFY(b.ready());
    for (QLineEdit* e : boxes)
        QCOMPARE(e->text(), QString());
}

// entry holds a field name and a value, split at the first colon. boxAfter is what the typed-into
// alarm box shows after the refusal; it is empty where the row types on the SMS page, and then
// nothing is checked. A refused limit is still rewritten to one decimal, so 5000 shows as
// "5000.0".
void TestSmsCommands::badEntriesSendNothing_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("boxAfter"); // the alarm box that was typed into, afterwards
    QTest::newRow("typed channel") << "channel:通道9"
                                   << QStringLiteral("请从列表中选择报警通道（通道1 到 通道8）") << "7";
    QTest::newRow("typed switch") << "switch:报警"
                                  << QStringLiteral("请从列表中选择报警开关（报警关闭 到 报警打开）") << "7";
    QTest::newRow("lower limit not a number")
        << "low:abc" << QStringLiteral("“abc0”不是有效的整数") << "abc.0";
    QTest::newRow("upper limit beyond the field")
        << "high:5000" << QStringLiteral("数值输入有误！报警上限应在-3276.7到3276.7之间") << "5000.0";
    QTest::newRow("256 slaves") << "slaves:256" << QStringLiteral("数值输入有误！从机数量应在0到255之间")
                                << "";
    QTest::newRow("start address 300")
        << "start:300" << QStringLiteral("数值输入有误！起始地址应在0到255之间") << "";
    QTest::newRow("negative interval")
        << "interval:-5" << QStringLiteral("数值输入有误！报警间隔（分钟）应在0到32767之间") << "";
    QTest::newRow("wait time not a number") << "wait:x" << QStringLiteral("“x”不是有效的整数") << "";
    QTest::newRow("phone of 22 bytes")
        << "phone:值班电话值班电话值班电"
        << QStringLiteral("手机号码1过长：最多11个字节（一个汉字占2个字节）") << "";
}

void TestSmsCommands::badEntriesSendNothing() {
    QFETCH(QString, entry);
    QFETCH(QString, message);
    QFETCH(QString, boxAfter);
    Bench b(QStringLiteral("logger"));
    QVERIFY(b.ready());
    const QString field = entry.section(u':', 0, 0), value = entry.section(u':', 1);
    SettingsPage& settings = b.settings();
    SmsPage& sms = b.sms();
    // Every other box holds a valid value, a limit of 7 on the alarm and 1 in each SMS host box,
    // so the one bad entry is the only reason for a refusal.
    settings.Edit10->setText(QStringLiteral("7"));
    settings.Edit11->setText(QStringLiteral("7"));
    for (QLineEdit* e : {sms.Edit36, sms.Edit37, sms.Edit38, sms.Edit39})
        e->setText(QStringLiteral("1"));
    const int before = b.sim.requestCount();
    const QString statusBefore = b.status();
    if (field == QLatin1String("channel")) {
        // setEditText puts in text that is not one of the list's items. The handlers are called
        // directly rather than through click().
        settings.ComboBox9->setEditText(value);
        settings.Button15Click();
    } else if (field == QLatin1String("switch")) {
        settings.ComboBox10->setEditText(value);
        settings.Button15Click();
    } else if (field == QLatin1String("low") || field == QLatin1String("high")) {
        (field == QLatin1String("low") ? settings.Edit10 : settings.Edit11)->setText(value);
        settings.Button15Click();
    } else if (field == QLatin1String("phone")) {
        sms.Edit2->setText(value);
        sms.Button8Click();
    } else {
        const QStringList names{"slaves", "start", "interval", "wait"};
        const QList<QLineEdit*> boxes{sms.Edit36, sms.Edit37, sms.Edit38, sms.Edit39};
        // names and boxes are in the same order, so the row's field name picks the SMS host box to
        // type into.
        boxes[names.indexOf(field)]->setText(value);
        sms.Button26Click();
    }
    // A refusal shows exactly one message, leaves the status line as it was, starts no response
    // timer and sends nothing.
    QCOMPARE(b.messages, QStringList{message});
    QCOMPARE(b.status(), statusBefore);
    QVERIFY(!b.w->link->Timer1().isActive());
    QCOMPARE(b.sim.requestCount(), before);
    // Channel, switch and low rows check the lower-limit box, and high rows the upper one. Both
    // boxes started at 7, so the channel and switch rows find it untouched.
    if (!boxAfter.isEmpty())
        QCOMPARE((field == QLatin1String("high") ? settings.Edit11 : settings.Edit10)->text(), boxAfter);
}

void TestSmsCommands::monitorFlag_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("flagAfter");
    for (const char* name :
         {"Button7", "Button8", "Button57", "Button58", "Button25", "Button26", "Button27", "Button68"})
        QTest::newRow(name) << name << 0;
    QTest::newRow("Button15 keeps it") << "Button15" << 1;
}

void TestSmsCommands::monitorFlag() {
    // The phone, title and host commands end the monitor's hold on the response timer, so a lost
    // answer is resent and reported again.
    QFETCH(QString, button);
    QFETCH(int, flagAfter);
    Bench b(QStringLiteral("logger"));
    QVERIFY(b.ready());
    // The host boxes get valid values so Button26's write is not refused before it sends.
    for (QLineEdit* e : {b.sms().Edit36, b.sms().Edit37, b.sms().Edit38, b.sms().Edit39})
        e->setText(QStringLiteral("1"));
    const int before = b.sim.requestCount();
    // The monitor is opened first, so every command starts with the flag set.
    b.w->link->openMonitor();
    b.w->findChild<QPushButton*>(button)->click();
    QCOMPARE(b.w->link->state().monitorActive, flagAfter);
    // Each of these buttons sends exactly one request, whether or not it clears the flag.
    QTRY_COMPARE_WITH_TIMEOUT(b.sim.requestCount(), before + 1, WaitMs);
    QVERIFY(b.idle());
}

void TestSmsCommands::writeBackAfterUpgrade() {
    // While settings are written back after an upgrade, the phones lead to the title and, on a
    // "G" model, the title to the upload settings.
    Bench b(QStringLiteral("gprs"));
    QVERIFY(b.connected());
    // The five reads after the connect must end before the write-back starts, or their codes would
    // mix with the three checked below.
    QTRY_VERIFY_WITH_TIMEOUT(b.codes().size() >= 5, WaitMs);
    QVERIFY(b.idle());
    b.sms().Edit21->setText(QStringLiteral("温度"));
    b.sms().Edit2->setText(QStringLiteral("13912345678"));
    const int before = b.sim.requestCount();
    // Setting restoreAfterUpgrade by hand puts the window in the write-back state without an
    // upgrade; the phone write then starts the chain.
    b.w->link->state().restoreAfterUpgrade = 1;
    b.sms().Button8Click();
    QTRY_VERIFY_WITH_TIMEOUT(b.codes().size() >= before + 3, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("成功设置GPRS参数"), WaitMs);
    QVERIFY(b.idle());
    // The phone write (0x0c) leads to the title write (0x24) and then to the upload settings
    // (0x1e), in this order.
    QCOMPARE(b.codes().mid(before), (QList<int>{0x0c, 0x24, 0x1e}));
    // request(before + 2) is the second request of the chain, the title write. From byte 5 on, its
    // frame carries the same four bytes as the body written for 温度 in titleWriteThenRead.
    QCOMPARE(b.sim.request(before + 2).bytes.mid(5, 4).toHex(' '), hex("6E 29 5E A6").toHex(' '));
}

void TestSmsCommands::answersNeverAskedFor_data() {
    // Each frame arrives from the instrument with no request before it, and its third byte is the
    // command code. The two 0x15 rows differ only in their sixth byte and checksum, and only the
    // first changes the status.
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("status"); // empty: unchanged
    QTest::newRow("0x15, taken") << hex("BB 01 15 03 00 01 D5 DD") << QStringLiteral("成功设置定时发送参数");
    QTest::newRow("0x15, not taken") << hex("BB 01 15 03 00 00 D4 DD") << QString();
    QTest::newRow("0x16") << hex("BB 01 16 02 00 D4 DD") << QStringLiteral("读取成功。");
    QTest::newRow("0x17") << hex("BB 01 17 02 00 D5 DD") << QStringLiteral("读取成功。");
    QTest::newRow("0x18") << hex("BB 01 18 02 00 D6 DD") << QStringLiteral("设置成功。");
}

void TestSmsCommands::answersNeverAskedFor() {
    QFETCH(QByteArray, frame);
    QFETCH(QString, status);
    Bench b(QStringLiteral("logger"));
    QVERIFY(b.ready());
    b.w->link->aComOpen(); // as the monitor leaves it, so the instrument's frame is heard
    // The bar is reset to 0; its reaching the maximum is how the test knows the frame was handled,
    // whatever the status does.
    b.w->ProgressBar1->setValue(0);
    // Seeding Memo1 with "before" tells an unchanged status apart from a cleared or rewritten one.
    b.w->Memo1->setPlainText(QStringLiteral("before"));
    QVERIFY(b.sim.sendToLine(frame));
    QTRY_COMPARE_WITH_TIMEOUT(b.w->ProgressBar1->value(), b.w->ProgressBar1->maximum(), WaitMs);
    QCOMPARE(b.status(), status.isEmpty() ? QStringLiteral("before") : status);
    QVERIFY(b.idle());
}

void TestSmsCommands::soundLightTest() {
    Bench b(QStringLiteral("logger"));
    QVERIFY(b.ready());
    SmsPage& page = b.sms();
    page.Edit20->setText(QStringLiteral(" 123 "));
    page.Memo7->setPlainText(QStringLiteral("ab"));
    // The request count, pending command and status saved here are compared at the end, to show
    // the unit's strings touch none of them.
    const int requests = b.sim.requestCount();
    const HexText pending = b.w->link->state().pendingCommand;
    const QString status = b.status();

    // With the port closed the bytes are refused, silently.
    page.Button54->click();
    page.Button56->click();
    // No message is shown, so the proof that nothing went out comes below: the unit's first string
    // is the alarm-on string sent after the port opened.
    QVERIFY(b.messages.isEmpty());

    b.w->link->aComOpen(); // what opening the monitor does
    const QByteArray on = hex("3C 30 31 3E"), off = hex("3C 30 30 3E"),
                     sms = hex("3C 31 32 33 3E 00 61 00 62");
    // One at a time: the unit ends a message only where the next string begins.
    page.Button54->click();
    // Each string is awaited before the next click, as the note above requires.
    QTRY_COMPARE_WITH_TIMEOUT(b.sim.state().soundLight.strings(), QList<QByteArray>{on}, WaitMs);
    QVERIFY(b.sim.state().soundLight.alarmOn());
    page.Button56->click();
    QTRY_COMPARE_WITH_TIMEOUT(b.sim.state().soundLight.strings(), (QList<QByteArray>{on, sms}), WaitMs);
    QCOMPARE(b.sim.state().soundLight.lastMessage(), QStringLiteral("ab"));
    page.Button55->click();
    QTRY_COMPARE_WITH_TIMEOUT(b.sim.state().soundLight.strings(), (QList<QByteArray>{on, sms, off}), WaitMs);
    QVERIFY(!b.sim.state().soundLight.alarmOn());

    // Nothing was stored for resending, nothing waits for an answer, nothing was said.
    QCOMPARE(b.sim.requestCount(), requests);
    QCOMPARE(b.w->link->state().pendingCommand, pending);
    QVERIFY(!b.w->link->Timer1().isActive());
    QCOMPARE(b.status(), status);
    QVERIFY(b.messages.isEmpty());
}

QTEST_MAIN(TestSmsCommands)
#include "test_sms_commands.moc"
