/*
 * Gets media keys from the desktop portal's GlobalShortcuts interface over D-Bus. start and
 * changeWatch open a session, and signals carry it on from there: the Response to CreateSession
 * leads to BindShortcuts, and the Response to that starts the listening for Activated and
 * Deactivated, which deliver turns into callback events. m_step tells which answer is awaited.
 * Progress and failure go to the PortalKeyRoad, not into a return value. closeSession has to run
 * before another session is opened, as it drops the old one's signal connections and state.
 */
#include "Platform/KeySource/PortalKeySource.h"

#include "Platform/KeySource/KeyWords.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace orvane {

namespace {
constexpr const char *requestInterface = "org.freedesktop.portal.Request";
constexpr const char *sessionInterface = "org.freedesktop.portal.Session";

// One shortcut as BindShortcuts takes it: (sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// Writes the id before the properties, the order the portal's signature fixes; operator>> has to
// read them in the same order.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}
} // namespace
} // namespace orvane

// QVariant::fromValue in bindShortcuts needs this, and the macro has to stand at global scope, so
// the namespace is closed before it and opened again after.
Q_DECLARE_METATYPE(orvane::PortalShortcut)

namespace orvane {

namespace {
struct KeyShortcut {
    MediaKey key;
    const char *trigger;
    const char *description;
};

// One row per media key, in the order bindShortcuts sends them. A key without a row would never be
// asked for and would have no preferred trigger.
constexpr KeyShortcut keyShortcuts[] = {
    {MediaKey::volumeUp, "XF86AudioRaiseVolume", "Volume up"},
    {MediaKey::volumeDown, "XF86AudioLowerVolume", "Volume down"},
    {MediaKey::mute, "XF86AudioMute", "Mute"},
    {MediaKey::brightnessUp, "XF86MonBrightnessUp", "Display brightness up"},
    {MediaKey::brightnessDown, "XF86MonBrightnessDown", "Display brightness down"},
    {MediaKey::keyboardBrightnessUp, "XF86KbdBrightnessUp", "Keyboard light up"},
    {MediaKey::keyboardBrightnessDown, "XF86KbdBrightnessDown", "Keyboard light down"},
    {MediaKey::playPause, "XF86AudioPlay", "Play or pause"},
    {MediaKey::next, "XF86AudioNext", "Next track"},
    {MediaKey::previous, "XF86AudioPrev", "Previous track"},
    {MediaKey::fastForward, "XF86AudioForward", "Fast forward"},
    {MediaKey::rewind, "XF86AudioRewind", "Rewind"},
};

// The shortcut's id: the key's name on the command line.
QString shortcutId(MediaKey key)
{
    // KeyName bits and MediaKey bits are the same numbers: 128 finds "volume-up". A set of several
    // keys equals no single entry and yields an empty id.
    for (const KeyWords::KeyName &name : KeyWords::keys)
        if (name.bit == key.rawValue)
            return QString::fromLatin1(name.name.data(), qsizetype(name.name.size()));
    return {};
}

// The way back from shortcutId. The match is exact, and an unknown id gives nullopt, which deliver
// drops.
std::optional<MediaKey> keyOfShortcut(const QString &id)
{
    for (const KeyWords::KeyName &name : KeyWords::keys)
        if (id == QLatin1String(name.name.data(), qsizetype(name.name.size())))
            return MediaKey{name.bit};
    return std::nullopt;
}

// The bus's name for a request or session of ours: our unique name without
// its colon, dots as underscores.
QString senderPart(const QDBusConnection &bus)
{
    QString name = bus.baseService();
    // ":1.42" becomes "1_42", the form the portal uses in its object paths.
    if (name.startsWith(QLatin1Char(':')))
        name.remove(0, 1);
    return name.replace(QLatin1Char('.'), QLatin1Char('_'));
}

// Tells a portal that is missing or lacks the interface (unavailable) from one that answered with
// some other error (refused). The difference matters later: changeWatch asks again after refused
// but not after unavailable.
bool portalAbsent(const QDBusError &error)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownObject: return true;
    default: return false;
    }
}
} // namespace

