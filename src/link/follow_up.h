#pragma once

#include "link/chain_rules.h"

#include <optional>

// Follow-up steps a response handler can ask for.
enum FollowUp {
    FollowNone = 0,
    FollowRestartRecording = 1,
    FollowReadTransmitter = 2,
    FollowKeepOpen = 3,
    FollowReadGprs = 4,
    FollowReadPhones = 5,
    FollowReadSmsTitle = 6,
    FollowSetClock = 7,
    FollowWriteModelSerial = 10,
    FollowWritePhones = 11,
    FollowWriteSmsTitle = 12,
    FollowWriteGprs = 13,
};

// What a handler asks for after its response: the follow-up step (0: none, the port closes)
// and, for the responses of the reads after a connect, the chain flag.
struct HandlerStep {
    int followUpAction = FollowNone;
    std::optional<int> autoReadChain; // unchanged when empty
};

inline HandlerStep followUp(int action) {
    return {action, std::nullopt};
}
inline HandlerStep chainStep(const ChainStep& step) {
    return {step.followUpAction, step.autoReadChain};
}
