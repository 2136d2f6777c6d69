/*
 * Takes key commands from D-Bus, checks their words and delivers them to a shared inbox. offerOn()
 * exports the object but takes no bus name. m_bus is set after a successful registration, which
 * tells the destructor whether there is anything to unregister. A bad word or an undelivered key
 * ends in refuse(), which answers with an error.
 */
#include "Orvane/Shell/KeyCommandService.h"

#include <QDBusError>

namespace orvane {

KeyCommandService::KeyCommandService(std::shared_ptr<KeyInbox> inbox, QObject *parent)
    : QObject(parent), m_inbox(std::move(inbox))
{}

KeyCommandService::~KeyCommandService()
{
    if (m_bus)
        m_bus->unregisterObject(QString::fromLatin1(objectPath));
}

bool KeyCommandService::offerOn(QDBusConnection bus)
{
    // Forgets the old connection without unregistering from it, so m_bus stays empty if the new
    // offer fails.
    m_bus.reset();
    if (!bus.isConnected()) {
        logger().error(
            QStringLiteral("No session bus, so keys from the command line are not taken: %1").arg(bus.lastError().message()));
        return false;
    }
    if (!bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportAllSlots)) {
        logger().error(QStringLiteral("The session bus refused the keys object: %1").arg(bus.lastError().message()));
        return false;
    }
    m_bus = std::move(bus);
    return true;
}

void KeyCommandService::Key(const QString &key, const QStringList &modifiers, const QString &transition)
{
    const auto parsed = KeyCommand::parse(key, modifiers, transition);
    if (const QString *why = std::get_if<QString>(&parsed)) {
        logger().error(QStringLiteral("Refused a key command: %1").arg(*why));
        refuse(QDBusError::errorString(QDBusError::InvalidArgs), *why);
        return;
    }
    const KeyCommand &command = std::get<KeyCommand>(parsed);
    // Returning without an error sends an empty reply, which `orvane --key` turns into exit code
    // 0. The other two outcomes share one error name and differ in their text.
    switch (m_inbox->deliver(command)) {
    case KeyInbox::Outcome::taken: return;
    case KeyInbox::Outcome::notWatched:
        refuse(QString::fromLatin1(keyNotTaken),
               QStringLiteral("%1 is not Orvane's now: its HUD is off, or its event mode leaves the key to the "
                              "desktop")
                   .arg(key));
        return;
    case KeyInbox::Outcome::nobodyListens:
        refuse(QString::fromLatin1(keyNotTaken),
               QStringLiteral("Orvane takes no keys now (every HUD that reacts to keys is off, or keys are "
                              "handled elsewhere)"));
        return;
    }
}

void KeyCommandService::refuse(const QString &name, const QString &why)
{
    if (calledFromDBus())
        sendErrorReply(name, why);
}

} // namespace orvane
