#include "ui/history_download.h"

#include "history/history_decoding.h"
#include "history/history_store.h"
#include "history_view/history_grid.h"
#include "history_view/history_plot.h"
#include "link/link_port.h"
#include "ui/history_pages.h"
#include "ui/message_box.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

namespace {

const QString IdleCaption = QStringLiteral("下载数据");

} // namespace

HistoryDownload::HistoryDownload(const PageContext& context, QPushButton* button16,
                                 HistoryTablePage* tablePage, HistoryCurvePage* curvePage,
                                 HistoryStore& store, QObject* parent)
    : QObject(parent), m_context(context), m_button16(button16), m_tablePage(tablePage),
      m_curvePage(curvePage), m_store(store) {
    connect(m_button16, &QPushButton::clicked, this, &HistoryDownload::Button16Click);
}

void HistoryDownload::showPlaceholderGrid() {
    HistoryTableModel* table = m_tablePage->StringGrid2->table();
    table->resize(21, 4);
    const QString heading[] = {QString(), QStringLiteral("Date"), QStringLiteral("Ch1"),
                               QStringLiteral("Ch2")};
    for (int c = 0; c < 4; ++c)
        table->setText(0, c, heading[c]);
    for (int r = 1; r <= 20; ++r)
        table->setText(r, 0, QString::number(r));
}

bool HistoryDownload::running() const {
    return m_session && m_session->running();
}

void HistoryDownload::stopDownload() {
    if (m_session)
        m_session->cancel();
}

void HistoryDownload::clearShownHistory() {
    HistoryPlot* plot = m_curvePage->Plot1;
    plot->aInitIplot(MaxChannels, *m_context.status);
    plot->replot();
}

void HistoryDownload::Button16Click() {
    const LinkPort& link = *m_context.link;
    const DeviceStatus& status = *m_context.status;
    QWidget* window = m_button16->window();
    if (running()) {
        if (confirm(window, QStringLiteral("正在下载历史数据，确定停止下载吗？已下载的数据不会显示。")))
            stopDownload();
        return;
    }
    if (link.currentBootStep() != BootStep::None) {
        m_context.setStatusText(upgradeBusyText());
        return;
    }
    if (!m_context.resolveAddress())
        return;
    m_address = m_context.address();
    m_button16->setText(QStringLiteral("正在下载"));
    showPlaceholderGrid();
    m_context.workProgress->setValue(0);
    // An instrument that records without its own clock (start time unset, no stamps) is a
    // transmitter and downloads over Modbus.
    const bool transmitter = status.startTimeUnset == 1 && status.timestampedRecords == 0;
    m_context.setStatusText(QStringLiteral("正在下载历史数据..."));
    m_context.exchangeProgress->setValue(0);
    m_session->start(transmitter ? DownloadSession::Protocol::Transmitter : DownloadSession::Protocol::Logger,
                     m_address);
}

void HistoryDownload::accepted(qint64 records, int packets, const QString& text) {
    // A logger's announcement moves the exchange bar one step; a transmitter's leaves it.
    if (m_session->protocol() == DownloadSession::Protocol::Logger)
        m_context.exchangeProgress->setValue(1);
    clearShownHistory();
    m_shownRecordBytes.clear();
    m_context.setStatusText(text);
    if (records > 0)
        m_context.workProgress->setMaximum(packets);
}

void HistoryDownload::progressed(int packet, const QString& text) {
    if (!text.isEmpty())
        m_context.setStatusText(text);
    if (packet % 2 == 0)
        m_context.exchangeProgress->setValue(0);
    m_context.workProgress->setValue(packet + 1);
}

void HistoryDownload::finished(DownloadEnd end, const QString& text) {
    m_button16->setText(IdleCaption);
    switch (end) {
    case DownloadEnd::Done:
        if (m_store.downloadCount == 0) {
            // Nothing was announced: the status line keeps saying so.
            m_context.exchangeProgress->setValue(0);
            return;
        }
        m_context.workProgress->setValue(m_context.workProgress->maximum());
        m_shownRecordBytes = m_session->recordBytes();
        // A logger's download ends on the statistics of its records, a transmitter's on the
        // count of what came in.
        if (m_session->protocol() == DownloadSession::Protocol::Logger) {
            m_context.setStatusText(text);
            aLogDataFromDown();
        } else {
            aLogDataFromDown();
            m_context.setStatusText(text);
        }
        m_context.pageControl->setCurrentWidget(m_tablePage);
        return;
    case DownloadEnd::Failed:
        // The link has shown its time-out text and reset the line. What arrived so far stays in
        // the store, and the table keeps its placeholder.
        return;
    case DownloadEnd::Refused:
    case DownloadEnd::Cancelled:
        m_context.exchangeProgress->setValue(0);
        m_context.setStatusText(text);
        return;
    }
}

void HistoryDownload::registerResponses() {
    m_session = new DownloadSession(*m_context.link, m_store, *m_context.status, this);
    connect(m_session, &DownloadSession::announcementAccepted, this, &HistoryDownload::accepted);
    connect(m_session, &DownloadSession::packetAnswered, this, [this] { m_context.answered(); });
    connect(m_session, &DownloadSession::progress, this,
            [this](int packet, int, const QString& text) { progressed(packet, text); });
    connect(m_session, &DownloadSession::finished, this, &HistoryDownload::finished);
    m_session->registerResponses();
}

void HistoryDownload::aLogDataFromDown() {
    const DeviceStatus& status = *m_context.status;
    HistoryTimes times = historyRecordTimes(m_store, status);
    if (!times.refusal.isEmpty()) {
        showMessage(m_button16->window(), times.refusal);
        return;
    }
    m_shownStatus = status;
    m_hasShown = true;
    // The history shown until now goes before the new one is made: holding both would double
    // the memory of the curve and the table.
    HistoryPlot* plot = m_curvePage->Plot1;
    HistoryGrid* grid = m_tablePage->StringGrid2;
    plot->aInitIplot(MaxChannels, status);
    grid->table()->setCells(nullptr);

    HistoryDecoding d = decodeHistory(m_store, status, std::move(times));
    m_store.setStatistics(d.statistics);

    // The bars end where a pass over every record leaves them.
    const int last = qMax(0, d.recordCount - 1);
    for (QProgressBar* bar : {m_context.exchangeProgress, m_context.workProgress}) {
        bar->setMaximum(last);
        bar->setValue(last);
    }

    m_context.setStatusText(d.memoLines.join(u'\n'));

    plot->aInitIplot(d.channelCount, status);
    for (int k = 0; k < d.series.size(); ++k) {
        HistorySeries& s = d.series[k];
        plot->setSeriesData(3 * k, s.keys, s.values, s.inTimeOrder);
        if (!s.title.isEmpty())
            plot->setSeriesTitle(3 * k, s.title);
        // The curve holds its own copy: this one goes before the next is made.
        s = HistorySeries{};
    }
    plot->setTimeRange(double(d.axes.timeMinimum), double(d.axes.timeSpan));
    plot->setValueAxis(double(d.axes.valueMinimum), double(d.axes.valueSpan));
    plot->replot();

    grid->table()->setCells(std::move(d.cells));
    grid->showRow(d.currentRow());
    grid->fitColumnsToTexts();
    m_tablePage->showStatistics(m_store, status);
}
