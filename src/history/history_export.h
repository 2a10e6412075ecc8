#pragma once

// What the two exports of the history table say, apart from how they are written: the bytes of
// the CSV file and the rows of the PDF report.

#include "device/device_status.h"
#include "history/history_table_model.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The table as a CSV file: every row from the heading row down, its cells joined by "," as they
// stand (no quotes, no escaping), each row ended by CR LF and one more CR LF after the last, in
// GBK without a byte-order mark. Spreadsheets on the operators' PCs read GBK by default.
QByteArray historyCsv(const HistoryTableModel& table);

// One row of a two-column report table.
struct ReportRow {
    QString first;
    QString second;
    friend bool operator==(const ReportRow& a, const ReportRow& b) {
        return a.first == b.first && a.second == b.second;
    }
};

// The instrument's part of the report: model, serial number, and one or two rows of channels
// (1 to 4, then 5 to 8 when there are more than four).
QList<ReportRow> reportHeaderRows(const DeviceStatus& status);

// "Ch1:Temp<C>,__Ch2:Humi<%RH>" for channels first to last (1-based, inclusive).
QString reportChannelList(const DeviceStatus& status, int first, int last);

// The report lists at most this many table rows, the heading row included.
inline constexpr int MaxReportRows = 20001;

// The data table of the report: its heading row, then one row per table row below the heading
// (at most MaxReportRows in all): the record number, and the time followed by each channel's cell.
// Taken in one go, so that a table changed while the report is being written cannot mix into it.
QList<ReportRow> reportDataRows(const HistoryTableModel& table, const DeviceStatus& status);
