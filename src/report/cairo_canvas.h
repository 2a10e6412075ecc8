#pragma once

// The PDF backend of the reports: cairo's PDF surface with Pango for the text. Cairo embeds a
// subset of every font it uses and maps each glyph back to the very characters it was drawn for,
// so Chinese texts render in any viewer and copy and search as they were written. Only the
// report library's own sources include this header: it needs cairo's and Pango's.

#include "report/report_canvas.h"
#include "report/report_layout.h"

#include <QHash>
#include <QIODevice>
#include <QPointF>
#include <QRectF>
#include <QVector>

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

namespace report_pdf {

// Times New Roman's metric twin, so that sizes and widths lay out as intended; Pango takes the
// glyphs it lacks (Chinese) from Noto Sans CJK. The serif CJK face would match better, but cairo
// reads the whole outline table of a CJK font to subset it, and the serif's costs a report of
// 20 000 rows some 15 MB more memory.
inline constexpr const char* Families = "Liberation Serif,Noto Sans CJK SC,sans-serif";

inline cairo_status_t writeToDevice(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<QIODevice*>(closure);
    return out->write(reinterpret_cast<const char*>(data), qint64(length)) == qint64(length)
               ? CAIRO_STATUS_SUCCESS
               : CAIRO_STATUS_WRITE_ERROR;
}

class CairoCanvas : public ReportCanvas {
public:
    static constexpr int FontCount = 4; // one per ReportFont

