#pragma once

#include "Async/Clock.h"
#include "Async/MainThread.h"
#include "Async/Subscription.h"

#include <QUuid>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvane {

// A stream of values, started anew for every subscriber. Subscribing gives the
// subscriber its own Subscription; values and the end arrive on the main
// thread through the callbacks, in order. A stream made with no function
// finishes at once.
template <class T>
class Stream {
public:
    using ValueFn = std::function<void(const T &)>;
    using FinishFn = std::function<void()>;
    using SubscribeFn = std::function<Subscription(ValueFn, FinishFn)>;

    Stream() = default;
    explicit Stream(SubscribeFn fn) : m_subscribe(std::move(fn)) {}

    [[nodiscard]] Subscription subscribe(ValueFn onValue, FinishFn onFinished = {}) const
    {
        if (!onValue)
            onValue = [](const T &) {};
        if (!m_subscribe) {
            if (onFinished)
                onFinished();
            return {};
        }
        return m_subscribe(std::move(onValue), std::move(onFinished));
    }

    template <class F>
    auto map(F f) const -> Stream<std::decay_t<std::invoke_result_t<F, const T &>>>
    {
        using U = std::decay_t<std::invoke_result_t<F, const T &>>;
        auto self = *this;
        return Stream<U>([self, f](typename Stream<U>::ValueFn onValue, FinishFn onFinished) {
            return self.subscribe([f, onValue](const T &v) { onValue(f(v)); }, onFinished);
        });
    }

    // The values f gives, skipping the ones for which it gives none.
    template <class F>
    auto compactMap(F f) const -> Stream<typename std::decay_t<std::invoke_result_t<F, const T &>>::value_type>
    {
        using U = typename std::decay_t<std::invoke_result_t<F, const T &>>::value_type;
        auto self = *this;
        return Stream<U>([self, f](typename Stream<U>::ValueFn onValue, FinishFn onFinished) {
            return self.subscribe(
                [f, onValue](const T &v) {
                    if (auto u = f(v))
                        onValue(*u);
                },
                onFinished);
        });
    }

    Stream filter(std::function<bool(const T &)> keep) const
    {
        auto self = *this;
        return Stream([self, keep](ValueFn onValue, FinishFn onFinished) {
            return self.subscribe(
                [keep, onValue](const T &v) {
                    if (keep(v))
                        onValue(v);
                },
                onFinished);
        });
    }

    // Passes a value only when it differs from the one passed before it.
    Stream removeDuplicates() const
    {
        auto self = *this;
        return Stream([self](ValueFn onValue, FinishFn onFinished) {
            auto last = std::make_shared<std::optional<T>>();
            return self.subscribe(
                [last, onValue](const T &v) {
                    if (*last && **last == v)
                        return;
                    *last = v;
                    onValue(v);
                },
                onFinished);
        });
    }

    Stream dropFirst(int count = 1) const
    {
        auto self = *this;
        return Stream([self, count](ValueFn onValue, FinishFn onFinished) {
            auto left = std::make_shared<int>(count);
            return self.subscribe(
                [left, onValue](const T &v) {
                    if (*left > 0) {
                        --*left;
                        return;
                    }
                    onValue(v);
                },
                onFinished);
        });
    }

    // At most one value per interval: the first passes at once; of those that
    // arrive within the interval after a passed value, the latest passes when
    // the interval ends. A pending value is delivered before the end.
    Stream throttleLatest(Duration interval, Clock &clock = Clock::main()) const
    {
        auto self = *this;
        Clock *c = &clock;
        return Stream([self, interval, c](ValueFn onValue, FinishFn onFinished) {
            auto st = std::make_shared<Held>();
            std::weak_ptr<Held> weak = st;
            auto openWindow = std::make_shared<std::function<void()>>();
            *openWindow = [weak, interval, c, onValue, openWindowW = std::weak_ptr(openWindow)] {
                auto st = weak.lock();
                if (!st)
                    return;
                st->timer = c->schedule(interval, [weak, onValue, openWindowW] {
                    auto st = weak.lock();
                    auto v = st ? st->take() : std::nullopt;
                    if (!v)
                        return;
                    if (auto open = openWindowW.lock())
                        (*open)();
                    onValue(*v);
                });
            };
            st->upstream = self.subscribe(
                [weak, onValue, openWindow](const T &v) {
                    auto st = weak.lock();
                    if (!st)
                        return;
                    if (st->timer.isPending()) {
                        st->pending = v;
                        return;
                    }
                    (*openWindow)();
                    onValue(v);
                },
                Held::passThenFinish(weak, onValue, onFinished));
            return Subscription([st, openWindow]() mutable {
                st->cancel();
                *openWindow = nullptr;
            });
        });
    }

