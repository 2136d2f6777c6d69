#pragma once

#include "Async/Clock.h"
#include "Async/Stream.h"
#include "Platform/Accessibility/AccessibilityTrust.h"
#include "Platform/SettingsOpener/SettingsOpener.h"

#include <QObject>

namespace orvane {

// Whether the app may take media keys, re-read 0.1 s after every notice
// that it may have changed. The key fan-out runs its tap only while it is so.
class PermissionsManager : public QObject {
    Q_OBJECT
public:
    explicit PermissionsManager(AccessibilityTrust &trust = AccessibilityTrust::system(),
                                SettingsOpener &opener = SettingsOpener::system(), Clock &clock = Clock::main());

    static PermissionsManager &shared();

    // Announced on every assignment, changed or not.
    const Published<bool> &accessiblityGranted() const { return m_accessiblityGranted; }

    // Asks again and publishes the answer; prompt lets the desktop ask the user.
    void checkAccessibility(bool prompt);
    void openAccessibilitySettings();
    // The tap was refused: the desktop's answer is now no.
    void reportInterceptFailure();

private:
    AccessibilityTrust &m_trust;
    SettingsOpener &m_opener;
    Clock &m_clock;
    Published<bool> m_accessiblityGranted{false};
    Subscription m_notices;
};

} // namespace orvane
