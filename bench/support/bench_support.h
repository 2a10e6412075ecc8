#pragma once

// What the benchmarks share: timing a piece of work, the process's peak memory, and the eight
// channels of the full history they measure (temperature and humidity in turn, two decimals).

#include "device/device_status.h"

#include <QElapsedTimer>

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <vector>

inline double ms(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

inline double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> v;
    for (int i = 0; i < runs; ++i)
        v.push_back(ms(work));
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

inline ChannelParams benchChannel(int k) {
    ChannelParams c;
    c.kind = k % 2 ? 2 : 1;
    c.unit = k % 2 ? 2 : 1;
    c.decimalsCode = 2;
    c.rangeLow = -400;
    c.rangeHigh = 1000;
    c.alarmLow = -100;
    c.alarmHigh = 400;
    return c;
}