    // A value passes once no newer one has arrived for the interval. The
    // value still waiting when the stream ends is delivered before the end.
    Stream debounce(Duration interval, Clock &clock = Clock::main()) const
    {
        auto self = *this;
        Clock *c = &clock;
        return Stream([self, interval, c](ValueFn onValue, FinishFn onFinished) {
            auto st = std::make_shared<Held>();
            std::weak_ptr<Held> weak = st;
            st->upstream = self.subscribe(
                [weak, onValue, interval, c](const T &v) {
                    auto st = weak.lock();
                    if (!st)
                        return;
                    st->pending = v;
                    st->timer = c->schedule(interval, [weak, onValue] {
                        auto st = weak.lock();
                        if (auto out = st ? st->take() : std::nullopt)
                            onValue(*out);
                    });
                },
                Held::passThenFinish(weak, onValue, onFinished));
            return Subscription([st] { st->cancel(); });
        });
    }

    // Values that arrive within one turn of the event loop pass on together
    // at the next turn: for each key only the latest, in the order those
    // latest values arrived. Held values are delivered before the end. A
    // burst thus costs the subscriber one value per key and turn.
    template <class KeyFn>
    Stream coalesceLatest(KeyFn keyOf) const
    {
        using K = std::decay_t<std::invoke_result_t<KeyFn, const T &>>;
        auto self = *this;
        return Stream([self, keyOf](ValueFn onValue, FinishFn onFinished) {
            struct State {
                std::map<K, std::uint64_t> orderOf;
                std::map<std::uint64_t, T> held; // by arrival of each key's latest value
                std::uint64_t next = 0;
                bool flushQueued = false;
                bool active = true;
                Subscription upstream;

                void flush(const ValueFn &onValue)
                {
                    flushQueued = false;
                    auto values = std::exchange(held, {});
                    orderOf.clear();
                    for (const auto &[order, v] : values)
                        if (active) // the subscriber may let go meanwhile
                            onValue(v);
                }
            };
            auto st = std::make_shared<State>();
            std::weak_ptr<State> weak = st;
            st->upstream = self.subscribe(
                [weak, keyOf, onValue](const T &v) {
                    auto st = weak.lock();
                    if (!st)
                        return;
                    auto [it, added] = st->orderOf.try_emplace(keyOf(v), st->next);
                    if (!added) {
                        st->held.erase(it->second);
                        it->second = st->next;
                    }
                    st->held.emplace(st->next++, v);
                    if (std::exchange(st->flushQueued, true))
                        return;
                    runOnMain([weak, onValue] {
                        if (auto st = weak.lock(); st && st->flushQueued)
                            st->flush(onValue);
                    });
                },
                [weak, onValue, onFinished] {
                    if (auto st = weak.lock())
                        st->flush(onValue);
                    if (onFinished)
                        onFinished();
                });
            return Subscription([st] {
                st->active = false;
                st->held.clear();
                st->flushQueued = false;
                st->upstream.cancel();
            });
        });
    }

    // The value that current() gives at subscription, then every value of
    // changes.
    static Stream currentThenChanges(std::function<T()> current, Stream changes)
    {
        return Stream([current, changes](ValueFn onValue, FinishFn onFinished) {
            onValue(current());
            return changes.subscribe(onValue, onFinished);
        });
    }

    // One value, then the end.
    static Stream just(T value)
    {
        return Stream([value](ValueFn onValue, FinishFn onFinished) {
            onValue(value);
            if (onFinished)
                onFinished();
            return Subscription();
        });
    }

private:
    // A value held back for a while (throttleLatest, debounce): the newest
    // one not yet passed, the timer that will pass it, and the upstream.
    struct Held {
        std::optional<T> pending;
        ScopedTask timer;
        Subscription upstream;

        std::optional<T> take() { return std::exchange(pending, std::nullopt); }
        void cancel()
        {
            timer.cancel();
            upstream.cancel();
        }
        // The upstream's end: the held value passes at once, then the end.
        static FinishFn passThenFinish(std::weak_ptr<Held> weak, ValueFn onValue, FinishFn onFinished)
        {
            return [weak, onValue, onFinished] {
                if (auto st = weak.lock()) {
                    st->timer.cancel();
                    if (auto v = st->take())
                        onValue(*v);
                }
                if (onFinished)
                    onFinished();
            };
        }
    };

