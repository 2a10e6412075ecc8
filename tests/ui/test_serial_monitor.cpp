// The serial monitor of the SMS page against the simulated instrument over a pseudo-terminal:
// the instrument's monitor text in text mode, decoded broadcasts in hex mode, and memos that
// stay bounded however long the monitor runs.

#include "../support/window_bench.h"
#include "core/gbk_text.h"
#include "ui/sms_page.h"

#include <QCheckBox>

class TestSerialMonitor : public QObject {
    Q_OBJECT
private slots:
    void textModeShowsTheInstrumentsOutputUntilClosed();
    void hexModeDecodesBroadcasts();
    void memosKeepTheNewestLines();
};

namespace {

const QString TimeoutText = QStringLiteral("连接超时，请重新连接");

// The simulated instrument's n-th line of monitor text, as the window shows it.
QString monitorLine(int n) {
    return QStringLiteral("监测%1：温度=23.5℃，湿度=51.2%").arg(n);
}

QStringList lines(const QPlainTextEdit* memo) {
    return memo->toPlainText().split(u'\n');
}

// A window that has connected to a logger and finished the connect's exchanges.
void settle(WindowBench& b) {
    b.w->link->setResponseTimeoutMs(400);
    QVERIFY(b.connected());
    QVERIFY(b.idle());
}

} // namespace

void TestSerialMonitor::textModeShowsTheInstrumentsOutputUntilClosed() {
    WindowBench b(QStringLiteral("logger"));
    settle(b);
    SmsPage& page = *b.w->smsPage;
    const QPlainTextEdit* memo = page.Memo2;
    const int before = b.sim.requestCount();

    page.Button22Click();
    QCOMPARE(b.status(), QStringLiteral("打开监测..."));
    QCOMPARE(b.w->link->state().monitorActive, 1);
    // Sent once: no timer is left that could resend it or report the instrument lost.
    QVERIFY(!b.w->link->Timer1().isActive());
    QVERIFY(b.sim.waitForRequest(before + 1, WaitMs));
    QCOMPARE(b.sim.request(before + 1).bytes, QByteArray::fromHex("AA01910300 01 40 CC"));
    QTRY_VERIFY_WITH_TIMEOUT(memo->toPlainText().contains(monitorLine(2)), WaitMs);
    QVERIFY(memo->toPlainText().startsWith(monitorLine(1) + u'\n'));

    // A zero byte ends what a burst adds.
    QVERIFY(b.sim.sendToLine(stringToGbk(QStringLiteral("电量低")) + QByteArray("\0tail", 5)));
    QTRY_VERIFY_WITH_TIMEOUT(memo->toPlainText().contains(QStringLiteral("电量低")), WaitMs);
    QVERIFY(!memo->toPlainText().contains(QStringLiteral("tail")));
    // The next line is a burst of its own, after the cut one.
    const int afterCut = b.sim.state().monitor.linesSent + 1;
    QTRY_VERIFY_WITH_TIMEOUT(memo->toPlainText().contains(monitorLine(afterCut) + u'\n'), WaitMs);

    page.Button23Click();
    const QString shownWhenClosed = memo->toPlainText();
    QCOMPARE(b.status(), QStringLiteral("关闭监测..."));
    QCOMPARE(b.w->link->state().monitorActive, 0);
    QVERIFY(!b.w->link->Timer1().isActive());
    QVERIFY(b.sim.waitForRequest(before + 2, WaitMs));
    QCOMPARE(b.sim.request(before + 2).bytes, QByteArray::fromHex("AA01910300 00 3F CC"));
    QTRY_VERIFY_WITH_TIMEOUT(!b.sim.state().monitor.open, WaitMs);
    // Whatever still comes on the line is no longer shown: a marker sent after the instrument
    // stopped has reached the link, and the memo is as it was at the click.
    QStringList received;
    b.w->link->addReceiveTap(b.w.get(), [&received](LinkSource, QByteArrayView bytes) {
        received << QString::fromLatin1(bytes.toByteArray());
    });
    QVERIFY(b.sim.sendToLine("marker"));
    QTRY_VERIFY_WITH_TIMEOUT(received.join(QString()).contains(QStringLiteral("marker")), WaitMs);
    QCOMPARE(memo->toPlainText(), shownWhenClosed);
    QCOMPARE(b.sim.requestCount(), before + 2);
    QVERIFY(!b.statusTexts.contains(TimeoutText));
    QCOMPARE(b.status(), QStringLiteral("关闭监测..."));
}