PortalKeyRoad &PortalKeyRoad::shared()
{
    static PortalKeyRoad road;
    return road;
}

void PortalKeyRoad::setState(State state)
{
    if (state == m_state)
        return;
    // Stored before the signal goes out, so a slot that calls state() already reads the new value.
    m_state = state;
    Q_EMIT changed(state);
}

PortalKeySource::PortalKeySource(QDBusConnection bus, PortalKeyRoad &road) : m_bus(std::move(bus)), m_road(road)
{
    // QtDBus can marshal the shortcut list as a call argument only once both the element and the
    // list type are registered.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

PortalKeySource::~PortalKeySource()
{
    stop();
}

QString PortalKeySource::preferredTrigger(MediaKey key)
{
    for (const KeyShortcut &shortcut : keyShortcuts)
        if (shortcut.key == key)
            return QString::fromLatin1(shortcut.trigger);
    return {};
}

bool PortalKeySource::start(const MediaKeyWatch &watch, Callback callback)
{
    // Closes an earlier run's session while its own state is still in place, before the new watch
    // and callback overwrite it.
    stop();
    m_watch = watch;
    m_callback = std::move(callback);
    m_running = true;
    if (!m_bus.isConnected()) {
        // Still counts as running, so a later changeWatch is accepted and returns true.
        failed(PortalKeyRoad::State::unavailable, QStringLiteral("no session bus"));
        return true;
    }
    openSession();
    return true;
}

bool PortalKeySource::changeWatch(const MediaKeyWatch &watch)
{
    if (!m_running)
        return false;
    if (watch == m_watch)
        return true;
    m_watch = watch;
    // The new watch is only stored here; the portal is not asked again until the next start.
    if (!m_bus.isConnected() || m_road.state() == PortalKeyRoad::State::unavailable)
        return true;
    // The portal binds a session's shortcuts once: a new set, a new session.
    closeSession();
    openSession();
    return true;
}

void PortalKeySource::stop()
{
    if (!m_running)
        return;
    m_running = false;
    closeSession();
    m_callback = nullptr;
    m_road.setState(PortalKeyRoad::State::off);
}

void PortalKeySource::openSession()
{
    // Nothing to bind, so no session is made. The source stays running, and a later changeWatch
    // with keys opens one.
    if (m_watch.keys.isEmpty()) {
        m_road.setState(PortalKeyRoad::State::off);
        return;
    }
    m_road.setState(PortalKeyRoad::State::asking);
    m_step = Step::creating;
    // The counter also moves on in bindShortcuts, so no request name is used twice by this source:
    // the first session takes orvane_1 and orvane_keys_1, its binding orvane_2, and the next
    // session orvane_3 and orvane_keys_3.
    const QString token = QStringLiteral("orvane_%1").arg(++m_tokens);
    request(QStringLiteral("CreateSession"),
            {QVariantMap{{QStringLiteral("handle_token"), token},
                         {QStringLiteral("session_handle_token"), QStringLiteral("orvane_keys_%1").arg(m_tokens)}}},
            token);
}

void PortalKeySource::bindShortcuts()
{
    m_step = Step::binding;
    QList<PortalShortcut> shortcuts;
    // The trigger is only a wish; the portal or the user may settle on another. Signals therefore
    // come back by id, not by key.
    for (const KeyShortcut &shortcut : keyShortcuts)
        if (m_watch.keys.contains(shortcut.key))
            shortcuts.append({shortcutId(shortcut.key),
                              {{QStringLiteral("description"), QString::fromLatin1(shortcut.description)},
                               {QStringLiteral("preferred_trigger"), QString::fromLatin1(shortcut.trigger)}}});
    const QString token = QStringLiteral("orvane_%1").arg(++m_tokens);
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_sessionPath)), QVariant::fromValue(shortcuts), QString(),
             QVariantMap{{QStringLiteral("handle_token"), token}}},
            token);
}