    SubscribeFn m_subscribe;
};

// Values of all streams as they come; ends when all have ended.
template <class T>
Stream<T> merge(std::vector<Stream<T>> streams)
{
    return Stream<T>([streams](typename Stream<T>::ValueFn onValue, typename Stream<T>::FinishFn onFinished) {
        struct State {
            std::vector<Subscription> subs;
            size_t remaining = 0;
        };
        auto st = std::make_shared<State>();
        st->remaining = streams.size();
        if (streams.empty()) {
            if (onFinished)
                onFinished();
            return Subscription();
        }
        std::weak_ptr<State> weak = st;
        for (const auto &s : streams) {
            st->subs.push_back(s.subscribe(onValue, [weak, onFinished] {
                auto st = weak.lock();
                if (st && --st->remaining == 0 && onFinished)
                    onFinished();
            }));
        }
        return Subscription([st] { auto subs = std::move(st->subs); });
    });
}

template <class T, class... More>
Stream<T> merge(Stream<T> first, More... more)
{
    return merge(std::vector<Stream<T>>{std::move(first), std::move(more)...});
}

// The latest value of each, once every stream has given one, then again at
// every new value. Ends when all have ended, or when one ends before it gave
// any value.
template <class A, class B>
Stream<std::pair<A, B>> combineLatest(Stream<A> a, Stream<B> b)
{
    using P = std::pair<A, B>;
    return Stream<P>([a, b](typename Stream<P>::ValueFn onValue, typename Stream<P>::FinishFn onFinished) {
        struct State {
            std::optional<A> lastA;
            std::optional<B> lastB;
            bool endedA = false, endedB = false, finished = false;
            Subscription subA, subB;
        };
        auto st = std::make_shared<State>();
        std::weak_ptr<State> weak = st;
        auto publish = [onValue](State &s) {
            if (s.lastA && s.lastB && !s.finished)
                onValue(P(*s.lastA, *s.lastB));
        };
        auto end = [onFinished](State &s) {
            const bool deadA = s.endedA && !s.lastA;
            const bool deadB = s.endedB && !s.lastB;
            if (!s.finished && ((s.endedA && s.endedB) || deadA || deadB)) {
                s.finished = true;
                if (onFinished)
                    onFinished();
            }
        };
        st->subA = a.subscribe(
            [weak, publish](const A &v) {
                if (auto s = weak.lock()) {
                    s->lastA = v;
                    publish(*s);
                }
            },
            [weak, end] {
                if (auto s = weak.lock()) {
                    s->endedA = true;
                    end(*s);
                }
            });
        st->subB = b.subscribe(
            [weak, publish](const B &v) {
                if (auto s = weak.lock()) {
                    s->lastB = v;
                    publish(*s);
                }
            },
            [weak, end] {
                if (auto s = weak.lock()) {
                    s->endedB = true;
                    end(*s);
                }
            });
        return Subscription([st] {
            st->finished = true;
            st->subA.cancel();
            st->subB.cancel();
        });
    });
}

// The producer's side: keeps its subscribers in a map keyed by QUuid and
// hands each its own stream. send() and finish() may be called from any
// thread; delivery always happens on the main thread, in the order sent from
// one thread. Destroying the channel finishes every subscriber.
template <class T>
class Channel {
public:
    Channel() : m_state(std::make_shared<State>()) {}
    ~Channel()
    {
        // The producer is going away: its own handlers must not run any more.
        m_state->onSubscribe = nullptr;
        m_state->onTermination = nullptr;
        if (isMainThread())
            State::finishAll(m_state);
        else
            runOnMain([st = m_state] { State::finishAll(st); });
    }
    Channel(const Channel &) = delete;
    Channel &operator=(const Channel &) = delete;

    // Called on the main thread when a subscriber comes, with its id.
    void setOnSubscribe(std::function<void(QUuid)> fn) { m_state->onSubscribe = std::move(fn); }
    // Called on the main thread when a subscriber's stream ends, whether it
    // dropped its subscription or the channel finished it.
    void setOnTermination(std::function<void(QUuid)> fn) { m_state->onTermination = std::move(fn); }

