// What the now-playing settings pages decide, as tables: player names, bit
// edits, the slider grid, the options in their shown order, the placement
// lock and the scaling reset.
#include "NowPlaying/Settings/NowPlayingSettingsRules.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;
namespace Rules = NowPlayingSettingsRules;

TEST(NowPlayingSettingsRules, ThePlayerSetIsNamedOnlyForOneTwoAndThree)
{
    // The name goes by the whole raw value, not bit by bit: 7 contains both players' bits but gets
    // an empty name, as do 4 and -1.
    const std::vector<std::pair<int, QString>> names = {
        {1, "Apple Music"}, {2, "Spotify"}, {3, "Apple Music, Spotify"}, {0, ""}, {4, ""}, {7, ""}, {-1, ""},
    };
    for (const auto &[raw, name] : names)
        EXPECT_EQ(Rules::displayName(ScriptablePlayerApp(raw)), name) << raw;
    // The whole sentence is compared once, for the empty set. The name is put in as it is, so an
    // empty one leaves two spaces after "mapped to".
    EXPECT_EQ(Rules::captureCaption(ScriptablePlayerApp(0)),
              "When enabled, Orvane will make sure the keyboard shortcuts for media are always mapped to  instead of "
              "the current playing app. Does not work with system-wide source.");
    EXPECT_TRUE(Rules::captureCaption(ScriptablePlayerApp::spotify).contains("mapped to Spotify instead"));
}

// The Music app has no Linux form: its switch says so, and the capture
// caption names only what the keys can reach.
TEST(NowPlayingSettingsRules, TheMusicAppIsNotAvailableHereAndTheCaptionLeavesItOut)
{
    EXPECT_FALSE(Rules::availableHere(ScriptablePlayerApp::appleMusic));
    EXPECT_TRUE(Rules::availableHere(ScriptablePlayerApp::spotify));
    EXPECT_EQ(Rules::unavailableNote(), "Not available on Linux");
    // The caption drops Apple Music's bit 1 before naming the rest: 3 becomes 2 and names Spotify,
    // while 1 becomes 0 and names nobody. This differs from displayName, which does name Apple
    // Music.
    const std::vector<std::pair<int, const char *>> captions = {
        {3, "mapped to Spotify instead"},
        {2, "mapped to Spotify instead"},
        {1, "mapped to  instead"},
        {0, "mapped to  instead"},
    };
    for (const auto &[raw, named] : captions)
        EXPECT_TRUE(Rules::captureCaption(ScriptablePlayerApp(raw)).contains(named)) << raw;
}

TEST(NowPlayingSettingsRules, ABitEditChangesOnlyItsOwnBits)
{
    // A row reads: the stored value, the bits to edit, whether to switch them on, and the value
    // that must come out.
    struct Row {
        int stored;
        int member;
        bool on;
        int result;
    };
    // Players (an int set) and notch buttons (an 8-bit set) follow one rule.
    const std::vector<Row> players = {
        {3, 1, false, 2}, {3, 2, false, 1}, {2, 2, false, 0}, {0, 1, true, 1},
        {1, 1, true, 1},  {0, 2, false, 0}, {4, 1, true, 5},  {6, 2, false, 4},
    };
    // Switching on is stored | member and switching off is stored & ~member. So 4 with 1 on gives
    // 5, 6 with 2 off gives 4, and the bit 4, which is no player's, stays in both. Switching on
    // what is on, or off what is off, changes nothing.
    for (const Row &r : players)
        EXPECT_EQ(Rules::withMember(ScriptablePlayerApp(r.stored), ScriptablePlayerApp(r.member), r.on).rawValue, r.result)
            << r.stored << " " << r.member << " " << r.on;
    // In 8 bits the highest bit has to survive too: 0x81 with 2 on gives 0x83, and 0xff without 4
    // gives 0xfb. The row 24 without 4 shows that clearing an absent bit is no toggle.
    const std::vector<Row> buttons = {
        {1, 8, true, 9},           {9, 16, true, 25},      {25, 1, false, 24}, {1, 1, false, 0},
        {0x80 | 1, 2, true, 0x83}, {0xff, 4, false, 0xfb}, {24, 4, false, 24},
    };
    for (const Row &r : buttons)
        EXPECT_EQ(int(Rules::withMember(NotchThemeButton(r.stored), NotchThemeButton(r.member), r.on).rawValue), r.result)
            << r.stored << " " << r.member << " " << r.on;
}

