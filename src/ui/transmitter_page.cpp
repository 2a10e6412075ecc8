/*
 * Builds the transmitter tab: three columns for the recording parameters, the alarm parameters of
 * one channel, and the live readings. Each button sends one Modbus request through start(), which
 * tells the link the operation whose answer it waits for. registerResponses hooks a decoder and a
 * handler for each operation's answer, and these fill the widgets. Answers that are refusals go to
 * exceptionAnswered before any typed handler runs. Setting the interval or the capacity triggers a
 * follow-up that reads the parameters again through Button46Click. The alarm boxes start from the
 * channel values held in the device status and are refilled when ComboBox16 changes.
 */
#include "ui/transmitter_page.h"
#include "codec/field_text.h"
#include "codec/value_tables.h"
#include "commands/channel_alarm.h"
#include "commands/entry_refused.h"
#include "device/channel_format.h"
#include "link/link_port.h"
#include "transmitter/transmitter_requests.h"
#include "transmitter/transmitter_responses.h"
#include "ui/combo_entry.h"
#include "ui/message_box.h"
#include "ui/widget_factory.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int NullValue = -32766; // the transmitter has no reading for the channel
const QString LineEnd = QStringLiteral("\r\n");

} // namespace

TransmitterPage::TransmitterPage(const PageContext& context, QWidget* parent)
    : Page(context, "TabSheet9", parent) {
    GroupBox15 = makeGroup(this, "GroupBox15", QStringLiteral("变送器记录参数"));
    Button46 = makeButton(GroupBox15, "Button46", QStringLiteral("读取记录参数  "));
    Label33 = makeLabel(GroupBox15, "Label33");
    Button50 = makeButton(GroupBox15, "Button50", QStringLiteral("同步时间"));
    Button49 = makeButton(GroupBox15, "Button49", QStringLiteral("重启记录"));
    Label38 = makeLabel(GroupBox15, "Label38");
    ComboBox14 = makeCombo(GroupBox15, "ComboBox14", true);
    Button48 = makeButton(GroupBox15, "Button48", QStringLiteral("确定"));
    Label37 = makeLabel(GroupBox15, "Label37");
    Edit14 = makeEdit(GroupBox15, "Edit14");
    Button47 = makeButton(GroupBox15, "Button47", QStringLiteral("确定"));
    Label52 = makeLabel(GroupBox15, "Label52");
    {
        auto* g = new QGridLayout(GroupBox15);
        g->addWidget(Button46, 0, 0);
        g->addWidget(Label33, 0, 1, 1, 2);
        g->addWidget(Button50, 1, 0);
        g->addWidget(Button49, 1, 1);
        g->addWidget(Label38, 2, 0);
        g->addWidget(ComboBox14, 2, 1);
        g->addWidget(Button48, 2, 2);
        g->addWidget(Label37, 3, 0);
        g->addWidget(Edit14, 3, 1);
        g->addWidget(Button47, 3, 2);
        g->addWidget(Label52, 4, 0, 1, 3);
        g->setRowStretch(5, 1);
    }

    GroupBox18 = makeGroup(this, "GroupBox18", QStringLiteral("报警参数（KV-M系列变送器）"));
    ComboBox16 = makeCombo(GroupBox18, "ComboBox16");
    RadioButton5 = makeRadio(GroupBox18, "RadioButton5", QStringLiteral("打开"));
    RadioButton6 = makeRadio(GroupBox18, "RadioButton6", QStringLiteral("关闭   "));
    Label46 = makeLabel(GroupBox18, "Label46");
    Edit16 = makeEdit(GroupBox18, "Edit16");
    Label47 = makeLabel(GroupBox18, "Label47");
    Edit19 = makeEdit(GroupBox18, "Edit19");
    Button53 = makeButton(GroupBox18, "Button53", QStringLiteral("读取"));
    Button52 = makeButton(GroupBox18, "Button52", QStringLiteral("确定"));
    Label75 = makeLabel(GroupBox18, "Label75");
    Edit40 = makeEdit(GroupBox18, "Edit40");
    Button27 = makeButton(GroupBox18, "Button27", QStringLiteral("读取"));
    Button68 = makeButton(GroupBox18, "Button68", QStringLiteral("确定 "));
    {
        auto* g = new QGridLayout(GroupBox18);
        g->addWidget(ComboBox16, 0, 0);
        g->addWidget(RadioButton5, 0, 1);
        g->addWidget(RadioButton6, 0, 2);
        g->addWidget(Label46, 1, 0);
        g->addWidget(Edit16, 1, 1, 1, 2);
        g->addWidget(Label47, 2, 0);
        g->addWidget(Edit19, 2, 1, 1, 2);
        g->addWidget(Button53, 3, 1);
        g->addWidget(Button52, 3, 2);
        g->addWidget(Label75, 4, 0, 1, 3);
        g->addWidget(Edit40, 5, 0, 1, 3);
        g->addWidget(Button27, 6, 1);
        g->addWidget(Button68, 6, 2);
        g->setRowStretch(7, 1);
    }

    GroupBox20 = makeGroup(this, "GroupBox20", QStringLiteral("实时数据"));
    Button51 = makeButton(GroupBox20, "Button51", QStringLiteral("读取实时数据"));
    Label39 = makeLabel(GroupBox20, "Label39");
    Label39->setWordWrap(true);
    {
        auto* v = new QVBoxLayout(GroupBox20);
        v->addWidget(Button51);
        v->addWidget(Label39);
        v->addStretch(1);
    }

    connect(Button46, &QPushButton::clicked, this, &TransmitterPage::Button46Click);
    connect(Button47, &QPushButton::clicked, this, &TransmitterPage::Button47Click);
    connect(Button48, &QPushButton::clicked, this, &TransmitterPage::Button48Click);
    connect(Button49, &QPushButton::clicked, this, &TransmitterPage::Button49Click);
    connect(Button50, &QPushButton::clicked, this, &TransmitterPage::Button50Click);
    connect(Button51, &QPushButton::clicked, this, &TransmitterPage::Button51Click);
    connect(Button52, &QPushButton::clicked, this, &TransmitterPage::Button52Click);
    connect(Button53, &QPushButton::clicked, this, &TransmitterPage::Button53Click);
    // A change of alarm channel refills both limit boxes and the switch from the stored status of
    // the newly chosen channel.
    connect(ComboBox16, &QComboBox::currentIndexChanged, this, &TransmitterPage::ComboBox16Change);

    // The three group boxes share the tab's width equally, each with a stretch of 1.
    auto* columns = new QHBoxLayout(this);
    columns->addWidget(GroupBox15, 1);
    columns->addWidget(GroupBox18, 1);
    columns->addWidget(GroupBox20, 1);
}

