#pragma once

#include "ui/page.h"

#include <QByteArrayView>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// TabSheet4 "短信操作": phone numbers, SMS title, SMS host, serial monitor, sound-light test.
class SmsPage : public Page {
    Q_OBJECT
public:
    explicit SmsPage(const PageContext& context, QWidget* parent = nullptr);

    void aMemoInit() override;
    void aEditInit() override;
    void aLabelInit() override;
    void registerResponses() override;

    // Empties the four SMS-host fields before a new instrument's status is shown.
    void aLinkedIni();

    void Button7Click(); // read the phone numbers
    void Button8Click(); // write them
    // Writes this SMS title (Edit21's, or that of the copy on the transmitter page).
    void aSmsTitleSet(const QString& title);
    // Reads the SMS title into Edit21 and tells smsTitleShown.
    void aSmsTitleRead();
    void Button57Click();
    void Button58Click() { aSmsTitleRead(); }
    void Button25Click(); // read the SMS host settings
    void Button26Click(); // write them
    // The sound-and-light test: raw strings straight onto the serial line, nothing waited for.
    void Button54Click(); // alarm on
    void Button55Click(); // alarm off
    void Button56Click(); // test SMS of Memo7 to Edit20

    // The serial monitor. With CheckBox7 clear it asks the instrument to open or close its
    // monitor output, whose text the link then shows in Memo2; with CheckBox7 ticked it only
    // listens on the port: the link shows every burst in Memo2 as hex, and the broadcast frames
    // among them are decoded into Memo7.
    void Button22Click(); // open
    void Button23Click(); // close
    void Button24Click(); // empties Memo2
    void Button71Click(); // empties Memo7

    // Lines Memo2 and Memo7 keep: a monitor left open for hours must not fill memory.
    static constexpr int MonitorLines = 2000;

    // The count the last phone write sent.
    int phoneCount() const { return m_phoneCount; }

    QGroupBox* GroupBox3;
    QLabel *Label4, *Label5, *Label6, *Label53;
    QLineEdit *Edit2, *Edit4, *Edit5, *Edit21;
    QPushButton *Button7, *Button8, *Button58, *Button57;

    QGroupBox* GroupBox11;
    QLabel *Label26, *Label27, *Label29, *Label73, *Label72, *Label74;
    QLineEdit *Edit36, *Edit37, *Edit38, *Edit39;
    QPushButton *Button25, *Button26;

    QGroupBox* GroupBox12;
    QPlainTextEdit* Memo2;
    QPushButton *Button22, *Button23, *Button24;
    QCheckBox* CheckBox7;

    QGroupBox* GroupBox21;
    QPlainTextEdit* Memo7;
    QLabel *Label48, *Label49;
    QLineEdit* Edit20;
    QPushButton *Button54, *Button55, *Button56, *Button71;

private:
    // A command that, once its entries are accepted, also ends the monitor's hold on time-outs.
    bool sendClearingMonitor(const QString& waitingText, const std::function<HexText()>& build);
    void writeToSerialPort(const QByteArray& bytes);
    // Text mode: the 0x91 command, sent once and never waited for.
    void switchInstrumentMonitor(bool open, const QString& waitingText);
    // Hex mode: one broadcast frame's line into Memo7.
    void aComRecFx(QByteArrayView burst);

    int m_phoneCount = 0;

signals:
    // The SMS title read from the instrument (empty while a read runs), for the copy of the title
    // box on the transmitter page.
    void smsTitleShown(const QString& title);
};
