/*
 * Walks a transfer plan step by step, sending, pausing, checking the boot step and reporting
 * through optional hooks. A Stopped or Interrupted result returns at once, so no later step runs.
 * A pause lets the link update its boot step, and the RequireWriter step that follows it reads
 * that step.
 */
#include "firmware/transfer_driver.h"

#include "firmware/boot_answer.h"
#include "link/link_port.h"

TransferEnd runTransferPlan(const QList<TransferStep>& plan, LinkPort& link, const TransferHooks& hooks) {
    using Kind = TransferStep::Kind;
    for (const TransferStep& step : plan) {
        switch (step.kind) {
        case Kind::Send:
            // The check comes right before each send, so an end or restart that happened during
            // the preceding pause keeps the next block from going out.
            if (hooks.interrupted && hooks.interrupted())
                return TransferEnd::Interrupted;
            link.sendRaw(step.text);
            break;
        case Kind::Pause:
            // The boot loader's answers arrive during this delay, and they set the boot step that
            // the next RequireWriter reads.
            link.Delay(step.value);
            break;
        case Kind::RequireWriter: {
            const BootStep boot = link.currentBootStep();
            // Only the erased, address-taken and block-written states accept a data block.
            if (boot != BootStep::Erased && boot != BootStep::AddressTaken &&
                boot != BootStep::BlockWritten) {
                if (hooks.status)
                    hooks.status(QString::number(int(boot)));
                return TransferEnd::Stopped;
            }
            break;
        }
        case Kind::ShowEnded:
            if (hooks.status)
                hooks.status(BootText::Ended);
            break;
        case Kind::EndBootMode:
            // Leaving boot mode makes later answers ordinary traffic.
            link.bootStep(BootStep::None);
            break;
        case Kind::Progress:
            if (hooks.progress)
                hooks.progress(step.value);
            break;
        }
    }
    return TransferEnd::Completed;
}
