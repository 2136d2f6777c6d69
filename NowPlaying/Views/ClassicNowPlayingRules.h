#pragma once

#include "Async/Clock.h"
#include "MediaBridge/NowPlayingItem.h"
#include "NowPlaying/Model/NowPlayingSettingTypes.h"
#include "OrvaneCore/Alignment.h"
#include "OrvaneCore/HUDModelTypes.h"
#include "OrvaneCore/Spring.h"
#include "OrvaneCore/WindowPreferences.h"

#include <QObject>

#include <optional>

namespace orvane {

// What the classic now-playing panel decides, as plain functions: whether
// it shows, its largest size and corners, whether its close button shows,
// and which safe-area axis its window ignores.
namespace ClassicNowPlaying {

struct Visibility {
    bool hasItem = false;
    bool visible = false; // the model's
    bool expanded = false;
    bool hovering = false;
    bool isPlaying = false;
    bool editing = false; // the settings window edits now playing
    bool focusFilterAllowed = true;
    bool locked = false;
    LockscreenMode showOnLockscreen = LockscreenMode::whenPlayingMedia;
};
// The model's wish, editing, the expanded state or the pointer resting on
// the panel show it (with an item or while editing) unless the Focus filter
// or the lock screen forbid it; then the lock-screen fallback.
bool shouldShow(const Visibility &in);

struct Geometry {
    double maxWidth = 0;
    double maxHeight = 0;
    double cornerRadius = 0;
};
// Expanded: three quarters of the width setting and 16 window heights,
// corners 20. Compact: the width setting and 2 window heights, corners 80
// for the rounded shape and 20 for the rectangle.
Geometry geometry(double maxWidthSetting, double windowHeightSetting, bool expanded, NowPlayingShape shape);

inline constexpr double compactSpacing = 10;
inline constexpr double panelPadding = 10;
inline constexpr double outerPadding = 16; // the platform's default padding around the panel
inline constexpr double closeButtonSide = 20;
inline constexpr double closeButtonOffset = -5;
inline constexpr double progressHeight = 20;

bool showsCloseButton(bool showCloseButton, bool hovering, bool expanded, bool editing, bool locked,
                      LockscreenMode showOnLockscreen);

// What the panel's layout springs follow: a change of one of these moves
// the panel to its new place and size on that one's spring.
struct PanelState {
    bool expanded = false;
    Alignment displayPosition;
    std::optional<NowPlayingItem> nowPlaying;
    bool visible = false; // the model's
    bool isPlaying = false;
    bool editing = false;
    bool hovering = false;
    bool locked = false;
    bool fixedWidth = false; // a fixed compact width is set
};
// The spring that carries the panel from before to after: expanding or
// collapsing 0.4 s critically damped, also when the app stopped being active
// (the panel's own spring on expanding wins over the slow one the collapse
// asks for, which would crawl for half a minute); what the panel shows (item, model
// visibility, play state, editing, hover, lock, fixed width) and a new
// position 0.5 s critically damped. Any other change (a width or height
// setting, the shape) is taken at once.
std::optional<Spring> layoutSpring(const PanelState &before, const PanelState &after);

// The safe-area axes the window ignores for the panel's position: at the
// top or bottom the horizontal one, at a side the vertical one, else none.
AxisSet ignoredAxes(const Alignment &displayPosition);

} // namespace ClassicNowPlaying

// Whether pointer entry may mark the panel hovered. For a second after the
// panel starts to hide it may not, so the pointer over the panel as it goes
// does not bring it back; when it shows again within that second, entry is
// allowed at once.
class HoverGuard {
public:
    explicit HoverGuard(Clock &clock) : m_clock(clock) {}

    void shouldShowChanged(bool shouldShow);
    bool allowHover() const { return m_allowHover; }

private:
    Clock &m_clock;
    bool m_allowHover = true;
    ScopedTask m_task;
};

} // namespace orvane
