/*
 * Keeps displays in a map and answers the brightness interface from it, so the code above can be
 * tested without hardware. Sets and changes are first logged as requests; those that are accepted
 * end in apply(), which stores the level and announces it. The remaining setters are the test's
 * own way to alter the displays and leave no request behind.
 */
#include "Platform/ScreenBrightness/tests/InMemoryScreenBrightness.h"

#include "Platform/Backlight/BacklightLevels.h"

#include <cmath>

namespace orvane {

bool InMemoryScreenBrightness::Request::operator==(const Request &o) const
{
    // NaN requests compare equal to NaN, so tests can expect them.
    const bool sameValue = value == o.value || (std::isnan(value) && std::isnan(o.value));
    return display == o.display && kind == o.kind && sameValue;
}

void InMemoryScreenBrightness::addDisplay(DisplayID display, float level, bool canChange)
{
    m_displays[display] = {level, canChange, true};
}

void InMemoryScreenBrightness::removeDisplay(DisplayID display)
{
    m_displays.erase(display);
}

void InMemoryScreenBrightness::setObstacles(QList<BrightnessObstacle> obstacles)
{
    m_obstacles = std::move(obstacles);
    m_reach.send({});
}

void InMemoryScreenBrightness::setCanChange(DisplayID display, bool canChange)
{
    // An unknown display is created here by operator[], at level 0 and readable.
    m_displays[display].canChange = canChange;
    m_reach.send({});
}

void InMemoryScreenBrightness::setReadable(DisplayID display, bool readable)
{
    m_displays[display].readable = readable;
}

void InMemoryScreenBrightness::changeElsewhere(DisplayID display, float level)
{
    m_displays[display].level = level;
    m_changes.send({display, level});
}

bool InMemoryScreenBrightness::canChange(DisplayID display) const
{
    const auto it = m_displays.find(display);
    return it != m_displays.end() && it->second.canChange;
}

std::optional<float> InMemoryScreenBrightness::brightness(DisplayID display) const
{
    const auto it = m_displays.find(display);
    // A display that can't change reads as none too, even though its level is kept.
    if (it == m_displays.end() || !it->second.canChange || !it->second.readable)
        return std::nullopt;
    return it->second.level;
}

bool InMemoryScreenBrightness::setBrightness(DisplayID display, float level)
{
    m_requests.push_back({display, Request::set, level});
    // The wanted level is passed as the start with a delta of 0, so sets and changes share one
    // computation.
    return apply(display, BacklightLevels::target(level, 0));
}

bool InMemoryScreenBrightness::changeBrightness(DisplayID display, float delta)
{
    m_requests.push_back({display, Request::change, delta});
    // Checked before the lookup below, as operator[] would otherwise add an unknown display,
    // changeable by default.
    if (!canChange(display))
        return false;
    return apply(display, BacklightLevels::target(m_displays[display].level, delta));
}

bool InMemoryScreenBrightness::apply(DisplayID display, std::optional<double> level)
{
    if (!canChange(display) || !level)
        return false;
    m_displays[display].level = float(*level);
    // Sent even when the new level equals the old one.
    m_changes.send({display, float(*level)});
    return true;
}

} // namespace orvane
