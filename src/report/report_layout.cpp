/*
 * Lays the history report out on a ReportCanvas from top to bottom, keeping one running y
 * position: the header rows, a gap, then the data table. The table turns pages as it fills them
 * and closes each page's part with vertical borders. fitLines wraps any text wider than its column
 * between characters, so a value too wide is spread over several lines rather than cut.
 */
#include "report/report_layout.h"

using namespace report;

QStringList fitLines(ReportCanvas& canvas, const QString& text, ReportFont font, double width) {
    // An empty text gives one empty line, so its row still takes one line's height.
    if (text.isEmpty() || canvas.textWidth(text, font) <= width)
        return {text};
    // Rare: a cell wider than its column. Wrapped rather than cut, so no value is lost.
    QStringList lines;
    QString rest = text;
    while (!rest.isEmpty()) {
        if (canvas.textWidth(rest, font) <= width) {
            lines.append(rest);
            break;
        }
        // The longest prefix that fits, found by halving; at least one character.
        qsizetype lo = 1, hi = rest.size();
        while (lo < hi) {
            const qsizetype mid = (lo + hi + 1) / 2;
            if (canvas.textWidth(rest.left(mid), font) <= width)
                lo = mid;
            else
                hi = mid - 1;
        }
        // A cut just before a low surrogate would split a pair, so it steps back one character. At
        // lo 1 there is nothing to step back to, so the whole pair goes on this line.
        if (lo < rest.size() && rest.at(lo).isLowSurrogate())
            lo = lo > 1 ? lo - 1 : lo + 1; // never split a character in two
        lines.append(rest.left(lo));
        rest.remove(0, lo);
    }
    return lines;
}

namespace {

class Layout {
public:
    Layout(ReportCanvas& canvas, const ReportProgress& progress)
        : m_canvas(canvas), m_progress(progress), m_label(canvas.lines(ReportFont::Label)),
          m_text(canvas.lines(ReportFont::Text)) {}

    void header(const QList<ReportRow>& rows) {
        const double right = PageWidth - Margin;
        const double x1 = Margin + HeaderLabelWidth;
        for (const ReportRow& row : rows) {
            const QStringList lines = fitLines(m_canvas, row.second, ReportFont::Text, right - x1);
            // The row is as tall as the taller of the bold label and the value's lines, plus the
            // space above them.
            const double height =
                HeaderSpaceAbove + qMax(m_label.height(), m_text.height() * double(lines.size()));
            startRow(height);
            const double top = m_y + HeaderSpaceAbove;
            m_canvas.drawText(Margin, top + m_label.ascent, row.first, ReportFont::Label);
            for (int i = 0; i < lines.size(); ++i)
                m_canvas.drawText(x1, top + m_text.ascent + i * m_text.height(), lines.at(i),
                                  ReportFont::Text);
            m_canvas.drawLine(x1, m_y + height, right, m_y + height); // the rule under the value
            m_y += height;
        }
    }

    void gap() { m_y += 2 * m_label.height(); }

    void dataTable(const QList<ReportRow>& rows) {
        const double left = Margin;
        const double right = PageWidth - Margin;
        const double split = left + NumberWidth;
        const double firstWidth = NumberWidth - 2 * CellPadding;
        const double secondWidth = right - split - 2 * CellPadding;
        m_tableTop = m_y;
        m_canvas.drawLine(left, m_y, right, m_y);
        for (int r = 0; r < rows.size(); ++r) {
            const ReportRow& row = rows.at(r);
            const QStringList first = fitLines(m_canvas, row.first, ReportFont::Text, firstWidth);
            const QStringList second = fitLines(m_canvas, row.second, ReportFont::Text, secondWidth);
            const double height =
                2 * CellPadding + m_text.height() * double(qMax(first.size(), second.size()));
            // A row that does not fit turns the page only when this page already holds table rows.
            // A row taller than a whole page is drawn anyway rather than turning pages without
            // end.
            if (m_y + height > PageHeight - Margin && m_y > m_tableTop) {
                // The borders are drawn on the old page first, then the new page opens with its
                // own top rule.
                closeTable();
                m_canvas.newPage();
                m_y = Margin;
                m_tableTop = m_y;
                m_canvas.drawLine(left, m_y, right, m_y);
            }
            const double baseline = m_y + CellPadding + m_text.ascent;
            for (int i = 0; i < first.size(); ++i)
                m_canvas.drawText(left + CellPadding, baseline + i * m_text.height(), first.at(i),
                                  ReportFont::Text);
            for (int i = 0; i < second.size(); ++i)
                m_canvas.drawText(split + CellPadding, baseline + i * m_text.height(), second.at(i),
                                  ReportFont::Text);
            m_y += height;
            m_canvas.drawLine(left, m_y, right, m_y);
            // Row 0 is the table's heading, so progress is reported for data rows 1 onward.
            if (r > 0 && m_progress)
                m_progress(r);
        }
        closeTable();
    }

private:
    // A header row taller than what is left of the page starts a new one.
    void startRow(double height) {
        // The m_y > Margin test keeps a row taller than a page on a fresh page instead of turning
        // again.
        if (m_y + height > PageHeight - Margin && m_y > Margin) {
            m_canvas.newPage();
            m_y = Margin;
        }
    }

    // The table's vertical borders on this page, one line each from its top to its last row.
    void closeTable() {
        // The three borders: the left edge, the edge between the number column and the text
        // column, and the right edge.
        for (double x : {Margin, Margin + NumberWidth, PageWidth - Margin})
            m_canvas.drawLine(x, m_tableTop, x, m_y);
    }

    ReportCanvas& m_canvas;
    const ReportProgress& m_progress;
    const FontLines m_label;
    const FontLines m_text;
    // The top of the next row, in points from the top of the page.
    double m_y = Margin;
    double m_tableTop = Margin;
};

} // namespace

void layOutReport(ReportCanvas& canvas, const ReportContent& content, const ReportProgress& progress) {
    Layout layout(canvas, progress);
    layout.header(content.header);
    layout.gap();
    layout.dataTable(content.data);
}