TEST(NowPlayingSettingsRules, CaptureIsUsableOnlyWithPermissionAndSpecificPlayers)
{
    struct Row {
        bool granted, specific, enabled, notice;
    };
    // The notice is not simply the opposite of capture being enabled: with the system-wide source
    // both are false, whatever the permission. It appears just where granting the permission would
    // make capture usable.
    const std::vector<Row> rows = {
        {true, true, true, false},
        {false, true, false, true},
        {true, false, false, false},
        {false, false, false, false},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(Rules::captureEnabled(r.granted, r.specific), r.enabled) << r.granted << r.specific;
        EXPECT_EQ(Rules::showsAccessibilityNotice(r.granted, r.specific), r.notice) << r.granted << r.specific;
    }
}

TEST(NowPlayingSettingsRules, TheHideDelaySliderIsOneToFiveOnAQuarterGrid)
{
    // These values lie on the grid, so the conversion must come back to the very same number: 1.25
    // is position (1.25 - 1) * 4 = 1, and position 1 is 1 + 1 / 4 = 1.25.
    const std::vector<std::tuple<double, int, QString>> stored = {
        {1.0, 0, "Hide HUD after 1.00 seconds"},  {1.25, 1, "Hide HUD after 1.25 seconds"},
        {2.0, 4, "Hide HUD after 2.00 seconds"},  {3.0, 8, "Hide HUD after 3.00 seconds"},
        {5.0, 16, "Hide HUD after 5.00 seconds"},
    };
    for (const auto &[seconds, position, label] : stored) {
        EXPECT_EQ(Rules::hideDelayPosition(seconds), position) << seconds;
        EXPECT_DOUBLE_EQ(Rules::hideDelayValue(position), seconds);
        EXPECT_EQ(Rules::hideDelayLabel(seconds), label);
    }
    // Values written elsewhere show at the nearest position of the grid.
    const std::vector<std::pair<double, int>> offGrid = {
        {0.2, 0},
        {9.0, 16},
        {2.1, 4},
        {2.2, 5},
        {-3, 0},
        {std::nan(""), 4},
        {std::numeric_limits<double>::infinity(), 4},
    };
    // A value is limited to 1 to 5 seconds and rounded: 2.1 is 4.4 steps and shows at 4, 2.2 is
    // 4.8 steps and shows at 5. What is not finite goes to position 4, the default of 2 seconds;
    // infinity is not treated as a very large number, which would give 16.
    for (const auto &[seconds, position] : offGrid)
        EXPECT_EQ(Rules::hideDelayPosition(seconds), position) << seconds;
    // Positions outside 0 to 16 are tried as well; the value must still be one the setting allows.
    for (int p : {-5, 17, 100}) {
        EXPECT_GE(Rules::hideDelayValue(p), 1.0);
        EXPECT_LE(Rules::hideDelayValue(p), 5.0);
    }
}

