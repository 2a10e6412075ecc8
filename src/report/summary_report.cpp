/*
 * Builds and writes the summary report. summaryReportContent gathers the instrument rows, channel
 * statistics, one curve per summarized channel, the record cells and a SHA-256 hex digest of the
 * record bytes. SummaryWriter lays this over pages: a first page of instrument data, statistics,
 * excursions and signature lines, then a curve page, then the record tables, with a foot on every
 * page. The writer runs twice, first with drawing off to count the pages and then drawing with
 * that total, so each foot can name the page count. Every draw goes through wrappers that do
 * nothing while counting, so both passes break pages at the same places.
 */
#include "report/summary_report.h"

#include "core/gbk_text.h"
#include "device/info_view.h"
#include "history/channel_statistics.h"
#include "report/cairo_canvas.h"

#include <QCryptographicHash>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace report;

SummaryReportContent summaryReportContent(const HistoryStore& store, const DeviceStatus& status,
                                          const QByteArray& recordBytes, const QDateTime& madeAt,
                                          const QVector<quint32>& colors) {
    SummaryReportContent c;
    HistoryTimes times = historyRecordTimes(store, status);
    // A refusal ends the build with only refusal set; every other field stays empty.
    if (!times.refusal.isEmpty()) {
        c.refusal = times.refusal;
        return c;
    }
    const int records = store.storedRecordCount();
    c.instrument = {
        {QStringLiteral("型号"), gbkToString(status.model)},
        {QStringLiteral("SN号"), gbkToString(status.serialNumber)},
        {QStringLiteral("标题"), gbkToString(status.title)},
        {QStringLiteral("用户名"), gbkToString(status.userName)},
        {QStringLiteral("固件版本"), status.firmwareText + firmwareMarkers(status)},
        {QStringLiteral("记录时段"), times.times.empty()
                                         ? QStringLiteral("—")
                                         : historyTimeText(times.times.front()) + QStringLiteral(" 至 ") +
                                               historyTimeText(times.times.back())},
        {QStringLiteral("记录间隔"), durationText(qint64(status.recordInterval))},
        {QStringLiteral("记录条数"), QString::number(records)},
    };

    StatisticsInput in;
    in.store = &store;
    in.status = &status;
    in.times = &times.times;
    in.records = records;
    // Curves are appended in the summaries' order, so curve n pairs with statistics row n.
    const QVector<ChannelSummary> summaries = summarizeChannels(in);
    c.statistics = statisticsTexts(summaries, status);
    for (const ChannelSummary& s : summaries) {
        const int k = s.channel;
        HistorySeries series = historyChannelSeries(store, status, times, k);
        SummaryCurve curve;
        curve.name = historyChannelHeading(k, status);
        // A channel with no colour in the list is drawn with 0, which is black.
        curve.color = colors.value(k, 0);
        curve.keys = std::move(series.keys);
        curve.values = std::move(series.values);
        curve.inTimeOrder = series.inTimeOrder;
        curve.limitsOn = s.limitsOn;
        curve.lowLimit = s.lowLimit;
        curve.highLimit = s.highLimit;
        // c.curves.size() before the append is this curve's index. value() gives an empty row, and
        // so an empty limits text, when no such row exists.
        const QStringList& row = c.statistics.rows.value(int(c.curves.size()));
        curve.limitsText = row.value(5);
        c.curves.append(std::move(curve));
    }
    // times.times is moved into the cells only here, after every series has been built from times.
    c.records = std::make_shared<const HistoryCells>(store, status, std::move(times.times));
    c.madeAt = madeAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The digest covers recordBytes exactly as given and is printed in every page's foot.
    c.digest = QString::fromLatin1(QCryptographicHash::hash(recordBytes, QCryptographicHash::Sha256).toHex());
    return c;
}

