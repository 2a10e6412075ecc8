/*
 * Turns firmware lines into a flat list of transfer steps with no link access, so the same plan
 * serves the driver and the file checks. PlanBuilder collects the steps and the data digits not
 * yet sent. Data digits accumulate across lines and go out as one block once past the digit limit,
 * or earlier when an address or end line arrives.
 */
#include "firmware/transfer_plan.h"

#include "firmware/firmware_text.h"

namespace {

// The builder holds a reference to the pauses, which is valid because the builder lives only
// inside transferPlan.
class PlanBuilder {
public:
    explicit PlanBuilder(const TransferPauses& pauses) : m_pauses(pauses) {}

    void step(TransferStep::Kind kind, int value = 0, HexText text = {}) {
        m_steps.append({kind, value, std::move(text)});
    }
    // Gives every send after the erase request its sendMs pause first.
    void pausedSend(HexText text) {
        step(TransferStep::Kind::Pause, m_pauses.sendMs);
        step(TransferStep::Kind::Send, 0, std::move(text));
    }
    void flushChunk() {
        // An empty chunk adds no steps, so two address lines in a row make no empty block.
        if (m_chunk.isEmpty())
            return;
        pausedSend(m_chunk);
        m_chunk.clear();
    }

    const TransferPauses& m_pauses;
    QList<TransferStep> m_steps;
    HexText m_chunk;
};

} // namespace

QList<TransferStep> transferPlan(const QList<QByteArray>& lines, const TransferPauses& pauses) {
    using Kind = TransferStep::Kind;
    PlanBuilder plan(pauses);
    // The erase request is the only send with no pause before it.
    plan.step(Kind::Send, 0, "656565");
    plan.step(Kind::Pause, pauses.eraseMs);
    int count = 0;
    for (const QByteArray& line : lines) {
        const QByteArray s = aHexStrip(line);
        // The progress step comes before the line's own steps and counts from 1, so a send's
        // nearest preceding progress step names the line that caused it.
        plan.step(Kind::Progress, ++count);
        switch (firmwareLineKind(s)) {
        case FirmwareLineKind::Address:
            plan.flushChunk();
            // "@4000" becomes "404040" + "4000".
            plan.pausedSend("404040" + s.mid(1, 4));
            break;
        case FirmwareLineKind::End:
            plan.flushChunk();
            plan.step(Kind::ShowEnded);
            plan.pausedSend("717171");
            // An extra pause after the end request comes before boot mode is left.
            plan.step(Kind::Pause, pauses.sendMs);
            plan.step(Kind::EndBootMode);
            break;
        case FirmwareLineKind::Data:
            // An empty line gathers nothing, so it never causes an empty send.
            plan.m_chunk += s;
            // With 32-digit lines, five lines hold 160 digits and stay; the sixth makes 192, which
            // is then sent as 96 bytes. RequireWriter goes first so the driver can stop before the
            // block.
            if (plan.m_chunk.size() > BlockDigitLimit) {
                plan.step(Kind::RequireWriter);
                plan.flushChunk();
            }
            break;
        }
    }
    // Digits still gathered when the lines run out produce no send.
    return plan.m_steps;
}
