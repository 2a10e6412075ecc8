#include "ui/firmware_page.h"

#include "codec/command_frame.h"
#include "firmware/boot_answer.h"
#include "firmware/firmware_text.h"
#include "firmware/transfer_driver.h"
#include "link/link_port.h"
#include "ui/message_box.h"
#include "ui/widget_factory.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QProgressBar>

#include <QTimer>

namespace {

const QString NoFileText = QStringLiteral("请先点“选择固件”选择固件文件，未发送任何数据。");
const QString ConfirmText =
    QStringLiteral("升级将擦除仪器内现有的程序，再写入固件“%1”；原来的设置在升级成功后"
                   "自动写回。升级过程中请勿断开连接，也不要做其他操作。\n\n"
                   "确定开始升级吗？");
const QString UnconfirmedText = QStringLiteral("升级未确认：设备没有按时回答升级成功，未写回原来的信息。"
                                               "请重新连接设备核对固件版本，必要时重新升级");

} // namespace

FirmwarePage::FirmwarePage(const PageContext& context, QWidget* parent)
    : Page(context, "TabSheet11", parent) {
    GroupBox26 = makeGroup(this, "GroupBox26", QStringLiteral("固件升级"));
    Label50 = makeLabel(GroupBox26, "Label50");
    Edit41 = makeEdit(GroupBox26, "Edit41");
    Button70 = makeButton(GroupBox26, "Button70", QStringLiteral("选择固件"));
    Button69 = makeButton(GroupBox26, "Button69", QStringLiteral("开始 "));
    Label77 = makeLabel(GroupBox26, "Label77");
    Label77->setWordWrap(true);
    {
        auto* g = new QGridLayout(GroupBox26);
        g->addWidget(Label50, 0, 0, 1, 2);
        g->addWidget(Edit41, 1, 0);
        g->addWidget(Button70, 1, 1);
        g->addWidget(Button69, 2, 1);
        g->addWidget(Label77, 3, 0, 1, 2);
        g->setRowStretch(4, 1);
        g->setColumnStretch(0, 1);
    }
    auto* h = new QHBoxLayout(this);
    h->addWidget(GroupBox26, 2);
    h->addStretch(1);
    connect(Button70, &QPushButton::clicked, this, &FirmwarePage::Button70Click);
    // Only the operator's own click asks before the instrument's program is erased.
    connect(Button69, &QPushButton::clicked, this, [this] { startUpgrade(true); });
}

void FirmwarePage::bindWindow(QFileDialog* openDialog1, std::function<void()> pressButton12) {
    m_openDialog1 = openDialog1;
    m_pressButton12 = std::move(pressButton12);
}

void FirmwarePage::aLabelInit() {
    Label50->setText(QStringLiteral("注意：设备固件版本需带【S】           "));
    Label77->setText(QStringLiteral("升级步骤：\n"
                                    "1. 勾选“固定串口”，选择串口，连接设备；\n"
                                    "2. 打开本页；\n"
                                    "3. 点“选择固件”选择固件文件，再点“开始”；\n"
                                    "4. 等待程序自动设置回原来的信息。\n"
                                    "升级失败且设备屏幕不亮时，请重新升级；"
                                    "点“开始”后没有反应时，请手动复位设备。"));
}

void FirmwarePage::registerResponses() {
    context().link->registerHandler<BootAnswer>(Expect::boot(), decodeBootAnswer,
                                                [this](const BootAnswer& a) {
                                                    aBootAnswer(a);
                                                    return HandlerStep{};
                                                });
}

