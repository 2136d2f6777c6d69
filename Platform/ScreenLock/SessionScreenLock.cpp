/*
 * Tells whether the session is locked from two sources: logind's session object and the desktop's
 * screen saver. The constructor starts a chain of asynchronous lookups for the logind session, and
 * follows the screen saver once a session bus is there. For each source, signals are connected
 * first and the current state is asked for next. Usable replies and signals end in set(), which
 * sends a change when isLocked() flips. Each source counts its signals, so that a slow reply can't
 * undo newer news.
 */
#include "Platform/ScreenLock/SessionScreenLock.h"

#include "Platform/SessionBus/SessionBus.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include <unistd.h>

namespace orvane {

namespace {
const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString autoSessionPath = QStringLiteral("/org/freedesktop/login1/session/auto");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString screenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
constexpr int callTimeoutMs = 5000;

QDBusMessage managerCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage m = QDBusMessage::createMethodCall(login1, managerPath, managerInterface, method);
    m.setArguments(arguments);
    return m;
}

QDBusMessage propertyCall(const QString &path, const QString &interface, const QString &name)
{
    QDBusMessage m = QDBusMessage::createMethodCall(login1, path, propertiesInterface, QStringLiteral("Get"));
    m.setArguments({interface, name});
    return m;
}

// The single value of a reply of that type, if it is one.
template <class T>
std::optional<T> replyValue(const QDBusMessage &reply)
{
    // An error reply, a timeout included, ends here as none. Properties.Get wraps its value in a
    // variant, which is taken off below; after that the type must match exactly, so a string is
    // never converted to a bool.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return std::nullopt;
    QVariant v = reply.arguments().constFirst();
    if (v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = qvariant_cast<QDBusVariant>(v).variant();
    if (v.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return v.value<T>();
}
} // namespace

SessionScreenLock::SessionScreenLock(QDBusConnection systemBus, SessionBus &sessionBus, QObject *parent)
    : QObject(parent), m_system(std::move(systemBus)), m_session(QString())
{
    findSessionByID();
    // Until a session bus comes, only logind tells.
    m_screenSaver.answered = true;
    // Comes after the line above: should the callback run at once, the false set by
    // followScreenSaver() must not be overwritten.
    sessionBus.whenConnected(this, [this](QDBusConnection bus) { followScreenSaver(std::move(bus)); });
}

SessionScreenLock::~SessionScreenLock()
{
    if (!m_sessionPath.isEmpty()) {
        m_system.disconnect(login1, m_sessionPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                            SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));
        m_system.disconnect(login1, m_sessionPath, sessionInterface, QStringLiteral("Lock"), this, SLOT(onSessionLock()));
        m_system.disconnect(login1, m_sessionPath, sessionInterface, QStringLiteral("Unlock"), this,
                            SLOT(onSessionUnlock()));
    }
    m_session.disconnect(screenSaver, screenSaverPath, screenSaver, QStringLiteral("ActiveChanged"), this,
                         SLOT(onScreenSaverActiveChanged(bool)));
}

Stream<bool> SessionScreenLock::lockedStates() const
{
    return Stream<bool>::currentThenChanges([this] { return isLocked(); }, m_changes.stream()).removeDuplicates();
}

void SessionScreenLock::call(QDBusConnection &bus, QDBusMessage message, ReplyFn onReply)
{
    // We follow what runs; we never start a service by asking it.
    message.setAutoStartService(false);
    // As a child of this object the watcher dies with it, so onReply can't run on a destroyed
    // object. Errors and timeouts reach onReply too, which is what moves the lookups on to their
    // next step.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [onReply = std::move(onReply)](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        onReply(w->reply());
    });
}

// ---- Finding our session ----

void SessionScreenLock::findSessionByID()
{
    // First of three tries: the environment's session ID, then this process's PID, then logind's
    // auto session, each only if the one before gave no usable path. Without a bus none can work,
    // so the source counts as answered at once.
    if (!m_system.isConnected()) {
        logger().notice(QStringLiteral("No system bus; the lock state comes from the screen saver alone"));
        m_logind.answered = true;
        return;
    }
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    if (id.isEmpty()) {
        findSessionByProcess();
        return;
    }
    askForSession(id, [this] { findSessionByProcess(); });
}

void SessionScreenLock::findSessionByProcess()
{
    // logind takes the PID as an unsigned 32-bit value; the D-Bus signature follows the variant's
    // type, so a plain int wouldn't match the method.
    call(m_system, managerCall(QStringLiteral("GetSessionByPID"), {uint(::getpid())}),
         [this](const QDBusMessage &reply) { takeSessionPath(reply, [this] { findAutoSession(); }); });
}

void SessionScreenLock::findAutoSession()
{
    // The auto path is only an alias, so its Id is read and looked up with GetSession to get the
    // real path.
    call(m_system, propertyCall(autoSessionPath, sessionInterface, QStringLiteral("Id")), [this](const QDBusMessage &reply) {
        const auto id = replyValue<QString>(reply);
        if (id && !id->isEmpty())
            askForSession(*id, [this] { noSession(); });
        else
            noSession();
    });
}

