/*
 * Tells whether the caller is on the application's thread and queues work there; without an
 * application, every thread counts as main and work runs inline.
 */
#include "Async/MainThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace orvane {

bool isMainThread()
{
    auto *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void runOnMain(std::function<void()> fn)
{
    auto *app = QCoreApplication::instance();
    if (!app) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void runOnMain(QObject *context, std::function<void()> fn)
{
    QPointer<QObject> guard(context);
    runOnMain([guard, fn = std::move(fn)] {
        // Tested just before fn would run, so a null context drops it too.
        if (guard)
            fn();
    });
}

} // namespace orvane
