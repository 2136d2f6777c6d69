/*
 * Runs python-dbusmock's logind template on a private bus and gives it one session, with or
 * without a SetBrightness method. The mock logs the calls it gets to a file in a temporary folder,
 * and brightnessCalls() picks the brightness ones out of it. start() returns an empty string on
 * success and otherwise a reason that a test can use to skip.
 */
#include "Platform/Backlight/tests/LogindMock.h"

#include <QFile>

#include <unistd.h>

namespace orvane::test {

QString LogindMock::start(const QString &sessionId, bool setsBrightness)
{
    if (!DBusMock::isAvailable())
        return QStringLiteral("python3-dbusmock is not installed");
    if (!m_bus.isRunning())
        return QStringLiteral("no private bus");
    m_mock = std::make_unique<DBusMock>(m_bus, QStringLiteral("org.freedesktop.login1"),
                                        QStringLiteral("/org/freedesktop/login1"),
                                        QStringList{QStringLiteral("--template"), QStringLiteral("logind"),
                                                    QStringLiteral("-l"), m_dir.filePath(QStringLiteral("calls.log"))});
    if (!m_mock->isRunning())
        return QStringLiteral("python3-dbusmock's logind did not come up");
    const QDBusMessage added
        = m_mock->control(QStringLiteral("AddSession"),
                          {sessionId, QStringLiteral("seat0"), quint32(::getuid()), QStringLiteral("user"), true});
    if (added.type() == QDBusMessage::ErrorMessage)
        return added.errorMessage();
    // A call to a method the session doesn't have gets an error reply, which is what sends the
    // writer to its fallback.
    if (!setsBrightness)
        return {};
    // The mock runs this Python for each call, with args in the order of the "ssu" signature. For
    // "backlight", "intel_backlight" and 620 it writes "620" to
    // /sys/class/backlight/intel_backlight/brightness.
    const QString code
        = QStringLiteral("open('/sys/class/%s/%s/brightness' % (args[0], args[1]), 'w').write(str(args[2]))");
    // The last argument is the session's object path, taken from the reply to AddSession, so the
    // method lands on the session just added.
    const QDBusMessage method = m_mock->control(QStringLiteral("AddMethod"),
                                                {QStringLiteral("org.freedesktop.login1.Session"),
                                                 QStringLiteral("SetBrightness"), QStringLiteral("ssu"), QString(), code},
                                                added.arguments().value(0).toString());
    return method.type() == QDBusMessage::ErrorMessage ? method.errorMessage() : QString();
}

QStringList LogindMock::brightnessCalls() const
{
    QFile file(m_dir.filePath(QStringLiteral("calls.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // One line per call: <time> SetBrightness "backlight" "intel_backlight" 600
    QStringList out;
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
        // The search text is 15 characters long with its two spaces, hence the 15 below. The
        // sample line above becomes: backlight intel_backlight 600. Lines of other calls, and the
        // empty piece after the last newline, don't match.
        const qsizetype at = line.indexOf(QLatin1String(" SetBrightness "));
        if (at >= 0)
            out << line.mid(at + 15).remove('"');
    }
    return out;
}

} // namespace orvane::test
