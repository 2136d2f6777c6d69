#pragma once

#include "Async/MainThread.h"
#include "Async/Stream.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace orvane {

// A stream fed from any thread, as a system service calls back on a thread
// of its own. At each subscription, start is given a yield that any thread
// may call, and returns what ends the feed. Values wait for the main thread
// in a queue that keeps the newest `limit`: a burst while the main thread is
// busy drops the oldest rather than growing without bound. They are
// delivered in the order yielded, at the main thread's next turn; nothing
// is delivered once the subscription is dropped.
template <class T>
using Yield = std::function<void(const T &)>;

template <class T>
Stream<T> bufferingNewest(std::size_t limit, std::function<Subscription(Yield<T> yield)> start)
{
    return Stream<T>([limit, start](typename Stream<T>::ValueFn onValue, typename Stream<T>::FinishFn) {
        struct State {
            std::mutex mutex;
            std::deque<T> waiting;
            bool flushQueued = false;
            bool active = true;

            // Under the mutex: whether a flush must be queued.
            bool add(const T &value, std::size_t limit)
            {
                if (!active)
                    return false;
                waiting.push_back(value);
                while (waiting.size() > limit)
                    waiting.pop_front();
                return !std::exchange(flushQueued, true);
            }
            std::deque<T> take()
            {
                std::lock_guard lock(mutex);
                flushQueued = false;
                return std::exchange(waiting, {});
            }
            bool isActive()
            {
                std::lock_guard lock(mutex);
                return active;
            }
        };
        auto st = std::make_shared<State>();
        std::weak_ptr<State> weak = st;
        const auto flush = [weak, onValue] {
            auto st = weak.lock();
            if (!st)
                return;
            for (const T &v : st->take())
                if (st->isActive()) // the subscriber may let go meanwhile
                    onValue(v);
        };
        Yield<T> yield = [weak, limit, flush](const T &value) {
            auto st = weak.lock();
            if (!st)
                return;
            bool queue = false;
            {
                std::lock_guard lock(st->mutex);
                queue = st->add(value, limit);
            }
            if (queue)
                runOnMain(flush);
        };
        auto feed = std::make_shared<Subscription>(start(std::move(yield)));
        return Subscription([st, feed] {
            {
                std::lock_guard lock(st->mutex);
                st->active = false;
                st->waiting.clear();
            }
            feed->cancel();
        });
    });
}

} // namespace orvane
