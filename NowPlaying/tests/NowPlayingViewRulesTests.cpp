// The now-playing views' decisions as tables: artwork choice, buttons,
// visibility, widths, geometry, clicks on the notch and the hover guard.
#include "Async/tests/ManualClock.h"
#include "NowPlaying/Views/ClassicNowPlayingRules.h"
#include "NowPlaying/Views/NotchNowPlayingRules.h"
#include "NowPlaying/Views/NowPlayingArtworkRules.h"
#include "NowPlaying/Views/NowPlayingFonts.h"
#include "NowPlaying/Views/NowPlayingMotion.h"
#include "NowPlaying/Views/NowPlayingNotchButtonsView.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <functional>

using namespace orvane;
using Picture = ArtworkRules::Picture;

namespace {
// Builds the least item the rules need. The 4 by 4 red image is a filler, since the tests look at
// whether an image is present and not at its pixels; without withImage the item carries none.
NowPlayingItem item(qint64 id, bool withImage, std::optional<NowPlayingClient> client)
{
    std::optional<MediaImage> image;
    if (withImage) {
        QImage pixels(4, 4, QImage::Format_ARGB32);
        pixels.fill(Qt::red);
        image = MediaImage(pixels);
    }
    NowPlayingItem i = NowPlayingItem::make(id, true, image);
    i.client = std::move(client);
    return i;
}

// The two clients cover both ways of being listed: this one has no parent and can match by its own
// id alone, while the next can also match through its parent's id.
const NowPlayingClient player("org.example.Player", std::nullopt, 42);
const NowPlayingClient inBrowser("org.example.Tab", QString("org.example.Browser"), 7);
} // namespace

// ---- Artwork ----

TEST(ArtworkRules, ListedMatchesIdOrParentIdButNeverThePid)
{
    // Each list holds one entry that differs from the client in what must not matter. The parent
    // entry has pid 999 while the tab has pid 7, and still matches. The last entry shares pid 42
    // and names the player as its own parent, yet doesn't match, because an entry counts by its id
    // alone.
    const NowPlayingClientSet byId{NowPlayingClient("org.example.Player")};
    const NowPlayingClientSet byParent{NowPlayingClient("org.example.Browser", std::nullopt, 999)};
    const NowPlayingClientSet other{NowPlayingClient("org.example.Other", QString("org.example.Player"), 42)};
    EXPECT_TRUE(ArtworkRules::listed(player, byId)) << "an entry without pid lists the app whatever its pid";
    EXPECT_TRUE(ArtworkRules::listed(inBrowser, byParent)) << "an entry naming the parent lists the client";
    EXPECT_FALSE(ArtworkRules::listed(player, other)) << "the entry's own parent and pid play no part";
    EXPECT_FALSE(ArtworkRules::listed(player, {}));
}

// One row of the picture table. The listed flag makes the test build a list that matches the
// item's client; toggle reverses what being listed means.
struct PictureCase {
    const char *what;
    std::optional<NowPlayingItem> item;
    bool listed;
    bool toggle;
    Picture notch;
    Picture cell;
    bool showArtwork;
};

TEST(ArtworkRules, ThePictureFollowsTheListTheToggleTheImageAndTheClient)
{
    // With the toggle off, listed apps lose their artwork; with it on, listed apps are the ones
    // that keep it. An item without a client can't be judged by the list and keeps its artwork.
    // showArtwork answers for the list and toggle alone: an item with no image yet gives true,
    // although the picture falls back to the app icon, or to nothing if there is no client either.
    const std::vector<PictureCase> cases = {
        {"no item", std::nullopt, false, false, Picture::nothing, Picture::nothing, true},
        {"defaults, artwork", item(1, true, player), false, false, Picture::artwork, Picture::artwork, true},
        {"defaults, no artwork yet", item(1, false, player), false, false, Picture::appIcon, Picture::appIcon, true},
        {"listed, toggle off: icon", item(1, true, player), true, false, Picture::appIcon, Picture::appIcon, false},
        {"toggle on, empty list: icon", item(1, true, player), false, true, Picture::appIcon, Picture::appIcon, false},
        {"toggle on, listed: artwork", item(1, true, player), true, true, Picture::artwork, Picture::artwork, true},
        {"toggle on, no client: artwork", item(1, true, std::nullopt), false, true, Picture::artwork, Picture::artwork, true},
        {"neither client nor artwork", item(1, false, std::nullopt), false, false, Picture::nothing, Picture::nothing, true},
        {"client listed by parent", item(1, true, inBrowser), true, false, Picture::appIcon, Picture::appIcon, false},
    };
    for (const PictureCase &c : cases) {
        NowPlayingClientSet list;
        // Uses the parent's id where there is one, so the browser tab is matched through its
        // parent and not by its own id. The fixed id covers items without a client and keeps the
        // expression from reading an empty optional.
        if (c.listed)
            list.insert(NowPlayingClient(c.item && c.item->client ? c.item->client->parentId.value_or(c.item->client->id)
                                                                  : QString("org.example.Player")));
        EXPECT_EQ(ArtworkRules::notchPicture(c.item, list, c.toggle), c.notch) << c.what;
        EXPECT_EQ(ArtworkRules::cellPicture(c.item, list, c.toggle), c.cell) << c.what;
        EXPECT_EQ(ArtworkRules::showArtwork(c.item, list, c.toggle), c.showArtwork) << c.what;
    }
}

