/*
 * Shows two read-only tables built from a StatisticsTexts: channel statistics above, and
 * excursions below a title label. showTexts rebuilds both from scratch. clear shows whatever
 * statisticsTexts gives for an empty history and a default status.
 */
#include "history_view/statistics_panel.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Rows are selected whole and cannot be edited, and columns size themselves to their contents.
QTableWidget* makeTable(QWidget* parent, const char* name) {
    auto* table = new QTableWidget(parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return table;
}

// clear drops both the items and the headings. Cells beyond the heading count are left out, and
// short rows leave blank cells.
void fill(QTableWidget* table, const QStringList& headings, const QVector<QStringList>& rows) {
    table->clear();
    table->setColumnCount(int(headings.size()));
    table->setHorizontalHeaderLabels(headings);
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size() && c < headings.size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(rows[r][c]));
}

} // namespace

StatisticsPanel::StatisticsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StatisticsPanel"));
    m_channels = makeTable(this, "StatisticsChannels");
    m_excursionTitle = new QLabel(QStringLiteral("超限记录"), this);
    m_excursions = makeTable(this, "StatisticsExcursions");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_channels, 1);
    layout->addWidget(m_excursionTitle);
    layout->addWidget(m_excursions, 1);
    // The panel starts in the same empty state that clear gives later.
    clear();
}

void StatisticsPanel::showTexts(const StatisticsTexts& texts) {
    fill(m_channels, texts.headings, texts.rows);
    fill(m_excursions, texts.excursionHeadings, texts.excursions);
}

void StatisticsPanel::clear() {
    showTexts(statisticsTexts({}, DeviceStatus()));
}
