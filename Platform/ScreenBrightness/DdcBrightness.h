#pragma once

#include "Loggable/Loggable.h"
#include "Platform/ScreenBrightness/DdcBus.h"
#include "Platform/ScreenBrightness/I2cDevices.h"
#include "Platform/ScreenBrightness/ScreenBrightness.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

class QFileSystemWatcher;
class QThread;

namespace orvane {

// External monitors over DDC/CI: each screen that is not built in is matched
// to the monitor whose EDID its X output reports, and its brightness is VCP
// feature 0x10. All DDC traffic runs on a worker thread of its own, since
// every call takes tens to hundreds of milliseconds: reads give the level
// last read or set, a change is announced at once and written behind, and of
// a burst of changes only the newest level still waiting is written.
//
// A screen can't change when the bus can't be used (library missing, no
// permission for /dev/i2c-*) or its monitor does not answer; each of these is
// logged once. Monitors report nothing when their own buttons change them,
// which is logged once too, and nothing polls them. Screens are matched
// again whenever one comes or goes, and when I2C devices that were missing
// or not ours appear or change hands in /dev (the module loaded, a udev
// rule applied).
class DdcBrightness final : public QObject, public ScreenBrightness, public Loggable<DdcBrightness> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("DDC"); }
    using BusFactory = std::function<std::unique_ptr<DdcBus>()>;
    // The EDID of each X output, by output name.
    using EdidSource = std::function<QHash<QString, QByteArray>()>;

    explicit DdcBrightness(ScreenProvider &screens = ScreenProvider::current(), BusFactory bus = &DdcBus::system,
                           EdidSource edids = defaultEdidSource(), QObject *parent = nullptr);
    ~DdcBrightness() override;

    bool canChange(DisplayID display) const override;
    std::optional<float> brightness(DisplayID display) const override;
    bool setBrightness(DisplayID display, float level) override;
    bool changeBrightness(DisplayID display, float delta) override;
    Stream<BrightnessChange> changes() const override { return m_changes.stream(); }
    QList<BrightnessObstacle> obstacles() const override;
    Stream<std::monostate> reachChanges() const override { return m_reach.stream(); }

    // Matches the screens to monitors again; the result comes later.
    void rescan();
    // Scans whose results are in.
    int scansDone() const { return m_scansDone; }

    static EdidSource defaultEdidSource();
    // What keeps a bus that would not open from monitors, by the I2C devices
    // there are.
    static BrightnessObstacle busObstacle(const I2cDevices &devices);

    struct Worker;
    struct Scan;

private:
    void scanned(const Scan &scan);
    bool apply(DisplayID display, int raw);
    void written(DisplayID display, bool ok, std::optional<DdcLevel> level);
    void announce(DisplayID display, const DdcLevel &level);
    void post(std::function<void()> job);
    // Watches /dev while I2C devices are what is missing.
    void followI2cDevices(const I2cDevices &seen);

    struct Display {
        int monitor = 0;
        DdcLevel level;
    };
    ScreenProvider &m_screens;
    Subscription m_reconfigurations;
    std::map<DisplayID, Display> m_displays;
    // Monitor numbers hold for one scan; writes carry the scan they are for.
    int m_generation = 0;
    int m_scansDone = 0;
    bool m_loggedBusProblem = false;
    bool m_loggedSilentMonitors = false;
    QHash<DisplayID, bool> m_loggedSilent;
    Channel<BrightnessChange> m_changes;
    Channel<std::monostate> m_reach;
    std::optional<BrightnessObstacle> m_obstacle;
    QFileSystemWatcher *m_devices = nullptr;
    I2cDevices m_i2cSeen;

    // Levels waiting to be written, shared with the worker.
    std::mutex m_pendingMutex;
    std::map<int, int> m_pendingWrites; // monitor → raw level
    std::shared_ptr<Worker> m_worker;
    QThread *m_thread = nullptr;
    QObject *m_threadContext = nullptr;
};

} // namespace orvane
