/*
 * Builds and runs the GPRS page: the TCP switches and terminal on the left, the instrument's GPRS
 * parameter box on the right. Button35 blanks the fields and sends a read frame. The read handler
 * registered in registerResponses fills this page and the terminal's matching fields through
 * showGprsSettings, then continues the auto-read chain. Button34 gathers the fields into a
 * GprsSettingsEntry and sends a set frame, whose acknowledgement only reports success. The link
 * can also call both button handlers as follow-ups, so they act on whatever the page shows at that
 * moment.
 */
#include "ui/gprs_page.h"

#include "codec/command_frame.h"
#include "commands/command_answers.h"
#include "commands/command_tables.h"
#include "commands/gprs_settings.h"
#include "link/link_port.h"
#include "ui/combo_entry.h"
#include "ui/tcp_terminal.h"
#include "ui/widget_factory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

GprsPage::GprsPage(const PageContext& context, QWidget* parent) : Page(context, "TabSheet8", parent) {
    CheckBox3 = makeCheck(this, "CheckBox3", QStringLiteral("TCP/IP通讯         "));
    CheckBox5 = makeCheck(this, "CheckBox5", QStringLiteral("服务器模式"));
    // CheckBox5 has to exist before this line because the terminal is given it.
    terminal = new TcpTerminal(context, this, CheckBox5);

    GroupBox14 = makeGroup(this, "GroupBox14", QStringLiteral("GPRS仪器参数"));
    RadioButton3 = makeRadio(GroupBox14, "RadioButton3", QStringLiteral("发送到 IP 地址        "));
    IPEdit3 = makeIpEdit(GroupBox14, "IPEdit3", QStringLiteral("0.0.0.0"));
    RadioButton4 = makeRadio(GroupBox14, "RadioButton4", QStringLiteral("发送到域名地址      "));
    Edit18 = makeEdit(GroupBox14, "Edit18");
    keepRoomFor(Edit18, defaultServerHostName());
    Label34 = makeLabel(GroupBox14, "Label34");
    Edit17 = makeEdit(GroupBox14, "Edit17", QStringLiteral("8001"));
    Label36 = makeLabel(GroupBox14, "Label36");
    ComboBox13 = makeCombo(GroupBox14, "ComboBox13", true);
    Label76 = makeLabel(GroupBox14, "Label76");
    ComboBox12 = makeCombo(GroupBox14, "ComboBox12", true);
    Label59 = makeLabel(GroupBox14, "Label59");
    ComboBox17 = makeCombo(GroupBox14, "ComboBox17");
    Label64 = makeLabel(GroupBox14, "Label64");
    ComboBox20 = makeCombo(GroupBox14, "ComboBox20");
    Button35 = makeButton(GroupBox14, "Button35", QStringLiteral("读取"));
    Button34 = makeButton(GroupBox14, "Button34", QStringLiteral("确定"));
    Label78 = makeLabel(GroupBox14, "Label78");
    RadioButton3->setChecked(true);
    {
        auto* g = new QGridLayout(GroupBox14);
        // Each pair fills one grid row, with the label or radio button in column 0 and its field
        // in column 1. The eight pairs take rows 0 to 7, so the note goes in row 8.
        const std::pair<QWidget*, QWidget*> rows[] = {
            {RadioButton3, IPEdit3}, {RadioButton4, Edit18}, {Label34, Edit17},     {Label36, ComboBox13},
            {Label76, ComboBox12},   {Label59, ComboBox17},  {Label64, ComboBox20}, {Button35, Button34}};
        int r = 0;
        for (const auto& [a, b] : rows) {
            g->addWidget(a, r, 0);
            g->addWidget(b, r++, 1);
        }
        // The note spans both columns, and its row takes the spare height so the parameter rows
        // stay packed at the top.
        g->addWidget(Label78, r, 0, 1, 2);
        g->setRowStretch(r, 1);
    }

    auto* columns = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* switches = new QGridLayout;
    switches->addWidget(CheckBox3, 0, 0);
    switches->addWidget(CheckBox5, 0, 1);
    switches->addWidget(terminal->Label51, 1, 0);
    switches->addWidget(terminal->Label31, 1, 1);
    left->addLayout(switches);
    left->addWidget(terminal->GroupBox13, 1);
    columns->addLayout(left, 1);
    columns->addWidget(terminal->GroupBox19, 1);
    columns->addWidget(GroupBox14, 1);

    connect(Button35, &QPushButton::clicked, this, &GprsPage::Button35Click);
    connect(Button34, &QPushButton::clicked, this, &GprsPage::Button34Click);
}

