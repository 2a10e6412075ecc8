/*
 * Runs a transmitter's history download as two answer handlers that must come in order.
 * downloadInfo checks the download information, sizes the store from it, raises the download flags
 * and asks for packet 0. packet takes each packet answer, decodes its records into the store's
 * stamps and values and asks for the next one. After the last packet it hands the store to
 * HistoryDownload for display. The link's and the store's download flags are the state the two
 * share, and packet answers are taken only while both are 1 and the packet number matches
 * nextPacket.
 */
#include "ui/transmitter_download.h"

#include "history/download_codec.h"
#include "history/history_store.h"
#include "link/link_port.h"
#include "transmitter/transmitter_records.h"
#include "transmitter/transmitter_requests.h"
#include "transmitter/transmitter_responses.h"
#include "ui/history_download.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

namespace {

const QString IdleCaption = QStringLiteral("下载数据");
// Transmitters send their records at 9600 baud, grouped over the usual read interval.
constexpr quint32 PacketBaud = 9600;
constexpr quint32 PacketReadInterval = 128;

} // namespace

TransmitterDownload::TransmitterDownload(const PageContext& context, HistoryDownload& download,
                                         HistoryStore& store, QPushButton* button16, QWidget* historyPage,
                                         QObject* parent)
    : QObject(parent), m_context(context), m_download(download), m_store(store), m_button16(button16),
      m_historyPage(historyPage) {
    // HistoryDownload builds its transmitter information request through this hook, passing the
    // address it resolved; the lambda captures nothing, so it does not depend on this object
    // staying alive.
    m_download.transmitterDownloadRequest = [](int address) {
        return transmitterDownloadInfoRequest(address);
    };
}

// Both the link's and the store's download flag drop to 0 here, and packet() requires both to be
// 1, so any packet answer arriving after end() is ignored.
void TransmitterDownload::end() {
    LinkPort& link = *m_context.link;
    link.stopResponseTimer();
    link.setDownloadActive(0);
    m_store.downloadActive = 0;
    link.setSerialLine(PacketBaud, PacketReadInterval);
    m_button16->setText(IdleCaption);
}

// Used when the download cannot go on; unlike a finished download, the exchange progress bar is
// also reset to 0.
void TransmitterDownload::abandon() {
    end();
    m_context.exchangeProgress->setValue(0);
}

// The clock restarts with each request, so the time shown after a packet covers only that packet's
// request and answer.
void TransmitterDownload::sendPacket(int packet) {
    m_packetClock.start();
    m_context.link->sendCommand(transmitterPacketRequest(m_download.downloadAddress(), packet));
}

HandlerStep TransmitterDownload::downloadInfo(QByteArrayView frame) {
    LinkPort& link = *m_context.link;
    const DeviceStatus& status = *m_context.status;
    // An answer to a download that was stopped meanwhile starts nothing.
    if (!m_download.running())
        return {};
    const TransmitterDownloadInfo info = decodeTransmitterDownloadInfo(frame);
    // The general refusal is checked first and the packet-layout refusal only if it is empty, so
    // at most one text is shown, the first that applies.
    QString refusal = transmitterDownloadRefusal(info, status.channelCount, HistoryCapacity);
    if (refusal.isEmpty())
        refusal = packetLayoutRefusal(info.packetCount, info.downloadCount, info.recordsPerPacket);
    if (!refusal.isEmpty()) {
        // Nothing is fetched and the store keeps what it held.
        m_context.setStatusText(refusal);
        abandon();
        return {};
    }
    m_store.packetCount = info.packetCount;
    m_store.downloadCount = qint32(info.downloadCount);
    m_store.recordSize = info.recordSize;
    m_store.recordsPerPacket = info.recordsPerPacket;
    m_store.transmitterChannels = info.channels;
    m_store.transmitterLayout = transmitterLayout(info.recordSize, info.channels);
    clearForDownload(m_store);
    m_download.clearShownHistory();
    m_context.setStatusText(QStringLiteral("下载数据中，需下载条数=") +
                            QString::number(m_store.downloadCount));
    // With nothing to fetch, no packet is asked for and the download flags are not raised, so a
    // stray packet answer is still ignored.
    if (m_store.downloadCount == 0) {
        m_button16->setText(IdleCaption);
        m_context.exchangeProgress->setValue(0);
        return {};
    }
    // Both flags must be 1 before packet 0 is asked for, because packet() drops every answer while
    // either is not.
    link.setDownloadActive(1);
    m_store.downloadActive = 1;
    // The bar's maximum is the packet count; after each packet but the last it is set to
    // nextPacket + 1.
    m_context.workProgress->setMaximum(m_store.packetCount);
    link.setSerialLine(PacketBaud, PacketReadInterval);
    link.setTransmitterOp(TransmitterOp::DownloadPacket);
    m_store.nextPacket = 0;
    sendPacket(0);
    return {};
}

