// The transmitter page and the transmitter download through the window's link, against the
// simulated transmitter over a pseudo-terminal: every operation's request and texts, the
// download in each record layout, and the faults of a line and of the transmitter.

#include "../support/window_bench.h"
#include "codec/checksums.h"
#include "history/history_store.h"
#include "history_view/history_grid.h"
#include "history_view/history_plot.h"
#include "serial/tcomm.h"
#include "sim/sim_transmitter.h"
#include "ui/history_pages.h"
#include "ui/transmitter_page.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <qcustomplot.h>

class TestTransmitterPage : public QObject {
    Q_OBJECT
private slots:
    void readRecordParameters();
    void settingsAreReadBack_data();
    void settingsAreReadBack();
    void clearRecordsAndClock();
    void destructiveClicksAskFirst_data();
    void destructiveClicksAskFirst();
    void liveValues();
    void liveValuesTheAnswerDoesNotHold_data();
    void liveValuesTheAnswerDoesNotHold();
    void alarmIsSetAndReadBack_data();
    void alarmIsSetAndReadBack();
    void alarmBoxesStartFromTheInstrument_data();
    void alarmBoxesStartFromTheInstrument();
    void typedAlarmChannel_data();
    void typedAlarmChannel();
    void alarmOfAChannelOutsideTheList();
    void refusedEntriesSendNothing_data();
    void refusedEntriesSendNothing();
    void lineFaultsAreResent_data();
    void lineFaultsAreResent();
    void exceptionIsReported();
    void answerToRawSendIsIgnored();
    void downloadInEachLayout_data();
    void downloadInEachLayout();
    void commandsDuringADownloadLeaveItRunning();
    void downloadFaults_data();
    void downloadFaults();
    void downloadRefusedOrEmpty_data();
    void downloadRefusedOrEmpty();
};

namespace {

// Ends each line of the live-values label, including the last.
const QString CRLF = QStringLiteral("\r\n");

SimProfile transmitter(int records = 60, int layout = 1) {
    SimProfile p = SimProfile::byName(QStringLiteral("transmitter"));
    // Keeps only the first records of the profile's list; asking for more than it holds keeps them
    // all.
    p.records = p.records.mid(0, records);
    // The record layout the download must decode; these tests use 0, 1 and 2.
    p.modbusLayout = layout;
    return p;
}

// Connected, the connect's clock setting done, the port closed, short resend times.
bool ready(WindowBench& b) {
    if (!b.connected() || !b.idle())
        return false;
    // 700 ms per answer keeps resends quick; the download tests raise it again.
    b.w->link->setResponseTimeoutMs(700);
    // Cleared so that each test sees only the status texts and message boxes of its own steps, not
    // those of the connect.
    b.statusTexts.clear();
    b.messages.clear();
    return true;
}

// The request without its CRC; the simulator only logs Modbus requests whose CRC it found.
QByteArray modbusRequest(const WindowBench& b, int n) {
    const SimRequest r = b.sim.request(n);
    // Any other kind of request gives an empty array, which no expected request equals.
    return r.kind == SimRequest::Kind::Modbus ? r.bytes.chopped(2) : QByteArray();
}

QByteArray hex(const char* text) {
    // Spaces are dropped, so requests can be written in byte groups.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QString cell(const TForm1& w, int row, int column) {
    return w.historyTablePage->StringGrid2->table()->text(row, column);
}

bool downloaded(WindowBench& b) {
    return QTest::qWaitFor(
        [&] {
            // The download counts as over only when all of these hold: the button text is back,
            // the link no longer downloads, the port is closed, and Timer1 is not running for a
            // resend.
            return b.w->Button16->text() == QStringLiteral("下载数据") &&
                   b.w->link->state().downloadActive == 0 && b.w->link->state().portOpen == 0 &&
                   !b.w->link->Timer1().isActive();
        },
        60000);
}

// Packet numbers the window asked for, in order.
QList<int> packetsAsked(const WindowBench& b) {
    QList<int> out;
    // A request to register 6 asks for a packet. The packet number is in bytes 4 and 5, high byte
    // first.
    for (const SimRequest& r : b.sim.requests())
        if (r.kind == SimRequest::Kind::Modbus && r.modbusRegister() == 6)
            out << (quint8(r.bytes[4]) << 8 | quint8(r.bytes[5]));
    return out;
}

QString recordTime(const SimProfile& p, int index) {
    // Uses the same text form as the table's time column, so cells compare directly.
    return simTransmitterRecordTime(p, index).toString(QStringLiteral("yyyy-MM-dd_HH:mm:ss"));
}

} // namespace

void TestTransmitterPage::readRecordParameters() {
    WindowBench b(transmitter(60));
    QVERIFY(ready(b));
    TransmitterPage& page = *b.w->transmitterPage;
    page.Edit14->setText(QStringLiteral("1"));
    const int before = b.sim.requestCount();
    page.Button46->click();
    // The status is set at the click, before any answer has come.
    QCOMPARE(b.status(), QStringLiteral("正在读取变送器参数..."));
    // The click clears both controls, so a read that fails cannot leave old values standing.
    QCOMPARE(page.ComboBox14->currentText(), QString());
    QCOMPARE(page.Edit14->text(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("记录参数读取成功"), WaitMs);
    QVERIFY(b.idle());
    QCOMPARE(b.sim.requestCount(), before + 1);
    // One request to register 0x0009; transmitterOp, checked below, takes the same number.
    QCOMPARE(modbusRequest(b, before + 1), hex("01 03 00 09"));
    QCOMPARE(page.Label33->text(), QStringLiteral("记录条数 60    "));
    QCOMPARE(page.Edit14->text(), QStringLiteral("16000"));
    QCOMPARE(page.ComboBox14->currentText(), QStringLiteral("1分钟"));
    QCOMPARE(b.w->link->state().transmitterOp, 9);
    // The progress bar ends full.
    QCOMPARE(b.w->ProgressBar1->value(), b.w->ProgressBar1->maximum());

    // An interval outside the list leaves the blank item selected.
    b.sim.updateState([](SimProfile& p) { p.recordInterval = 7; });
    page.Button46Click();
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("记录参数读取成功"), WaitMs);
    // Interval 7 is not one of the list's items, so the blank item, at index 19, stays selected.
    QCOMPARE(page.ComboBox14->currentIndex(), 19);
}

