/*
 * Builds the settings tab: recording parameters, per-channel alarm limits, a new address, model
 * and serial number, a manual-start delay, a battery read and a factory reset. showDeviceStatus
 * copies a decoded DeviceStatus into the recording fields, and ComboBox9Change fills the alarm
 * fields from the selected channel in that same status. Each button hands a frame builder to
 * PageContext::send, which resolves the address and refuses while a download runs.
 * registerResponses installs the answer handlers, some of which return a follow-up step; it also
 * registers the follow-up that writes the model and serial again.
 */
#include "ui/settings_page.h"

#include "codec/command_frame.h"
#include "codec/value_tables.h"
#include "commands/channel_alarm.h"
#include "commands/command_answers.h"
#include "commands/identity_commands.h"
#include "commands/recording_commands.h"
#include "core/gbk_text.h"
#include "device/channel_format.h"
#include "device/info_view.h"
#include "link/link_port.h"
#include "ui/combo_entry.h"
#include "ui/widget_factory.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

// Items of the editable model box. Its typed text is capped at 12 GBK bytes, and
// PageContext::gprsModel tests a model for a leading "G".
QStringList modelDesignations() {
    return {QStringLiteral("KV10-T"),   QStringLiteral("KV10-TH"),  QStringLiteral("KV11-T"),
            QStringLiteral("KV11-TH"),  QStringLiteral("KV12-2T"),  QStringLiteral("KV20-T"),
            QStringLiteral("KV20-TH"),  QStringLiteral("KV20-2TH"), QStringLiteral("KV21-T"),
            QStringLiteral("KV21-TH"),  QStringLiteral("KV30-T"),   QStringLiteral("KV30-TH"),
            QStringLiteral("KV31-4T"),  QStringLiteral("KV32-8T"),  QStringLiteral("KV40-P"),
            QStringLiteral("KV40-V"),   QStringLiteral("KV50-CO2"), QStringLiteral("KV60-RX"),
            QStringLiteral("KV70-SMS"), QStringLiteral("KV71-SMS"), QStringLiteral("G10-T"),
            QStringLiteral("G10-TH"),   QStringLiteral("G20-TH"),   QStringLiteral("G20-2TH"),
            QStringLiteral("G30-4T"),   QStringLiteral("G40-P"),    QStringLiteral("M10-TH"),
            QStringLiteral("M20-TH"),   QStringLiteral("M30-485")};
}

