#include "session/download_session.h"

#include "codec/command_frame.h"
#include "history/download_codec.h"
#include "link/link_port.h"
#include "transmitter/transmitter_requests.h"
#include "transmitter/transmitter_responses.h"
#include "transmitter/transmitter_store.h"

namespace {

constexpr quint32 RequestBaud = 9600;
constexpr quint32 RequestReadInterval = 128;

// A logger sends its packets at its download rate; at 115200 a packet's bytes are grouped over a
// shorter pause. Transmitters send theirs at the request rate.
quint32 packetReadInterval(quint32 baud) {
    return baud == 115200 ? 32 : 128;
}

// A transmitter's answer, or its refusal.
template <class T>
std::function<TransmitterAnswer<T>(QByteArrayView)> modbusDecoder(T (*decode)(QByteArrayView)) {
    return [decode](QByteArrayView frame) { return decodeTransmitterAnswer(frame, decode); };
}

} // namespace

DownloadSession::DownloadSession(LinkPort& link, HistoryStore& store, const DeviceStatus& status,
                                 QObject* parent)
    : QObject(parent), m_link(link), m_store(store), m_status(status) {}

void DownloadSession::start(Protocol protocol, int address) {
    m_protocol = protocol;
    m_address = address;
    m_running = true;
    m_link.endDownload();
    m_link.setSerialLine(RequestBaud, RequestReadInterval);
    if (protocol == Protocol::Logger)
        m_link.send(buildDownloadInfoRequest(address), Expect::frame(Cmd::DownloadStart));
    else
        m_link.send(transmitterDownloadInfoRequest(address), Expect::modbus(ModbusOp::DownloadInfo));
}

void DownloadSession::cancel() {
    const qint64 fetched = m_link.downloading()
                               ? qBound<qint64>(0, qint64(m_store.nextPacket) * m_store.recordsPerPacket,
                                                qint64(m_store.downloadCount))
                               : 0;
    m_link.stopResponseTimer();
    m_link.endDownload();
    // A packet still on its way is no answer to anything.
    m_link.expectNothing();
    m_link.setSerialLine(RequestBaud, RequestReadInterval);
    m_link.closePort();
    end(DownloadEnd::Cancelled,
        QStringLiteral("已停止下载：已下载%1条记录，表格中没有本次下载的数据").arg(fetched));
}

void DownloadSession::end(DownloadEnd how, const QString& text) {
    m_running = false;
    emit finished(how, text);
}

void DownloadSession::abandon() {
    m_link.stopResponseTimer();
    m_link.endDownload();
    m_link.setSerialLine(RequestBaud, RequestReadInterval);
}

void DownloadSession::refuse(const QString& text) {
    // The port closes after this answer, back at the request rate.
    abandon();
    end(DownloadEnd::Refused, text);
}

void DownloadSession::keep(const QByteArray& packetRecords, int recordCount) {
    m_recordBytes +=
        QByteArrayView(packetRecords)
            .first(qBound<qsizetype>(0, qsizetype(recordCount) * m_store.recordSize, packetRecords.size()));
}

void DownloadSession::accept(quint32 records) {
    m_recordBytes.clear();
    const QString text = QStringLiteral("下载数据中，需下载条数=") + QString::number(m_store.downloadCount);
    emit announcementAccepted(records, m_store.packetCount, text);
    if (m_store.downloadCount == 0) {
        end(DownloadEnd::Done, text);
        return;
    }
    m_link.beginDownload();
    const quint32 baud = m_protocol == Protocol::Logger ? quint32(m_status.downloadBaudRate) : RequestBaud;
    m_link.setSerialLine(baud,
                         m_protocol == Protocol::Logger ? packetReadInterval(baud) : RequestReadInterval);
    m_store.nextPacket = 0;
    sendPacket(0);
}

void DownloadSession::sendPacket(int packet) {
    m_packetClock.start();
    if (m_protocol == Protocol::Logger)
        m_link.send(buildDownloadPacketRequest(m_address, packet), Expect::frame(Cmd::DownloadPacket));
    else
        m_link.send(transmitterPacketRequest(m_address, packet), Expect::modbus(ModbusOp::DownloadPacket));
}

