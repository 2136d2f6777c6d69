/*
 * Turns a Qt property's notify signal into a stream of changes. observeProperty() looks the
 * property up and hands detail::observe() two functions, one to read it and one to connect its
 * signal to a relay object. Each subscription gets its own relay and remembered value, and ends
 * when it is cancelled or the subject is destroyed.
 */
#include "KVOSequence/KeyValueSequence.h"

namespace orvane {

Stream<KeyValueChange<QVariant>> detail::observe(QPointer<QObject> subject, std::function<QVariant()> read,
                                                 std::function<bool(QObject *relay)> connectNotify, int options)
{
    using Change = KeyValueChange<QVariant>;
    return Stream<Change>([=](Stream<Change>::ValueFn onValue, Stream<Change>::FinishFn onFinished) {
        // The subject may have gone between making the stream and subscribing.
        if (!subject) {
            if (onFinished)
                onFinished();
            return Subscription();
        }
        struct State {
            QVariant last;
            bool ended = false;
        };
        auto state = std::make_shared<State>();
        state->last = read();
        // Cancelling sets the same flag, so a cancelled subscription never reports a finish.
        auto finishOnce = [state, onFinished] {
            if (state->ended)
                return;
            state->ended = true;
            if (onFinished)
                onFinished();
        };
        auto *relay = new PropertyRelay([state, read, onValue, options] {
            if (state->ended)
                return;
            const QVariant now = read();
            Change c;
            if (options & KeyValueObservingOptions::New)
                c.newValue = now;
            if (options & KeyValueObservingOptions::Old)
                c.oldValue = state->last;
            // Stored before the callback: if that changes the property again, the nested change
            // finds the right old value. Going from 3 to 5 reports old 3 and new 5.
            state->last = now;
            onValue(c);
        });
        if (!connectNotify(relay)) {
            delete relay;
            finishOnce();
            return Subscription();
        }
        QPointer<PropertyRelay> relayGuard(relay);
        QObject::connect(subject.data(), &QObject::destroyed, relay, [finishOnce] { finishOnce(); });
        // Sent after connecting, with no old value.
        if (options & KeyValueObservingOptions::Initial) {
            Change c;
            if (options & KeyValueObservingOptions::New)
                c.newValue = state->last;
            onValue(c);
        }
        return Subscription([relayGuard, state] {
            // The guard is null if the relay is already gone, and deleting null does nothing.
            state->ended = true;
            delete relayGuard.data();
        });
    });
}

Stream<KeyValueChange<QVariant>> observeProperty(QObject *subject, const char *propertyName, int options)
{
    if (!subject)
        return {};
    const QMetaObject *meta = subject->metaObject();
    const int index = meta->indexOfProperty(propertyName);
    if (index < 0 || !meta->property(index).hasNotifySignal())
        return {};
    const QMetaProperty property = meta->property(index);
    QPointer<QObject> guard(subject);
    auto read = [guard, property]() -> QVariant { return guard ? property.read(guard.data()) : QVariant(); };
    auto connectNotify = [guard, property](QObject *relay) {
        if (!guard)
            return false;
        // The slot is found by its signature at run time, so renaming notify() breaks this without
        // a compile error.
        const int slot = relay->metaObject()->indexOfSlot("notify()");
        return bool(QMetaObject::connect(guard.data(), property.notifySignalIndex(), relay, slot));
    };
    return detail::observe(guard, read, connectNotify, options);
}

} // namespace orvane
