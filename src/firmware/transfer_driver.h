#pragma once

// Runs a transfer plan on the link: sends go out as they are (never stored for resends), pauses
// run the event loop so the boot loader's answers move the boot mode meanwhile.

#include "firmware/transfer_plan.h"

#include <QString>

#include <functional>

class LinkPort;

struct TransferHooks {
    std::function<void(const QString&)> status; // the status line
    std::function<void(int)> progress;          // lines read so far
    // Asked before every send: true when the transfer must not send any more (the upgrade was
    // ended or the boot loader started over while the transfer paused).
    std::function<bool()> interrupted;
};

enum class TransferEnd {
    Completed,   // every line read
    Stopped,     // a block was due while the boot loader was in no writing state; its number shown
    Interrupted, // hooks.interrupted said so before a send
};

TransferEnd runTransferPlan(const QList<TransferStep>& plan, LinkPort& link, const TransferHooks& hooks);