void TestTransmitterPage::settingsAreReadBack_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("entry"); // ComboBox14's item text or Edit14's text
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("waiting");
    QTest::addColumn<QString>("done");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("capacity");
    // Each row sets one value. The last two columns are what the parameter read after the setting
    // puts into the interval list and the capacity box.
    QTest::newRow("interval 5 days") << "Button48" << QStringLiteral("5天") << hex("01 06 00 04 00 06 97 80")
                                     << QStringLiteral("正在设置记录间隔...")
                                     << QStringLiteral("记录间隔设置成功") << QStringLiteral("5天")
                                     << QStringLiteral("16000");
    // The blank item sends the longest interval, which then shows as "10天".
    QTest::newRow("blank interval") << "Button48" << QString() << hex("01 06 00 04 00 0D 2F 00")
                                    << QStringLiteral("正在设置记录间隔...")
                                    << QStringLiteral("记录间隔设置成功") << QStringLiteral("10天")
                                    << QStringLiteral("16000");
    // Blanks and dots in the capacity are dropped before it is read.
    QTest::newRow("capacity") << "Button47" << QStringLiteral("20 000.") << hex("01 06 00 07 00 00 4E 20")
                              << QStringLiteral("正在设置记录容量...") << QStringLiteral("记录容量设置成功")
                              << QStringLiteral("1分钟") << QStringLiteral("20000");
    // Capacity goes out as 32 bits, high byte first: 20000 as 00 00 4E 20, and the largest 32-bit
    // count as FF FF FF FF.
    QTest::newRow("largest capacity")
        << "Button47" << QStringLiteral("4294967295") << hex("01 06 00 07 FF FF FF FF")
        << QStringLiteral("正在设置记录容量...") << QStringLiteral("记录容量设置成功")
        << QStringLiteral("1分钟") << QStringLiteral("4294967295");
}

void TestTransmitterPage::settingsAreReadBack() {
    QFETCH(QString, button);
    QFETCH(QString, entry);
    QFETCH(QByteArray, request);
    QFETCH(QString, waiting);
    QFETCH(QString, done);
    QFETCH(QString, interval);
    QFETCH(QString, capacity);
    WindowBench b(transmitter());
    QVERIFY(ready(b));
    TransmitterPage& page = *b.w->transmitterPage;
    // Button48 takes its entry from the interval list; findText on an empty string finds the blank
    // item.
    if (button == QLatin1String("Button48"))
        page.ComboBox14->setCurrentIndex(page.ComboBox14->findText(entry));
    else
        page.Edit14->setText(entry);
    const int before = b.sim.requestCount();
    page.findChild<QPushButton*>(button)->click();
    // Exactly one question, the confirmation asked before the setting.
    QCOMPARE(b.questions.size(), 1);
    QCOMPARE(b.status(), waiting);
    // The setting is followed by a read of the parameters, without the operator, and without
    // asking again.
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("记录参数读取成功"), WaitMs);
    QVERIFY(b.idle());
    // Two requests: the setting, then the parameter read.
    QCOMPARE(b.sim.requestCount(), before + 2);
    QCOMPARE(modbusRequest(b, before + 1), request);
    QCOMPARE(modbusRequest(b, before + 2), hex("01 03 00 09"));
    QCOMPARE(b.questions.size(), 1);
    QVERIFY(b.statusTexts.contains(done));
    // Both controls show what the read returned, whichever of the two settings was made.
    QCOMPARE(page.ComboBox14->currentText(), interval);
    QCOMPARE(page.Edit14->text(), capacity);
}

void TestTransmitterPage::clearRecordsAndClock() {
    SimProfile p = transmitter();
    WindowBench b(p);
    QVERIFY(ready(b));
    TransmitterPage& page = *b.w->transmitterPage;

    page.Button49->click();
    QCOMPARE(b.questions.size(), 1);
    QCOMPARE(b.status(), QStringLiteral("正在清空记录容量..."));
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("记录条数清空成功"), WaitMs);
    QVERIFY(b.idle());
    // The label is rewritten from the cleared count, with the number padded.
    QCOMPARE(page.Label33->text(), QStringLiteral("记录条数   0    "));
    // The simulator's record list is empty after the clear.
    QCOMPARE(b.sim.state().recordCount(), 0u);
    QCOMPARE(modbusRequest(b, b.sim.requestCount()), hex("01 06 00 08"));

    // The transmitter's clock is a day off; the PC's clock puts it right.
    b.sim.updateState([](SimProfile& s) { s.setClock(QDateTime::currentDateTime().addDays(-1)); });
    page.Button50->click();
    QCOMPARE(b.status(), QStringLiteral("正在同步时间..."));
    QTRY_VERIFY_WITH_TIMEOUT(b.status().startsWith(QStringLiteral("同步时间成功，连接耗时：")), WaitMs);
    QVERIFY(b.status().endsWith(QStringLiteral("ms")));
    QVERIFY(b.idle());
    const QByteArray sent = modbusRequest(b, b.sim.requestCount());
    // The clock goes to register 0x0002.
    QCOMPARE(sent.left(4), hex("01 06 00 02"));
    QCOMPARE(sent.size(), 10);
    // The six clock bytes, as hex text, read as the digits of yyMMddHHmmss. Qt reads a two-digit
    // year into the 1900s, hence the added 100 years.
    const QDateTime clock =
        QDateTime::fromString(QString::fromLatin1(sent.mid(4).toHex()), QStringLiteral("yyMMddHHmmss"))
            .addYears(100);
    // Within ten minutes of the PC's clock, so the day's gap is gone.
    QVERIFY2(qAbs(clock.secsTo(QDateTime::currentDateTime())) < 600, qPrintable(clock.toString()));
    // The simulator's own clock was set too.
    QVERIFY(qAbs(b.sim.state().clock().secsTo(QDateTime::currentDateTime())) < 600);
}

