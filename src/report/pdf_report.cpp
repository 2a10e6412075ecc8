/*
 * Writes the history report as a PDF by laying it out on a cairo canvas that streams into the
 * device. The file variant writes through a QSaveFile.
 */
#include "report/pdf_report.h"

#include "report/cairo_canvas.h"

#include <QSaveFile>

bool writePdfReport(QIODevice& out, const ReportContent& content, const ReportProgress& progress) {
    CairoCanvas canvas(out);
    layOutReport(canvas, content, progress);
    return canvas.finish();
}

bool writePdfReportFile(const QString& fileName, const ReportContent& content,
                        const ReportProgress& progress) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!writePdfReport(file, content, progress)) {
        // Discards the partial document, so any earlier file stays as it was.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