namespace {

constexpr double SectionSpace = 10; // above a section's heading
constexpr double CurveHeight = 420;
constexpr double ValueLabelWidth = 38; // left of the curve, for the value ticks
constexpr quint32 GridColor = 0xc8c8c8;

// The table's columns: the natural widths where they fit the page, else the widest ones cut down
// to one common width so that the narrow columns (channel names, counts) stay on one line.
QVector<double> fitWidths(QVector<double> natural, double available) {
    // When the columns overflow, the cap is the width every column at least that wide is cut to,
    // so the total equals available. Walking the sorted widths, c is the share each remaining
    // column would get if the narrower ones keep theirs. The first column at least c wide fixes
    // the cap. Example: {20, 30, 200, 250} in 300 gives c = 75, then 93.3, then 125 ≤ 200, so the
    // result is {20, 30, 125, 125}.
    double sum = 0;
    for (double w : natural)
        sum += w;
    // An empty list, or one that fits, is returned as it is.
    if (sum <= available || natural.isEmpty())
        return natural;
    QVector<double> sorted = natural;
    std::sort(sorted.begin(), sorted.end());
    double below = 0; // the sum of the columns narrower than the cap
    double cap = available / double(sorted.size());
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const double c = (available - below) / double(sorted.size() - i);
        if (c <= sorted.at(i)) {
            cap = c;
            break;
        }
        below += sorted.at(i);
    }
    for (double& w : natural)
        w = qMin(w, cap);
    return natural;
}

// Tick values from lo to hi, about `count` of them, on steps of 1, 2 or 5 times a power of ten.
QVector<double> niceTicks(double lo, double hi, int count, int* decimals) {
    // Needs hi > lo. curvePage widens its value range before calling, so the range is never empty.
    // Example: lo 0, hi 37 and count 8 give raw 4.625, magnitude 1, step 5 and 0 decimals. A raw
    // of 0.03 gives step 0.05 and 2 decimals.
    const double raw = (hi - lo) / count;
    const double magnitude = std::pow(10, std::floor(std::log10(raw)));
    double step = magnitude;
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * magnitude;
        if (step >= raw)
            break;
    }
    *decimals = qMax(0, int(-std::floor(std::log10(step) + 1e-9)));
    QVector<double> ticks;
    // The 1e-9 tolerances keep ticks that land on lo or hi despite rounding. A sum that misses
    // zero by rounding becomes exactly 0, so no "-0.00" is printed.
    for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step)
        ticks.append(std::abs(v) < step * 1e-9 ? 0 : v);
    return ticks;
}

// A time step a reader counts in: seconds up to weeks; multiples of it fall on whole minutes,
// hours and (the wall clock being counted as UTC) midnights.
qint64 niceTimeStep(qint64 span, int count) {
    // In seconds. The first step whose count multiples cover the span wins. Example: a span of
    // 3600 with count 6 gives 600. A span beyond count years gives the largest step.
    static const qint64 steps[] = {1,     2,     5,      10,     15,      30,      60,      120,
                                   300,   600,   900,    1800,   3600,    7200,    10800,   21600,
                                   43200, 86400, 172800, 604800, 1209600, 2592000, 7776000, 31536000};
    for (qint64 s : steps)
        if (s * count >= span)
            return s;
    return steps[std::size(steps) - 1];
}

class SummaryWriter {
public:
    SummaryWriter(CairoCanvas& canvas, const SummaryReportContent& content, const ReportProgress& progress)
        : m_canvas(canvas), m_content(content), m_progress(progress),
          m_label(canvas.lines(ReportFont::Label)), m_text(canvas.lines(ReportFont::Text)),
          m_small(canvas.lines(ReportFont::Small)), m_title(canvas.lines(ReportFont::Title)) {
        // A page's content stops above the foot: two small lines plus 4 points. The foot's rule
        // sits at m_bottom + 2.
        m_bottom = PageHeight - Margin - 2 * m_small.height() - 4;
        // Measured once over every record. Both passes use the same widths, so the record pages
        // break alike.
        m_recordWidths = fitWidths(recordNaturalWidths(), PageWidth - 2 * Margin);
    }

    // Lays the whole report out; draws it only when pages (the total to print in the feet) is
    // known. Returns the number of pages.
    int run(int pages) {
        // Each pass starts from page 0. startPage counts every page, so m_page ends as the total.
        m_pages = pages;
        m_draw = pages > 0;
        m_page = 0;
        // firstPage, curvePage and recordPages each begin on a page of their own.
        startPage();
        firstPage();
        newPage();
        curvePage();
        newPage();
        recordPages();
        return m_page;
    }

private:
    // Table rows a page at a time, by index, so that the records need not be copied out first.
    using RowSource = std::function<QStringList(int row)>;

