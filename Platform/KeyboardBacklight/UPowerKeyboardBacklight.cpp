/*
 * Drives the keyboard light through UPower's D-Bus interface, keeping a local copy of the level.
 * connect() makes a client only after UPower has given a usable highest step, and the constructor
 * then subscribes and reads the level. From there each change of level, whether written here or
 * reported by UPower, goes through take(), which updates the copy and tells the subscribers.
 */
#include "Platform/KeyboardBacklight/UPowerKeyboardBacklight.h"

#include "Platform/Backlight/BacklightLevels.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <algorithm>

namespace orvane {

namespace {
const QString service = QStringLiteral("org.freedesktop.UPower");
const QString path = QStringLiteral("/org/freedesktop/UPower/KbdBacklight");
const QString interface = QStringLiteral("org.freedesktop.UPower.KbdBacklight");
// Long enough for UPower to start on demand; a missing one answers at once.
constexpr int callTimeoutMs = 3000;

bool present(QDBusConnection &bus)
{
    QDBusConnectionInterface *names = bus.interface();
    if (!names)
        return false;
    // A UPower that is not running still counts if the bus can start it, which the first call then
    // does.
    return names->isServiceRegistered(service) || names->activatableServiceNames().value().contains(service);
}

// An int reply in 0...max, or none.
std::optional<int> level(const QDBusMessage &reply, int max)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    const int value = reply.arguments().first().toInt(&ok);
    if (!ok || value < 0 || value > max)
        return std::nullopt;
    return value;
}
} // namespace

std::unique_ptr<UPowerKeyboardBacklight> UPowerKeyboardBacklight::connect(QDBusConnection bus)
{
    if (!bus.isConnected() || !present(bus))
        return nullptr;
    auto ask = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetMaxBrightness"));
    // The highest step is not known yet, so 0xFFFF only bounds the reply. An error, a non-number
    // or 0 means no client.
    const auto max = level(bus.call(ask, QDBus::Block, callTimeoutMs), 0xFFFF);
    if (!max || *max <= 0)
        return nullptr;
    std::unique_ptr<UPowerKeyboardBacklight> out(new UPowerKeyboardBacklight(bus, *max));
    logger().info(QStringLiteral("Keyboard backlight through UPower, %1 steps").arg(*max));
    return out;
}

UPowerKeyboardBacklight::UPowerKeyboardBacklight(QDBusConnection bus, int max) : m_bus(std::move(bus)), m_max(max)
{
    // Follow first, then read: no change can slip in between.
    m_bus.connect(service, path, interface, QStringLiteral("BrightnessChanged"), this, SLOT(onBrightnessChanged(int)));
    // A failed or out-of-range reply starts the level at 0.
    m_raw = level(call(QStringLiteral("GetBrightness")), m_max).value_or(0);
}

QDBusMessage UPowerKeyboardBacklight::call(const QString &method, const QVariantList &arguments) const
{
    auto message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return m_bus.call(message, QDBus::Block, callTimeoutMs);
}

void UPowerKeyboardBacklight::writeRaw(int raw)
{
    raw = std::clamp(raw, 0, m_max);
    if (raw == m_raw)
        return;
    // Taken before UPower answers, so a quick second press steps from the new level: 1 to 2, then
    // 2 to 3.
    take(raw);
    ++m_writesInFlight;
    auto message = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("SetBrightness"));
    message << raw;
    // As a child of this object the watcher goes with it, so no reply is handled after the client
    // is gone.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, callTimeoutMs), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<> reply = *watcher;
        writeDone(!reply.isError(), reply.error().message());
    });
}

void UPowerKeyboardBacklight::writeDone(bool ok, const QString &error)
{
    --m_writesInFlight;
    if (ok)
        return;
    if (!std::exchange(m_loggedWriteFailure, true))
        logger().error(QStringLiteral("UPower did not set the keyboard backlight: %1").arg(error));
    // The level was taken early but not set, so UPower is asked for the real one. If a write of 2
    // failed at 1 of 3, subscribers get 1/3 again.
    if (const auto raw = level(call(QStringLiteral("GetBrightness")), m_max))
        take(*raw);
}

void UPowerKeyboardBacklight::onBrightnessChanged(int raw)
{
    // With writes of 2 and 3 both under way, the report of 2 would pull the level back.
    if (m_writesInFlight > 0 || raw < 0 || raw > m_max)
        return;
    take(raw);
}

void UPowerKeyboardBacklight::take(int raw)
{
    // Equal steps are dropped, so a late report of our own write is not announced twice.
    if (raw == m_raw)
        return;
    m_raw = raw;
    m_changes.send(float(BacklightLevels::fraction(raw, m_max)));
}

} // namespace orvane
