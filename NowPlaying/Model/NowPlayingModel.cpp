/*
 * Keeps the now-playing state for one screen: the current item, whether the HUD shows and when it
 * hides again. Subscriptions react to menu bar clicks, volume changes, players, media keys and
 * shortcuts. A stream's first item is only stored; later ones go through handleNewItem(), which
 * may call reveal(), and that ends in show(), where the hide is scheduled. Several models can hear
 * the same key or shortcut, so the first live one alone sends the player commands that these
 * trigger.
 */
#include "NowPlaying/Model/NowPlayingModel.h"

#include "Loggable/LogText.h"
#include "OrvaneCore/NotificationNames.h"
#include "Platform/NotificationCenter/NotificationCenter.h"
#include "Platform/Shortcuts/ShortcutService.h"
#include "Platform/Workspace/Workspace.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {
// Held longer than this, the reveal shortcut shows the HUD only while held.
constexpr Duration holdThreshold = std::chrono::milliseconds(500);
// The old track was left before this share of it had played: a manual change.
constexpr double manualChangeProgress = 0.95;

// Ids of the models that are not previews, in order of construction; the front one acts for all of
// them.
std::vector<QUuid> &liveModels()
{
    static std::vector<QUuid> ids;
    return ids;
}

// A duration of zero announces that the HUD has gone.
void postIsShown(Duration duration)
{
    NowPlayingModel::logger().notice(QStringLiteral("Now playing is shown for %1 s").arg(toSeconds(duration)));
    NotificationCenter::defaultCenter().post(QString::fromLatin1(nowPlayingIsShown),
                                             {{QStringLiteral("duration"), durationUserInfo(duration)}});
}

// Only the id counts: two missing items are the same track, a missing and a present one are not.
bool isSameTrack(const std::optional<NowPlayingItem> &a, const std::optional<NowPlayingItem> &b)
{
    return (!a && !b) || (a && b && a->id == b->id);
}

// None, paused and playing are three states.
int playState(const std::optional<NowPlayingItem> &item)
{
    return item ? (item->isPlaying ? 2 : 1) : 0;
}

// Fills in just what the caller left unset, so the model can use these five without checking. An
// unset keys stays unset here, as keys() settles that on demand.
NowPlayingServices withDefaults(NowPlayingServices services)
{
    if (!services.clock)
        services.clock = &Clock::main();
    if (!services.shortcuts)
        services.shortcuts = &ShortcutService::shared();
    if (!services.workspace)
        services.workspace = &Workspace::shared();
    if (!services.players)
        services.players = [](bool useScriptablePlayers, ScriptablePlayerApp apps) {
            return orvane::players(useScriptablePlayers, apps);
        };
    if (!services.now)
        services.now = [] { return QDateTime::currentDateTimeUtc(); };
    return services;
}

template <class A, class B>
Stream<std::pair<A, B>> settingsPair(const Key<A> &a, const Key<B> &b)
{
    return combineLatest(a.values(), b.values());
}
} // namespace

bool AllowedApps::allows(const NowPlayingClient &client)
{
    // Comes before the list, so an entry for this client cannot let it through.
    if (client.id == alwaysExcludedClient)
        return false;
    const auto list = Keys::nowPlayingBlacklist().get();
    const bool found
        = std::any_of(list.begin(), list.end(), [&](const NowPlayingClient &entry) { return client.matches(entry.id); });
    // The mode turns the list's meaning round: with allow only listed apps pass, otherwise only
    // unlisted ones do. An empty list therefore refuses everyone in the first case and nobody in
    // the second.
    const bool allowed = Keys::nowPlayingIsBlacklist().get() == BlackWhiteList::allow ? found : !found;
    logger().info(
        QStringLiteral("%1 is %2")
            .arg(LogText::escaped(client.id), allowed ? QStringLiteral("Allowed") : QStringLiteral("Not allowed")));
    return allowed;
}