void TestTransmitterPage::destructiveClicksAskFirst_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("done");
    QTest::newRow("clear records") << "Button49"
                                   << QStringLiteral("清除记录将删除仪器内已记录的全部数据，确定继续吗？")
                                   << hex("01 06 00 08") << QStringLiteral("记录条数清空成功");
    QTest::newRow("capacity") << "Button47"
                              << QStringLiteral(
                                     "设置记录容量将重新开始记录，仪器内已记录的数据将被清除，确定继续吗？")
                              << hex("01 06 00 07 00 00 03 E8") << QStringLiteral("记录参数读取成功");
    QTest::newRow("interval") << "Button48"
                              << QStringLiteral(
                                     "设置记录间隔将重新开始记录，仪器内已记录的数据将被清除，确定继续吗？")
                              << hex("01 06 00 04 00 00 00 1E") << QStringLiteral("记录参数读取成功");
}

void TestTransmitterPage::destructiveClicksAskFirst() {
    QFETCH(QString, button);
    QFETCH(QString, question);
    QFETCH(QByteArray, request);
    QFETCH(QString, done);
    WindowBench b(transmitter());
    QVERIFY(ready(b));
    TransmitterPage& page = *b.w->transmitterPage;
    // Capacity 1000 goes out as 00 00 03 E8 once the operation runs.
    page.Edit14->setText(QStringLiteral("1000"));
    page.ComboBox14->setCurrentIndex(page.ComboBox14->findText(QStringLiteral("30秒")));
    const int op = b.w->link->state().transmitterOp;
    const QString status = b.status();
    const int before = b.sim.requestCount();

    // No: nothing is sent, nothing is named.
    b.answerYes = false;
    // With answerYes false, the question is answered No.
    page.findChild<QPushButton*>(button)->click();
    QCOMPARE(b.questions, QStringList{question});
    // No resend timer is running, because nothing was sent.
    QVERIFY(!b.w->link->Timer1().isActive());
    QCOMPARE(b.sim.requestCount(), before);
    QCOMPARE(b.status(), status);
    QCOMPARE(b.w->link->state().transmitterOp, op);
    QCOMPARE(b.sim.state().recordCount(), 60u);

    // The same operation clicked in code does not ask.
    b.questions.clear();
    // Calling the operations directly skips the question, as the empty list below shows.
    if (button == QLatin1String("Button47"))
        page.setCapacity();
    else if (button == QLatin1String("Button48"))
        page.setInterval();
    else
        page.clearRecords();
    QVERIFY(b.questions.isEmpty());
    // For capacity and interval, the done status is that of the parameter read that follows the
    // setting.
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), done, WaitMs);
    QVERIFY(b.idle());
    QCOMPARE(modbusRequest(b, before + 1), request);
}

