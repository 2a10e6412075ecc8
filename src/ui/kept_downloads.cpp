/*
 * Keeps each finished download in a DownloadArchive and shows kept ones again. The constructor
 * adds two menu actions and listens to the download session's finished signal; downloadFinished
 * builds a KeptDownload from the store, the session's bytes and the last connect frame, and stores
 * it. openClick lists the archive in a KeptListDialog, and its accepted handler calls showKept,
 * which loads the chosen id, rebuilds the store from it and redisplays it through the download's
 * own display path. archive() opens the archive only on first use and again after setArchivePath
 * names a new path.
 */
#include "ui/kept_downloads.h"

#include "history/history_store.h"
#include "history_view/history_grid.h"
#include "ui/history_download.h"
#include "ui/message_box.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString AlteredText = QStringLiteral("数据校验失败，记录可能已被修改");

// The kept downloads, the newest first; accepting it opens the chosen one.
class KeptListDialog : public QDialog {
public:
    // One row per summary, in the order given; the first cell of each row carries the archive id
    // under Qt::UserRole, which chosenId reads back.
    KeptListDialog(const QList<KeptSummary>& downloads, QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("KeptListDialog"));
        setWindowTitle(QStringLiteral("打开历史数据"));
        // The dialog deletes itself once closed, so each openClick builds a fresh one instead of
        // piling up hidden ones.
        setAttribute(Qt::WA_DeleteOnClose);
        m_table = new QTableWidget(int(downloads.size()), 5, this);
        m_table->setObjectName(QStringLiteral("KeptList"));
        m_table->setHorizontalHeaderLabels({QStringLiteral("SN号"), QStringLiteral("标题"),
                                            QStringLiteral("时段"), QStringLiteral("记录数"),
                                            QStringLiteral("下载时间")});
        m_table->verticalHeader()->hide();
        m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_table->setSelectionMode(QAbstractItemView::SingleSelection);
        m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        for (int r = 0; r < downloads.size(); ++r) {
            const KeptSummary& s = downloads[r];
            // The period stays blank when no first record is known, otherwise it reads "first 至
            // last".
            const QString period =
                s.firstRecord.isEmpty() ? QString() : s.firstRecord + QStringLiteral(" 至 ") + s.lastRecord;
            const QString texts[] = {
                s.serialNumber, s.title, period, QString::number(s.recordCount),
                s.downloadedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
            for (int c = 0; c < 5; ++c) {
                auto* item = new QTableWidgetItem(texts[c]);
                // Column 3 is the record count, right-aligned like a number.
                if (c == 3)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                m_table->setItem(r, c, item);
            }
            m_table->item(r, 0)->setData(Qt::UserRole, s.id);
        }
        m_table->resizeColumnsToContents();
        m_table->horizontalHeader()->setStretchLastSection(true);
        // Row 0 is selected so Open works without a click; openClick never builds the dialog for
        // an empty list.
        m_table->selectRow(0);

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Open)->setText(QStringLiteral("打开"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(m_table, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_table);
        layout->addWidget(buttons);
        // Width is the columns' total plus the frame on both sides and 24 px spare, never below
        // 520: columns of 400 px with a 1 px frame give 426, so 520 is used.
        const int width = m_table->horizontalHeader()->length() + 2 * m_table->frameWidth() + 24;
        resize(qMax(width, 520), 360);
    }

    // The id of the chosen download; 0 when none is.
    qint64 chosenId() const {
        const int row = m_table->currentRow();
        // currentRow is -1 with no selection, which yields 0, the value openClick's handler takes
        // as no choice.
        return row < 0 ? 0 : m_table->item(row, 0)->data(Qt::UserRole).toLongLong();
    }

private:
    QTableWidget* m_table;
};

} // namespace

KeptDownloads::KeptDownloads(PageContext& context, HistoryDownload& download, HistoryStore& store,
                             QMenu* menu, QWidget* window)
    : QObject(window), m_context(context), m_download(download), m_store(store), m_window(window),
      m_path(DownloadArchive::defaultPath()) {
    m_open = menu->addAction(QStringLiteral("打开历史数据…"));
    m_open->setObjectName(QStringLiteral("openKept1"));
    m_keep = menu->addAction(QStringLiteral("保存下载记录"));
    m_keep->setObjectName(QStringLiteral("keepDownloads1"));
    m_keep->setCheckable(true);
    m_keep->setChecked(true);
    connect(m_open, &QAction::triggered, this, &KeptDownloads::openClick);
    // After the download's own display: the window shows the download before it is written.
    connect(m_download.session(), &DownloadSession::finished, this,
            [this](DownloadEnd end, const QString&) { downloadFinished(end); });
}

