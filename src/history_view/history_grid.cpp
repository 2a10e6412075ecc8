#include "history_view/history_grid.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// The heading row and column look fixed, as in a string grid.
class HeadingShade : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.row() == 0 || index.column() == 0)
            option->backgroundBrush = QBrush(QColor(240, 240, 240));
    }
};

void styleAsGrid(QTableView* view) {
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    // Fixed heights let the view place 100 000 rows without measuring each one.
    view->verticalHeader()->setMinimumSectionSize(1);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setMinimumSectionSize(1);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
}

// Room a text needs in a cell beside its margins.
constexpr int CellPadding = 10;

} // namespace

HistoryGrid::HistoryGrid(QWidget* parent) : QTableView(parent), m_model(new HistoryTableModel(this)) {
    setModel(m_model);
    setItemDelegate(new HeadingShade(this));
    styleAsGrid(this);
    m_headingRow = makeFrozenView("headingRow");
    m_headingColumn = makeFrozenView("headingColumn");
    m_corner = makeFrozenView("headingCorner");

    // The heading row moves sideways with the table, the heading column up and down with it.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_headingRow->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_headingColumn->verticalScrollBar(),
            &QScrollBar::setValue);
    // Sizes are the table's: the copies follow every change of a column width or a row height.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        for (QTableView* v : {m_headingRow, m_headingColumn, m_corner})
            v->setColumnWidth(column, size);
        placeFrozenViews();
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int row, int, int size) {
        if (row == 0)
            for (QTableView* v : {m_headingRow, m_headingColumn, m_corner})
                v->setRowHeight(0, size);
        placeFrozenViews();
    });
    // A click on a heading cell selects that row of the table, as it would without the copies.
    for (QTableView* v : {m_headingRow, m_headingColumn, m_corner})
        connect(v, &QTableView::clicked, this, [this](const QModelIndex& index) { setCurrentIndex(index); });
}

QTableView* HistoryGrid::makeFrozenView(const char* name) {
    auto* view = new QTableView(this);
    view->setObjectName(QString::fromLatin1(name));
    view->setModel(m_model);
    view->setItemDelegate(itemDelegate());
    styleAsGrid(view);
    view->setFocusPolicy(Qt::NoFocus);
    // The copies show what the table's current cell is, but never scroll to it themselves.
    view->setAutoScroll(false);
    view->viewport()->installEventFilter(this);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFrameShape(QFrame::NoFrame);
    view->setSelectionModel(selectionModel());
    view->setHorizontalScrollMode(horizontalScrollMode());
    view->setVerticalScrollMode(verticalScrollMode());
    view->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    view->horizontalHeader()->setDefaultSectionSize(horizontalHeader()->defaultSectionSize());
    view->show();
    return view;
}

bool HistoryGrid::eventFilter(QObject* watched, QEvent* event) {
    // The wheel over a heading scrolls the table, which takes the heading copies along.
    if (event->type() == QEvent::Wheel && watched != viewport()) {
        QCoreApplication::sendEvent(viewport(), event);
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void HistoryGrid::aStringGridInit() {
    verticalHeader()->setDefaultSectionSize(16);
    horizontalHeader()->setDefaultSectionSize(90);
    for (QTableView* v : {m_headingRow, m_headingColumn, m_corner}) {
        v->verticalHeader()->setDefaultSectionSize(16);
        v->horizontalHeader()->setDefaultSectionSize(90);
    }
    m_model->resize(2, 10);
    setColumnWidth(0, 35);
    setColumnWidth(1, 120);
}

void HistoryGrid::placeFrozenViews() {
    if (!m_corner) // the table lays itself out while it is being built
        return;
    const QRect area = viewport()->geometry();
    const int rowHeight = m_model->rowCount() > 0 ? this->rowHeight(0) : 0;
    const int columnWidth = m_model->columnCount() > 0 ? this->columnWidth(0) : 0;
    m_headingRow->setGeometry(area.x(), area.y(), area.width(), qMin(rowHeight, area.height()));
    m_headingColumn->setGeometry(area.x(), area.y(), qMin(columnWidth, area.width()), area.height());
    m_corner->setGeometry(area.x(), area.y(), qMin(columnWidth, area.width()),
                          qMin(rowHeight, area.height()));
    for (QTableView* v : {m_headingRow, m_headingColumn, m_corner})
        v->setVisible(rowHeight > 0 && columnWidth > 0);
    m_headingRow->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    m_headingColumn->verticalScrollBar()->setValue(verticalScrollBar()->value());
    m_corner->raise();
}

void HistoryGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    placeFrozenViews();
}

void HistoryGrid::updateGeometries() {
    QTableView::updateGeometries();
    placeFrozenViews();
}

void HistoryGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QTableView::scrollTo(index, hint);
    if (!index.isValid())
        return;
    // Scrolled by whole rows and columns: a cell that lies under the heading row or column is
    // brought out from under it by one more step back.
    const QRect cell = visualRect(index);
    if (index.row() > 0 && cell.top() < rowHeight(0))
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    if (index.column() > 0 && cell.left() < columnWidth(0))
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - 1);
}

void HistoryGrid::showRow(int row, int column) {
    const QModelIndex index = m_model->index(row, column);
    setCurrentIndex(index);
    scrollTo(index);
}

void HistoryGrid::fitColumnsToTexts() {
    // Row 0, the last row and the rows in view stand for the column: the texts of a column share
    // one format, and measuring 100 000 of them would take longer than showing them.
    const QFontMetrics metrics(font());
    const int rows = m_model->rowCount();
    const int first = qMax(1, rowAt(0)), last = rows - 1;
    const int shown = rowAt(viewport()->height() - 1) < 0 ? last : rowAt(viewport()->height() - 1);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        int needed = 0;
        const auto measure = [&](int r) {
            if (r >= 0 && r < rows)
                needed = qMax(needed, metrics.horizontalAdvance(m_model->text(r, c)) + CellPadding);
        };
        measure(0);
        measure(last);
        for (int r = first; r <= shown && r < rows && r < first + 200; ++r)
            measure(r);
        if (needed > columnWidth(c))
            setColumnWidth(c, needed);
    }
}