void GprsPage::aComboboxInit() {
    // Each list ends in a blank item: a read selects it first, so fields stay blank without an answer.
    fillCombo(ComboBox12, gprsUploadIntervals().texts() << QString(), 9);
    fillCombo(ComboBox13, gprsRecordIntervals().texts() << QString(), 1);
    fillCombo(ComboBox17, gprsPowerModes().texts() << QString(), 0);
    fillCombo(ComboBox20, gprsPrintCounts().texts() << QString(), 0);
}

// Blanks every field before the request goes out, so a read that gets no answer leaves nothing
// from an earlier read on view.
void GprsPage::Button35Click() {
    IPEdit3->setText(QStringLiteral("0.0.0.0"));
    Edit17->clear();
    Edit18->clear();
    for (QComboBox* box : {ComboBox13, ComboBox12, ComboBox17, ComboBox20})
        box->setCurrentIndex(box->count() - 1);
    // showGprsSettings may have written an out-of-list print count into the last item, so that
    // text is cleared as well.
    ComboBox20->setItemText(ComboBox20->count() - 1, QString());
    // The builder runs inside send, so the address is the one current when the frame is built.
    context().send(QStringLiteral("正在读取GPRS参数，请等待..."),
                   [this] { return buildReadGprs(context().address()); });
}

void GprsPage::Button34Click() {
    GprsSettingsEntry e;
    e.ipAddress = IPEdit3->text();
    e.port = Edit17->text();
    // ComboBox13 and ComboBox12 are editable. Typed text that matches no item gives index -1 here,
    // not a list position.
    e.recordIntervalIndex = ComboBox13->findText(ComboBox13->currentText(), Qt::MatchExactly);
    e.uploadIntervalIndex = ComboBox12->findText(ComboBox12->currentText(), Qt::MatchExactly);
    e.toHostName = RadioButton4->isChecked();
    e.hostName = Edit18->text();
    // The lambda captures e by reference and fills the two remaining fields. The host-name box is
    // rewritten only when send reports true.
    if (context().send(QStringLiteral("正在设置GPRS参数，请等待..."), [&] {
            // What the boxes show, typed or chosen, at the moment the frame is built.
            e.powerModeIndex = resolveComboEntry(ComboBox17, EntryField::PowerMode);
            e.printCountIndex = resolveComboEntry(ComboBox20, EntryField::PrintCount);
            // The shown text is taken from the resolved item, so an out-of-list count written into
            // the last item travels with the entry.
            e.printCountShown = ComboBox20->itemText(e.printCountIndex);
            return buildSetGprs(context().address(), e);
        }))
        Edit18->setText(gprsHostNameText(e.hostName));
}