void TestTransmitterPage::liveValues() {
    // Each channel at its own resolution: one decimal, two decimals, none.
    SimProfile p = transmitter();
    // Code 3 gives two decimals and code 1 none, while the first channel keeps its one decimal.
    p.channels[1].decimalsCode = 3;
    ChannelParams third;
    third.kind = 1;
    third.unit = 1;
    third.decimalsCode = 1;
    p.channels.append(third);
    // -235 shows as -23.5, 612 as 6.12, and -32766 as null.
    p.liveValues = {-235, 612, -32766};
    WindowBench b(p);
    QVERIFY(ready(b));
    TransmitterPage& page = *b.w->transmitterPage;
    // A text set beforehand shows that the click clears the label.
    page.Label39->setText(QStringLiteral("old"));
    const int before = b.sim.requestCount();
    page.Button51->click();
    QCOMPARE(b.status(), QStringLiteral("正在读取实时数据..."));
    QCOMPARE(page.Label39->text(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("实时数据读取成功"), WaitMs);
    QVERIFY(b.idle());
    QCOMPARE(modbusRequest(b, before + 1), hex("01 03 00 01 00 01"));

    const QStringList lines = page.Label39->text().split(CRLF);
    QCOMPARE(lines.size(), 8); // seven lines, each ending in CR LF
    QCOMPARE(lines[0], QStringLiteral("地     址: 1"));
    // The serial number comes from the profile.
    QCOMPARE(lines[1], QStringLiteral("S         N: 2403050017"));
    QVERIFY2(
        QRegularExpression(QStringLiteral("^时     间: 20\\d\\d-\\d\\d-\\d\\d_\\d\\d:\\d\\d:\\d\\d     $"))
            .match(lines[2])
            .hasMatch(),
        qPrintable(lines[2]));
    QCOMPARE(lines[3], QStringLiteral("通道数: 3"));
    QCOMPARE(lines[4], QStringLiteral("通道1   : 温度  -23.5  <℃>   "));
    QCOMPARE(lines[5], QStringLiteral("通道2   : 湿度  6.12  <%RH>   "));
    QCOMPARE(lines[6], QStringLiteral("通道3   : 温度  null  <℃>   "));
    QCOMPARE(lines[7], QString());
}

void TestTransmitterPage::liveValuesTheAnswerDoesNotHold_data() {
    QTest::addColumn<QByteArray>("data"); // after address, function and byte count
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("status");
    // The six clock bytes come first; their hex digits show as 2024-05-07_14:03:09 in the label.
    // Next comes the serial field, "T1" padded with zeros to ten bytes.
    const QByteArray head = hex("24 05 07 14 03 09") + QByteArray("T1") + QByteArray(8, '\0');
    // Three channels announced, the bytes of one: the one is shown.
    QTest::newRow("more channels announced than held")
        << head + hex("03 01 01 02 00 EB")
        << QStringLiteral("地     址: 1\r\nS         N: T1\r\n时     间: "
                          "2024-05-07_14:03:09     \r\n通道数: 3\r\n通道1   "
                          ": 温度  23.5  <℃>   \r\n")
        << QString() << QStringLiteral("实时数据读取成功");
    // Month 13: what came before the clock stays, a message box names the clock.
    QByteArray bad = head;
    // Byte 1 is the month. 0x13 reads as 13, which no date has.
    bad[1] = char(0x13);
    // The label keeps what was decoded before the clock, and the status stays at the waiting text
    // instead of reporting success.
    QTest::newRow("clock that is no date")
        << bad + hex("01 01 01 02 00 EB") << QStringLiteral("地     址: 1\r\nS         N: T1\r\n")
        << QStringLiteral("“2024-13-07 14:03:09”不是有效的日期时间") << QStringLiteral("正在读取实时数据...");
}

void TestTransmitterPage::liveValuesTheAnswerDoesNotHold() {
    QFETCH(QByteArray, data);
    QFETCH(QString, label);
    QFETCH(QString, message);
    QFETCH(QString, status);
    WindowBench b(transmitter());
    QVERIFY(ready(b));
    b.sim.setModbusHandler(0x03, 0x0001, [data](const QByteArray&, SimProfile&) {
        // The handler's answer is the function code, the byte count, then the row's data.
        return std::optional<QByteArray>(QByteArray("\x03", 1) + char(data.size()) + data);
    });
    b.w->transmitterPage->Button51Click();
    QVERIFY(b.idle());
    QCOMPARE(b.w->transmitterPage->Label39->text(), label);
    QCOMPARE(b.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(b.status(), status);
}

void TestTransmitterPage::alarmIsSetAndReadBack_data() {
    QTest::addColumn<int>("channel"); // ComboBox16's item
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("lowShown"); // the boxes as the request leaves
    QTest::addColumn<QString>("highShown");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("lowRead"); // the boxes after reading back
    QTest::addColumn<QString>("highRead");
    // Channel 1 has one decimal (code 2): -5 is -5.0, -50 steps, 80 32 high byte first.
    QTest::newRow("one decimal, whole numbers")
        << 0 << QStringLiteral("-5") << QStringLiteral("30") << true << QStringLiteral("-5.0")
        << QStringLiteral("30.0") << hex("01 06 00 03 01 80 32 01 2C 01") << QStringLiteral("-5.0")
        << QStringLiteral("30.0");
    // Channel 2 has two decimals (code 3): 25.5 means 25.50, 2550 steps; 0 is 0.00.
    QTest::newRow("two decimals, fewer typed")
        << 1 << QStringLiteral("25.5") << QStringLiteral("0") << false << QStringLiteral("25.50")
        << QStringLiteral("0.00") << hex("01 06 00 03 02 09 F6 00 00 00") << QStringLiteral("25.50")
        << QStringLiteral("0.00");
    // Two decimals: -25 becomes -2500, sent as 89 C4, the sign bit set over 09 C4, while 25
    // becomes 2500, sent as 09 C4.
    QTest::newRow("two decimals, whole numbers")
        << 1 << QStringLiteral("-25") << QStringLiteral("25") << true << QStringLiteral("-25.00")
        << QStringLiteral("25.00") << hex("01 06 00 03 02 89 C4 09 C4 01") << QStringLiteral("-25.00")
        << QStringLiteral("25.00");
    // 3276.7 at one decimal is 32767, sent as 7F FF; the negative limit sets the sign bit over it,
    // giving FF FF.
    QTest::newRow("largest limits") << 0 << QStringLiteral("-3276.7") << QStringLiteral("3276.7") << false
                                    << QStringLiteral("-3276.7") << QStringLiteral("3276.7")
                                    << hex("01 06 00 03 01 FF FF 7F FF 00") << QStringLiteral("-3276.7")
                                    << QStringLiteral("3276.7");
}

void TestTransmitterPage::alarmIsSetAndReadBack() {
    QFETCH(int, channel);
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(bool, on);
    QFETCH(QString, lowShown);
    QFETCH(QString, highShown);
    QFETCH(QByteArray, request);
    QFETCH(QString, lowRead);
    QFETCH(QString, highRead);
    SimProfile p = transmitter();
    p.channels[1].decimalsCode = 3;
    WindowBench b(p);
    QVERIFY(ready(b));
    TransmitterPage& page = *b.w->transmitterPage;
    page.ComboBox16->setCurrentIndex(channel);
    page.Edit16->setText(low);
    page.Edit19->setText(high);
    (on ? page.RadioButton5 : page.RadioButton6)->setChecked(true);
    const int before = b.sim.requestCount();
    page.Button52->click();
    // The status names the channel counted from 1.
    QCOMPARE(b.status(), QStringLiteral("正在设置通道%1的报警参数...").arg(channel + 1));
    // The boxes are rewritten at the channel's resolution before sending. -5 becomes -5.0, which
    // is 50 steps with the sign bit set, 80 32, and 30.0 is 300, 01 2C; the last byte is the
    // switch.
    QCOMPARE(page.Edit16->text(), lowShown);
    QCOMPARE(page.Edit19->text(), highShown);
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("通道报警参数设置成功"), WaitMs);
    QVERIFY(b.idle());
    QCOMPARE(modbusRequest(b, before + 1), request);

    // Read back: the boxes and switches are cleared first, then show the transmitter's values.
    page.RadioButton5->setChecked(true);
    page.Button53->click();
    QCOMPARE(b.status(), QStringLiteral("正在读取通道报警参数..."));
    // The click clears both radio buttons and the boxes before any answer comes.
    QVERIFY(!page.RadioButton5->isChecked() && !page.RadioButton6->isChecked());
    QCOMPARE(page.Edit16->text(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("通道报警参数读取成功"), WaitMs);
    QVERIFY(b.idle());
    // The read names the channel, counted from 1, in its last byte.
    QCOMPARE(modbusRequest(b, before + 2), hex("01 03 00 0A") + char(channel + 1));
    QCOMPARE(page.Edit16->text(), lowRead);
    QCOMPARE(page.Edit19->text(), highRead);
    QCOMPARE(page.RadioButton5->isChecked(), on);
    QCOMPARE(page.RadioButton6->isChecked(), !on);
}

void TestTransmitterPage::alarmBoxesStartFromTheInstrument_data() {
    QTest::addColumn<int>("channel"); // ComboBox16's item chosen after the connect; -1: none
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<int>("on"); // 1 on, 0 off, -1 left as it was
    // Channel 1: 0 … 305 steps at one decimal, on.
    QTest::newRow("after the connect") << -1 << QStringLiteral("0.0") << QStringLiteral("30.5") << 1;
    // Channel 2: 200 … 800 steps at two decimals, off.
    QTest::newRow("channel 2 chosen") << 1 << QStringLiteral("2.00") << QStringLiteral("8.00") << 0;
    // Channel 3 is not reported: no limits to start from, so none is sent by mistake.
    QTest::newRow("a channel not reported") << 2 << QString() << QString() << -1;
}

void TestTransmitterPage::alarmBoxesStartFromTheInstrument() {
    QFETCH(int, channel);
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(int, on);
    SimProfile p = transmitter();
    p.channels[1].decimalsCode = 3;
    WindowBench b(p);
    QVERIFY(ready(b));
    TransmitterPage& page = *b.w->transmitterPage;
    if (channel >= 0)
        page.ComboBox16->setCurrentIndex(channel);
    // With no channel chosen, the boxes hold what the connect read for channel 1.
    QCOMPARE(page.Edit16->text(), low);
    QCOMPARE(page.Edit19->text(), high);
    if (on >= 0) {
        QCOMPARE(page.RadioButton5->isChecked(), on == 1);
        QCOMPARE(page.RadioButton6->isChecked(), on == 0);
    }

    // A new connect shows what the instrument now holds for the chosen channel.
    const int index = page.ComboBox16->currentIndex();
    // The profile has two channels, so channel 3 has no limits to change and the test stops here.
    if (index >= 2)
        return;
    b.sim.updateState([index](SimProfile& s) {
        // -15 steps shows as -1.5 at one decimal and as -0.15 at two.
        s.channels[index].alarmLow = -15;
        s.channels[index].alarmSwitch = 0;
    });
    page.Edit16->setText(QStringLiteral("typed"));
    b.w->Button2Click();
    QVERIFY(b.ready());
    // The text typed before the connect is replaced by the instrument's value.
    QCOMPARE(page.Edit16->text(), index == 0 ? QStringLiteral("-1.5") : QStringLiteral("-0.15"));
    QCOMPARE(page.Edit19->text(), high);
    QVERIFY(page.RadioButton6->isChecked());
}

void TestTransmitterPage::typedAlarmChannel_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("typed");      // in ComboBox16, which keeps its focus
    QTest::addColumn<QByteArray>("request"); // empty: refused
    QTest::newRow("set, the item's number")
        << "Button52" << QStringLiteral("2") << hex("01 06 00 03 02 00 07 00 09 01");
    QTest::newRow("set, the item's text")
        << "Button52" << QStringLiteral("通道2") << hex("01 06 00 03 02 00 07 00 09 01");
    QTest::newRow("set, channel 9") << "Button52" << QStringLiteral("通道9") << QByteArray();
    QTest::newRow("set, 9") << "Button52" << QStringLiteral("9") << QByteArray();
    QTest::newRow("read, the item's number") << "Button53" << QStringLiteral(" 2 ") << hex("01 03 00 0A 02");
    QTest::newRow("read, channel 9") << "Button53" << QStringLiteral("通道9") << QByteArray();
}

void TestTransmitterPage::typedAlarmChannel() {
    // The channel box takes typed text only when it loses focus; a click that does not take the
    // focus must still act on the channel the box shows, or on none.
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(QByteArray, request);
    SimProfile p = transmitter();
    // Channel 2 has no decimals here, so the typed 7 and 9 go out as 00 07 and 00 09, and a read
    // shows 200 as it stands.
    p.channels[1].decimalsCode = 1;
    WindowBench b(p);
    QVERIFY(ready(b));
    TransmitterPage& page = *b.w->transmitterPage;
    page.ComboBox16->setCurrentIndex(0);
    page.Edit16->setText(QStringLiteral("7"));
    page.Edit19->setText(QStringLiteral("9"));
    page.RadioButton5->setChecked(true);
    // Text typed into the box does not change the current index until focus leaves; the clicked
    // button must resolve it itself.
    page.ComboBox16->setEditText(typed);
    const QString status = b.status();
    const int before = b.sim.requestCount();
    page.findChild<QPushButton*>(button)->click();
    if (request.isEmpty()) {
        QCOMPARE(b.messages, QStringList{QStringLiteral("请从列表中选择通道（通道1 到 通道8）")});
        QVERIFY(!b.w->link->Timer1().isActive());
        QCOMPARE(b.sim.requestCount(), before);
        QCOMPARE(b.status(), status);
        QCOMPARE(page.Edit16->text(), QStringLiteral("7"));
        // The instrument's limit for channel 1 is untouched.
        QCOMPARE(b.sim.state().channels[0].alarmHigh, 305);
        return;
    }
    QVERIFY(b.messages.isEmpty());
    // An accepted entry also moves the list to channel 2.
    QCOMPARE(page.ComboBox16->currentIndex(), 1);
    QCOMPARE(page.ComboBox16->currentText(), QStringLiteral("通道2"));
    QVERIFY(b.idle());
    QCOMPARE(modbusRequest(b, before + 1), request);
    if (button == QLatin1String("Button52")) {
        // The limits typed for channel 2 went out, not the ones the instrument held.
        QCOMPARE(b.status(), QStringLiteral("通道报警参数设置成功"));
        QCOMPARE(b.statusTexts.first(), QStringLiteral("正在设置通道2的报警参数..."));
        QCOMPARE(page.Edit16->text(), QStringLiteral("7"));
    } else {
        QCOMPARE(b.status(), QStringLiteral("通道报警参数读取成功"));
        // Channel 2's low limit of 200 steps, shown with no decimals.
        QCOMPARE(page.Edit16->text(), QStringLiteral("200"));
    }
}

void TestTransmitterPage::alarmOfAChannelOutsideTheList() {
    // The transmitter names channel 9 in its answer: no control changes, the status line says so.
    WindowBench b(transmitter());
    QVERIFY(ready(b));
    b.sim.setModbusHandler(0x03, 0x000A, [](const QByteArray&, SimProfile&) {
        // The answer names channel 9, as the expected status text says.
        return std::optional<QByteArray>(hex("03 07 00 09 00 64 01 2C 01"));
    });
    TransmitterPage& page = *b.w->transmitterPage;
    page.Button53Click();
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("变送器返回的通道号9不在1到8之间，报警参数未显示。"),
                              WaitMs);
    QVERIFY(b.idle());
    // Nothing was filled in: the boxes stay as the click cleared them.
    QCOMPARE(page.Edit16->text(), QString());
    QCOMPARE(page.Edit19->text(), QString());
    QVERIFY(!page.RadioButton5->isChecked() && !page.RadioButton6->isChecked());
}

