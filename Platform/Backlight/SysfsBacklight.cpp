/*
 * Keeps one device's level in step between its file, the writer and udev. write() records the
 * level as pending, announces it and hands it to the writer; writeDone() counts the answers and
 * clears the pending level when none is left. New levels reach subscribers through announce(),
 * which drops one equal to m_knownRaw.
 */
#include "Platform/Backlight/SysfsBacklight.h"

namespace orvane {

// Members are built in the order of their declaration: m_device takes over the parameter before
// the others read from it, and m_monitor is set up before m_knownRaw takes its first reading.
SysfsBacklight::SysfsBacklight(BacklightDevice device, QDBusConnection bus, QObject *parent)
    : QObject(parent),
      m_device(std::move(device)),
      m_max(m_device.maxBrightness().value_or(0)),
      m_writer(std::move(bus)),
      m_monitor(m_device.subsystem.toUtf8()),
      m_knownRaw(m_device.brightness())
{
    m_udevChanges = m_monitor.changes().subscribe([this](const QString &name) { onUdevChange(name); });
}

std::optional<int> SysfsBacklight::brightness() const
{
    if (m_pendingRaw)
        return m_pendingRaw;
    const auto raw = m_device.brightness();
    if (raw && m_knownRaw && *raw != *m_knownRaw && !std::exchange(m_loggedSilentDriver, true))
        logger().notice(QStringLiteral("The driver of %1 does not report brightness changes; changes made elsewhere "
                                       "show at the next read")
                            .arg(m_device.name));
    if (raw)
        m_knownRaw = raw;
    return raw;
}

void SysfsBacklight::write(int raw)
{
    // brightness() gives the pending level while writes are under way, so asking twice for the
    // same level sends one write. An unreadable level equals no number, and the write goes ahead.
    if (raw == brightness())
        return;
    m_pendingRaw = raw;
    ++m_writesInFlight;
    announce(raw);
    m_writer.write(m_device, raw, [this](bool ok) { writeDone(ok); });
}

void SysfsBacklight::writeDone(bool ok)
{
    // With writes of 600 and then 700 under way, the first answer leaves the count at 1 and 700
    // pending.
    if (--m_writesInFlight > 0)
        return;
    m_pendingRaw.reset();
    if (ok)
        return;
    // The file keeps what it had; say so.
    if (const auto raw = m_device.brightness())
        announce(*raw);
}

void SysfsBacklight::onUdevChange(const QString &name)
{
    if (name != m_device.name || m_writesInFlight > 0)
        return;
    if (const auto raw = m_device.brightness())
        announce(*raw);
}

void SysfsBacklight::announce(int raw)
{
    if (raw == m_knownRaw)
        return;
    m_knownRaw = raw;
    m_changes.send(raw);
}

} // namespace orvane
