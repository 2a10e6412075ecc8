/*
 * Builds the SMS tab and drives its exchanges with the instrument. Each read or write button
 * builds a command frame for the current address and hands it to the page context through
 * sendClearingMonitor, which also closes the instrument's monitor once the frame exists.
 * registerResponses ties each answer to a handler that fills the edits, writes the status line and
 * returns the next step of a read or write chain. The follow-up ids of that chain call the same
 * click handlers again. CheckBox7 chooses one of two serial-monitor modes, and in hex mode the
 * link passes every burst to aComRecFx. m_phoneCount carries the count from a phone write to its
 * acknowledgement.
 */
#include "ui/sms_page.h"

#include "codec/command_frame.h"
#include "commands/entry_refused.h"
#include "commands/monitor_frames.h"
#include "commands/phone_commands.h"
#include "commands/sms_commands.h"
#include "commands/sound_light_test.h"
#include "link/link_port.h"
#include "serial/tcomm.h"
#include "ui/widget_factory.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

// Every widget gets its object name when it is made. The labels start empty and get their text in
// aLabelInit, and the edits and memos are reset in aEditInit and aMemoInit.
SmsPage::SmsPage(const PageContext& context, QWidget* parent) : Page(context, "TabSheet4", parent) {
    GroupBox3 = makeGroup(this, "GroupBox3", QStringLiteral("短信参数（针对短信或GPRS设备）"));
    Label4 = makeLabel(GroupBox3, "Label4");
    Edit2 = makeEdit(GroupBox3, "Edit2");
    Label5 = makeLabel(GroupBox3, "Label5");
    Edit4 = makeEdit(GroupBox3, "Edit4");
    Label6 = makeLabel(GroupBox3, "Label6");
    Edit5 = makeEdit(GroupBox3, "Edit5");
    Button7 = makeButton(GroupBox3, "Button7", QStringLiteral("读取 "));
    Button8 = makeButton(GroupBox3, "Button8", QStringLiteral("确定 "));
    Label53 = makeLabel(GroupBox3, "Label53");
    Edit21 = makeEdit(GroupBox3, "Edit21");
    Button58 = makeButton(GroupBox3, "Button58", QStringLiteral("  读取  "));
    Button57 = makeButton(GroupBox3, "Button57", QStringLiteral("确定   "));
    {
        // The three number edits span columns 1 and 2, so the read and write buttons below sit
        // under them. The title label and its edit span all three columns instead.
        auto* g = new QGridLayout(GroupBox3);
        g->addWidget(Label4, 0, 0);
        g->addWidget(Edit2, 0, 1, 1, 2);
        g->addWidget(Label5, 1, 0);
        g->addWidget(Edit4, 1, 1, 1, 2);
        g->addWidget(Label6, 2, 0);
        g->addWidget(Edit5, 2, 1, 1, 2);
        g->addWidget(Button7, 3, 1);
        g->addWidget(Button8, 3, 2);
        g->addWidget(Label53, 4, 0, 1, 3);
        g->addWidget(Edit21, 5, 0, 1, 3);
        g->addWidget(Button58, 6, 1);
        g->addWidget(Button57, 6, 2);
    }

    GroupBox11 = makeGroup(this, "GroupBox11", QStringLiteral("短信主机"));
    Label26 = makeLabel(GroupBox11, "Label26");
    Edit36 = makeEdit(GroupBox11, "Edit36");
    Label27 = makeLabel(GroupBox11, "Label27");
    Edit37 = makeEdit(GroupBox11, "Edit37");
    Label29 = makeLabel(GroupBox11, "Label29");
    Edit38 = makeEdit(GroupBox11, "Edit38");
    Label73 = makeLabel(GroupBox11, "Label73");
    Label72 = makeLabel(GroupBox11, "Label72");
    Edit39 = makeEdit(GroupBox11, "Edit39");
    Label74 = makeLabel(GroupBox11, "Label74");
    Button25 = makeButton(GroupBox11, "Button25", QStringLiteral("读取"));
    Button26 = makeButton(GroupBox11, "Button26", QStringLiteral("确定"));
    {
        auto* g = new QGridLayout(GroupBox11);
        g->addWidget(Label26, 0, 0);
        g->addWidget(Edit36, 0, 1);
        g->addWidget(Label27, 1, 0);
        g->addWidget(Edit37, 1, 1);
        g->addWidget(Label29, 2, 0);
        g->addWidget(Edit38, 2, 1);
        g->addWidget(Label73, 2, 2);
        g->addWidget(Label72, 3, 0);
        g->addWidget(Edit39, 3, 1);
        g->addWidget(Label74, 3, 2);
        g->addWidget(Button25, 4, 1);
        g->addWidget(Button26, 4, 2);
    }

    GroupBox12 = makeGroup(this, "GroupBox12", QStringLiteral("串口监测"));
    Memo2 = makeMemo(GroupBox12, "Memo2");
    Button22 = makeButton(GroupBox12, "Button22", QStringLiteral("打开监测"));
    Button23 = makeButton(GroupBox12, "Button23", QStringLiteral("关闭监测"));
    Button24 = makeButton(GroupBox12, "Button24", QStringLiteral("清空"));
    CheckBox7 = makeCheck(GroupBox12, "CheckBox7", QStringLiteral("hex   "));
    {
        // Memo2 takes all spare height, and the buttons and the hex switch share one row beneath
        // it.
        auto* v = new QVBoxLayout(GroupBox12);
        v->addWidget(Memo2, 1);
        auto* h = new QHBoxLayout;
        for (QWidget* w : std::initializer_list<QWidget*>{Button22, Button23, Button24, CheckBox7})
            h->addWidget(w);
        v->addLayout(h);
    }

    GroupBox21 = makeGroup(this, "GroupBox21", QStringLiteral("短信声光测试（只针对短信声光报警器）"));
    Memo7 = makeMemo(GroupBox21, "Memo7");
    Label48 = makeLabel(GroupBox21, "Label48");
    Edit20 = makeEdit(GroupBox21, "Edit20");
    Button54 = makeButton(GroupBox21, "Button54", QStringLiteral("打开声光"));
    Button55 = makeButton(GroupBox21, "Button55", QStringLiteral("关闭声光"));
    Button56 = makeButton(GroupBox21, "Button56", QStringLiteral("发送短信 "));
    Button71 = makeButton(GroupBox21, "Button71", QStringLiteral("清空"));
    Label49 = makeLabel(GroupBox21, "Label49");
    {
        // Memo7 is both the SMS body that Button56 sends and, in hex monitor mode, the place where
        // decoded broadcast frames are written, so it gets the stretch here.
        auto* v = new QVBoxLayout(GroupBox21);
        v->addWidget(Memo7, 1);
        auto* phone = new QHBoxLayout;
        phone->addWidget(Label48);
        phone->addWidget(Edit20, 1);
        v->addLayout(phone);
        auto* h = new QHBoxLayout;
        for (QWidget* w : std::initializer_list<QWidget*>{Button54, Button55, Button56, Button71})
            h->addWidget(w);
        v->addLayout(h);
        v->addWidget(Label49);
    }

    // The page has two equal columns. On the left the settings boxes stay at the top above a
    // stretch, and on the right the two memo boxes split the height evenly.
    auto* columns = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(GroupBox3);
    left->addWidget(GroupBox11);
    left->addStretch(1);
    columns->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(GroupBox12, 1);
    right->addWidget(GroupBox21, 1);
    columns->addLayout(right, 1);

    connect(Button7, &QPushButton::clicked, this, &SmsPage::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &SmsPage::Button8Click);
    connect(Button57, &QPushButton::clicked, this, &SmsPage::Button57Click);
    connect(Button58, &QPushButton::clicked, this, &SmsPage::Button58Click);
    connect(Button25, &QPushButton::clicked, this, &SmsPage::Button25Click);
    connect(Button26, &QPushButton::clicked, this, &SmsPage::Button26Click);
    connect(Button54, &QPushButton::clicked, this, &SmsPage::Button54Click);
    connect(Button55, &QPushButton::clicked, this, &SmsPage::Button55Click);
    connect(Button56, &QPushButton::clicked, this, &SmsPage::Button56Click);
    connect(Button22, &QPushButton::clicked, this, &SmsPage::Button22Click);
    connect(Button23, &QPushButton::clicked, this, &SmsPage::Button23Click);
    connect(Button24, &QPushButton::clicked, this, &SmsPage::Button24Click);
    connect(Button71, &QPushButton::clicked, this, &SmsPage::Button71Click);

    for (QPlainTextEdit* m : {Memo2, Memo7})
        keepLastLines(m, MonitorLines);
}

