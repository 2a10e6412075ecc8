/*
 * Wraps a QCustomPlot chart and a two-part toolbar for the history window. Series come in triples
 * per channel: index 3k holds channel k's readings, and 3k+1 and 3k+2 hold its low and high alarm
 * lines. aInitIplot builds those triples and fills the per-channel limits, decimals and humidity
 * flags, which fillLimitLines, setTwoAxes and readoutAt later read by the same k. The option
 * toggles keep their state in members, so a reset can re-apply them. Pictures are drawn by the
 * local Chart subclass, while PDF and printing go through QCustomPlot's own painter paths.
 */
#include "history_view/history_plot.h"

#include "device/channel_format.h"
#include "history_view/channel_colors.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <cmath>
#include <optional>

namespace {

constexpr int HumidityUnit = 2; // "<%RH>" in the unit table

QAction* addToolAction(QToolBar* bar, const char* name, const QString& text) {
    QAction* a = bar->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// QCustomPlot's own picture export (savePng and the like) draws with its caching switched off,
// and that switch also turns off the plain-segment line drawing the screen uses: the two-pixel
// lines of a full history are then stroked as polygons, several times slower, and their joins
// come out differently from what the operator sees. This chart draws a picture the way a
// replot draws the screen.
class Chart : public QCustomPlot {
public:
    using QCustomPlot::QCustomPlot;

    // The picture is the widget's current size. An empty widget gives a null image, which
    // saveToFile treats as a failed save.
    QImage pictureAsOnScreen() {
        const QSize size = this->size();
        if (size.isEmpty())
            return {};
        // Only a solid, fully opaque brush lets the picture drop its alpha channel. Any other
        // background gives a premultiplied image that starts transparent.
        const bool opaque = mBackgroundBrush.style() == Qt::SolidPattern && mBackgroundBrush.isOpaque();
        QImage image(size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        image.fill(opaque ? mBackgroundBrush.color() : QColor(Qt::transparent));
        // What the picture says its resolution is, as QCustomPlot's export writes it.
        const int dotsPerMeter = int(96 / 0.0254);
        // 96 dots per inch expressed per metre: 96 / 0.0254 is about 3779.5, which int truncates
        // to 3779.
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);

        // The viewport is pointed at the whole image for the draw and restored afterwards, so the
        // widget's own layout is left as it was.
        const QRect oldViewport = viewport();
        setViewport(QRect(QPoint(0, 0), size));
        QCPPainter painter(&image);
        // An opaque solid brush was already laid down by fill. Only a patterned or translucent
        // brush is painted over the transparent start here.
        if (!opaque && mBackgroundBrush.style() != Qt::NoBrush)
            painter.fillRect(viewport(), mBackgroundBrush);
        draw(&painter);
        // The painter is ended before the viewport is restored and the image returned, so all
        // drawing has reached the image.
        painter.end();
        setViewport(oldViewport);
        return image;
    }
};

} // namespace

HistoryPlot::HistoryPlot(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("Plot1ToolBar"));
    // The options beside the chart's own tools sit on a bar of their own at its right, so that
    // the tools keep their places.
    m_optionsBar = new QToolBar(this);
    m_optionsBar->setObjectName(QStringLiteral("Plot1OptionsBar"));
    m_chart = new Chart(this);
    m_chart->setObjectName(QStringLiteral("Plot1Chart"));
    // Both bars share one row, and the trailing stretch keeps them at the left; the chart below
    // gets stretch 1 and takes all the height left over.
    auto* bars = new QHBoxLayout;
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(0);
    bars->addWidget(m_toolBar);
    bars->addWidget(m_optionsBar);
    bars->addStretch(1);
    layout->addLayout(bars);
    layout->addWidget(m_chart, 1);

