#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace orvane::DesktopEntry {

// The keys of the entry's [Desktop Entry] group, values unescaped. Localized
// keys ("Name[de]") stay keys of their own.
std::map<QString, QString> mainGroup(const QString &entryText);
std::optional<QString> value(const QString &entryText, const QString &key);

// The argument vector of a desktop entry's Exec key, unescaped and unquoted as
// the desktop entry format says. The app is started with no files or URLs, so
// their field codes and %i drop out; %c becomes the entry's Name and %k the
// entry's path. None when there is no usable Exec.
std::optional<QStringList> execArguments(const QString &entryText, const QString &entryPath);

// The entry "<bundleID>.desktop" in the applications folders, or empty.
QString locate(const QString &bundleID);

} // namespace orvane::DesktopEntry