SettingsPage::SettingsPage(const PageContext& context, QWidget* parent) : Page(context, "TabSheet3", parent) {
    GroupBox8 = makeGroup(this, "GroupBox8", QStringLiteral("记录参数"));
    Label1 = makeLabel(GroupBox8, "Label1");
    Edit8 = makeEdit(GroupBox8, "Edit8");
    Label10 = makeLabel(GroupBox8, "Label10");
    Edit9 = makeEdit(GroupBox8, "Edit9", QStringLiteral("温湿度记录仪"));
    Label11 = makeLabel(GroupBox8, "Label11");
    ComboBox6 = makeCombo(GroupBox8, "ComboBox6");
    Label12 = makeLabel(GroupBox8, "Label12");
    ComboBox7 = makeCombo(GroupBox8, "ComboBox7");
    Label13 = makeLabel(GroupBox8, "Label13");
    ComboBox8 = makeCombo(GroupBox8, "ComboBox8");
    Label15 = makeLabel(GroupBox8, "Label15");
    // The date pickers start at today. aDateTimePickerInit then gives all four pickers their
    // formats and puts both times at midnight.
    DateTimePicker1 = named(new QDateEdit(QDate::currentDate(), GroupBox8), "DateTimePicker1");
    DateTimePicker2 = named(new QTimeEdit(GroupBox8), "DateTimePicker2");
    Label16 = makeLabel(GroupBox8, "Label16");
    DateTimePicker3 = named(new QDateEdit(QDate::currentDate(), GroupBox8), "DateTimePicker3");
    DateTimePicker4 = named(new QTimeEdit(GroupBox8), "DateTimePicker4");
    Label22 = makeLabel(GroupBox8, "Label22");
    Button12 = makeButton(GroupBox8, "Button12", QStringLiteral("确定并重启    "));
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker3})
        d->setCalendarPopup(true);
    {
        auto* g = new QGridLayout(GroupBox8);
        // Each caption sits in column 0 with its field spanning columns 1 to 2. r ends at 5 after
        // these rows, so the start pickers go on row 5, the stop pickers on 6, the note on 7 and
        // the button on 8.
        const std::pair<QLabel*, QWidget*> rows[] = {{Label1, Edit8},
                                                     {Label10, Edit9},
                                                     {Label11, ComboBox6},
                                                     {Label12, ComboBox7},
                                                     {Label13, ComboBox8}};
        int r = 0;
        for (const auto& [l, w] : rows) {
            g->addWidget(l, r, 0);
            g->addWidget(w, r++, 1, 1, 2);
        }
        g->addWidget(Label15, r, 0);
        g->addWidget(DateTimePicker1, r, 1);
        g->addWidget(DateTimePicker2, r++, 2);
        g->addWidget(Label16, r, 0);
        g->addWidget(DateTimePicker3, r, 1);
        g->addWidget(DateTimePicker4, r++, 2);
        g->addWidget(Label22, r++, 0, 1, 3);
        g->addWidget(Button12, r, 1, 1, 2);
    }

    GroupBox9 = makeGroup(this, "GroupBox9", QStringLiteral("报警参数"));
    Label17 = makeLabel(GroupBox9, "Label17");
    ComboBox9 = makeCombo(GroupBox9, "ComboBox9");
    Label20 = makeLabel(GroupBox9, "Label20");
    ComboBox10 = makeCombo(GroupBox9, "ComboBox10");
    Label19 = makeLabel(GroupBox9, "Label19");
    Edit10 = makeEdit(GroupBox9, "Edit10");
    Label18 = makeLabel(GroupBox9, "Label18");
    Edit11 = makeEdit(GroupBox9, "Edit11");
    Button15 = makeButton(GroupBox9, "Button15", QStringLiteral("确定"));
    {
        auto* g = new QGridLayout(GroupBox9);
        const std::pair<QLabel*, QWidget*> rows[] = {
            {Label17, ComboBox9}, {Label20, ComboBox10}, {Label19, Edit10}, {Label18, Edit11}};
        int r = 0;
        for (const auto& [l, w] : rows) {
            g->addWidget(l, r, 0);
            g->addWidget(w, r++, 1);
        }
        g->addWidget(Button15, r, 1);
    }

    GroupBox7 = makeGroup(this, "GroupBox7", QStringLiteral("地址"));
    ComboBox5 = makeCombo(GroupBox7, "ComboBox5");
    keepLastValidSelection(ComboBox5);
    Button11 = makeButton(GroupBox7, "Button11", QStringLiteral("确定  "));
    Button36 = makeButton(this, "Button36", QStringLiteral("读电池电量  "));
    Button20 = makeButton(this, "Button20", QStringLiteral("恢复出厂设置"));
    {
        auto* h = new QHBoxLayout(GroupBox7);
        h->addWidget(ComboBox5, 1);
        h->addWidget(Button11);
    }

    GroupBox2 = makeGroup(this, "GroupBox2", QStringLiteral("识别号"));
    Label2 = makeLabel(GroupBox2, "Label2");
    ComboBox2 = makeCombo(GroupBox2, "ComboBox2");
    Label3 = makeLabel(GroupBox2, "Label3");
    Edit3 = makeEdit(GroupBox2, "Edit3", QStringLiteral("110501001"));
    Button6 = makeButton(GroupBox2, "Button6", QStringLiteral("确定    "));
    {
        auto* g = new QGridLayout(GroupBox2);
        g->addWidget(Label2, 0, 0);
        g->addWidget(ComboBox2, 0, 1);
        g->addWidget(Label3, 1, 0);
        g->addWidget(Edit3, 1, 1);
        g->addWidget(Button6, 2, 1);
    }

    GroupBox25 = makeGroup(this, "GroupBox25", QStringLiteral("延时时间"));
    Edit35 = makeEdit(GroupBox25, "Edit35");
    Label71 = makeLabel(GroupBox25, "Label71");
    Button67 = makeButton(GroupBox25, "Button67", QStringLiteral("读取"));
    Button66 = makeButton(GroupBox25, "Button66", QStringLiteral("确定"));
    {
        auto* h = new QHBoxLayout(GroupBox25);
        h->addWidget(Edit35, 1);
        h->addWidget(Label71);
        h->addWidget(Button67);
        h->addWidget(Button66);
    }

    // Three columns with widths in the ratio 3:2:2; the recording group takes the left one.
    auto* columns = new QHBoxLayout(this);
    columns->addWidget(GroupBox8, 3);
    auto* middle = new QVBoxLayout;
    middle->addWidget(GroupBox9);
    middle->addWidget(GroupBox7);
    middle->addWidget(Button36);
    middle->addWidget(Button20);
    middle->addStretch(1);
    columns->addLayout(middle, 2);
    auto* right = new QVBoxLayout;
    right->addWidget(GroupBox2);
    right->addWidget(GroupBox25);
    right->addStretch(1);
    columns->addLayout(right, 2);

    // Writing the recording parameters restarts the recording, which erases the records; a
    // factory reset replaces every setting. The operator's click asks first; the write-back
    // after a firmware upgrade calls the handler in code and does not.
    connect(Button12, &QPushButton::clicked, this, [this] {
        if (Page::context().confirmed(
                QStringLiteral("设置记录参数后仪器将重启记录，仪器内已记录的全部数据将被清除。确定继续吗？")))
            Button12Click();
    });
    connect(Button6, &QPushButton::clicked, this, &SettingsPage::Button6Click);
    connect(Button15, &QPushButton::clicked, this, &SettingsPage::Button15Click);
    connect(Button11, &QPushButton::clicked, this, &SettingsPage::Button11Click);
    connect(Button20, &QPushButton::clicked, this, [this] {
        if (Page::context().confirmed(QStringLiteral(
                "恢复出厂设置将把仪器的全部设置恢复为出厂默认值，当前设置将丢失。确定恢复出厂设置吗？")))
            Button20Click();
    });
    connect(Button36, &QPushButton::clicked, this, &SettingsPage::Button36Click);
    connect(Button66, &QPushButton::clicked, this, &SettingsPage::Button66Click);
    connect(Button67, &QPushButton::clicked, this, &SettingsPage::Button67Click);
    // The text signal is used so that typing a mode, not only picking one, switches the pickers on
    // or off.
    connect(ComboBox7, &QComboBox::currentTextChanged, this, &SettingsPage::ComboBox7Change);
    connect(ComboBox8, &QComboBox::currentTextChanged, this, &SettingsPage::ComboBox8Change);
    connect(ComboBox9, &QComboBox::currentIndexChanged, this, &SettingsPage::ComboBox9Change);
}