KeptDownloads::~KeptDownloads() = default;

void KeptDownloads::setArchivePath(const QString& path) {
    // The same path leaves an open archive in place; a new one drops it so the next archive()
    // opens the new path.
    if (path == m_path)
        return;
    m_path = path;
    m_archive.reset();
}

DownloadArchive* KeptDownloads::archive() {
    // Only an open archive is reused; otherwise each call tries again, so a failure is reported on
    // every use and a later success is kept.
    if (m_archive && m_archive->isOpen())
        return m_archive.get();
    auto archive = std::make_unique<DownloadArchive>();
    if (!archive->open(m_path)) {
        showMessage(m_window, QStringLiteral("无法打开历史数据文件：") + m_path);
        return nullptr;
    }
    m_archive = std::move(archive);
    return m_archive.get();
}

void KeptDownloads::downloadFinished(DownloadEnd end) {
    const DownloadSession* session = m_download.session();
    // An announcement of nothing leaves nothing to keep.
    if (end != DownloadEnd::Done || !m_keep->isChecked() || m_store.downloadCount <= 0 || !session)
        return;
    // Any protocol other than Logger is kept as Transmitter.
    const KeptProtocol protocol = session->protocol() == DownloadSession::Protocol::Logger
                                      ? KeptProtocol::Logger
                                      : KeptProtocol::Transmitter;
    // The connect frame is whatever setConnectFrame set last, empty when it was never called.
    const KeptDownload download = keptDownload(m_store, protocol, m_connectFrame, session->recordBytes(),
                                               QDateTime::currentDateTimeUtc(), session->today());
    DownloadArchive* a = archive();
    if (!a)
        return;
    const qint64 id = a->store(download);
    // An id of 0 means nothing was stored; only a real id is announced through kept.
    if (id == 0) {
        showMessage(m_window, QStringLiteral("下载的历史数据未能保存到") + m_path);
        return;
    }
    emit kept(id);
}

void KeptDownloads::openClick() {
    if (m_context.refusedWhileDownloading())
        return;
    DownloadArchive* a = archive();
    if (!a)
        return;
    const QList<KeptSummary> downloads = a->list();
    if (downloads.isEmpty()) {
        showMessage(m_window, QStringLiteral("还没有保存的历史数据"));
        return;
    }
    auto* dialog = new KeptListDialog(downloads, m_window);
    // An id of 0 means no row was chosen, and nothing is shown.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        if (const qint64 id = dialog->chosenId())
            showKept(id);
    });
    // open() shows the dialog and returns at once; the choice arrives through the accepted signal.
    dialog->open();
}

bool KeptDownloads::showKept(qint64 id) {
    // The store is the one downloads fill: it cannot take this one while a download runs.
    if (m_context.refusedWhileDownloading())
        return false;
    DownloadArchive* a = archive();
    if (!a)
        return false;
    const DownloadArchive::Loaded loaded = a->load(id);
    switch (loaded.status) {
    case DownloadArchive::LoadStatus::Loaded:
        break;
    case DownloadArchive::LoadStatus::Altered:
        showMessage(m_window, AlteredText);
        return false;
    case DownloadArchive::LoadStatus::Missing:
    case DownloadArchive::LoadStatus::Failed:
        showMessage(m_window, QStringLiteral("无法读取保存的历史数据"));
        return false;
    }
    // Filled by rebuildDownload from the kept download, not from the connected instrument.
    DeviceStatus status;
    const QString refusal = rebuildDownload(loaded.download, m_store, status);
    if (!refusal.isEmpty()) {
        showMessage(m_window, refusal);
        return false;
    }
    // The kept download is shown with the status of its own instrument; the window's status
    // stays the connected instrument's, which every command goes by.
    DeviceStatus* connected = m_context.status;
    // The context points at the local status only for the length of this call and is restored
    // right after, so the pointer never outlives the local.
    m_context.status = &status;
    m_download.aLogDataFromDown();
    m_context.status = connected;
    // A report of what is on view is fingerprinted with the kept bytes.
    m_download.setShownRecordBytes(loaded.download.recordBytes);
    QTabWidget* pages = m_context.pageControl;
    // Switches to the tab page whose widget holds the history grid.
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->isAncestorOf(m_context.historyGrid))
            pages->setCurrentIndex(i);
    return true;
}
