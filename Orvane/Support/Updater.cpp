/*
 * Asks a release feed whether a newer version is out and shows the answer. A check starts from the
 * user or from a timer that re-arms itself; both go through check(), which fetches the body,
 * parses it, compares versions and hands the outcome to a presenter. Fetching and presenting are
 * functions given to the constructor; the shared instance gets the network and dialog ones. Both
 * paths share m_canCheck, which admits one check at a time and is true only when there is a feed.
 */
#include "Orvane/Support/Updater.h"

#include "Async/ProcessWide.h"
#include "Orvane/Support/VersionMigrations.h"
#include "OrvaneCore/Bundle.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>

#ifndef ORVANE_RELEASE_FEED_URL
#define ORVANE_RELEASE_FEED_URL ""
#endif

namespace orvane {

namespace {
// In bytes, 262144. It bounds the answer twice: progress beyond it aborts the request, and the
// final read takes no more than this.
constexpr qint64 feedSizeCap = 256 * 1024;

QString text(const char *english)
{
    return QCoreApplication::translate("Orvane", english);
}

bool isVersion(const QString &version)
{
    return !version.isEmpty() && version.size() <= 64 && version.front().isDigit();
}

// The updater is built inside the function, not during static initialization, because its
// constructor arguments read the bundle. It is never deleted.
constinit ProcessWide<UpdaterViewModel> g_shared([]() -> UpdaterViewModel * {
    static UpdaterViewModel *updater
        = new UpdaterViewModel(UpdaterViewModel::configuredFeed(), Bundle::main().shortVersion().value_or(QString()),
                               UpdaterViewModel::networkFetch(), UpdaterViewModel::dialogs());
    return updater;
});
} // namespace

std::optional<Release> parseReleaseFeed(const QByteArray &json)
{
    // Text that is not a JSON object gives an empty object here, so the lookups find nothing and
    // the check below answers with none.
    const QJsonObject feed = QJsonDocument::fromJson(json).object();
    QString version = feed.value(QLatin1String("version")).toString(feed.value(QLatin1String("tag_name")).toString());
    if (version.startsWith(u'v'))
        version.remove(0, 1);
    const QUrl page(feed.value(QLatin1String("url")).toString(feed.value(QLatin1String("html_url")).toString()),
                    QUrl::StrictMode);
    if (!isVersion(version) || !page.isValid() || page.scheme() != u"https" || page.host().isEmpty())
        return std::nullopt;
    return Release{version, page};
}

UpdateCheck compareRelease(const QString &currentVersion, const std::optional<Release> &release)
{
    if (!release)
        return {UpdateCheck::failed, std::nullopt};
    // With 3.9.2 installed, a feed at 3.10.0 is available, since 10 > 9; an equal or older one is
    // upToDate. Both outcomes carry the release, which dialogs() dereferences.
    if (VersionMigrations::compareVersions(release->version, currentVersion) > 0)
        return {UpdateCheck::available, release};
    return {UpdateCheck::upToDate, release};
}

const Key<bool> &Keys::automaticallyChecksForUpdates()
{
    static const Key<bool> key("SUEnableAutomaticChecks", false);
    return key;
}

UpdaterViewModel::UpdaterViewModel(std::optional<QUrl> feed, QString currentVersion, Fetch fetch, Present present,
                                   Clock &clock, QObject *parent)
    : QObject(parent),
      m_feed(std::move(feed)),
      m_currentVersion(std::move(currentVersion)),
      m_fetch(std::move(fetch)),
      m_present(std::move(present)),
      m_clock(clock)
{
    // check() dereferences m_feed without a test of its own, so m_canCheck may only become true
    // when a feed exists.
    m_canCheck = bool(m_feed);
    if (m_feed && automaticallyChecksForUpdates())
        scheduleAutomatic(firstAutomaticCheck);
}

UpdaterViewModel &UpdaterViewModel::shared()
{
    return g_shared.get();
}

void UpdaterViewModel::setShared(UpdaterViewModel *updater)
{
    g_shared.install(updater);
}

bool UpdaterViewModel::automaticallyChecksForUpdates() const
{
    return Keys::automaticallyChecksForUpdates().get();
}

// Switching on starts over with the 60-second delay, even if a daily check was already pending.
// Switching off, or on without a feed, drops the pending task.
void UpdaterViewModel::setAutomaticallyChecksForUpdates(bool on)
{
    Keys::automaticallyChecksForUpdates().set(on);
    if (on && m_feed)
        scheduleAutomatic(firstAutomaticCheck);
    else
        m_automatic = {};
}

void UpdaterViewModel::checkForUpdates()
{
    if (m_canCheck.get())
        check(true);
}

// Re-arms itself after each turn, whether or not it checked. If a check is still under way when
// the timer fires, that turn is skipped, not queued, and the next comes 24 hours later.
void UpdaterViewModel::scheduleAutomatic(double delay)
{
    m_automatic = m_clock.schedule(seconds(delay), this, [this] {
        if (m_canCheck.get())
            check(false);
        scheduleAutomatic(automaticInterval);
    });
}

void UpdaterViewModel::check(bool userInitiated)
{
    // Cleared before the fetch starts: a fetch may answer at once, and clearing it afterwards
    // would then leave checks blocked for good.
    m_canCheck = false;
    logger().notice(QStringLiteral("Checking %1 for a version newer than %2").arg(m_feed->toString(), m_currentVersion));
    // The answer can arrive after the updater is gone; the guard then drops it.
    QPointer<UpdaterViewModel> self(this);
    m_fetch(*m_feed, [self, userInitiated](std::optional<QByteArray> body) {
        if (!self)
            return;
        const UpdateCheck outcome = compareRelease(self->m_currentVersion, body ? parseReleaseFeed(*body) : std::nullopt);
        if (outcome.result == UpdateCheck::failed)
            self->logger().error(QStringLiteral("The release feed could not be read"));
        self->m_canCheck = true;
        if (self->m_present && (userInitiated || outcome.result == UpdateCheck::available))
            self->m_present(outcome, userInitiated);
    });
}

std::optional<QUrl> UpdaterViewModel::configuredFeed()
{
    const QUrl feed(QString::fromUtf8(ORVANE_RELEASE_FEED_URL), QUrl::StrictMode);
    if (!feed.isValid() || feed.scheme() != u"https" || feed.host().isEmpty())
        return std::nullopt;
    return feed;
}

UpdaterViewModel::Fetch UpdaterViewModel::networkFetch()
{
    return [](const QUrl &feed, Done done) {
        // One manager serves all fetches. It is made on the first one and owned by the application
        // object, which must exist by then.
        static QNetworkAccessManager *network = new QNetworkAccessManager(qApp);
        QNetworkRequest request(feed);
        request.setTransferTimeout(30000);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = network->get(request);
        // abort() also ends in finished, with an error set, so an oversized answer reaches done as
        // nothing through the handler below.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (received > feedSizeCap)
                reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
            reply->deleteLater();
            if (reply->error() != QNetworkReply::NoError) {
                done(std::nullopt);
                return;
            }
            done(reply->read(feedSizeCap));
        });
    };
}