void TestTransmitterPage::refusedEntriesSendNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("message");
    QTest::newRow("capacity not a number")
        << "Button47" << QStringLiteral("12a") << QStringLiteral("“12a”不是有效的整数");
    // One past the largest 32-bit count is refused, just as -1 is below.
    QTest::newRow("capacity above 32 bits") << "Button47" << QStringLiteral("4294967296")
                                            << QStringLiteral("数值输入有误！记录容量应在0到4294967295之间");
    QTest::newRow("negative capacity") << "Button47" << QStringLiteral("-1")
                                       << QStringLiteral("数值输入有误！记录容量应在0到4294967295之间");
    QTest::newRow("limit not a number")
        << "Button52" << QStringLiteral("abc") << QStringLiteral("“abc”不是有效的整数");
    QTest::newRow("limit beyond the field")
        << "Button52" << QStringLiteral("3276.8")
        << QStringLiteral("数值输入有误！报警下限应在-3276.7到3276.7之间");
    // An empty box used to go out as 0, replacing the transmitter's limit.
    QTest::newRow("empty limit") << "Button52" << QString() << QStringLiteral("报警下限不能为空");
    QTest::newRow("limit finer than the channel")
        << "Button52" << QStringLiteral("25.55") << QStringLiteral("报警下限最多只能有1位小数");
}

