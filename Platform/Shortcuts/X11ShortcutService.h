#pragma once

#include "Loggable/Loggable.h"
#include "Platform/Settings/SettingsDomain.h"
#include "Platform/Shortcuts/Shortcut.h"
#include "Platform/Shortcuts/ShortcutService.h"

#include <QHash>
#include <QObject>

#include <map>
#include <memory>

namespace orvane {

// Shortcuts as X key grabs on a connection of their own, read on a thread of
// their own ("Shortcuts") and handed to the main thread, where they are
// matched. A shortcut is grabbed with Caps Lock and Num Lock on and off, so it
// works whatever the locks; a key that another program holds is logged and
// left alone. XKB's detectable auto-repeat turns a held key into one press
// and one release. Without an X server every stream stays silent.
class X11ShortcutService final : public QObject, public ShortcutService, public Loggable<X11ShortcutService> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("Shortcuts"); }
    // The X server's own defaults, for when it can't be asked.
    static constexpr KeyRepeat fallbackRepeat{std::chrono::milliseconds(660), std::chrono::milliseconds(40)};

    explicit X11ShortcutService(SettingsDomain &settings = SettingsStore::standard(), QObject *parent = nullptr);
    ~X11ShortcutService() override;

    Stream<ShortcutEvent> events(const QString &name) override;
    KeyRepeat keyRepeat() const override;

    // Whether the shortcut of name is grabbed now.
    bool isGrabbed(const QString &name) const;

    struct Connection;

private:
    struct Entry;
    Entry &entry(const QString &name);
    void listenersChanged(const QString &name);
    void regrab(const QString &name, const std::optional<Shortcut> &shortcut);
    void ungrab(Entry &entry);
    void onKey(quint8 keycode, quint16 state, bool pressed);

    SettingsDomain &m_settings;
    std::shared_ptr<Connection> m_connection;
    std::map<QString, std::unique_ptr<Entry>> m_entries;
    QHash<quint8, QString> m_held; // keycode → the shortcut it pressed
};

} // namespace orvane
