#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace orvane {

// A modal alert of the warning style: its texts and its buttons, the first
// being the default one.
struct WarningAlert {
    QString messageText;
    QString informativeText;
    QStringList buttons;
};

// Runs an alert modally and gives the index of the button chosen.
using AlertRunner = std::function<int(const WarningAlert &)>;
// Opens an address in the user's browser.
using UrlOpener = std::function<void(const QUrl &)>;

// The one-time notice of an upgrade past 3.7.0 that now playing is limited
// to a few apps, with a way back to the previous release. "OK" only closes
// it; the second button also opens the previous release's download address.
void showNowPlayingChangesNotice();

// The alert the notice shows.
WarningAlert nowPlayingChangesAlert();
// Where the previous release is downloaded (set when the app is built).
QUrl previousReleaseDownloadAddress();

// How the notice is shown and opens the address: a message box and the
// desktop's browser, unless a test installed others (empty restores them).
void setNoticeRunners(AlertRunner run, UrlOpener open);

} // namespace orvane