TEST(ArtworkRules, TheNotchBoxIsRedrawnForClientIdAndImagePresenceOnly)
{
    const auto identity = [](const NowPlayingItem &i) { return ArtworkRules::notchArtworkIdentity(i); };
    const NowPlayingItem first = item(1, true, player);
    // Built by a second call, so it holds a separate image. The identity must take in whether
    // there is an image but not which one, nor the title or position, or the box would be redrawn
    // as playback advances.
    NowPlayingItem otherPicture = item(1, true, player);
    otherPicture.elapsedTime = 99;
    otherPicture.title = "changed";
    EXPECT_EQ(identity(first), identity(otherPicture)) << "a second picture, a new position: same box";
    EXPECT_NE(identity(item(1, false, player)), identity(first)) << "the artwork arriving replaces the icon";
    EXPECT_NE(identity(item(2, true, player)), identity(first)) << "another item";
    // The pid changes from 42 to 43 and so does the identity. This is stricter than the list match
    // above, where the pid is ignored.
    EXPECT_NE(identity(item(1, true, NowPlayingClient("org.example.Player", std::nullopt, 43))), identity(first))
        << "the client's pid is part of its equality";
    EXPECT_NE(identity(item(1, true, std::nullopt)), identity(first));
    EXPECT_EQ(ArtworkRules::notchArtworkIdentity(std::nullopt), std::nullopt);
}

TEST(ArtworkRules, TheCellShrinksAndIsBadgedWhilePaused)
{
    // One row for each combination of playing and expanded. While playing, the cell has full size
    // in both layouts. Paused, it shrinks to 0.7 when compact and 0.9 when expanded, and the badge
    // appears in the compact layout alone. The icon blur depends on playing and not on the layout.
    struct Case {
        bool playing, expanded;
        double scale;
        bool badge;
        double iconBlur;
    };
    for (const Case &c : {Case{true, false, 1.0, false, 0}, Case{true, true, 1.0, false, 0},
                          Case{false, false, 0.7, true, 1}, Case{false, true, 0.9, false, 1}}) {
        EXPECT_EQ(ArtworkRules::cellScale(c.playing, c.expanded), c.scale) << c.playing << c.expanded;
        EXPECT_EQ(ArtworkRules::showsPauseBadge(c.playing, c.expanded), c.badge) << c.playing << c.expanded;
        EXPECT_EQ(ArtworkRules::iconBlurRadius(c.playing), c.iconBlur);
    }
}

TEST(ArtworkRules, ResizableArtworkRadiusGlowShadowAndBadge)
{
    // The shape matters only while the second argument is false, where rounded gives 30 and
    // rectangle 10. With true, both shapes give 10.
    EXPECT_EQ(ArtworkRules::artworkCornerRadius(NowPlayingShape::rounded, false), 30);
    EXPECT_EQ(ArtworkRules::artworkCornerRadius(NowPlayingShape::rectangle, false), 10);
    EXPECT_EQ(ArtworkRules::artworkCornerRadius(NowPlayingShape::rounded, true), 10);
    EXPECT_EQ(ArtworkRules::artworkCornerRadius(NowPlayingShape::rectangle, true), 10);

    // Shadow and glow exclude each other: without an accent colour there is a shadow of 10 and no
    // glow at all, and both accent modes set the shadow to 0 and give a glow scale instead.
    EXPECT_EQ(ArtworkRules::artworkShadowRadius(BlurMode::noAccentColor), 10);
    EXPECT_EQ(ArtworkRules::glowScale(BlurMode::noAccentColor), std::nullopt);
    EXPECT_EQ(ArtworkRules::artworkShadowRadius(BlurMode::accentColor), 0);
    EXPECT_EQ(ArtworkRules::glowScale(BlurMode::accentColor), 1.1);
    EXPECT_EQ(ArtworkRules::artworkShadowRadius(BlurMode::accentColorFill), 0);
    EXPECT_EQ(ArtworkRules::glowScale(BlurMode::accentColorFill), 10.0);

    // Counts through all eight combinations of the three flags. For example, 5 is binary 101,
    // client and setting without expanded, and gives no badge; 7 alone has all three and gives
    // one.
    for (int bits = 0; bits < 8; ++bits) {
        const bool client = bits & 1, expanded = bits & 2, setting = bits & 4;
        EXPECT_EQ(ArtworkRules::showsAppBadge(client, expanded, setting), client && expanded && setting) << bits;
    }
}

