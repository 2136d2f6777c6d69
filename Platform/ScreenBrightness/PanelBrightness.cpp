#include "Platform/ScreenBrightness/PanelBrightness.h"

#include "Platform/Backlight/BacklightLevels.h"

#include <cmath>

namespace orvane {

PanelBrightness::PanelBrightness(ScreenProvider &screens, QDBusConnection bus, QObject *parent)
    : QObject(parent), m_screens(screens), m_device(BacklightDevice::panel()), m_writer(std::move(bus)),
      m_monitor("backlight")
{
    if (!m_device) {
        logger().info(QStringLiteral("No backlight device; the panel's brightness cannot change"));
        return;
    }
    m_max = m_device->maxBrightness().value_or(0);
    m_knownRaw = m_device->brightness();
    logger().info(QStringLiteral("Panel backlight: %1 (%2, %3 steps)").arg(m_device->name, m_device->type()).arg(m_max));
    m_udevChanges = m_monitor.changes().subscribe([this](const QString &name) { onUdevChange(name); });
}

std::optional<DisplayID> PanelBrightness::panelDisplay() const
{
    const auto screens = m_screens.screens();
    for (const ScreenInfo &s : screens)
        if (s.builtIn && s.displayID)
            return s.displayID;
    if (screens.isEmpty())
        return std::nullopt;
    return screens.first().displayID;
}

bool PanelBrightness::canChange(DisplayID display) const
{
    return m_device && m_max > 0 && panelDisplay() == display;
}

std::optional<int> PanelBrightness::currentRaw() const
{
    if (m_pendingRaw)
        return m_pendingRaw;
    const auto raw = m_device->brightness();
    if (raw && m_knownRaw && *raw != *m_knownRaw && !std::exchange(m_loggedSilentDriver, true))
        logger().notice(QStringLiteral("The driver of %1 does not report brightness changes; changes made elsewhere "
                                       "show at the next read")
                            .arg(m_device->name));
    if (raw)
        m_knownRaw = raw;
    return raw;
}

std::optional<float> PanelBrightness::brightness(DisplayID display) const
{
    if (!canChange(display))
        return std::nullopt;
    const auto raw = currentRaw();
    if (!raw)
        return std::nullopt;
    return float(BacklightLevels::fraction(*raw, m_max));
}

bool PanelBrightness::setBrightness(DisplayID display, float level)
{
    if (!canChange(display))
        return false;
    const auto raw = BacklightLevels::rawLevel(level, m_max);
    return raw && apply(*raw);
}

bool PanelBrightness::changeBrightness(DisplayID display, float delta)
{
    if (!canChange(display) || std::isnan(delta))
        return false;
    const auto current = currentRaw();
    if (!current)
        return false;
    const auto raw = BacklightLevels::stepped(*current, m_max, delta);
    return raw && apply(*raw);
}

bool PanelBrightness::apply(int raw)
{
    if (raw == currentRaw())
        return true;
    m_pendingRaw = raw;
    ++m_writesInFlight;
    announce(raw);
    m_writer.write(*m_device, raw, [this](bool ok) { writeDone(ok); });
    return true;
}

void PanelBrightness::writeDone(bool ok)
{
    if (--m_writesInFlight > 0)
        return;
    m_pendingRaw.reset();
    if (ok)
        return;
    // The file keeps what it had; say so.
    if (const auto raw = m_device->brightness())
        announce(*raw);
}

void PanelBrightness::onUdevChange(const QString &name)
{
    if (name != m_device->name || m_writesInFlight > 0)
        return;
    if (const auto raw = m_device->brightness())
        announce(*raw);
}

void PanelBrightness::announce(int raw)
{
    if (raw == m_knownRaw)
        return;
    m_knownRaw = raw;
    if (const auto display = panelDisplay())
        m_changes.send({*display, float(BacklightLevels::fraction(raw, m_max))});
}

} // namespace orvane