void SmsPage::aMemoInit() {
    for (QPlainTextEdit* m : {Memo2, Memo7})
        giveVerticalScrollBar(m);
    Memo2->clear();
    // Button56 sends whatever Memo7 holds, so this prompt goes out as the SMS text if it is never
    // replaced.
    Memo7->setPlainText(QStringLiteral("短信内容，不能大于70个字"));
    Memo2->setFont(statusFont());
    setTextColor(Memo2, Qt::blue);
}

void SmsPage::aEditInit() {
    for (QLineEdit* e : {Edit2, Edit4, Edit5}) {
        e->clear();
        // Each phone field is held to 11 GBK bytes. The title edit gets no such limit here,
        // because buildSetSmsTitle refuses an unacceptable title itself.
        limitGbkBytes(e, 11);
    }
    Edit21->clear();
}

void SmsPage::aLabelInit() {
    Label4->setText(QStringLiteral("手机号码1    "));
    Label5->setText(QStringLiteral("手机号码2    "));
    Label6->setText(QStringLiteral("手机号码3    "));
    Label53->setText(QStringLiteral("短信标题【<=10 字、固件版本>=9.0】         "));
    Label26->setText(QStringLiteral("从机数量     "));
    Label27->setText(QStringLiteral("起始地址  "));
    Label29->setText(QStringLiteral("报警间隔      "));
    Label73->setText(QStringLiteral("分钟    "));
    Label72->setText(QStringLiteral("等待时间  "));
    Label74->setText(QStringLiteral("分钟     "));
    Label48->setText(QStringLiteral("手机号码       "));
    Label49->setText(QStringLiteral("测试需先打开监测，发送间隔需>10秒          "));
    setTextColor(Label49, Qt::blue);
}

