#pragma once

// What the report's layout needs of a PDF backend: two fonts, text measured and drawn on a
// baseline, thin lines, and a new page. Lengths are points, from the page's top left corner.

#include <QString>

enum class ReportFont {
    Label, // serif 10 pt bold: the header's labels and the gap
    Text,  // serif 8 pt: everything else
    Title, // serif 14 pt bold: a report's title (the summary report)
    Small, // serif 6.5 pt: page footers and a curve's ticks (the summary report)
};

struct FontLines {
    double ascent = 0;
    double descent = 0;
    double height() const { return ascent + descent; }
};

class ReportCanvas {
public:
    virtual ~ReportCanvas() = default;

    virtual FontLines lines(ReportFont font) = 0;
    virtual double textWidth(const QString& text, ReportFont font) = 0;
    virtual void drawText(double x, double baseline, const QString& text, ReportFont font) = 0;
    virtual void drawLine(double x1, double y1, double x2, double y2) = 0;
    virtual void newPage() = 0;
};
