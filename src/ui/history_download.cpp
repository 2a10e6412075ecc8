#include "ui/history_download.h"

#include "codec/command_frame.h"
#include "history/download_codec.h"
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
constexpr quint32 RequestBaud = 9600;
constexpr quint32 RequestReadInterval = 128;

// The packets come in at the instrument's download rate; at 115200 a packet's bytes are
// grouped over a shorter pause.
quint32 packetReadInterval(quint32 baud) {
    return baud == 115200 ? 32 : 128;
}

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
    return m_button16->text() != IdleCaption;
}

void HistoryDownload::stopDownload() {
    LinkPort& link = *m_context.link;
    const qint64 fetched =
        m_store.downloadActive == 1
            ? qBound<qint64>(0, qint64(m_store.nextPacket) * m_store.recordsPerPacket, qint64(m_store.downloadCount))
            : 0;
    link.stopResponseTimer();
    link.setDownloadActive(0);
    m_store.downloadActive = 0;
    link.setTransmitterOp(0);
    link.setSerialLine(RequestBaud, RequestReadInterval);
    link.closePort();
    m_button16->setText(IdleCaption);
    m_context.exchangeProgress->setValue(0);
    m_context.setStatusText(
        QStringLiteral("已停止下载：已下载%1条记录，表格中没有本次下载的数据").arg(fetched));
}

void HistoryDownload::clearShownHistory() {
    HistoryPlot* plot = m_curvePage->Plot1;
    plot->aInitIplot(MaxChannels, *m_context.status);
    plot->replot();
}

void HistoryDownload::Button16Click() {
    LinkPort& link = *m_context.link;
    const DeviceStatus& status = *m_context.status;
    QWidget* window = m_button16->window();
    if (running()) {
        if (confirm(window, QStringLiteral("正在下载历史数据，确定停止下载吗？已下载的数据不会显示。")))
            stopDownload();
        return;
    }
    if (link.state().bootMode != 0) {
        m_context.setStatusText(upgradeBusyText());
        return;
    }
    if (!m_context.resolveAddress())
        return;
    m_address = m_context.address();
    m_button16->setText(QStringLiteral("正在下载"));
    showPlaceholderGrid();
    link.setDownloadActive(0);
    m_store.downloadActive = 0;
    link.setSerialLine(RequestBaud, RequestReadInterval);
    m_context.workProgress->setValue(0);

    const bool transmitter = status.startTimeUnset == 1 && status.timestampedRecords == 0;
    if (transmitter && !transmitterDownloadRequest) {
        m_context.setStatusText(QStringLiteral("该仪器的历史数据须经变送器协议下载，本版本尚不支持。"));
        m_button16->setText(IdleCaption);
        return;
    }
    if (transmitter)
        link.setTransmitterOp(5);
    // The guard against commands during a download must not refuse the download's own request.
    m_context.setStatusText(QStringLiteral("正在下载历史数据..."));
    m_context.exchangeProgress->setValue(0);
    link.sendCommand(transmitter ? transmitterDownloadRequest(m_address)
                                 : buildDownloadInfoRequest(m_address));
}

void HistoryDownload::downloadEnded() {
    m_context.link->setDownloadActive(0);
    m_store.downloadActive = 0;
    m_button16->setText(IdleCaption);
}

