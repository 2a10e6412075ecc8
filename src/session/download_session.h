#pragma once

// One history download, without a window: ask the instrument how much it holds, fetch the
// packets one after the other from 0 into the history store, and say how far it has come and how
// it ended. Two dialogues share it: a data logger's 0xBB frames (0x11 the announcement, 0x12 the
// packets) and a transmitter's Modbus operations (5 the announcement, 6 the packets).
//
// The session drives the link: the download mode while packets are fetched, the serial line
// (requests at 9600 baud, a logger's packets at its own download rate), the port after the last
// packet or a stop. It shows nothing itself; whoever shows it listens to the signals, which come
// in this order: announcementAccepted, then per packet packetAnswered (every packet answer, taken
// or not) and progress (a packet taken that is not the last), and finished once.

#include "device/device_status.h"
#include "history/history_store.h"

#include <QDate>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>

class LinkPort;

enum class DownloadEnd {
    Done,      // every announced record is in the store; also an announcement of none
    Failed,    // the link gave up on a request: it has shown its time-out text already
    Refused,   // the announcement cannot be taken, or the transmitter refused a request
    Cancelled, // stopped by the operator
};

class DownloadSession : public QObject {
    Q_OBJECT
public:
    enum class Protocol { Logger, Transmitter };

    DownloadSession(LinkPort& link, HistoryStore& store, const DeviceStatus& status,
                    QObject* parent = nullptr);

    // The answers of both dialogues, a transmitter's refusals of them, and the link's failure.
    void registerResponses();

    // Asks for the announcement. Every request of this download goes to address, whatever the
    // address box says meanwhile.
    void start(Protocol protocol, int address);
    // Ends the download where it is: no more requests, the line back at the request rate, the
    // port closed; finished(Cancelled) says how many records had come in.
    void cancel();
    // From start() to finished().
    bool running() const { return m_running; }
    Protocol protocol() const { return m_protocol; }
    int address() const { return m_address; }
    // The records of the packets taken, in order, as received (a packet's bytes past the records
    // it is due to carry left out): what a record fingerprint or a kept download is made of.
    // Emptied when an announcement is accepted.
    const QByteArray& recordBytes() const { return m_recordBytes; }

    // Today on the PC: a transmitter's layout-1 records of old firmware are read relative to it.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

signals:
    // The announcement was taken: the store is cleared for `records` records in `packets`
    // packets, and nothing of an earlier download may stay on view. text is the status line.
    void announcementAccepted(qint64 records, int packets, const QString& text);
    // A packet answer came, whether or not it is taken.
    void packetAnswered();
    // Packet `packet` of `packets` is stored and the next one is asked for. text is a status
    // line to show, or empty when the dialogue has none.
    void progress(int packet, int packets, const QString& text);
    // The download is over; text is the status line (empty for Failed). A transmitter's refusal
    // is told with Refused even when it comes after the download ended (a late answer over TCP).
    void finished(DownloadEnd end, const QString& text);

private:
    void accept(quint32 records);
    // A packet was taken: the next request, or the end after the last one.
    void taken(bool last);
    void sendPacket(int packet);
    void keep(const QByteArray& packetRecords, int recordCount);
    // Nothing more is fetched: the packet timer stopped, the download mode off, the line back at
    // the request rate.
    void abandon();
    void refuse(const QString& text);
    void end(DownloadEnd end, const QString& text);

    LinkPort& m_link;
    HistoryStore& m_store;
    const DeviceStatus& m_status;
    Protocol m_protocol = Protocol::Logger;
    int m_address = 0;
    bool m_running = false;
    QElapsedTimer m_packetClock;
    QByteArray m_recordBytes;
};
