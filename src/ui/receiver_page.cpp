/*
 * Builds the receiver tab: one group holding a card-count field, two minute lists, a frequency
 * list and four buttons, filled by the window's start-up fill steps. Each button hands a frame
 * builder to PageContext::send, and registerResponses installs the link handlers that decode the
 * answers and write them back into these same widgets. A parameter write is always followed by a
 * read: its acknowledgement handler calls Button62Click, which blanks the fields and sends the
 * read whose answer refills them.
 */
#include "ui/receiver_page.h"

#include "codec/command_frame.h"
#include "commands/command_answers.h"
#include "commands/receiver_commands.h"
#include "link/link_port.h"

#include "ui/widget_factory.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Every widget is a child of GroupBox27, so the grid below can place them all; the page itself
// holds only the group and a stretch.
ReceiverPage::ReceiverPage(const PageContext& context, QWidget* parent) : Page(context, "TabSheet7", parent) {
    GroupBox27 = makeGroup(this, "GroupBox27", QStringLiteral("接收机"));
    Label81 = makeLabel(GroupBox27, "Label81");
    Label79 = makeLabel(GroupBox27, "Label79");
    Edit31 = makeEdit(GroupBox27, "Edit31");
    Label80 = makeLabel(GroupBox27, "Label80");
    ComboBox21 = makeCombo(GroupBox27, "ComboBox21", true);
    Label82 = makeLabel(GroupBox27, "Label82");
    ComboBox22 = makeCombo(GroupBox27, "ComboBox22", true);
    Label83 = makeLabel(GroupBox27, "Label83");
    Button62 = makeButton(GroupBox27, "Button62", QStringLiteral("读取"));
    Button61 = makeButton(GroupBox27, "Button61", QStringLiteral("确定"));
    ComboBox11 = makeCombo(GroupBox27, "ComboBox11", true);
    Button74 = makeButton(GroupBox27, "Button74", QStringLiteral("确定"));
    Button73 = makeButton(GroupBox27, "Button73", QStringLiteral("配对"));
    Label62 = makeLabel(GroupBox27, "Label62");
    {
        // Column 0 holds the captions and columns 1 to 2 the fields; rows 0 and 4 are full-width
        // notes, and the stretch on row 9 keeps rows 0 to 8 packed at the top.
        auto* g = new QGridLayout(GroupBox27);
        g->addWidget(Label81, 0, 0, 1, 3);
        g->addWidget(Label79, 1, 0);
        g->addWidget(Edit31, 1, 1, 1, 2);
        g->addWidget(Label80, 2, 0);
        g->addWidget(ComboBox21, 2, 1, 1, 2);
        g->addWidget(Label82, 3, 0);
        g->addWidget(ComboBox22, 3, 1, 1, 2);
        g->addWidget(Label83, 4, 0, 1, 3);
        g->addWidget(Button62, 5, 1);
        g->addWidget(Button61, 5, 2);
        g->addWidget(ComboBox11, 6, 0, 1, 2);
        g->addWidget(Button74, 6, 2);
        g->addWidget(Button73, 7, 2);
        g->addWidget(Label62, 8, 0, 1, 3);
        g->setRowStretch(9, 1);
    }
    connect(Button74, &QPushButton::clicked, this, &ReceiverPage::Button74Click);
    connect(Button73, &QPushButton::clicked, this, &ReceiverPage::Button73Click);
    connect(Button61, &QPushButton::clicked, this, &ReceiverPage::Button61Click);
    connect(Button62, &QPushButton::clicked, this, &ReceiverPage::Button62Click);
    // The stretch of 2 takes the spare width, so the group stays at its natural width on the left.
    auto* h = new QHBoxLayout(this);
    h->addWidget(GroupBox27);
    h->addStretch(2);
}

void ReceiverPage::aComboboxInit() {
    // Item k shows frequency k+1, and buildSetFrequency is given the item index: "频率3" is sent as
    // 2.
    QStringList frequencies;
    for (int f = 1; f <= 8; ++f)
        frequencies << QStringLiteral("频率") + QString::number(f);
    // Each list gets an extra empty last item. selectMinutes shows unlisted values there and
    // Button62Click blanks it before a read.
    fillCombo(ComboBox11, frequencies << QString(), 8);
    fillCombo(ComboBox21, receiverIntervals().texts() << QString(), 14);
    fillCombo(ComboBox22, cardTimeouts().texts() << QString(), 10);
}

void ReceiverPage::aEditInit() {
    Edit31->clear();
}