    connect(addToolAction(m_toolBar, "resumeTrackingAction", QStringLiteral("恢复跟踪")), &QAction::triggered,
            this, &HistoryPlot::resumeTracking);
    // The two checkable tools are kept in members because setZoomBox and setCursorReadout bring
    // their checked state in line when called from code.
    m_zoomAction = addToolAction(m_toolBar, "zoomBoxAction", QStringLiteral("缩放框"));
    m_zoomAction->setCheckable(true);
    connect(m_zoomAction, &QAction::toggled, this, &HistoryPlot::setZoomBox);
    m_cursorAction = addToolAction(m_toolBar, "cursorAction", QStringLiteral("光标"));
    m_cursorAction->setCheckable(true);
    connect(m_cursorAction, &QAction::toggled, this, &HistoryPlot::setCursorReadout);
    connect(addToolAction(m_toolBar, "saveAction", QStringLiteral("保存")), &QAction::triggered, this,
            &HistoryPlot::chooseFileAndSave);
    // addCheck places these on the options bar, after the chart's own tools.
    addCheck("alarmLinesAction", QStringLiteral("报警线"), &HistoryPlot::setAlarmLines);
    addCheck("twoAxesAction", QStringLiteral("双轴"), &HistoryPlot::setTwoAxes);
    addCheck("dragZoomAction", QStringLiteral("拖动缩放"), &HistoryPlot::setDragZoom);
    connect(addToolAction(m_toolBar, "printAction", QStringLiteral("打印")), &QAction::triggered, this,
            &HistoryPlot::print);
    connect(addToolAction(m_toolBar, "printPreviewAction", QStringLiteral("打印预览")), &QAction::triggered,
            this, &HistoryPlot::printPreview);

    // Mouse moves always reach showCursor; it returns at once unless the cursor tool is on and its
    // items exist.
    connect(m_chart, &QCustomPlot::mouseMove, this, &HistoryPlot::showCursor);

    // A full history is 800 000 points in lines two pixels wide. Stroked as antialiased
    // polylines they take seconds to draw; as plain segments, tens of milliseconds.
    m_chart->setPlottingHint(QCP::phFastPolylines, true);
    m_chart->setNotAntialiasedElements(QCP::aePlottables);
}

// toggled carries the new checked state straight into the given member slot.
QAction* HistoryPlot::addCheck(const char* name, const QString& text, void (HistoryPlot::*slot)(bool)) {
    QAction* a = addToolAction(m_optionsBar, name, text);
    a->setCheckable(true);
    connect(a, &QAction::toggled, this, slot);
    return a;
}

void HistoryPlot::removeAllSeries() {
    m_chart->clearGraphs();
}

// The new graph is put on the left value axis, and setTwoAxes may move it later. Its index is the
// count minus one, so the third graph added gets 2.
int HistoryPlot::addSeries() {
    m_chart->addGraph(m_chart->xAxis, m_chart->yAxis);
    return m_chart->graphCount() - 1;
}

int HistoryPlot::seriesCount() const {
    return m_chart->graphCount();
}

// Each pen setter reads the pen back, changes one property and writes it back, so a colour and a
// width set separately both survive. An index with no graph is skipped.
void HistoryPlot::setSeriesColor(int series, const QColor& color) {
    if (QCPGraph* g = m_chart->graph(series)) {
        QPen pen = g->pen();
        pen.setColor(color);
        g->setPen(pen);
    }
}

void HistoryPlot::setSeriesWidth(int series, int width) {
    if (QCPGraph* g = m_chart->graph(series)) {
        QPen pen = g->pen();
        pen.setWidth(width);
        g->setPen(pen);
    }
}

void HistoryPlot::setSeriesTitle(int series, const QString& title) {
    if (QCPGraph* g = m_chart->graph(series))
        g->setName(title);
}

void HistoryPlot::setSeriesInLegend(int series, bool shown) {
    if (QCPGraph* g = m_chart->graph(series)) {
        if (shown)
            g->addToLegend();
        else
            g->removeFromLegend();
    }
}

// Rebuilds the time with the same date and wall-clock reading but marked UTC, so the original's
// time spec is ignored. A reading of 1970-01-01 00:01:00 gives key 60, and any fraction of a
// second is dropped.
double HistoryPlot::clockKey(const QDateTime& time) {
    return double(QDateTime(time.date(), time.time(), Qt::UTC).toSecsSinceEpoch());
}

void HistoryPlot::addPoint(int series, const QDateTime& time, double value) {
    if (QCPGraph* g = m_chart->graph(series))
        g->addData(clockKey(time), value);
}