    void startPage() {
        ++m_page;
        m_y = Margin;
        if (!m_draw)
            return;
        const double rule = m_bottom + 2;
        line(Margin, rule, PageWidth - Margin, rule);
        // The foot's first line carries the time the report was made and the page number. The
        // second line carries the digest.
        const double first = rule + 1 + m_small.ascent;
        text(Margin, first, QStringLiteral("报告生成时间：") + m_content.madeAt, ReportFont::Small);
        const QString number = QStringLiteral("第 %1 页 / 共 %2 页").arg(m_page).arg(m_pages);
        // The page number is right-aligned against the right margin.
        text(PageWidth - Margin - m_canvas.textWidth(number, ReportFont::Small), first, number,
             ReportFont::Small);
        text(Margin, first + m_small.height(), QStringLiteral("记录数据SHA-256：") + m_content.digest,
             ReportFont::Small);
    }

    void newPage() {
        if (m_draw)
            m_canvas.newPage();
        startPage();
    }

    void text(double x, double baseline, const QString& s, ReportFont font) {
        if (m_draw)
            m_canvas.drawText(x, baseline, s, font);
    }

    void line(double x1, double y1, double x2, double y2) {
        if (m_draw)
            m_canvas.drawLine(x1, y1, x2, y2);
    }

    void strokes(const QVector<QVector<QPointF>>& lines, quint32 rgb, double width, bool dashed,
                 const QRectF& clip = {}) {
        if (m_draw)
            m_canvas.strokePolylines(lines, rgb, width, dashed, clip);
    }

    // A block this tall goes on to the next page when it does not fit on this one.
    void room(double height) {
        // At the top of a page a block stays even if it is too tall, so pages never turn without
        // end.
        if (m_y + height > m_bottom && m_y > Margin)
            newPage();
    }

    void heading(const QString& s) {
        // A heading moves on unless there is room below it for three text lines, so a heading is
        // not left at the foot of a page without its rows.
        room(SectionSpace + m_label.height() + 4 + 3 * m_text.height());
        m_y += SectionSpace;
        text(Margin, m_y + m_label.ascent, s, ReportFont::Label);
        m_y += m_label.height() + 4;
    }

    // A cell's lines: whole when it fits, else broken before its bracket (a value and its time),
    // else wherever the width runs out.
    QStringList cellLines(const QString& s, double width) {
        if (s.isEmpty() || m_canvas.textWidth(s, ReportFont::Text) <= width)
            return {s};
        // A bracket at position 0 leaves no first part, so such a cell goes to fitLines. So does
        // one where either part is too wide.
        const qsizetype bracket = s.indexOf(u'(');
        if (bracket > 0 && m_canvas.textWidth(s.left(bracket), ReportFont::Text) <= width &&
            m_canvas.textWidth(s.mid(bracket), ReportFont::Text) <= width)
            return {s.left(bracket), s.mid(bracket)};
        return fitLines(m_canvas, s, ReportFont::Text, width);
    }

    QVector<double> naturalWidths(const QStringList& headings, int rows, const RowSource& row) {
        QVector<double> widths(headings.size(), 0);
        // Each column's width is its widest cell plus both paddings. Missing cells count as empty
        // through value().
        auto measure = [&](const QStringList& cells) {
            for (qsizetype c = 0; c < widths.size(); ++c)
                widths[c] =
                    qMax(widths[c], m_canvas.textWidth(cells.value(c), ReportFont::Text) + 2 * CellPadding);
        };
        measure(headings);
        for (int r = 0; r < rows; ++r)
            measure(row(r));
        return widths;
    }

