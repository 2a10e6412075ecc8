// The transfer driver on the real link with a stand-in line: what goes out, and where it stops,
// as the boot loader's answers (or their absence) move the boot mode during the pauses.

#include "../support/fake_link_peers.h"
#include "firmware/transfer_driver.h"
#include "link/command_link.h"

#include <QTimer>
#include <QtTest>

class TestTransferDriver : public QObject {
    Q_OBJECT
private slots:
    void run_data();
    void run();
    void interruptedBeforeASend();
};

namespace {

// Answers each sequence as a boot loader does, but only once events run (in the next pause),
// as answers come in over a line.
struct AnsweringLine : FakeSerial {
    CommandLink* link = nullptr;
    bool answers = true;
    SendResult send(const QByteArray& bytes) override {
        const SendResult r = FakeSerial::send(bytes);
        if (!answers)
            return r;
        const int mode = bytes.startsWith("eee")   ? 3
                         : bytes.startsWith("@@@") ? 4
                         : bytes.startsWith("qqq") ? 0
                                                   : 5;
        QTimer::singleShot(0, link, [l = link, mode] { l->bootStep(BootStep(mode)); });
        return r;
    }
};

QList<QByteArray> dataLines(int n) {
    return QList<QByteArray>(n, QByteArray("00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF"));
}

// What went out, long sequences by their length.
QStringList wire(const FakeSerial& line) {
    QStringList out;
    for (const QString& entry : line.log) {
        if (!entry.startsWith(QLatin1String("write ")))
            continue;
        const QString hex = entry.mid(6);
        const int bytes = int(hex.split(u' ').size());
        out << (bytes <= 5 ? hex : QStringLiteral("block %1").arg(bytes));
    }
    return out;
}

} // namespace

void TestTransferDriver::run_data() {
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<bool>("answers");
    QTest::addColumn<int>("end");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("texts");
    const QList<QByteArray> twelve = QList<QByteArray>{"@4000"} + dataLines(12) + QList<QByteArray>{"q"};
    QTest::newRow("boot loader answers")
        << twelve << true << int(TransferEnd::Completed)
        << QStringList{"65 65 65", "40 40 40 40 00", "block 96", "block 96", "71 71 71"}
        << QStringList{QStringLiteral("升级结束...")};
    // Nothing but the announcement: the first full block finds boot mode 2.
    QTest::newRow("boot loader silent") << twelve << false << int(TransferEnd::Stopped)
                                        << QStringList{"65 65 65", "40 40 40 40 00"} << QStringList{"2"};
    QTest::newRow("full block after the end line")
        << QList<QByteArray>{"@4000", "q"} + dataLines(6) << true << int(TransferEnd::Stopped)
        << QStringList{"65 65 65", "40 40 40 40 00", "71 71 71"}
        << QStringList{QStringLiteral("升级结束..."), "0"};
}

void TestTransferDriver::run() {
    QFETCH(QList<QByteArray>, lines);
    QFETCH(bool, answers);
    QFETCH(int, end);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, texts);

    FakeHost host;
    AnsweringLine line;
    CommandLink link(host, line);
    link.openPauseMs = 0;
    line.link = &link;
    line.answers = answers;
    link.bootStep(BootStep::Announced);

    QStringList shown;
    TransferHooks hooks;
    hooks.status = [&](const QString& t) { shown << t; };
    QCOMPARE(int(runTransferPlan(transferPlan(lines, {2, 2}), link, hooks)), end);
    QCOMPARE(wire(line), sent);
    QCOMPARE(shown, texts);
    // In boot mode no response timer runs: nothing will be resent into the boot loader.
    QVERIFY(!link.Timer1().isActive());
}

void TestTransferDriver::interruptedBeforeASend() {
    // A connect in the middle of the transfer ends boot mode; not one byte more may follow.
    FakeHost host;
    AnsweringLine line;
    CommandLink link(host, line);
    link.openPauseMs = 0;
    line.link = &link;
    link.bootStep(BootStep::Announced);
    int sends = 0;
    TransferHooks hooks;
    hooks.interrupted = [&] { return ++sends > 3; };
    const QList<QByteArray> lines = QList<QByteArray>{"@4000"} + dataLines(24) + QList<QByteArray>{"q"};
    QCOMPARE(int(runTransferPlan(transferPlan(lines, {2, 2}), link, hooks)), int(TransferEnd::Interrupted));
    QCOMPARE(wire(line), (QStringList{"65 65 65", "40 40 40 40 00", "block 96"}));
}

QTEST_MAIN(TestTransferDriver)
#include "test_transfer_driver.moc"