void TransmitterPage::aComboboxInit() {
    // An empty entry is appended after the interval texts, and item 19 is selected at start.
    fillCombo(ComboBox14, recordingIntervals().texts() << QString(), 19);
    QStringList channels;
    // Item k - 1 names channel k, so combo index 0 is channel 1, which the requests send as 1.
    for (int k = 1; k <= 8; ++k)
        channels << QStringLiteral("通道") + QString::number(k);
    fillCombo(ComboBox16, channels, 0);
}

void TransmitterPage::aLabelInit() {
    Label33->setText(QStringLiteral("记录条数              "));
    Label38->setText(QStringLiteral("记录间隔  "));
    Label37->setText(QStringLiteral("记录容量  "));
    Label52->setText(QStringLiteral("设置间隔和容量会重启记录            "));
    setTextColor(Label52, Qt::blue);
    Label46->setText(QStringLiteral("报警下限   "));
    Label47->setText(QStringLiteral("报警上限   "));
    Label75->setText(QStringLiteral("短信标题【<=10 字、固件版本>=9.0】         "));
    Label39->setText(QStringLiteral("实时数据区    "));
}

// Registers one operation's answer with the link, pairing its frame decoder with a typed handler;
// the handler sees only answers that carry no exception code.
template <class T>
void TransmitterPage::on(ModbusOp op, T (*decode)(QByteArrayView),
                         std::function<HandlerStep(const T&)> handle) {
    // A refusal (the function byte with its high bit set) carries no fields of the operation's
    // answer: it is told apart before the answer is decoded.
    context().link->registerHandler<TransmitterAnswer<T>>(
        Expect::modbus(op), [decode](QByteArrayView frame) { return decodeTransmitterAnswer(frame, decode); },
        [this, handle = std::move(handle)](const TransmitterAnswer<T>& a) {
            // A refusal is handled here and ends the step, so the operation's own handler never
            // runs for it.
            if (a.exceptionCode) {
                exceptionAnswered(*a.exceptionCode);
                return HandlerStep{};
            }
            return handle(a.answer);
        });
}