void SessionScreenLock::noSession()
{
    logger().notice(QStringLiteral("No login session found; the lock state comes from the screen saver alone"));
    m_logind.answered = true;
}

void SessionScreenLock::askForSession(const QString &id, std::function<void()> otherwise)
{
    call(m_system, managerCall(QStringLiteral("GetSession"), {id}),
         [this, otherwise = std::move(otherwise)](const QDBusMessage &reply) { takeSessionPath(reply, otherwise); });
}

void SessionScreenLock::takeSessionPath(const QDBusMessage &reply, std::function<void()> otherwise)
{
    const auto path = replyValue<QDBusObjectPath>(reply);
    // The alias is refused like a failed reply: signals carry the session's own path, so a match
    // on the alias would miss them. For ID 3 that path ends in _33.
    if (!path || path->path() == autoSessionPath) {
        otherwise();
        return;
    }
    followSession(path->path());
}

void SessionScreenLock::followSession(const QString &path)
{
    // Kept for the destructor, which must disconnect the same path, and for asking again when the
    // hint is invalidated.
    m_sessionPath = path;
    m_system.connect(login1, path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                     SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));
    m_system.connect(login1, path, sessionInterface, QStringLiteral("Lock"), this, SLOT(onSessionLock()));
    m_system.connect(login1, path, sessionInterface, QStringLiteral("Unlock"), this, SLOT(onSessionUnlock()));
    logger().notice(QStringLiteral("Following the lock state of session %1").arg(path));
    // The bus takes the match rules above before this call, so nothing falls
    // between the answer and the signals.
    askState(m_system, propertyCall(path, sessionInterface, QStringLiteral("LockedHint")), m_logind);
}

void SessionScreenLock::followScreenSaver(QDBusConnection bus)
{
    m_session = std::move(bus);
    // The constructor marked this source as answered; it is open again until GetActive gets a
    // reply or fails.
    m_screenSaver.answered = false;
    // Connected by name: a screen saver that starts later is heard too.
    m_session.connect(screenSaver, screenSaverPath, screenSaver, QStringLiteral("ActiveChanged"), this,
                      SLOT(onScreenSaverActiveChanged(bool)));
    askState(m_session,
             QDBusMessage::createMethodCall(screenSaver, screenSaverPath, screenSaver, QStringLiteral("GetActive")),
             m_screenSaver);
}

void SessionScreenLock::askState(QDBusConnection &bus, QDBusMessage message, Source &source)
{
    // The source is held by reference until the reply, so it must be a member and not a local. Its
    // count at asking time shows whether a signal overtook the reply: asked at 2, a Lock makes it
    // 3, and a late false is dropped. A failed call changes no state but still counts as answered.
    call(bus, std::move(message), [this, &source, signalsBefore = source.signalsSeen](const QDBusMessage &reply) {
        const auto says = replyValue<bool>(reply);
        if (says && source.signalsSeen == signalsBefore)
            set(source, *says);
        source.answered = true;
    });
}

// ---- Signals ----

void SessionScreenLock::onSessionPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                                   const QStringList &invalidated)
{
    if (interface != sessionInterface)
        return;
    const auto it = changed.constFind(QStringLiteral("LockedHint"));
    // The signal either carries the new value or merely names the property as invalidated; in the
    // second case it has to be fetched.
    if (it != changed.constEnd() && it->metaType() == QMetaType::fromType<bool>())
        signalled(m_logind, it->toBool());
    else if (invalidated.contains(QStringLiteral("LockedHint")))
        askState(m_system, propertyCall(m_sessionPath, sessionInterface, QStringLiteral("LockedHint")), m_logind);
}

// Lock and Unlock ask the session's locker to act; they come before the
// hint changes, and are all a locker that never sets the hint tells.
void SessionScreenLock::onSessionLock()
{
    signalled(m_logind, true);
}

void SessionScreenLock::onSessionUnlock()
{
    signalled(m_logind, false);
}

void SessionScreenLock::onScreenSaverActiveChanged(bool active)
{
    signalled(m_screenSaver, active);
}

void SessionScreenLock::signalled(Source &source, bool says)
{
    // Counted even if the value is the same as before, since it still makes a reply on its way out
    // of date.
    ++source.signalsSeen;
    set(source, says);
}

void SessionScreenLock::set(Source &source, bool says)
{
    // Taken before the source changes: one source may change while isLocked() stays the same, and
    // then nothing is logged or sent.
    const bool wasLocked = isLocked();
    source.says = says;
    if (isLocked() == wasLocked)
        return;
    logger().notice(isLocked() ? QStringLiteral("The session is locked") : QStringLiteral("The session is unlocked"));
    m_changes.send(isLocked());
}

} // namespace orvane
