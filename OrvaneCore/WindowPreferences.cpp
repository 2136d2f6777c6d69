/*
 * Turns the combined reports of HUD content into calls and margins. A collector merges what the
 * children report and calls back on a change; here that callback either passes on visibility and
 * delay or updates the ignored axes, from which the margins are computed on request.
 */
#include "OrvaneCore/WindowPreferences.h"

#include "OrvaneCore/CoreSettings.h"

namespace orvane {

void onWindowVisibilityChange(PreferenceCollector<WindowVisibilityPreference> &collector,
                              std::function<void(bool, Duration)> action)
{
    collector.setOnChange([action](const WindowVisibilityPreference::Value &value) {
        const auto key = WindowVisibilityPreference::action(value);
        action(key.visible, key.delay);
    });
}

EdgeInsets adjustedSafeAreaInsets(const EdgeInsets &screen, AxisSet ignoreAxis, bool ignoreDock)
{
    EdgeInsets out;
    if (!ignoreAxis.horizontal && !ignoreDock) {
        out.leading = screen.leading;
        out.trailing = screen.trailing;
    }
    if (!ignoreAxis.vertical) {
        out.top = screen.top;
        // With top 30 and bottom 60, ignoring the dock gives 30 and 0; ignoring the vertical axis
        // gives 0 for both.
        out.bottom = ignoreDock ? 0 : screen.bottom;
    }
    return out;
}

SafeAreaInsetManager::SafeAreaInsetManager(AxisSet ignoreAxis) : m_ignoreAxis(ignoreAxis)
{
    // The axes given to the constructor stand until the first combined change, which replaces them
    // rather than adding to them. The callback holds this, so the manager must stay at one
    // address.
    m_content.setOnChange([this](const SafeAreaIgnoreAxisPreference::Key &key) {
        // Stored before the listener is told, so margins it asks for already follow the new axes.
        m_ignoreAxis = key.axis;
        if (m_onChange)
            m_onChange(key.axis, !key.disableAnimation);
    });
}

EdgeInsets SafeAreaInsetManager::adjustedInsets(const EdgeInsets &screenInsets) const
{
    return adjustedSafeAreaInsets(screenInsets, m_ignoreAxis, Keys::ignoreDock().get());
}

HUDEnvironment SafeAreaInsetManager::environmentFor(const HUDEnvironment &parent) const
{
    HUDEnvironment env = parent;
    env.screenSafeAreaInsets = adjustedInsets(parent.screenSafeAreaInsets);
    return env;
}

} // namespace orvane
