#pragma once

// Every download that ends well is kept in the download archive (archive/download_archive.h),
// unless "保存下载记录" in the 选项 menu is unchecked (or korvel was started with --no-archive).
// "打开历史数据…" lists the kept downloads; opening one puts it into the history store through
// the same decoding as a fresh download and shows it in the table, the status lines and the
// curves as the download was shown. Bytes that no longer match their SHA-256 show nothing.

#include "archive/download_archive.h"
#include "session/download_session.h"
#include "ui/page.h"

#include <QByteArray>
#include <QObject>

#include <memory>

class HistoryDownload;
class QAction;
class QMenu;
struct HistoryStore;

class KeptDownloads : public QObject {
    Q_OBJECT
public:
    // Adds the two menu items to menu. Call after download.registerResponses(): the archive
    // listens to its session.
    KeptDownloads(PageContext& context, HistoryDownload& download, HistoryStore& store, QMenu* menu,
                  QWidget* window);
    ~KeptDownloads() override;

    QAction* openAction() const { return m_open; } // "打开历史数据…"
    QAction* keepAction() const { return m_keep; } // "保存下载记录", checked

    // The connect answer the current status was decoded from; kept with every download after it.
    void setConnectFrame(QByteArrayView frame) { m_connectFrame = frame.toByteArray(); }
    // Where the archive is (DownloadArchive::defaultPath() unless tests say otherwise); opened
    // on first use, so that a run that keeps nothing writes nothing.
    void setArchivePath(const QString& path);
    QString archivePath() const { return m_path; }

    // The list of kept downloads, in a dialog; opening one shows it.
    void openClick();
    // Shows the kept download id as its download was shown. False when it is not shown (a
    // message box has said why).
    bool showKept(qint64 id);

signals:
    // A download has been kept under id.
    void kept(qint64 id);

private:
    void downloadFinished(DownloadEnd end);
    // The opened archive, or null after a message box that says why it cannot be opened.
    DownloadArchive* archive();

    PageContext& m_context;
    HistoryDownload& m_download;
    HistoryStore& m_store;
    QWidget* m_window;
    QAction* m_open;
    QAction* m_keep;
    QByteArray m_connectFrame;
    QString m_path;
    std::unique_ptr<DownloadArchive> m_archive;
};