QString FirmwarePage::chooseWithDialog() {
    if (!m_openDialog1 || m_openDialog1->exec() != QDialog::Accepted)
        return {};
    const QStringList files = m_openDialog1->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

void FirmwarePage::Button70Click() {
    if (m_openDialog1)
        m_openDialog1->setNameFilter(QStringLiteral("文本文件(*.txt)"));
    const QString path = chooseFile ? chooseFile() : chooseWithDialog();
    if (!path.isEmpty())
        Edit41->setText(path);
}

void FirmwarePage::Button69Click() {
    startUpgrade(false);
}

void FirmwarePage::startUpgrade(bool operatorClick) {
    // A restart request in the middle of the transfer would be written into the flash.
    if (m_transferRunning) {
        context().setStatusText(upgradeBusyText());
        return;
    }
    // The restart request goes to the address the box shows, and never into a download's line.
    if (context().refusedWhileDownloading() || !context().resolveAddress())
        return;
    // Once the boot loader runs, the instrument has no firmware left to go back to: a file that
    // cannot be sent whole is refused while the instrument still runs its own.
    std::optional<CheckedFirmware> firmware = readCheckedFirmware();
    if (!firmware)
        return;
    if (operatorClick &&
        !context().confirmed(ConfirmText.arg(QFileInfo(Edit41->text().trimmed()).fileName())))
        return;
    // The question runs the event loop: a boot loader that announced itself meanwhile has had
    // its transfer.
    if (m_transferRunning) {
        context().setStatusText(upgradeBusyText());
        return;
    }
    m_firmware = std::move(firmware);
    LinkPort& link = *context().link;
    link.stopResponseTimer();
    context().setStatusText(BootText::Waiting);
    link.bootStep(BootStep::RestartSent);
    link.sendRaw(buildCommandFrame(context().address(), Cmd::StartUpgradePiece));
}

std::optional<FirmwarePage::CheckedFirmware> FirmwarePage::readCheckedFirmware() {
    const QString path = Edit41->text().trimmed();
    if (path.isEmpty()) {
        context().setStatusText(NoFileText);
        return std::nullopt;
    }
    // The file is read once, whole: what is checked is what is sent.
    QFile file(path);
    bool readable = file.open(QIODevice::ReadOnly);
    if (readable && file.size() > MaxFirmwareFileBytes) {
        context().setStatusText(
            QStringLiteral("固件文件过大，不是本设备的固件，未发送任何数据，请重新选择固件！"));
        return std::nullopt;
    }
    QByteArray content;
    if (readable) {
        content = file.readAll();
        readable = file.error() == QFileDevice::NoError;
    }
    if (!readable) {
        showMessage(window(), QStringLiteral("无法读取固件文件“") + file.fileName() + QStringLiteral("”：") +
                                  file.errorString() + QStringLiteral("，未发送任何数据。"));
        return std::nullopt;
    }
    CheckedFirmware firmware;
    firmware.lines = firmwareLines(content);
    const ChipCheck chip = checkChip(quint8(context().status ? context().status->featureFlags : 0),
                                     firmware.lines.isEmpty() ? QByteArray() : firmware.lines.first());
    if (!chip.accepted) {
        context().setStatusText(chip.message);
        return std::nullopt;
    }
    // Erasing and then stopping at a bad line would leave the instrument without firmware.
    if (const auto error = checkFirmwareLines(firmware.lines)) {
        context().setStatusText(error->text);
        return std::nullopt;
    }
    firmware.chipMessage = chip.message;
    return firmware;
}

void FirmwarePage::aBootAnswer(const BootAnswer& answer) {
    LinkPort& link = *context().link;
    switch (answer.kind) {
    case BootAnswer::Kind::Announced:
        m_bootVersionText = ::bootVersionText(answer.version);
        context().setStatusText(m_bootVersionText + BootText::Announced);
        link.bootStep(BootStep::Announced);
        // Started over while the transfer pauses: that transfer stops before its next send
        // rather than a second one running inside it with both byte streams interleaved.
        if (m_transferRunning) {
            m_announcedAgain = true;
            return;
        }
        aBootOpenFormTxt();
        link.bootStep(BootStep::None);
        return;
    case BootAnswer::Kind::Erased:
        context().setStatusText(m_bootVersionText + BootText::Erased);
        link.bootStep(BootStep::Erased);
        return;
    case BootAnswer::Kind::AddressTaken:
        context().setStatusText(m_bootVersionText + BootText::AddressTaken);
        link.bootStep(BootStep::AddressTaken);
        return;
    case BootAnswer::Kind::BlockWritten:
        context().setStatusText(m_bootVersionText + BootText::BlockWritten);
        link.bootStep(BootStep::BlockWritten);
        return;
    case BootAnswer::Kind::Completed:
        context().setStatusText(m_bootVersionText + BootText::Completed);
        link.bootStep(BootStep::None);
        link.setRestoreAfterUpgrade(true);
        m_completed = true;
        // The instrument starts its new firmware meanwhile; the write-back begins once it has
        // had the time, with the window alive in between.
        if (m_pressButton12)
            QTimer::singleShot(restoreWaitMs, this, [this] { m_pressButton12(); });
        return;
    case BootAnswer::Kind::Other:
        return;
    }
}

void FirmwarePage::setProgress(int position, int maximum) {
    for (QProgressBar* bar : {context().exchangeProgress, context().workProgress}) {
        if (!bar)
            continue;
        if (maximum >= 0)
            bar->setRange(0, maximum);
        bar->setValue(position);
    }
}

void FirmwarePage::aBootOpenFormTxt() {
    // Only a start whose file passed its checks puts the link into boot mode; without one
    // nothing may be erased.
    if (!m_firmware) {
        context().setStatusText(NoFileText);
        return;
    }
    const QList<QByteArray> lines = m_firmware->lines;
    setProgress(0, int(lines.size()));
    if (!m_firmware->chipMessage.isEmpty())
        context().setStatusText(m_firmware->chipMessage);

    LinkPort& link = *context().link;
    TransferHooks hooks;
    hooks.status = [this](const QString& text) { context().setStatusText(text); };
    hooks.progress = [this](int position) { setProgress(position); };
    hooks.interrupted = [this, &link] {
        return m_announcedAgain || link.currentBootStep() == BootStep::None;
    };
    m_transferRunning = true;
    m_completed = false;
    m_announcedAgain = false;
    const TransferEnd end = runTransferPlan(transferPlan(lines, pauses), link, hooks);
    m_transferRunning = false;
    if (end == TransferEnd::Interrupted && m_announcedAgain)
        context().setStatusText(QString::number(int(link.currentBootStep())));
    // "升级结束..." alone would read as success although the boot loader never said so.
    if (end == TransferEnd::Completed && !m_completed)
        context().setStatusText(m_bootVersionText + UnconfirmedText);
}
