#pragma once

// The download button of the top bar (Button16 "下载数据"): asks the logger how much it holds
// (0x11), fetches the packets one after the other (0x12) into the window's history store, and
// after the last one shows the history in the table, the status line and the curve.

#include "codec/hex_text.h"
#include "ui/page.h"

#include <QObject>

#include <functional>

class HistoryCurvePage;
class HistoryTablePage;
class QPushButton;
struct HistoryStore;

class HistoryDownload : public QObject {
    Q_OBJECT
public:
    HistoryDownload(const PageContext& context, QPushButton* button16, HistoryTablePage* tablePage,
                    HistoryCurvePage* curvePage, HistoryStore& store, QObject* parent = nullptr);

    void registerResponses();

    void Button16Click();
    // Decodes the finished download in the store into the table, the status line and the
    // curve. An instrument start time that names no date refuses with a message box and
    // changes nothing.
    void aLogDataFromDown();

    // An instrument that records without its own clock (start time unset, no stamps) is a
    // transmitter and downloads over Modbus: this builds that dialogue's first request, with
    // the transmitter operation already set to 5. Empty: such a download is refused.
    std::function<HexText(int address)> transmitterDownloadRequest;

private:
    void showPlaceholderGrid();
    void downloadEnded();

    const PageContext& m_context;
    QPushButton* m_button16;
    HistoryTablePage* m_tablePage;
    HistoryCurvePage* m_curvePage;
    HistoryStore& m_store;
};
