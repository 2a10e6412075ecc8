// What stands between an operator's click and the instrument: the address the box shows, typed
// or chosen, is the one the frame carries; a click that erases or ends something asks first (a
// click made in code never does); nothing else is sent while a download runs, which the download
// button can stop; an adapter pulled during an exchange ends it at once.

#include "../support/logger_downloads.h"
#include "../support/window_bench.h"
#include "history/history_store.h"
#include "history_view/history_grid.h"
#include "history_view/history_plot.h"
#include "serial/tcomm.h"
#include "sim/sim_download.h"
#include "ui/history_pages.h"
#include "ui/recording_bar.h"
#include "ui/settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <qcustomplot.h>

class TestCommandGuards : public QObject {
    Q_OBJECT
private slots:
    void typedAddressIsTheOneSent_data();
    void typedAddressIsTheOneSent();
    void typedListEntriesAreTheOnesSent_data();
    void typedListEntriesAreTheOnesSent();
    void readBackPrintCountIsTheOneSent();
    void typedFixedPortIsTheOneOpened();
    void destructiveClicksAsk_data();
    void destructiveClicksAsk();
    void clicksInCodeNeverAsk();
    void commandsWaitForARunningDownload();
    void stoppingADownload();
    void downloadEndingEarlyShowsNothingOld();
    void unpluggedAdapterEndsTheDownloadAtOnce();
};

namespace {

// Typed into the box's editor as an operator types: the box itself takes it only on losing focus.
void type(QComboBox* box, const QString& text) {
    box->lineEdit()->setText(text);
}

bool downloading(WindowBench& b) {
    return QTest::qWaitFor([&] { return b.w->link->state().downloadActive == 1; }, WaitMs);
}

} // namespace

void TestCommandGuards::typedAddressIsTheOneSent_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("address"); // -1: refused, nothing sent
    QTest::newRow("item text") << "地址5" << 5;
    QTest::newRow("its number") << "5" << 5;
    QTest::newRow("blanks around") << " 地址7 " << 7;
    QTest::newRow("the general address") << "通用地址" << 0;
    QTest::newRow("past the list") << "地址256" << -1;
    QTest::newRow("number past the list") << "256" << -1;
    QTest::newRow("not an item") << "五" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestCommandGuards::typedAddressIsTheOneSent() {
    QFETCH(QString, typed);
    QFETCH(int, address);
    WindowBench b(QStringLiteral("logger"));
    QVERIFY(b.ready());
    b.w->link->setResponseTimeoutMs(300);
    const int before = b.sim.requestCount();

    // The clock button is a tool button: it takes no focus, so the box never loses it.
    type(b.w->ComboBox4, typed);
    b.w->SpeedButton1->click();
    if (address < 0) {
        QCOMPARE(b.messages.size(), 1);
        QVERIFY2(b.messages.first().contains(QStringLiteral("地址")), qPrintable(b.messages.first()));
        QVERIFY2(b.messages.first().contains(QStringLiteral("地址255")), qPrintable(b.messages.first()));
        QCOMPARE(b.sim.requestCount(), before);
        QCOMPARE(b.w->ComboBox4->currentText(), typed); // the box keeps what the operator typed
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(b.sim.requestCount(), before + 1, WaitMs);
    QCOMPARE(quint8(b.sim.request(before + 1).bytes.at(1)), quint8(address));
    QCOMPARE(quint8(b.sim.request(before + 1).bytes.at(2)), quint8(0x1a)); // set clock
    QCOMPARE(b.w->ComboBox4->currentIndex(), address);
    QVERIFY(b.messages.isEmpty());
}

void TestCommandGuards::typedListEntriesAreTheOnesSent_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("at");    // payload byte that carries the entry
    QTest::addColumn<int>("value"); // -1: refused, nothing sent
    QTest::newRow("new address") << "ComboBox5"
                                 << "地址9"
                                 << "Button11" << 0x04 << 0 << 9;
    QTest::newRow("new address by number") << "ComboBox5"
                                           << "9"
                                           << "Button11" << 0x04 << 0 << 9;
    QTest::newRow("new address past the list") << "ComboBox5"
                                               << "地址300"
                                               << "Button11" << 0x04 << 0 << -1;
    QTest::newRow("power mode") << "ComboBox17"
                                << "省电模式"
                                << "Button34" << 0x1E << 10 << 1;
    QTest::newRow("power mode not an item") << "ComboBox17"
                                            << "睡眠模式"
                                            << "Button34" << 0x1E << 10 << -1;
}

void TestCommandGuards::typedListEntriesAreTheOnesSent() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(int, code);
    QFETCH(int, at);
    QFETCH(int, value);
    WindowBench b(QStringLiteral("logger"));
    QVERIFY(b.ready());
    b.w->link->setResponseTimeoutMs(300);
    const int before = b.sim.requestCount();
    type(b.w->findChild<QComboBox*>(box), typed);
    b.w->findChild<QPushButton*>(button)->click();
    if (value < 0) {
        QCOMPARE(b.messages.size(), 1);
        QCOMPARE(b.sim.requestCount(), before);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(b.sim.requestCount(), before + 1, WaitMs);
    QCOMPARE(quint8(b.sim.request(before + 1).bytes.at(2)), quint8(code));
    QCOMPARE(int(quint8(b.lastPayload().at(at))), value);
    QVERIFY(b.messages.isEmpty());
}

