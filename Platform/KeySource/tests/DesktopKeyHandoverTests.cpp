/*
 * Checks how a handover empties a desktop's own media key bindings and later restores them, using
 * settings held in memory. release writes at once and tells whether it changed anything, giveBack
 * waits for the event loop, and giveBackAll restores at once. The tests therefore drain events
 * after giveBack before they look for restored values. The last test covers the choice of desktop
 * from the session's environment variables.
 */
#include "Platform/DesktopSettings/tests/MemoryDesktopSettings.h"
#include "Platform/KeySource/DesktopKeyHandover.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
constexpr MediaKey soundUp = MediaKey::volumeUp, soundDown = MediaKey::volumeDown,
                   brightnessUp = MediaKey::brightnessUp, mute = MediaKey::mute, play = MediaKey::playPause;

// Builds the name under which the settings in memory hold a binding: the word gsettings, the
// schema and the key, parted by spaces.
QString gsettings(const char *schema, const QString &key)
{
    return QStringLiteral("gsettings %1 %2").arg(schema, key);
}
const char *mate = "org.mate.SettingsDaemon.plugins.media-keys";
const char *gnome = "org.gnome.settings-daemon.plugins.media-keys";

class DesktopKeyHandoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each binding gets a value that contains its own key, so a value restored to the wrong
        // key would fail the comparison. There is no brightness binding here, which is why
        // brightnessUp changes nothing in the mate case.
        for (const char *key : {"volume-up", "volume-up-quiet", "volume-down", "volume-down-quiet", "volume-mute",
                                "volume-mute-quiet", "play", "pause"})
            desktop.values[gsettings(mate, key)] = QStringLiteral("'bound %1'").arg(key);
        // These bindings are lists of strings, where the mate ones are single strings, so the
        // released value differs as well: an empty list instead of an empty string.
        for (const char *key : {"volume-up", "volume-up-static", "volume-up-quiet", "volume-up-quiet-static",
                                "screen-brightness-up-static", "volume-mute-static"})
            desktop.values[gsettings(gnome, key)] = QStringLiteral("['bound %1']").arg(key);
        // Two panel plugins, of which just the pulseaudio one has the shortcut switch, so the
        // handover has to pick the plugin by its value.
        desktop.values["xfconf xfce4-panel /plugins/plugin-3"] = "clock";
        desktop.values["xfconf xfce4-panel /plugins/plugin-7"] = "pulseaudio";
        desktop.values["xfconf xfce4-panel /plugins/plugin-7/enable-keyboard-shortcuts"] = "true";
    }
    // Finds settings by their present value, not by comparing with an earlier state. This works
    // because no setting starts out with one of the released values. The result is sorted, so
    // expected lists must be in sorted order too.
    QStringList changedTo(const QString &value) const
    {
        QStringList out;
        for (auto it = desktop.values.begin(); it != desktop.values.end(); ++it)
            if (it.value() == value)
                out << it.key();
        out.sort();
        return out;
    }

    test::TempConfigHome home;
    MemoryDesktopSettings desktop;
};
} // namespace

// Which bindings each desktop lets go of for which keys; the keys the
// desktop has no binding for change nothing.
TEST_F(DesktopKeyHandoverTest, EachDesktopReleasesTheBindingsOfTheKeysTaken)
{
    const struct {
        Desktop desktop;
        MediaKey keys;
        QString released;
        QStringList changed;
    } cases[] = {
        {Desktop::mate,
         soundUp | mute | brightnessUp,
         "''",
         {gsettings(mate, "volume-mute"), gsettings(mate, "volume-mute-quiet"), gsettings(mate, "volume-up"),
          gsettings(mate, "volume-up-quiet")}},
        {Desktop::gnome,
         soundUp | brightnessUp,
         "@as []",
         {gsettings(gnome, "screen-brightness-up-static"), gsettings(gnome, "volume-up"), gsettings(gnome, "volume-up-quiet"),
          gsettings(gnome, "volume-up-quiet-static"), gsettings(gnome, "volume-up-static")}},
        {Desktop::xfce, soundDown, "false", {"xfconf xfce4-panel /plugins/plugin-7/enable-keyboard-shortcuts"}},
        {Desktop::kde, soundUp | play, "''", {}},
        {Desktop::none, soundUp, "''", {}},
    };
    for (const auto &c : cases) {
        // The cases share one desktop, so each must leave it as it found it or the next would
        // start from changed values.
        const auto before = desktop.values;
        DesktopKeyHandover handover(c.desktop, desktop);
        // Where no binding matches, as for kde and none, release returns false and the handover
        // still reports no desktop.
        EXPECT_EQ(handover.release(c.keys), !c.changed.isEmpty()) << desktopName(c.desktop).toStdString();
        EXPECT_EQ(changedTo(c.released), c.changed) << desktopName(c.desktop).toStdString();
        EXPECT_EQ(handover.handedOverFrom(), c.changed.isEmpty() ? Desktop::none : c.desktop);
        handover.giveBackAll();
        // No events are drained first: giveBackAll has to be finished when it returns.
        EXPECT_EQ(desktop.values, before) << desktopName(c.desktop).toStdString();
        EXPECT_EQ(handover.handedOverFrom(), Desktop::none);
    }
}

