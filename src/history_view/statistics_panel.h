#pragma once

// Beside the history table: the statistics of the download on view, one row per channel, and
// below them every excursion beyond an alarm limit. Empty until a history is shown.

#include "history/statistics_texts.h"

#include <QWidget>

class QLabel;
class QTableWidget;

class StatisticsPanel : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsPanel(QWidget* parent = nullptr);

    void showTexts(const StatisticsTexts& texts);
    void clear();

    QTableWidget* channels() const { return m_channels; }
    QTableWidget* excursions() const { return m_excursions; }

private:
    QTableWidget* m_channels;
    QLabel* m_excursionTitle;
    QTableWidget* m_excursions;
};