// ---- Buttons ----

TEST(NotchButtons, TheLayoutFollowsTheStoredBitsInOneOrder)
{
    // One row of the layout table. The raw value is the stored bit set: 1 is play/pause, 6 adds up
    // to backward and forward, 24 to the two 15-second jumps, and 31 has all five.
    struct Case {
        quint8 raw;
        bool playing;
        QStringList symbols;
        std::vector<std::pair<double, double>> paddings; // leading, trailing
        double width;
    };
    // Padding depends on the neighbours as well as on the button. Next to play/pause, backward and
    // forward get -2 and move closer; side by side without it they get 2. For 31 the sum is (16+3)
    // + (16-2) + 30 + (16-2) + (16+3) = 96; for 6 it is 18 + 18 = 36.
    const std::vector<Case> cases = {
        {1, false, {"play"}, {{0, 0}}, 30},
        {1, true, {"pause"}, {{0, 0}}, 30},
        {31,
         true,
         {"gobackward.15", "backward", "pause", "forward", "goforward.15"},
         {{0, 3}, {0, -2}, {0, 0}, {-2, 0}, {3, 0}},
         19 + 14 + 30 + 14 + 19},
        {6, true, {"backward", "forward"}, {{0, 2}, {2, 0}}, 36},
        {0, true, {}, {}, 0},
        {24, false, {"gobackward.15", "goforward.15"}, {{0, 3}, {3, 0}}, 38},
    };
    for (const Case &c : cases) {
        const auto row = notchButtonLayout(NotchThemeButton(c.raw), c.playing);
        QStringList symbols;
        std::vector<std::pair<double, double>> paddings;
        for (const NotchButtonSlot &slot : row) {
            symbols << slot.symbol;
            paddings.emplace_back(slot.leading, slot.trailing);
            // The frame excludes the padding, so the width checked below has to add both: frame
            // width plus leading plus trailing, summed over the row.
            EXPECT_EQ(slot.frame, slot.member == NotchThemeButton::playPause ? QSizeF(30, 16) : QSizeF(16, 16));
        }
        EXPECT_EQ(symbols, c.symbols) << int(c.raw);
        EXPECT_EQ(paddings, c.paddings) << int(c.raw);
        EXPECT_EQ(notchButtonsWidth(row), c.width) << int(c.raw);
    }
}

// ---- Notch view ----

TEST(NotchNowPlaying, ContentChoice)
{
    using C = NotchNowPlaying::Content;
    // shouldShow comes first: when it is false nothing is drawn, even with an item or in edit
    // mode. After that an item wins over the placeholder, which needs edit mode and no item.
    struct Case {
        bool hasItem, shouldShow, editMode;
        C content;
    };
    for (const Case &c : {Case{true, true, false, C::row}, Case{true, true, true, C::row},
                          Case{false, true, true, C::placeholder}, Case{false, true, false, C::nothing},
                          Case{true, false, false, C::nothing}, Case{false, false, true, C::nothing}})
        EXPECT_EQ(NotchNowPlaying::contentChoice(c.hasItem, c.shouldShow, c.editMode), c.content)
            << c.hasItem << c.shouldShow << c.editMode;
    // Editing either the now-playing HUD or the notch HUD counts as edit mode; another kind, or no
    // HUD being edited, does not.
    EXPECT_TRUE(NotchNowPlaying::isEditMode(HUDKind::nowPlaying));
    EXPECT_TRUE(NotchNowPlaying::isEditMode(HUDKind::notch));
    EXPECT_FALSE(NotchNowPlaying::isEditMode(HUDKind::volume));
    EXPECT_FALSE(NotchNowPlaying::isEditMode(std::nullopt));
}

