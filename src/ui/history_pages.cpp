/*
 * Builds the two tab pages of the history view: TabSheet5 puts the history grid and a statistics
 * panel side by side in a horizontal splitter, and TabSheet6 fills itself with the history plot.
 * showStatistics recomputes the panel from the store and status it is given; the page keeps
 * neither, so a caller passes them again each time the records change.
 */
#include "ui/history_pages.h"

#include "history/channel_statistics.h"
#include "history/history_decoding.h"
#include "history_view/history_grid.h"
#include "history_view/history_plot.h"
#include "history_view/statistics_panel.h"

#include <QSplitter>
#include <QVBoxLayout>

HistoryTablePage::HistoryTablePage(const PageContext& context, QWidget* parent)
    : Page(context, "TabSheet5", parent) {
    auto* split = new QSplitter(Qt::Horizontal, this);
    StringGrid2 = new HistoryGrid(split);
    StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
    statisticsPanel = new StatisticsPanel(split);
    split->addWidget(StringGrid2);
    split->addWidget(statisticsPanel);
    // The table keeps the room it had; the panel takes what is left to its right.
    split->setStretchFactor(0, 3);
    // Stretch factors share extra width 3 to 2: a splitter that grows by 100 px gives 60 to the
    // table and 40 to the panel.
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
}

void HistoryTablePage::showStatistics(const HistoryStore& store, const DeviceStatus& status) {
    const HistoryTimes times = historyRecordTimes(store, status);
    // When no record times can be derived, the panel is emptied instead of keeping the statistics
    // of an earlier store.
    if (!times.refusal.isEmpty()) {
        statisticsPanel->clear();
        return;
    }
    StatisticsInput in;
    in.store = &store;
    in.status = &status;
    // The input points at the local times, so it is valid only for this call.
    in.times = &times.times;
    in.records = store.storedRecordCount();
    statisticsPanel->showTexts(statisticsTexts(summarizeChannels(in), status));
}

HistoryCurvePage::HistoryCurvePage(const PageContext& context, QWidget* parent)
    : Page(context, "TabSheet6", parent) {
    Plot1 = new HistoryPlot(this);
    Plot1->setObjectName(QStringLiteral("Plot1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Plot1);
}
