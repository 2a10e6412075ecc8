/*
 * Renders a laid-out report to PDF by adapting QPdfWriter and QPainter to the ReportCanvas
 * interface that layOutReport draws through. The canvas sets up a margin-free A4 portrait page at
 * 72 dpi, so layout coordinates are points from the page corner. It prepares two fonts and their
 * metrics once, up front, and switches the painter's font only when a different one is asked for.
 * writePainterPdfReport builds the canvas, runs the layout on it and returns whether the painter
 * both began and ended.
 */
#include "painter_report.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace {

class PainterCanvas : public ReportCanvas {
public:
    explicit PainterCanvas(QIODevice& out) : m_writer(&out) {
        m_writer.setCreator(QStringLiteral("Korvel"));
        m_writer.setResolution(72); // painter units are points
        m_writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        m_ok = m_painter.begin(&m_writer);
        for (int f = 0; f < 2; ++f) {
            QFont font;
            font.setFamilies({QStringLiteral("Liberation Serif"), QStringLiteral("Noto Sans CJK SC")});
            font.setPointSizeF(f == 0 ? 10 : 8);
            font.setBold(f == 0);
            m_fonts[f] = font;
            // Metrics are taken against the writer, so ascent, descent and widths are measured for
            // the PDF device the text is drawn on.
            const QFontMetricsF metrics(font, &m_writer);
            m_lines[f] = {metrics.ascent(), metrics.descent()};
            m_metrics[f] = std::make_unique<QFontMetricsF>(metrics);
        }
        m_painter.setPen(QPen(Qt::black, 0.5));
    }

    // The short-circuit calls end() only when begin() succeeded.
    bool finish() { return m_ok && m_painter.end(); }

    FontLines lines(ReportFont font) override { return m_lines[index(font)]; }
    double textWidth(const QString& text, ReportFont font) override {
        return m_metrics[index(font)]->horizontalAdvance(text);
    }
    void drawText(double x, double baseline, const QString& text, ReportFont font) override {
        if (text.isEmpty())
            return;
        const int f = index(font);
        // m_current starts at -1, so the first drawText always sets a font.
        if (m_current != f) {
            m_painter.setFont(m_fonts[f]);
            m_current = f;
        }
        m_painter.drawText(QPointF(x, baseline), text);
    }
    void drawLine(double x1, double y1, double x2, double y2) override {
        m_painter.drawLine(QLineF(x1, y1, x2, y2));
    }
    void newPage() override { m_writer.newPage(); }

private:
    // Label maps to slot 0, the bold 10 pt font; every other ReportFont shares slot 1, the 8 pt
    // font.
    static int index(ReportFont font) { return font == ReportFont::Label ? 0 : 1; }

    QPdfWriter m_writer;
    QPainter m_painter;
    bool m_ok = false;
    QFont m_fonts[2];
    FontLines m_lines[2];
    std::unique_ptr<QFontMetricsF> m_metrics[2];
    int m_current = -1;
};

} // namespace

bool writePainterPdfReport(QIODevice& out, const ReportContent& content, const ReportProgress& progress) {
    PainterCanvas canvas(out);
    layOutReport(canvas, content, progress);
    return canvas.finish();
}
