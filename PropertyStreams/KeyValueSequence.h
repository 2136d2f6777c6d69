#pragma once

#include "Async/Stream.h"

#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// Observing a Qt property (its value plus its notify signal) as a stream of
// changes. Every subscriber gets an observation of its own, which lives as
// long as its subscription. The stream ends when the observed object is
// destroyed. Each value is read in the object's own thread, where its change
// is announced, and reaches the subscriber on the main thread, in order; none
// is dropped or merged. For an object of another thread the observation
// starts once that thread gets to it, so its first element comes later.
namespace KeyValueObservingOptions {
enum Option : int {
    New = 0x1, // elements carry the new value
    Old = 0x2, // elements carry the value before the change
    Initial = 0x4, // the first element is the value at subscription
};
} // namespace KeyValueObservingOptions

template <class V>
struct KeyValueChange {
    std::optional<V> newValue;
    std::optional<V> oldValue;
    bool operator==(const KeyValueChange &) const = default;
};

namespace detail {
// Relays one notify signal to a callback, in the thread it lives in (the
// observed object's).
class PropertyRelay : public QObject {
    Q_OBJECT
public:
    explicit PropertyRelay(std::function<void()> onNotify) : m_onNotify(std::move(onNotify)) {}
public Q_SLOTS:
    void notify() { m_onNotify(); }

private:
    std::function<void()> m_onNotify;
};

// The shared machinery: read() gives the current value as a QVariant, connect
// hooks the relay to the subject's notify signal.
Stream<KeyValueChange<QVariant>> observe(QPointer<QObject> subject, std::function<QVariant()> read,
                                         std::function<bool(QObject *relay)> connectNotify, int options);
} // namespace detail

// By property name, as the meta-object knows it. A property that does not
// exist or has no notify signal cannot be observed: the stream ends at once
// without any element.
Stream<KeyValueChange<QVariant>> observeProperty(QObject *subject, const char *propertyName, int options);

// As above, with values converted to V; a value that does not convert gives
// an element whose field is absent.
template <class V>
Stream<KeyValueChange<V>> observeProperty(QObject *subject, const char *propertyName, int options)
{
    return observeProperty(subject, propertyName, options).map([](const KeyValueChange<QVariant> &c) {
        auto cast = [](const std::optional<QVariant> &v) -> std::optional<V> {
            if (!v || !v->canConvert<V>())
                return std::nullopt;
            return v->value<V>();
        };
        return KeyValueChange<V>{cast(c.newValue), cast(c.oldValue)};
    });
}

// Typed: a getter and its change signal, checked when compiled.
template <class S, class V, class Signal>
Stream<KeyValueChange<V>> observe(S *subject, V (S::*getter)() const, Signal notify, int options)
{
    QPointer<QObject> guard(subject);
    auto read = [guard, getter]() -> QVariant {
        if (auto *s = qobject_cast<S *>(guard.data()))
            return QVariant::fromValue((s->*getter)());
        return {};
    };
    auto connectNotify = [guard, notify](QObject *relay) {
        auto *s = qobject_cast<S *>(guard.data());
        if (!s)
            return false;
        auto *r = static_cast<detail::PropertyRelay *>(relay);
        return bool(QObject::connect(s, notify, r, &detail::PropertyRelay::notify));
    };
    return detail::observe(guard, read, connectNotify, options).map([](const KeyValueChange<QVariant> &c) {
        auto cast = [](const std::optional<QVariant> &v) -> std::optional<V> {
            if (!v)
                return std::nullopt;
            return v->value<V>();
        };
        return KeyValueChange<V>{cast(c.newValue), cast(c.oldValue)};
    });
}

} // namespace orvane