namespace {
// The answers whose content is not read: only that they came.
QByteArray whole(QByteArrayView frame) {
    // The answer's bytes are copied as they are; the handlers that use this only note that an
    // answer arrived.
    return frame.toByteArray();
}
} // namespace

void TransmitterPage::registerResponses() {
    on<LiveValues>(ModbusOp::LiveValues, decodeLiveValues, [this](const LiveValues& v) {
        showLiveValues(v);
        return HandlerStep{};
    });
    on<QByteArray>(ModbusOp::SyncTime, whole, [this](const QByteArray&) {
        context().answered(QStringLiteral("同步时间成功") + QStringLiteral("，连接耗时：") +
                           QString::number(context().link->roundTripMs()) + QStringLiteral("ms"));
        return HandlerStep{};
    });
    on<QByteArray>(ModbusOp::SetAlarm, whole, [this](const QByteArray&) {
        context().answered(QStringLiteral("通道报警参数设置成功"));
        return HandlerStep{};
    });
    on<QByteArray>(ModbusOp::SetInterval, whole, [this](const QByteArray&) {
        context().answered(QStringLiteral("记录间隔设置成功"));
        // After a new interval, the parameters are read again, so the record count, capacity and
        // interval shown match the transmitter.
        return followUp(FollowReadTransmitter);
    });
    on<QByteArray>(ModbusOp::SetCapacity, whole, [this](const QByteArray&) {
        context().answered(QStringLiteral("记录容量设置成功"));
        return followUp(FollowReadTransmitter);
    });
    on<QByteArray>(ModbusOp::ClearRecords, whole, [this](const QByteArray&) {
        context().answered(QStringLiteral("记录条数清空成功"));
        // Once the records are cleared the count shows 0 without another read.
        Label33->setText(QStringLiteral("记录条数   0    "));
        return HandlerStep{};
    });
    on<TransmitterParams>(ModbusOp::ReadParams, decodeTransmitterParams, [this](const TransmitterParams& p) {
        showParams(p);
        return HandlerStep{};
    });
    on<TransmitterAlarmReading>(ModbusOp::ReadAlarm, decodeTransmitterAlarm,
                                [this](const TransmitterAlarmReading& a) {
                                    showAlarm(a);
                                    return HandlerStep{};
                                });
    // The follow-up raised by the interval and capacity answers reruns the parameter read.
    context().link->registerFollowUp(FollowReadTransmitter, [this] { Button46Click(); });
}

// A builder may throw EntryRefused, as setCapacity's does for a capacity out of range, instead of
// returning a frame.
void TransmitterPage::start(ModbusOp op, const QString& waitingText, const std::function<HexText()>& build) {
    // The operation names the answer the link waits for: it changes only with a request that
    // goes out, so a refused click cannot turn a running download's packet answers into
    // something else.
    context().send(waitingText, build, Expect::modbus(op));
}

void TransmitterPage::Button46Click() {
    // The fields are blanked before the read, so a read that gets no answer leaves no old values
    // on show.
    Edit14->clear();
    Label33->setText(QStringLiteral("记录条数     "));
    ComboBox14->setCurrentIndex(TransmitterBlankInterval);
    start(ModbusOp::ReadParams, QStringLiteral("正在读取变送器参数..."),
          [this] { return transmitterReadParamsRequest(context().address()); });
}

void TransmitterPage::Button47Click() {
    // Setting the capacity restarts recording and erases the stored records, so nothing is sent
    // unless the operator confirms.
    if (context().confirmed(
            QStringLiteral("设置记录容量将重新开始记录，仪器内已记录的数据将被清除，确定继续吗？")))
        setCapacity();
}

void TransmitterPage::setCapacity() {
    start(ModbusOp::SetCapacity, QStringLiteral("正在设置记录容量..."), [this] {
        // Values below 0 or above 4294967295 are refused, so the quint32 cast below keeps every
        // accepted value unchanged.
        const qint64 capacity = parseDecimal(QString::fromUtf8(aHexStrip(Edit14->text().toUtf8())));
        if (capacity < 0 || capacity > qint64(0xFFFFFFFF))
            throw EntryRefused(EntryField::TransmitterCapacity, EntryRefused::OutOfRange, 0xFFFFFFFF, 0);
        return transmitterSetCapacityRequest(context().address(), quint32(capacity));
    });
}

