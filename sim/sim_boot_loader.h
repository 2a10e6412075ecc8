#pragma once

// The instrument's boot loader. After the restart request (code 0x2E) the instrument restarts
// into it and announces itself with "0" and its version digit; from then on the line carries
// raw bytes, not frames, until the end request:
//
//   received                   answer
//   65 65 65                   "e"   flash erased, image emptied
//   40 40 40 high low          "@"   next data go to that address
//   data bytes                 "w"   written at the current address
//   71 71 71                   "q"   upgrade complete; the new firmware runs
//   a restart frame (0x2E)     "0" + version again
//
// It tells the sequences apart by their marker triples, not by the pauses between them, so a
// busy machine cannot merge or split them; data that hold a marker byte (0x40, 0x65, 0x71)
// where a sequence could start would be misread, and test images avoid those bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>

#include <optional>

class SimHandlers;
struct SimProfile;

struct SimBootAnswer {
    QByteArray bytes;
    int delayMs = 0; // after the request has been taken
};

struct SimBootLoader {
    int version = 3;    // the digit it announces
    int restartMs = 50; // from the restart request to the announcement
    int eraseMs = 30;   // from the erase request to "e"
    int answerMs = 5;   // to the other answers
    // Faults.
    bool announce = true;       // false: restarts, but never says so
    int silentAfterBlocks = -1; // >= 0: answers nothing once this many blocks were written
    int endAnswerDelayMs = 0;   // "q" this much later than the others

    bool running = false;            // the line belongs to the boot loader
    QMap<quint32, QByteArray> image; // start address -> the bytes written from there on
    int blocksWritten = 0;
    int restarts = 0;
    int upgrades = 0;            // end requests taken
    QList<QByteArray> sequences; // what it took, in order: erase, address, data, end, restart

    // The restart into the boot loader.
    void restart();
    // Bytes from the line while running; returns the answers to what they complete.
    QList<SimBootAnswer> feed(QByteArrayView bytes);
    // Answers due from restart(): the announcement.
    QList<SimBootAnswer> takePending();
    // The image laid out by address from 0, gaps zero-filled.
    QByteArray flatImage() const;

private:
    enum class Marker { None, Partial, Complete };
    Marker markerAt(qsizetype pos) const;
    bool silent() const { return silentAfterBlocks >= 0 && blocksWritten >= silentAfterBlocks; }
    void answer(QList<SimBootAnswer>& out, char byte, int delayMs) const;
    void write(QByteArrayView data);

    QByteArray m_buffer;
    quint32 m_segment = 0; // the address announced last
    quint32 m_cursor = 0;  // where the next data byte goes
    QList<SimBootAnswer> m_pending;
};

// The restart request: an instrument that reports itself upgradable restarts into its boot
// loader and answers no frame.
std::optional<QByteArray> simStartUpgrade(const QByteArray& payload, SimProfile& state);
void addBootLoaderHandlers(SimHandlers& handlers);
