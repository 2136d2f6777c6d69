#pragma once

#include "PropertyStreams/KeyValueSequence.h"

#include <optional>
#include <type_traits>

namespace orvane {

template <class T>
struct ObjectChange {
    std::optional<T> oldValue;
    std::optional<T> newValue;
    bool operator==(const ObjectChange &) const = default;
};

// A property of an object as a stream of (old, new), each through transform;
// options say which fields are present and whether the current value comes
// first. The observation lives as long as the subscription.
template <class Value, class F>
auto changes(QObject *object, const char *property, int options, F transform)
{
    using T = std::decay_t<std::invoke_result_t<F, const Value &>>;
    return observeProperty<Value>(object, property, options).map([transform](const KeyValueChange<Value> &c) {
        auto apply = [&](const std::optional<Value> &v) -> std::optional<T> {
            if (!v)
                return std::nullopt;
            return transform(*v);
        };
        return ObjectChange<T>{apply(c.oldValue), apply(c.newValue)};
    });
}

} // namespace orvane
