/*
 * Splits the work between the main thread, which holds the displays and the level each is believed
 * to have, and a worker thread that owns the DDC bus and is reached through post(). A rescan sends
 * the external screens to Worker::scan, and scanned() replaces the display table with the result.
 * A brightness change goes through apply(), which updates the table and tells listeners before it
 * queues the write; written() corrects the table if that write failed. Generation numbers tie a
 * write to the scan that numbered the monitors, and the waiting levels are shared by both threads
 * under a mutex.
 */
#include "Platform/ScreenBrightness/DdcBrightness.h"

#include "Async/MainThread.h"
#include "Platform/Backlight/BacklightLevels.h"
#include "Platform/ScreenBrightness/RandrEdid.h"

#include <QFileSystemWatcher>
#include <QThread>

#include <QScopeGuard>

#include <cmath>
#include <set>

namespace orvane {

// Carries the screens to the worker and the findings back. A screen without a match keeps monitor
// and level empty; busProblem is empty when the bus is open.
struct DdcBrightness::Scan {
    struct Screen {
        DisplayID display = 0;
        QString output;
        std::optional<int> monitor;
        std::optional<DdcLevel> level;
    };
    std::vector<Screen> screens;
    QString busProblem;
    std::optional<BrightnessObstacle> obstacle;
    I2cDevices i2c;
    int generation = 0;
};

// Lives on the DDC thread; only jobs posted there touch it.
struct DdcBrightness::Worker {
    BusFactory factory;
    EdidSource edids;
    std::unique_ptr<DdcBus> bus;
    QString problem;
    int generation = 0;

    void open()
    {
        // Both outcomes are remembered: an open bus is reused, and a failed opening is not tried
        // again until someone clears problem.
        if (bus || !problem.isEmpty())
            return;
        bus = factory ? factory() : nullptr;
        problem = bus ? bus->open() : QStringLiteral("no DDC/CI support");
        if (!problem.isEmpty())
            bus.reset();
    }

    Scan scan(std::vector<Scan::Screen> screens)
    {
        open();
        // Counted up even when there is no bus, so writes queued for an earlier scan no longer
        // match.
        Scan out{std::move(screens), problem, std::nullopt, {}, ++generation};
        if (!bus) {
            out.i2c = I2cDevices::scan();
            out.obstacle = busObstacle(out.i2c);
            return out;
        }
        std::vector<DdcMonitor> monitors = bus->monitors();
        const QHash<QString, QByteArray> outputEdids = edids ? edids() : QHash<QString, QByteArray>();
        for (Scan::Screen &screen : out.screens) {
            for (auto it = monitors.begin(); it != monitors.end(); ++it) {
                // Monitors are compared by EDID because the bus and the X server number and name
                // them independently.
                if (!sameMonitor(outputEdids.value(screen.output), it->edid))
                    continue;
                screen.monitor = it->index;
                screen.level = bus->readBrightness(it->index);
                monitors.erase(it); // two alike monitors: one screen each
                break;
            }
            // One silent or unmatched screen sets the obstacle for the whole scan, even if others
            // answered. A maximum of 0 counts as silence, since no fraction can be formed from it.
            if (!screen.level || screen.level->max <= 0)
                out.obstacle = BrightnessObstacle::monitorsSilent;
        }
        return out;
    }
};

BrightnessObstacle DdcBrightness::busObstacle(const I2cDevices &devices)
{
    // The order matters: without devices the usable list is empty as well, and would wrongly point
    // to permissions. When usable devices exist, the library is what remains to blame.
    if (devices.present.isEmpty())
        return BrightnessObstacle::noI2cDevices;
    if (devices.usable.isEmpty())
        return BrightnessObstacle::i2cNotPermitted;
    return BrightnessObstacle::noDdcLibrary;
}

DdcBrightness::EdidSource DdcBrightness::defaultEdidSource()
{
    return &RandrEdid::read;
}

DdcBrightness::DdcBrightness(ScreenProvider &screens, BusFactory bus, EdidSource edids, QObject *parent)
    : QObject(parent), m_screens(screens), m_worker(std::make_shared<Worker>())
{
    m_worker->factory = std::move(bus);
    m_worker->edids = std::move(edids);
    m_reconfigurations = m_screens.reconfigurations().subscribe([this](const DisplayReconfiguration &r) {
        // Other reconfigurations, such as a moved screen, leave the matching as it is.
        if (r.flags & (DisplayChange::add | DisplayChange::remove))
            rescan();
    });
    rescan();
}

DdcBrightness::~DdcBrightness()
{
    // The thread starts with the first job, so there is none if no external screen was ever seen.
    if (!m_thread)
        return;
    m_thread->quit();
    m_thread->wait(); // a DDC call in progress finishes first
    // Deleted after the thread has ended, so no job can be running on it; jobs still queued for it
    // are dropped.
    delete m_threadContext;
    delete m_thread;
}

void DdcBrightness::post(std::function<void()> job)
{
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("DDC/CI"));
        m_threadContext = new QObject;
        m_threadContext->moveToThread(m_thread);
        m_thread->start();
    }
    // All jobs go to one object on one thread, so they run one at a time and in the order posted.
    // The worker's state needs no lock because of this.
    QMetaObject::invokeMethod(m_threadContext, std::move(job), Qt::QueuedConnection);
}

