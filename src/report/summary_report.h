#pragma once

// The summary report of a download as a PDF file, for the reviewer who signs it off:
//   page 1   the instrument, the period, interval and record count, the statistics per channel,
//            the excursions and the signature block (more pages when the excursions need them);
//   then     the curve, drawn as lines, with each channel's alarm limits dashed in its colour;
//   then     the records, as the history table shows them, their heading on every page.
// Every page's foot says its number of the whole, when the report was made and the SHA-256 of
// the downloaded record bytes, so that a printed page can be matched to the download it came from.

#include "history/history_decoding.h"
#include "history/history_export.h"
#include "history/statistics_texts.h"
#include "report/report_layout.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVector>

#include <memory>

class QIODevice;

struct SummaryCurve {
    QString name;           // the channel's heading, e.g. "1温度<℃>"
    quint32 color = 0;      // 0xRRGGBB
    QVector<double> keys;   // wall-clock seconds
    QVector<double> values; // NaN where the line breaks
    bool inTimeOrder = true;
    bool limitsOn = false;
    double lowLimit = 0, highLimit = 0;
    QString limitsText; // "2.0 / 8.0" at the channel's resolution
};

struct SummaryReportContent {
    QString refusal;             // set when the records cannot be timed: nothing else is then
    QList<ReportRow> instrument; // label, text
    StatisticsTexts statistics;
    QVector<SummaryCurve> curves;                // one per channel
    std::shared_ptr<const HistoryCells> records; // the history table's rows
    QString madeAt;                              // when the report was made, as printed
    QString digest;                              // SHA-256 of the record bytes, lower-case hex
};

// What the report says of the download in the store: its records as the instrument's status
// formats them, recordBytes as they came in, and colors[k] for channel k's curve (0xRRGGBB; a
// channel without one is drawn black).
SummaryReportContent summaryReportContent(const HistoryStore& store, const DeviceStatus& status,
                                          const QByteArray& recordBytes, const QDateTime& madeAt,
                                          const QVector<quint32>& colors);

// Writes the report to out (open for writing); progress is called after each record's row. False
// when anything could not be written.
bool writeSummaryReport(QIODevice& out, const SummaryReportContent& content,
                        const ReportProgress& progress = {});

// Writes the report to the file, replacing it only once the whole document has been written.
bool writeSummaryReportFile(const QString& fileName, const SummaryReportContent& content,
                            const ReportProgress& progress = {});
