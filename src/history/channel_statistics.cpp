#include "history/channel_statistics.h"

#include "history/history_decoding.h"

#include <cmath>

namespace {

constexpr double ZeroCelsius = 273.15;
constexpr int CelsiusUnit = 1; // "<℃>" in the unit table

// Closes the open run, if any, at the end of its last record's interval. A marker inside a run
// neither ends it nor counts towards the time beyond the limit, so a run's span can be longer
// than the time it adds.
void closeRun(std::optional<Excursion>& run, qint64 interval, ChannelSummary& s) {
    if (!run)
        return;
    run->end += interval;
    s.excursions << *run;
    run.reset();
}

} // namespace

std::optional<double> meanKineticTemperature(const QVector<double>& celsius, double activationOverR) {
    if (celsius.isEmpty() || activationOverR <= 0)
        return std::nullopt;
    // The sum of exp(−a/T) underflows for no temperature a logger can hold; it is kept in
    // long double all the same so that 100 001 terms lose nothing.
    long double sum = 0;
    for (double c : celsius)
        sum += std::exp(-activationOverR / (c + ZeroCelsius));
    const long double mean = sum / celsius.size();
    if (!(mean > 0))
        return std::nullopt;
    return double(activationOverR / -std::log(mean)) - ZeroCelsius;
}

QVector<ChannelSummary> summarizeChannels(const StatisticsInput& in) {
    QVector<ChannelSummary> out;
    if (!in.store || !in.status || !in.times)
        return out;
    const DeviceStatus& status = *in.status;
    const qint64 interval = qint64(status.recordInterval);
    const int records = qMin<int>(in.records, int(in.times->size()));
    for (int k = 0; k < status.decodedChannelCount(); ++k) {
        ChannelSummary s;
        s.channel = k;
        const double scale = aChannelScale(k, status);
        const ChannelParams& params = status.channels[size_t(k)];
        s.limitsOn = params.alarmSwitch == 1;
        s.lowLimit = params.alarmLow * scale;
        s.highLimit = params.alarmHigh * scale;
        const bool temperature = params.unit == CelsiusUnit;
        QVector<double> celsius;
        double sum = 0;
        std::optional<Excursion> run;
        for (int j = 0; j < records; ++j) {
            const qint32 raw = in.store->values[size_t(j)][size_t(k)];
            // An event inside a run neither ends it nor counts towards it.
            if (historyMarker(raw))
                continue;
            const double v = raw * scale;
            const qint64 t = (*in.times)[size_t(j)];
            if (s.count == 0 || v < s.minimum) {
                s.minimum = v;
                s.minimumTime = t;
            }
            if (s.count == 0 || v > s.maximum) {
                s.maximum = v;
                s.maximumTime = t;
            }
            ++s.count;
            sum += v;
            if (temperature)
                celsius << v;
            if (!s.limitsOn)
                continue;
            const bool above = v > s.highLimit, below = v < s.lowLimit;
            if (run && (run->above ? !above : !below))
                closeRun(run, interval, s);
            if (!above && !below)
                continue;
            (above ? s.secondsAbove : s.secondsBelow) += interval;
            if (!run) {
                run = Excursion{above, t, t, v};
            } else {
                run->end = t;
                run->extreme = above ? qMax(run->extreme, v) : qMin(run->extreme, v);
            }
        }
        closeRun(run, interval, s);
        if (s.count > 0) {
            s.mean = sum / s.count;
            if (temperature)
                s.mkt = meanKineticTemperature(celsius, in.activationOverR);
        }
        out << s;
    }
    return out;
}