    Stream<T> stream() const
    {
        std::weak_ptr<State> weak = m_state;
        return Stream<T>([weak](typename Stream<T>::ValueFn onValue, typename Stream<T>::FinishFn onFinished) {
            auto st = weak.lock();
            if (!st) {
                if (onFinished)
                    onFinished();
                return Subscription();
            }
            const QUuid id = QUuid::createUuid();
            auto sub = std::make_shared<Subscriber>();
            sub->onValue = std::move(onValue);
            sub->onFinished = std::move(onFinished);
            st->subscribers.emplace(id, sub);
            if (st->onSubscribe)
                st->onSubscribe(id);
            return Subscription([weak, id] {
                if (auto st = weak.lock())
                    State::remove(st, id, false);
            });
        });
    }

    void send(const T &value)
    {
        if (isMainThread()) {
            State::deliver(m_state, value, std::nullopt);
            return;
        }
        std::weak_ptr<State> weak = m_state;
        runOnMain([weak, value] {
            if (auto st = weak.lock())
                State::deliver(st, value, std::nullopt);
        });
    }

    // To one subscriber only (for instance a newcomer's first value).
    void send(const QUuid &to, const T &value)
    {
        if (isMainThread()) {
            State::deliver(m_state, value, to);
            return;
        }
        std::weak_ptr<State> weak = m_state;
        runOnMain([weak, value, to] {
            if (auto st = weak.lock())
                State::deliver(st, value, to);
        });
    }

    // Ends the streams of all current subscribers.
    void finish()
    {
        if (isMainThread()) {
            State::finishAll(m_state);
            return;
        }
        std::weak_ptr<State> weak = m_state;
        runOnMain([weak] {
            if (auto st = weak.lock())
                State::finishAll(st);
        });
    }

    int subscriberCount() const { return int(m_state->subscribers.size()); }
    std::vector<QUuid> subscriberIds() const
    {
        std::vector<QUuid> ids;
        for (const auto &[id, sub] : m_state->subscribers)
            ids.push_back(id);
        return ids;
    }

private:
    struct Subscriber {
        typename Stream<T>::ValueFn onValue;
        typename Stream<T>::FinishFn onFinished;
    };
    struct State {
        std::map<QUuid, std::shared_ptr<Subscriber>> subscribers;
        std::function<void(QUuid)> onSubscribe;
        std::function<void(QUuid)> onTermination;

        static void deliver(const std::shared_ptr<State> &st, const T &value, std::optional<QUuid> to)
        {
            // Copy first: a callback may subscribe or unsubscribe.
            std::vector<std::pair<QUuid, std::shared_ptr<Subscriber>>> targets(st->subscribers.begin(),
                                                                               st->subscribers.end());
            for (const auto &[id, sub] : targets) {
                if (to && *to != id)
                    continue;
                auto it = st->subscribers.find(id);
                if (it == st->subscribers.end() || it->second != sub)
                    continue;
                auto fn = sub->onValue;
                fn(value);
            }
        }

        static void remove(const std::shared_ptr<State> &st, const QUuid &id, bool finished)
        {
            auto it = st->subscribers.find(id);
            if (it == st->subscribers.end())
                return;
            auto sub = it->second;
            st->subscribers.erase(it);
            if (finished && sub->onFinished)
                sub->onFinished();
            if (st->onTermination) {
                auto fn = st->onTermination;
                fn(id);
            }
        }

        static void finishAll(const std::shared_ptr<State> &st)
        {
            auto hold = st;
            for (const auto &id : std::vector<QUuid>([&] {
                     std::vector<QUuid> ids;
                     for (const auto &[i, s] : st->subscribers)
                         ids.push_back(i);
                     return ids;
                 }()))
                remove(st, id, true);
        }
    };

    std::shared_ptr<State> m_state;
};

// A value with a change stream, as models publish their observable state.
// Every set() is announced, equal or not; add removeDuplicates() to skip
// repeats.
template <class T>
class Published {
public:
    Published() = default;
    explicit Published(T initial) : m_value(std::move(initial)) {}

    const T &get() const { return m_value; }
    operator const T &() const { return m_value; }
    void set(T value)
    {
        m_value = std::move(value);
        m_channel.send(m_value);
    }
    Published &operator=(T value)
    {
        set(std::move(value));
        return *this;
    }

    // Only the values set from now on.
    Stream<T> changes() const { return m_channel.stream(); }
    // The current value first, then every value set.
    Stream<T> values() const
    {
        const T *self = &m_value;
        auto alive = m_alive;
        std::weak_ptr<bool> weak = alive;
        auto fallback = m_value;
        return Stream<T>::currentThenChanges([self, weak, fallback] { return weak.lock() ? *self : fallback; }, changes());
    }

private:
    T m_value{};
    Channel<T> m_channel;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace orvane
