#pragma once

// A window on its real link whose start-up connect finds the simulated instrument on a
// pseudo-terminal, with the status line's texts and the message boxes recorded. The downloads it
// keeps go to a folder of its own, never to the user's.

#include "link/command_link.h"
#include "sim/simulator.h"
#include "ui/form1.h"
#include "ui/kept_downloads.h"
#include "ui/message_box.h"

#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

inline constexpr int WaitMs = 15000;

// A window whose start-up connect has found the simulated instrument.
struct WindowBench {
    QTemporaryDir archiveDir;
    Simulator sim;
    std::unique_ptr<TForm1> w;
    QStringList statusTexts; // every text the status line showed, in order
    QStringList messages;
    QStringList questions; // every confirmation asked, in order
    bool answerYes = true; // how the recorded confirmations are answered
    MessageHandler previous;
    ConfirmHandler previousConfirm;

    explicit WindowBench(const QString& profile) : WindowBench(SimProfile::byName(profile)) {}
    // The window connects while it is built: a profile changed before that is the one it sees.
    explicit WindowBench(SimProfile profile) : sim(std::move(profile)) {
        previous = setMessageHandler([this](QWidget*, const QString& text) { messages << text; });
        previousConfirm = setConfirmHandler([this](QWidget*, const QString& text) {
            questions << text;
            return answerYes;
        });
        QStandardPaths::setTestModeEnabled(true);
        sim.startPty();
        const QString port = sim.ptyName();
        TForm1::Hooks hooks;
        hooks.portLister = [port] { return QStringList{port}; };
        w = std::make_unique<TForm1>(hooks);
        w->keptDownloads->setArchivePath(archiveDir.filePath(QStringLiteral("downloads.sqlite")));
        QObject::connect(w->Memo1, &QPlainTextEdit::textChanged,
                         [this] { statusTexts << w->Memo1->toPlainText(); });
    }
    ~WindowBench() {
        setMessageHandler(previous);
        setConfirmHandler(previousConfirm);
    }

    bool connected() {
        return QTest::qWaitFor([this] { return w->link->state().connected == 1; }, WaitMs);
    }
    // The link has closed the port after the last exchange: nothing more is on its way.
    bool idle() {
        return QTest::qWaitFor(
            [this] { return w->link->state().portOpen == 0 && !w->link->Timer1().isActive(); }, WaitMs);
    }
    bool ready() { return connected() && idle(); }
    QList<int> codes() const {
        QList<int> out;
        for (int i = 1; i <= sim.requestCount(); ++i)
            out << quint8(sim.request(i).bytes.at(2));
        return out;
    }
    QString status() const { return w->Memo1->toPlainText(); }
    // The payload of the last request: between the length field and the sum.
    QByteArray lastPayload() const {
        const QByteArray f = sim.request(sim.requestCount()).bytes;
        return f.mid(5, f.size() - 7);
    }
};
