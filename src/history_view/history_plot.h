#pragma once

// The history curve: a QCustomPlot behind the few operations the window uses, with the
// toolbar the operator works it with.

#include "device/device_status.h"

#include <QColor>
#include <QDateTime>
#include <QVector>
#include <QWidget>

class QAction;
class QCustomPlot;
class QCPItemStraightLine;
class QCPItemText;
class QMouseEvent;
class QPrinter;
class QToolBar;

class HistoryPlot : public QWidget {
    Q_OBJECT
public:
    explicit HistoryPlot(QWidget* parent = nullptr);

    // Series: index 3k is channel k's data, 3k + 1 and 3k + 2 its alarm limits.
    void removeAllSeries();
    int addSeries(); // returns the new (last) index
    int seriesCount() const;
    void setSeriesColor(int series, const QColor& color);
    void setSeriesWidth(int series, int width);
    void setSeriesTitle(int series, const QString& title);
    void setSeriesInLegend(int series, bool shown);
    // Points are added in time order; a gap is a time without a value and breaks the line.
    void addPoint(int series, const QDateTime& time, double value);
    void addGap(int series, const QDateTime& time);
    // A whole series at once, as the decoding of a download gives it: keys are clock seconds
    // (see clockKey), NaN values break the line. Unsorted keys are sorted by the chart.
    void setSeriesData(int series, const QVector<double>& keys, const QVector<double>& values,
                       bool inTimeOrder);
    void setTimeAxis(const QDateTime& minimum, double spanSeconds);
    void setTimeRange(double minimumKey, double spanSeconds);
    void setValueAxis(double minimum, double span);
    void replot();

    // The time axis shows the instrument's clock as it reads, whatever the PC's time zone: a
    // key is the clock reading counted as UTC seconds.
    static double clockKey(const QDateTime& time);

    // Resets the chart for channelCount channels (names of the limit series from status).
    void aInitIplot(int channelCount, const DeviceStatus& status = DeviceStatus{});

    // Toolbar operations.
    void resumeTracking();
    void setZoomBox(bool on);
    void setCursorReadout(bool on);
    bool saveToFile(const QString& fileName); // format by suffix: png, jpg/jpeg, bmp, pdf
    // Options beside the chart's default, off at start-up and kept for the run.
    // "报警线": each channel's alarm limits, when its alarm is on, as dashed lines in its colour
    // (the channel's two limit series receive points only while this is on).
    void setAlarmLines(bool on);
    // "双轴": humidity channels on a right-hand axis with their unit.
    void setTwoAxes(bool on);
    // "拖动缩放": the wheel zooms the time axis around the pointer and a drag pans it.
    void setDragZoom(bool on);
    // What the cursor read-out says at a key: the time and every channel's value at the record
    // nearest to it.
    QString readoutAt(double key) const;
    // The file name the save dialog's filter implies: the filter's extension added when the
    // name has none.
    static QString withExtension(const QString& name, const QString& filter);
    void print();
    void printPreview();

    QCustomPlot* chart() const { return m_chart; }
    QToolBar* toolBar() const { return m_toolBar; }

private:
    void chooseFileAndSave();
    void render(QPrinter* printer);
    void showCursor(QMouseEvent* event);
    void fillLimitLines();
    QAction* addCheck(const char* name, const QString& text, void (HistoryPlot::*slot)(bool));

    // Per channel, from the status the chart was reset with.
    struct ChannelLimits {
        bool on = false;
        double low = 0, high = 0;
    };
    QVector<ChannelLimits> m_limits;
    QVector<int> m_decimals;
    QVector<bool> m_humidity;
    bool m_alarmLines = false, m_twoAxes = false, m_dragZoom = false;
    QToolBar* m_toolBar = nullptr;
    QToolBar* m_optionsBar = nullptr;
    QCustomPlot* m_chart = nullptr;
    QAction* m_zoomAction = nullptr;
    QAction* m_cursorAction = nullptr;
    QCPItemStraightLine* m_cursorLine = nullptr;
    QCPItemText* m_cursorText = nullptr;
};