TEST(NotchNowPlaying, WidthLimitsForNotchNoNotchAndFixedWidth)
{
    // One row of the width table. An empty optional means that no limit of that sort applies,
    // which is not the same as a limit of zero.
    struct Case {
        const char *what;
        QSizeF notch;
        bool hasNotch;
        std::optional<double> fixed;
        double rowMinimum;
        std::optional<double> rowWidth, textMinimum, textMaximum;
        bool spacer;
    };
    // The notch's width counts and its height does not: the two plain rows differ in height alone
    // and agree. A 194-point notch gives a row minimum of 254, 60 more than the notch, and a text
    // maximum of 294, 100 more. A fixed width replaces both text limits, and a spacer before the
    // buttons takes up the rest.
    const std::vector<Case> cases = {
        {"plain screen", QSizeF(0, 12), false, std::nullopt, 160, std::nullopt, 86.0, 200.0, false},
        {"plain screen, menu-bar height", QSizeF(0, 28), false, std::nullopt, 160, std::nullopt, 86.0, 200.0, false},
        {"notch 194 wide", QSizeF(194, 32), true, std::nullopt, 254, std::nullopt, 180.0, 294.0, false},
        {"fixed width", QSizeF(194, 32), true, 400.0, 254, 400.0, std::nullopt, std::nullopt, true},
        {"fixed width, plain", QSizeF(0, 12), false, 300.0, 160, 300.0, std::nullopt, std::nullopt, true},
    };
    for (const Case &c : cases) {
        const auto limits = NotchNowPlaying::widthLimits(c.notch, c.hasNotch, c.fixed);
        EXPECT_EQ(limits.rowMinimum, c.rowMinimum) << c.what;
        EXPECT_EQ(limits.rowWidth, c.rowWidth) << c.what;
        EXPECT_EQ(limits.textMinimum, c.textMinimum) << c.what;
        EXPECT_EQ(limits.textMaximum, c.textMaximum) << c.what;
        EXPECT_EQ(limits.spacerBeforeButtons, c.spacer) << c.what;
        // The placeholder has the row's minimum, also where a fixed width is set: the fixed 400
        // case still expects 254 here.
        EXPECT_EQ(NotchNowPlaying::placeholderMinimumWidth(c.notch, c.hasNotch), c.rowMinimum) << c.what;
    }
}

