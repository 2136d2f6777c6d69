/*
 * Keeps what a stream delivers in order and counts its finishes.
 */
#pragma once

#include "Async/Stream.h"

#include <vector>

namespace orvane::test {

// Collects what a stream delivers.
template <class T>
struct Recorder {
    std::vector<T> values;
    int finished = 0;

    [[nodiscard]] Subscription subscribe(const Stream<T> &s)
    {
        // Both callbacks hold this, so the Recorder must outlive the subscription and not move.
        return s.subscribe([this](const T &v) { values.push_back(v); }, [this] { ++finished; });
    }
};

} // namespace orvane::test