    explicit CairoCanvas(QIODevice& out)
        : m_surface(cairo_pdf_surface_create_for_stream(writeToDevice, &out, report::PageWidth,
                                                        report::PageHeight)),
          m_cr(cairo_create(m_surface)) {
        cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATOR, "Korvel");
        cairo_set_source_rgb(m_cr, 0, 0, 0);
        cairo_set_line_width(m_cr, 0.5);
        cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_SQUARE);
        PangoContext* context = pango_cairo_create_context(m_cr);
        pango_cairo_context_set_resolution(context, 72); // font sizes in points are page units
        // In ReportFont's order: size in points, bold.
        constexpr struct {
            double size;
            bool bold;
        } faces[FontCount] = {{10, true}, {8, false}, {14, true}, {6.5, false}};
        for (int f = 0; f < FontCount; ++f) {
            PangoFontDescription* d = pango_font_description_from_string(Families);
            pango_font_description_set_absolute_size(d, faces[f].size * PANGO_SCALE);
            pango_font_description_set_weight(d, faces[f].bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
            m_fonts[f].layout = pango_layout_new(context);
            pango_layout_set_font_description(m_fonts[f].layout, d);
            // A line feed inside a cell stays on the cell's line instead of being lost below it.
            pango_layout_set_single_paragraph_mode(m_fonts[f].layout, TRUE);
            // The lines of the Western font: Chinese glyphs sit on the same baseline.
            PangoFontMetrics* metrics =
                pango_context_get_metrics(context, d, pango_language_from_string("en"));
            m_fonts[f].lines.ascent = double(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
            m_fonts[f].lines.descent = double(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
            pango_font_metrics_unref(metrics);
            pango_font_description_free(d);
        }
        g_object_unref(context);
    }

    ~CairoCanvas() override {
        for (Font& f : m_fonts)
            g_object_unref(f.layout);
        for (cairo_scaled_font_t* sf : m_scaledFonts)
            cairo_scaled_font_destroy(sf);
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }

    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;

    // Ends the document and writes what is left of it; false when anything failed on the way.
    bool finish() {
        flushPage();
        cairo_show_page(m_cr);
        const bool drawn = cairo_status(m_cr) == CAIRO_STATUS_SUCCESS;
        cairo_surface_finish(m_surface);
        return drawn && cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS;
    }

    FontLines lines(ReportFont font) override { return m_fonts[index(font)].lines; }

    double textWidth(const QString& text, ReportFont font) override {
        Font& f = m_fonts[index(font)];
        if (glyphRun(text, f))
            return f.runWidth;
        PangoRectangle logical;
        pango_layout_get_extents(shaped(text, f), nullptr, &logical);
        return double(logical.width) / PANGO_SCALE;
    }

    void drawText(double x, double baseline, const QString& text, ReportFont font) override {
        if (text.isEmpty())
            return;
        Font& f = m_fonts[index(font)];
        if (!glyphRun(text, f)) {
            cairo_new_path(m_cr);
            cairo_move_to(m_cr, x, baseline);
            pango_cairo_show_layout_line(m_cr, pango_layout_get_line_readonly(shaped(text, f), 0));
            cairo_new_path(m_cr);
            return;
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            const Glyph& g = f.run.at(i);
            Batch& b = m_batches[g.font];
            b.glyphs.append({g.index, x + f.runX.at(i), baseline});
            const int before = int(b.utf8.size());
            appendUtf8(b.utf8, text.at(i).unicode());
            b.clusters.append({int(b.utf8.size()) - before, 1});
        }
    }

    void drawLine(double x1, double y1, double x2, double y2) override { m_lines.append({x1, y1, x2, y2}); }

    void newPage() override {
        flushPage();
        cairo_show_page(m_cr);
    }

    // Lines in a colour (0xRRGGBB) and width of their own, solid or dashed, drawn at once: under
    // the page's texts and black lines, which come when the page is done. Each polyline is at
    // least two points; with a clip rectangle nothing is drawn outside it.
    void strokePolylines(const QVector<QVector<QPointF>>& polylines, quint32 rgb, double width, bool dashed,
                         const QRectF& clip = {}) {
        cairo_save(m_cr);
        cairo_new_path(m_cr);
        if (clip.isValid()) {
            cairo_rectangle(m_cr, clip.x(), clip.y(), clip.width(), clip.height());
            cairo_clip(m_cr);
        }
        cairo_set_source_rgb(m_cr, double((rgb >> 16) & 0xff) / 255, double((rgb >> 8) & 0xff) / 255,
                             double(rgb & 0xff) / 255);
        cairo_set_line_width(m_cr, width);
        cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT);
        if (dashed) {
            const double dashes[] = {4 * width + 2, 2 * width + 1.5};
            cairo_set_dash(m_cr, dashes, 2, 0);
        }
        for (const QVector<QPointF>& line : polylines) {
            if (line.size() < 2)
                continue;
            cairo_move_to(m_cr, line.first().x(), line.first().y());
            for (qsizetype i = 1; i < line.size(); ++i)
                cairo_line_to(m_cr, line.at(i).x(), line.at(i).y());
        }
        cairo_stroke(m_cr);
        cairo_restore(m_cr);
    }

private:
    // How one character is drawn when it needs no shaping with its neighbours.
    struct Glyph {
        int font = -2; // index into m_scaledFonts; -1: needs Pango's full shaping; -2: not yet known
        unsigned long index = 0;
        double advance = 0;
    };

    struct Font {
        PangoLayout* layout = nullptr;
        FontLines lines;
        QString layoutText; // what the layout holds
        Glyph ascii[128];
        QHash<char16_t, Glyph> others;
        // The glyphs of the last text measured, from x = 0.
        QString runText;
        QVector<Glyph> run;
        QVector<double> runX;
        double runWidth = 0;
    };

    // What a page draws with one font, handed to cairo in one call when the page is done: one
    // call per cell costs far more than the glyphs themselves.
    struct Batch {
        QVector<cairo_glyph_t> glyphs;
        QVector<cairo_text_cluster_t> clusters; // each glyph with the character it stands for
        QByteArray utf8;
    };

    struct Line {
        double x1, y1, x2, y2;
    };

    static int index(ReportFont font) { return int(font); }

    static void appendUtf8(QByteArray& out, char16_t c) {
        if (c < 0x80) {
            out.append(char(c));
        } else if (c < 0x800) {
            out.append(char(0xc0 | (c >> 6)));
            out.append(char(0x80 | (c & 0x3f)));
        } else {
            out.append(char(0xe0 | (c >> 12)));
            out.append(char(0x80 | ((c >> 6) & 0x3f)));
            out.append(char(0x80 | (c & 0x3f)));
        }
    }

    // Latin, the symbols of the table's texts and Chinese: one character, one glyph, no shaping
    // across characters. A report is mostly these, and laying each cell out as a paragraph would
    // spend most of the time shaping the same few characters again. Anything else (combining
    // marks, other scripts, characters outside the basic plane) goes through Pango whole.
    static bool plain(char16_t c) {
        return (c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c < 0x300) || (c >= 0x2000 && c < 0x2070) ||
               (c >= 0x2100 && c < 0x2200) || (c >= 0x3000 && c < 0x3040) || (c >= 0x3400 && c < 0xa000) ||
               (c >= 0xf900 && c < 0xfb00) || (c >= 0xff00 && c < 0xfff0);
    }

    Glyph glyphOf(char16_t c, Font& f) {
        Glyph* known = c < 128 ? &f.ascii[c] : nullptr;
        if (known && known->font != -2)
            return *known;
        if (!known) {
            const auto found = f.others.constFind(c);
            if (found != f.others.constEnd())
                return *found;
        }
        Glyph g;
        g.font = -1;
        if (plain(c)) {
            PangoLayoutLine* line = pango_layout_get_line_readonly(shaped(QString(QChar(c)), f), 0);
            if (line && line->runs && !line->runs->next) {
                auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
                const PangoGlyphInfo& info = run->glyphs->glyphs[0];
                if (run->glyphs->num_glyphs == 1 && info.glyph < PANGO_GLYPH_EMPTY &&
                    info.geometry.x_offset == 0 && info.geometry.y_offset == 0) {
                    cairo_scaled_font_t* sf =
                        pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
                    qsizetype i = m_scaledFonts.indexOf(sf);
                    if (i < 0) {
                        m_scaledFonts.append(cairo_scaled_font_reference(sf));
                        m_batches.append(Batch());
                        i = m_scaledFonts.size() - 1;
                    }
                    g = {int(i), info.glyph, double(info.geometry.width) / PANGO_SCALE};
                }
            }
        }
        if (known)
            *known = g;
        else
            f.others.insert(c, g);
        return g;
    }

    // Lays the text out glyph by glyph into f's run; false when it needs Pango's full shaping.
    bool glyphRun(const QString& text, Font& f) {
        if (text == f.runText && !text.isEmpty())
            return true;
        f.runText.clear();
        f.run.resize(text.size());
        f.runX.resize(text.size());
        double x = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const Glyph g = glyphOf(text.at(i).unicode(), f);
            if (g.font < 0)
                return false;
            f.run[i] = g;
            f.runX[i] = x;
            x += g.advance;
        }
        f.runWidth = x;
        f.runText = text;
        return true;
    }