void TestTransmitterPage::refusedEntriesSendNothing() {
    QFETCH(QString, button);
    QFETCH(QString, entry);
    QFETCH(QString, message);
    WindowBench b(transmitter());
    QVERIFY(ready(b));
    TransmitterPage& page = *b.w->transmitterPage;
    (button == QLatin1String("Button47") ? page.Edit14 : page.Edit16)->setText(entry);
    // The high limit holds a valid entry, so only the low limit's entry can be refused.
    page.Edit19->setText(QStringLiteral("1"));
    const QString before = b.status();
    const int op = b.w->link->state().transmitterOp;
    const int requests = b.sim.requestCount();
    page.findChild<QPushButton*>(button)->click();
    QCOMPARE(b.messages, QStringList{message});
    QCOMPARE(b.status(), before);
    // The answer the link waits for is that of the last frame that went out.
    QCOMPARE(b.w->link->state().transmitterOp, op);
    if (button == QLatin1String("Button52")) // the box keeps what was typed
        QCOMPARE(page.Edit16->text(), entry);
    // Waits briefly so that a request sent late would be counted.
    QTest::qWait(300); // nothing may be on its way
    QCOMPARE(b.sim.requestCount(), requests);
    // No resend timer was started.
    QVERIFY(!b.w->link->Timer1().isActive());
}

void TestTransmitterPage::lineFaultsAreResent_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("wrong CRC") << "wrong-sum";
    QTest::newRow("answer from another address") << "foreign-address";
    QTest::newRow("no answer") << "silence";
    QTest::newRow("answer in two pieces") << "split2:400";
}

void TestTransmitterPage::lineFaultsAreResent() {
    QFETCH(QString, fault);
    WindowBench b(transmitter());
    QVERIFY(ready(b));
    b.sim.injectFault(*SimFault::fromText(fault));
    const int before = b.sim.requestCount();
    b.w->transmitterPage->Button46Click();
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("记录参数读取成功"), WaitMs);
    QVERIFY(b.idle());
    // Each fault costs one resend: two requests in all.
    QCOMPARE(b.sim.requestCount(), before + 2);
    // The resend is byte for byte the first request.
    QCOMPARE(modbusRequest(b, before + 2), modbusRequest(b, before + 1));
    QCOMPARE(b.w->transmitterPage->Label33->text(), QStringLiteral("记录条数 60    "));
}

