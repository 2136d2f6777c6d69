/*
 * Sends a raw brightness to logind and falls back to the device's file when the bus is not
 * connected or the call returns an error. Both routes run their callbacks with the writer as
 * context object, so destroying the writer drops the answers still due. The session path is worked
 * out once, at construction, so a later change of XDG_SESSION_ID has no effect.
 */
#include "Platform/Backlight/BacklightWriter.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace orvane {

BacklightWriter::BacklightWriter(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_sessionPath(sessionPath(qEnvironmentVariable("XDG_SESSION_ID")))
{}

QString BacklightWriter::busLabel(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return QStringLiteral("_");
    QString out;
    for (int i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        // "c1" stays as it is, "2" becomes "_32" and "a-b" becomes "a_2db". The underscore itself
        // is escaped too, to "_5f", so two different texts can't end up as the same label.
        if (letter || (digit && i > 0))
            out += QLatin1Char(c);
        else
            out += QStringLiteral("_%1").arg(quint8(c), 2, 16, QLatin1Char('0'));
    }
    return out;
}

QString BacklightWriter::sessionPath(const QString &sessionId)
{
    return QStringLiteral("/org/freedesktop/login1/session/")
        + (sessionId.isEmpty() ? QStringLiteral("auto") : busLabel(sessionId));
}

void BacklightWriter::write(const BacklightDevice &device, int raw, Done done)
{
    if (!m_bus.isConnected()) {
        // Queued so that done runs after write() has returned, as it does on the bus route. The
        // lambda holds copies because the caller's device and callback may be gone by then.
        QMetaObject::invokeMethod(
            this, [this, device, raw, done] { writeDirectly(device, raw, done); }, Qt::QueuedConnection);
        return;
    }
    auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), m_sessionPath,
                                               QStringLiteral("org.freedesktop.login1.Session"),
                                               QStringLiteral("SetBrightness"));
    // The cast makes the argument a D-Bus "u"; a plain int would go out as "i" and not match the
    // method's signature.
    call << device.subsystem << device.name << quint32(raw);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, device, raw, done] {
        // Deleted later, since this runs inside the watcher's own signal and the reply is still
        // read from it below.
        watcher->deleteLater();
        const QDBusPendingReply<> reply = *watcher;
        if (!reply.isError()) {
            if (done)
                done(true);
            return;
        }
        // exchange() returns the old flag while setting it, so only the first refusal is logged;
        // the fallback below still runs for each one.
        if (!std::exchange(m_loggedRefusal, true))
            logger().notice(
                QStringLiteral("logind did not set the brightness of %1 (%2); writing it directly where allowed")
                    .arg(device.name, reply.error().message()));
        writeDirectly(device, raw, done);
    });
}

void BacklightWriter::writeDirectly(const BacklightDevice &device, int raw, const Done &done)
{
    const bool ok = device.isWritable() && device.writeDirectly(raw);
    if (!ok && !std::exchange(m_loggedDirectFailure, true))
        logger().error(
            QStringLiteral("Cannot set the brightness of %1: %2 is not writable").arg(device.name, device.path()));
    if (done)
        done(ok);
}

} // namespace orvane
