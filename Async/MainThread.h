#pragma once

#include <functional>

class QObject;

namespace orvane {

// The main actor is the Qt GUI thread (the thread of QCoreApplication).
bool isMainThread();

// Queues fn on the main thread, from any thread; runs after the current event
// finishes even when called on the main thread. Without an application object
// there is no loop to queue on and fn runs at once.
void runOnMain(std::function<void()> fn);

// As runOnMain, but fn is dropped when context is destroyed before it runs.
void runOnMain(QObject *context, std::function<void()> fn);

} // namespace orvane