// A key that leaves gives back its own bindings; a binding shared with a
// key still held (Xfce's one switch for all volume keys) stays released.
TEST_F(DesktopKeyHandoverTest, KeysThatLeaveGiveBackOnlyWhatNoKeptKeyNeeds)
{
    DesktopKeyHandover onMate(Desktop::mate, desktop);
    onMate.release(soundUp | mute);
    // The first argument names the keys that leave, the second those still held.
    onMate.giveBack(mute, soundUp);
    EXPECT_EQ(changedTo("''").size(), 4) << "not before the next turn";
    test::drainEvents();
    // Of the four bindings released, the two for mute are back and the two for volume-up remain.
    EXPECT_EQ(changedTo("''"), (QStringList{gsettings(mate, "volume-up"), gsettings(mate, "volume-up-quiet")}));
    onMate.giveBackAll();

    DesktopKeyHandover onXfce(Desktop::xfce, desktop);
    onXfce.release(soundUp | mute);
    onXfce.giveBack(mute, soundUp);
    test::drainEvents();
    // Both keys depend on the same switch, so giving back mute alone must not turn it on again
    // while soundUp is held.
    EXPECT_EQ(changedTo("false"), QStringList{"xfconf xfce4-panel /plugins/plugin-7/enable-keyboard-shortcuts"});
    onXfce.giveBack(soundUp);
    test::drainEvents();
    EXPECT_TRUE(changedTo("false").isEmpty());
}

// A run that crashed left the record: the next one gives everything back.
TEST_F(DesktopKeyHandoverTest, TheNextRunGivesBackWhatACrashedOneHeld)
{
    const auto before = desktop.values;
    // The temporary handover is destroyed at the end of this statement without giving anything
    // back, which leaves the settings as a crash would.
    DesktopKeyHandover(Desktop::mate, desktop).release(soundUp | soundDown);
    // Proves that destruction restored nothing; otherwise the final comparison would hold without
    // nextRun doing any work.
    ASSERT_NE(desktop.values, before);
    DesktopKeyHandover nextRun(Desktop::mate, desktop);
    // This handover has released nothing itself, so the answer can come only from what the earlier
    // one left behind.
    EXPECT_EQ(nextRun.handedOverFrom(), Desktop::mate);
    nextRun.giveBackAll();
    EXPECT_EQ(desktop.values, before);
}

// A tap that restarts lets go of its keys and takes them again in one turn:
// the desktop's settings are not touched, so its daemon never grabs them in
// between.
TEST_F(DesktopKeyHandoverTest, KeysTakenAgainInTheSameTurnStayWithOrvane)
{
    DesktopKeyHandover handover(Desktop::mate, desktop);
    EXPECT_TRUE(handover.release(soundUp | soundDown));
    // Forgets the writes of the first release, so that the list shows just what the give-back and
    // the second release cause.
    desktop.writes.clear();
    handover.giveBack(soundUp | soundDown);
    // False because the bindings are still released and nothing had to change. This call also
    // cancels the pending give-back, or the drain below would write the old values.
    EXPECT_FALSE(handover.release(soundUp | soundDown));
    test::drainEvents();
    EXPECT_TRUE(desktop.writes.isEmpty()) << desktop.writes.join('\n').toStdString();
    handover.giveBack(soundUp | soundDown);
    test::drainEvents();
    // Two keys with two bindings each, the plain and the quiet one, make four writes.
    EXPECT_EQ(desktop.writes.size(), 4);
    EXPECT_EQ(handover.handedOverFrom(), Desktop::none);
}

// X11 grabs in a Wayland session see only the keys of X clients' windows:
// there the desktop keeps its bindings.
TEST(DesktopKeyHandoverSession, KeysAreTakenOverOnlyInAnX11Session)
{
    // A session type that is set decides alone: x11 yields mate even beside a Wayland display.
    // WAYLAND_DISPLAY counts when the type is not set.
    const struct {
        const char *sessionType, *waylandDisplay;
        Desktop desktop;
    } cases[] = {
        {"x11", nullptr, Desktop::mate},  {"", nullptr, Desktop::mate},        {"wayland", nullptr, Desktop::none},
        {"", "wayland-0", Desktop::none}, {"x11", "wayland-0", Desktop::mate},
    };
    for (const auto &c : cases) {
        // Starts with no variables at all, so the session that runs the tests has no influence.
        QProcessEnvironment env;
        env.insert("XDG_CURRENT_DESKTOP", "MATE");
        // A variable is inserted only if the row has text for it, so rows can also describe
        // sessions that lack it.
        if (*c.sessionType)
            env.insert("XDG_SESSION_TYPE", c.sessionType);
        if (c.waylandDisplay)
            env.insert("WAYLAND_DISPLAY", c.waylandDisplay);
        EXPECT_EQ(DesktopKeyHandover::desktopToTakeKeysFrom(env), c.desktop)
            << c.sessionType << " " << (c.waylandDisplay ? c.waylandDisplay : "");
    }
}
