/*
 * Routes messages and Yes/No questions through replaceable function objects held in function-local
 * statics. showMessage and confirm call whatever is installed, which starts as a modal box, and
 * each setter swaps it and returns the old one so a caller can put it back.
 */
#include "ui/message_box.h"

#include <QMessageBox>

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const QString& text) {
    return std::make_unique<QMessageBox>(QMessageBox::NoIcon, QStringLiteral("Korvel"), text, QMessageBox::Ok,
                                         parent);
}

namespace {

void modalBox(QWidget* parent, const QString& text) {
    // The box is owned here; exec blocks until OK, and the box is destroyed at the end of the
    // statement.
    makeMessageBox(parent, text)->exec();
}

MessageHandler& handler() {
    static MessageHandler h = modalBox;
    return h;
}

} // namespace

void showMessage(QWidget* parent, const QString& text) {
    handler()(parent, text);
}

MessageHandler setMessageHandler(MessageHandler h) {
    MessageHandler previous = handler();
    // An empty function falls back to the modal box, so showMessage never calls an empty handler.
    handler() = h ? std::move(h) : MessageHandler(modalBox);
    return previous;
}

namespace {

// No is the default: Enter pressed by habit destroys nothing.
bool modalQuestion(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Korvel"), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

ConfirmHandler& confirmHandler() {
    static ConfirmHandler h = modalQuestion;
    return h;
}

} // namespace

bool confirm(QWidget* parent, const QString& text) {
    return confirmHandler()(parent, text);
}

ConfirmHandler setConfirmHandler(ConfirmHandler h) {
    ConfirmHandler previous = confirmHandler();
    // The same fallback keeps confirm from calling an empty handler.
    confirmHandler() = h ? std::move(h) : ConfirmHandler(modalQuestion);
    return previous;
}