// Only replacing a channel's data series, an index divisible by 3, refills the limit lines,
// because their span follows that channel's key range.
void HistoryPlot::setSeriesData(int series, const QVector<double>& keys, const QVector<double>& values,
                                bool inTimeOrder) {
    if (QCPGraph* g = m_chart->graph(series))
        g->setData(keys, values, inTimeOrder);
    if (m_alarmLines && series % 3 == 0)
        fillLimitLines();
}

void HistoryPlot::replot() {
    m_chart->replot();
}

// The NaN value at this key is what leaves a break in the drawn line.
void HistoryPlot::addGap(int series, const QDateTime& time) {
    addPoint(series, time, std::nan(""));
}

void HistoryPlot::setTimeAxis(const QDateTime& minimum, double spanSeconds) {
    setTimeRange(clockKey(minimum), spanSeconds);
}

// The range runs from minimumKey to minimumKey plus span: a minimum of 0 and a span of 86400 cover
// one day.
void HistoryPlot::setTimeRange(double minimumKey, double spanSeconds) {
    m_chart->xAxis->setRange(minimumKey, minimumKey + spanSeconds);
}

void HistoryPlot::setValueAxis(double minimum, double span) {
    m_chart->yAxis->setRange(minimum, minimum + span);
}

void HistoryPlot::aInitIplot(int channelCount, const DeviceStatus& status) {
    removeAllSeries();
    // Interactions are cleared first; drag zoom is re-applied at the end if its flag is set.
    m_chart->setInteractions(QCP::Interactions()); // the axes do not follow the mouse

    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    ticker->setDateTimeFormat(QStringLiteral("M/d hh:mm:ss"));
    // The ticker reads keys as UTC, which matches how clockKey builds them, so labels show the
    // clock as it reads.
    ticker->setDateTimeSpec(Qt::UTC);
    m_chart->xAxis->setTicker(ticker);
    for (QCPAxis* axis : {m_chart->xAxis, m_chart->yAxis}) {
        axis->grid()->setVisible(true);
        axis->setTickLabelColor(Qt::black);
        axis->setLabel(QString());
    }
    m_chart->axisRect()->setRangeZoomAxes(m_chart->xAxis, m_chart->yAxis);
    m_chart->legend->setVisible(true);
    m_chart->legend->setBrush(QBrush(Qt::white));
    // Default view: values from -50 to 150, and today from midnight across 86400 seconds.
    setValueAxis(-50, 200);
    setTimeAxis(QDateTime(QDate::currentDate(), QTime(0, 0)), 86400);

    m_limits.clear();
    m_decimals.clear();
    m_humidity.clear();
    // A channel past MaxChannels gets default parameters. Raw limits are scaled by ten to the
    // minus decimals: if aValueDecimals gives 1, a raw alarmLow of 255 becomes 25.5. The alarm
    // counts as on only when alarmSwitch is exactly 1.
    for (int k = 0; k < channelCount; ++k) {
        const ChannelParams params = k < MaxChannels ? status.channels[k] : ChannelParams{};
        const double scale = std::pow(10.0, -aValueDecimals(params.decimalsCode));
        m_limits << ChannelLimits{params.alarmSwitch == 1, params.alarmLow * scale, params.alarmHigh * scale};
        m_decimals << aValueDecimals(params.decimalsCode);
        m_humidity << (params.unit == HumidityUnit);
    }
    for (int k = 0; k < channelCount; ++k) {
        const int kind = k < MaxChannels ? status.channels[k].kind : 0;
        const int unit = k < MaxChannels ? status.channels[k].unit : 0;
        const QString limitTitle =
            QStringLiteral("FineLine         ") + QString::number(k + 1) + aKindName(kind);
        const QString titles[] = {QStringLiteral("通道") + QString::number(k + 1),
                                  limitTitle + QStringLiteral("AlarmDown") + aUnitText(unit),
                                  limitTitle + QStringLiteral("AlarmUp") + aUnitText(unit)};
        // Each channel gets three series in the order data, low, high, all in its colour at width
        // 2, and only the data series enters the legend. The 3k indexing used elsewhere depends on
        // this order.
        for (int j = 0; j < 3; ++j) {
            const int s = addSeries();
            setSeriesColor(s, aChannelColor(k));
            setSeriesWidth(s, 2);
            setSeriesTitle(s, titles[j]);
            setSeriesInLegend(s, j == 0);
        }
    }
    // The cursor items hold their own place; a reset must not leave a stale read-out.
    if (m_cursorText)
        m_cursorText->setVisible(false);
    if (m_cursorLine)
        m_cursorLine->setVisible(false);
    // The options stay as the operator left them for the new chart.
    if (m_twoAxes)
        setTwoAxes(true);
    if (m_dragZoom)
        setDragZoom(true);
    m_chart->replot();
}