UpdaterViewModel::Present UpdaterViewModel::dialogs()
{
    return [](const UpdateCheck &outcome, bool) {
        auto *box = new QMessageBox;
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName(QStringLiteral("updateCheck"));
        box->setWindowTitle(QStringLiteral("Orvane"));
        switch (outcome.result) {
        case UpdateCheck::available: {
            box->setIcon(QMessageBox::Information);
            box->setText(text("Orvane %1 is available.").arg(outcome.release->version));
            box->setInformativeText(text("You have %1. The release page tells what is new and how to install it.")
                                        .arg(Bundle::main().shortVersion().value_or(QString())));
            QPushButton *open = box->addButton(text("Open Release Page"), QMessageBox::AcceptRole);
            box->addButton(text("Later"), QMessageBox::RejectRole);
            // The page is copied because the click can come after the outcome is gone.
            QObject::connect(open, &QPushButton::clicked,
                             [page = outcome.release->page] { QDesktopServices::openUrl(page); });
            break;
        }
        case UpdateCheck::upToDate:
            box->setIcon(QMessageBox::Information);
            box->setText(text("You're up to date!"));
            box->setInformativeText(text("Orvane %1 is the newest version.").arg(outcome.release->version));
            break;
        case UpdateCheck::failed:
            box->setIcon(QMessageBox::Warning);
            box->setText(text("The update check failed."));
            box->setInformativeText(text("The release feed could not be read. Try again later."));
            break;
        }
        box->show();
    };
}

} // namespace orvane
