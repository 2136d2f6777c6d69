/*
 * Starts the app at login by keeping a desktop entry in the autostart folder. The file itself is
 * the only state: status() reads it anew on each call, registerApp() writes it and unregisterApp()
 * removes it. Failures are logged and also returned as text for the user. A program path passes
 * the checks in registerApp() before entry() quotes it into the Exec line.
 */
#include "Platform/LoginItems/LoginItems.h"

#include "Async/ProcessWide.h"
#include "Platform/Files/AtomicWrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace orvane {

namespace {
constinit ProcessWide<LoginItems> g_mainApp([]() -> LoginItems * {
    // The program is left empty, so registerApp() asks for the running app's path only when it is
    // called.
    static XdgAutostart autostart(QString::fromLatin1(AppIdentity::appBundleIdentifier), QString());
    return &autostart;
});

bool hasControlCharacters(const QString &text)
{
    // A line break in the path would end the Exec line and turn the rest into a line of its own.
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// "Hidden=true" in the [Desktop Entry] group, read as the format says
// (first group only, keys exact, value trimmed).
bool saysHidden(const QByteArray &text)
{
    bool inEntry = false;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('['))
            inEntry = line == "[Desktop Entry]";
        else if (inEntry && line.startsWith("Hidden")) {
            // The prefix also matches keys such as HiddenX, so the whole name before the equals
            // sign is compared. The first Hidden key decides.
            const qsizetype eq = line.indexOf('=');
            if (eq > 0 && line.left(eq).trimmed() == "Hidden")
                return line.mid(eq + 1).trimmed() == "true";
        }
    }
    return false;
}
} // namespace

LoginItems &LoginItems::mainApp()
{
    return g_mainApp.get();
}

void LoginItems::setMainApp(LoginItems *items)
{
    g_mainApp.install(items);
}

XdgAutostart::XdgAutostart(QString appId, QString program, QString folder)
    : m_appId(std::move(appId)), m_program(std::move(program)), m_folder(std::move(folder))
{}

QString XdgAutostart::filePath() const
{
    const QString folder = m_folder.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart")
        : m_folder;
    return QDir(folder).filePath(m_appId + QStringLiteral(".desktop"));
}

LoginItems::Status XdgAutostart::status() const
{
    // A file that cannot be opened counts as not registered. The program named in Exec is not
    // compared.
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return Status::notRegistered;
    // A desktop entry is small; a huge file is read only as far as needed.
    return saysHidden(file.read(64 * 1024)) ? Status::notRegistered : Status::enabled;
}

QString XdgAutostart::quotedExec(const QString &program)
{
    QString quoted;
    for (QChar c : program) {
        // These four characters keep a special meaning inside double quotes, so each gets a
        // backslash.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    // Then the escapes of every desktop-entry string: field codes and backslashes.
    quoted.replace(u'%', QStringLiteral("%%"));
    // Must come after the quoting, whose backslashes need doubling too: a dollar sign ends up
    // behind two backslashes, and a backslash in the path becomes four.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return quoted;
}

QByteArray XdgAutostart::entry(const QString &program)
{
    // The path goes in with the only arg() call. A second one could take a "%1" within the path
    // for its own marker.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Orvane\n"
                          "Exec=%1\n"
                          "Icon=com.plovix.Orvane\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(quotedExec(program))
        .toUtf8();
}

// Replaces an entry that is already there. As entry() writes no Hidden key, one that said
// Hidden=true is enabled again.
std::optional<QString> XdgAutostart::registerApp()
{
    const QString program = m_program.isEmpty() ? QCoreApplication::applicationFilePath() : m_program;
    if (!QFileInfo(program).isAbsolute() || hasControlCharacters(program)) {
        logger().error(QStringLiteral("Not adding a login item for the program path %1").arg(program));
        return QCoreApplication::translate("Orvane", "The app's own path cannot be used to start it at login.");
    }
    const QString path = filePath();
    auto fail = [this, &path](const QString &why) -> std::optional<QString> {
        logger().error(QStringLiteral("Could not write %1: %2").arg(path, why));
        // Both values are filled in by one arg() call, so a "%2" in the path stays as it is.
        return QCoreApplication::translate("Orvane", "Could not write %1: %2").arg(path, why);
    };
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QCoreApplication::translate("Orvane", "the folder cannot be made"));
    if (const AtomicWriteResult written = writeFileAtomically(path, entry(program), 0644); !written)
        return fail(written.error);
    return std::nullopt;
}

std::optional<QString> XdgAutostart::unregisterApp()
{
    const QString path = filePath();
    QFile file(path);
    // An entry that is already gone is what the caller wanted, so it counts as success.
    if (!file.exists() || file.remove())
        return std::nullopt;
    logger().error(QStringLiteral("Could not remove %1: %2").arg(path, file.errorString()));
    return QCoreApplication::translate("Orvane", "Could not remove %1: %2").arg(path, file.errorString());
}

} // namespace orvane
