#pragma once

// The history report laid out over A4 pages: the instrument's header table, a gap of two lines,
// and the bordered data table continued over as many pages as it needs.

#include "history/history_export.h"
#include "report/report_canvas.h"

#include <QList>

#include <functional>

struct ReportContent {
    QList<ReportRow> header; // label, text
    QList<ReportRow> data;   // row 0 is the data table's heading
};

namespace report {

inline constexpr double PageWidth = 595; // A4 in points
inline constexpr double PageHeight = 842;
inline constexpr double Margin = 14; // 5 mm, in whole points
inline constexpr double HeaderLabelWidth = 55;
inline constexpr double HeaderSpaceAbove = 6;
inline constexpr double NumberWidth = 35; // the data table's first column
inline constexpr double CellPadding = 2;

} // namespace report

// Called after data row r (1 … data.size() - 1) has been laid out.
using ReportProgress = std::function<void(int row)>;

// Lays the report out on the canvas, starting on its first page.
void layOutReport(ReportCanvas& canvas, const ReportContent& content, const ReportProgress& progress = {});

// The text broken into lines no wider than width, breaking between characters; a text that
// fits is one line, and every line holds at least one character.
QStringList fitLines(ReportCanvas& canvas, const QString& text, ReportFont font, double width);