void ReceiverPage::aLabelInit() {
    Label81->setText(QStringLiteral("记录容量       "));
    Label79->setText(QStringLiteral("卡片数量           "));
    Label80->setText(QStringLiteral("记录间隔         "));
    Label82->setText(QStringLiteral("超时时间        "));
    Label83->setText(QStringLiteral("注意：设置后，记录自动重启。                   "));
    Label62->setText(QStringLiteral("卡片进入HHHH后，点配对          "));
    // The pairing hint is the only note drawn in blue.
    setTextColor(Label62, Qt::blue);
}

void ReceiverPage::Button74Click() {
    // The builder runs inside send after the address box has been resolved, so context().address()
    // reads the resolved item.
    context().send(QStringLiteral("正在设置频率"),
                   [this] { return buildSetFrequency(context().address(), ComboBox11->currentIndex()); });
}

void ReceiverPage::Button73Click() {
    context().send(QStringLiteral("正在同步卡片"), [this] { return buildPairCards(context().address()); });
}

void ReceiverPage::Button61Click() {
    context().link->closeMonitor();
    // The entry is copied from the widgets before sending. The by-reference capture below is sound
    // because send runs the builder before it returns, as its false result for a refused entry
    // shows.
    const ReceiverParamsEntry entry{Edit31->text(), ComboBox21->currentIndex(), ComboBox22->currentIndex()};
    context().send(QStringLiteral("正在设置接收机参数..."),
                   [&] { return buildReceiverParams(context().address(), entry); });
}

void ReceiverPage::Button62Click() {
    context().link->closeMonitor();
    // The fields are emptied before the request goes out, so they show nothing until a read answer
    // arrives rather than values left from earlier.
    Label81->setText(QStringLiteral("记录容量：      "));
    Edit31->clear();
    // Both minute boxes get their last item blanked and selected, which clears any unlisted value
    // that an earlier answer wrote there.
    for (QComboBox* box : {ComboBox21, ComboBox22}) {
        box->setItemText(box->count() - 1, QString());
        box->setCurrentIndex(box->count() - 1);
    }
    context().send(QStringLiteral("正在读取接收机参数，请等待..."),
                   [this] { return buildReadReceiverParams(context().address()); });
}

namespace {

// A value outside the list is shown as the number it is, in the blank last item: the boxes are
// fixed lists, and that item sends the default again, as an unlisted value always has.
void selectMinutes(QComboBox* box, const ValueTable& table, int minutes) {
    // indexOfValue gives -1 for a value the table does not list.
    const int item = table.indexOfValue(minutes);
    if (item >= 0) {
        box->setCurrentIndex(item);
    } else {
        // For example, 7 minutes missing from the table turns the last item's text into "7" and
        // selects it.
        box->setItemText(box->count() - 1, QString::number(minutes));
        box->setCurrentIndex(box->count() - 1);
    }
}

} // namespace

void ReceiverPage::registerResponses() {
    LinkPort& link = *context().link;
    const PageContext* c = &context();
    // These two answers carry nothing to show beyond their status text.
    c->registerAnswerText(Cmd::SetReceiverFrequency, QStringLiteral("频率设置完成"));
    c->registerAnswerText(Cmd::PairCards, QStringLiteral("配对中......"));
    // The write is read back at once. On the serial line the link closes the port right after
    // this answer, so the read is answered only after its resend has opened the port again.
    link.registerHandler<Acknowledgement>(Cmd::SetReceiverParams, decodeAcknowledgement,
                                          [this](const Acknowledgement&) {
                                              context().answered(QStringLiteral("接收机参数设置完成"));
                                              // The read back goes through send like an operator's
                                              // click, so it is refused in the same way if a
                                              // history download has started meanwhile.
                                              Button62Click();
                                              return HandlerStep{};
                                          });
    link.registerHandler<ReceiverParams>(
        Cmd::ReadReceiverParams, decodeReceiverParams, [this](const ReceiverParams& p) {
            // Only the progress bar is finished here. The status line is set last, once every
            // field has been filled.
            context().answered();
            // The card count replaces the blank that Button62Click left in Edit31.
            Edit31->setText(QString::number(p.cards));
            selectMinutes(ComboBox21, receiverIntervals(), p.intervalMinutes);
            selectMinutes(ComboBox22, cardTimeouts(), p.timeoutMinutes);
            // The capacity number is appended to the caption itself, since there is no separate
            // field for it.
            Label81->setText(QStringLiteral("记录容量：") + QString::number(p.capacity) +
                             QStringLiteral("      "));
            context().setStatusText(QStringLiteral("成功读取接收机参数"));
            return HandlerStep{};
        });
}
