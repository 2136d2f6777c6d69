#pragma once

#include "Async/Clock.h"
#include "MediaBridge/NowPlayingItem.h"
#include "MediaBridge/PlayerCommand.h"

#include <QObject>

#include <optional>

namespace orvane {

// What a now-playing view reads from its model and asks of it: the item,
// whether the HUD shows (and expanded), the pointer over it, the position,
// and the commands for the active player. The views see only this;
// NowPlayingModel is the one the app gives them. changed() follows every
// change of the state read here.
class NowPlayingViewModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool visible() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool showNowPlayingExpanded() const = 0;
    virtual void setShowNowPlayingExpanded(bool expanded) = 0;
    virtual bool isPlaying() const = 0;
    virtual const std::optional<NowPlayingItem> &nowPlaying() const = 0;
    virtual void setNowPlaying(std::optional<NowPlayingItem> item) = 0;
    virtual bool isHovering() const = 0;
    virtual void setIsHovering(bool hovering) = 0;

    // The position now, in seconds; none without item, timestamp or position.
    virtual std::optional<double> elapsedTime() const = 0;
    // The share played, 0...1.
    virtual double progress() const = 0;
    // The active player's own position, when it gives one.
    virtual std::optional<double> activePlayerPosition() const = 0;
    // Sends command to the active player; nothing without one.
    virtual void sendToActivePlayer(const PlayerCommand &command) = 0;
    // Moves the active player to seconds, clamped to the item's length.
    virtual void seek(double seconds) = 0;

    // Shows the HUD for duration (zero hides it).
    virtual void show(Duration duration) = 0;
    // show() on the preferred screen only, and unless the playing app is the
    // frontmost one (that rule is off with force).
    virtual void reveal(Duration duration, bool useHideDelay, bool force) = 0;

signals:
    void changed();
};

} // namespace orvane
