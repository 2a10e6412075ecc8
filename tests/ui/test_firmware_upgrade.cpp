// The firmware upgrade through the window against the simulated instrument and its boot loader
// over a pseudo-terminal: the image the boot loader keeps, the write-back of the settings shown
// before the upgrade, the operator's question, files that are refused, a boot loader that
// misbehaves, and the boot branch of the receive path.

#include "../support/window_bench.h"
#include "link/link_port.h"
#include "ui/firmware_page.h"
#include "ui/settings_page.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

class TestFirmwareUpgrade : public QObject {
    Q_OBJECT
private slots:
    void upgradeAndWriteBack_data();
    void upgradeAndWriteBack();
    void declinedUpgradeSendsNothing();
    void refusedFileSendsNothing_data();
    void refusedFileSendsNothing();
    void misbehavingBootLoader_data();
    void misbehavingBootLoader();
    void bootBranch();

private:
    QTemporaryDir m_dir;
};

namespace {

// A TI-TXT file: per segment an address line and lines of 16 bytes, then "q". The bytes keep
// clear of the boot loader's marker bytes.
QByteArray tiTxt(const QList<QPair<int, int>>& segments) {
    QByteArray text;
    for (const auto& [address, lines] : segments) {
        text += '@' + QByteArray::number(address, 16).toUpper().rightJustified(4, '0') + "\r\n";
        for (int k = 0; k < lines; ++k) {
            QByteArray bytes;
            for (int i = 0; i < 16; ++i) {
                quint8 v = quint8(address + k * 37 + i * 7 + 3);
                if (v == 0x40 || v == 0x65 || v == 0x71)
                    v = 0x3F;
                bytes.append(char(v));
            }
            text += bytes.toHex(' ').toUpper() + "\r\n";
        }
    }
    return text + "q\r\n";
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(content);
    return path;
}

// The image as an independent reader lays it out: each byte at its address, gaps zero.
QByteArray independentImage(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("srec_cat"), {path, QStringLiteral("-TI_Txt"), QStringLiteral("-o"),
                                         QStringLiteral("-"), QStringLiteral("-Binary")});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// Ready to upgrade: the window shows the instrument, nothing is on its way, the pauses are
// shorter than the instrument's (but well above the line's 128 ms read interval, so every
// answer arrives within the pause after its request).
void prepare(WindowBench& b, const QString& file) {
    FirmwarePage& page = *b.w->firmwarePage;
    page.pauses = {800, 400};
    page.restoreWaitMs = 50;
    page.chooseFile = [file] { return file; };
    page.Button70Click();
}

bool inOrder(const QStringList& texts, const QStringList& expected) {
    qsizetype at = 0;
    for (const QString& t : expected) {
        at = texts.indexOf(t, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

// The settings an upgrade loses and the write-back must put back.
struct Kept {
    quint32 recordInterval;
    QString userName, title;
    QByteArray phones0, smsTitle;
    std::array<quint8, 4> ip;
    QString hostName;
    bool operator==(const Kept& o) const {
        return recordInterval == o.recordInterval && userName == o.userName && title == o.title &&
               phones0 == o.phones0 && smsTitle == o.smsTitle && ip == o.ip && hostName == o.hostName;
    }
};

Kept kept(const SimProfile& p) {
    return {p.recordInterval, p.userName, p.title, p.sms.phones[0], p.sms.title, p.gprs.ip, p.gprs.hostName};
}

} // namespace

void TestFirmwareUpgrade::upgradeAndWriteBack_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("chipText");
    QTest::addColumn<QList<int>>("writeBack");
    QTest::newRow("chip B logger") << QStringLiteral("upgradable") << tiTxt({{0x4000, 14}, {0xF000, 3}})
                                   << QStringLiteral("芯片B，固件正确！") << QList<int>{0x06, 0x0B};
    QTest::newRow("G model on chip A")
        << QStringLiteral("gprs") << tiTxt({{0x8000, 7}, {0xFFE0, 2}}) << QStringLiteral("芯片A，固件正确！")
        << QList<int>{0x06, 0x0B, 0x0C, 0x24, 0x1E};
}

void TestFirmwareUpgrade::upgradeAndWriteBack() {
    QFETCH(QString, profile);
    QFETCH(QByteArray, file);
    QFETCH(QString, chipText);
    QFETCH(QList<int>, writeBack);
    const QString path = writeFile(m_dir, QStringLiteral("fw.txt"), file);
    const QByteArray expectedImage = independentImage(path);
    if (expectedImage.isEmpty())
        QFAIL("srec_cat (Debian package srecord) is needed to read the file independently");

    WindowBench b(profile);
    QVERIFY(b.connected());
    QVERIFY(b.idle());
    FirmwarePage& page = *b.w->firmwarePage;
    prepare(b, path);
    QCOMPARE(page.Edit41->text(), path);
    QCOMPARE(b.w->OpenDialog1->nameFilters(), QStringList{QStringLiteral("文本文件(*.txt)")});

    // What the window shows now is what the instrument must get back; the upgrade loses it.
    const Kept before = kept(b.sim.state());
    b.sim.updateState([](SimProfile& p) {
        p.recordInterval = 7;
        p.userName = p.title = QString();
        p.sms = SimSmsSettings{};
        p.gprs = SimGprsSettings{};
    });
    QVERIFY(!(kept(b.sim.state()) == before));

    const int requestsBefore = b.sim.requestCount();
    b.statusTexts.clear();
    page.Button69->click();
    QCOMPARE(b.questions.size(), 1);
    QVERIFY2(b.questions.first().contains(QStringLiteral("擦除")) &&
                 b.questions.first().contains(u"“fw.txt”"),
             qPrintable(b.questions.first()));
    QTRY_VERIFY_WITH_TIMEOUT(b.codes().size() >= requestsBefore + 1 + writeBack.size(), 60000);
    QVERIFY(b.idle());

    QCOMPARE(b.codes().mid(requestsBefore), QList<int>{0x2E} + writeBack);
    QCOMPARE(b.sim.state().boot.flatImage().toHex(), expectedImage.toHex());
    QVERIFY(kept(b.sim.state()) == before);
    QVERIFY2(inOrder(b.statusTexts,
                     {QStringLiteral("开始升级，等待复位..."), QStringLiteral("v3，复位成功"), chipText,
                      QStringLiteral("v3，擦除成功，升级时不要做其他操作..."), QStringLiteral("升级结束..."),
                      QStringLiteral("v3，升级成功，开始自动设置回原来的信息..."),
                      QStringLiteral("正在设置记录参数，请等待...")}),
             qPrintable(b.statusTexts.join(u'|')));
    QCOMPARE(b.w->link->state().bootMode, 0);
    // Until the next connect a manual press of these buttons goes on with the chain.
    QCOMPARE(b.w->link->state().restoreAfterUpgrade, 1);
    QVERIFY(b.messages.isEmpty());
}

void TestFirmwareUpgrade::declinedUpgradeSendsNothing() {
    WindowBench b(QStringLiteral("upgradable"));
    QVERIFY(b.ready());
    prepare(b, writeFile(m_dir, QStringLiteral("fw.txt"), tiTxt({{0x4000, 8}})));
    const QString shown = b.status();
    b.answerYes = false;
    b.w->firmwarePage->Button69->click();
    QCOMPARE(b.questions.size(), 1);
    QCOMPARE(b.status(), shown);
    QCOMPARE(b.w->link->state().bootMode, 0);

    // Asked again, Yes: the only restart the instrument saw is this one.
    b.answerYes = true;
    b.w->firmwarePage->Button69->click();
    QCOMPARE(b.questions.size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(b.sim.state().boot.upgrades, 1, 60000);
    QVERIFY(b.idle());
    QCOMPARE(b.sim.state().boot.restarts, 1);
}

void TestFirmwareUpgrade::refusedFileSendsNothing_data() {
    QTest::addColumn<QString>("name");    // empty: no file chosen
    QTest::addColumn<QByteArray>("file"); // null: no such file
    QTest::addColumn<QString>("text");    // the status line's text, or the message box's start
    const QString tail = QStringLiteral("，未发送任何数据，请重新选择固件！");
    QTest::newRow("no file chosen") << QString() << QByteArray()
                                    << QStringLiteral("请先点“选择固件”选择固件文件，未发送任何数据。");
    QTest::newRow("no such file") << QStringLiteral("missing.txt") << QByteArray()
                                  << QStringLiteral("无法读取固件文件");
    QTest::newRow("wrong chip") << QStringLiteral("chip.txt") << tiTxt({{0x8000, 8}})
                                << QStringLiteral("芯片B，固件有误！请重新选择固件！");
    QByteArray odd = tiTxt({{0x4000, 8}});
    odd.replace("\r\nq", "\r\n0\r\nq");
    QTest::newRow("odd digits before the end")
        << QStringLiteral("odd.txt") << odd << QStringLiteral("固件文件第10行不是成对的十六进制数") + tail;
    QTest::newRow("no end line") << QStringLiteral("noend.txt") << tiTxt({{0x4000, 8}}).replace("q\r\n", "")
                                 << QStringLiteral("固件文件第9行已是文件末尾，没有结束行q") + tail;
    QByteArray longLine = tiTxt({{0x4000, 8}});
    longLine.replace("\r\nq", "\r\n" + QByteArray(20000, '1') + "\r\nq");
    QTest::newRow("a line longer than a block")
        << QStringLiteral("long.txt") << longLine
        << QStringLiteral("固件文件第10行有10000字节数据，超过一个数据块的100字节") + tail;
}

void TestFirmwareUpgrade::refusedFileSendsNothing() {
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QString path;
    if (!name.isEmpty())
        path = file.isNull() ? m_dir.filePath(name) : writeFile(m_dir, name, file);
    WindowBench b(QStringLiteral("upgradable"));
    QVERIFY(b.ready());
    prepare(b, path);
    // Refused before the question: the operator is not asked about a file that cannot go.
    b.w->firmwarePage->Button69->click();
    QVERIFY(b.questions.isEmpty());
    if (file.isNull() && !name.isEmpty()) {
        QCOMPARE(b.messages.size(), 1);
        QVERIFY2(b.messages.first().startsWith(text), qPrintable(b.messages.first()));
        QVERIFY(b.messages.first().contains(path));
    } else {
        QCOMPARE(b.status(), text);
        QVERIFY(b.messages.isEmpty());
    }
    QCOMPARE(b.w->link->state().bootMode, 0);

    // The instrument still runs its own firmware: the right file and another start upgrade it,
    // and that start's restart request is the only one it ever got.
    const QString good = writeFile(m_dir, QStringLiteral("good.txt"), tiTxt({{0x4000, 8}}));
    prepare(b, good);
    b.w->firmwarePage->Button69Click();
    QTRY_COMPARE_WITH_TIMEOUT(b.sim.state().boot.upgrades, 1, 60000);
    QVERIFY(b.idle());
    QCOMPARE(b.sim.state().boot.restarts, 1);
    QCOMPARE(b.sim.state().boot.flatImage().toHex(), independentImage(good).toHex());
}

void TestFirmwareUpgrade::misbehavingBootLoader_data() {
    QTest::addColumn<int>("silentAfterBlocks");
    QTest::addColumn<int>("endAnswerDelayMs");
    QTest::addColumn<QString>("text");
    // Silent from the erase on: the first full block finds the announcement's boot mode.
    QTest::newRow("silent") << 0 << 0 << QStringLiteral("2");
    // The end answer comes after the pause that listens for it.
    QTest::newRow("late end answer") << -1 << 3000
                                     << QStringLiteral(
                                            "v3，升级未确认：设备没有按时回答升级成功，未写回原来的信息。"
                                            "请重新连接设备核对固件版本，必要时重新升级");
}

void TestFirmwareUpgrade::misbehavingBootLoader() {
    QFETCH(int, silentAfterBlocks);
    QFETCH(int, endAnswerDelayMs);
    QFETCH(QString, text);
    WindowBench b(QStringLiteral("upgradable"));
    QVERIFY(b.connected());
    QVERIFY(b.idle());
    b.sim.updateState([=](SimProfile& p) {
        p.boot.silentAfterBlocks = silentAfterBlocks;
        p.boot.endAnswerDelayMs = endAnswerDelayMs;
    });
    bool endAnswerArrived = false;
    b.w->link->addReceiveTap(b.w.get(), [&](LinkSource, QByteArrayView bytes) {
        endAnswerArrived = endAnswerArrived || bytes.startsWith("q");
    });
    prepare(b, writeFile(m_dir, QStringLiteral("fw.txt"), tiTxt({{0x4000, 14}})));
    const int requestsBefore = b.sim.requestCount();
    b.w->firmwarePage->Button69Click();
    QTRY_COMPARE_WITH_TIMEOUT(b.status(), text, 60000);
    QCOMPARE(b.w->link->state().bootMode, 0);
    if (endAnswerDelayMs > 0) {
        // Arriving after boot mode has ended, the answer is ordinary traffic: no write-back.
        QTRY_VERIFY_WITH_TIMEOUT(endAnswerArrived, WaitMs);
        QCoreApplication::processEvents();
        QCOMPARE(b.status(), text);
    }
    QCOMPARE(b.sim.requestCount(), requestsBefore + 1);
    QCOMPARE(b.w->link->state().restoreAfterUpgrade, 0);
    // A start made in code asks nothing.
    QVERIFY(b.questions.isEmpty());
}

void TestFirmwareUpgrade::bootBranch() {
    WindowBench b(QStringLiteral("upgradable"));
    QVERIFY(b.connected());
    QVERIFY(b.idle());
    // A boot loader that never announces itself: the window waits, with no timer running.
    b.sim.updateState([](SimProfile& p) { p.boot.announce = false; });
    FirmwarePage& page = *b.w->firmwarePage;
    prepare(b, writeFile(m_dir, QStringLiteral("fw.txt"), tiTxt({{0x4000, 8}})));
    page.Button69Click();
    QTRY_COMPARE_WITH_TIMEOUT(b.sim.state().boot.restarts, 1, WaitMs);
    QCOMPARE(b.status(), QStringLiteral("开始升级，等待复位..."));
    QCOMPARE(b.w->link->state().bootMode, 1);
    QVERIFY(!b.w->link->Timer1().isActive());

    // Start again while waiting: the restart request again, boot mode stays 1.
    page.Button69Click();
    QTRY_COMPARE_WITH_TIMEOUT(b.sim.state().boot.restarts, 2, WaitMs);
    QCOMPARE(b.w->link->state().bootMode, 1);

    // Any other command is refused rather than sent into the boot loader's byte stream.
    const int requests = b.sim.requestCount();
    b.w->settingsPage->Button12Click();
    QCOMPARE(b.status(), upgradeBusyText());

    const auto deliver = [&](const QByteArray& burst) {
        b.w->link->Comm1ReceiveData(burst.constData(), int(burst.size()));
    };
    // Answers before any announcement have no version to show.
    deliver("e");
    QCOMPARE(b.status(), QStringLiteral("擦除成功，升级时不要做其他操作..."));
    QCOMPARE(b.w->link->state().bootMode, 3);
    deliver("@");
    QCOMPARE(b.w->link->state().bootMode, 4);
    deliver("w");
    QCOMPARE(b.status(), QStringLiteral("写入FLASH，升级时不要做其他操作..."));
    QCOMPARE(b.w->link->state().bootMode, 5);
    // A response frame is not the boot loader's: ignored.
    const QByteArray frame = b.sim.state().connectResponse();
    b.w->link->state().connected = 0;
    deliver(frame);
    QCOMPARE(b.w->link->state().bootMode, 5);
    QCOMPARE(b.w->link->state().connected, 0);
    QCOMPARE(b.status(), QStringLiteral("写入FLASH，升级时不要做其他操作..."));

    // Announcement and erase answer in one burst: only the announcement counts, so with the
    // boot loader silent the first full block finds the announcement's boot mode. Version byte
    // 0x41 is version 17.
    b.sim.updateState([](SimProfile& p) { p.boot.silentAfterBlocks = 0; });
    b.statusTexts.clear();
    deliver("0Ae");
    QCOMPARE(page.bootVersionText(), QStringLiteral("v17，"));
    QCOMPARE(b.statusTexts.first(2),
             (QStringList{QStringLiteral("v17，复位成功"), QStringLiteral("芯片B，固件正确！")}));
    QCOMPARE(b.status(), QStringLiteral("2"));
    QCOMPARE(b.w->link->state().bootMode, 0);
    // The version stays for the next upgrade's answers.
    page.Button69Click();
    deliver("@");
    QCOMPARE(b.status(), QStringLiteral("v17，取得地址，升级时不要做其他操作..."));
    QTRY_COMPARE_WITH_TIMEOUT(b.sim.state().boot.restarts, 3, WaitMs);
    // No frame reached the instrument but the restart requests, and no block.
    QCOMPARE(b.sim.requestCount(), requests);
    QCOMPARE(b.sim.state().boot.blocksWritten, 0);
}

QTEST_MAIN(TestFirmwareUpgrade)
#include "test_firmware_upgrade.moc"
