/*
 * Builds the Chinese message for a refused entry. describe picks the wording from the reason and,
 * for some fields, from the field itself, and fills in the field's label and limits. The
 * constructor stores that text as what() and keeps every input. message() builds the text again
 * and, for a NoItem whose list is known, adds the first and last items.
 */
#include "commands/entry_refused.h"

// Each of the 30 EntryField values has a case, so the empty string after the switch is returned
// only for a value outside the enum.
QString entryFieldName(EntryField field) {
    switch (field) {
    case EntryField::UserName:
        return QStringLiteral("用户名");
    case EntryField::Title:
        return QStringLiteral("标题");
    case EntryField::Model:
        return QStringLiteral("型号");
    case EntryField::SerialNumber:
        return QStringLiteral("SN号");
    case EntryField::NewAddress:
        return QStringLiteral("新地址");
    case EntryField::StartMode:
        return QStringLiteral("启动方式");
    case EntryField::StopMode:
        return QStringLiteral("停止方式");
    case EntryField::StartDelay:
        return QStringLiteral("手动启动延时时间");
    case EntryField::ServerPort:
        return QStringLiteral("端口");
    case EntryField::PowerMode:
        return QStringLiteral("电源模式");
    case EntryField::HostName:
        return QStringLiteral("域名地址");
    case EntryField::CardCount:
        return QStringLiteral("卡片数量");
    case EntryField::AlarmChannel:
        return QStringLiteral("报警通道");
    case EntryField::AlarmSwitch:
        return QStringLiteral("报警开关");
    case EntryField::AlarmLow:
        return QStringLiteral("报警下限");
    case EntryField::AlarmHigh:
        return QStringLiteral("报警上限");
    case EntryField::Phone1:
        return QStringLiteral("手机号码1");
    case EntryField::Phone2:
        return QStringLiteral("手机号码2");
    case EntryField::Phone3:
        return QStringLiteral("手机号码3");
    case EntryField::SmsTitle:
        return QStringLiteral("短信标题");
    case EntryField::SlaveCount:
        return QStringLiteral("从机数量");
    case EntryField::SlaveStartAddress:
        return QStringLiteral("起始地址");
    case EntryField::AlarmInterval:
        return QStringLiteral("报警间隔（分钟）");
    case EntryField::WaitTime:
        return QStringLiteral("等待时间（分钟）");
    case EntryField::TransmitterCapacity:
        return QStringLiteral("记录容量");
    case EntryField::Address:
        return QStringLiteral("地址");
    case EntryField::TransmitterChannel:
        return QStringLiteral("通道");
    case EntryField::PrintCount:
        return QStringLiteral("打印份数");
    case EntryField::Interval:
        return QStringLiteral("记录间隔");
    case EntryField::SerialPort:
        return QStringLiteral("串口");
    }
    return QString();
}

namespace {

// A count of steps of 10^-decimals as the operator types it: 32767 at one decimal is "3276.7".
QString scaled(qint64 steps, int decimals) {
    // With no decimals, the steps are shown as a plain integer.
    if (decimals <= 0)
        return QString::number(steps);
    qint64 unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    // The sign is split off so that it appears once, in front, and the remainder is zero-padded to
    // the width of decimals. -32767 at one decimal gives "-3276.7", and 5 at two decimals gives 0,
    // then "05", so "0.05".
    const qint64 magnitude = steps < 0 ? -steps : steps;
    return (steps < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / unit) + u'.' +
           QStringLiteral("%1").arg(magnitude % unit, decimals, 10, QLatin1Char('0'));
}

QString describe(EntryField field, EntryRefused::Reason reason, qint64 limit, qint64 lowest, int decimals) {
    const QString name = entryFieldName(field);
    switch (reason) {
    case EntryRefused::TooLong:
        // The SMS title has its own wording and counts characters, while every other TooLong
        // counts bytes.
        if (field == EntryField::SmsTitle)
            return QStringLiteral("设置失败，短信标题字数不能大于%1个").arg(limit);
        return QStringLiteral("%1过长：最多%2个字节（一个汉字占2个字节）").arg(name).arg(limit);
    case EntryRefused::OutOfRange:
        // A port or a card count out of range gets a fixed text that ignores limit and lowest.
        if (field == EntryField::ServerPort)
            return QStringLiteral("数值输入有误！");
        if (field == EntryField::CardCount)
            return QStringLiteral("卡片数量不能大于100");
        // Every other range runs from lowest to limit, both scaled into the operator's units.
        return QStringLiteral("数值输入有误！%1应在%2到%3之间")
            .arg(name, scaled(lowest, decimals), scaled(limit, decimals));
    case EntryRefused::NoItem:
        return QStringLiteral("请从列表中选择%1").arg(name);
    case EntryRefused::Empty:
        return QStringLiteral("%1不能为空").arg(name);
    case EntryRefused::TooManyDecimals:
        // A resolution of zero decimals means that only integers are allowed.
        if (decimals <= 0)
            return QStringLiteral("%1只能输入整数").arg(name);
        return QStringLiteral("%1最多只能有%2位小数").arg(name).arg(decimals);
    }
    return name;
}

} // namespace

// The text is built when the exception is thrown and turned into UTF-8 by toStdString. what()
// therefore never carries the item range added by the other constructor.
EntryRefused::EntryRefused(EntryField field, Reason reason, qint64 limit, qint64 lowest, int decimals)
    : std::runtime_error(describe(field, reason, limit, lowest, decimals).toStdString()), m_field(field),
      m_reason(reason), m_limit(limit), m_lowest(lowest), m_decimals(decimals) {}

// This delegates to the NoItem form with zero limits and sets the item names afterwards, so only
// message() shows them.
EntryRefused::EntryRefused(EntryField field, const QString& firstItem, const QString& lastItem)
    : EntryRefused(field, NoItem) {
    m_firstItem = firstItem;
    m_lastItem = lastItem;
}

QString EntryRefused::message() const {
    const QString text = describe(m_field, m_reason, m_limit, m_lowest, m_decimals);
    // The range is appended only when a first item was given. An empty first item leaves the plain
    // "请从列表中选择…" text.
    if (m_reason == NoItem && !m_firstItem.isEmpty())
        return text + QStringLiteral("（%1 到 %2）").arg(m_firstItem, m_lastItem);
    return text;
}
