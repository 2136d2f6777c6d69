#pragma once

#include "Platform/KeySource/KeyCommand.h"

#include <QDBusConnection>

class QTextStream;

namespace orvane::KeyCommandLine {

// `orvane --key …`: hands the key to the running app's KeyCommandService and
// waits for its answer (a few milliseconds; at most timeoutMs). A failure is
// printed to err. The exit code: 0 when the app took the key, 1 when no
// Orvane runs or it takes no such key now.
int run(const KeyCommand &command, QDBusConnection bus, QTextStream &err, int timeoutMs = 5000);

} // namespace orvane::KeyCommandLine
