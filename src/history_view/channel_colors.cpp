/*
 * Gives a channel's shared curve colour as a QColor for widgets.
 */
#include "history_view/channel_colors.h"

#include "history/statistics_texts.h"

QColor aChannelColor(int channelIndex) {
    return QColor::fromRgb(QRgb(channelRgb(channelIndex)));
}
