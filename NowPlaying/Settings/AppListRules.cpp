/*
 * Turns typed ids and desktop files into clients, and puts clients in display order. A dropped or
 * chosen URL goes from clientsForUrls to clientForDesktopEntry, which checks the suffix, the
 * content and the derived id in that order; a typed id goes straight to typedClient. Both ways
 * pass through isValidBundleId before a client is made. The functions keep no state, and input
 * they refuse gives an empty optional or is left out of the result.
 */
#include "NowPlaying/Settings/AppListRules.h"

#include "Platform/Files/PlainText.h"
#include "Platform/Files/RegularFile.h"
#include "Platform/Workspace/DesktopEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace orvane::AppListRules {

namespace {
// Entries are small; a bigger file is no entry to read.
constexpr qint64 largestEntry = 256 * 1024;
const QString entrySuffix = QStringLiteral(".desktop");

std::optional<QString> readEntry(const QString &path)
{
    // A dropped name may be a FIFO or a device: only a regular file is read.
    OpenedFile opened = openRegularFile(path, largestEntry);
    if (opened.status != OpenedFile::Status::opened)
        return std::nullopt;
    // The same limit applies to the open and to the read; if either fails, there is no entry.
    ReadFile read = readAtMost(opened.file.get(), largestEntry);
    if (read.status != ReadFile::Status::read)
        return std::nullopt;
    return QString::fromUtf8(read.bytes);
}
} // namespace

std::vector<NowPlayingClient> sorted(const NowPlayingClientSet &clients, const NameOf &name)
{
    // Each name is looked up once and kept beside its client, because the sort may compare the
    // same row many times.
    std::vector<std::pair<QString, NowPlayingClient>> rows;
    rows.reserve(size_t(clients.size()));
    for (const NowPlayingClient &client : clients)
        rows.emplace_back(name(client).value_or(QStringLiteral("unknown")), client);
    // Only the names are compared, by character code: "Zed" comes before "app", since Z is 90 and
    // a is 97.
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<NowPlayingClient> result;
    result.reserve(rows.size());
    for (auto &row : rows)
        result.push_back(std::move(row.second));
    return result;
}

NowPlayingClientSet added(NowPlayingClientSet set, const std::vector<NowPlayingClient> &clients)
{
    for (const NowPlayingClient &client : clients)
        set.insert(client);
    return set;
}

NowPlayingClientSet removed(NowPlayingClientSet set, const NowPlayingClientSet &clients)
{
    return set.subtract(clients);
}

bool isValidBundleId(const QString &id)
{
    // The dots need their own check: a single "." is allowed below, so "a..b" would otherwise
    // pass.
    if (id.isEmpty() || id.contains(QLatin1String("..")))
        return false;
    return isPlainText(id, "._-");
}

std::optional<NowPlayingClient> typedClient(const QString &text)
{
    if (!isValidBundleId(text))
        return std::nullopt;
    return NowPlayingClient(text, text);
}

QStringList applicationFolders()
{
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

QString desktopFileId(const QString &path, const QStringList &folders)
{
    // Made absolute so that it can be compared with the folders. Links aren't resolved, so a
    // linked entry takes its id from where the link is.
    const QString file = QFileInfo(path).absoluteFilePath();
    QString id = QFileInfo(file).fileName();
    for (const QString &folder : folders) {
        // A file outside the folder gives a path that starts with "..", or an absolute one on
        // another drive. Inside /usr/share/applications, kde/foo.desktop becomes "kde-foo.desktop"
        // and ends as "kde-foo". The first folder that holds the file wins, so the order of
        // folders matters.
        const QString relative = QDir(folder).relativeFilePath(file);
        if (!relative.startsWith(QLatin1String("..")) && !QDir::isAbsolutePath(relative)) {
            id = relative;
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            break;
        }
    }
    if (id.endsWith(entrySuffix))
        id.chop(entrySuffix.size());
    return id;
}

std::optional<NowPlayingClient> clientForDesktopEntry(const QString &path, const QStringList &folders)
{
    // Tested before the file is opened, so other files are never read. Case counts: "foo.DESKTOP"
    // is refused.
    if (!path.endsWith(entrySuffix))
        return std::nullopt;
    const auto entry = readEntry(path);
    if (!entry || DesktopEntry::value(*entry, QStringLiteral("Type")) != QStringLiteral("Application"))
        return std::nullopt;
    const QString id = desktopFileId(path, folders);
    // A real entry can still be refused here: "My App.desktop" gives "My App", and a space isn't
    // allowed in an id.
    if (!isValidBundleId(id))
        return std::nullopt;
    return NowPlayingClient(id);
}

std::vector<NowPlayingClient> clientsForUrls(const QList<QUrl> &urls, const QStringList &folders)
{
    std::vector<NowPlayingClient> clients;
    for (const QUrl &url : urls)
        if (url.isLocalFile())
            if (auto client = clientForDesktopEntry(url.toLocalFile(), folders))
                clients.push_back(std::move(*client));
    return clients;
}

} // namespace orvane::AppListRules