// Each limit line is a two-point horizontal segment at the limit level, spanning the channel's
// first to last key. Keys 1000 to 5000 with a high limit of 30 give (1000,30) and (5000,30). A
// line is emptied when the option is off, the channel has no data, or its alarm is off.
void HistoryPlot::fillLimitLines() {
    for (int k = 0; k < m_limits.size(); ++k) {
        QCPGraph* channel = m_chart->graph(3 * k);
        if (!channel)
            continue;
        bool found = false;
        const QCPRange keys = channel->data()->keyRange(found);
        for (int j = 1; j <= 2; ++j) {
            QCPGraph* line = m_chart->graph(3 * k + j);
            if (!line)
                continue;
            if (!m_alarmLines || !found || !m_limits[k].on) {
                line->data()->clear();
                continue;
            }
            const double level = j == 1 ? m_limits[k].low : m_limits[k].high;
            // The two keys are already ascending, so the data is passed as sorted.
            line->setData({keys.lower, keys.upper}, {level, level}, true);
            QPen pen = line->pen();
            pen.setStyle(Qt::DashLine);
            line->setPen(pen);
        }
    }
}

void HistoryPlot::setAlarmLines(bool on) {
    m_alarmLines = on;
    fillLimitLines();
    m_chart->replot();
}

// Only humidity channels' series move: to the right axis when on, back to the left one when off.
// The right axis is shown only if at least one such series exists.
void HistoryPlot::setTwoAxes(bool on) {
    m_twoAxes = on;
    QCPAxis* right = m_chart->yAxis2;
    bool any = false;
    for (int k = 0; k < m_humidity.size(); ++k) {
        if (!m_humidity[k])
            continue;
        for (int j = 0; j < 3; ++j)
            if (QCPGraph* g = m_chart->graph(3 * k + j)) {
                g->setValueAxis(on ? right : m_chart->yAxis);
                any = true;
            }
    }
    right->setVisible(on && any);
    right->setTickLabels(on && any);
    right->setLabel(on && any ? aUnitText(HumidityUnit) : QString());
    if (on && any) {
        right->grid()->setVisible(false);
        bool found = false;
        QCPRange range;
        // The right axis covers the union of all right-axis value ranges, padded by 5 on each
        // side: values 30 to 80 give 25 to 85. With no values it falls back to 0 to 100.
        for (int i = 0; i < m_chart->graphCount(); ++i) {
            QCPGraph* g = m_chart->graph(i);
            if (g->valueAxis() != right)
                continue;
            bool has = false;
            const QCPRange r = g->data()->valueRange(has);
            if (has) {
                range = found ? QCPRange(qMin(range.lower, r.lower), qMax(range.upper, r.upper)) : r;
                found = true;
            }
        }
        right->setRange(found ? QCPRange(range.lower - 5, range.upper + 5) : QCPRange(0, 100));
    }
    m_chart->replot();
}

void HistoryPlot::setDragZoom(bool on) {
    m_dragZoom = on;
    m_chart->setInteractions(on ? QCP::iRangeDrag | QCP::iRangeZoom : QCP::Interactions());
    // Drag and zoom are both restricted to the horizontal direction, so only the time axis moves
    // even though both axes are named.
    m_chart->axisRect()->setRangeDrag(Qt::Horizontal);
    m_chart->axisRect()->setRangeZoom(Qt::Horizontal);
    m_chart->axisRect()->setRangeDragAxes(m_chart->xAxis, m_chart->yAxis);
    m_chart->axisRect()->setRangeZoomAxes(m_chart->xAxis, m_chart->yAxis);
}

