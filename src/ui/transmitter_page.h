#pragma once

#include "link/expect.h"
#include "link/follow_up.h"
#include "transmitter/transmitter_responses.h"
#include "ui/page.h"

#include <QByteArrayView>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// TabSheet9 "变送器": transmitter recording, alarm, SMS title and live values. Transmitters
// speak Modbus RTU: each operation registers the decoder and the handler of its answer, and the
// link routes an answer by the operation its request named.
class TransmitterPage : public Page {
    Q_OBJECT
public:
    explicit TransmitterPage(const PageContext& context, QWidget* parent = nullptr);

    void aComboboxInit() override;
    void aLabelInit() override;
    void registerResponses() override;

    // After a connect: the alarm group starts from what the instrument holds for its channel.
    void showDeviceStatus(const DeviceStatus& s);

    // The operator's clicks on the buttons that restart the recording or erase the records ask
    // first; a click made in code runs the action without asking.
    void Button46Click(); // read the record parameters
    void Button47Click(); // set the capacity, when the operator agrees
    void Button48Click(); // set the interval, when the operator agrees
    void Button49Click(); // clear the records, when the operator agrees
    void setCapacity();
    void setInterval();
    void clearRecords();
    void Button50Click(); // set the clock from the PC's
    void Button51Click(); // read the live values
    void Button52Click(); // set a channel's alarm
    void Button53Click(); // read a channel's alarm
    // Another alarm channel chosen: its limits and switch from the last connect.
    void ComboBox16Change();

    QGroupBox* GroupBox15;
    QPushButton *Button46, *Button50, *Button49, *Button48, *Button47;
    QLabel *Label33, *Label38, *Label37, *Label52;
    QComboBox* ComboBox14;
    QLineEdit* Edit14;

    QGroupBox* GroupBox18;
    QComboBox* ComboBox16;
    QRadioButton *RadioButton5, *RadioButton6;
    QLabel *Label46, *Label47, *Label75;
    QLineEdit *Edit16, *Edit19, *Edit40;
    QPushButton *Button53, *Button52, *Button27, *Button68;

    QGroupBox* GroupBox20;
    QPushButton* Button51;
    QLabel* Label39;

private:
    // The operation is named before the request is built: an entry that does not convert sends
    // nothing, and the operation stays named.
    void start(ModbusOp op, const QString& waitingText, const std::function<HexText()>& build);
    // Registers op's answer: a refusal goes to exceptionAnswered, anything else is decoded
    // and handled.
    template <class T>
    void on(ModbusOp op, T (*decode)(QByteArrayView), std::function<HandlerStep(const T&)> handle);
    void showLiveValues(const LiveValues& v);
    void showParams(const TransmitterParams& p);
    void showAlarm(const TransmitterAlarmReading& a);
    void showStoredAlarm(const DeviceStatus& s);
    void clearAlarmSwitch();
    // The channel ComboBox16's text names; EntryRefused when it names none.
    int resolveAlarmChannel();
    void exceptionAnswered(int code);
};
