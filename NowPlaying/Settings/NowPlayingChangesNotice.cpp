/*
 * Shows a warning with two buttons and opens a download address if the second is chosen. The
 * choice travels as an index into the alert's list of titles, so the order of that list and the
 * test in showNowPlayingChangesNotice must stay in step. Showing and opening both go through
 * replaceable functions, and an empty one stands for the built-in behaviour.
 */
#include "NowPlaying/Settings/NowPlayingChangesNotice.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace orvane {

namespace {
int runMessageBox(const WarningAlert &alert)
{
    QMessageBox box(QMessageBox::Warning, QString(), alert.messageText);
    box.setInformativeText(alert.informativeText);
    std::vector<QAbstractButton *> buttons;
    for (const QString &title : alert.buttons)
        buttons.push_back(box.addButton(title, buttons.empty() ? QMessageBox::AcceptRole : QMessageBox::ActionRole));
    if (!buttons.empty())
        box.setDefaultButton(static_cast<QPushButton *>(buttons.front()));
    box.exec();
    // The platform may arrange buttons by role, so the index comes from this vector, not from the
    // screen. A button that isn't in it, such as the OK that Qt adds to a box without buttons,
    // counts as 0.
    const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return chosen == buttons.end() ? 0 : int(chosen - buttons.begin());
}

AlertRunner &alertRunner()
{
    // Created on first use and returned by reference, so setNoticeRunners can replace it.
    static AlertRunner run;
    return run;
}

UrlOpener &urlOpener()
{
    static UrlOpener open;
    return open;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("NowPlaying", text);
}
} // namespace

QUrl previousReleaseDownloadAddress()
{
    return QUrl(QStringLiteral(ORVANE_PREVIOUS_RELEASE_URL));
}

WarningAlert nowPlayingChangesAlert()
{
    return {tr("IMPORTANT CHANGES"),
            tr("With macOS 15.4, Apple removed some APIs that allow Orvane to get information about all music apps. "
               "This means that the Now Playing feature will now be limited to a few select apps (Apple Music and "
               "Spotify).\n\nI'm very sorry about the required changes, but unfortunately this is currently the only "
               "workaround.\n\nIf you prefer the old behavior and aren't planning to update to macOS 15.4 or higher, "
               "you can redownload the previous Orvane version."),
            {tr("OK"), tr("Download Previous Orvane Version")}};
}

void showNowPlayingChangesNotice()
{
    // A copy, so replacing the runner while the alert is open doesn't destroy the function being
    // run.
    const AlertRunner run = alertRunner() ? alertRunner() : AlertRunner(runMessageBox);
    if (run(nowPlayingChangesAlert()) != 1)
        return;
    const UrlOpener open = urlOpener() ? urlOpener() : UrlOpener([](const QUrl &url) { QDesktopServices::openUrl(url); });
    open(previousReleaseDownloadAddress());
}

// Passing empty functions brings the defaults back.
void setNoticeRunners(AlertRunner run, UrlOpener open)
{
    alertRunner() = std::move(run);
    urlOpener() = std::move(open);
}

} // namespace orvane
