#pragma once

#include "Loggable/Loggable.h"
#include "Platform/Backlight/BacklightDevice.h"
#include "Platform/Backlight/BacklightWriter.h"
#include "Platform/Backlight/UdevMonitor.h"
#include "Platform/ScreenBrightness/ScreenBrightness.h"

#include <QObject>

namespace orvane {

// The machine's own panel: the backlight device desktops choose in
// /sys/class/backlight, read from its files and written through logind (or
// directly where the file is writable). The panel lights the screen the
// screen layer marks as built in, or, where none is, the primary screen.
//
// While writes are on their way, reads give the level last asked for, and
// udev's reports (our own writes coming back) are not taken over; once the
// last write is in, the file is the truth again. Changes made elsewhere come
// from udev; a driver that does not report them is named in the log once
// (when a read finds a level nobody reported), and nothing polls.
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

    // The display the panel lights; none without screens.
    std::optional<DisplayID> panelDisplay() const;
    const std::optional<BacklightDevice> &device() const { return m_device; }
    int writesInFlight() const { return m_writesInFlight; }

private:
    std::optional<int> currentRaw() const;
    bool apply(int raw);
    void writeDone(bool ok);
    void onUdevChange(const QString &name);
    void announce(int raw);

    ScreenProvider &m_screens;
    std::optional<BacklightDevice> m_device;
    int m_max = 0;
    BacklightWriter m_writer;
    UdevMonitor m_monitor;
    Subscription m_udevChanges;
    int m_writesInFlight = 0;
    std::optional<int> m_pendingRaw;
    // The level last announced or read; a read that differs went unreported.
    mutable std::optional<int> m_knownRaw;
    mutable bool m_loggedSilentDriver = false;
    Channel<BrightnessChange> m_changes;
};

} // namespace orvane
