/*
 * Maps a command's hex text to the answer it expects: its own frame code, or nothing.
 */
#include "link/expect.h"

#include "codec/command_frame.h"

Expect Expect::answerTo(const HexText& command) {
    const QByteArray bytes = aHexToBytes(aHexStrip(command));
    if (bytes.size() >= 3 && quint8(bytes[0]) == Cmd::CommandStart)
        return frame(frameCode(bytes));
    return nothing();
}