void DdcBrightness::rescan()
{
    std::vector<Scan::Screen> screens;
    for (const ScreenInfo &s : m_screens.screens())
        if (s.displayID && !s.builtIn)
            screens.push_back({*s.displayID, s.name, std::nullopt, std::nullopt});
    if (screens.empty()) {
        // Worked out before the clearing below, which would make it false each time.
        const bool reachChanges = !m_displays.empty() || m_obstacle;
        m_displays.clear();
        m_obstacle.reset(); // no monitor to reach
        followI2cDevices({});
        ++m_scansDone;
        if (reachChanges)
            m_reach.send({});
        return;
    }
    post([this, worker = m_worker, screens = std::move(screens)]() mutable {
        Scan result = worker->scan(std::move(screens));
        runOnMain(this, [this, result] { scanned(result); });
    });
}

void DdcBrightness::scanned(const Scan &scan)
{
    ++m_scansDone;
    m_generation = scan.generation;
    std::set<DisplayID> before;
    // Kept to compare with the new set of displays; listeners of reachChanges hear about a change
    // of displays or obstacle, not about each scan.
    for (const auto &[display, d] : m_displays)
        before.insert(display);
    m_displays.clear();
    const auto obstacleBefore = std::exchange(m_obstacle, scan.obstacle);
    // Said once the new displays are in.
    auto announceReach = qScopeGuard([this, before, obstacleBefore] {
        std::set<DisplayID> after;
        for (const auto &[display, d] : m_displays)
            after.insert(display);
        if (after != before || m_obstacle != obstacleBefore)
            m_reach.send({});
    });
    // Must come after m_obstacle is set, because that decides whether /dev is watched.
    followI2cDevices(scan.i2c);
    if (!scan.busProblem.isEmpty()) {
        // exchange returns the old value, so the notice appears the first time and the flag stays
        // set until the I2C devices change.
        if (!std::exchange(m_loggedBusProblem, true))
            logger().notice(QStringLiteral("External monitors' brightness cannot change: %1").arg(scan.busProblem));
        return;
    }
    for (const Scan::Screen &s : scan.screens) {
        // The worker fills in level after monitor, so a level implies a monitor number and the
        // dereference holds.
        if (s.level && s.level->max > 0)
            m_displays[s.display] = {*s.monitor, *s.level};
        else if (!std::exchange(m_loggedSilent[s.display], true))
            logger().notice(
                QStringLiteral("No DDC/CI answer from the monitor on %1; its brightness cannot change").arg(s.output));
    }
    if (!m_displays.empty() && !std::exchange(m_loggedSilentMonitors, true))
        logger().info(QStringLiteral("Monitors do not report changes made with their own buttons; the level shown is "
                                     "the one last read or set here"));
}

void DdcBrightness::followI2cDevices(const I2cDevices &seen)
{
    m_i2cSeen = seen;
    const bool missing
        = m_obstacle == BrightnessObstacle::noI2cDevices || m_obstacle == BrightnessObstacle::i2cNotPermitted;
    // With any other obstacle, or none, new device nodes are not what is awaited, so the watch
    // ends.
    if (!missing) {
        delete std::exchange(m_devices, nullptr);
        return;
    }
    if (m_devices)
        return;
    m_devices = new QFileSystemWatcher({QStringLiteral("/dev")}, this);
    connect(m_devices, &QFileSystemWatcher::directoryChanged, this, [this] {
        // /dev changes for all sorts of devices; without this comparison each of them would cause
        // a slow scan.
        if (I2cDevices::scan() == m_i2cSeen)
            return;
        // The bus opens anew on the worker, then the screens are matched.
        post([worker = m_worker] {
            // Both must go, since open() returns early if either is set. This job is posted before
            // the one from rescan(), so the scan finds the bus closed and opens it again.
            worker->bus.reset();
            worker->problem.clear();
        });
        m_loggedBusProblem = false;
        rescan();
    });
}

