#include "ui/history_export_actions.h"

#include "history/history_export.h"
#include "history_view/history_grid.h"
#include "report/pdf_report.h"
#include "ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSaveFile>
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
                                           QFileDialog* saveDialog, QWidget* window)
    : QObject(window), m_context(context), m_saveDialog(saveDialog), m_window(window) {
    setObjectName(QStringLiteral("historyExport"));
    connect(csv, &QAction::triggered, this, &HistoryExportActions::csv1Click);
    connect(pdf, &QAction::triggered, this, &HistoryExportActions::pdf1Click);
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

void HistoryExportActions::csv1Click() {
    if (m_busy)
        return;
    // The text is taken before the dialog: what is saved is the table the operator asked for.
    const QByteArray bytes = historyCsv(*m_context.historyGrid->table());
    const QString fileName = chooseFile(
        {QStringLiteral("csv文件 (*.csv)"), QStringLiteral("txt文件 (*.txt)")}, QStringLiteral("csv"));
    if (fileName.isEmpty())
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
    if (fileName.isEmpty())
        return;
    m_busy = true;
    // The rows are taken in one go: a download or an upload that changes the table during the
    // pauses below cannot mix into the report.
    const DeviceStatus& status = *m_context.status;
    const ReportContent content{reportHeaderRows(status),
                                reportDataRows(*m_context.historyGrid->table(), status)};
    const int last = int(content.data.size()) - 1;
    QProgressBar* bars[] = {m_context.exchangeProgress, m_context.workProgress};
    for (QProgressBar* bar : bars) {
        bar->setRange(0, last);
        bar->setValue(0);
    }
    QElapsedTimer sincePause;
    sincePause.start();
    const bool written = writePdfReportFile(fileName, content, [&](int row) {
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
    m_busy = false;
    if (!written) {
        failed();
        return;
    }
    opener()(fileName);
}
