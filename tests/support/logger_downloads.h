#pragma once

// The simulated logger set up for downloads, and what a test reads back of one.

#include "sim/sim_download.h"
#include "sim/simulator.h"

#include <QList>

// The logger with `records` records, downloading at 115200 when fast.
inline SimProfile loggerWithRecords(int records, bool fast) {
    SimProfile p = SimProfile::byName(QStringLiteral("logger"));
    simFillRecords(p, records);
    if (fast)
        p.downloadSpeed = 0x00;
    return p;
}

// Packet numbers of the 0x12 requests, in order.
inline QList<int> packetsAsked(const Simulator& sim) {
    QList<int> out;
    for (const SimRequest& r : sim.requests())
        if (quint8(r.bytes.at(2)) == 0x12)
            out << simRequestedPacket(r);
    return out;
}