TEST(NotchNowPlaying, ShouldShowTruthTable)
{
    using L = LockscreenMode;
    struct Case {
        const char *what;
        NotchNowPlaying::Visibility in;
        bool show;
    };
    // Starts from a default Visibility and changes only what the case names, so the table depends
    // on the defaults: hover on the notch is enabled, the focus filter allows showing, and the
    // lock screen mode is "when playing". Changing a default changes the meaning of rows that
    // don't mention it.
    const auto v = [](auto change) {
        NotchNowPlaying::Visibility in;
        change(in);
        return in;
    };
    // The pointer in the notch and edit mode open the view without an item. The other routes, such
    // as a visible model, a shortcut or hovering the view, need an item to show.
    const std::vector<Case> cases = {
        {"nothing playing, pointer away", v([](auto &) {}), false},
        {"item, model visible", v([](auto &i) { i.hasItem = i.visible = true; }), true},
        {"item, not visible", v([](auto &i) { i.hasItem = true; }), false},
        {"item, expanded by shortcut", v([](auto &i) { i.hasItem = i.showExpanded = true; }), true},
        {"item, hovering the view", v([](auto &i) { i.hasItem = i.isHovering = true; }), true},
        {"visible without item", v([](auto &i) { i.visible = true; }), false},
        {"edit mode without item", v([](auto &i) { i.editMode = true; }), true},
        {"pointer in notch, show on hover", v([](auto &i) { i.mouseInsideNotch = true; }), true},
        {"pointer in notch, hover off", v([](auto &i) { i.mouseInsideNotch = i.notchShowOnHover = false; }), false},
        {"focus filter hides, visible", v([](auto &i) {
             // The focus filter stops what the model would show by itself. The next two cases
             // prove that it doesn't stop the pointer in the notch or edit mode.
             i.hasItem = i.visible = true;
             i.focusFilterAllowed = false;
         }),
         false},
        {"focus filter hides, hovering notch", v([](auto &i) {
             i.focusFilterAllowed = false;
             i.mouseInsideNotch = true;
         }),
         true},
        {"focus filter hides, edit mode still shows", v([](auto &i) {
             i.focusFilterAllowed = false;
             i.editMode = true;
         }),
         true},
        {"locked, never, visible", v([](auto &i) {
             i.hasItem = i.visible = i.systemIsLocked = true;
             i.showOnLockscreen = L::never;
         }),
         false},
        {"locked, never, hover still opens", v([](auto &i) {
             // The lock screen mode "never" holds back the model's own showing, as in the case
             // before, but not a pointer inside the notch.
             i.hasItem = i.systemIsLocked = i.mouseInsideNotch = true;
             i.showOnLockscreen = L::never;
         }),
         true},
        {"locked, automatic, visible", v([](auto &i) {
             i.hasItem = i.visible = i.systemIsLocked = true;
             i.showOnLockscreen = L::automatic;
         }),
         true},
        {"locked, automatic, playing but not visible", v([](auto &i) {
             // Automatic follows the model's visibility and not playback: a playing item whose
             // model is hidden stays hidden.
             i.hasItem = i.isPlaying = i.systemIsLocked = true;
             i.showOnLockscreen = L::automatic;
         }),
         false},
        {"locked, always, paused item", v([](auto &i) {
             i.hasItem = i.systemIsLocked = true;
             i.showOnLockscreen = L::always;
         }),
         true},
        {"locked, always, no item", v([](auto &i) {
             // Always still needs an item here, since the notch row would have nothing to draw.
             // The classic view's table expects the opposite for the same input.
             i.systemIsLocked = true;
             i.showOnLockscreen = L::always;
         }),
         false},
        {"locked, when playing, paused", v([](auto &i) { i.hasItem = i.systemIsLocked = true; }), false},
        {"locked, when playing, playing", v([](auto &i) { i.hasItem = i.systemIsLocked = i.isPlaying = true; }), true},
        {"locked, focus filter hides, when playing, playing", v([](auto &i) {
             // Once the screen is locked the lock screen mode decides, and the focus filter no
             // longer holds back a playing item.
             i.hasItem = i.systemIsLocked = i.isPlaying = true;
             i.focusFilterAllowed = false;
         }),
         true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NotchNowPlaying::shouldShow(c.in), c.show) << c.what;
}

TEST(NotchNowPlaying, ClickHitTestOnTheActiveNotchedScreenInGlobalCoordinates)
{
    // Screen 2 is notched: 1000 wide at x 1920, the notch 200 wide in its
    // top 32 points (global, origin bottom left, y up).
    ScreenInfo plain;
    plain.displayID = 1;
    plain.frame = QRectF(0, 0, 1920, 1080);
    ScreenInfo notched;
    notched.displayID = 2;
    notched.frame = QRectF(1920, 0, 1000, 800);
    // The left strip runs from 1920 to 2320, so the notch starts at 2320. The right strip is not
    // set and has to be derived: the screen ends at 2920, and 2920 - 400 = 2520. The notch between
    // them is 200 wide, and its lower edge is at 800 - 32 = 768.
    notched.auxiliaryTopLeftArea = QRectF(1920, 768, 400, 32);
    const QList<ScreenInfo> screens{plain, notched};

    EXPECT_EQ(NotchNowPlaying::activeNotchAreas(screens, 1), std::nullopt) << "the active screen has no notch";
    EXPECT_EQ(NotchNowPlaying::activeNotchAreas({plain}, 1), std::nullopt);
    EXPECT_EQ(NotchNowPlaying::activeNotchAreas(screens, std::nullopt), std::nullopt);
    const auto areas = NotchNowPlaying::activeNotchAreas(screens, 2);
    ASSERT_TRUE(areas);
    EXPECT_EQ(areas->topRight, QRectF(2520, 768, 400, 32)) << "the right strip mirrors the left one";

    struct Case {
        QPointF at;
        bool on;
    };
    // All edges belong to the notch, so its corners (2320, 768) and (2520, 800) hit while half a
    // point outside misses. The last point, x = 420, would hit if the screen's offset of 1920 were
    // ignored, since the notch spans 400 to 600 in that screen's own coordinates.
    for (const Case &c :
         {Case{{2420, 780}, true}, Case{{2320, 768}, true}, Case{{2520, 800}, true}, Case{{2319.5, 780}, false},
          Case{{2520.5, 780}, false}, Case{{2420, 767.5}, false}, Case{{2420, 800.5}, false}, Case{{420, 780}, false}})
        EXPECT_EQ(NotchNowPlaying::isOnNotch(c.at, *areas), c.on) << c.at.x() << "," << c.at.y();
}

// ---- Classic view ----

TEST(ClassicNowPlaying, ShouldShowTable)
{
    using L = LockscreenMode;
    struct Case {
        const char *what;
        ClassicNowPlaying::Visibility in;
        bool show;
    };
    // As in the notch table, each case changes a default Visibility, so an unlisted field keeps
    // its default: focus filter allowing, lock screen mode "when playing".
    const auto v = [](auto change) {
        ClassicNowPlaying::Visibility in;
        change(in);
        return in;
    };
    const std::vector<Case> cases = {
        {"nothing", v([](auto &) {}), false},
        {"item, visible", v([](auto &i) { i.hasItem = i.visible = true; }), true},
        {"item, hovering after the hide", v([](auto &i) { i.hasItem = i.hovering = true; }), true},
        {"item, expanded", v([](auto &i) { i.hasItem = i.expanded = true; }), true},
        {"editing without item", v([](auto &i) { i.editing = true; }), true},
        {"visible without item", v([](auto &i) { i.visible = true; }), false},
        {"focus filter hides", v([](auto &i) {
             // An item with a visible model is still held back by the focus filter, whereas
             // editing, in the next case, gets past it.
             i.hasItem = i.visible = true;
             i.focusFilterAllowed = false;
         }),
         false},
        {"focus filter, editing", v([](auto &i) {
             i.editing = true;
             i.focusFilterAllowed = false;
         }),
         true},
        {"locked, never", v([](auto &i) {
             // Never beats everything else set here: item, visible model and playback together
             // still don't show the panel on the lock screen.
             i.hasItem = i.visible = i.locked = i.isPlaying = true;
             i.showOnLockscreen = L::never;
         }),
         false},
        {"locked, always, no item", v([](auto &i) {
             // Unlike the notch view, the classic panel shows under "always" even when there is no
             // item.
             i.locked = true;
             i.showOnLockscreen = L::always;
         }),
         true},
        {"locked, when playing, playing", v([](auto &i) { i.hasItem = i.locked = i.isPlaying = true; }), true},
        {"locked, when playing, paused", v([](auto &i) { i.hasItem = i.locked = true; }), false},
        {"locked, when playing, paused but visible", v([](auto &i) { i.hasItem = i.locked = i.visible = true; }), true},
        {"locked, automatic, playing", v([](auto &i) {
             // Automatic looks at the model's visibility, so playing alone is not enough. "When
             // playing" accepts either one: the case before shows a paused item because its model
             // is visible.
             i.hasItem = i.locked = i.isPlaying = true;
             i.showOnLockscreen = L::automatic;
         }),
         false},
        {"locked, automatic, visible", v([](auto &i) {
             i.hasItem = i.locked = i.visible = true;
             i.showOnLockscreen = L::automatic;
         }),
         true},
        {"locked, focus filter hides, always", v([](auto &i) {
             // On the lock screen the mode decides, so a focus filter that would hide the panel
             // elsewhere has no effect.
             i.locked = true;
             i.focusFilterAllowed = false;
             i.showOnLockscreen = L::always;
         }),
         true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClassicNowPlaying::shouldShow(c.in), c.show) << c.what;
}

TEST(ClassicNowPlaying, GeometryCompactExpandedAndRounded)
{
    struct Case {
        bool expanded;
        NowPlayingShape shape;
        double width, height, radius;
    };
    for (const Case &c :
         {Case{false, NowPlayingShape::rectangle, 500, 110, 20}, Case{false, NowPlayingShape::rounded, 500, 110, 80},
          Case{true, NowPlayingShape::rounded, 375, 880, 20}, Case{true, NowPlayingShape::rectangle, 375, 880, 20}}) {
        // Called with width 500 and height 55. Compact keeps the width and doubles the height to
        // 110; expanded gives 375 by 880, three quarters of the width and sixteen times the
        // height. The shape changes the corner radius in the compact layout alone, 80 against 20.
        const auto g = ClassicNowPlaying::geometry(500, 55, c.expanded, c.shape);
        EXPECT_EQ(g.maxWidth, c.width);
        EXPECT_EQ(g.maxHeight, c.height);
        EXPECT_EQ(g.cornerRadius, c.radius);
    }
}

TEST(ClassicNowPlaying, CloseButtonRuleAndAxisMap)
{
    using L = LockscreenMode;
    // The first call is the allowed case, and each call after it changes one condition. On an
    // unlocked screen the mode "never" doesn't matter. On a locked one "always" removes the
    // button, while "automatic" keeps it.
    EXPECT_TRUE(ClassicNowPlaying::showsCloseButton(true, true, false, false, false, L::never));
    EXPECT_FALSE(ClassicNowPlaying::showsCloseButton(false, true, false, false, false, L::never)) << "setting off";
    EXPECT_FALSE(ClassicNowPlaying::showsCloseButton(true, false, false, false, false, L::never)) << "not hovering";
    EXPECT_FALSE(ClassicNowPlaying::showsCloseButton(true, true, true, false, false, L::never)) << "expanded";
    EXPECT_FALSE(ClassicNowPlaying::showsCloseButton(true, true, false, true, false, L::never)) << "editing";
    EXPECT_FALSE(ClassicNowPlaying::showsCloseButton(true, true, false, false, true, L::always)) << "locked";
    EXPECT_TRUE(ClassicNowPlaying::showsCloseButton(true, true, false, false, true, L::automatic)) << "locked, auto";

    // The first flag is the horizontal axis, the second the vertical. A panel at the top or bottom
    // edge ignores horizontal movement and one at a side edge ignores vertical movement; a corner
    // or the quarter position ignores neither.
    const AxisSet horizontal{true, false}, vertical{false, true}, none{};
    EXPECT_EQ(ClassicNowPlaying::ignoredAxes(Alignment::top()), horizontal);
    EXPECT_EQ(ClassicNowPlaying::ignoredAxes(Alignment::bottom()), horizontal);
    EXPECT_EQ(ClassicNowPlaying::ignoredAxes(Alignment::leading()), vertical);
    EXPECT_EQ(ClassicNowPlaying::ignoredAxes(Alignment::trailing()), vertical);
    EXPECT_EQ(ClassicNowPlaying::ignoredAxes(Alignment::oneQuarterCenter()), none);
    EXPECT_EQ(ClassicNowPlaying::ignoredAxes(Alignment::topLeading()), none);
}

// Which spring carries the panel to a new layout, by what changed.
TEST(ClassicNowPlaying, TheLayoutSpringFollowsWhatChanged)
{
    using P = ClassicNowPlaying::PanelState;
    // The state that each case starts from. A case copies it and changes one field, so the spring
    // it gets can be put down to that field.
    const P base{.nowPlaying = NowPlayingItem::make(1, true), .visible = true, .isPlaying = true};
    enum class S {
        none,
        panel,
        half
    };
    struct Case {
        const char *what;
        std::function<void(P &)> change;
        S spring;
    };
    // Expanding takes the panel spring, each other single change takes the half-second spring, and
    // two equal states need no spring at all.
    const std::vector<Case> cases{
        {"nothing", [](P &) {}, S::none},
        {"expanded", [](P &p) { p.expanded = true; }, S::panel},
        {"position", [](P &p) { p.displayPosition = Alignment::bottom(); }, S::half},
        {"another item", [](P &p) { p.nowPlaying = NowPlayingItem::make(2, true); }, S::half},
        {"no item", [](P &p) { p.nowPlaying.reset(); }, S::half},
        {"model hides", [](P &p) { p.visible = false; }, S::half},
        {"paused", [](P &p) { p.isPlaying = false; }, S::half},
        {"editing", [](P &p) { p.editing = true; }, S::half},
        {"hovering", [](P &p) { p.hovering = true; }, S::half},
        {"locked", [](P &p) { p.locked = true; }, S::half},
        {"a fixed width", [](P &p) { p.fixedWidth = true; }, S::half},
    };
    // Springs are told apart by natural frequency, with a small tolerance for floating point.
    // S::half here means merely "not the panel spring"; the last check of the test pins down which
    // spring that is.
    const auto kind = [](const std::optional<Spring> &s) {
        if (!s)
            return S::none;
        return std::abs(s->naturalFrequency() - NowPlayingMotion::panelSpring().naturalFrequency()) < 1e-9 ? S::panel
                                                                                                           : S::half;
    };
    for (const Case &c : cases) {
        P after = base;
        c.change(after);
        EXPECT_EQ(kind(ClassicNowPlaying::layoutSpring(base, after)), c.spring) << c.what;
    }
    // The same change in the other direction must use the panel spring too, so the rule can't look
    // at the new state alone.
    P expanded = base;
    expanded.expanded = true;
    EXPECT_EQ(kind(ClassicNowPlaying::layoutSpring(expanded, base)), S::panel) << "collapsing";
    // The default state differs from base in item, visibility and playback but not in expansion,
    // so this must be the half-second spring itself.
    EXPECT_EQ(halfSecondSpring().naturalFrequency(), ClassicNowPlaying::layoutSpring(base, P{})->naturalFrequency());
}

TEST(ClassicNowPlaying, HoverIsRefusedForASecondAfterThePanelStartsToHide)
{
    // Time moves only through advance(), which makes the one-second limit exact and the test
    // independent of real time. The guard is given the clock, so the clock is declared first and
    // outlives it.
    ManualClock clock;
    HoverGuard guard(clock);
    // Before any change is reported there is no hide to wait for, so hover is allowed.
    EXPECT_TRUE(guard.allowHover());
    guard.shouldShowChanged(true);
    EXPECT_TRUE(guard.allowHover());
    guard.shouldShowChanged(false);
    EXPECT_FALSE(guard.allowHover());
    clock.advance(0.99);
    EXPECT_FALSE(guard.allowHover());
    // The limit itself counts as over: refused at 0.99 s, allowed again at one full second.
    clock.advance(0.01);
    EXPECT_TRUE(guard.allowHover());

    // Shown again within the second: the wait ends and hover is allowed at once.
    guard.shouldShowChanged(false);
    clock.advance(0.5);
    guard.shouldShowChanged(true);
    EXPECT_TRUE(guard.allowHover());
    // Moves past the end of the cancelled wait to prove that it has no late effect.
    clock.advance(1);
    EXPECT_TRUE(guard.allowHover());
    // Hidden twice: the second hide starts its own second.
    guard.shouldShowChanged(false);
    // After both advances 1.2 s have passed since the first hide but 0.6 s since the second, so
    // hover must still be refused. The further 0.4 s completes the second one.
    clock.advance(0.6);
    guard.shouldShowChanged(false);
    clock.advance(0.6);
    EXPECT_FALSE(guard.allowHover());
    clock.advance(0.4);
    EXPECT_TRUE(guard.allowHover());
}

// ---- Text ----

TEST(NowPlayingFonts, ALongLineShrinksTo80PercentThenEnds)
{
    const QFont font = nowPlayingFont(FontRole::body, QFont::Bold);
    const QString text = "A title that is quite long for a small row";
    // Measured with the font in use, and the widths below are fractions of it, so the test doesn't
    // depend on which fonts are installed.
    const double natural = QFontMetricsF(font).horizontalAdvance(text);

    const FittedLine fits = fitLine(text, font, natural + 1, true);
    EXPECT_EQ(fits.text, text);
    EXPECT_EQ(fits.font.pixelSize(), font.pixelSize());

    // 90 percent lies between the 80 percent limit and full size, so a smaller font is enough and
    // the text stays whole.
    const FittedLine shrunk = fitLine(text, font, natural * 0.9, true);
    EXPECT_EQ(shrunk.text, text) << "shrunk instead of cut";
    EXPECT_LT(shrunk.font.pixelSize(), font.pixelSize());
    // Pixel sizes are whole numbers, so the lower bound is cut to an integer the same way;
    // comparing with the unrounded product could fail at the smallest size.
    EXPECT_GE(shrunk.font.pixelSize(), int(font.pixelSize() * minimumTextScale));
    EXPECT_LE(QFontMetricsF(shrunk.font).horizontalAdvance(shrunk.text), natural * 0.9);

    // Half the natural width can't be reached by shrinking to 80 percent, so both steps apply: the
    // font goes to its minimum, and then the text is cut and ends in an ellipsis, U+2026.
    const FittedLine cut = fitLine(text, font, natural * 0.5, true);
    EXPECT_TRUE(cut.text.endsWith(QChar(0x2026))) << qPrintable(cut.text);
    EXPECT_EQ(cut.font.pixelSize(), int(font.pixelSize() * minimumTextScale));

    // The same width as in the shrunk case, but with dynamic sizing off: the font keeps its size
    // and the text gives way instead.
    const FittedLine fixed = fitLine(text, font, natural * 0.9, false);
    EXPECT_TRUE(fixed.text.endsWith(QChar(0x2026))) << "without dynamic sizing cut at once";
    EXPECT_EQ(fixed.font.pixelSize(), font.pixelSize());
}