void DownloadSession::taken(bool last) {
    // The packet asked for is in: the timer of its request stops only now, so that a late echo
    // of another one leaves the request to be resent.
    m_link.stopResponseTimer();
    if (last) {
        m_link.endDownload();
        m_link.setSerialLine(RequestBaud, RequestReadInterval);
        m_link.closePort();
        end(DownloadEnd::Done,
            QStringLiteral("数据下载完毕，下载条数=") + QString::number(m_store.downloadCount));
        return;
    }
    // A transmitter's packets take long enough at 9600 baud for the operator to be told how long.
    const QString text =
        m_protocol == Protocol::Transmitter
            ? QStringLiteral("下载包耗时：") + QString::number(m_packetClock.elapsed()) + QStringLiteral("ms")
            : QString();
    const int packet = m_store.nextPacket;
    emit progress(packet, m_store.packetCount, text);
    // Whoever listens may have stopped the download meanwhile.
    if (!m_running)
        return;
    m_store.nextPacket = packet + 1;
    sendPacket(m_store.nextPacket);
}

void DownloadSession::registerResponses() {
    m_link.registerHandler<DownloadInfo>(
        Cmd::DownloadStart, decodeDownloadInfo, [this](const DownloadInfo& info) {
            // An answer to a download that was stopped meanwhile starts nothing.
            if (!m_running || m_protocol != Protocol::Logger)
                return HandlerStep{};
            const DownloadInfoResult stored = storeDownloadInfo(m_store, info, m_status);
            if (!stored.accepted)
                refuse(stored.refusal);
            else
                accept(info.downloadCount);
            return HandlerStep{};
        });

    m_link.registerHandler<DownloadPacket>(
        Cmd::DownloadPacket, decodeDownloadPacket, [this](const DownloadPacket& packet) {
            emit packetAnswered();
            // After a failed or stopped download nothing is taken, so a straggler cannot restart
            // it. Any other packet than the one asked for is a late echo: the timer runs on and
            // asks for this one again.
            if (!m_running || m_protocol != Protocol::Logger || !m_link.downloading())
                return HandlerStep{};
            const PacketStoreResult r = storeDownloadPacket(m_store, packet, m_status);
            if (r.taken) {
                keep(packet.recordBytes, r.recordCount);
                taken(r.last);
            }
            return HandlerStep{};
        });

    m_link.registerHandler<TransmitterAnswer<TransmitterDownloadInfo>>(
        Expect::modbus(ModbusOp::DownloadInfo), modbusDecoder(decodeTransmitterDownloadInfo),
        [this](const TransmitterAnswer<TransmitterDownloadInfo>& a) {
            if (a.exceptionCode) {
                refuse(transmitterRefusalText(*a.exceptionCode));
                return HandlerStep{};
            }
            if (!m_running || m_protocol != Protocol::Transmitter)
                return HandlerStep{};
            const DownloadInfoResult stored = storeTransmitterInfo(m_store, a.answer, m_status);
            if (!stored.accepted)
                refuse(stored.refusal);
            else
                accept(a.answer.downloadCount);
            return HandlerStep{};
        });

    m_link.registerHandler<TransmitterAnswer<TransmitterPacket>>(
        Expect::modbus(ModbusOp::DownloadPacket), modbusDecoder(decodeTransmitterPacket),
        [this](const TransmitterAnswer<TransmitterPacket>& a) {
            // The transmitter has refused: asking again would be refused again.
            if (a.exceptionCode) {
                refuse(transmitterRefusalText(*a.exceptionCode));
                return HandlerStep{};
            }
            emit packetAnswered();
            if (!m_running || m_protocol != Protocol::Transmitter || !m_link.downloading())
                return HandlerStep{};
            const PacketStoreResult r = storeTransmitterPacket(m_store, a.answer, m_status, today());
            if (r.taken) {
                keep(a.answer.recordBytes, r.recordCount);
                taken(r.last);
            }
            return HandlerStep{};
        });

    // The link has shown its time-out text and reset the line. What arrived so far stays in the
    // store.
    m_link.addFailureHandler(this, [this] {
        if (!m_running)
            return;
        m_link.endDownload();
        end(DownloadEnd::Failed, QString());
    });
}