TEST(NowPlayingSettingsRules, OptionsShowInTheirOrderAndMatchByCase)
{
    // Takes any of the option lists, whose value types differ, and keeps just the texts in their
    // order.
    auto texts = [](const auto &options) {
        QStringList shown;
        for (const auto &o : options)
            shown << o.text;
        return shown;
    };
    EXPECT_EQ(texts(Rules::mediaChangeOptions()), QStringList({"Never", "When Manually Changing Media", "Always"}));
    EXPECT_EQ(texts(Rules::lockscreenOptions()), QStringList({"On keypress", "Always", "When playing media", "Never"}));
    EXPECT_EQ(texts(Rules::placementOptions()), QStringList({"Top Left", "Top", "Top Right"}));
    EXPECT_EQ(texts(Rules::blurModeOptions()),
              QStringList({"No Accent Color", "Use Accent Color", "Use Accent Color and fill the whole bar"}));
    EXPECT_EQ(texts(Rules::shapeOptions()), QStringList({"Rounded", "Squared"}));
    EXPECT_EQ(texts(Rules::notchButtonOptions()),
              QStringList({"Rewind 15s", "Previous", "Play / Pause", "Next", "Forward 15s"}));

    // Position and raw value differ for the lock screen: the option carries its case.
    const std::vector<std::pair<LockscreenMode, int>> lockRaw = {{LockscreenMode::automatic, 0},
                                                                 {LockscreenMode::always, 1},
                                                                 {LockscreenMode::whenPlayingMedia, 3},
                                                                 {LockscreenMode::never, 2}};
    // The list position is i and the stored number is the second member: "When playing media" is
    // at 2 but stored as 3, "Never" at 3 but stored as 2. A picker that stored its index would
    // swap the two.
    for (size_t i = 0; i < lockRaw.size(); ++i) {
        EXPECT_EQ(Rules::lockscreenOptions()[i].value, lockRaw[i].first);
        EXPECT_EQ(int(Rules::lockscreenOptions()[i].value), lockRaw[i].second);
    }
    const std::vector<MediaChangeBehavior> change
        = {MediaChangeBehavior::disabled, MediaChangeBehavior::manually, MediaChangeBehavior::always};
    const std::vector<Alignment> placement = {Alignment::topLeading(), Alignment::top(), Alignment::topTrailing()};
    // These are the bits in shown order, from Rewind 15s to Forward 15s; the bits themselves don't
    // rise from left to right.
    const std::vector<int> buttonBits = {8, 4, 1, 2, 16};
    // Both lists checked here have three options, so one loop serves them.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Rules::mediaChangeOptions()[i].value, change[i]);
        EXPECT_EQ(Rules::placementOptions()[i].value, placement[i]);
    }
    for (size_t i = 0; i < buttonBits.size(); ++i)
        EXPECT_EQ(Rules::notchButtonOptions()[i].value.rawValue, buttonBits[i]);
}

TEST(NowPlayingSettingsRules, PlacementLocksOnlyWhenEveryScreenUsesTheNotch)
{
    using Behavior = ThemeDisplayBehavior<NowPlayingTheme>;
    const auto notch = NowPlayingTheme::notch, classic = NowPlayingTheme::classic;
    // The same theme chosen separately for both kinds of screen locks just as one theme for all
    // does: the rule asks which themes are in use, not in which form they were stored.
    const std::vector<std::pair<Behavior, bool>> rows = {
        {Behavior::all(notch), true},
        {Behavior::all(classic), false},
        {Behavior::separate(notch, notch), true},
        {Behavior::separate(notch, classic), false},
        {Behavior::separate(classic, notch), false},
        {Behavior::separate(classic, classic), false},
    };
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(Rules::placementLocked(rows[i].first), rows[i].second) << i;
}

TEST(NowPlayingSettingsRules, ResetScalingRemovesExactlyHeightAndWidth)
{
    // The temporary home has to exist before the first key is used, since the keys below are the
    // app's real ones.
    test::TempConfigHome home;
    SettingsDomain &domain = Keys::nowPlayingMaxWidth().domain();
    // All six keys get a stored value first, so that each one missing afterwards was removed by
    // the reset.
    Keys::nowPlayingMaxWidth().set(800.0);
    Keys::nowPlayingWindowHeight().set(30.0);
    Keys::nowPlayingConstantWidth().set(320.0);
    Keys::nowPlayingShape().set(NowPlayingShape::rounded);
    Keys::nowPlayingShowControls().set(true);
    Keys::nowPlayingConstantWidthAlignment().set(Alignment::leading());
    Rules::resetScaling();

    // The second member tells whether the key must still be stored. The constant width and its
    // alignment also concern the panel's size, yet they are not part of the scaling.
    const std::vector<std::pair<QString, bool>> stored = {
        {"nowPlayingMaxWidth", false}, {"nowPlayingWindowHeight", false}, {"nowPlayingConstantWidth", true},
        {"nowPlayingShape", true},     {"nowPlayingShowControls", true},  {"nowPlayingConstantWidthAlignment", true},
    };
    for (const auto &[key, kept] : stored)
        EXPECT_EQ(domain.persistentValue(key).has_value(), kept) << key.toStdString();
    // With their stored values gone, the two keys read as their defaults again, while the constant
    // width still reads as it was set.
    EXPECT_EQ(Keys::nowPlayingMaxWidth().get(), 500.0);
    EXPECT_EQ(Keys::nowPlayingWindowHeight().get(), 55.0);
    EXPECT_EQ(Keys::nowPlayingConstantWidth().get(), 320.0);
}