QString HistoryPlot::readoutAt(double key) const {
    // The record nearest to the pointer, whichever side it is on, in every channel.
    const auto nearest = [key](const QSharedPointer<QCPGraphDataContainer>& points) {
        // findBegin with false gives the first point at or after key; past the end it steps back
        // to the last point. A tie goes to the earlier point: with points at 10 and 20, key 15
        // picks 10 and key 16 picks 20.
        auto it = points->findBegin(key, false);
        if (it == points->constEnd())
            --it;
        if (it != points->constBegin()) {
            auto before = it - 1;
            if (std::abs(before->key - key) <= std::abs(it->key - key))
                it = before;
        }
        return it;
    };
    QString values;
    std::optional<double> recordKey;
    for (int k = 0; k < m_decimals.size(); ++k) {
        const QCPGraph* g = m_chart->graph(3 * k);
        if (!g || g->data()->isEmpty())
            continue;
        const auto it = nearest(g->data());
        // The time shown is the nearest record of the first channel with data. The pointer's own
        // key is used only when no channel has data.
        if (!recordKey)
            recordKey = it->key;
        values +=
            QStringLiteral("   通道") + QString::number(k + 1) + QStringLiteral(" ") +
            (std::isnan(it->value) ? QStringLiteral("null") : QString::number(it->value, 'f', m_decimals[k]));
    }
    // Converting back to UTC undoes clockKey, so the read-out shows the instrument's reading.
    return QCPAxisTickerDateTime::keyToDateTime(recordKey.value_or(key))
               .toUTC()
               .toString(QStringLiteral("M/d hh:mm:ss")) +
           values;
}

// A name that already has a suffix is kept as it is. Otherwise the text from the filter's first
// "*." dot up to the next ")" is appended: "curve" with "Images (*.png)" becomes "curve.png".
// Without a ")" the rest of the filter is taken.
QString HistoryPlot::withExtension(const QString& name, const QString& filter) {
    if (!QFileInfo(name).suffix().isEmpty())
        return name;
    const int star = filter.indexOf(QStringLiteral("*."));
    if (star < 0)
        return name;
    const int end = filter.indexOf(QLatin1Char(')'), star);
    return name + filter.mid(star + 1, end < 0 ? -1 : end - star - 1);
}

void HistoryPlot::resumeTracking() {
    bool any = false;
    for (int i = 0; i < m_chart->graphCount(); ++i)
        any = any || !m_chart->graph(i)->data()->isEmpty();
    // With every series empty, only a replot happens and the axes are left where they were.
    if (!any) {
        m_chart->replot();
        return;
    }
    // rescaleAxes fits the axes to visible plottables only, which moves the right axis too, so the
    // two-axis padding is applied again.
    m_chart->rescaleAxes(true);
    if (m_twoAxes)
        setTwoAxes(true);
    // The legend sits inside the top of the plot: the value axis gets room above the data for it,
    // so that no point is hidden behind it.
    m_chart->replot();
    // The replot before this lays out the axis rect and legend, so their heights are current. A
    // 400-pixel plot with a legend of 88 plus 12 gives a share of 0.25, so a value span of 60
    // grows to 80 from the same lower bound and the data fills the bottom three quarters.
    const double plotHeight = m_chart->axisRect()->height();
    const double legendHeight = m_chart->legend->visible() ? m_chart->legend->outerRect().height() + 12 : 0;
    if (plotHeight > legendHeight && legendHeight > 0) {
        const double share = legendHeight / plotHeight;
        for (QCPAxis* axis : {m_chart->yAxis, m_chart->yAxis2}) {
            if (!axis->visible())
                continue;
            const QCPRange r = axis->range();
            // A flat range of size 0 would stay flat after the division, so a tiny span is used
            // instead.
            const double span = qMax(r.size(), 1e-9);
            axis->setRange(r.lower, r.lower + span / (1 - share));
        }
    }
    m_chart->replot();
}

void HistoryPlot::setZoomBox(bool on) {
    m_chart->setSelectionRectMode(on ? QCP::srmZoom : QCP::srmNone);
    // setChecked is called only when the state differs, so the toggled signal that comes back here
    // fires at most once more and then stops.
    if (m_zoomAction->isChecked() != on)
        m_zoomAction->setChecked(on);
}