QList<BrightnessObstacle> DdcBrightness::obstacles() const
{
    return m_obstacle ? QList<BrightnessObstacle>{*m_obstacle} : QList<BrightnessObstacle>{};
}

bool DdcBrightness::canChange(DisplayID display) const
{
    return m_displays.count(display) > 0;
}

std::optional<float> DdcBrightness::brightness(DisplayID display) const
{
    const auto it = m_displays.find(display);
    if (it == m_displays.end())
        return std::nullopt;
    return float(BacklightLevels::fraction(it->second.level.current, it->second.level.max));
}

bool DdcBrightness::setBrightness(DisplayID display, float level)
{
    const auto it = m_displays.find(display);
    if (it == m_displays.end())
        return false;
    const auto raw = BacklightLevels::rawLevel(level, it->second.level.max);
    return raw && apply(display, *raw);
}

bool DdcBrightness::changeBrightness(DisplayID display, float delta)
{
    const auto it = m_displays.find(display);
    // NaN is turned away before it reaches the step calculation.
    if (it == m_displays.end() || std::isnan(delta))
        return false;
    const auto raw = BacklightLevels::stepped(it->second.level.current, it->second.level.max, delta);
    return raw && apply(display, *raw);
}

bool DdcBrightness::apply(DisplayID display, int raw)
{
    // Callers have already found the display; for an unknown one, operator[] would add an entry
    // for monitor 0.
    Display &d = m_displays[display];
    if (raw == d.level.current)
        return true;
    // Stored before the monitor has it, so a quick second step starts from the new level and not
    // from the old one.
    d.level.current = raw;
    announce(display, d.level);
    bool queued = false;
    {
        std::lock_guard lock(m_pendingMutex);
        // An entry still in the map means its job has not picked it up. If 40, 45 and 50 arrive
        // before the job runs, the first posts it, the others replace the number, and only 50 is
        // written.
        queued = m_pendingWrites.count(d.monitor) > 0;
        m_pendingWrites[d.monitor] = raw;
    }
    if (queued)
        return true; // the job on its way writes the newest level
    post([this, worker = m_worker, display, monitor = d.monitor, generation = m_generation] {
        int newest = 0;
        {
            std::lock_guard lock(m_pendingMutex);
            const auto it = m_pendingWrites.find(monitor);
            if (it == m_pendingWrites.end())
                return;
            newest = it->second;
            // Removed before the slow write, so a level set during that write finds no entry and
            // posts a job of its own.
            m_pendingWrites.erase(it);
        }
        // After a new scan the same number may mean another monitor, so the write is dropped
        // rather than sent to the wrong one.
        if (!worker->bus || worker->generation != generation)
            return; // the monitors were counted again meanwhile
        const bool ok = worker->bus->writeBrightness(monitor, newest);
        // A failed write is followed by a read, to learn which level the monitor really has.
        const auto level = ok ? std::nullopt : worker->bus->readBrightness(monitor);
        runOnMain(this, [this, display, ok, level] { written(display, ok, level); });
    });
    return true;
}

void DdcBrightness::written(DisplayID display, bool ok, std::optional<DdcLevel> level)
{
    if (ok)
        return;
    // The display may have gone while the write was under way.
    const auto it = m_displays.find(display);
    if (it == m_displays.end())
        return;
    if (!std::exchange(m_loggedSilent[display], true))
        logger().notice(QStringLiteral("A monitor did not take its new brightness over DDC/CI"));
    if (!level || level->max <= 0) {
        m_displays.erase(it); // no answer any more: it can't change
        m_obstacle = BrightnessObstacle::monitorsSilent;
        m_reach.send({});
        return;
    }
    // The level stored in apply() was never reached, so listeners are told the real one and can
    // move back.
    it->second.level = *level;
    announce(display, *level);
}

void DdcBrightness::announce(DisplayID display, const DdcLevel &level)
{
    m_changes.send({display, float(BacklightLevels::fraction(level.current, level.max))});
}

} // namespace orvane
