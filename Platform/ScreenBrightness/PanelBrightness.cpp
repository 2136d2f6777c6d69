/*
 * Maps the panel's raw backlight steps to a 0...1 level for the one display the panel lights. The
 * constructor settles whether the backlight can be driven: it either records an obstacle and
 * leaves m_backlight null, or creates it and forwards its raw changes as levels. Reads and changes
 * go through canChange() first, which rules out a null m_backlight.
 */
#include "Platform/ScreenBrightness/PanelBrightness.h"

#include "Platform/Backlight/BacklightLevels.h"

#include <QDBusConnectionInterface>

#include <cmath>

namespace orvane {

namespace {
// logind sets the brightness for the active session's user.
bool logindOffered(const QDBusConnection &bus)
{
    const QString logind = QStringLiteral("org.freedesktop.login1");
    QDBusConnectionInterface *names = bus.isConnected() ? bus.interface() : nullptr;
    // A logind that is not running yet counts too, if the bus can start it on demand. Without a
    // bus connection the answer is no.
    return names
        && (names->isServiceRegistered(logind).value() || names->activatableServiceNames().value().contains(logind));
}
} // namespace

PanelBrightness::PanelBrightness(ScreenProvider &screens, QDBusConnection bus, QObject *parent)
    : QObject(parent), m_screens(screens)
{
    const auto device = BacklightDevice::panel();
    if (!device) {
        logger().info(QStringLiteral("No backlight device; the panel's brightness cannot change"));
        m_obstacle = BrightnessObstacle::noBacklight;
        return;
    }
    // One way of writing is enough, so the bus is asked only when the file itself can't be
    // written.
    if (!device->isWritable() && !logindOffered(bus)) {
        logger().notice(QStringLiteral("The panel's brightness cannot change: no logind on the system bus, and %1 is "
                                       "not writable")
                            .arg(device->path() + QStringLiteral("/brightness")));
        m_obstacle = BrightnessObstacle::backlightNotWritable;
        return;
    }
    m_backlight = std::make_unique<SysfsBacklight>(*device, std::move(bus));
    logger().info(QStringLiteral("Panel backlight: %1 (%2, %3 steps)")
                      .arg(device->name, device->type())
                      .arg(m_backlight->maxBrightness()));
    m_backlightChanges = m_backlight->changes().subscribe([this](int raw) {
        // The display is looked up at each change, as the screens may be others by then; without
        // one the change is dropped.
        if (const auto display = panelDisplay())
            m_changes.send({*display, float(BacklightLevels::fraction(raw, m_backlight->maxBrightness()))});
    });
}

QList<BrightnessObstacle> PanelBrightness::obstacles() const
{
    return m_obstacle ? QList<BrightnessObstacle>{*m_obstacle} : QList<BrightnessObstacle>{};
}

std::optional<DisplayID> PanelBrightness::panelDisplay() const
{
    const auto screens = m_screens.screens();
    for (const ScreenInfo &s : screens)
        if (s.builtIn && s.displayID)
            return s.displayID;
    // No built-in screen with an ID was found, so the first one listed stands in, even if it has
    // no ID.
    if (screens.isEmpty())
        return std::nullopt;
    return screens.first().displayID;
}

bool PanelBrightness::canChange(DisplayID display) const
{
    // An empty panelDisplay() equals no ID, so this is false without screens.
    return m_backlight && m_backlight->maxBrightness() > 0 && panelDisplay() == display;
}

std::optional<float> PanelBrightness::brightness(DisplayID display) const
{
    if (!canChange(display))
        return std::nullopt;
    const auto raw = m_backlight->brightness();
    if (!raw)
        return std::nullopt;
    return float(BacklightLevels::fraction(*raw, m_backlight->maxBrightness()));
}

bool PanelBrightness::setBrightness(DisplayID display, float level)
{
    if (!canChange(display))
        return false;
    const auto raw = BacklightLevels::rawLevel(level, m_backlight->maxBrightness());
    if (raw)
        m_backlight->write(*raw);
    // True means that a level was found and handed to write(); how the write ends is not known
    // here.
    return raw.has_value();
}

bool PanelBrightness::changeBrightness(DisplayID display, float delta)
{
    if (!canChange(display) || std::isnan(delta))
        return false;
    const auto current = m_backlight->brightness();
    // Without a readable current level there is nothing to step from, and the change is refused.
    const auto raw = current ? BacklightLevels::stepped(*current, m_backlight->maxBrightness(), delta) : std::nullopt;
    if (raw)
        m_backlight->write(*raw);
    return raw.has_value();
}

} // namespace orvane
