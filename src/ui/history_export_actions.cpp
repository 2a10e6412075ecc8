#include "ui/history_export_actions.h"

#include "history/history_export.h"
#include "history/statistics_texts.h"
#include "history_view/history_grid.h"
#include "report/pdf_report.h"
#include "report/summary_report.h"
#include "ui/history_download.h"
#include "ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace {

QString runDialog(QFileDialog& dialog) {
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

void openWithDesktop(const QString& fileName) {
    // A viewer that does not start is not reported: the file has been written either way.
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

SaveFileChooser& chooser() {
    static SaveFileChooser c = runDialog;
    return c;
}

FileOpener& opener() {
    static FileOpener o = openWithDesktop;
    return o;
}

// Replaces the file only once every byte is on disk, so a failed write leaves an earlier file
// with that name whole.
bool writeFile(const QString& fileName, const QByteArray& bytes) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Where the first save dialog of a run opens: the working directory of an installed program is
// "/", which no operator can write to. The documents folder is named by the desktop; a home
// without one gets the home itself.
QString startFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// Pending events are handled this often while a report is written, so the window keeps
// repainting; doing it per row would double the time of a long report.
constexpr int EventPauseMs = 20;

} // namespace

SaveFileChooser setSaveFileChooser(SaveFileChooser c) {
    SaveFileChooser previous = chooser();
    chooser() = c ? std::move(c) : SaveFileChooser(runDialog);
    return previous;
}

FileOpener setFileOpener(FileOpener o) {
    FileOpener previous = opener();
    opener() = o ? std::move(o) : FileOpener(openWithDesktop);
    return previous;
}

HistoryExportActions::HistoryExportActions(const PageContext& context, QAction* csv, QAction* pdf,
                                           QAction* summary, QFileDialog* saveDialog, QWidget* window,
                                           const HistoryDownload& download, const HistoryStore& store)
    : QObject(window), m_context(context), m_saveDialog(saveDialog), m_window(window), m_download(download),
      m_store(store) {
    setObjectName(QStringLiteral("historyExport"));
    // Later dialogs open where the one before was left.
    m_saveDialog->setDirectory(startFolder());
    connect(csv, &QAction::triggered, this, &HistoryExportActions::csv1Click);
    connect(pdf, &QAction::triggered, this, &HistoryExportActions::pdf1Click);
    connect(summary, &QAction::triggered, this, &HistoryExportActions::summary1Click);
    // A name typed without an extension takes the one of the file type chosen in the list.
    connect(m_saveDialog, &QFileDialog::filterSelected, this, [this](const QString& filter) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(filter);
        if (m.hasMatch())
            m_saveDialog->setDefaultSuffix(m.captured(1));
    });
}

QString HistoryExportActions::chooseFile(const QStringList& filters, const QString& suffix) {
    m_saveDialog->setNameFilters(filters);
    m_saveDialog->selectNameFilter(filters.first());
    m_saveDialog->setDefaultSuffix(suffix);
    m_saveDialog->selectFile(QStringLiteral("1"));
    return chooser()(*m_saveDialog);
}

void HistoryExportActions::failed() {
    showMessage(m_window, QStringLiteral("打开失败！！！"));
}

bool HistoryExportActions::refusedTarget(const QString& fileName) {
    // A file is saved by renaming a new one over the name. Over a device, a directory, a pipe or a
    // socket that would put a plain file in its place (run as root, even over /dev/null), so
    // anything there that is not a plain file is left alone. A link counts as what it points to.
    const QFileInfo target(fileName);
    if ((!target.exists() && !target.isSymLink()) || target.isFile())
        return false;
    showMessage(m_window, QStringLiteral("“%1”不是普通文件，不能保存到这里，请另选文件名")
                              .arg(QDir::toNativeSeparators(fileName)));
    return true;
}

void HistoryExportActions::csv1Click() {
    if (m_busy)
        return;
    // The text is taken before the dialog: what is saved is the table the operator asked for.
    const QByteArray bytes = historyCsv(*m_context.historyGrid->table());
    const QString fileName = chooseFile(
        {QStringLiteral("csv文件 (*.csv)"), QStringLiteral("txt文件 (*.txt)")}, QStringLiteral("csv"));
    if (fileName.isEmpty() || refusedTarget(fileName))
        return;
    if (!writeFile(fileName, bytes)) {
        failed();
        return;
    }
    opener()(fileName);
}

void HistoryExportActions::pdf1Click() {
    if (m_busy)
        return;
    const QString fileName = chooseFile({QStringLiteral("pdf文件 (*.pdf)")}, QStringLiteral("pdf"));
    if (fileName.isEmpty() || refusedTarget(fileName))
        return;
    m_busy = true;
    // The rows are taken in one go: a download or an upload that changes the table during the
    // pauses below cannot mix into the report.
    const DeviceStatus& status = m_download.shownStatus();
    const ReportContent content{reportHeaderRows(status),
                                reportDataRows(*m_context.historyGrid->table(), status)};
    const bool written = writeWithProgress(int(content.data.size()) - 1, [&](const ReportProgress& progress) {
        return writePdfReportFile(fileName, content, progress);
    });
    m_busy = false;
    if (!written) {
        failed();
        return;
    }
    opener()(fileName);
}

void HistoryExportActions::summary1Click() {
    if (m_busy)
        return;
    // The report vouches for a download by the fingerprint of its bytes: without them (nothing
    // downloaded on view) there is nothing to vouch for.
    const QByteArray bytes = m_download.recordBytes();
    if (bytes.isEmpty() || m_store.storedRecordCount() == 0) {
        showMessage(m_window, QStringLiteral("没有已下载的历史数据，请先下载数据"));
        return;
    }
    const QString fileName = chooseFile({QStringLiteral("pdf文件 (*.pdf)")}, QStringLiteral("pdf"));
    if (fileName.isEmpty() || refusedTarget(fileName))
        return;
    QVector<quint32> colors;
    for (int k = 0; k < MaxChannels; ++k)
        colors.append(channelRgb(k));
    // Everything the report says is taken here, before the pauses below let a download change it.
    const SummaryReportContent content =
        summaryReportContent(m_store, m_download.shownStatus(), bytes, QDateTime::currentDateTime(), colors);
    if (!content.refusal.isEmpty()) {
        showMessage(m_window, content.refusal);
        return;
    }
    m_busy = true;
    const bool written =
        writeWithProgress(qMax(1, m_store.storedRecordCount()), [&](const ReportProgress& progress) {
            return writeSummaryReportFile(fileName, content, progress);
        });
    m_busy = false;
    if (!written) {
        failed();
        return;
    }
    opener()(fileName);
}

bool HistoryExportActions::writeWithProgress(
    int last, const std::function<bool(const std::function<void(int)>&)>& write) {
    QProgressBar* bars[] = {m_context.exchangeProgress, m_context.workProgress};
    for (QProgressBar* bar : bars) {
        bar->setRange(0, last);
        bar->setValue(0);
    }
    QElapsedTimer sincePause;
    sincePause.start();
    const bool written = write([&](int row) {
        if (sincePause.elapsed() < EventPauseMs)
            return;
        for (QProgressBar* bar : bars)
            bar->setValue(row);
        QApplication::processEvents();
        sincePause.restart();
    });
    for (QProgressBar* bar : bars)
        bar->setValue(last);
    QApplication::processEvents();
    return written;
}