void SmsPage::aLinkedIni() {
    for (QLineEdit* e : {Edit36, Edit37, Edit38, Edit39})
        e->clear();
}

// The monitor is closed inside the build step, after the frame exists. If building throws, the
// monitor is left as it was. The result is whatever context().send returns.
bool SmsPage::sendClearingMonitor(const QString& waitingText, const std::function<HexText()>& build) {
    return context().send(waitingText, [&] {
        HexText frame = build();
        // With the monitor open the response timer would never resend or give up.
        context().link->closeMonitor();
        return frame;
    });
}

void SmsPage::Button7Click() {
    // Clearing first means that fields left empty after a failed read show that nothing came back,
    // instead of numbers from an earlier instrument.
    for (QLineEdit* e : {Edit2, Edit4, Edit5})
        e->clear();
    sendClearingMonitor(QStringLiteral("正在读取手机号码"),
                        [this] { return buildReadPhones(context().address()); });
}

void SmsPage::Button8Click() {
    // The edits are read once here. The count feeds the waiting text and, once the frame is built,
    // m_phoneCount, which the SetPhones acknowledgement handler reports.
    const PhoneNumbers numbers{Edit2->text(), Edit4->text(), Edit5->text()};
    const int count = ::phoneCount(numbers);
    sendClearingMonitor(QStringLiteral("正在设置") + QString::number(count) + QStringLiteral("个手机号码"),
                        [&] {
                            HexText frame = buildSetPhones(context().address(), numbers);
                            // The count is set inside the build step, so a frame that is never
                            // built leaves the count of the previous write in place.
                            m_phoneCount = count;
                            return frame;
                        });
}

void SmsPage::Button57Click() {
    // The title box and the transmitter page's copy both end in aSmsTitleSet, so the check and the
    // send are the same for each.
    aSmsTitleSet(Edit21->text());
}

void SmsPage::aSmsTitleSet(const QString& title) {
    HexText frame;
    // The frame is built outside sendClearingMonitor so that a refused title is caught here,
    // before the monitor is closed or any waiting text is shown.
    try {
        frame = buildSetSmsTitle(context().address(), title);
    } catch (const EntryRefused& e) {
        // Said on the status line, as the title's limit always was; the box keeps its text.
        context().setStatusText(e.message());
        return;
    }
    sendClearingMonitor(QStringLiteral("正在设置短信标题"), [&] { return frame; });
}

void SmsPage::aSmsTitleRead() {
    Edit21->clear();
    // The empty emit clears the transmitter page's copy as well, so neither box shows an old title
    // while the read runs.
    emit smsTitleShown(QString());
    sendClearingMonitor(QStringLiteral("正在读取短信标题"),
                        [this] { return buildReadSmsTitle(context().address()); });
}

void SmsPage::Button25Click() {
    for (QLineEdit* e : {Edit36, Edit37, Edit38, Edit39})
        e->clear();
    sendClearingMonitor(QStringLiteral("正在读取短信主机参数"),
                        [this] { return buildReadSmsHost(context().address()); });
}

