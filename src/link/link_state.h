#pragma once

#include "codec/hex_text.h"
#include "link/follow_up.h"

// The link's state for the whole run. Integer flags hold 0 or 1. Tests and outside tools read
// it; only the link and its dispatcher write it, pages change the link's mode through the named
// calls of LinkPort.
struct LinkState {
    HexText pendingCommand; // last command handed to aComSendStr by a builder; resent on time-out
    int retryCount = 0;     // resends so far; 10 forbids resending
    int monitorActive = 0;  // the instrument's monitor output is open: time-outs do nothing
    int tcpConnected = 0;
    int transmitterOp = 0; // the ModbusOp awaited (sticky); NoTransmitterAnswer after a raw send
    int connected = 0;
    int everConnected = 0; // keeps scanIndex between connects
    int autoReadChain = 0; // reads that follow a connect are running
    int scanIndex = 0;
    int scanCount = 0;
    int portCount = 0;
    quint32 sendTick = 0;
    quint32 receiveTick = 0;
    qint64 roundTripMs = 0;
    int bootMode = 0; // the BootStep; while not 0 received bytes go to the boot loader's handler
    int restoreAfterUpgrade = 0;
    int portOpen = 0;
    int fragmentLength = 0;
    int followUpAction = 0; // step to take after the current response; 0 = none
    int responseTimeoutMs = 4096;
    int downloadActive = 0; // a history download is fetching packets
};

// transmitterOp after a send that takes no transmitter answer (the TCP page's typed bytes).
inline constexpr int NoTransmitterAnswer = 1000;
