#pragma once

// Small helpers the benchmarks share.

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace orvane::bench {

// Runs the event loop until pred holds; false after timeoutMs.
inline bool waitFor(const std::function<bool()> &pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

// The p-quantile (0…1) of individual samples.
inline double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[size_t(std::lround(double(v.size() - 1) * p))];
}

// Reports the median and 99th percentile of per-press samples (µs).
inline void reportPresses(benchmark::State &state, const std::vector<double> &samples)
{
    if (samples.empty())
        return;
    state.counters["median_us"] = percentile(samples, 0.5);
    state.counters["p99_us"] = percentile(samples, 0.99);
    state.counters["presses"] = double(samples.size());
}

} // namespace orvane::bench
