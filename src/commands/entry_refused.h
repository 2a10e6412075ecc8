#pragma once

// An operator's entry that a builder refuses: a text with more bytes than its field holds, a
// number that does not fit its field, or typed text that selects no item of a list. Nothing may
// be sent then; the handler catches this and shows message() in one message box.
//
// Entries that are not numbers at all raise ConversionError instead, as everywhere else.

#include <QString>

#include <stdexcept>

enum class EntryField {
    UserName,
    Title,
    Model,
    SerialNumber,
    NewAddress,
    StartMode,
    StopMode,
    StartDelay,
    ServerPort,
    PowerMode,
    HostName,
    CardCount,
    AlarmChannel,
    AlarmSwitch,
    AlarmLow,
    AlarmHigh,
    Phone1,
    Phone2,
    Phone3,
    SmsTitle,
    SlaveCount,
    SlaveStartAddress,
    AlarmInterval,
    WaitTime,
    TransmitterCapacity,
    Address,
    TransmitterChannel,
    PrintCount,
    Interval,
    SerialPort,
};

// The field's name as the operator knows it from its label ("用户名", "端口", …).
QString entryFieldName(EntryField field);

class EntryRefused : public std::runtime_error {
public:
    enum Reason {
        TooLong,         // limit() is the field's width in GBK bytes (the SMS title: in characters)
        OutOfRange,      // the value must lie in lowest() .. limit(), counted in steps of
                         // 10^-decimals() (an alarm limit of 3276.7 at one decimal is 32767)
        NoItem,          // the list's text selects none of its items
        Empty,           // a box that must hold a value is empty
        TooManyDecimals, // more decimals typed than decimals() (the channel's resolution)
    };

    EntryRefused(EntryField field, Reason reason, qint64 limit = 0, qint64 lowest = 0, int decimals = 0);
    // NoItem for a list whose items run from firstItem to lastItem: the message names both.
    EntryRefused(EntryField field, const QString& firstItem, const QString& lastItem);

    EntryField field() const { return m_field; }
    Reason reason() const { return m_reason; }
    qint64 limit() const { return m_limit; }
    qint64 lowest() const { return m_lowest; }
    int decimals() const { return m_decimals; }

    // One line naming the field and its limit, e.g. "用户名过长：最多20个字节（一个汉字占2个字节）".
    // A port out of range reads "数值输入有误！", the text operators already know for it; a range
    // is shown in the operator's units ("-3276.7到3276.7").
    QString message() const;

private:
    EntryField m_field;
    Reason m_reason;
    qint64 m_limit;
    qint64 m_lowest;
    int m_decimals;
    QString m_firstItem;
    QString m_lastItem;
};
