#pragma once

#include "Loggable/Loggable.h"
#include "Platform/ScreenLock/ScreenLock.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QDBusMessage;

namespace orvane {

class SessionBus;

// The session's lock state from the desktop's services: logind's session
// object on the system bus (its LockedHint property and its Lock and Unlock
// signals) and, where a screen saver offers it, org.freedesktop.ScreenSaver's
// ActiveChanged on the session bus. The session counts as locked while either
// says so.
//
// Our session is the one XDG_SESSION_ID names, else the one logind finds for
// this process, else logind's own pick for this user ("auto"). Without one,
// only the screen saver tells. The states are asked for without blocking;
// signals that come before an answer win over it. Nothing here starts a
// service that isn't running. The screen saver is followed again on each new
// connection of a restarted session bus.
class SessionScreenLock : public QObject, public ScreenLock, public Loggable<SessionScreenLock> {
    Q_OBJECT
public:
    SessionScreenLock(QDBusConnection systemBus, SessionBus &sessionBus, QObject *parent = nullptr);
    ~SessionScreenLock() override;

    Stream<bool> lockedStates() const override;

    bool isLocked() const { return m_logind.says || m_screenSaver.says; }
    // Both services have answered (or are known to be absent).
    bool isReady() const { return m_logind.answered && m_screenSaver.answered; }
    // The logind session followed; empty when none was found.
    const QString &sessionPath() const { return m_sessionPath; }

private Q_SLOTS:
    void onSessionPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);
    void onSessionLock();
    void onSessionUnlock();
    void onScreenSaverActiveChanged(bool active);

private:
    // What one service says, and how many of its signals came so far: an
    // answer asked for before a signal is stale.
    struct Source {
        bool says = false;
        int signalsSeen = 0;
        bool answered = false;
    };

    using ReplyFn = std::function<void(const QDBusMessage &)>;
    void call(QDBusConnection &bus, QDBusMessage message, ReplyFn onReply);

    void findSessionByID();
    void findSessionByProcess();
    void findAutoSession();
    void noSession();
    void askForSession(const QString &id, std::function<void()> otherwise);
    void takeSessionPath(const QDBusMessage &reply, std::function<void()> otherwise);
    void followSession(const QString &path);
    void followScreenSaver(QDBusConnection bus);

    void askState(QDBusConnection &bus, QDBusMessage message, Source &source);
    void signalled(Source &source, bool says);
    void set(Source &source, bool says);

    QDBusConnection m_system;
    QDBusConnection m_session;
    QString m_sessionPath;
    Source m_logind;
    Source m_screenSaver;
    Channel<bool> m_changes;
};

} // namespace orvane
