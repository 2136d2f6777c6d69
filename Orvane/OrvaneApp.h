#pragma once

#include "Loggable/Loggable.h"
#include "Orvane/AppDelegate.h"
#include "Orvane/Settings/SettingsScene.h"
#include "Platform/ScreenLock/SessionScreenLock.h"

#include <QObject>

#include <memory>

namespace orvane {

class ForeignToplevels;
class KeyCommandService;
class KeyInbox;

// The app itself: created once in main, before any window. It chooses where
// the media keys come from and offers the key commands on the session bus,
// makes the app delegate, runs the start-up settings migrations, gives Lunar
// back an OSD that a run which ended without its quit path left hidden, and
// hands the display changes to Lunar's connection; the delegate's launch follows once
// the event loop runs, and then the session's lock state is followed.
class OrvaneApp : public QObject, public Loggable<OrvaneApp> {
    Q_OBJECT
public:
    explicit OrvaneApp(QObject *parent = nullptr);
    ~OrvaneApp() override;

    AppDelegate &delegate() const { return *m_delegate; }

    // Posts the screen-lock notifications from the session's lock state
    // (logind, the screen saver) from now on.
    void followScreenLock();

    // The settings migrations every launch runs first, in order.
    static void runStartupMigrations();

private:
    std::shared_ptr<KeyInbox> m_keyInbox;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<SettingsScene> m_settings;
    std::unique_ptr<KeyCommandService> m_keyCommands;
    // On Wayland: the compositor's windows, for the frontmost app.
    std::unique_ptr<ForeignToplevels> m_toplevels;
    std::unique_ptr<SessionScreenLock> m_screenLock;
    Subscription m_screenLockRelay;
};

} // namespace orvane