// The base class is built before the members, so withDefaults() has not run yet and the clock's
// fallback is repeated for it. m_clock is bound to what m_services holds, so m_services has to be
// declared before it in the class.
NowPlayingModel::NowPlayingModel(DisplayID screenID, bool isNotch, NowPlayingServices services)
    : Hideable(screenID, isNotch, services.clock ? *services.clock : Clock::main()),
      m_services(withDefaults(std::move(services))),
      m_clock(*m_services.clock)
{
    // A preview is not registered either, so it can never be the first live model.
    if (m_services.preview)
        return;
    logger().notice(QStringLiteral("Enabling now playing service"));
    liveModels().push_back(m_uuid);
    startLoops();
}

NowPlayingModel::~NowPlayingModel()
{
    // When the front model goes, the next oldest takes over the keys and seeks. For a preview
    // nothing is found and nothing erased.
    auto &ids = liveModels();
    ids.erase(std::remove(ids.begin(), ids.end(), m_uuid), ids.end());
}

const std::vector<QUuid> &NowPlayingModel::liveModelIDs()
{
    return liveModels();
}

void NowPlayingModel::setVisible(bool visible)
{
    m_visible = visible;
    emit changed();
}

void NowPlayingModel::setShowNowPlayingExpanded(bool expanded)
{
    m_showNowPlayingExpanded = expanded;
    emit changed();
}

void NowPlayingModel::setNowPlaying(std::optional<NowPlayingItem> item)
{
    m_nowPlaying = std::move(item);
    updateIsPlaying();
}

void NowPlayingModel::setIsHovering(bool hovering)
{
    m_isHovering = hovering;
    emit changed();
}

// m_isPlaying is derived from the item, so this has to run after each change of m_nowPlaying. No
// item counts as not playing.
void NowPlayingModel::updateIsPlaying()
{
    m_isPlaying = m_nowPlaying && m_nowPlaying->isPlaying;
    emit changed();
}

// While playing, the time is carried forward from the item's timestamp: 30 s noted 2.5 s ago gives
// 32.5. While paused the noted value stands. Nothing is returned if the item, its timestamp or its
// elapsed time is missing.
std::optional<double> NowPlayingModel::elapsedTime() const
{
    if (!m_nowPlaying || !m_nowPlaying->timestamp || !m_nowPlaying->elapsedTime)
        return std::nullopt;
    if (!m_isPlaying)
        return m_nowPlaying->elapsedTime;
    return *m_nowPlaying->elapsedTime + double(m_nowPlaying->timestamp->msecsTo(m_services.now())) / 1000.0;
}

// The share played, from 0 to 1, with unknown times counting as 0: 90 s of 200 give 0.45, and 210
// of 200 are capped at 1. A positive time over a zero duration is infinite and ends at 1 as well.
double NowPlayingModel::progress() const
{
    const auto elapsed = elapsedTime();
    if (!elapsed || !m_nowPlaying || !m_nowPlaying->duration)
        return 0;
    const double q = *elapsed / *m_nowPlaying->duration;
    // 0/0 is NaN, and NaN is no share of anything.
    if (std::isnan(q) || q <= 0)
        return 0;
    return std::min(q, 1.0);
}

// The player whose source delivered last, or the first one if none matches; null when there are no
// players. The pointer leads into m_players and is stale once setPlayers() replaces that list.
const PlayerApp *NowPlayingModel::activePlayer() const
{
    if (m_players.empty())
        return nullptr;
    if (m_lastActiveSource)
        for (const PlayerApp &player : m_players)
            if (player.source == *m_lastActiveSource)
                return &player;
    return &m_players.front();
}

