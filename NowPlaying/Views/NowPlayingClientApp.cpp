/*
 * Maps a client to its desktop entry, then reads the icon and name from that entry or launches it.
 * The entry file is read again on each icon() or displayName() call, since no text is kept here.
 * Those two look up the parent first, while openApplication() tries the client's own id first and
 * falls back step by step until something could be launched.
 */
#include "NowPlaying/Views/NowPlayingClientApp.h"

#include "Loggable/LogText.h"
#include "Platform/Workspace/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvane::NowPlayingClientApp {

namespace {
const QString genericIcon = QStringLiteral("application-x-executable");
// Entries are small; anything bigger is no entry of ours to read.
constexpr qint64 largestEntry = 256 * 1024;

QString lookupId(const NowPlayingClient &client)
{
    return client.parentId.value_or(client.id);
}

std::optional<QString> entryText(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most the first 262144 bytes are read. A longer file is cut there rather than refused, so
    // a key beyond that point is not seen.
    return QString::fromUtf8(file.read(largestEntry));
}

std::optional<QString> entryValue(const QString &bundleID, const QString &key)
{
    const auto text = entryText(DesktopEntry::locate(bundleID));
    return text ? DesktopEntry::value(*text, key) : std::nullopt;
}

// True means that an entry was found and handed to launch(), not that the app came up;
// openApplication() ends its fallbacks on it. The message needs a %1 for the argument, which is
// escaped before it is logged.
bool open(Workspace &workspace, const QString &bundleID, const QString &message, const QString &argument)
{
    const QString entry = DesktopEntry::locate(bundleID);
    if (entry.isEmpty())
        return false;
    NowPlayingClient::logger().notice(message.arg(LogText::escaped(argument)));
    workspace.launch(AppLocation{entry, QString()});
    return true;
}

std::optional<RunningApplication> runningWithPid(Workspace &workspace, qint32 pid)
{
    // The pid can only be matched by going through the running ids. An app with an empty location
    // is passed over because the location is what the caller launches.
    for (const QString &id : workspace.runningApplications())
        if (const auto app = workspace.runningApplication(id); app && app->pid == pid && !app->location.isEmpty())
            return app;
    return std::nullopt;
}
} // namespace

QIcon icon(const NowPlayingClient &client)
{
    // A missing entry and an entry without the key both become an empty name here, which fails the
    // two tests below and ends at the generic icon.
    const QString name = entryValue(lookupId(client), QStringLiteral("Icon")).value_or(QString());
    if (QDir::isAbsolutePath(name) && QFileInfo(name).isFile())
        return QIcon(name);
    // A name with a slash is a path, not a theme name: an absolute path whose file is gone, or a
    // relative path, goes straight to the generic icon.
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return QIcon::fromTheme(genericIcon);
}

std::optional<QString> displayName(const NowPlayingClient &client)
{
    return entryValue(lookupId(client), QStringLiteral("Name"));
}

void openApplication(const NowPlayingClient &client, Workspace &workspace)
{
    if (open(workspace, client.id, QStringLiteral("Opening app with ID %1"), client.id))
        return;
    if (client.parentId
        && open(workspace, *client.parentId, QStringLiteral("Opening app with parent ID %1"), *client.parentId))
        return;
    if (client.pid) {
        if (const auto app = runningWithPid(workspace, *client.pid)) {
            NowPlayingClient::logger().notice(QStringLiteral("Opening app with PID %1").arg(*client.pid));
            workspace.launch(app->location);
            return;
        }
    }
    NowPlayingClient::logger().error(QStringLiteral("Could not open app"));
}

} // namespace orvane::NowPlayingClientApp
