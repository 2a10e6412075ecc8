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

    // Starts a download; while one runs, asks whether to stop it and stops it on Yes.
    void Button16Click();
    // From the click to the end of either dialogue (the button shows "正在下载").
    bool running() const;
    // Ends the running download where it is: no more requests, the port closed at the request
    // rate, the button ready again, and the status line says how many records came in.
    void stopDownload();
    // An announcement was accepted: nothing of an earlier download may stay on view, whatever
    // ends this one. The table shows its placeholder already; the curve is emptied.
    void clearShownHistory();
    // The address the running download was started for: typed text in the address box cannot
    // move the packet requests to another instrument half-way.
    int downloadAddress() const { return m_address; }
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
    int m_address = 0;
};
