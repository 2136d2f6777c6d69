#include "PropertyStreams/KeyValueSequence.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace orvane {

namespace {
using Change = KeyValueChange<QVariant>;

// One subscriber's observation. Values are read in the relay's thread (the
// subject's), where each change is announced, so no other thread reads the
// property while it is written; the pairs then go to the main thread in the
// order they were made. Only the relay's thread touches last.
struct Observation : std::enable_shared_from_this<Observation> {
    std::function<QVariant()> read;
    int options = 0;
    Stream<Change>::ValueFn onValue;
    Stream<Change>::FinishFn onFinished;
    std::atomic<bool> ended{false};
    QVariant last;

    // From any thread; at once when already on the main thread.
    void onMainThread(std::function<void()> fn)
    {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread())
            fn();
        else
            QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
    }

    void deliver(const Change &c)
    {
        onMainThread([self = shared_from_this(), c] {
            if (!self->ended)
                self->onValue(c);
        });
    }

    void finish()
    {
        onMainThread([self = shared_from_this()] {
            if (!self->ended.exchange(true) && self->onFinished)
                self->onFinished();
        });
    }

    // In the relay's thread.
    void start(bool connected)
    {
        if (!connected) {
            finish();
            return;
        }
        if (options & KeyValueObservingOptions::Initial) {
            Change c;
            if (options & KeyValueObservingOptions::New)
                c.newValue = last;
            deliver(c);
        }
    }

    void announce()
    {
        const QVariant now = read();
        Change c;
        if (options & KeyValueObservingOptions::New)
            c.newValue = now;
        if (options & KeyValueObservingOptions::Old)
            c.oldValue = last;
        last = now;
        deliver(c);
    }
};
} // namespace

Stream<KeyValueChange<QVariant>> detail::observe(QPointer<QObject> subject, std::function<QVariant()> read,
                                                 std::function<bool(QObject *relay)> connectNotify, int options)
{
    return Stream<Change>([=](Stream<Change>::ValueFn onValue, Stream<Change>::FinishFn onFinished) {
        if (!subject) {
            if (onFinished)
                onFinished();
            return Subscription();
        }
        auto observation = std::make_shared<Observation>();
        observation->read = read;
        observation->options = options;
        observation->onValue = onValue;
        observation->onFinished = onFinished;
        auto *relay = new PropertyRelay([observation] { observation->announce(); });
        QPointer<PropertyRelay> relayGuard(relay);
        // Runs in the subject's thread: the first value is read there too,
        // before any change can be announced.
        auto start = [observation, subject, connectNotify, relay] {
            if (!subject) {
                observation->finish();
                return;
            }
            QObject::connect(subject.data(), &QObject::destroyed, relay, [observation] { observation->finish(); });
            observation->last = observation->read();
            observation->start(connectNotify(relay));
        };
        if (subject->thread() == QThread::currentThread()) {
            start();
        } else {
            relay->moveToThread(subject->thread());
            QMetaObject::invokeMethod(relay, start, Qt::QueuedConnection);
        }
        return Subscription([relayGuard, observation] {
            observation->ended = true;
            if (!relayGuard)
                return;
            // A relay in another thread may be busy there right now.
            if (relayGuard->thread() == QThread::currentThread())
                delete relayGuard.data();
            else
                relayGuard->deleteLater();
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
        const int slot = relay->metaObject()->indexOfSlot("notify()");
        return bool(QMetaObject::connect(guard.data(), property.notifySignalIndex(), relay, slot));
    };
    return detail::observe(guard, read, connectNotify, options);
}

} // namespace orvane