    // A bordered table whose heading row is repeated at the top of every page it continues on.
    void table(const QStringList& headings, int rows, const RowSource& row, const QVector<double>& widths,
               bool progress) {
        // The column borders: Margin, then the running sum of the widths.
        QVector<double> xs{Margin};
        for (double w : widths)
            xs.append(xs.last() + w);
        double top = m_y;
        // Vertical borders from the top of this page's part of the table down to the last row
        // drawn.
        auto close = [&] {
            for (double x : xs)
                line(x, top, x, m_y);
        };
        auto drawRow = [&](const QStringList& cells) {
            QVector<QStringList> lines(widths.size());
            qsizetype most = 1;
            for (qsizetype c = 0; c < widths.size(); ++c) {
                lines[c] = cellLines(cells.value(c), widths.at(c) - 2 * CellPadding);
                most = qMax(most, lines.at(c).size());
            }
            const double height = 2 * CellPadding + m_text.height() * double(most);
            // A row that does not fit is not drawn. drawRow closes this page's borders, opens a
            // new page with a top rule, and returns false so the caller can put the heading first.
            // The m_y > top test lets the first row on a page be drawn even when it is too tall.
            if (m_y + height > m_bottom && m_y > top) {
                close();
                newPage();
                top = m_y;
                line(Margin, m_y, xs.last(), m_y);
                return false;
            }
            for (qsizetype c = 0; c < widths.size(); ++c)
                for (qsizetype i = 0; i < lines.at(c).size(); ++i)
                    text(xs.at(c) + CellPadding,
                         m_y + CellPadding + m_text.ascent + double(i) * m_text.height(), lines.at(c).at(i),
                         ReportFont::Text);
            m_y += height;
            line(Margin, m_y, xs.last(), m_y);
            return true;
        };
        // Makes room for the heading and a first row, so a table does not start with only its top
        // rule at the bottom of a page.
        room(4 * CellPadding + 3 * m_text.height());
        top = m_y;
        line(Margin, m_y, xs.last(), m_y);
        // The heading did not fit, so it is drawn again on the new page.
        if (!drawRow(headings))
            drawRow(headings);
        for (int r = 0; r < rows; ++r) {
            const QStringList cells = row(r);
            if (!drawRow(cells)) { // a new page: its heading first
                drawRow(headings);
                drawRow(cells);
            }
            // Only the record table reports progress, and only on the drawing pass. It reports r +
            // 1, the row's number among the cells.
            if (progress && m_draw && m_progress)
                m_progress(r + 1);
        }
        close();
    }

    void firstPage() {
        const QString title = QStringLiteral("历史数据统计报告");
        // The title is centred across the page.
        text((PageWidth - m_canvas.textWidth(title, ReportFont::Title)) / 2, m_y + m_title.ascent, title,
             ReportFont::Title);
        m_y += m_title.height() + 6;

        heading(QStringLiteral("仪器与记录"));
        // The label column is as wide as the widest label with its colon. Values start 6 points to
        // its right.
        double labelWidth = 0;
        for (const ReportRow& r : m_content.instrument)
            labelWidth =
                qMax(labelWidth, m_canvas.textWidth(r.first + QStringLiteral("："), ReportFont::Text));
        const double x1 = Margin + labelWidth + 6;
        for (const ReportRow& r : m_content.instrument) {
            const QStringList lines = fitLines(m_canvas, r.second, ReportFont::Text, PageWidth - Margin - x1);
            // Each instrument row, with all its wrapped lines and 2 points below, moves on whole.
            room(m_text.height() * double(lines.size()) + 2);
            text(Margin, m_y + m_text.ascent, r.first + QStringLiteral("："), ReportFont::Text);
            for (qsizetype i = 0; i < lines.size(); ++i)
                text(x1, m_y + m_text.ascent + double(i) * m_text.height(), lines.at(i), ReportFont::Text);
            m_y += m_text.height() * double(lines.size()) + 2;
        }

        const StatisticsTexts& st = m_content.statistics;
        const double available = PageWidth - 2 * Margin;
        heading(QStringLiteral("统计"));
        const RowSource statRow = [&st](int r) { return st.rows.at(r); };
        table(st.headings, int(st.rows.size()), statRow,
              fitWidths(naturalWidths(st.headings, int(st.rows.size()), statRow), available), false);

        heading(QStringLiteral("超限记录"));
        // With no excursions, one line of text stands in for the table.
        if (st.excursions.isEmpty()) {
            text(Margin, m_y + m_text.ascent, QStringLiteral("无"), ReportFont::Text);
            m_y += m_text.height();
        } else {
            const RowSource excursionRow = [&st](int r) { return st.excursions.at(r); };
            table(st.excursionHeadings, int(st.excursions.size()), excursionRow,
                  fitWidths(naturalWidths(st.excursionHeadings, int(st.excursions.size()), excursionRow),
                            available),
                  false);
        }

        signatures();
    }