void TransmitterPage::Button48Click() {
    if (context().confirmed(
            QStringLiteral("设置记录间隔将重新开始记录，仪器内已记录的数据将被清除，确定继续吗？")))
        setInterval();
}

void TransmitterPage::setInterval() {
    start(ModbusOp::SetInterval, QStringLiteral("正在设置记录间隔..."), [this] {
        // The interval sent is the number of seconds that matches the selected combo item.
        return transmitterSetIntervalRequest(context().address(),
                                             transmitterIntervalSeconds(ComboBox14->currentIndex()));
    });
}

void TransmitterPage::Button49Click() {
    if (context().confirmed(QStringLiteral("清除记录将删除仪器内已记录的全部数据，确定继续吗？")))
        clearRecords();
}

void TransmitterPage::clearRecords() {
    start(ModbusOp::ClearRecords, QStringLiteral("正在清空记录容量..."),
          [this] { return transmitterClearRecordsRequest(context().address()); });
}

void TransmitterPage::Button50Click() {
    start(ModbusOp::SyncTime, QStringLiteral("正在同步时间..."),
          [this] { return transmitterSyncTimeRequest(context().address(), QDateTime::currentDateTime()); });
}

void TransmitterPage::Button51Click() {
    Label39->clear();
    start(ModbusOp::LiveValues, QStringLiteral("正在读取实时数据..."),
          [this] { return transmitterLiveValuesRequest(context().address()); });
}

int TransmitterPage::resolveAlarmChannel() {
    // Taking the typed channel selects it; the limits typed for it must not give way to the
    // stored ones that a change of channel fills in.
    const QSignalBlocker quiet(ComboBox16);
    return resolveComboEntry(ComboBox16, EntryField::TransmitterChannel);
}

void TransmitterPage::Button52Click() {
    // The channel the frame will be built for: typed text that names none is refused there.
    const int named = comboEntryIndex(ComboBox16);
    const QString waiting =
        QStringLiteral("正在设置通道") + QString::number(named + 1) + QStringLiteral("的报警参数...");
    start(ModbusOp::SetAlarm, waiting, [this] {
        const int index = resolveAlarmChannel();
        // The channel's decimals code sets the resolution that both typed limits are scaled to
        // before they are sent.
        const int decimalsCode = context().status->channels[size_t(index)].decimalsCode;
        const ScaledLimit low = scaledAlarmLimit(Edit16->text(), decimalsCode, EntryField::AlarmLow);
        const ScaledLimit high = scaledAlarmLimit(Edit19->text(), decimalsCode, EntryField::AlarmHigh);
        // The boxes show the limits as they go out, in the channel's resolution.
        Edit16->setText(low.text);
        Edit19->setText(high.text);
        TransmitterAlarm alarm;
        // Channels go out 1-based: combo index 0 is sent as channel 1.
        alarm.channel = index + 1;
        alarm.low = low.steps;
        alarm.high = high.steps;
        // The alarm is sent as on only when RadioButton5 is checked; with neither switch checked
        // it goes out as off.
        alarm.on = RadioButton5->isChecked();
        return transmitterSetAlarmRequest(context().address(), alarm);
    });
}