void SettingsPage::aComboboxInit() {
    fillCombo(ComboBox5, addressItems(), 1);
    // The interval list gets one more item, "...", after the table's texts.
    fillCombo(ComboBox6, recordingIntervals().texts() << QStringLiteral("..."), 2);
    fillCombo(ComboBox7, startModes().texts(), 0);
    // end(false) moves the cursor to the end of the text without selecting it.
    ComboBox7->lineEdit()->end(false);
    fillCombo(ComboBox8, stopModes().texts(), 0);
    ComboBox8->lineEdit()->end(false);
    QStringList channels;
    for (int k = 1; k <= 8; ++k)
        channels << QStringLiteral("通道") + QString::number(k);
    fillCombo(ComboBox9, channels, 0);
    fillCombo(ComboBox10, {QStringLiteral("报警关闭"), QStringLiteral("报警打开")}, 0);
    fillCombo(ComboBox2, modelDesignations(), 7);
    // A GBK Chinese character takes two bytes, so the 12-byte model limit allows 6 such
    // characters. The 20-byte name and title below allow 10.
    limitGbkBytes(ComboBox2->lineEdit(), 12);
}

void SettingsPage::aEditInit() {
    Edit10->clear();
    Edit11->clear();
    limitGbkBytes(Edit3, 10);
    limitGbkBytes(Edit8, 20);
    limitGbkBytes(Edit9, 20);
}

