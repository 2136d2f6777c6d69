#pragma once

#include "Loggable/Loggable.h"
#include "Platform/KeySource/MediaKeySource.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

#include <memory>

namespace orvane {

// How far the desktop's shortcuts portal has come with the media keys; one
// for the whole app, for the event-mode form.
class PortalKeyRoad : public QObject {
    Q_OBJECT
public:
    enum class State {
        off, // no portal source runs
        asking, // a session is being made and its shortcuts bound
        bound, // the portal hands the media keys over
        unavailable, // the session's portal offers no global shortcuts
        refused // the portal, or the user in its dialog, said no
    };
    Q_ENUM(State)

    static PortalKeyRoad &shared();
    State state() const { return m_state; }
    void setState(State state);

Q_SIGNALS:
    void changed(State state);

private:
    State m_state = State::off;
};

// The media keys from the XDG desktop portal's GlobalShortcuts interface
// (KDE Plasma offers it on Wayland): a session of the portal's with one
// shortcut per watched key, named as `orvane --key` names it ("volume-up"),
// the key's own name as the trigger it prefers. Activated is the press,
// Deactivated the release; the portal does not say which modifiers are
// down. Signals are taken only from the portal that answered for the
// session (the owner of its bus name then) and for that session.
//
// Starting never fails: whether the portal offers the interface, and
// whether the shortcuts get bound (its dialog may ask the user), comes later
// and goes to PortalKeyRoad; the keys keep coming from the commands beside
// it meanwhile. A new watch makes a new session with the new shortcuts.
// Lives on the thread that owns the connection (the main one); the callback
// runs there.
class PortalKeySource final : public QObject,
                              protected QDBusContext,
                              public MediaKeySource,
                              public Loggable<PortalKeySource> {
    Q_OBJECT
public:
    static constexpr const char *portalService = "org.freedesktop.portal.Desktop";
    static constexpr const char *portalPath = "/org/freedesktop/portal/desktop";
    static constexpr const char *shortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";

    explicit PortalKeySource(QDBusConnection bus, PortalKeyRoad &road = PortalKeyRoad::shared());
    ~PortalKeySource() override;

    bool start(const MediaKeyWatch &watch, Callback callback) override;
    bool changeWatch(const MediaKeyWatch &watch) override;
    void stop() override;

    // The keysym name a shortcut of the key prefers ("XF86AudioRaiseVolume").
    static QString preferredTrigger(MediaKey key);

private Q_SLOTS:
    void onResponse(uint response, const QVariantMap &results);
    void onActivated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp, const QVariantMap &options);
    void onDeactivated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp, const QVariantMap &options);
    void onSessionClosed(const QVariantMap &details);

private:
    enum class Step {
        idle,
        creating,
        binding,
        bound
    };

    void openSession();
    void bindShortcuts();
    void closeSession();
    void listenForShortcuts(bool listen);
    // Calls a method of the portal whose answer comes as a Response signal
    // of the request object at the path made from token.
    void request(const QString &method, const QVariantList &arguments, const QString &token);
    void listenForResponse(const QString &path);
    void stopListeningForResponse();
    void failed(PortalKeyRoad::State state, const QString &why);
    void deliver(const QString &id, bool pressed);
    bool fromOurSession(const QDBusObjectPath &session) const;

    QDBusConnection m_bus;
    PortalKeyRoad &m_road;
    MediaKeyWatch m_watch;
    Callback m_callback;
    bool m_running = false;
    bool m_listening = false;
    Step m_step = Step::idle;
    QString m_requestPath;
    QString m_sessionPath;
    // The unique bus name of the portal that made the session: its
    // Activated and Deactivated are the only ones taken.
    QString m_portalOwner;
    MediaKey m_held;
    quint64 m_tokens = 0;
};

} // namespace orvane