    // 操作员, 审核人 and 日期 side by side, each with a line to sign on.
    void signatures() {
        // The three labels share the width between the margins equally. Each sign line runs from 2
        // points past its label to 12 points before its slot's end, 2 points under the baseline.
        const double space = 36;
        room(space + m_label.height() + 4);
        m_y += space;
        const double baseline = m_y + m_label.ascent;
        const double slot = (PageWidth - 2 * Margin) / 3;
        for (int i = 0; i < 3; ++i) {
            const QString label = i == 0   ? QStringLiteral("操作员：")
                                  : i == 1 ? QStringLiteral("审核人：")
                                           : QStringLiteral("日期：");
            const double x = Margin + slot * i;
            text(x, baseline, label, ReportFont::Label);
            const double start = x + m_canvas.textWidth(label, ReportFont::Label) + 2;
            line(start, baseline + 2, x + slot - 12, baseline + 2);
        }
        m_y += m_label.height() + 4;
    }

    void curvePage() {
        text(Margin, m_y + m_label.ascent, QStringLiteral("历史曲线"), ReportFont::Label);
        m_y += m_label.height() + 8;
        // The plot leaves ValueLabelWidth on its left for the value labels and 8 points on its
        // right.
        const QRectF plot(Margin + ValueLabelWidth, m_y, PageWidth - 2 * Margin - ValueLabelWidth - 8,
                          CurveHeight);

        // The ranges: every value and every limit in sight, with a little room around them.
        double tMin = std::numeric_limits<double>::max(), tMax = std::numeric_limits<double>::lowest();
        // The ranges start inverted, so the first value replaces them. A range still inverted
        // after the loop means no points were found.
        double vMin = tMin, vMax = tMax;
        for (const SummaryCurve& c : m_content.curves) {
            for (qsizetype i = 0; i < c.keys.size(); ++i) {
                tMin = qMin(tMin, c.keys.at(i));
                tMax = qMax(tMax, c.keys.at(i));
                // A value missing for a key counts as NaN and stays out of the value range.
                const double v = c.values.value(i, qQNaN());
                if (std::isfinite(v)) {
                    vMin = qMin(vMin, v);
                    vMax = qMax(vMax, v);
                }
            }
            if (c.limitsOn) {
                vMin = qMin(vMin, qMin(c.lowLimit, c.highLimit));
                vMax = qMax(vMax, qMax(c.lowLimit, c.highLimit));
            }
        }
        // With no keys, the time range is centred on 0.
        if (tMin > tMax)
            tMin = tMax = 0;
        // A span under a minute is widened by 30 s on each side. px then never divides by zero,
        // and a single record sits mid-plot.
        if (tMax - tMin < 60) {
            tMin -= 30;
            tMax += 30;
        }
        // No finite value gives 0 to 1, and a flat series is widened by 1 each way. The range is
        // then padded by 5% of its span; for example, 10 to 30 becomes 9 to 31.
        if (vMin > vMax)
            vMin = 0, vMax = 1;
        if (vMax - vMin < 1e-9)
            vMin -= 1, vMax += 1;
        const double pad = (vMax - vMin) * 0.05;
        vMin -= pad;
        vMax += pad;
        auto px = [&](double t) { return plot.left() + (t - tMin) / (tMax - tMin) * plot.width(); };
        auto py = [&](double v) { return plot.bottom() - (v - vMin) / (vMax - vMin) * plot.height(); };

        // The grid and its ticks.
        QVector<QVector<QPointF>> grid;
        int decimals = 0;
        for (double v : niceTicks(vMin, vMax, 8, &decimals)) {
            const double y = py(v);
            grid.append({QPointF(plot.left(), y), QPointF(plot.right(), y)});
            line(plot.left() - 3, y, plot.left(), y);
            const QString label = QString::number(v, 'f', decimals);
            // The value label is right-aligned 5 points left of the plot. Its baseline is lowered
            // by half the ascent, so the digits centre on the tick.
            text(plot.left() - 5 - m_canvas.textWidth(label, ReportFont::Small), y + m_small.ascent / 2 - 0.5,
                 label, ReportFont::Small);
        }
        // About six time ticks. The first one falls on the first multiple of step at or after
        // tMin.
        const qint64 step = niceTimeStep(qint64(std::ceil(tMax - tMin)), 6);
        for (qint64 t = qint64(std::ceil(tMin / double(step))) * step; double(t) <= tMax; t += step) {
            const double x = px(double(t));
            grid.append({QPointF(x, plot.top()), QPointF(x, plot.bottom())});
            line(x, plot.bottom(), x, plot.bottom() + 3);
            // "2013-05-07_14:03:09": the date over the time.
            const QStringList parts = historyTimeText(t).split(u'_');
            for (qsizetype i = 0; i < parts.size(); ++i) {
                const double w = m_canvas.textWidth(parts.at(i), ReportFont::Small);
                text(x - w / 2, plot.bottom() + 5 + m_small.ascent + double(i) * m_small.height(),
                     parts.at(i), ReportFont::Small);
            }
        }
        // The grey grid is drawn at once. The black frame and the texts come only when the page is
        // flushed, so they land on top of it.
        strokes(grid, GridColor, 0.25, false);
        line(plot.left(), plot.top(), plot.right(), plot.top());
        line(plot.left(), plot.bottom(), plot.right(), plot.bottom());
        line(plot.left(), plot.top(), plot.left(), plot.bottom());
        line(plot.right(), plot.top(), plot.right(), plot.bottom());

        for (const SummaryCurve& c : m_content.curves) {
            // The curve and its dashed limit lines are clipped to the plot, so limits or values
            // far out of range do not spill over the ticks.
            strokes(polylines(c, px, py), c.color, 0.6, false, plot);
            if (c.limitsOn)
                strokes({{QPointF(plot.left(), py(c.lowLimit)), QPointF(plot.right(), py(c.lowLimit))},
                         {QPointF(plot.left(), py(c.highLimit)), QPointF(plot.right(), py(c.highLimit))}},
                        c.color, 0.6, true, plot);
        }
        // The legend starts below the time labels (5 points plus two small lines), with 12 points
        // more space.
        m_y = plot.bottom() + 5 + 2 * m_small.height() + 12;

        // The legend: each channel's line, and its limits' dashes when its alarm is on.
        for (const SummaryCurve& c : m_content.curves) {
            const double mid = m_y + m_text.height() / 2;
            const double x = Margin + ValueLabelWidth;
            strokes({{QPointF(x, mid), QPointF(x + 24, mid)}}, c.color, 1.2, false);
            text(x + 30, m_y + m_text.ascent, c.name, ReportFont::Text);
            // The limits part of each legend row starts 160 points to the right of the channel's
            // line.
            const double lx = x + 160;
            if (c.limitsOn) {
                strokes({{QPointF(lx, mid), QPointF(lx + 24, mid)}}, c.color, 0.6, true);
                text(lx + 30, m_y + m_text.ascent, QStringLiteral("下限/上限 ") + c.limitsText,
                     ReportFont::Text);
            } else {
                text(lx + 30, m_y + m_text.ascent, QStringLiteral("报警未开启"), ReportFont::Text);
            }
            m_y += m_text.height() + 3;
        }
    }