void PortalKeySource::listenForShortcuts(bool listen)
{
    // closeSession calls this at any stage, also when listening never began.
    if (listen == m_listening)
        return;
    m_listening = listen;
    // From any sender here; each is checked against the portal that made
    // the session when it comes.
    const QString path = QString::fromLatin1(portalPath), interface = QString::fromLatin1(shortcutsInterface);
    // Qt matches these texts at run time, so they have to agree with the slots' parameter types in
    // the header or the connection fails.
    const char *activated = SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap));
    const char *deactivated = SLOT(onDeactivated(QDBusObjectPath, QString, qulonglong, QVariantMap));
    if (listen) {
        m_bus.connect(QString(), path, interface, QStringLiteral("Activated"), this, activated);
        m_bus.connect(QString(), path, interface, QStringLiteral("Deactivated"), this, deactivated);
    } else {
        m_bus.disconnect(QString(), path, interface, QStringLiteral("Activated"), this, activated);
        m_bus.disconnect(QString(), path, interface, QStringLiteral("Deactivated"), this, deactivated);
    }
}

// Can be called at any step: each part does nothing when its stage was not reached. m_running and
// m_callback are left alone, so changeWatch can open the next session straight after.
void PortalKeySource::closeSession()
{
    listenForShortcuts(false);
    stopListeningForResponse();
    if (!m_sessionPath.isEmpty()) {
        // Closed is disconnected before Close is sent, so our own closing does not end up in
        // onSessionClosed as a failure.
        m_bus.disconnect(QString::fromLatin1(portalService), m_sessionPath, QString::fromLatin1(sessionInterface),
                         QStringLiteral("Closed"), this, SLOT(onSessionClosed(QVariantMap)));
        m_bus.asyncCall(QDBusMessage::createMethodCall(QString::fromLatin1(portalService), m_sessionPath,
                                                       QString::fromLatin1(sessionInterface), QStringLiteral("Close")));
        m_sessionPath.clear();
    }
    m_step = Step::idle;
    // Forgotten with the session, so the first press in the next one is not taken for a repeat.
    m_held = {};
    m_portalOwner.clear();
}

// The request's path can be worked out beforehand from our bus name and the token: ":1.42" and
// "orvane_1" give /org/freedesktop/portal/desktop/request/1_42/orvane_1.
void PortalKeySource::request(const QString &method, const QVariantList &arguments, const QString &token)
{
    // Listening before asking: the answer may come before the call's reply.
    listenForResponse(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(senderPart(m_bus), token));
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                                       QString::fromLatin1(shortcutsInterface), method);
    call.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // Remembered because the Response may arrive before this reply and move m_step on, for
    // instance from creating to binding.
    const Step step = m_step;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method, step] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        // The portal that made the session speaks for it (its answer may
        // come after the request's Response).
        if (step == Step::creating && m_step != Step::idle && !reply.isError())
            m_portalOwner = reply.reply().service();
        if (m_step != step)
            return; // further on, stopped or started again meanwhile
        // A call that failed made no request, so no Response will follow and the attempt ends
        // here.
        if (reply.isError()) {
            failed(portalAbsent(reply.error()) ? PortalKeyRoad::State::unavailable : PortalKeyRoad::State::refused,
                   QStringLiteral("%1: %2").arg(method, reply.error().message()));
            return;
        }
        // Older portals name the request otherwise.
        if (reply.value().path() != m_requestPath)
            listenForResponse(reply.value().path());
    });
}

