#pragma once

#include "ui/page.h"

class HistoryGrid;
class HistoryPlot;
class StatisticsPanel;
struct HistoryStore;

// TabSheet5 "历史数据": the history table, and beside it the statistics of what it shows.
class HistoryTablePage : public Page {
    Q_OBJECT
public:
    explicit HistoryTablePage(const PageContext& context, QWidget* parent = nullptr);
    // The panel from the store's records as the table times them.
    void showStatistics(const HistoryStore& store, const DeviceStatus& status);

    HistoryGrid* StringGrid2;
    StatisticsPanel* statisticsPanel;
};

// TabSheet6 "历史曲线": the history curve.
class HistoryCurvePage : public Page {
    Q_OBJECT
public:
    explicit HistoryCurvePage(const PageContext& context, QWidget* parent = nullptr);
    HistoryPlot* Plot1;
};
