#pragma once

#include "NowPlaying/Model/NowPlayingSettings.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace orvane::AppListRules {

// What the app list shows for a client: its app's name, if any.
using NameOf = std::function<std::optional<QString>(const NowPlayingClient &)>;

// The rows: ascending by name, a client without one under "unknown";
// case-sensitive and independent of the locale. Equal names in no
// particular order.
std::vector<NowPlayingClient> sorted(const NowPlayingClientSet &clients, const NameOf &name);

// The set with clients added (those already in it change nothing), and the
// set without the given clients (those already gone change nothing).
NowPlayingClientSet added(NowPlayingClientSet set, const std::vector<NowPlayingClient> &clients);
NowPlayingClientSet removed(NowPlayingClientSet set, const NowPlayingClientSet &clients);

// A desktop-file id that may name an app: not empty, no "/", no "..", and
// only letters, digits, ".", "_" and "-". The id finds the app's entry on
// disk, so anything that could step out of the applications folders is out.
bool isValidBundleId(const QString &id);
// The client a typed bundle id adds: the text as typed for both id and
// parent id; none for text that is no valid id.
std::optional<NowPlayingClient> typedClient(const QString &text);

// The desktop's applications folders, most important first.
QStringList applicationFolders();
// The desktop-file id of the entry at path: its path inside one of folders
// with "/" turned into "-", else its file name; without ".desktop".
QString desktopFileId(const QString &path, const QStringList &folders);
// The client of a desktop entry file: the entry must be a regular file
// ending in ".desktop" whose [Desktop Entry] group says Type=Application;
// the client is its id, with no pid and no parent. None otherwise.
std::optional<NowPlayingClient> clientForDesktopEntry(const QString &path, const QStringList &folders);
// The clients of a chooser's result or a drop, in order; URLs that are no
// local application entry are skipped.
std::vector<NowPlayingClient> clientsForUrls(const QList<QUrl> &urls, const QStringList &folders);

} // namespace orvane::AppListRules
