#pragma once

// The download button of the top bar (Button16 "下载数据"): starts the download session (a
// logger's, or a transmitter's when the instrument records without its own clock), shows on the
// bars and the status line how far it has come, and after the last packet shows the history in
// the table, the status line and the curve.

#include "session/download_session.h"
#include "ui/page.h"

#include <QByteArray>
#include <QObject>

class HistoryCurvePage;
class HistoryTablePage;
class QPushButton;
struct HistoryStore;

class HistoryDownload : public QObject {
    Q_OBJECT
public:
    HistoryDownload(const PageContext& context, QPushButton* button16, HistoryTablePage* tablePage,
                    HistoryCurvePage* curvePage, HistoryStore& store, QObject* parent = nullptr);

    // Creates the session on the window's link and registers its answers.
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
    // Null before registerResponses().
    DownloadSession* session() const { return m_session; }
    // The record bytes, as they came in, of the download whose history is on view: what the
    // summary report's fingerprint is made of. Empty while nothing downloaded is shown.
    const QByteArray& recordBytes() const { return m_shownRecordBytes; }
    // For a history put on view from elsewhere than a download just done (a kept one).
    void setShownRecordBytes(QByteArray bytes) { m_shownRecordBytes = std::move(bytes); }
    // The status of the instrument whose history is on view (a kept download's own, once one
    // is opened); the connected instrument's until a history is shown.
    const DeviceStatus& shownStatus() const { return m_hasShown ? m_shownStatus : *m_context.status; }
    // Decodes the finished download in the store into the table, the status line and the
    // curve. An instrument start time that names no date refuses with a message box and
    // changes nothing.
    void aLogDataFromDown();

private:
    void showPlaceholderGrid();
    void accepted(qint64 records, int packets, const QString& text);
    void progressed(int packet, const QString& text);
    void finished(DownloadEnd end, const QString& text);

    const PageContext& m_context;
    QPushButton* m_button16;
    HistoryTablePage* m_tablePage;
    HistoryCurvePage* m_curvePage;
    HistoryStore& m_store;
    DownloadSession* m_session = nullptr;
    int m_address = 0;
    QByteArray m_shownRecordBytes;
    DeviceStatus m_shownStatus;
    bool m_hasShown = false;
};
