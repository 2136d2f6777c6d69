/*
 * Exposes the app's actions as D-Bus slots that pass their arguments on to AppIntents or FFilters.
 * The constructor just stores the connection; offer() registers the object, then takes the bus
 * name, and m_offered records that both are held. The destructor gives them back on that
 * condition. When the bus connection is replaced, offerOn() swaps in the new one and goes through
 * offer() again.
 */
#include "Orvane/Shell/IntentsService.h"

#include "Orvane/Shell/AppIntents.h"
#include "Orvane/Shell/FocusFilter.h"

#include <QDBusConnectionInterface>
#include <QDBusError>

namespace orvane {

IntentsService::IntentsService(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus)) {}

IntentsService::~IntentsService()
{
    if (!m_offered)
        return;
    m_bus.unregisterObject(QString::fromLatin1(objectPath));
    m_bus.unregisterService(QString::fromLatin1(serviceName));
}

bool IntentsService::offerOn(QDBusConnection bus)
{
    m_bus = std::move(bus);
    // The flag described the old connection. Clearing it first means that after a failed offer the
    // destructor leaves the new connection alone.
    m_offered = false;
    return offer();
}

bool IntentsService::offer()
{
    if (!m_bus.isConnected()) {
        logger().error(
            QStringLiteral("No session bus, so the intents are not offered: %1").arg(m_bus.lastError().message()));
        return false;
    }
    // The object is registered before the name is taken, so a client that sees the name appear
    // finds the object in place. ExportAllSlots publishes the public slots, so adding one extends
    // the D-Bus interface.
    if (!m_bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportAllSlots)) {
        logger().error(QStringLiteral("The session bus refused the intents object: %1").arg(m_bus.lastError().message()));
        return false;
    }
    if (!m_bus.registerService(QString::fromLatin1(serviceName))) {
        logger().error(QStringLiteral("The session bus refused the name %1: %2")
                           .arg(QString::fromLatin1(serviceName), m_bus.lastError().message()));
        // Undoes the first step. Qt refuses a path that is already in use, so a later offer() on
        // this connection would fail without this.
        m_bus.unregisterObject(QString::fromLatin1(objectPath));
        return false;
    }
    m_offered = true;
    return true;
}

void IntentsService::EnableAudio(bool enabled)
{
    AppIntents::enableAudio(enabled);
}

void IntentsService::EnableBrightness(bool enabled)
{
    AppIntents::enableBrightness(enabled);
}

void IntentsService::EnableKeyboardBrightness(bool enabled)
{
    AppIntents::enableKeyboardBrightness(enabled);
}

void IntentsService::EnableNowPlaying(bool enabled)
{
    AppIntents::enableNowPlaying(enabled);
}

void IntentsService::ShowNowPlaying()
{
    AppIntents::showNowPlaying(std::nullopt);
}

void IntentsService::ShowNowPlayingFor(double value, const QString &unit)
{
    // A D-Bus client can send any text as the unit, since the command line's check does not run
    // for it.
    AppIntents::showNowPlaying(AppIntents::timeSpan(value, AppIntents::timeUnit(unit)));
}

void IntentsService::SetAudioEventControllerMode(const QString &mode)
{
    if (!AppIntents::setAudioEventControllerMode(mode))
        refuseModeName(mode);
}

void IntentsService::SetBrightnessEventControllerMode(const QString &mode)
{
    if (!AppIntents::setBrightnessEventControllerMode(mode))
        refuseModeName(mode);
}

void IntentsService::refuseModeName(const QString &mode)
{
    logger().error(QStringLiteral("Refused an event controller mode name of %1 characters").arg(mode.size()));
    // A direct C++ call has no message to answer. sendErrorReply() also keeps Qt from sending the
    // normal reply when the slot returns.
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("A mode name is at most %1 characters; known modes: %2")
                           .arg(AppIntents::maxModeNameLength)
                           .arg(AppIntents::eventControllerModes().join(QStringLiteral(", "))));
}

QStringList IntentsService::EventControllerModes()
{
    return AppIntents::eventControllerModes();
}

QString IntentsService::PerformFocusFilter(bool showNowPlaying, bool showVolume, bool showBrightness,
                                           bool showKeyboardBrightness)
{
    // The values are matched to fields by position, and as all are bools, a swapped pair would
    // still compile.
    const FFilters filter{showNowPlaying, showVolume, showBrightness, showKeyboardBrightness};
    filter.perform();
    return filter.subtitle();
}

} // namespace orvane