// One request is listened to at a time; a new path replaces the one before it.
void PortalKeySource::listenForResponse(const QString &path)
{
    stopListeningForResponse();
    m_requestPath = path;
    m_bus.connect(QString::fromLatin1(portalService), m_requestPath, QString::fromLatin1(requestInterface),
                  QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
}

void PortalKeySource::stopListeningForResponse()
{
    if (m_requestPath.isEmpty())
        return;
    m_bus.disconnect(QString::fromLatin1(portalService), m_requestPath, QString::fromLatin1(requestInterface),
                     QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    m_requestPath.clear();
}

void PortalKeySource::onResponse(uint response, const QVariantMap &results)
{
    // A request answers once. Its path is let go before bindShortcuts, further down, puts the next
    // one in its place.
    stopListeningForResponse();
    // 0: done; 1: the user cancelled; 2: ended otherwise.
    if (response != 0) {
        failed(PortalKeyRoad::State::refused,
               response == 1 ? QStringLiteral("cancelled in the portal's dialog")
                             : QStringLiteral("the portal ended the request (%1)").arg(response));
        return;
    }
    switch (m_step) {
    case Step::creating: {
        // The handle is accepted both as an object path and as a plain string.
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        const QString path
            = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
        // QDBusObjectPath empties itself when given text that is not a valid path, so the second
        // test catches a malformed handle that has the right prefix.
        if (!path.startsWith(QLatin1String("/org/freedesktop/portal/desktop/session/"))
            || QDBusObjectPath(path).path().isEmpty()) {
            failed(PortalKeyRoad::State::refused, QStringLiteral("no usable session handle"));
            return;
        }
        m_sessionPath = path;
        // Connected before binding, so a session closed while the user's dialog is open is noticed
        // too.
        m_bus.connect(QString::fromLatin1(portalService), m_sessionPath, QString::fromLatin1(sessionInterface),
                      QStringLiteral("Closed"), this, SLOT(onSessionClosed(QVariantMap)));
        bindShortcuts();
        return;
    }
    case Step::binding:
        // Set before listening, because fromOurSession turns signals away at any other step.
        m_step = Step::bound;
        listenForShortcuts(true);
        m_road.setState(PortalKeyRoad::State::bound);
        logger().notice(
            QStringLiteral("The desktop's shortcuts portal hands over the media keys %1").arg(m_watch.keys.description()));
        return;
    case Step::idle:
    case Step::bound: return;
    }
}

void PortalKeySource::onActivated(const QDBusObjectPath &session, const QString &id, qulonglong, const QVariantMap &)
{
    if (fromOurSession(session))
        deliver(id, true);
}

void PortalKeySource::onDeactivated(const QDBusObjectPath &session, const QString &id, qulonglong, const QVariantMap &)
{
    if (fromOurSession(session))
        deliver(id, false);
}

// message() is meaningful only during a call from D-Bus, so calledFromDBus is tested first. The
// sender is compared by unique name with the one that answered CreateSession; while that is
// unknown, signals are dropped.
bool PortalKeySource::fromOurSession(const QDBusObjectPath &session) const
{
    return m_step == Step::bound && session.path() == m_sessionPath && calledFromDBus() && !m_portalOwner.isEmpty()
        && message().service() == m_portalOwner;
}

void PortalKeySource::onSessionClosed(const QVariantMap &)
{
    // The session is already gone; with the path cleared, closeSession sends no Close to it.
    m_sessionPath.clear();
    closeSession();
    failed(PortalKeyRoad::State::refused, QStringLiteral("the portal closed the session"));
}

// Ends the attempt but not the run: the watch and callback stay for a later changeWatch. A session
// path already received is kept too, so closeSession can still close that session when binding
// failed.
void PortalKeySource::failed(PortalKeyRoad::State state, const QString &why)
{
    stopListeningForResponse();
    m_step = Step::idle;
    m_road.setState(state);
    logger().notice(QStringLiteral("The media keys come from the compositor's bindings alone, not from the desktop's "
                                   "shortcuts portal: %1")
                        .arg(why));
}

void PortalKeySource::deliver(const QString &id, bool pressed)
{
    const std::optional<MediaKey> key = keyOfShortcut(id);
    if (!key || !m_watch.keys.contains(*key) || !m_callback)
        return;
    Event event{*key, pressed, false, std::nullopt};
    if (pressed) {
        // Only the latest pressed key is remembered. Two presses of volume-up without a release
        // give repeat false, then true; a press of mute in between makes the second one false
        // again.
        event.repeat = m_held == *key;
        m_held = *key;
    } else if (m_held == *key) {
        // The release of a key other than the remembered one leaves m_held as it is, and is still
        // delivered.
        m_held = {};
    }
    m_callback(event);
}

} // namespace orvane
