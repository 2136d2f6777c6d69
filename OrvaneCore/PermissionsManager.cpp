/*
 * Keeps one published flag in step with the desktop's accessibility trust: the constructor reads
 * it once, each later notice schedules a delayed re-read, and both go through checkAccessibility,
 * which alone assigns the flag.
 */
#include "OrvaneCore/PermissionsManager.h"

namespace orvane {

PermissionsManager::PermissionsManager(AccessibilityTrust &trust, SettingsOpener &opener, Clock &clock)
    : m_trust(trust), m_opener(opener), m_clock(clock)
{
    checkAccessibility(false);
    // The desktop applies a change a moment after announcing it.
    m_notices = m_trust.notices().subscribe(
        [this](const QString &) { m_clock.schedule(seconds(0.1), this, [this] { checkAccessibility(false); }); });
}

PermissionsManager &PermissionsManager::shared()
{
    // Created on first use and never deleted, so references stay valid until the process ends.
    static PermissionsManager *instance = new PermissionsManager();
    return *instance;
}

void PermissionsManager::checkAccessibility(bool prompt)
{
    m_accessiblityGranted = m_trust.isTrusted(prompt);
}

void PermissionsManager::openAccessibilitySettings()
{
    m_opener.open(SettingsPane::accessibility);
}

void PermissionsManager::reportInterceptFailure()
{
    m_trust.reportInterceptFailure();
}

} // namespace orvane