void SmsPage::Button26Click() {
    // The entry holds the four texts as typed, and turning them into a frame is left to
    // buildSetSmsHost.
    const SmsHostEntry entry{Edit36->text(), Edit37->text(), Edit38->text(), Edit39->text()};
    sendClearingMonitor(QStringLiteral("正在设置短信主机参数"),
                        [&] { return buildSetSmsHost(context().address(), entry); });
}

void SmsPage::writeToSerialPort(const QByteArray& bytes) {
    // A closed port refuses the bytes; the note beside the buttons tells the operator to open the
    // monitor first. Nothing is waited for and nothing is resent.
    if (context().refusedWhileDownloading())
        return;
    // The bytes go straight to the serial line with no response expected, so neither a resend nor
    // a time-out follows.
    context().link->writeSerial(bytes);
}

void SmsPage::Button54Click() {
    writeToSerialPort(soundLightOnBytes());
}

void SmsPage::Button55Click() {
    writeToSerialPort(soundLightOffBytes());
}

void SmsPage::Button56Click() {
    // The phone number and the body go in as typed. The body is Memo7's whole text, including the
    // default prompt if it was never replaced.
    writeToSerialPort(testSmsBytes(Edit20->text(), Memo7->toPlainText()));
}

void SmsPage::Button22Click() {
    // The monitor takes the line over (its own read interval, its own command): not while the
    // packets of a download are on it.
    if (context().refusedWhileDownloading())
        return;
    // With CheckBox7 clear, the instrument is asked to switch its monitor output. The hex path
    // below never addresses the instrument and only listens.
    if (!CheckBox7->isChecked()) {
        switchInstrumentMonitor(true, QStringLiteral("打开监测..."));
        return;
    }
    LinkPort& link = *context().link;
    link.openPort();
    context().setStatusText(QStringLiteral("打开监测..."));
    // In hex mode Memo7 becomes the decode log: its text is replaced by a heading, and aComRecFx
    // appends one line per broadcast frame under it.
    Memo7->setPlainText(QStringLiteral("解析结果："));
    // The response timer is stopped so that no pending command resends or reports the instrument
    // lost while the port only listens.
    link.stopResponseTimer();
    // Broadcasts follow each other closely; a short read interval keeps each in its own burst.
    link.setReadIntervalTimeout(2);
}

void SmsPage::Button23Click() {
    if (context().refusedWhileDownloading())
        return;
    // The switch is read again at close time, so changing CheckBox7 between open and close takes
    // the other path. The hex close only closes the port.
    if (!CheckBox7->isChecked()) {
        switchInstrumentMonitor(false, QStringLiteral("关闭监测..."));
        return;
    }
    // The read interval stays short until the next command sets the line up again.
    context().link->closePort();
    context().setStatusText(QStringLiteral("关闭监测..."));
}

void SmsPage::Button24Click() {
    Memo2->clear();
}

void SmsPage::Button71Click() {
    Memo7->clear();
}

void SmsPage::switchInstrumentMonitor(bool open, const QString& waitingText) {
    // Nothing in the answer is read, and an instrument without a monitor output does not answer
    // at all: the command goes out once, and the response timer must neither resend it nor
    // report the instrument lost.
    LinkPort& link = *context().link;
    // Without a resolved address no frame is built and the status line stays as it was.
    if (!context().resolveAddress())
        return;
    const HexText frame = buildMonitorCommand(context().address(), open);
    context().setStatusText(waitingText);
    if (open)
        link.openMonitor();
    else
        link.closeMonitor();
    // When the context has a progress bar, it is reset to zero for this exchange.
    if (context().exchangeProgress)
        context().exchangeProgress->setValue(0);
    link.sendOnce(frame, Expect::answerTo(frame));
    // The timer is stopped right after the send, so the frame goes out once and no time-out
    // follows it.
    link.stopResponseTimer();
}

void SmsPage::aComRecFx(QByteArrayView burst) {
    // When the context has no status, a default-constructed DeviceStatus is passed instead. It is
    // static, so the reference stays valid.
    static const DeviceStatus noInstrument;
    const QString line = monitorFrameLine(burst, context().status ? *context().status : noInstrument);
    // An empty line means the burst gave nothing to show, and Memo7 is left untouched.
    if (line.isEmpty())
        return;
    // The cursor goes to the end before the insert so the text lands after the last line even if
    // the operator clicked elsewhere. It goes to the end again afterwards so the view follows.
    Memo7->moveCursor(QTextCursor::End);
    Memo7->insertPlainText(line);
    Memo7->moveCursor(QTextCursor::End);
}