void NowPlayingModel::show(Duration duration)
{
    // A hide still pending from an earlier call would cut the new showing short.
    hideTask.cancel();
    if (duration == Duration::zero()) {
        setVisible(false);
        postIsShown(Duration::zero());
        return;
    }
    setVisible(true);
    postIsShown(duration);
    QPointer<NowPlayingModel> self(this);
    hideTask = m_clock.schedule(duration, [self] {
        // The reveal key is still down, so the HUD stays; revealShortcutLoop() hides it on release
        // after a long hold.
        if (self && self->m_keydownTimestamp)
            return;
        if (self)
            self->setVisible(false);
        postIsShown(Duration::zero());
    });
}

// The polite way to show: it does nothing on a screen that is not preferred, nor, unless forced or
// allowed by the setting, while the playing app is in front. With useHideDelay the duration is
// ignored, which is why callers can pass zero without hiding the HUD.
void NowPlayingModel::reveal(Duration duration, bool useHideDelay, bool force)
{
    if (!isPreferredScreen())
        return;
    if (!force && !Keys::nowPlayingShowWhenKeyWindowActive().get() && playingAppIsFrontmost())
        return;
    show(useHideDelay ? nowPlayingHideDelay() : duration);
}

bool NowPlayingModel::playingAppIsFrontmost() const
{
    // Whatever is unknown here counts as not in front, so a missing app or client does not hold
    // back a reveal.
    const auto frontmost = m_services.workspace->frontmostApplication();
    if (!frontmost || frontmost->bundleIdentifier.isEmpty() || !m_nowPlaying || !m_nowPlaying->client)
        return false;
    return m_nowPlaying->client->matches(frontmost->bundleIdentifier);
}

std::optional<double> NowPlayingModel::activePlayerPosition() const
{
    if (const PlayerApp *player = activePlayer(); player && player->handler)
        return player->handler->playerPosition();
    return std::nullopt;
}

void NowPlayingModel::sendToActivePlayer(const PlayerCommand &command)
{
    if (const PlayerApp *player = activePlayer(); player && player->handler)
        player->handler->send(command);
}

void NowPlayingModel::seek(double seconds)
{
    const PlayerApp *player = activePlayer();
    if (!player || !std::isfinite(seconds))
        return;
    // Keeps the target within the track: -10 becomes 0, and 210 in a track of 200 s becomes 200.
    // An unknown or infinite duration sets no upper limit, and a negative one is treated as 0 so
    // that the target cannot drop below 0.
    double target = std::max(seconds, 0.0);
    if (m_nowPlaying && m_nowPlaying->duration && std::isfinite(*m_nowPlaying->duration))
        target = std::min(target, std::max(*m_nowPlaying->duration, 0.0));
    logger().notice(QStringLiteral("Setting time to %1").arg(target, 0, 'f', 6));
    player->handler->send(PlayerCommand::setTime(target));
}

KeyManager &NowPlayingModel::keys() const
{
    // The app's own is made only when keys are taken: it owns the key grabs.
    return m_services.keys ? *m_services.keys : KeyManager::shared();
}

bool NowPlayingModel::isFirstLiveModel() const
{
    return !liveModels().empty() && liveModels().front() == m_uuid;
}

// ---- The loops ----

void NowPlayingModel::startLoops()
{
    m_loops.push_back(clickLoop());
    m_loops.push_back(volumeLoop());
    m_loops.push_back(playersLoop());
    m_loops.push_back(keyCaptureLoop());
    m_loops.push_back(revealShortcutLoop());
    m_loops.push_back(expandedShortcutLoop());
    m_loops.push_back(seekShortcutLoop(NowPlayingShortcut::plus15Seconds, seekStep));
    m_loops.push_back(seekShortcutLoop(NowPlayingShortcut::minus15Seconds, -seekStep));
}

Subscription NowPlayingModel::clickLoop()
{
    const auto clicks = NotificationCenter::stream(QString::fromLatin1(userClickedMenubarIcon), [](const Notification &n) {
        return durationFromUserInfo(n.userInfo.value(QStringLiteral("duration")));
    });
    return clicks.subscribe([this](const std::optional<Duration> &duration) {
        if (!isPreferredScreen())
            return;
        // A click toggles: zero hides a visible HUD, and a hidden one shows for the notification's
        // duration or, if it carries none, the usual hide delay.
        show(m_visible ? Duration::zero() : duration.value_or(nowPlayingHideDelay()));
    });
}

