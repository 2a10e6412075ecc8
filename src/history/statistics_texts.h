#pragma once

// The statistics of a download as the panel beside the history table and the summary report
// show them: one row per channel, and one row per excursion. Values at the channel's own
// resolution, times as the table shows them, durations in days, hours, minutes and seconds.

#include "device/device_status.h"
#include "history/channel_statistics.h"

#include <QStringList>
#include <QVector>

struct StatisticsTexts {
    QStringList headings;            // 通道, 最小值(时间), 最大值(时间), 平均值, …
    QVector<QStringList> rows;       // one per channel
    QStringList excursionHeadings;   // 通道, 类型, 开始, 结束, 时长, 极值
    QVector<QStringList> excursions; // one per excursion, channel after channel
};

StatisticsTexts statisticsTexts(const QVector<ChannelSummary>& summaries, const DeviceStatus& status);

// The colour of channel k's curve as 0xRRGGBB: blue, red, green, purple, grey, lime, magenta,
// olive; the first for any other index. The window, the reports and the command line share it.
quint32 channelRgb(int channel);

// "0秒", "5分0秒", "2小时5分0秒", "3天0小时0分0秒".
QString durationText(qint64 seconds);
