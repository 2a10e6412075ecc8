/*
 * Builds the help dialog: one selectable label with the program name and version, a short
 * description, how to start the built-in demo instrument, the README path and the licence, plus an
 * OK button that closes it. text() returns the label's text as a single string.
 */
#include "ui/about_box.h"

#include "ui/widget_factory.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Where the package puts the README.
const QString ReadmePath = QStringLiteral("/usr/share/doc/korvel/README.md");

// The package declares the program proprietary and ships no licence file of its own yet.
const QString Licence = QStringLiteral("专有软件（LicenseRef-proprietary），版权归 Korvel 开发者所有");

} // namespace

// The version comes from the KORVEL_VERSION macro, which must be defined at build time.
QString korvelVersion() {
    return QStringLiteral(KORVEL_VERSION);
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("关于 Korvel"));
    // Non-modal: the window's main code shows it with show(), so it stays open beside the window.
    setModal(false);

    m_text = makeLabel(this, "AboutText");
    // The lines are joined with newlines; each empty QString gives a blank line.
    m_text->setText(QStringList{
        QStringLiteral("Korvel ") + korvelVersion(),
        QStringLiteral("通过串口或 TCP 配置现场仪器，下载并查看其历史数据。"),
        QString(),
        QStringLiteral("没有仪器时，可用内置的模拟仪器试用："),
        QStringLiteral("    korvel --demo [仪器]"),
        QStringLiteral("不写仪器时为存有 20 000 条记录的数据记录仪；可选的仪器见 korvel --help。"),
        QString(),
        QStringLiteral("说明文档：") + ReadmePath,
        QStringLiteral("许可：") + Licence,
    }
                        .join(u'\n'));
    // The paths and commands are there to be copied.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
    // The dialog takes exactly the size its layout needs and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString AboutBox::text() const {
    return m_text->text();
}