void GprsPage::showGprsSettings(const GprsSettings& g) {
    const QString ip = g.ipText();
    IPEdit3->setText(ip);
    terminal->IPEdit2->setText(ip);
    const QString port = QString::number(g.port);
    // One port value fills three boxes: this page's port box and two port boxes of the terminal.
    for (QLineEdit* e : {Edit17, terminal->Edit15, terminal->Edit1})
        e->setText(port);
    Edit18->setText(g.hostName);
    terminal->Edit28->setText(g.hostName);
    (g.toHostName() ? RadioButton4 : RadioButton3)->setChecked(true);
    (g.toHostName() ? terminal->RadioButton2 : terminal->RadioButton1)->setChecked(true);
    // Values outside the lists: the interval stays as it is, the upload interval goes blank,
    // the print count is shown as a number.
    const int interval = gprsRecordIntervals().indexOfValue(g.recordIntervalSeconds);
    if (interval >= 0)
        ComboBox13->setCurrentIndex(interval);
    // GprsPowerSaving serves both as the decoded mode and as its item index. Any other mode
    // selects the first item.
    ComboBox17->setCurrentIndex(g.powerMode == GprsPowerSaving ? GprsPowerSaving : 0);
    const int upload = gprsUploadIntervals().indexOfValue(g.uploadIntervalMinutes);
    // An upload interval missing from the list selects the blank last item. For example, with
    // eight intervals plus the blank, that is index 8.
    ComboBox12->setCurrentIndex(upload >= 0 ? upload : ComboBox12->count() - 1);
    const int print = gprsPrintCounts().indexOfValue(g.printCount);
    // The list takes no typed text, so a count outside it is shown in the blank last item.
    if (print >= 0) {
        ComboBox20->setCurrentIndex(print);
    } else {
        ComboBox20->setItemText(ComboBox20->count() - 1, QString::number(g.printCount));
        ComboBox20->setCurrentIndex(ComboBox20->count() - 1);
    }
}

void GprsPage::registerResponses() {
    LinkPort& link = *context().link;
    // Order in this handler: the pending request is marked answered, the page is filled, and the
    // next chain step is computed from the auto-read chain and the GPRS model. The success text is
    // set last, and the step is returned to the link.
    link.registerHandler<GprsSettings>(Cmd::ReadGprs, decodeGprsSettings, [this](const GprsSettings& g) {
        context().answered();
        showGprsSettings(g);
        const HandlerStep step =
            chainStep(afterGprsRead(context().link->autoReadChain(), context().gprsModel()));
        context().setStatusText(QStringLiteral("成功读取GPRS参数"));
        return step;
    });
    // A set has nothing to show, so the acknowledgement only reports success and returns an empty
    // step.
    link.registerHandler<Acknowledgement>(Cmd::SetGprs, decodeAcknowledgement,
                                          [this](const Acknowledgement&) {
                                              context().answered(QStringLiteral("成功设置GPRS参数"));
                                              return HandlerStep{};
                                          });
    // Follow-ups reuse the button handlers. A follow-up write therefore sends what the page's
    // boxes hold when it runs.
    link.registerFollowUp(FollowReadGprs, [this] { Button35Click(); });
    link.registerFollowUp(FollowWriteGprs, [this] { Button34Click(); });
}

// The memo belongs to the terminal, so the start-up call is passed on to it.
void GprsPage::aMemoInit() {
    terminal->aMemoInit();
}

void GprsPage::aLabelInit() {
    // The terminal's labels are set first, then this page's own labels and note.
    terminal->aLabelInit();
    Label34->setText(QStringLiteral("  端       口     "));
    Label36->setText(QStringLiteral("记录间隔    "));
    Label76->setText(QStringLiteral("上传间隔    "));
    Label59->setText(QStringLiteral("电源模式  "));
    Label64->setText(QStringLiteral("打印条数      "));
    Label78->setText(
        QStringLiteral("注意：默认配置下仪器按以下规则工作。\n"
                       "1. 记录间隔不大于1分钟时，打印间隔固定为5分钟；\n"
                       "2. 记录间隔大于2分钟时，超出报警限后每2分钟记录一次，恢复正常后回到原记录间隔；\n"
                       "3. 打印的数据须在已记录的历史数据范围内；\n"
                       "4. 固件版本低于129的仪器不支持上传间隔和打印条数的设置。"));
    // The note wraps across the box, which is never narrower than its address row: at that width
    // it keeps room for all its lines, however small the window.
    keepWrappedLines(Label78, RadioButton3->sizeHint().width() + IPEdit3->minimumWidth());
}

// This page's switches need no start-up values here, so only the terminal's checkboxes are set up.
void GprsPage::aCheckboxInit() {
    terminal->aCheckboxInit();
}
