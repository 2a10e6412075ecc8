#pragma once

// The history table's cells. A download's cells are made when the view reads them, from the
// download's own HistoryCells; texts set one by one (the placeholder grid, GPRS uploads, a
// heading put over a download) are kept as texts. Row 0 and column 0 are the grid's fixed
// (heading) row and column.

#include "history/history_decoding.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVector>

#include <memory>

class HistoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit HistoryTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Empties every cell and sets the size.
    void resize(int rows, int columns);
    // Replaces the whole table: one list per column, every list rows long (shorter lists
    // read as empty cells below their end, longer ones are cut).
    void setColumns(QVector<QStringList> columns, int rows);
    // Replaces the whole table with a download's cells, read from them as they are needed.
    void setCells(std::shared_ptr<const HistoryCells> cells);
    // Changes the number of columns and keeps every cell that still fits.
    void setColumnCount(int columns);
    // Adds rows at the end, one list of cell texts per row (missing cells are empty).
    void appendRows(const QList<QStringList>& rows);
    // One cell; outside the table it does nothing.
    void setText(int row, int column, const QString& text);
    QString text(int row, int column) const;

private:
    static quint64 cellKey(int row, int column) { return quint64(quint32(row)) << 32 | quint32(column); }

    int m_rows = 0;
    int m_columnCount = 0;
    // Rows 0 … m_cellRows - 1 come from the download, in its first m_cellColumns columns.
    std::shared_ptr<const HistoryCells> m_cells;
    int m_cellRows = 0;
    int m_cellColumns = 0;
    // Texts set over the download's rows.
    QHash<quint64, QString> m_overwritten;
    // The rows below the download's, one list per column starting at row m_cellRows.
    QVector<QStringList> m_columns;
};
