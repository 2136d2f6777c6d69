#pragma once

#include "KeyManager/KeyManager.h"
#include "Loggable/Loggable.h"
#include "NowPlaying/Model/NowPlayingSettings.h"
#include "NowPlaying/Sources/PlayerApp.h"
#include "NowPlaying/Views/NowPlayingViewModel.h"
#include "NowPlaying/Views/NowPlayingViewParts.h"
#include "OrvaneCore/Hideable.h"

#include <QDateTime>
#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace orvane {

class ShortcutService;
class Workspace;

// Posted by the status-bar item and the show-now-playing intent (user info
// "duration": durationUserInfo, when given one).
inline constexpr const char *userClickedMenubarIcon = "userClickedMenubarIcon";

// The app list ("nowPlayingBlacklist" in the mode "nowPlayingIsBlacklist"):
// whether a client may reveal the HUD. Quick Look's preview service never
// may. Each decision is logged.
struct AllowedApps : Loggable<AllowedApps> {
    static inline const QString alwaysExcludedClient = QStringLiteral("com.apple.quicklook.QuickLookUIService");
    static bool allows(const NowPlayingClient &client);
};

// What a model talks to; what is left unset is the app's shared one.
struct NowPlayingServices {
    Clock *clock = nullptr;
    KeyManager *keys = nullptr;
    ShortcutService *shortcuts = nullptr;
    Workspace *workspace = nullptr;
    // The player list for the two settings (players() by default).
    std::function<std::vector<PlayerApp>(bool useScriptablePlayers, ScriptablePlayerApp apps)> players;
    // The wall clock the items' timestamps are read against.
    std::function<QDateTime()> now;
    // A model behind a settings preview: it shows what it is given and runs
    // none of the loops (players, clicks, keys, shortcuts), so it is not one
    // of the live models either.
    bool preview = false;
};

// The state behind one now-playing HUD: the current item merged from the
// players, whether the HUD shows (and expanded), and the rules that reveal
// and hide it. One per now-playing view and screen; every live model is in
// liveModelIDs() and only the first one acts on media keys and the seek
// shortcuts, so a press sends one command however many screens there are; a
// view's own controls (the progress bar among them) act from any model. The
// loops (clicks, volume changes, players, media keys, four shortcuts) run
// from creation until the model goes; main thread only. changed() follows
// every change of the observable state.
class NowPlayingModel : public NowPlayingViewModel, public Hideable, public Loggable<NowPlayingModel> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("NowPlaying"); }
    static MediaKey mediaKeys()
    {
        return MediaKey::playPause | MediaKey::previous | MediaKey::next | MediaKey::rewind | MediaKey::fastForward;
    }
    static constexpr double seekStep = 15.0;

    NowPlayingModel(DisplayID screenID, bool isNotch, NowPlayingServices services = {});
    ~NowPlayingModel() override;

    bool visible() const override { return m_visible; }
    void setVisible(bool visible) override;
    bool showNowPlayingExpanded() const override { return m_showNowPlayingExpanded; }
    void setShowNowPlayingExpanded(bool expanded) override;
    bool isPlaying() const override { return m_isPlaying; }
    const std::optional<NowPlayingItem> &nowPlaying() const override { return m_nowPlaying; }
    // Every store keeps isPlaying in step.
    void setNowPlaying(std::optional<NowPlayingItem> item) override;
    bool isHovering() const override { return m_isHovering; }
    void setIsHovering(bool hovering) override;

    // The position now, in seconds: the item's, plus the time since its
    // timestamp while playing; none without item, timestamp or position.
    std::optional<double> elapsedTime() const override;
    // The share played, 0...1; 0 without a position or a duration and for 0/0.
    double progress() const override;
    // Where commands go: the player of the last active source, else the first.
    const PlayerApp *activePlayer() const;
    std::optional<double> activePlayerPosition() const override;
    void sendToActivePlayer(const PlayerCommand &command) override;
    const std::vector<PlayerApp> &players() const { return m_players; }
    std::optional<PlayerApp::Source> lastActiveSource() const { return m_lastActiveSource; }
    void updateIsPlaying();

    // Shows the HUD for duration (zero hides it) and says so with
    // "nowPlayingIsShown"; every call restarts the timer. A hide that falls
    // due while the reveal shortcut is held is skipped.
    void show(Duration duration) override;
    // show() on the preferred screen only, and unless the playing app is the
    // frontmost one (that rule is off with force or
    // "nowPlayingShowWhenKeyWindowActive").
    void reveal(Duration duration, bool useHideDelay, bool force) override;
    // Moves the active player to seconds, clamped to the item's length, from
    // whichever screen's model it is called on. What a drag on the progress
    // bar calls.
    void seek(double seconds) override;

    QUuid uuid() const { return m_uuid; }
    // The live models, oldest first.
    static const std::vector<QUuid> &liveModelIDs();

private:
    void startLoops();
    Subscription clickLoop();
    Subscription volumeLoop();
    Subscription playersLoop();
    Subscription keyCaptureLoop();
    Subscription revealShortcutLoop();
    Subscription expandedShortcutLoop();
    Subscription seekShortcutLoop(const QString &shortcut, double step);
    void setPlayers(bool useScriptablePlayers, ScriptablePlayerApp apps);
    Subscription itemLoop(const PlayerApp &player, bool useScriptablePlayers);
    void handleNewItem(const std::optional<NowPlayingItem> &item, PlayerApp::Source source);
    void handleMediaKey(const KeyManager::MediaKeyEvent &event);
    KeyManager &keys() const;
    bool isFirstLiveModel() const;
    bool playingAppIsFrontmost() const;

    NowPlayingServices m_services;
    Clock &m_clock;
    const QUuid m_uuid = QUuid::createUuid();

    bool m_visible = false;
    bool m_showNowPlayingExpanded = false;
    bool m_isPlaying = false;
    bool m_isHovering = false;
    std::optional<NowPlayingItem> m_nowPlaying;
    std::optional<Duration> m_keydownTimestamp;
    std::vector<PlayerApp> m_players;
    std::optional<PlayerApp::Source> m_lastActiveSource;

    std::vector<Subscription> m_loops;
    std::vector<Subscription> m_playerTask;
    Subscription m_currentKeyObserverTask;
};

// The models of the views, one per view over services.
NowPlayingModelFactory nowPlayingModels(NowPlayingServices services = {});

} // namespace orvane