void TestTransmitterPage::exceptionIsReported() {
    WindowBench b(transmitter());
    QVERIFY(ready(b));
    TransmitterPage& page = *b.w->transmitterPage;

    // The transmitter refuses: the code is shown, nothing decoded, nothing resent, and the
    // setting is not followed by a read.
    b.sim.injectFault(*SimFault::fromText(QStringLiteral("exception:4")));
    // Index 3 is an interval other than the current one.
    page.ComboBox14->setCurrentIndex(3);
    const int before = b.sim.requestCount();
    page.Button48Click();
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("变送器拒绝了该请求（异常码04），操作未完成。"),
                              WaitMs);
    QVERIFY(b.idle());
    // One request only: neither a resend nor the parameter read that follows a successful setting.
    QCOMPARE(b.sim.requestCount(), before + 1);

    // A channel the transmitter does not have: its own exception, 02.
    page.ComboBox16->setCurrentIndex(5);
    // Index 5 is channel 6, which the two-channel profile lacks.
    page.Button53Click();
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("变送器拒绝了该请求（异常码02），操作未完成。"),
                              WaitMs);
    QVERIFY(b.idle());
    QCOMPARE(b.sim.requestCount(), before + 2);
    // The box stays as the click cleared it.
    QCOMPARE(page.Edit16->text(), QString());
}

void TestTransmitterPage::answerToRawSendIsIgnored() {
    // The TCP page's raw send names operation 1000: a transmitter answer then changes nothing.
    WindowBench b(transmitter());
    QVERIFY(ready(b));
    TransmitterPage& page = *b.w->transmitterPage;
    // The answer below goes straight to the dispatcher, with no request on the line; the page's
    // controls, the status and the progress bar must not change.
    b.w->link->expectNothing();
    page.Label33->setText(QStringLiteral("x"));
    b.w->ProgressBar1->setValue(0);
    const QString status = b.status();
    b.w->link->dispatcher().aComRecDeel(hex("01 03 0D 00 00 00 00 05 00 00 03 E8 00 00 00 3C 00 00"));
    // No follow-up action is scheduled.
    QCOMPARE(b.w->link->state().followUpAction, 0);
    QCOMPARE(page.Label33->text(), QStringLiteral("x"));
    QCOMPARE(b.status(), status);
    QCOMPARE(b.w->ProgressBar1->value(), 0);
}

void TestTransmitterPage::commandsDuringADownloadLeaveItRunning() {
    // A page command refused during the download must not change the answer the link waits for:
    // the packets go on being read as packets.
    WindowBench b(transmitter(300, 1)); // ten packets
    // 300 records at 31 per packet make the ten packets: nine full ones and one of 21.
    QVERIFY(ready(b));
    b.w->link->setResponseTimeoutMs(2000);
    b.w->Button16->click();
    // The live-values click comes only after packet 0 has been asked for, so the download is
    // running.
    QTRY_VERIFY_WITH_TIMEOUT(packetsAsked(b).contains(0), WaitMs);
    const int op = b.w->link->state().transmitterOp;
    b.w->transmitterPage->Button51->click(); // live values
    // The click is refused with the download-running message.
    QCOMPARE(b.messages, QStringList{downloadRunningText()});
    QCOMPARE(b.w->link->state().transmitterOp, op);
    QVERIFY(downloaded(b));
    // Every packet was asked for exactly once; the refused click did not disturb the reading.
    QCOMPARE(packetsAsked(b).size(), 10);
    QCOMPARE(b.w->historyStore().downloadCount, 300);
    QCOMPARE(b.status(), QStringLiteral("数据下载完毕，下载条数=300"));
}

void TestTransmitterPage::downloadInEachLayout_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("records");
    QTest::addColumn<QList<int>>("packets");
    // 2 channels: 8-byte records, 31 in a packet.
    QTest::newRow("layout 1") << 1 << 70 << QList<int>{0, 1, 2};
    // 21-byte records, 12 in a packet.
    QTest::newRow("layout 2") << 2 << 30 << QList<int>{0, 1, 2};
    // 10-byte records, 25 in a packet; one packet is also the last.
    QTest::newRow("layout 0") << 0 << 25 << QList<int>{0};
}

void TestTransmitterPage::downloadInEachLayout() {
    QFETCH(int, layout);
    QFETCH(int, records);
    QFETCH(QList<int>, packets);
    WindowBench b(transmitter(records, layout));
    QVERIFY(ready(b));
    b.w->link->setResponseTimeoutMs(2000);
    const int before = b.sim.requestCount();
    // The button text changes at the click, before the first answer.
    b.w->Button16->click();
    // Layout 1 fits 70 records into packets of 31, 31 and 8, and layout 2 fits 30 into 12, 12 and
    // 6, which gives the packet lists above.
    QCOMPARE(b.w->Button16->text(), QStringLiteral("正在下载"));
    QVERIFY(downloaded(b));
    // The first request, to register 5, reads the count of records to download.
    QCOMPARE(modbusRequest(b, before + 1), hex("01 03 00 05 00 01"));
    QCOMPARE(packetsAsked(b), packets);
    // One request for the count plus one per packet.
    QCOMPARE(b.sim.requestCount(), before + 1 + int(packets.size()));
    QCOMPARE(b.statusTexts.mid(0, 2),
             (QStringList{QStringLiteral("正在下载历史数据..."),
                          QStringLiteral("下载数据中，需下载条数=%1").arg(records)}));
    QCOMPARE(b.status(), QStringLiteral("数据下载完毕，下载条数=%1").arg(records));
    // A finished download switches to the history table page.
    QCOMPARE(b.w->PageControl1->currentWidget(), b.w->historyTablePage);

    const SimProfile sim = b.sim.state();
    HistoryStore& store = b.w->historyStore();
    // The store records the layout and both channels, and every value matches the simulator's
    // records.
    QCOMPARE(store.transmitterLayout, layout);
    QCOMPARE(store.transmitterChannels, 2);
    QCOMPARE(store.downloadCount, records);
    for (int j = 0; j < records; ++j)
        for (int k = 0; k < 2; ++k)
            QCOMPARE(store.values[size_t(j)][size_t(k)], sim.records[j][k]);

    // The table: one row per record at its own time, the values with their decimal.
    QCOMPARE(b.w->historyTablePage->StringGrid2->table()->rowCount(), records + 1);
    // The first record is at 08:00:00; the last follows the profile's times.
    QCOMPARE(cell(*b.w, 1, 1), QStringLiteral("2024-03-05_08:00:00"));
    QCOMPARE(cell(*b.w, records, 1), recordTime(sim, records - 1));
    QCOMPARE(cell(*b.w, records, 0), QString::number(records));
    // Channel 1 shows at one decimal: the stored steps divided by 10.
    QCOMPARE(cell(*b.w, 2, 2), QString::number(sim.records[1][0] / 10.0, 'f', 1));
    // The curve page gets data as well.
    QVERIFY(!b.w->historyCurvePage->Plot1->chart()->graph(0)->data()->isEmpty());
}