void HistoryDownload::registerResponses() {
    LinkPort& port = *m_context.link;

    port.registerHandler<DownloadInfo>(
        Cmd::DownloadStart, decodeDownloadInfo, [this](const DownloadInfo& info) {
            LinkPort& link = *m_context.link;
            // An answer to a download that was stopped meanwhile starts nothing.
            if (!running())
                return HandlerStep{};
            m_context.exchangeProgress->setValue(1);
            const DownloadInfoResult stored = storeDownloadInfo(m_store, info, *m_context.status);
            if (!stored.accepted) {
                // Nothing is fetched: the port closes after this answer, back at the request rate.
                m_context.setStatusText(stored.refusal);
                m_context.exchangeProgress->setValue(0);
                link.setSerialLine(RequestBaud, RequestReadInterval);
                downloadEnded();
                return HandlerStep{};
            }
            clearShownHistory();
            m_context.setStatusText(QStringLiteral("下载数据中，需下载条数=") +
                                    QString::number(m_store.downloadCount));
            if (m_store.downloadCount == 0) {
                m_button16->setText(IdleCaption);
                m_context.exchangeProgress->setValue(0);
                return HandlerStep{};
            }
            link.setDownloadActive(1);
            m_store.downloadActive = 1;
            m_context.workProgress->setMaximum(m_store.packetCount);
            const quint32 baud = quint32(m_context.status->downloadBaudRate);
            link.setSerialLine(baud, packetReadInterval(baud));
            m_store.nextPacket = 0;
            link.sendCommand(buildDownloadPacketRequest(m_address, 0));
            return HandlerStep{};
        });

    port.registerHandler<DownloadPacket>(
        Cmd::DownloadPacket, decodeDownloadPacket, [this](const DownloadPacket& packet) {
            LinkPort& link = *m_context.link;
            m_context.answered();
            // The link clears its flag when a download fails; a packet that comes after that
            // must not be taken.
            m_store.downloadActive = link.state().downloadActive;
            const PacketStoreResult r = storeDownloadPacket(m_store, packet, *m_context.status);
            // Any other packet is a late echo: the timer runs on and asks for this one again.
            if (!r.taken)
                return HandlerStep{};
            link.stopResponseTimer();
            if (r.last) {
                link.setSerialLine(RequestBaud, RequestReadInterval);
                link.closePort();
                m_context.workProgress->setValue(m_context.workProgress->maximum());
                m_context.setStatusText(QStringLiteral("数据下载完毕，下载条数=") +
                                        QString::number(m_store.downloadCount));
                downloadEnded();
                aLogDataFromDown();
                m_context.pageControl->setCurrentWidget(m_tablePage);
                return HandlerStep{};
            }
            if (m_store.nextPacket % 2 == 0)
                m_context.exchangeProgress->setValue(0);
            m_context.workProgress->setValue(m_store.nextPacket + 1);
            ++m_store.nextPacket;
            link.sendCommand(buildDownloadPacketRequest(m_address, m_store.nextPacket));
            return HandlerStep{};
        });

    // The link has shown its time-out text and reset the line; the button is ready again. What
    // arrived so far stays in the store, and the table keeps its placeholder.
    port.addFailureHandler(this, [this] {
        if (m_button16->text() != IdleCaption)
            downloadEnded();
    });
}

void HistoryDownload::aLogDataFromDown() {
    const DeviceStatus& status = *m_context.status;
    const HistoryDecoding d = decodeHistory(m_store, status);
    if (d.refused()) {
        showMessage(m_button16->window(), d.refusal);
        return;
    }
    m_store.setStatistics(d.statistics);

    // The bars end where a pass over every record leaves them.
    const int last = qMax(0, d.recordCount - 1);
    for (QProgressBar* bar : {m_context.exchangeProgress, m_context.workProgress}) {
        bar->setMaximum(last);
        bar->setValue(last);
    }

    m_context.setStatusText(d.memoLines.join(u'\n'));

    HistoryPlot* plot = m_curvePage->Plot1;
    plot->aInitIplot(MaxChannels, status);
    plot->aInitIplot(d.channelCount, status);
    for (int k = 0; k < d.series.size(); ++k) {
        const HistorySeries& s = d.series[k];
        plot->setSeriesData(3 * k, s.keys, s.values, s.inTimeOrder);
        if (!s.title.isEmpty())
            plot->setSeriesTitle(3 * k, s.title);
    }
    plot->setTimeRange(double(d.axes.timeMinimum), double(d.axes.timeSpan));
    plot->setValueAxis(double(d.axes.valueMinimum), double(d.axes.valueSpan));
    plot->replot();

    HistoryGrid* grid = m_tablePage->StringGrid2;
    grid->table()->setColumns(d.columns, d.rowCount());
    grid->showRow(d.currentRow());
    grid->fitColumnsToTexts();
}
