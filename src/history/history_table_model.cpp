/*
 * Serves the history table to views from two sources: a download's shared HistoryCells, read a
 * cell at a time, and plain text lists for rows set or appended by hand. Rows 0 … m_cellRows - 1
 * come from the cells, with single texts set over them kept in m_overwritten. Rows from m_cellRows
 * down are kept in m_columns, one list per column, indexed from m_cellRows. text() checks these
 * layers in turn: bounds, then the lists below the download, then the overrides, then the cells.
 * Each change is wrapped in the matching begin/end reset, insert or remove calls so attached views
 * stay in step.
 */
#include "history/history_table_model.h"

#include <iterator>

HistoryTableModel::HistoryTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int HistoryTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int HistoryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columnCount;
}

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    return {};
}

void HistoryTableModel::resize(int rows, int columns) {
    setColumns(QVector<QStringList>(qMax(0, columns)), rows);
}

// Drops any download, so every row, including row 0, is then read from the lists.
void HistoryTableModel::setColumns(QVector<QStringList> columns, int rows) {
    beginResetModel();
    m_cells.reset();
    m_cellRows = m_cellColumns = 0;
    m_overwritten.clear();
    m_rows = qMax(0, rows);
    // value() already reads short lists as empty, so only over-long lists need cutting to match
    // m_rows.
    for (QStringList& c : columns)
        if (c.size() > m_rows)
            c.erase(c.begin() + m_rows, c.end());
    m_columns = std::move(columns);
    m_columnCount = int(m_columns.size());
    endResetModel();
}

void HistoryTableModel::setCells(std::shared_ptr<const HistoryCells> cells) {
    beginResetModel();
    m_cellRows = cells ? cells->rowCount() : 0;
    m_cellColumns = cells ? cells->columnCount() : 0;
    m_cells = std::move(cells);
    m_overwritten.clear();
    m_rows = m_cellRows;
    m_columnCount = m_cellColumns;
    // Empty lists for every column let appendRows and setText index any column without checking
    // its size.
    m_columns = QVector<QStringList>(m_columnCount);
    endResetModel();
}

void HistoryTableModel::setColumnCount(int columns) {
    columns = qMax(0, columns);
    if (columns == m_columnCount)
        return;
    if (columns > m_columnCount) {
        beginInsertColumns({}, m_columnCount, columns - 1);
        m_columnCount = columns;
        m_columns.resize(columns);
        endInsertColumns();
        return;
    }
    beginRemoveColumns({}, columns, m_columnCount - 1);
    m_columnCount = columns;
    m_columns.resize(columns);
    // A column of the download that is taken away stays away if the table widens again.
    m_cellColumns = qMin(m_cellColumns, columns);
    for (auto i = m_overwritten.begin(); i != m_overwritten.end();)
        i = int(quint32(i.key())) >= columns ? m_overwritten.erase(i) : std::next(i);
    endRemoveColumns();
}

void HistoryTableModel::appendRows(const QList<QStringList>& rows) {
    if (rows.isEmpty())
        return;
    beginInsertRows({}, m_rows, m_rows + int(rows.size()) - 1);
    // Lists are padded to the rows already below the download before new rows go on. Example: 10
    // rows, 5 from cells, a list of 2 gets 3 empty texts, so the first new row lands at index 5,
    // which is row 10.
    const int below = m_rows - m_cellRows;
    for (int c = 0; c < m_columnCount; ++c) {
        QStringList& column = m_columns[c];
        while (column.size() < below)
            column.append(QString());
        for (const QStringList& row : rows)
            column.append(row.value(c));
    }
    m_rows += int(rows.size());
    endInsertRows();
}

void HistoryTableModel::setText(int row, int column, const QString& text) {
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columnCount)
        return;
    if (row < m_cellRows) {
        // The cells are read-only and shared, so a text over them goes into the hash.
        m_overwritten.insert(cellKey(row, column), text);
    } else {
        QStringList& c = m_columns[column];
        while (c.size() <= row - m_cellRows)
            c.append(QString());
        c[row - m_cellRows] = text;
    }
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

QString HistoryTableModel::text(int row, int column) const {
    if (column < 0 || column >= m_columnCount || row < 0 || row >= m_rows)
        return {};
    if (row >= m_cellRows)
        return m_columns[column].value(row - m_cellRows);
    if (!m_overwritten.isEmpty()) {
        const auto i = m_overwritten.constFind(cellKey(row, column));
        if (i != m_overwritten.cend())
            return *i;
    }
    // Columns past the download's own read as empty unless set.
    return column < m_cellColumns ? m_cells->text(row, column) : QString();
}