void TestTransmitterPage::downloadFaults_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("atPacketRequest"); // 1: the first packet request
    QTest::addColumn<QList<int>>("packets");
    QTest::newRow("wrong CRC on packet 1") << "wrong-sum" << 2 << QList<int>{0, 1, 1, 2};
    QTest::newRow("packet 0 lost") << "silence" << 1 << QList<int>{0, 0, 1, 2};
    QTest::newRow("packet 1 from another address") << "foreign-address" << 2 << QList<int>{0, 1, 1, 2};
}

void TestTransmitterPage::downloadFaults() {
    QFETCH(QString, fault);
    QFETCH(int, atPacketRequest);
    QFETCH(QList<int>, packets);
    WindowBench b(transmitter(70, 1));
    QVERIFY(ready(b));
    b.w->link->setResponseTimeoutMs(1000);
    SimFault f = *SimFault::fromText(fault);
    // The +1 steps over the download's first request, to register 5, so atPacketRequest counts
    // packet requests; 2 is the first ask for packet 1.
    f.atRequest = b.sim.requestCount() + 1 + atPacketRequest;
    b.sim.injectFault(f);
    b.w->Button16->click();
    QVERIFY(downloaded(b));
    // Each fault costs one resend of the faulty packet, and the download then goes on.
    QCOMPARE(packetsAsked(b), packets);
    QCOMPARE(b.status(), QStringLiteral("数据下载完毕，下载条数=70"));
    const SimProfile sim = b.sim.state();
    for (int j = 0; j < 70; ++j)
        QCOMPARE(b.w->historyStore().values[size_t(j)][1], sim.records[j][1]);
    // All 70 records arrive in spite of the fault, one row each below the title row.
    QCOMPARE(b.w->historyTablePage->StringGrid2->table()->rowCount(), 71);
}

void TestTransmitterPage::downloadRefusedOrEmpty_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("requests"); // Modbus requests of the download
    // With nothing recorded, the download ends after its first request.
    QTest::newRow("nothing recorded") << "empty" << QStringLiteral("下载数据中，需下载条数=0") << 1;
    QTest::newRow("more than the store holds")
        << "huge" << QStringLiteral("仪器要下载100002条记录，超过本软件最多能保存的100001条，已取消下载。")
        << 1;
    // Packet 1 never comes: asked for once and resent four times, then the time-out.
    QTest::newRow("packet 1 lost for good") << "silence" << QStringLiteral("连接超时，请重新连接") << 7;
    // The transmitter refuses packet 1 of 3: nothing more can come, the download ends there.
    QTest::newRow("exception on a packet")
        << "exception" << QStringLiteral("变送器拒绝了该请求（异常码04），操作未完成。") << 3;
}

void TestTransmitterPage::downloadRefusedOrEmpty() {
    QFETCH(QString, how);
    QFETCH(QString, status);
    QFETCH(int, requests);
    WindowBench b(transmitter(how == QLatin1String("empty") ? 0 : 70, 1));
    QVERIFY(ready(b));
    if (how == QLatin1String("huge"))
        b.sim.setModbusHandler(0x03, 0x0005, [](const QByteArray&, SimProfile&) {
            // This answer announces more records than the store can hold; the download is
            // cancelled after this one request.
            return std::optional<QByteArray>(hex("03 0A 7F FF 00 01 86 A2 08 00 1F 02"));
        });
    if (how == QLatin1String("exception") || how == QLatin1String("silence")) {
        // Faults start at the third request. The first is the count and the second packet 0, so
        // packet 1 is refused or, under silence, never answered: 1 + 1 + 5 = 7 requests with four
        // resends.
        SimFault f = how == QLatin1String("silence") ? SimFault::next(SimFault::Kind::Silence, 9)
                                                     : SimFault::next(SimFault::Kind::Exception);
        f.atRequest = b.sim.requestCount() + 3;
        b.sim.injectFault(f);
    }
    const int before = b.sim.requestCount();
    b.w->Button16->click();
    QVERIFY(downloaded(b));
    QCOMPARE(b.status(), status);
    QTest::qWait(300); // nothing more may be on its way
    // Checked after a short wait, so a late request would be counted.
    QCOMPARE(b.sim.requestCount(), before + requests);
    // Every way the download ends puts the progress bar back to 0.
    QCOMPARE(b.w->ProgressBar1->value(), 0);
    // The line is back at 9600 baud after every ending.
    QCOMPARE(b.w->Comm1->BaudRate(), 9600u);
    // The table keeps its placeholder.
    QCOMPARE(b.w->historyTablePage->StringGrid2->table()->rowCount(), 21);
}

QTEST_MAIN(TestTransmitterPage)
#include "test_transmitter_page.moc"
