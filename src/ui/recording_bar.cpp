/*
 * Drives three buttons that belong to the main window (restart recording, stop recording, set the
 * clock), each sending its command through the shared PageContext. The operator's clicks on
 * restart and stop pass through a confirmation first, while the Click methods themselves send at
 * once. registerResponses installs the answer handlers, plus two follow-ups that let other
 * handlers press restart or clock sync in code. The restart button's caption marks a restart in
 * progress: it is changed when the frame goes out and restored when the answer arrives.
 */
#include "ui/recording_bar.h"

#include "codec/command_frame.h"
#include "commands/command_answers.h"
#include "commands/recording_commands.h"
#include "link/link_port.h"

#include <QDateTime>
#include <QPushButton>
#include <QToolButton>

namespace {

// Restored on the restart button whenever a restart answer arrives, whether it succeeded or
// failed.
const QString RestartCaption = QStringLiteral("重启记录");

} // namespace

RecordingBar::RecordingBar(const PageContext& context, QPushButton* restart, QPushButton* stop,
                           QToolButton* clock, QObject* parent)
    : QObject(parent), m_context(context), m_button13(restart), m_button14(stop), m_speedButton1(clock) {
    // Both erase or end the instrument's recording: the operator's click asks first. A restart
    // that follows another command is a click in code and goes straight to the handler.
    connect(m_button13, &QPushButton::clicked, this, [this] {
        if (m_context.confirmed(
                QStringLiteral("重启记录将清除仪器内已记录的全部数据，并从现在起重新记录。确定重启记录吗？")))
            Button13Click();
    });
    connect(m_button14, &QPushButton::clicked, this, [this] {
        if (m_context.confirmed(
                QStringLiteral("停止记录后仪器将不再记录数据，直到重新启动记录。确定停止记录吗？")))
            Button14Click();
    });
    connect(m_speedButton1, &QToolButton::clicked, this, &RecordingBar::SpeedButton1Click);
}

void RecordingBar::Button13Click() {
    // The caption changes only when send returns true. A refused entry or a running download
    // leaves the button as it was.
    if (m_context.send(QStringLiteral("正在重启中......"), [this] {
            // The time is read inside the builder, at the moment the frame is built, after the
            // address has been resolved.
            return buildRestartRecording(m_context.address(), QDateTime::currentDateTime());
        }))
        m_button13->setText(QStringLiteral("正在重启"));
}

void RecordingBar::Button14Click() {
    m_context.send(QStringLiteral("Record Stopping..."),
                   [this] { return buildStopRecording(m_context.address()); });
}

void RecordingBar::SpeedButton1Click() {
    m_context.send(QStringLiteral("同步时钟......"),
                   [this] { return buildSetClock(m_context.address(), QDateTime::currentDateTime()); });
}

void RecordingBar::registerResponses() {
    LinkPort& link = *m_context.link;
    link.registerHandler<CommandResult>(Cmd::RestartRecording, decodeCommandResult,
                                        [this](const CommandResult& r) {
                                            m_context.answered(r.success ? QStringLiteral("重启记录成功...")
                                                                         : QStringLiteral("重启记录失败..."));
                                            // Only this handler puts the caption back, so the
                                            // in-progress caption stays until an answer to the
                                            // restart is decoded.
                                            m_button13->setText(RestartCaption);
                                            return HandlerStep{};
                                        });
    link.registerHandler<Acknowledgement>(Cmd::StopRecording, decodeAcknowledgement,
                                          [this](const Acknowledgement&) {
                                              m_context.answered(QStringLiteral("停止记录成功..."));
                                              return HandlerStep{};
                                          });
    link.registerHandler<CommandResult>(Cmd::SetClock, decodeCommandResult, [this](const CommandResult& r) {
        // The answer text includes the link's measured round trip in milliseconds.
        const LinkPort& linkPort = *m_context.link;
        m_context.answered(
            (r.success ? QStringLiteral("同步时间成功...") : QStringLiteral("同步时间失败...")) +
            QStringLiteral("，连接耗时：") + QString::number(linkPort.roundTripMs()) + QStringLiteral("ms"));
        // What follows the clock answer is decided by afterClockSet from the link's automatic read
        // chain and from whether the model is a GPRS one.
        return chainStep(afterClockSet(linkPort.autoReadChain(), m_context.gprsModel()));
    });
    // A follow-up click works on a disabled button too; the restart is enabled first.
    link.registerFollowUp(FollowRestartRecording, [this] {
        m_button13->setEnabled(true);
        Button13Click();
    });
    // Lets another step of a chain synchronise the clock with no confirmation, since the clock
    // command has none anyway.
    link.registerFollowUp(FollowSetClock, [this] { SpeedButton1Click(); });
}
