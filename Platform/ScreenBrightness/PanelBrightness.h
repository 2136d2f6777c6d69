#pragma once

#include "Loggable/Loggable.h"
#include "Platform/Backlight/SysfsBacklight.h"
#include "Platform/ScreenBrightness/ScreenBrightness.h"

#include <QObject>

#include <memory>

namespace orvane {

// The machine's own panel: the backlight device desktops choose in
// /sys/class/backlight (see SysfsBacklight for how it is read, written and
// followed). The panel lights the screen the screen layer marks as built in,
// or, where none is, the primary screen. It can't change where there is no
// backlight, or where neither logind (no service on the system bus) nor the
// file's permissions let this user set it.
class PanelBrightness final : public QObject, public ScreenBrightness, public Loggable<PanelBrightness> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("Backlight"); }

    explicit PanelBrightness(ScreenProvider &screens = ScreenProvider::current(),
                             QDBusConnection bus = QDBusConnection::systemBus(), QObject *parent = nullptr);

    bool canChange(DisplayID display) const override;
    std::optional<float> brightness(DisplayID display) const override;
    bool setBrightness(DisplayID display, float level) override;
    bool changeBrightness(DisplayID display, float delta) override;
    Stream<BrightnessChange> changes() const override { return m_changes.stream(); }
    QList<BrightnessObstacle> obstacles() const override;

    // The display the panel lights; none without screens.
    std::optional<DisplayID> panelDisplay() const;
    int writesInFlight() const { return m_backlight ? m_backlight->writesInFlight() : 0; }

private:
    ScreenProvider &m_screens;
    std::optional<BrightnessObstacle> m_obstacle;
    std::unique_ptr<SysfsBacklight> m_backlight;
    Subscription m_backlightChanges;
    Channel<BrightnessChange> m_changes;
};

} // namespace orvane
