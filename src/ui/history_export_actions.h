#pragma once

// The menu's exports of the history: "保存历史数据(csv文件)" and "保存历史数据(pdf文件)" write the
// table, "保存统计报告(pdf文件)" the summary report of the download on view. Each asks for a file
// name (the first time in the documents folder), writes the file and opens it with the desktop's
// own application. A name that is there but is no plain file is refused.

#include "ui/page.h"

#include <QObject>
#include <QString>

#include <functional>

class HistoryDownload;
class QAction;
class QFileDialog;
struct HistoryStore;

// Shows the prepared save dialog; returns the chosen file name, or an empty one when cancelled.
using SaveFileChooser = std::function<QString(QFileDialog& dialog)>;
// Opens a saved file with the application the desktop associates with it.
using FileOpener = std::function<void(const QString& fileName)>;

// Replace the dialog and the desktop (tests); an empty function restores the real one. Each
// returns the previous function.
SaveFileChooser setSaveFileChooser(SaveFileChooser chooser);
FileOpener setFileOpener(FileOpener opener);

class HistoryExportActions : public QObject {
    Q_OBJECT
public:
    // The summary report is made of the records in store and of the bytes download says they
    // came in as.
    HistoryExportActions(const PageContext& context, QAction* csv, QAction* pdf, QAction* summary,
                         QFileDialog* saveDialog, QWidget* window, const HistoryDownload& download,
                         const HistoryStore& store);

    void csv1Click();
    void pdf1Click();
    void summary1Click();

private:
    QString chooseFile(const QStringList& filters, const QString& suffix);
    void failed();
    // True (and the operator told why) when the chosen name is there but is no plain file.
    bool refusedTarget(const QString& fileName);
    // Runs write with the bars counting rows 0 … last and the window's events handled now and
    // then; returns what write returned.
    bool writeWithProgress(int last, const std::function<bool(const std::function<void(int)>&)>& write);

    const PageContext& m_context;
    QFileDialog* m_saveDialog;
    QWidget* m_window;
    const HistoryDownload& m_download;
    const HistoryStore& m_store;
    bool m_busy = false; // a report is being written: menu clicks during its pauses are ignored
};