void TestCommandGuards::readBackPrintCountIsTheOneSent() {
    // A count outside the list shows in the box's blank item after the connect's read: writing the
    // settings back must send that count, not the list's default.
    SimProfile p = SimProfile::byName(QStringLiteral("gprs"));
    p.gprs.printCount = 150;
    WindowBench b(p);
    QVERIFY(b.ready());
    auto* box = b.w->findChild<QComboBox*>(QStringLiteral("ComboBox20"));
    QTRY_COMPARE_WITH_TIMEOUT(box->currentText(), QStringLiteral("150"), WaitMs);
    const int before = b.sim.requestCount();
    b.w->findChild<QPushButton*>(QStringLiteral("Button34"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(b.sim.requestCount(), before + 1, WaitMs);
    QCOMPARE(b.lastPayload().mid(12, 2), QByteArray::fromHex("9600"));
    QVERIFY(b.idle());
}

void TestCommandGuards::typedFixedPortIsTheOneOpened() {
    WindowBench b(QStringLiteral("logger"));
    QVERIFY(b.ready());
    b.w->CheckBox4->setChecked(true);
    const int before = b.sim.requestCount();
    type(b.w->ComboBox3, QStringLiteral("ttyUSB9"));
    b.w->Button2->click();
    QCOMPARE(b.messages.size(), 1);
    QVERIFY2(b.messages.first().contains(QStringLiteral("串口")), qPrintable(b.messages.first()));
    QCOMPARE(b.sim.requestCount(), before);

    // The box's own item, typed: the connect goes to it.
    type(b.w->ComboBox3, b.sim.ptyName());
    b.w->Button2->click();
    QTRY_COMPARE_WITH_TIMEOUT(b.sim.requestCount(), before + 1, WaitMs);
    QVERIFY(b.ready());
    QCOMPARE(b.messages.size(), 1);
}

void TestCommandGuards::destructiveClicksAsk_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("lost"); // what the question must say will be lost
    QTest::newRow("restart recording") << "Button13" << 0x03 << "数据";
    QTest::newRow("stop recording") << "Button14" << 0x02 << "记录";
    QTest::newRow("write recording parameters") << "Button12" << 0x06 << "数据";
    QTest::newRow("factory settings") << "Button20" << 0x14 << "设置";
}

void TestCommandGuards::destructiveClicksAsk() {
    QFETCH(QString, button);
    QFETCH(int, code);
    QFETCH(QString, lost);
    WindowBench b(QStringLiteral("logger"));
    QVERIFY(b.ready());
    auto* control = b.w->findChild<QPushButton*>(button);
    QVERIFY(control);
    control->setEnabled(true); // the factory reset is unlocked by a login
    const int before = b.sim.requestCount();

    b.answerYes = false;
    control->click();
    QCOMPARE(b.questions.size(), 1);
    QVERIFY2(b.questions.first().contains(lost), qPrintable(b.questions.first()));
    QVERIFY(!b.w->link->Timer1().isActive());
    QCOMPARE(b.sim.requestCount(), before);

    b.answerYes = true;
    control->click();
    QCOMPARE(b.questions.size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(b.sim.requestCount() > before, WaitMs);
    QCOMPARE(quint8(b.sim.request(before + 1).bytes.at(2)), quint8(code));
    QVERIFY(b.idle());
}

void TestCommandGuards::clicksInCodeNeverAsk() {
    // Writing the recording parameters is followed by a restart of the recording, clicked in
    // code: the operator answered once, for the click that started it.
    WindowBench b(QStringLiteral("logger"));
    QVERIFY(b.ready());
    const int before = b.sim.requestCount();
    b.w->settingsPage->Button12->click();
    QTRY_COMPARE_WITH_TIMEOUT(b.codes().mid(before), (QList<int>{0x06, 0x03}), WaitMs);
    QVERIFY(b.idle());
    QCOMPARE(b.questions.size(), 1);

    // The handlers themselves, as the write-back after an upgrade calls them, ask nothing.
    b.w->settingsPage->Button12Click();
    QTRY_COMPARE_WITH_TIMEOUT(b.codes().mid(before), (QList<int>{0x06, 0x03, 0x06, 0x03}), WaitMs);
    QVERIFY(b.idle());
    QCOMPARE(b.questions.size(), 1);
}

void TestCommandGuards::commandsWaitForARunningDownload() {
    // A frame sent during a download would take the place of the packet request it waits for.
    WindowBench b(loggerWithRecords(1500, false)); // six packets at 9600: seconds on the line
    QVERIFY(b.ready());
    b.w->Button16->click();
    QVERIFY(downloading(b));
    const auto sentBesidesPackets = [&] {
        int n = 0;
        for (int c : b.codes())
            n += c != 0x12 ? 1 : 0;
        return n;
    };
    const int before = sentBesidesPackets();

    b.w->Button2->click();                // connect
    b.w->SpeedButton1->click();           // set the clock
    b.w->settingsPage->Button36->click(); // read the battery
    b.w->recordingBar->Button13Click();   // restart recording, as a chain would click it
    b.w->Button13->click();               // the same by the operator: refused before any question
    QCOMPARE(b.messages.size(), 5);
    for (const QString& m : b.messages)
        QCOMPARE(m, downloadRunningText());
    QVERIFY(b.questions.isEmpty());
    QCOMPARE(sentBesidesPackets(), before);
    QCOMPARE(b.w->link->state().downloadActive, 1);
    QCOMPARE(b.w->Button16->text(), QStringLiteral("正在下载"));
}

void TestCommandGuards::stoppingADownload() {
    WindowBench b(loggerWithRecords(1500, true)); // six packets of 250
    QVERIFY(b.ready());
    b.w->Button16->click();
    QTRY_VERIFY_WITH_TIMEOUT(packetsAsked(b.sim).contains(1), WaitMs);

    // No: the download runs on.
    b.answerYes = false;
    b.w->Button16->click();
    QCOMPARE(b.questions.size(), 1);
    QVERIFY(b.questions.first().contains(QStringLiteral("停止下载")));
    QCOMPARE(b.w->Button16->text(), QStringLiteral("正在下载"));

    b.answerYes = true;
    b.w->Button16->click();
    QCOMPARE(b.questions.size(), 2);
    QCOMPARE(b.w->Button16->text(), QStringLiteral("下载数据"));
    QCOMPARE(b.w->link->state().downloadActive, 0);
    QCOMPARE(b.w->link->state().portOpen, 0);
    QVERIFY(!b.w->link->Timer1().isActive());
    QCOMPARE(b.w->Comm1->BaudRate(), 9600u);
    QVERIFY(b.status().startsWith(QStringLiteral("已停止下载：已下载")));
    QVERIFY(b.status().contains(QStringLiteral("表格中没有本次下载的数据")));
    QCOMPARE(b.w->historyTablePage->StringGrid2->table()->rowCount(), 21);

    // The window is ready for the next command, which goes out at 9600.
    const int before = b.sim.requestCount();
    b.w->SpeedButton1->click();
    QTRY_COMPARE_WITH_TIMEOUT(b.codes().mid(before), QList<int>{0x1a}, WaitMs);
    QVERIFY(b.idle());
    QCOMPARE(b.sim.answerBaudRate(before + 1), 9600);
    QVERIFY(!packetsAsked(b.sim).contains(5));
}

void TestCommandGuards::downloadEndingEarlyShowsNothingOld() {
    // A first download fills the store, the statistics and the curve; a second one fails after
    // its first packet. Nothing the first one left may show as the second one's.
    WindowBench b(loggerWithRecords(600, true));
    QVERIFY(b.ready());
    b.w->link->setResponseTimeoutMs(300);
    b.w->Button16->click();
    HistoryStore& store = b.w->historyStore();
    QTRY_VERIFY_WITH_TIMEOUT(store.statCount[0] > 0, WaitMs);
    QVERIFY(b.idle());
    QVERIFY(store.statCount[0] > 0);
    QCustomPlot* plot = b.w->historyCurvePage->Plot1->findChild<QCustomPlot*>();
    QVERIFY(plot && plot->graphCount() > 0 && !plot->graph(0)->data()->isEmpty());

    b.sim.injectFault(*SimFault::fromText(QStringLiteral("silence:9@p1")));
    b.w->Button16->click();
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("连接超时，请重新连接"), WaitMs);
    QVERIFY(b.idle());
    QCOMPARE(store.downloadCount, 600);
    for (int i = 250; i < 600; ++i)
        QCOMPARE(store.values[size_t(i)][0], 0);
    QCOMPARE(store.statCount[0], 0);
    QCOMPARE(store.statMax[0], 0);
    for (int g = 0; g < plot->graphCount(); ++g)
        QVERIFY(plot->graph(g)->data()->isEmpty());
    QCOMPARE(b.w->historyTablePage->StringGrid2->table()->rowCount(), 21);
}

void TestCommandGuards::unpluggedAdapterEndsTheDownloadAtOnce() {
    WindowBench b(loggerWithRecords(600, true));
    QVERIFY(b.ready());
    b.w->link->setResponseTimeoutMs(60000); // no time-out can end it: only the line's own notice
    b.sim.injectFault(*SimFault::fromText(QStringLiteral("hang-up@p1")));
    b.w->Button16->click();
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("串口已断开：") + b.sim.ptyName(), WaitMs);
    QCOMPARE(packetsAsked(b.sim), (QList<int>{0, 1}));
    QCOMPARE(b.w->link->state().portOpen, 0);
    QCOMPARE(b.w->link->state().downloadActive, 0);
    QVERIFY(!b.w->link->Timer1().isActive());
    QCOMPARE(b.w->Button16->text(), QStringLiteral("下载数据"));
    QCOMPARE(b.w->Button2->text(), QStringLiteral("连接设备"));
}

QTEST_MAIN(TestCommandGuards)
#include "test_command_guards.moc"
