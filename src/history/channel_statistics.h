#pragma once

// What a quality reviewer asks of a download, per channel: the extremes with the time they were
// first reached, the mean, the mean kinetic temperature of a temperature channel, and — when the
// channel's alarm is on — the time spent above and below its limits and each excursion. Markers
// (events, no-data codes) take no part. Every record stands for one recording interval.
//
//   MKT = (ΔH/R) / (−ln((1/n) Σ exp(−(ΔH/R) / Tᵢ))) − 273.15,   Tᵢ in kelvin, ΔH/R = 10 000 K
//
// Worked examples: [20.0, 30.0] ℃ → 26.26 ℃; five of 25.0 → 25.00; [2, 8, 8, 8, 25] → 14.42.

#include "device/device_status.h"
#include "history/history_store.h"

#include <QVector>

#include <optional>
#include <vector>

// ΔH / R in kelvin for ΔH = 83.144 kJ/mol.
inline constexpr double DefaultActivationOverR = 10000.0;

// The mean kinetic temperature in ℃ of temperatures in ℃; nullopt for none.
std::optional<double> meanKineticTemperature(const QVector<double>& celsius,
                                             double activationOverR = DefaultActivationOverR);

// A run of records beyond one limit. Times are wall-clock seconds; end is the end of the last
// record's interval, so end − start is the run's span (markers inside it included).
struct Excursion {
    bool above = false; // beyond the upper limit; else below the lower
    qint64 start = 0;
    qint64 end = 0;
    double extreme = 0; // the highest (above) or lowest (below) value of the run
    qint64 seconds() const { return end - start; }
};

struct ChannelSummary {
    int channel = 0; // 0-based
    int count = 0;   // measurements; the rest of the figures are unset when 0
    double minimum = 0, maximum = 0, mean = 0;
    qint64 minimumTime = 0, maximumTime = 0; // first occurrence
    std::optional<double> mkt;               // temperature channels (℃) only
    bool limitsOn = false;                   // the channel's alarm is on: the limits below hold
    double lowLimit = 0, highLimit = 0;
    qint64 secondsAbove = 0, secondsBelow = 0;
    QVector<Excursion> excursions; // in time order
};

struct StatisticsInput {
    // values[j] is record j's raw value of the channel; times[j] its wall-clock second.
    const HistoryStore* store = nullptr;
    const DeviceStatus* status = nullptr;
    const std::vector<qint64>* times = nullptr;
    int records = 0;
    double activationOverR = DefaultActivationOverR;
};

// One summary per decoded channel.
QVector<ChannelSummary> summarizeChannels(const StatisticsInput& in);
