#pragma once

#include "Loggable/Loggable.h"
#include "Platform/Backlight/BacklightDevice.h"
#include "Platform/Backlight/BacklightWriter.h"
#include "Platform/Backlight/UdevMonitor.h"

#include <QObject>

namespace orvane {

// One sysfs brightness device, read from its file and written through logind
// (or directly where the file is writable), in raw steps 0...max.
//
// While writes are on their way, reads give the level last asked for, and
// udev's reports (our own writes coming back) are not taken over; once the
// last write is in, the file is the truth again. Changes made elsewhere come
// from udev; a driver that does not report them is named in the log once
// (when a read finds a level nobody reported), and nothing polls.
class SysfsBacklight final : public QObject, public Loggable<SysfsBacklight> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("Backlight"); }

    explicit SysfsBacklight(BacklightDevice device, QDBusConnection bus = QDBusConnection::systemBus(),
                            QObject *parent = nullptr);

    const BacklightDevice &device() const { return m_device; }
    int maxBrightness() const { return m_max; }
    // The level now; right after a write, the level written.
    std::optional<int> brightness() const;
    // A level already there is not written again.
    void write(int raw);
    // Each new level: our own writes at once, others as udev reports them.
    Stream<int> changes() const { return m_changes.stream(); }
    int writesInFlight() const { return m_writesInFlight; }

private:
    void writeDone(bool ok);
    void onUdevChange(const QString &name);
    void announce(int raw);

    BacklightDevice m_device;
    int m_max = 0;
    BacklightWriter m_writer;
    UdevMonitor m_monitor;
    Subscription m_udevChanges;
    int m_writesInFlight = 0;
    std::optional<int> m_pendingRaw;
    // The level last announced or read; a read that differs went unreported.
    mutable std::optional<int> m_knownRaw;
    mutable bool m_loggedSilentDriver = false;
    Channel<int> m_changes;
};

} // namespace orvane
