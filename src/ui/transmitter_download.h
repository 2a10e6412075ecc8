#pragma once

// The history download of a transmitter (Button16 when the instrument's start time is unset and
// its records carry no stamps): the download information (operation 5), then the packets one
// after the other from 0 (operation 6) into the window's store, and after the last one the same
// decoding and display as a logger's download.

#include "codec/hex_text.h"
#include "link/dispatcher.h"
#include "ui/page.h"

#include <QByteArrayView>
#include <QDate>
#include <QElapsedTimer>
#include <QObject>

#include <functional>

class HistoryDownload;
class QPushButton;
struct HistoryStore;

class TransmitterDownload : public QObject {
    Q_OBJECT
public:
    // Installs itself as the transmitter request of download.
    TransmitterDownload(const PageContext& context, HistoryDownload& download, HistoryStore& store,
                        QPushButton* button16, QWidget* historyPage, QObject* parent = nullptr);

    HandlerStep downloadInfo(QByteArrayView frame);
    HandlerStep packet(QByteArrayView frame);
    // The transmitter refused a request of the download: nothing more can be fetched.
    void abandon();

    // Today on the PC: layout-1 records of old firmware are read relative to it.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

private:
    void end();
    void sendPacket(int packet);

    const PageContext& m_context;
    HistoryDownload& m_download;
    HistoryStore& m_store;
    QPushButton* m_button16;
    QWidget* m_historyPage;
    QElapsedTimer m_packetClock;
};
