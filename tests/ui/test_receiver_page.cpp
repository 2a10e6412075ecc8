// The receiver page against the simulated wireless receiver over a pseudo-terminal.

#include "../support/window_bench.h"
#include "ui/receiver_page.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

// Every test builds its own WindowBench on the simulated receiver, shortens the link's response
// time-out to 400 ms and waits for the parameter read that follows the connect, so each one starts
// from a freshly connected window.
class TestReceiverPage : public QObject {
    Q_OBJECT
private slots:
    void connectReadsTheReceiver();
    void writeIsReadBack();
    void frequencyAndPairing();
    void tooManyCardsSendNothing();
};

namespace {

// Joins Edit31, the current texts of both combo boxes and Label81 with slashes, so one comparison
// checks everything a parameter read fills in; the trailing spaces in the expected strings belong
// to Label81's text.
QString shown(const ReceiverPage& page) {
    return page.Edit31->text() + u'/' + page.ComboBox21->currentText() + u'/' +
           page.ComboBox22->currentText() + u'/' + page.Label81->text();
}

} // namespace

void TestReceiverPage::connectReadsTheReceiver() {
    // The connect of a receiver asks for its parameters at once. The port closes after the
    // connect's answer, so the read is answered only once its resend has opened the port again.
    WindowBench b(QStringLiteral("receiver"));
    // The short time-out makes the unanswered first read resend soon, well inside WaitMs.
    b.w->link->setResponseTimeoutMs(400);
    QVERIFY(b.connected());
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("成功读取接收机参数"), WaitMs);
    QVERIFY(b.idle());
    // The exchange opens with 0x01 then 0x33 and also ends with 0x33: the first read goes
    // unanswered, and only the resend gets the answer that fills the page.
    QCOMPARE(b.codes().mid(0, 2), (QList<int>{0x01, 0x33}));
    QCOMPARE(b.codes().last(), 0x33);
    QCOMPARE(shown(*b.w->receiverPage), QStringLiteral("4/10分钟/30分钟/记录容量：65536      "));
}

void TestReceiverPage::writeIsReadBack() {
    WindowBench b(QStringLiteral("receiver"));
    b.w->link->setResponseTimeoutMs(400);
    QVERIFY(b.connected());
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("成功读取接收机参数"), WaitMs);
    QVERIFY(b.idle());
    ReceiverPage& page = *b.w->receiverPage;
    page.Edit31->setText(QStringLiteral("10"));
    page.ComboBox21->setCurrentIndex(page.ComboBox21->findText(QStringLiteral("10分钟")));
    page.ComboBox22->setCurrentIndex(page.ComboBox22->findText(QStringLiteral("1小时")));
    // Requests are numbered from 1, so after this count request(before + 1) is the first one the
    // write button sends.
    const int before = b.sim.requestCount();
    b.statusTexts.clear();
    page.Button61Click();
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("成功读取接收机参数"), WaitMs);
    QVERIFY(b.idle());
    const SimRequest write = b.sim.request(before + 1);
    // Seven bytes from offset 3 are compared against a fixed encoding of the three entries chosen
    // above; the 18 bytes after them must all be zero.
    QCOMPARE(write.bytes.mid(3, 7), QByteArray::fromHex("19000A0A003C00"));
    QCOMPARE(write.bytes.mid(10, 18), QByteArray(18, '\0'));
    // A write that succeeds is followed at once by a read, so the page ends up showing what the
    // receiver sent back.
    QCOMPARE(b.codes().mid(before, 2), (QList<int>{0x32, 0x33}));
    QVERIFY(b.statusTexts.contains(QStringLiteral("接收机参数设置完成")));
    QCOMPARE(shown(page), QStringLiteral("10/10分钟/1小时/记录容量：65536      "));

    // A time-out outside the list comes back as the number it is.
    b.sim.updateState([](SimProfile& p) { p.receiver.timeoutMinutes = 45; });
    // Button62 only reads. The simulator now holds 45, which is not an item of ComboBox22, and the
    // box shows the bare number as its text.
    page.Button62Click();
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("成功读取接收机参数"), WaitMs);
    QCOMPARE(page.ComboBox22->currentText(), QStringLiteral("45"));
}

void TestReceiverPage::frequencyAndPairing() {
    WindowBench b(QStringLiteral("receiver"));
    b.w->link->setResponseTimeoutMs(400);
    QVERIFY(b.connected());
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("成功读取接收机参数"), WaitMs);
    QVERIFY(b.idle());
    ReceiverPage& page = *b.w->receiverPage;
    // Item 7 is the eighth entry, and the simulator records frequency 8: the index goes out plus
    // one.
    page.ComboBox11->setCurrentIndex(7);
    page.Button74Click();
    // The in-progress text is already set when the click returns, before any answer has arrived.
    QCOMPARE(b.status(), QStringLiteral("正在设置频率"));
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("频率设置完成"), WaitMs);
    QCOMPARE(b.sim.state().receiver.frequency, 8);
    QVERIFY(b.idle());
    page.Button73Click();
    // Pairing is only checked as started: the status reaches its in-progress text, and the
    // simulator has counted one pairing request.
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("配对中......"), WaitMs);
    QCOMPARE(b.sim.state().receiver.pairings, 1);
}

void TestReceiverPage::tooManyCardsSendNothing() {
    WindowBench b(QStringLiteral("receiver"));
    b.w->link->setResponseTimeoutMs(400);
    QVERIFY(b.connected());
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("成功读取接收机参数"), WaitMs);
    QVERIFY(b.idle());
    const int before = b.sim.requestCount();
    // 101 is one past the limit. The page refuses with a single message box and sends nothing, so
    // the request count is unchanged.
    b.w->receiverPage->Edit31->setText(QStringLiteral("101"));
    b.w->receiverPage->Button61Click();
    QCOMPARE(b.messages, QStringList{QStringLiteral("卡片数量不能大于100")});
    QCOMPARE(b.sim.requestCount(), before);
}

QTEST_MAIN(TestReceiverPage)
#include "test_receiver_page.moc"