Subscription NowPlayingModel::volumeLoop()
{
    return NotificationCenter::defaultCenter()
        .notifications(QString::fromLatin1(volumeDidChange))
        .subscribe([this](const Notification &) {
            // Read at each event, so a change of the setting needs no new subscription.
            if (Keys::nowPlayingShowOnVolumeChange().get() && isPreferredScreen())
                show(nowPlayingHideDelay());
        });
}

Subscription NowPlayingModel::playersLoop()
{
    return settingsPair(Keys::nowPlayingScriptingBridgeApp(), Keys::nowPlayingUseScriptingBridge())
        .subscribe([this](const std::pair<ScriptablePlayerApp, bool> &pair) { setPlayers(pair.second, pair.first); });
}

void NowPlayingModel::setPlayers(bool useScriptablePlayers, ScriptablePlayerApp apps)
{
    // The old streams end (their connections close) before the new ones start.
    m_playerTask.clear();
    // The current item is not cleared here; it stays until one of the new streams delivers.
    m_players = m_services.players(useScriptablePlayers, apps);
    for (const PlayerApp &player : m_players)
        m_playerTask.push_back(itemLoop(player, useScriptablePlayers));
}

Subscription NowPlayingModel::itemLoop(const PlayerApp &player, bool useScriptablePlayers)
{
    // The app list applies to the system-wide source only.
    const auto passes = [useScriptablePlayers](const std::optional<NowPlayingItem> &item) {
        // Without an item or a client there is no app to check, so these pass, and the end of
        // playback still gets through. An item that is refused is dropped, leaving the previous
        // one in place.
        return useScriptablePlayers || !item || !item->client || AllowedApps::allows(*item->client);
    };
    const PlayerApp::Source source = player.source;
    m_lastActiveSource = source;
    // Shared, because the callback needs the flag after this function has returned.
    auto first = std::make_shared<bool>(true);
    return player.stream.filter(passes).subscribe([this, source, first](const std::optional<NowPlayingItem> &item) {
        // The first item tells what was already playing and is no change, so it is stored without
        // revealing the HUD. The exchange reads the flag and clears it in one step.
        if (std::exchange(*first, false)) {
            m_lastActiveSource = source;
            setNowPlaying(item);
            return;
        }
        handleNewItem(item, source);
    });
}

void NowPlayingModel::handleNewItem(const std::optional<NowPlayingItem> &item, PlayerApp::Source source)
{
    // These three compare with the old item, so they must be taken before setNowPlaying();
    // afterwards progress() would speak of the new track.
    const bool sameTrack = isSameTrack(m_nowPlaying, item);
    const double before = progress();
    const bool playChanged = playState(m_nowPlaying) != playState(item);
    m_lastActiveSource = source;
    setNowPlaying(item);
    const auto revealNow = [this] { reveal(Duration::zero(), true, false); };
    // m_isPlaying already describes the new item here. Losing a playing item goes from state 2 to
    // 0 and so follows the pause setting.
    if (playChanged) {
        if (Keys::nowPlayingShowOnPlay().get() && m_isPlaying)
            revealNow();
        else if (Keys::nowPlayingShowOnPause().get() && !m_isPlaying)
            revealNow();
    }
    if (sameTrack)
        return;
    switch (Keys::nowPlayingShowOnChange().get()) {
    case MediaChangeBehavior::disabled: break;
    case MediaChangeBehavior::manually:
        // Leaving at 100 s of 200 gives 0.5 and reveals the HUD; at 196 s it is 0.98, which passes
        // for a track that ran to its end. Without a known duration the share is 0 and the change
        // counts as manual.
        if (before < manualChangeProgress)
            revealNow();
        break;
    case MediaChangeBehavior::always: revealNow(); break;
    }
}