    PangoLayout* shaped(const QString& text, Font& f) {
        if (f.layoutText != text || text.isEmpty()) {
            const QByteArray utf8 = text.toUtf8();
            pango_layout_set_text(f.layout, utf8.constData(), int(utf8.size()));
            f.layoutText = text;
        }
        return f.layout;
    }

    void flushPage() {
        cairo_new_path(m_cr);
        for (const Line& l : m_lines) {
            cairo_move_to(m_cr, l.x1, l.y1);
            cairo_line_to(m_cr, l.x2, l.y2);
        }
        cairo_stroke(m_cr);
        m_lines.resize(0);
        for (qsizetype i = 0; i < m_batches.size(); ++i) {
            Batch& b = m_batches[i];
            if (b.glyphs.isEmpty())
                continue;
            cairo_set_scaled_font(m_cr, m_scaledFonts.at(i));
            cairo_show_text_glyphs(m_cr, b.utf8.constData(), int(b.utf8.size()), b.glyphs.constData(),
                                   int(b.glyphs.size()), b.clusters.constData(), int(b.clusters.size()),
                                   cairo_text_cluster_flags_t(0));
            b.glyphs.resize(0);
            b.clusters.resize(0);
            b.utf8.resize(0);
        }
    }

    cairo_surface_t* m_surface;
    cairo_t* m_cr;
    Font m_fonts[FontCount];
    QVector<cairo_scaled_font_t*> m_scaledFonts;
    QVector<Batch> m_batches; // one per scaled font
    QVector<Line> m_lines;
};

} // namespace report_pdf

using report_pdf::CairoCanvas;
