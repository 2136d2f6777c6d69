#pragma once

#include "Loggable/Loggable.h"

#include <QObject>

namespace orvane {

// The app itself: created once in main, before any window. It runs the
// start-up settings migrations and then waits for events.
class OrvaneApp : public QObject, public Loggable<OrvaneApp> {
    Q_OBJECT
public:
    explicit OrvaneApp(QObject *parent = nullptr);

    // The settings migrations every launch runs first, in order.
    static void runStartupMigrations();
};

} // namespace orvane
