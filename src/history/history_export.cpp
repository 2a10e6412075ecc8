#include "history/history_export.h"

#include "core/gbk_text.h"
#include "device/channel_format.h"

QByteArray historyCsv(const HistoryTableModel& table) {
    const int rows = table.rowCount();
    const int columns = table.columnCount();
    QString text;
    // A downloaded row is about 80 characters; reserving saves the copies of a growing string.
    text.reserve(qsizetype(rows) * (columns * 8 + 2) + 2);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                text += QLatin1Char(',');
            text += table.text(r, c);
        }
        text += QLatin1String("\r\n");
    }
    text += QLatin1String("\r\n");
    return stringToGbk(text);
}

namespace {

// The channels that have parameters: an announced count beyond the eight slots has nothing
// behind it, and the history holds no more than eight channels either.
int reportChannels(const DeviceStatus& status) {
    return status.decodedChannelCount();
}

} // namespace

QString reportChannelList(const DeviceStatus& status, int first, int last) {
    QString list;
    for (int ch = qMax(1, first); ch <= qMin(last, MaxChannels); ++ch) {
        const ChannelParams& p = status.channels[ch - 1];
        if (!list.isEmpty())
            list += QLatin1String(",__");
        // Degrees Celsius in plain letters, as the report prints its units in its Western font.
        const QString unit = p.unit == 1 ? QStringLiteral("<C>") : aUnitText(p.unit);
        list += QStringLiteral("Ch%1:").arg(ch) + aKindName(p.kind, NameForm::Report) + unit;
    }
    return list;
}

QList<ReportRow> reportHeaderRows(const DeviceStatus& status) {
    const int n = reportChannels(status);
    QList<ReportRow> rows{
        {QStringLiteral("---Model: "), gbkToString(status.model)},
        {QStringLiteral("-------SN: "), gbkToString(status.serialNumber)},
        {QStringLiteral("Channel: "), reportChannelList(status, 1, qMin(n, 4))},
    };
    if (n > 4)
        rows.append({QStringLiteral("Channel: "), reportChannelList(status, 5, n)});
    return rows;
}

QList<ReportRow> reportDataRows(const HistoryTableModel& table, const DeviceStatus& status) {
    const int n = reportChannels(status);
    const int rows = qMin(table.rowCount(), MaxReportRows);
    QList<ReportRow> out;
    out.reserve(qMax(1, rows));
    QString heading = QStringLiteral("______________Date");
    for (int k = 1; k <= n; ++k)
        heading += QStringLiteral("______Ch%1").arg(k);
    out.append({QString(), heading});
    const QLatin1String separator("______");
    for (int r = 1; r < rows; ++r) {
        QString line = table.text(r, 1);
        for (int k = 1; k <= n; ++k) {
            line += separator;
            line += table.text(r, 1 + k);
        }
        out.append({table.text(r, 0), line});
    }
    return out;
}
