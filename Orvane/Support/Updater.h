#pragma once

#include "Async/Clock.h"
#include "Async/Stream.h"
#include "Loggable/Loggable.h"
#include "Platform/Settings/Key.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

namespace orvane {

// A release the feed announces: its version and the page it is described on.
struct Release {
    QString version;
    QUrl page;
    bool operator==(const Release &) const = default;
};

// The release feed is one JSON object, {"version": "3.8.0", "url": "https://…"};
// a GitHub "latest release" answer ({"tag_name": "v3.8.0", "html_url": …})
// reads the same. None unless both are there and the page is an https address.
std::optional<Release> parseReleaseFeed(const QByteArray &json);

// The outcome of one check.
struct UpdateCheck {
    enum Result {
        upToDate,
        available,
        failed
    } result;
    std::optional<Release> release;
};
// available exactly when the release's version is newer, number by number.
UpdateCheck compareRelease(const QString &currentVersion, const std::optional<Release> &release);

// Whether the updater checks by itself, once a day; default off. Stored in
// the app's settings under the updater's own name.
namespace Keys {
const Key<bool> &automaticallyChecksForUpdates();
}

// The app's updater: it only tells. A check reads the release feed (an
// address set in the build), and when a newer version is out it offers to
// open its release page; it never downloads or runs anything. Without a
// feed it can't check. A check the user starts always answers; automatic
// ones speak only of a newer version.
class UpdaterViewModel : public QObject, public Loggable<UpdaterViewModel> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("Updater"); }
    static constexpr double automaticInterval = 24 * 60 * 60;
    static constexpr double firstAutomaticCheck = 60;

    using Done = std::function<void(std::optional<QByteArray>)>;
    using Fetch = std::function<void(const QUrl &feed, Done done)>;
    // How an outcome reaches the user; userInitiated says who asked.
    using Present = std::function<void(const UpdateCheck &outcome, bool userInitiated)>;

    UpdaterViewModel(std::optional<QUrl> feed, QString currentVersion, Fetch fetch, Present present,
                     Clock &clock = Clock::main(), QObject *parent = nullptr);

    static UpdaterViewModel &shared();
    static void setShared(UpdaterViewModel *updater);

    // False without a feed and while a check runs.
    const Published<bool> &canCheckForUpdates() const { return m_canCheck; }
    void checkForUpdates();
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);

    // The feed set in the build, if it is a valid https address.
    static std::optional<QUrl> configuredFeed();
    // Reads over https with a size cap; nothing on any failure.
    static Fetch networkFetch();
    // A dialog that offers the release page (opened by the desktop).
    static Present dialogs();

private:
    void check(bool userInitiated);
    void scheduleAutomatic(double delay);

    std::optional<QUrl> m_feed;
    QString m_currentVersion;
    Fetch m_fetch;
    Present m_present;
    Clock &m_clock;
    Published<bool> m_canCheck{false};
    ScopedTask m_automatic;
};

} // namespace orvane