void SettingsPage::aLabelInit() {
    Label1->setText(QStringLiteral("用 户 名  "));
    Label10->setText(QStringLiteral("标    题  "));
    Label11->setText(QStringLiteral("记录间隔  "));
    Label12->setText(QStringLiteral("启动方式  "));
    Label13->setText(QStringLiteral("停止方式  "));
    Label15->setText(QStringLiteral("定时启动  "));
    Label16->setText(QStringLiteral("定时停止  "));
    Label22->setText(QStringLiteral("定时模式,电脑时间格式须设成xx-xx-xx              "));
    setTextColor(Label22, Qt::blue);
    Label17->setText(QStringLiteral("通道选择  "));
    Label20->setText(QStringLiteral("报警开关  "));
    Label19->setText(QStringLiteral("报警下限  "));
    Label18->setText(QStringLiteral("报警上限  "));
    Label2->setText(QStringLiteral("型    号  "));
    Label3->setText(QStringLiteral("SN  "));
    Label71->setText(QStringLiteral("秒     "));
}

void SettingsPage::aDateTimePickerInit() {
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker3})
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    for (QTimeEdit* t : {DateTimePicker2, DateTimePicker4}) {
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        // Both times return to midnight at every fill, whatever an earlier status had put there.
        t->setTime(QTime(0, 0, 0));
    }
}

void SettingsPage::ComboBox7Change() {
    // Only an exact match of the item text enables the pickers, whether that text was typed or
    // picked.
    const bool timed = ComboBox7->currentText() == QStringLiteral("定时启动");
    DateTimePicker1->setEnabled(timed);
    DateTimePicker2->setEnabled(timed);
}

void SettingsPage::ComboBox8Change() {
    const bool timed = ComboBox8->currentText() == QStringLiteral("定时停止");
    DateTimePicker3->setEnabled(timed);
    DateTimePicker4->setEnabled(timed);
}

