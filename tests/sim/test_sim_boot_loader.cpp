// The simulated boot loader tells its sequences apart by their marker bytes, so however the
// line cuts or joins the program's writes, it keeps the same image and gives the same answers.

#include "sim/sim_boot_loader.h"

#include <QtTest>

class TestSimBootLoader : public QObject {
    Q_OBJECT
private slots:
    void sameImageHoweverCut_data();
    void sameImageHoweverCut();
    void faults();
};

namespace {

QByteArray block(int n, int seed) {
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char(0x10 + (seed + i) % 0x30)); // clear of 0x40, 0x65, 0x71
    return b;
}

// The program's writes for two segments: erase, address, two blocks, address, one block, end.
QList<QByteArray> writes() {
    return {"eee",        QByteArray("@@@\x40\x00", 5), block(96, 0),
            block(32, 5), QByteArray("@@@\xF0\x10", 5), block(20, 9),
            "qqq"};
}

QByteArray answersOf(const QList<SimBootAnswer>& answers) {
    QByteArray out;
    for (const SimBootAnswer& a : answers)
        out += a.bytes;
    return out;
}

} // namespace

void TestSimBootLoader::sameImageHoweverCut_data() {
    QTest::addColumn<int>("piece"); // bytes per read; 0: each write on its own; -1: all at once
    QTest::newRow("as written") << 0;
    QTest::newRow("byte by byte") << 1;
    QTest::newRow("in sevens") << 7;
    QTest::newRow("all joined") << -1;
}

void TestSimBootLoader::sameImageHoweverCut() {
    QFETCH(int, piece);
    SimBootLoader boot;
    boot.restart();
    QCOMPARE(answersOf(boot.takePending()), QByteArray("03"));
    QByteArray all;
    for (const QByteArray& w : writes())
        all += w;
    QByteArray answers;
    if (piece == 0) {
        for (const QByteArray& w : writes())
            answers += answersOf(boot.feed(w));
    } else {
        const int step = piece < 0 ? int(all.size()) : piece;
        for (int at = 0; at < all.size(); at += step)
            answers +=
                answersOf(boot.feed(QByteArrayView(all).sliced(at, qMin<qsizetype>(step, all.size() - at))));
    }
    QVERIFY(!boot.running);
    QCOMPARE(boot.image.keys(), (QList<quint32>{0x4000, 0xF010}));
    QCOMPARE(boot.image.value(0x4000), block(96, 0) + block(32, 5));
    QCOMPARE(boot.image.value(0xF010), block(20, 9));
    // A "w" for each run of data as it arrived; otherwise the answers follow the sequences.
    QByteArray collapsed;
    for (char c : answers)
        if (!(c == 'w' && collapsed.endsWith('w')))
            collapsed += c;
    QCOMPARE(collapsed, QByteArray("e@w@wq"));
}

void TestSimBootLoader::faults() {
    SimBootLoader boot;
    boot.silentAfterBlocks = 1;
    boot.endAnswerDelayMs = 900;
    boot.announce = false;
    boot.restart();
    QVERIFY(boot.takePending().isEmpty());
    QByteArray answers;
    for (const QByteArray& w : writes())
        answers += answersOf(boot.feed(w));
    // It answers up to and including its first block, then keeps silent.
    QCOMPARE(answers, QByteArray("e@w"));
    // The end answer comes late.
    SimBootLoader late;
    late.endAnswerDelayMs = 900;
    late.restart();
    QList<SimBootAnswer> last;
    for (const QByteArray& w : writes())
        last = late.feed(w);
    QCOMPARE(answersOf(last), QByteArray("q"));
    QCOMPARE(last.first().delayMs, late.answerMs + 900);
}

QTEST_APPLESS_MAIN(TestSimBootLoader)
#include "test_sim_boot_loader.moc"