    // The curve's lines in page points, broken where the values break. Of the points that fall on
    // one quarter point of width only the first, the lowest, the highest and the last are kept: the
    // line looks the same, and a long download does not write every record into the file.
    template <typename X, typename Y>
    static QVector<QVector<QPointF>> polylines(const SummaryCurve& c, const X& px, const Y& py) {
        QVector<QVector<QPointF>> out;
        QVector<QPointF> current;
        struct Kept {
            qsizetype index;
            QPointF p;
        };
        // The first, lowest-y, highest-y and last points of the open quarter-point bucket.
        Kept first{}, low{}, high{}, last{};
        bool open = false;
        qint64 bucket = 0;
        auto flush = [&] {
            if (!open)
                return;
            // Sorted by record index so the kept points stay in data order. A point kept in
            // several roles is appended once. For example, a bucket of one point adds one point.
            Kept kept[] = {first, low, high, last};
            std::sort(std::begin(kept), std::end(kept),
                      [](const Kept& a, const Kept& b) { return a.index < b.index; });
            qsizetype previous = -1;
            for (const Kept& k : kept)
                if (k.index != previous) {
                    current.append(k.p);
                    previous = k.index;
                }
            open = false;
        };
        auto breakLine = [&] {
            flush();
            // Fewer than two points make no line, so a lone value between gaps is not drawn.
            if (current.size() >= 2)
                out.append(current);
            current.clear();
        };
        for (qsizetype i = 0; i < c.keys.size(); ++i) {
            const double v = c.values.value(i, qQNaN());
            if (!std::isfinite(v)) {
                breakLine();
                continue;
            }
            const QPointF p(px(c.keys.at(i)), py(v));
            // Out of time order, x can move back, so buckets would merge points from different
            // places. Every point is kept instead.
            if (!c.inTimeOrder) {
                current.append(p);
                continue;
            }
            // Quarter-point buckets: x 100.3 and 100.45 both give 401, while 100.5 gives 402.
            const qint64 b = qint64(std::floor(p.x() * 4));
            if (open && b == bucket) {
                if (p.y() < low.p.y())
                    low = {i, p};
                if (p.y() > high.p.y())
                    high = {i, p};
                last = {i, p};
                continue;
            }
            flush();
            open = true;
            bucket = b;
            first = low = high = last = {i, p};
        }
        // The last break hands on the line still open.
        breakLine();
        return out;
    }

