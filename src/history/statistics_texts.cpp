/*
 * Turns per-channel statistics summaries into the texts of the statistics panel and summary
 * report: a heading list and one nine-cell row per channel, plus a six-cell row for each
 * excursion, listed channel by channel in the summaries' order. Values use each channel's
 * decimals, times use the history table's format, and durations come from durationText.
 */
#include "history/statistics_texts.h"

#include "device/channel_format.h"
#include "history/history_decoding.h"

#include <iterator>

namespace {

// Shown where a cell has no value.
const QString None = QStringLiteral("—");

QString valueText(double value, int channel, const DeviceStatus& status) {
    // The digits after the point follow the channel's decimals code, looked up with s.channel as
    // the index into status.channels.
    return QString::number(value, 'f', aValueDecimals(status.channels[size_t(channel)].decimalsCode));
}

QString atTime(const QString& value, qint64 time) {
    return value + QStringLiteral("(") + historyTimeText(time) + QStringLiteral(")");
}

} // namespace

quint32 channelRgb(int channel) {
    static constexpr quint32 Colors[] = {0x0000FF, 0xFF0000, 0x008000, 0x800080,
                                         0x808080, 0x00FF00, 0xFF00FF, 0x808000};
    // An index outside the eight colours gets the first.
    return channel >= 0 && channel < int(std::size(Colors)) ? Colors[channel] : Colors[0];
}

QString durationText(qint64 seconds) {
    seconds = qMax<qint64>(0, seconds);
    // Example: 93784 seconds gives 1 day, 2 hours, 3 minutes and 4 seconds, "1天2小时3分4秒".
    const qint64 days = seconds / 86400, hours = seconds / 3600 % 24, minutes = seconds / 60 % 60,
                 rest = seconds % 60;
    QString text;
    if (days > 0)
        text += QString::number(days) + QStringLiteral("天");
    // Once a larger unit shows, each smaller one shows too, even at zero: 3600 gives "1小时0分0秒".
    if (days > 0 || hours > 0)
        text += QString::number(hours) + QStringLiteral("小时");
    if (days > 0 || hours > 0 || minutes > 0)
        text += QString::number(minutes) + QStringLiteral("分");
    return text + QString::number(rest) + QStringLiteral("秒");
}

StatisticsTexts statisticsTexts(const QVector<ChannelSummary>& summaries, const DeviceStatus& status) {
    StatisticsTexts t;
    t.headings = {
        QStringLiteral("通道"),       QStringLiteral("最小值(时间)"),      QStringLiteral("最大值(时间)"),
        QStringLiteral("平均值"),     QStringLiteral("平均动力学温度MKT"), QStringLiteral("下限/上限"),
        QStringLiteral("超上限时长"), QStringLiteral("超下限时长"),        QStringLiteral("超限次数")};
    t.excursionHeadings = {QStringLiteral("通道"), QStringLiteral("类型"), QStringLiteral("开始"),
                           QStringLiteral("结束"), QStringLiteral("时长"), QStringLiteral("极值")};
    for (const ChannelSummary& s : summaries) {
        const int k = s.channel;
        const QString heading = historyChannelHeading(k, status);
        QStringList row{heading};
        // A channel with no values still gets four cells here, so the limit cells below stay under
        // their headings.
        if (s.count == 0) {
            row << QStringLiteral("null") << QStringLiteral("null") << QStringLiteral("null") << None;
        } else {
            row << atTime(valueText(s.minimum, k, status), s.minimumTime)
                << atTime(valueText(s.maximum, k, status), s.maximumTime) << valueText(s.mean, k, status)
                << (s.mkt ? QString::number(*s.mkt, 'f', 2) : None);
        }
        // Limits off fills the four limit cells with "未开启" and three dashes.
        if (s.limitsOn) {
            row << valueText(s.lowLimit, k, status) + QStringLiteral(" / ") +
                       valueText(s.highLimit, k, status)
                << durationText(s.secondsAbove) << durationText(s.secondsBelow)
                << QString::number(s.excursions.size());
        } else {
            row << QStringLiteral("未开启") << None << None << None;
        }
        t.rows << row;
        for (const Excursion& e : s.excursions)
            t.excursions << QStringList{heading,
                                        e.above ? QStringLiteral("超上限") : QStringLiteral("超下限"),
                                        historyTimeText(e.start),
                                        historyTimeText(e.end),
                                        durationText(e.seconds()),
                                        valueText(e.extreme, k, status)};
    }
    return t;
}
