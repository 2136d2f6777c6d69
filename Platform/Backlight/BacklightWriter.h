#pragma once

#include "Loggable/Loggable.h"
#include "Platform/Backlight/BacklightDevice.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>

namespace orvane {

// Sets a sysfs brightness as an unprivileged desktop does: through logind's
// Session.SetBrightness for our own session on the system bus (logind writes
// the file for the active session's user), and where logind is absent or
// refuses, by writing the file itself if it may. The write is asynchronous:
// done(ok) runs later on the main thread, never inside write(), once the
// level is in the file or both ways failed. Each failing way is logged
// once, not on every key press.
class BacklightWriter : public QObject, public Loggable<BacklightWriter> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("Backlight"); }
    using Done = std::function<void(bool ok)>;

    explicit BacklightWriter(QDBusConnection bus = QDBusConnection::systemBus(), QObject *parent = nullptr);

    void write(const BacklightDevice &device, int raw, Done done);

    // logind's object for a session id: the id escaped as a bus path label,
    // or the caller's own session ("auto") when the id is empty.
    static QString sessionPath(const QString &sessionId);
    // A text as one bus path element: letters stay, so do digits after the
    // first place; every other byte becomes _ and two hex digits.
    static QString busLabel(const QString &text);

private:
    void writeDirectly(const BacklightDevice &device, int raw, const Done &done);

    QDBusConnection m_bus;
    QString m_sessionPath;
    bool m_loggedRefusal = false;
    bool m_loggedDirectFailure = false;
};

} // namespace orvane
