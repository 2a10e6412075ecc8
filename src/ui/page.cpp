/*
 * Implements PageContext, the helpers pages share to talk to the instrument, and the Page base.
 * Most members skip a missing status line, address box, progress bar or link rather than fail;
 * registerAnswerText uses the link directly. sendExpecting builds a frame only after the
 * boot-loader, download and address checks pass, then shows the waiting text, resets the exchange
 * bar and hands the frame to the link; answered fills the bar when a reply comes.
 */
#include "ui/page.h"

#include "commands/command_answers.h"
#include "commands/entry_refused.h"
#include "link/link_port.h"
#include "ui/combo_entry.h"
#include "ui/message_box.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>

void PageContext::setStatusText(const QString& text) const {
    if (statusLine)
        statusLine->setPlainText(text);
}

int PageContext::address() const {
    // Without an address box the address is 0.
    return addressBox ? addressBox->currentIndex() : 0;
}

QWidget* PageContext::window() const {
    return statusLine ? statusLine->window() : nullptr;
}

bool PageContext::resolveAddress() const {
    if (!addressBox)
        return true;
    try {
        resolveComboEntry(addressBox, EntryField::Address);
    } catch (const EntryRefused& e) {
        showMessage(window(), e.message());
        return false;
    }
    return true;
}

bool PageContext::refusedWhileDownloading() const {
    // An unset callback counts as no download running.
    if (!downloadRunning || !downloadRunning())
        return false;
    showMessage(window(), downloadRunningText());
    return true;
}

bool PageContext::confirmed(const QString& question) const {
    // Short-circuits: while a download runs the refusal is shown and no question is asked.
    return !refusedWhileDownloading() && confirm(window(), question);
}

bool PageContext::send(const QString& waitingText, const std::function<HexText()>& build) const {
    return sendExpecting(waitingText, build, std::nullopt);
}

bool PageContext::send(const QString& waitingText, const std::function<HexText()>& build,
                       Expect expect) const {
    return sendExpecting(waitingText, build, expect);
}

bool PageContext::sendExpecting(const QString& waitingText, const std::function<HexText()>& build,
                                std::optional<Expect> expect) const {
    // The boot loader has the line: no frame may go into the middle of its byte stream.
    if (link && link->currentBootStep() != BootStep::None) {
        setStatusText(upgradeBusyText());
        return false;
    }
    if (refusedWhileDownloading() || !resolveAddress())
        return false;
    QWidget* parent = window();
    HexText frame;
    try {
        // build runs only after every check, so a frame it refuses shows the error and nothing is
        // sent, with the status text and bar left as they were.
        frame = build();
    } catch (const ConversionError& e) {
        showMessage(parent, e.message());
        return false;
    } catch (const EntryRefused& e) {
        showMessage(parent, e.message());
        return false;
    }
    setStatusText(waitingText);
    if (exchangeProgress)
        exchangeProgress->setValue(0);
    // Without an explicit expectation, the answer awaited is derived from the frame itself.
    if (link)
        link->send(frame, expect.value_or(Expect::answerTo(frame)));
    return true;
}

void PageContext::answered() const {
    if (exchangeProgress)
        exchangeProgress->setValue(exchangeProgress->maximum());
}

void PageContext::answered(const QString& text) const {
    answered();
    setStatusText(text);
}

void PageContext::registerAnswerText(quint8 code, const QString& text) const {
    // The text is captured by value but the context by pointer, so the context must outlive the
    // link's handler.
    link->registerHandler<Acknowledgement>(code, decodeAcknowledgement, [this, text](const Acknowledgement&) {
        answered(text);
        return HandlerStep{};
    });
}

bool PageContext::gprsModel() const {
    // False when no status is set.
    return status && status->isGprsModel();
}

Page::Page(const PageContext& context, const char* name, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QString::fromLatin1(name));
}