void TransmitterPage::clearAlarmSwitch() {
    for (QRadioButton* r : {RadioButton5, RadioButton6}) {
        // In an auto-exclusive group Qt will not uncheck the checked button, so exclusivity is
        // turned off while unchecking and then turned back on.
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
}

void TransmitterPage::Button53Click() {
    start(ModbusOp::ReadAlarm, QStringLiteral("正在读取通道报警参数..."), [this] {
        const int index = resolveAlarmChannel();
        // Neither switch stays selected, so a switch that no answer sets shows as unknown.
        clearAlarmSwitch();
        Edit16->clear();
        Edit19->clear();
        return transmitterReadAlarmRequest(context().address(), index + 1);
    });
}

void TransmitterPage::ComboBox16Change() {
    // Nothing is shown while the context holds no device status.
    if (context().status)
        showStoredAlarm(*context().status);
}

void TransmitterPage::showDeviceStatus(const DeviceStatus& s) {
    showStoredAlarm(s);
}

void TransmitterPage::showStoredAlarm(const DeviceStatus& s) {
    // Only channels from 0 up to decodedChannelCount() - 1 have stored limits; with 4 channels
    // decoded, index 5 clears both boxes.
    const int index = ComboBox16->currentIndex();
    if (index < 0 || index >= s.decodedChannelCount()) {
        // The instrument reported no such channel: there is nothing of its own to start from.
        Edit16->clear();
        Edit19->clear();
        return;
    }
    const ChannelParams& c = s.channels[size_t(index)];
    Edit16->setText(aChannelValueToStr(c.alarmLow, index, s));
    Edit19->setText(aChannelValueToStr(c.alarmHigh, index, s));
    (c.alarmSwitch == 1 ? RadioButton5 : RadioButton6)->setChecked(true);
}

void TransmitterPage::exceptionAnswered(int code) {
    // The transmitter has refused the request: nothing was changed or read, and asking again
    // would be refused again.
    context().answered();
    // The status text is the transmitter's refusal text for the given exception code.
    context().setStatusText(transmitterRefusalText(code));
}

void TransmitterPage::showLiveValues(const LiveValues& v) {
    const DeviceStatus& status = *context().status;
    QString text = QStringLiteral("地     址: ") + QString::number(v.address) + LineEnd;
    text += QStringLiteral("S         N: ") + v.serialNumber + LineEnd;
    // An empty clock text means the transmitter's clock is not a valid date; this path shows a
    // message box and returns without calling answered().
    const std::optional<QString> clock = v.clockText();
    if (!clock) {
        // What is known stays on show; the clock that is no date is named in the box.
        Label39->setText(text);
        showMessage(window(), QStringLiteral("“") + v.rawClockText() + QStringLiteral("”不是有效的日期时间"));
        return;
    }
    text += QStringLiteral("时     间: ") + *clock + QStringLiteral("     ") + LineEnd;
    text += QStringLiteral("通道数: ") + QString::number(v.announcedChannels) + LineEnd;
    // The lines follow the channels actually present in the answer, not announcedChannels, and
    // channel k is formatted with the device status of index k.
    for (int k = 0; k < v.channels.size(); ++k) {
        const LiveChannel& c = v.channels[k];
        // Each channel at its own resolution, as the connect reported it.
        const QString value =
            c.value == NullValue ? QStringLiteral("null") : aChannelValueToStr(c.value, k, status);
        text += QStringLiteral("通道") + QString::number(k + 1) + QStringLiteral("   : ") +
                aKindName(c.kind) + QStringLiteral("  ") + value + QStringLiteral("  ") + aUnitText(c.unit) +
                QStringLiteral("   ") + LineEnd;
    }
    Label39->setText(text);
    context().answered(QStringLiteral("实时数据读取成功"));
}

void TransmitterPage::showParams(const TransmitterParams& p) {
    context().answered(QStringLiteral("记录参数读取成功"));
    Label33->setText(QStringLiteral("记录条数 ") + QString::number(p.recordsTaken) + QStringLiteral("    "));
    Edit14->setText(QString::number(p.capacity));
    // A negative item means the interval matches no combo entry, and the combo keeps the item
    // Button46Click set.
    const int item = transmitterIntervalItem(p.interval);
    if (item >= 0)
        ComboBox14->setCurrentIndex(item);
}

void TransmitterPage::showAlarm(const TransmitterAlarmReading& a) {
    // A channel outside 1 to 8 is reported, and the limit boxes stay as Button53Click cleared
    // them.
    if (!a.channelValid()) {
        context().answered(QStringLiteral("变送器返回的通道号") + QString::number(a.channel) +
                           QStringLiteral("不在1到8之间，报警参数未显示。"));
        return;
    }
    context().answered(QStringLiteral("通道报警参数读取成功"));
    const DeviceStatus& status = *context().status;
    // The answer's channel is 1-based, and the status index is zero-based.
    const int j = a.channel - 1;
    Edit16->setText(aChannelValueToStr(a.low, j, status));
    Edit19->setText(aChannelValueToStr(a.high, j, status));
    (a.on ? RadioButton5 : RadioButton6)->setChecked(true);
}