void TestSerialMonitor::hexModeDecodesBroadcasts() {
    WindowBench b(QStringLiteral("logger"));
    settle(b);
    SmsPage& page = *b.w->smsPage;
    const int before = b.sim.requestCount();

    page.CheckBox7->setChecked(true);
    page.Button22Click();
    QCOMPARE(b.status(), QStringLiteral("打开监测..."));
    QCOMPARE(page.Memo7->toPlainText(), QStringLiteral("解析结果："));
    QCOMPARE(b.w->link->state().portOpen, 1);
    QCOMPARE(b.w->link->state().monitorActive, 0);
    QVERIFY(!b.w->link->Timer1().isActive());

    const QByteArray goodCard = QByteArray::fromHex("A0 07 0000 03AC 00 56");
    const QByteArray badCard = QByteArray::fromHex("A3 0C 0000 03AC 00 5F"); // the sum is 5E
    const QByteArray goodSet = QByteArray::fromHex("F0 01 10 5448000000000000 0000 02 02 0064 FFFE 844C");
    const QByteArray badSet = QByteArray::fromHex("F5 01 0E 5448000000000000 0000 02 01 0064 8D08"); // 8D09
    b.sim.startBroadcast(50, {goodCard, badCard, goodSet, badSet});

    // Every burst is shown as hex, the bad ones too; only the good ones are decoded.
    QTRY_VERIFY_WITH_TIMEOUT(page.Memo2->toPlainText().contains(QStringLiteral("F5 01 0E 54 48")), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(lines(page.Memo7).contains(QStringLiteral("F0：TH，A1，B2，C2，10.0，null")),
                             WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(lines(page.Memo7).contains(QStringLiteral("A0：D=  7，T=23.5，H=0.0")), WaitMs);
    QVERIFY(page.Memo2->toPlainText().contains(QStringLiteral("A3 0C 00 00 03 AC 00 5F")));
    QCOMPARE(lines(page.Memo7).first(), QStringLiteral("解析结果："));
    const QString parsed = page.Memo7->toPlainText();
    QVERIFY2(!parsed.contains(QStringLiteral("P3：")) && !parsed.contains(QStringLiteral("P5：")),
             qPrintable(parsed));
    // The monitor only listens.
    QCOMPARE(b.sim.requestCount(), before);

    page.Button23Click();
    QCOMPARE(b.status(), QStringLiteral("关闭监测..."));
    QCOMPARE(b.w->link->state().portOpen, 0);
    b.sim.stopBroadcast();
    QVERIFY(!b.statusTexts.contains(TimeoutText));
}

void TestSerialMonitor::memosKeepTheNewestLines() {
    // A monitor left open for hours: bursts handed to the link as the serial port hands them.
    WindowBench b(QStringLiteral("logger"));
    settle(b);
    SmsPage& page = *b.w->smsPage;
    page.CheckBox7->setChecked(true);
    page.Button22Click();

    const auto flood = [&b](int from, int count) {
        for (int i = from; i < from + count; ++i) {
            const QByteArray frame = simCardFrame(0, 7, i, 0);
            b.w->link->Comm1ReceiveData(frame.constData(), int(frame.size()));
        }
    };
    const int bursts = SmsPage::MonitorLines + 500;
    flood(1, bursts);
    QCOMPARE(page.Memo7->blockCount(), SmsPage::MonitorLines);
    QVERIFY(page.Memo2->blockCount() <= SmsPage::MonitorLines);
    const auto tenths = [](int t) { return QString::number(t / 10) + u'.' + QString::number(t % 10); };
    QCOMPARE(lines(page.Memo7).last(),
             QStringLiteral("A0：D=  7，T=") + tenths(bursts) + QStringLiteral("，H=0.0"));
    QVERIFY(page.Memo2->toPlainText().trimmed().endsWith(
        QString::fromLatin1(aBytesToHex(simCardFrame(0, 7, bursts, 0))).trimmed()));

    // Emptied and refilled, they stay bounded.
    page.Button24Click();
    page.Button71Click();
    QCOMPARE(page.Memo2->toPlainText(), QString());
    QCOMPARE(page.Memo7->toPlainText(), QString());
    page.Button22Click();
    flood(1, bursts);
    QCOMPARE(page.Memo7->blockCount(), SmsPage::MonitorLines);
    QVERIFY(page.Memo2->blockCount() <= SmsPage::MonitorLines);
    page.Button23Click();
}

QTEST_MAIN(TestSerialMonitor)
#include "test_serial_monitor.moc"
