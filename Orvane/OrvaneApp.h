#pragma once

#include "Loggable/Loggable.h"
#include "Orvane/AppDelegate.h"

#include <QObject>

#include <memory>

namespace orvane {

// The app itself: created once in main, before any window. It makes the app
// delegate, runs the start-up settings migrations and hands the display
// changes to Lunar's connection; the delegate's launch follows once the
// event loop runs.
class OrvaneApp : public QObject, public Loggable<OrvaneApp> {
    Q_OBJECT
public:
    explicit OrvaneApp(QObject *parent = nullptr);
    ~OrvaneApp() override;

    AppDelegate &delegate() const { return *m_delegate; }

    // The settings migrations every launch runs first, in order.
    static void runStartupMigrations();

private:
    std::unique_ptr<AppDelegate> m_delegate;
};

} // namespace orvane
