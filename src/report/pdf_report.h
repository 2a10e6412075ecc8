#pragma once

// The history report as a PDF file: cairo's PDF surface with Pango for the text. Cairo embeds a
// subset of every font it uses and maps each glyph back to the very characters it was drawn for,
// so Chinese texts render in any viewer and copy and search as they were written.

#include "report/report_layout.h"

#include <QString>

class QIODevice;

// Writes the report to out (open for writing). False when anything could not be written.
bool writePdfReport(QIODevice& out, const ReportContent& content, const ReportProgress& progress = {});

// Writes the report to the file, replacing it only once the whole document has been written:
// a failure leaves any earlier file as it was. False when the file could not be written.
bool writePdfReportFile(const QString& fileName, const ReportContent& content,
                        const ReportProgress& progress = {});
