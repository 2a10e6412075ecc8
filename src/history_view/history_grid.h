#pragma once

// The history table StringGrid2: a plain table view over HistoryTableModel that looks
// like a string grid. Its heading row and column are ordinary cells of the model, held in place
// while the rest scrolls, and a column widens when its texts need more room.

#include "history/history_table_model.h"

#include <QTableView>

class HistoryGrid : public QTableView {
    Q_OBJECT
public:
    explicit HistoryGrid(QWidget* parent = nullptr);

    // Start-up geometry: 10 columns, 2 rows, rows 16 high, columns 90 wide except the
    // number column (35) and the time column (120).
    void aStringGridInit();

    HistoryTableModel* table() const { return m_model; }

    // Makes row the current one and scrolls it into view, clear of the fixed heading.
    void showRow(int row, int column = 0);
    // Widens each column whose heading or visible texts do not fit; never narrows one.
    void fitColumnsToTexts();

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
    QTableView* makeFrozenView(const char* name);
    void placeFrozenViews();

    HistoryTableModel* m_model;
    // Copies of the view over the same model, laid over row 0, column 0 and their corner.
    QTableView* m_headingRow = nullptr;
    QTableView* m_headingColumn = nullptr;
    QTableView* m_corner = nullptr;
};