HandlerStep TransmitterDownload::packet(QByteArrayView frame) {
    LinkPort& link = *m_context.link;
    m_context.answered();
    const TransmitterPacket p = decodeTransmitterPacket(frame);
    // Another packet is a late echo: the timer runs on and asks for this one again. After a
    // failed download nothing is taken, so a straggler cannot restart it.
    if (link.state().downloadActive != 1 || m_store.downloadActive != 1 ||
        p.packetNumber != m_store.nextPacket)
        return {};
    // A packet without exactly the records due at its place is taken like a bad one: the timer
    // runs on and asks for it again.
    const qint64 byLength = qMax(0, p.byteCount - 2) / qMax(1, m_store.recordSize);
    if (!carriesRecordsDue(m_store, p.packetNumber, byLength, p.recordBytes.size()))
        return {};
    const qint64 due = recordsDue(m_store, p.packetNumber);
    // The response timer is stopped only once the packet is accepted, so a rejected packet is
    // asked for again.
    link.stopResponseTimer();

    const DeviceStatus& status = *m_context.status;
    const TransmitterRecordFormat format{m_store.transmitterLayout, status.decodedChannelCount(),
                                         status.firmwareNumberText.toInt(), today()};
    const qint64 size = m_store.recordSize;
    // Packets hold recordsPerPacket records each, so packet 3 with 10 records per packet starts at
    // record 30.
    const qint64 base = qint64(p.packetNumber) * m_store.recordsPerPacket;
    // Records past the store are dropped.
    const qint64 count = qMax<qint64>(0, qMin<qint64>(due, m_store.storedRecordCount() - base));
    const QByteArrayView bytes(p.recordBytes);
    for (qint64 i = 0; i < count; ++i) {
        const TransmitterRecord r = decodeTransmitterRecord(bytes.sliced(i * size, size), format);
        const size_t index = size_t(base + i);
        m_store.stamps[index] = r.stamp;
        // Channels are bounded both by the decoded channel count and by MaxChannels, the width of
        // each value row.
        for (int k = 0; k < format.channelCount && k < MaxChannels; ++k)
            m_store.values[index][size_t(k)] = r.values[size_t(k)];
    }

    // Packets are numbered from 0, so with 5 packets packet 4 is the last: the download ends, the
    // port closes, the records are shown and the history page comes up.
    if (qint64(p.packetNumber) + 1 == m_store.packetCount) {
        m_context.workProgress->setValue(m_context.workProgress->maximum());
        end();
        link.closePort();
        m_download.aLogDataFromDown();
        m_context.setStatusText(QStringLiteral("数据下载完毕，下载条数=") +
                                QString::number(m_store.downloadCount));
        m_context.pageControl->setCurrentWidget(m_historyPage);
        return {};
    }
    m_context.setStatusText(QStringLiteral("下载包耗时：") + QString::number(m_packetClock.elapsed()) +
                            QStringLiteral("ms"));
    // The exchange bar is reset only when nextPacket is even, that is, on every second packet.
    if (m_store.nextPacket % 2 == 0)
        m_context.exchangeProgress->setValue(0);
    m_context.workProgress->setValue(m_store.nextPacket + 1);
    // nextPacket moves on before the request goes out, so the next answer is matched against the
    // packet just asked for.
    ++m_store.nextPacket;
    sendPacket(m_store.nextPacket);
    return {};
}