void SmsPage::registerResponses() {
    LinkPort& link = *context().link;
    // Handlers that need nothing of this page capture c, the context, instead of the page.
    const PageContext* c = &context();

    link.registerHandler<Acknowledgement>(
        Cmd::SetPhones, decodeAcknowledgement, [this](const Acknowledgement&) {
            // m_phoneCount still holds the count set when the write frame was built, so the
            // message reports what was sent, not what the edits hold now.
            context().answered(QStringLiteral("手机号码设置成功，手机号码个数=") +
                               QString::number(m_phoneCount));
            // Whether a follow-up write comes next depends on the link restoring settings after an
            // upgrade.
            return followUp(afterPhonesSet(context().link->restoringAfterUpgrade()));
        });
    link.registerHandler<PhoneNumbers>(Cmd::ReadPhones, decodePhoneNumbers, [this](const PhoneNumbers& n) {
        context().answered();
        Edit2->setText(n[0]);
        Edit4->setText(n[1]);
        Edit5->setText(n[2]);
        // The next step of the automatic read chain depends on the chain state, the GPRS model and
        // the firmware number of the current status.
        const HandlerStep step = chainStep(afterPhonesRead(
            context().link->autoReadChain(), context().gprsModel(), context().status->firmwareNumber()));
        context().setStatusText(QStringLiteral("手机号码，读取成功"));
        return step;
    });
    link.registerHandler<Acknowledgement>(
        Cmd::SetSmsTitle, decodeAcknowledgement, [this](const Acknowledgement&) {
            context().answered(QStringLiteral("短信标题，设置成功"));
            return followUp(afterSmsTitleSet(context().link->restoringAfterUpgrade(), context().gprsModel()));
        });
    link.registerHandler<SmsTitle>(Cmd::ReadSmsTitle, decodeSmsTitle, [this](const SmsTitle& t) {
        const LinkPort& linkPort = *context().link;
        // The step is taken before answered() is called and before the title is shown. The
        // round-trip time in the status text comes from the link.
        const HandlerStep step = chainStep(afterSmsTitleRead(linkPort.autoReadChain()));
        context().answered(QStringLiteral("短信标题，读取成功，连接耗时：") +
                           QString::number(linkPort.roundTripMs()) + QStringLiteral("ms"));
        Edit21->setText(t.text);
        emit smsTitleShown(t.text);
        return step;
    });
    // The write's answer has nothing to show, so only a status text is registered for it.
    c->registerAnswerText(Cmd::SetSmsHost, QStringLiteral("成功设置短信主机参数"));
    link.registerHandler<SmsHostSettings>(Cmd::ReadSmsHost, decodeSmsHost, [this](const SmsHostSettings& h) {
        context().answered();
        // The numbers go into the same four edits that Button26 reads, so a read followed by a
        // write sends back what was read unless it is edited.
        Edit36->setText(QString::number(h.slaveCount));
        Edit37->setText(QString::number(h.startAddress));
        Edit38->setText(QString::number(h.alarmIntervalMinutes));
        Edit39->setText(QString::number(h.waitMinutes));
        context().setStatusText(QStringLiteral("成功读取短信主机参数"));
        return HandlerStep{};
    });

    // Answers to commands this program never sends, shown when an instrument sends them anyway.
    link.registerHandler<CommandResult>(SmsAnswer::TimedSendSet, decodeCommandResult,
                                        [c](const CommandResult& r) {
                                            c->answered();
                                            // A failed result is still answered, but the status
                                            // line gets no success text.
                                            if (r.success)
                                                c->setStatusText(QStringLiteral("成功设置定时发送参数"));
                                            return HandlerStep{};
                                        });
    c->registerAnswerText(SmsAnswer::ReadDone, QStringLiteral("读取成功。"));
    c->registerAnswerText(SmsAnswer::ReadDoneToo, QStringLiteral("读取成功。"));
    c->registerAnswerText(SmsAnswer::SetDone, QStringLiteral("设置成功。"));

    // Every burst that the link hands over as monitor input reaches aComRecFx, which shows only
    // the bursts that yield a line.
    link.registerMonitorParser([this](QByteArrayView burst) { aComRecFx(burst); });

    // Chain follow-ups reuse the click handlers, so a chained read or write also clears the fields
    // and closes the monitor exactly as a press would.
    link.registerFollowUp(FollowReadPhones, [this] { Button7Click(); });
    link.registerFollowUp(FollowReadSmsTitle, [this] { Button58Click(); });
    link.registerFollowUp(FollowWritePhones, [this] { Button8Click(); });
    link.registerFollowUp(FollowWriteSmsTitle, [this] { Button57Click(); });
}
