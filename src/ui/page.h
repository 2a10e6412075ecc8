#pragma once

// What every page of the main window shares: the few controls and records that are not
// its own, and the fill steps of the start-up that a page answers for its own controls.

#include "codec/hex_text.h"
#include "device/device_status.h"
#include "link/expect.h"

#include <QWidget>

#include <functional>
#include <optional>

class LinkPort;
class HistoryGrid;
class QComboBox;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class TcpClientEndpoint;
class TcpServerEndpoint;

// Said when a command is clicked while a history download runs.
inline QString downloadRunningText() {
    return QStringLiteral("正在下载历史数据，请等待下载完成，或点击“正在下载”停止下载后再操作");
}

struct PageContext {
    QComboBox* addressBox = nullptr;          // ComboBox4: item index = address byte
    QPlainTextEdit* statusLine = nullptr;     // Memo1
    QProgressBar* exchangeProgress = nullptr; // ProgressBar1
    QProgressBar* workProgress = nullptr;     // ProgressBar2
    QTabWidget* pageControl = nullptr;        // PageControl1
    DeviceStatus* status = nullptr;
    LinkPort* link = nullptr;                  // sends commands; pages register their handlers on it
    HistoryGrid* historyGrid = nullptr;        // StringGrid2
    TcpServerEndpoint* serverSocket = nullptr; // ServerSocket1
    TcpClientEndpoint* clientSocket = nullptr; // ClientSocket1

    // An operation reports by replacing the whole status line.
    void setStatusText(const QString& text) const;

    // A history download runs: set by the window. Every other command is refused meanwhile, since
    // its frame would take the place of the packet request the download waits for.
    std::function<bool()> downloadRunning;

    // The instrument's address: ComboBox4's item index.
    int address() const;
    // Makes ComboBox4's item the one its text names (typed text is otherwise taken only when the
    // box loses focus). False, with a message box naming the field, when the text names none.
    bool resolveAddress() const;
    // True, after a message box that says so, while a history download runs.
    bool refusedWhileDownloading() const;
    // An operator's click that destroys something asks first: false when a download runs (after
    // saying so) or the operator answers No. Clicks made in code call the handler directly and
    // never ask.
    bool confirmed(const QString& question) const;
    // A command's first half: refuses while a download runs, resolves the address box, builds
    // the frame (an entry the builder refuses is shown in a message box and nothing is sent), shows the
    // waiting text, resets the progress bar, sends. False when the entry was refused.
    // The answer expected is the 0xBB frame of the command's own code.
    bool send(const QString& waitingText, const std::function<HexText()>& build) const;
    // The same for a request whose answer is not a 0xBB frame (a transmitter's operations).
    bool send(const QString& waitingText, const std::function<HexText()>& build, Expect expect) const;
    // The main window, parent of the message boxes.
    QWidget* window() const;
    // A response's first step: the progress bar to its end.
    void answered() const;
    // The same and the status text.
    void answered(const QString& text) const;
    // Registers the answer to code whose only effect is this status text.
    void registerAnswerText(quint8 code, const QString& text) const;
    // The model of the connected instrument begins with "G" (a GPRS logger).
    bool gprsModel() const;

private:
    bool sendExpecting(const QString& waitingText, const std::function<HexText()>& build,
                       std::optional<Expect> expect) const;
};

class Page : public QWidget {
    Q_OBJECT
public:
    Page(const PageContext& context, const char* name, QWidget* parent = nullptr);

    // Start-up fills; each page does its part of the window's fill operations.
    virtual void aComboboxInit() {}
    virtual void aMemoInit() {}
    virtual void aEditInit() {}
    virtual void aLabelInit() {}
    virtual void aDateTimePickerInit() {}
    virtual void aCheckboxInit() {}
    // Registers the handlers of the page's responses and follow-up clicks, once the link exists.
    virtual void registerResponses() {}

protected:
    const PageContext& context() const { return m_context; }

private:
    const PageContext& m_context;
};