Subscription NowPlayingModel::keyCaptureLoop()
{
    return settingsPair(Keys::nowPlayingCaptureKeys(), Keys::nowPlayingUseScriptingBridge())
        .subscribe([this](const std::pair<bool, bool> &pair) {
            // Cancelled first, so switching either setting off stops the capture and a repeated
            // pair does not leave two observers.
            m_currentKeyObserverTask.cancel();
            if (pair.first && pair.second)
                m_currentKeyObserverTask
                    = keys().events(mediaKeys()).subscribe([this](const KeyManager::MediaKeyEvent &event) {
                          handleMediaKey(event);
                      });
        });
}

void NowPlayingModel::handleMediaKey(const KeyManager::MediaKeyEvent &event)
{
    if (!isFirstLiveModel() || !event.pressed)
        return;
    const bool down = *event.pressed;
    std::optional<PlayerCommand> command;
    // Play/pause acts on the press and the track keys on the release, so one full keystroke sends
    // one command.
    if (event.key == MediaKey::playPause && down)
        command = PlayerCommand::playPause();
    else if ((event.key == MediaKey::previous || event.key == MediaKey::rewind) && !down)
        command = PlayerCommand::previousTrack();
    else if ((event.key == MediaKey::next || event.key == MediaKey::fastForward) && !down)
        command = PlayerCommand::nextTrack();
    if (const PlayerApp *player = activePlayer(); command && player)
        player->handler->send(*command);
}

Subscription NowPlayingModel::revealShortcutLoop()
{
    return m_services.shortcuts->events(NowPlayingShortcut::show).subscribe([this](ShortcutEvent event) {
        if (event == ShortcutEvent::keyDown) {
            // Set before show(), as the hide scheduled there checks it to see whether the key is
            // still down.
            m_keydownTimestamp = m_clock.now();
            if (m_visible)
                show(Duration::zero());
            else if (isPreferredScreen())
                show(nowPlayingHideDelay());
            return;
        }
        // Released after 700 ms, the key hides the HUD at once; after a tap of 200 ms the HUD
        // stays for its usual delay. A release with no press before it does not count as held.
        const bool held = m_keydownTimestamp && m_clock.now() - *m_keydownTimestamp > holdThreshold;
        // Has to be cleared on each release, or later scheduled hides would be skipped.
        m_keydownTimestamp.reset();
        if (held && m_visible)
            show(Duration::zero());
    });
}

Subscription NowPlayingModel::expandedShortcutLoop()
{
    return m_services.shortcuts->events(NowPlayingShortcut::showExpanded).subscribe([this](ShortcutEvent event) {
        if (event != ShortcutEvent::keyDown || !isPreferredScreen())
            return;
        if (m_visible)
            show(Duration::zero());
        else
            reveal(Duration::zero(), true, true);
        // Flips whether the press showed or hid the HUD: from hidden and not expanded, one press
        // shows it expanded, and a second while it is still up hides it and clears the flag.
        setShowNowPlayingExpanded(!m_showNowPlayingExpanded);
    });
}

Subscription NowPlayingModel::seekShortcutLoop(const QString &shortcut, double step)
{
    return m_services.shortcuts->events(shortcut).subscribe([this, step](ShortcutEvent event) {
        // Every model hears the shortcut; one seek is enough.
        if (event != ShortcutEvent::keyDown || !isFirstLiveModel())
            return;
        // With no known position there is nothing to step from. A step past either end is left to
        // seek() to limit.
        if (const auto elapsed = elapsedTime())
            seek(*elapsed + step);
    });
}

NowPlayingModelFactory nowPlayingModels(NowPlayingServices services)
{
    return [services = std::move(services)](DisplayID screenID, bool isNotch) {
        // services is copied for each model, not moved, so the factory can be called again; the
        // models then share the objects it points to.
        return std::make_unique<NowPlayingModel>(screenID, isNotch, services);
    };
}

} // namespace orvane
