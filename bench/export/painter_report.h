#pragma once

// The other candidate for the report's PDF: QPdfWriter and QPainter on the same layout. Kept
// beside the benchmark so the comparison can be run again.

#include "report/report_layout.h"

class QIODevice;

bool writePainterPdfReport(QIODevice& out, const ReportContent& content, const ReportProgress& progress = {});