void HistoryPlot::setCursorReadout(bool on) {
    if (m_cursorAction->isChecked() != on)
        m_cursorAction->setChecked(on);
    // The line and text items are made on first use and kept from then on. Each toggle hides them
    // until the next mouse move.
    if (on && !m_cursorLine) {
        m_cursorLine = new QCPItemStraightLine(m_chart);
        m_cursorLine->setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
        m_cursorText = new QCPItemText(m_chart);
        m_cursorText->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Placing the text by axis-rect ratio keeps it near the top-left corner whatever the axis
        // ranges are.
        m_cursorText->position->setType(QCPItemPosition::ptAxisRectRatio);
        m_cursorText->position->setCoords(0.01, 0.01);
        m_cursorText->setBrush(QBrush(Qt::white));
        m_cursorText->setPadding(QMargins(4, 2, 4, 2));
    }
    if (m_cursorLine) {
        m_cursorLine->setVisible(false);
        m_cursorText->setVisible(false);
    }
    m_chart->setMouseTracking(on);
    m_chart->replot();
}

void HistoryPlot::showCursor(QMouseEvent* event) {
    if (!m_cursorAction->isChecked() || !m_cursorLine)
        return;
    const double key = m_chart->xAxis->pixelToCoord(event->position().x());
    // The two points at the same key define a vertical line through the whole plot.
    m_cursorLine->point1->setCoords(key, 0);
    m_cursorLine->point2->setCoords(key, 1);
    m_cursorText->setText(readoutAt(key));
    m_cursorLine->setVisible(true);
    m_cursorText->setVisible(true);
    // A queued replot combines a fast run of mouse moves into fewer redraws.
    m_chart->replot(QCustomPlot::rpQueuedReplot);
}

bool HistoryPlot::saveToFile(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return m_chart->savePdf(fileName);
    // An unknown suffix falls back to PNG data, which is still written under the given name.
    const char* format = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? "JPG"
                         : suffix == QLatin1String("bmp")                                  ? "BMP"
                                                                                           : "PNG";
    const QImage picture = static_cast<Chart*>(m_chart)->pictureAsOnScreen();
    if (picture.isNull())
        return false;
    QImageWriter writer(fileName, format);
    // A curve's picture is mostly flat colour: zlib's fastest level packs it a fifth larger than
    // its default level does, in little more than half the time. 20 on Qt's scale of 0 to 100
    // is zlib's level 1.
    if (qstrcmp(format, "PNG") == 0)
        writer.setCompression(20);
    return writer.write(picture);
}

void HistoryPlot::chooseFileAndSave() {
    QString filter;
    const QString name = QFileDialog::getSaveFileName(
        this, QStringLiteral("保存曲线"), QString(),
        QStringLiteral("PNG 图片 (*.png);;JPG 图片 (*.jpg);;BMP 图片 (*.bmp);;PDF 文件 (*.pdf)"), &filter);
    // A cancelled dialog gives an empty name, and nothing is saved. The filter the operator picked
    // supplies the missing extension.
    if (!name.isEmpty())
        saveToFile(withExtension(name, filter));
}

void HistoryPlot::render(QPrinter* printer) {
    QCPPainter painter(printer);
    const QRectF page = printer->pageRect(QPrinter::DevicePixel);
    const int width = m_chart->viewport().width(), height = m_chart->viewport().height();
    if (width <= 0 || height <= 0)
        return;
    // The chart is scaled to fit the page with its aspect kept: 800 by 400 on a 4000 by 3000 page
    // gives min(5, 7.5) = 5. A chart of zero size prints nothing.
    const double scale = qMin(page.width() / width, page.height() / height);
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.scale(scale, scale);
    m_chart->toPainter(&painter, width, height);
}

void HistoryPlot::print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    // Output is drawn only when the operator accepts the dialog.
    if (dialog.exec() == QDialog::Accepted)
        render(&printer);
}

void HistoryPlot::printPreview() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog dialog(&printer, this);
    // The preview calls render each time it needs the pages painted.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, &HistoryPlot::render);
    dialog.exec();
}
