#pragma once

#include "firmware/boot_answer.h"
#include "firmware/transfer_plan.h"
#include "ui/page.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// TabSheet11 "固件升级": the firmware file and the upgrade. While the upgrade runs the boot
// loader's answers arrive here (aBootAnswer) instead of going through the frame logic; the
// transfer runs inside the handling of the boot loader's announcement.
class FirmwarePage : public Page {
    Q_OBJECT
public:
    explicit FirmwarePage(const PageContext& context, QWidget* parent = nullptr);

    // The window's open dialog and the press of Button12 that starts the write-back of the
    // former settings.
    void bindWindow(QFileDialog* openDialog1, std::function<void()> pressButton12);

    void aLabelInit() override;
    void registerResponses() override;

    void Button70Click(); // choose the firmware file
    // Start: the file in Edit41 is read and checked whole, then the instrument restarts into its
    // boot loader. A file that fails is refused with its reason and nothing is sent. This is the
    // click made in code; the operator's click on Button69 also asks before it goes on.
    void Button69Click();
    // The boot branch of the receive path: one burst from the boot loader, decoded.
    void aBootAnswer(const BootAnswer& answer);
    // One transfer of the file checked at the last start; runs when the boot loader has
    // announced itself.
    void aBootOpenFormTxt();

    // The file choice; by default OpenDialog1. Returns the chosen path, empty when cancelled.
    std::function<QString()> chooseFile;
    // The transfer's pauses and the wait after the boot loader's success; tests shorten them.
    TransferPauses pauses;
    int restoreWaitMs = 1000;

    // "v" + version + "，" of the last boot loader that announced itself; kept between upgrades.
    const QString& bootVersionText() const { return m_bootVersionText; }

    QGroupBox* GroupBox26;
    QLabel *Label50, *Label77;
    QLineEdit* Edit41;
    QPushButton *Button70, *Button69;

private:
    // The file as it was read and checked when the upgrade was started: what is sent.
    struct CheckedFirmware {
        QList<QByteArray> lines;
        QString chipMessage; // shown once the boot loader has announced itself; empty: none
    };

    QString chooseWithDialog();
    void startUpgrade(bool operatorClick);
    // Reads the file in Edit41 whole and checks it; a refusal is shown to the operator.
    std::optional<CheckedFirmware> readCheckedFirmware();
    void setProgress(int position, int maximum = -1);

    QFileDialog* m_openDialog1 = nullptr;
    std::function<void()> m_pressButton12;
    QString m_bootVersionText;
    std::optional<CheckedFirmware> m_firmware;
    bool m_transferRunning = false;
    bool m_completed = false;      // the boot loader reported success during this transfer
    bool m_announcedAgain = false; // the boot loader started over while the transfer paused
};