namespace {

void setPickers(QDateEdit* date, QTimeEdit* time, const TimeFields& t) {
    // Parts out of range are replaced by the text form, so the pickers never get nonsense.
    const QDateTime dt = QDateTime::fromString(aTimeFieldsToText(t), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Text that does not parse leaves both pickers at their previous values.
    if (!dt.isValid())
        return;
    date->setDate(dt.date());
    time->setTime(dt.time());
}

} // namespace

void SettingsPage::showDeviceStatus(const DeviceStatus& s) {
    // The status holds these as GBK bytes, and they are decoded for display.
    Edit8->setText(gbkToString(s.userName));
    Edit9->setText(gbkToString(s.title));
    ComboBox2->setEditText(gbkToString(s.model));
    Edit3->setText(gbkToString(s.serialNumber));

    // An interval that matches no item leaves the box's current selection unchanged.
    const int interval = intervalItemIndex(s.recordInterval);
    if (interval >= 0)
        ComboBox6->setCurrentIndex(interval);

    // The pickers are set here directly instead of relying on ComboBox7Change. setCurrentIndex
    // raises no text signal when the item is already selected, so the signal alone could leave
    // them in the wrong state.
    DateTimePicker1->setEnabled(false);
    DateTimePicker2->setEnabled(false);
    const int start = startModeItemIndex(s.startModeText);
    if (start >= 0)
        ComboBox7->setCurrentIndex(start);
    // An unknown start mode gives -1, which leaves the pickers disabled and the box on its earlier
    // item.
    if (start == TimedStartItem) {
        DateTimePicker1->setEnabled(true);
        DateTimePicker2->setEnabled(true);
        setPickers(DateTimePicker1, DateTimePicker2, s.timedStartTime);
    }

    DateTimePicker3->setEnabled(false);
    DateTimePicker4->setEnabled(false);
    const int stop = stopModeItemIndex(s.stopModeText);
    if (stop >= 0)
        ComboBox8->setCurrentIndex(stop);
    if (stop == TimedStopItem) {
        DateTimePicker3->setEnabled(true);
        DateTimePicker4->setEnabled(true);
        setPickers(DateTimePicker3, DateTimePicker4, s.timedStopTime);
    }

    ComboBox9Change(); // the alarm group starts from what the instrument now holds
}

namespace {

// The item a box's text names: typed text that names none gives -1.
int namedItem(const QComboBox* box) {
    return box->findText(box->currentText(), Qt::MatchExactly);
}

} // namespace

void SettingsPage::Button12Click() {
    RecordingParams p;
    p.intervalIndex = namedItem(ComboBox6);
    p.startModeIndex = namedItem(ComboBox7);
    p.stopModeIndex = namedItem(ComboBox8);
    p.userName = Edit8->text();
    p.title = Edit9->text();
    // Model and serial come from the last status read, not from ComboBox2 or Edit3, so editing
    // those boxes does not change what this write sends.
    p.model = context().status->model;
    p.serialNumber = context().status->serialNumber;
    p.timedStartDate = DateTimePicker1->date();
    p.timedStartTime = DateTimePicker2->time();
    p.timedStopDate = DateTimePicker3->date();
    p.timedStopTime = DateTimePicker4->time();
    // Capturing p by reference is sound because send runs the builder before it returns.
    context().send(QStringLiteral("正在设置记录参数，请等待..."),
                   [&] { return buildRecordingParams(context().address(), p); });
}

void SettingsPage::Button6Click() {
    // Unlike the recording write, this one takes model and serial from the boxes as typed.
    const ModelSerial entry{ComboBox2->currentText(), Edit3->text()};
    context().send(QStringLiteral("正在设置型号和SN号，请等待..."),
                   [&] { return buildModelSerial(context().address(), entry); });
}

void SettingsPage::Button15Click() {
    // The channel the frame will be built for: typed text that names none is refused there.
    const QString waiting = QStringLiteral("正在设置通道") + QString::number(comboEntryIndex(ComboBox9) + 1) +
                            QStringLiteral("的报警...");
    context().send(waiting, [&] {
        ChannelAlarm alarm;
        {
            // Taking the typed channel selects it; the limits typed for it must not give way to
            // the stored ones that a change of channel fills in.
            const QSignalBlocker quiet(ComboBox9);
            alarm.channelIndex = resolveComboEntry(ComboBox9, EntryField::AlarmChannel);
        }
        alarm.switchIndex = resolveComboEntry(ComboBox10, EntryField::AlarmSwitch);
        // The resolved index selects the instrument's own channel record, whose decimals code
        // governs how the typed limits are completed and converted.
        const int decimalsCode = context().status->channels[size_t(alarm.channelIndex)].decimalsCode;
        // Each box keeps its completed text, even when a later step refuses.
        Edit10->setText(completeAlarmLimit(Edit10->text(), decimalsCode));
        alarm.low = alarmLimitSteps(Edit10->text(), decimalsCode, EntryField::AlarmLow);
        Edit11->setText(completeAlarmLimit(Edit11->text(), decimalsCode));
        alarm.high = alarmLimitSteps(Edit11->text(), decimalsCode, EntryField::AlarmHigh);
        return buildChannelAlarm(context().address(), alarm);
    });
}

void SettingsPage::ComboBox9Change() {
    const DeviceStatus* s = context().status;
    if (!s)
        return;
    const int index = ComboBox9->currentIndex();
    // For example, with 4 channels decoded, selecting "通道6" (index 5) empties both limits.
    if (index < 0 || index >= s->decodedChannelCount()) {
        // The instrument reported no such channel: there is nothing of its own to start from.
        Edit10->clear();
        Edit11->clear();
        return;
    }
    const ChannelParams& c = s->channels[size_t(index)];
    Edit10->setText(aChannelValueToStr(c.alarmLow, index, *s));
    Edit11->setText(aChannelValueToStr(c.alarmHigh, index, *s));
    // A stored switch of 1 selects the open item; any other value selects the closed one.
    ComboBox10->setCurrentIndex(c.alarmSwitch == 1 ? 1 : 0);
}

void SettingsPage::Button11Click() {
    context().send(QStringLiteral("正在设置新地址"), [&] {
        // The frame is addressed to the current address from the shared address box and carries
        // the new address resolved from ComboBox5.
        return buildSetAddress(context().address(), resolveComboEntry(ComboBox5, EntryField::NewAddress));
    });
}

void SettingsPage::Button20Click() {
    context().send(QStringLiteral("正在设置...恢复出厂默认设置..."),
                   [&] { return buildFactoryReset(context().address()); });
}

void SettingsPage::Button36Click() {
    context().send(QStringLiteral("正在读取电池电量"), [&] { return buildReadBattery(context().address()); });
}

void SettingsPage::Button66Click() {
    context().send(QStringLiteral("正在设置手动启动延时时间"),
                   [&] { return buildSetStartDelay(context().address(), Edit35->text()); });
}

void SettingsPage::Button67Click() {
    // The field is emptied first, so it shows only a value that came in a read answer.
    Edit35->clear();
    context().send(QStringLiteral("正在读取手动启动延时时间"),
                   [&] { return buildReadStartDelay(context().address()); });
}

void SettingsPage::registerResponses() {
    LinkPort& link = *context().link;
    const PageContext* c = &context();
    // The helper runs only while this method does, so capturing link by reference is sound. The
    // handler it registers keeps c and both texts by value, so it outlives the call.
    const auto byResult = [&link, c](quint8 code, QString success, QString failure) {
        link.registerHandler<CommandResult>(code, decodeCommandResult,
                                            [c, success, failure](const CommandResult& r) {
                                                c->answered(r.success ? success : failure);
                                                return HandlerStep{};
                                            });
    };

    link.registerHandler<Acknowledgement>(
        Cmd::SetRecordingParams, decodeAcknowledgement, [c](const Acknowledgement&) {
            c->answered(QStringLiteral("设备记录参数，设置成功"));
            // What follows the acknowledgement depends on whether the link is restoring settings
            // after a firmware upgrade.
            return followUp(afterRecordingParamsSet(c->link->restoringAfterUpgrade()));
        });
    link.registerHandler<Acknowledgement>(
        Cmd::SetModelSerial, decodeAcknowledgement, [c](const Acknowledgement&) {
            c->answered(QStringLiteral("型号和序列号，设置成功"));
            // The follow-up here also depends on whether the connected model is a GPRS one.
            return followUp(afterModelSerialSet(c->link->restoringAfterUpgrade(), c->gprsModel()));
        });
    link.registerHandler<AddressAnswer>(Cmd::SetAddress, decodeAddressAnswer, [c](const AddressAnswer& a) {
        c->answered(QStringLiteral("地址设置成功,地址=") + QString::number(a.address));
        return HandlerStep{};
    });
    // A refused reset leaves the waiting text.
    link.registerHandler<CommandResult>(Cmd::FactoryReset, decodeCommandResult, [c](const CommandResult& r) {
        c->answered();
        if (r.success)
            c->setStatusText(QStringLiteral("恢复出厂默认设置成功..."));
        return HandlerStep{};
    });
    link.registerHandler<BatteryLevel>(Cmd::ReadBattery, decodeBatteryLevel, [c](const BatteryLevel& b) {
        // For example, a level of 85 shows as "电池电量：85%".
        c->answered(QStringLiteral("电池电量：") + QString::number(b.percent) + u'%');
        return HandlerStep{};
    });
    // The channel named is the one selected now, which is the one just sent unless the operator
    // has picked another while the answer was on its way. Typed text is taken as its item before
    // the frame is built, or refused, so the number is always that of a channel.
    link.registerHandler<Acknowledgement>(
        Cmd::SetChannelAlarm, decodeAcknowledgement, [this](const Acknowledgement&) {
            context().answered(QStringLiteral("通道") + QString::number(ComboBox9->currentIndex() + 1) +
                               QStringLiteral("的报警，设置成功..."));
            return HandlerStep{};
        });
    c->registerAnswerText(Cmd::SetStartDelay, QStringLiteral("成功设置手动启动延时时间"));
    link.registerHandler<StartDelay>(Cmd::ReadStartDelay, decodeStartDelay, [this](const StartDelay& d) {
        // The seconds go into the same field that Button67Click emptied before asking.
        Edit35->setText(QString::number(d.seconds));
        context().answered(QStringLiteral("成功读取手动启动延时时间"));
        return HandlerStep{};
    });
    // Answers to commands this program never sends, shown when an instrument sends them anyway.
    byResult(Cmd::RestoreOnce, QStringLiteral("恢复一次性成功..."), QStringLiteral("恢复一次性失败..."));
    // The result flag chooses between the two texts: success shows the entering text and failure
    // the leaving text.
    byResult(Cmd::CurveAdjustMode, QStringLiteral("进入...曲线调整模式成功..."),
             QStringLiteral("退出...曲线调整模式成功..."));
    c->registerAnswerText(Cmd::WorkModeSwitched, QStringLiteral("工作模式，切换成功..."));
    c->registerAnswerText(Cmd::CurveDotsSet, QStringLiteral("实时曲线虚线点位，设置成功"));
    c->registerAnswerText(Cmd::NumberSet, QStringLiteral("编号设置成功"));

    // A chain can write model and serial again through this follow-up. It sends whatever ComboBox2
    // and Edit3 hold at that moment.
    link.registerFollowUp(FollowWriteModelSerial, [this] { Button6Click(); });
}
