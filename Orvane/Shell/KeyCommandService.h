#pragma once

#include "Loggable/Loggable.h"
#include "Platform/KeySource/CommandKeySource.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace orvane {

// The media keys that the desktop's key bindings send with `orvane --key`:
// the method Key of "com.plovix.Orvane.Keys" at "/com/plovix/Orvane/Keys",
// beside the intents under the bus name "com.plovix.Orvane", on the user's
// own session bus. Each call is checked word by word and put in the inbox on
// the main thread. A refused call answers with an error that says why: a
// word it does not know (InvalidArgs), or a key that nothing takes now
// ("com.plovix.Orvane.Error.KeyNotTaken").
class KeyCommandService : public QObject, protected QDBusContext, public Loggable<KeyCommandService> {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.plovix.Orvane.Keys")
public:
    static constexpr const char *objectPath = "/com/plovix/Orvane/Keys";
    static constexpr const char *interfaceName = "com.plovix.Orvane.Keys";
    static constexpr const char *keyNotTaken = "com.plovix.Orvane.Error.KeyNotTaken";

    KeyCommandService(std::shared_ptr<KeyInbox> inbox, QObject *parent = nullptr);
    ~KeyCommandService() override;

    // Registers the object on a connection (a new one after the bus came
    // back); false (logged) when the bus refuses it.
    bool offerOn(QDBusConnection bus);

public Q_SLOTS:
    // key: "volume-up", …; modifiers: "shift", "control", "alt", "super";
    // transition: "tap" (or empty), "press", "release".
    void Key(const QString &key, const QStringList &modifiers, const QString &transition);

private:
    void refuse(const QString &name, const QString &why);

    std::shared_ptr<KeyInbox> m_inbox;
    std::optional<QDBusConnection> m_bus;
};

} // namespace orvane