    QVector<double> recordNaturalWidths() {
        const HistoryCells* cells = m_content.records.get();
        if (!cells)
            return {};
        // Row 0 of the cells is the heading, so row r of the source is cells row r + 1.
        return naturalWidths(recordRow(0), cells->rowCount() - 1, [this](int r) { return recordRow(r + 1); });
    }

    QStringList recordRow(int row) const {
        const HistoryCells& cells = *m_content.records;
        QStringList out;
        out.reserve(cells.columnCount());
        for (int c = 0; c < cells.columnCount(); ++c)
            out.append(cells.text(row, c));
        return out;
    }

    void recordPages() {
        text(Margin, m_y + m_label.ascent, QStringLiteral("记录数据"), ReportFont::Label);
        m_y += m_label.height() + 4;
        // Without records, the section is only its heading.
        if (!m_content.records)
            return;
        QStringList headings = recordRow(0);
        table(
            headings, m_content.records->rowCount() - 1, [this](int r) { return recordRow(r + 1); },
            m_recordWidths, true);
    }

    CairoCanvas& m_canvas;
    const SummaryReportContent& m_content;
    const ReportProgress& m_progress;
    const FontLines m_label, m_text, m_small, m_title;
    // Replaced in the constructor once the foot's font is known.
    double m_bottom = PageHeight - Margin; // where a page's content ends and its foot begins
    QVector<double> m_recordWidths;
    bool m_draw = false;
    int m_page = 0;
    int m_pages = 0;
    double m_y = Margin;
};

} // namespace

bool writeSummaryReport(QIODevice& out, const SummaryReportContent& content, const ReportProgress& progress) {
    CairoCanvas canvas(out);
    SummaryWriter writer(canvas, content, progress);
    // Laid out once without drawing to count the pages every foot names, then drawn.
    const int pages = writer.run(0);
    // The second pass reuses the writer. run resets the page count and startPage resets y, so the
    // layout repeats exactly.
    writer.run(pages);
    // finish flushes the last page's texts and lines before ending the document.
    return canvas.finish();
}

bool writeSummaryReportFile(const QString& fileName, const SummaryReportContent& content,
                            const ReportProgress& progress) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!writeSummaryReport(file, content, progress)) {
        // Discards the partial document, so any earlier file stays as it was.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
