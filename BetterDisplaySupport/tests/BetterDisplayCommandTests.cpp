/*
 * Posts notification JSON to a distributed center and checks which commands reach the subscribers.
 * Recorder subscribes and collects what arrives; since delivery waits for a turn of the event
 * loop, a test posts, drains the events and only then compares. An in-memory center stands in for
 * the bus, except in the test that crosses a real session bus and the one that calls command
 * directly. Printed lines are checked through a captured console.
 */
#include "BetterDisplaySupport/BetterDisplaySupport.h"
#include "Loggable/tests/CapturedConsole.h"
#include "Platform/DistributedCenter/DBusDistributedCenter.h"
#include "Platform/DistributedCenter/tests/InMemoryDistributedCenter.h"
#include "Platform/SessionBus/SessionBus.h"

#include "TestSupport/TestSupport.h"

#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

using namespace orvane;
using Command = BetterDisplaySupport::Command;
using DisplayCommand = BetterDisplaySupport::DisplayCommand;

namespace {
// The callback holds this, so a Recorder must stay where it was built while subscribed.
// subscription is declared after seen and so is destroyed before the vector it fills.
struct Recorder {
    std::vector<DisplayCommand> seen;
    Subscription subscription;
    explicit Recorder(DistributedCenter &center)
    {
        subscription
            = BetterDisplaySupport::commands(center).subscribe([this](const DisplayCommand &c) { seen.push_back(c); });
    }
};
} // namespace

TEST(BetterDisplayCommands, NotificationsToCommands)
{
    struct Case {
        const char *json;
        std::optional<DisplayCommand> result; // none: skipped
    };
    // Levels are compared exactly, which works because the quotients used here, such as 3 / 4 =
    // 0.75 and 5 / 10 = 0.5, have exact doubles.
    const Case cases[] = {
        {R"({"controlTarget":"volume","displayID":1,"value":25,"maxValue":100})", DisplayCommand{1, Command::volume(0.25)}},
        {R"({"controlTarget":"combinedBrightness","displayID":2,"value":3,"maxValue":4})",
         DisplayCommand{2, Command::combinedBrightness(0.75)}},
        {R"({"controlTarget":"hardwareBrightness","displayID":2,"value":0,"maxValue":10})",
         DisplayCommand{2, Command::hardwareBrightness(0.0)}},
        {R"({"controlTarget":"softwareBrightness","displayID":-2,"value":10,"maxValue":10})",
         DisplayCommand{-2, Command::softwareBrightness(1.0)}},
        {R"({"controlTarget":"mute","displayID":1})", DisplayCommand{1, Command::mute()}},
        {R"({"controlTarget":"mute","displayID":1,"value":1,"maxValue":1,"customSymbol":"speaker"})",
         DisplayCommand{1, Command::mute()}},
        // Without a level the four fall through to the symbol.
        {R"({"controlTarget":"volume","displayID":1,"customSymbol":"speaker.3"})",
         DisplayCommand{1, Command::other(std::nullopt, "speaker.3")}},
        {R"({"controlTarget":"volume","displayID":1,"value":5})", std::nullopt},
        {R"({"controlTarget":"gamma","displayID":3,"value":5,"maxValue":10,"customSymbol":"sun.max"})",
         DisplayCommand{3, Command::other(0.5, "sun.max")}},
        {R"({"displayID":3,"value":5,"maxValue":10,"customSymbol":"sun.max"})",
         DisplayCommand{3, Command::other(0.5, "sun.max")}},
        {R"({"controlTarget":"contrast","displayID":3,"value":5,"maxValue":10})", std::nullopt},
        // null is absent; unknown keys are ignored.
        {R"({"controlTarget":null,"displayID":4,"value":null,"maxValue":null,"customSymbol":"x","extra":[1]})",
         DisplayCommand{4, Command::other(std::nullopt, "x")}},
        // A maximum of 0 or less gives no level worth passing on.
        {R"({"controlTarget":"volume","displayID":1,"value":25,"maxValue":0})", std::nullopt},
        {R"({"controlTarget":"volume","displayID":1,"value":0,"maxValue":0})", std::nullopt},
        {R"({"controlTarget":"volume","displayID":1,"value":-5,"maxValue":-10})", std::nullopt},
        {R"({"controlTarget":"mute","displayID":1,"value":0,"maxValue":0})", std::nullopt},
        {R"({"controlTarget":"gamma","displayID":1,"maxValue":0,"customSymbol":"sun.max"})", std::nullopt},
        // Decoding errors: printed, skipped.
        {R"({"controlTarget":"sparkle","displayID":1,"value":1,"maxValue":2})", std::nullopt},
        {R"({"controlTarget":"volume","value":1,"maxValue":2})", std::nullopt},
        {R"({"controlTarget":"volume","displayID":1,"value":0.5,"maxValue":2})", std::nullopt},
        {R"({"controlTarget":"volume","displayID":"1","value":1,"maxValue":2})", std::nullopt},
        {R"({"controlTarget":5,"displayID":1})", std::nullopt},
        {"not json", std::nullopt},
    };
    InMemoryDistributedCenter center;
    Recorder r(center);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        // One recorder serves all the cases, so what the last case left must go first.
        r.seen.clear();
        center.post({BetterDisplaySupport::notificationName(), QString::fromUtf8(c.json)});
        // Drained for each case: several share a display and kind, and posted in one turn they
        // would be coalesced into one, leaving no way to tell which case gave it.
        test::drainEvents();
        if (c.result) {
            EXPECT_EQ(r.seen, std::vector<DisplayCommand>{*c.result});
        } else {
            EXPECT_TRUE(r.seen.empty());
        }
    }
    // No object, or another name: nothing.
    r.seen.clear();
    center.post({BetterDisplaySupport::notificationName(), std::nullopt});
    // The JSON is a valid mute, so only the notification's name keeps it out.
    center.post({"com.other.osd", QString(R"({"controlTarget":"mute","displayID":1})")});
    test::drainEvents();
    EXPECT_TRUE(r.seen.empty());
}

TEST(BetterDisplayCommands, EverySubscriberGetsEveryCommand)
{
    InMemoryDistributedCenter center;
    Recorder a(center), b(center);
    // Each call of commands observes the center on its own, hence two observers for two recorders.
    EXPECT_EQ(center.observerCount(), 2);
    center.post({BetterDisplaySupport::notificationName(), QString(R"({"controlTarget":"mute","displayID":1})")});
    // Broken JSON between two good notifications shows that a decoding error does not end the
    // stream.
    center.post({BetterDisplaySupport::notificationName(), QString("{bad")});
    center.post({BetterDisplaySupport::notificationName(),
                 QString(R"({"controlTarget":"volume","displayID":1,"value":1,"maxValue":2})")});
    test::drainEvents();
    // Mute and volume are different kinds, so both survive the coalescing, in the order posted.
    const std::vector<DisplayCommand> expected{{1, Command::mute()}, {1, Command::volume(0.5)}};
    EXPECT_EQ(a.seen, expected);
    EXPECT_EQ(b.seen, expected);
    // Cancelling one subscription removes its own observer and leaves the other's.
    a.subscription.cancel();
    EXPECT_EQ(center.observerCount(), 1);
}

// A held key makes BetterDisplay post a burst: each subscriber gets the
// latest of each display and kind once per turn of the loop.
TEST(BetterDisplayCommands, ABurstArrivesAsTheLatestOfEachDisplayAndKind)
{
    InMemoryDistributedCenter center;
    Recorder r(center);
    const auto post = [&](const QString &json) { center.post({BetterDisplaySupport::notificationName(), json}); };
    // 1001 posts, with levels from 0 to 1.0, all for one display and kind.
    for (int i = 0; i <= 1000; ++i)
        post(QStringLiteral(R"({"controlTarget":"volume","displayID":1,"value":%1,"maxValue":1000})").arg(i));
    post(R"({"controlTarget":"mute","displayID":1})");
    post(R"({"controlTarget":"combinedBrightness","displayID":2,"value":1,"maxValue":4})");
    // Same display and kind as the burst, so this one replaces all of it. It arrives last, in the
    // place of the latest post and not of the first volume, as the expected order shows.
    post(R"({"controlTarget":"volume","displayID":1,"value":3,"maxValue":4})");
    // Nothing is delivered from within post, however many come.
    EXPECT_TRUE(r.seen.empty());
    test::drainEvents();
    EXPECT_EQ(r.seen,
              (std::vector<DisplayCommand>{
                  {1, Command::mute()}, {2, Command::combinedBrightness(0.25)}, {1, Command::volume(0.75)}}));
}

TEST(BetterDisplayCommands, FromTheSessionBus)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no D-Bus session bus (scripts/test.sh starts a private one)";
    // Poster and receiver each get a SessionBus of their own, so the message has to travel over
    // the bus between them.
    SessionBus receiverBus, posterBus;
    ASSERT_TRUE(receiverBus.isConnected());
    DBusDistributedCenter receiver(receiverBus);
    DBusDistributedCenter poster(posterBus);
    // Two subscribers on one receiving center: both must get the single message.
    Recorder a(receiver), b(receiver);
    poster.post({BetterDisplaySupport::notificationName(),
                 QString(R"({"controlTarget":"volume","displayID":7,"value":30,"maxValue":100})")});
    // Arrival over the bus takes an unknown time, so the test waits for both recorders instead of
    // draining once.
    ASSERT_TRUE(test::waitUntil([&] { return a.seen.size() == 1 && b.seen.size() == 1; }));
    // 0.3 has no exact double, but 30.0 / 100.0 rounds to the same one as the literal, so the
    // exact comparison holds.
    EXPECT_EQ(a.seen.front(), (DisplayCommand{7, Command::volume(0.3)}));
    EXPECT_EQ(b.seen.front(), a.seen.front());
}

// Any program on the session bus can post these: what is skipped is printed,
// but a flood of like notifications prints a few lines and a count, and what
// the poster wrote shows escaped.
TEST(BetterDisplayCommands, SkippedNotificationsPrintAFewLinesAndACountWithTheirTextEscaped)
{
    // Made before anything is posted, so that it catches every line.
    CapturedConsole console;
    InMemoryDistributedCenter center;
    Recorder r(center);
    const auto post = [&](const QString &json) { center.post({BetterDisplaySupport::notificationName(), json}); };
    for (int i = 1; i <= 5000; ++i) {
        // The maximum runs from -1 to -5000, so no two printed lines are equal; the thinning must
        // count lines that differ only in their number as alike.
        post(QStringLiteral(R"({"controlTarget":"volume","displayID":1,"value":1,"maxValue":-%1})").arg(i));
        // The flood is spread over five turns of the loop, so the thinning has to hold across
        // turns and not just within one.
        if (i % 1000 == 0)
            test::drainEvents();
    }
    post(QStringLiteral(R"({"controlTarget":"spark\nle \u001b[2J","displayID":1})"));
    post(QStringLiteral(R"({"controlTarget":"volume","displayID":1,"value":1,"maxValue":2})"));
    test::drainEvents();
    EXPECT_EQ(r.seen, (std::vector<DisplayCommand>{{1, Command::volume(0.5)}})) << "a good one still passes";

    const QStringList lines = console.finish();
    // The first 20 lines, for -1 to -20, are printed in full.
    EXPECT_EQ(lines.filter(QRegularExpression("^Skipping a BetterDisplay notification with maxValue -\\d+$")).size(), 20);
    // The other 5000 - 20 = 4980 are summed up in one line, which quotes the first one left out,
    // -21.
    EXPECT_EQ(lines
                  .filter(QRegularExpression("^Left out 4980 more lines like: Skipping a BetterDisplay notification "
                                             "with maxValue -21$"))
                  .size(),
              1);
    EXPECT_TRUE(lines.contains(R"(Cannot initialize ControlTarget from invalid value spark\nle \x1B[2J)"))
        << lines.join('\n').toStdString();
    // 20 full lines, one count and one invalid target make 22; the good notification prints
    // nothing.
    EXPECT_EQ(lines.size(), 20 + 1 + 1);
}

// The symbol is only a name to look up; a longer one is no name of a symbol.
TEST(BetterDisplayCommands, AnOverlongSymbolNameIsRefusedBeforeAnyModelSeesIt)
{
    CapturedConsole console;
    struct Case {
        qsizetype length;
        bool passes;
    };
    // 100 characters is the longest name that passes and 101 the shortest that fails; 1 << 20 =
    // 1048576 tries a huge one.
    for (const Case c : {Case{BetterDisplaySupport::maxSymbolLength, true},
                         Case{BetterDisplaySupport::maxSymbolLength + 1, false}, Case{1 << 20, false}}) {
        SCOPED_TRACE(c.length);
        BetterDisplayCommand n;
        n.displayID = 1;
        // With no target, value or maximum set, command goes straight to the symbol check, and an
        // accepted name comes back as other without a level.
        n.customSymbol = QString(c.length, u's');
        const auto command = BetterDisplaySupport::command(n);
        EXPECT_EQ(command, c.passes ? std::optional(Command::other(std::nullopt, *n.customSymbol)) : std::nullopt);
    }
    const QStringList lines = console.finish();
    // One line for each of the two refused names; the accepted one prints nothing.
    ASSERT_EQ(lines.size(), 2);
    // command cuts the name to a short start before printing, so a name of over a million
    // characters still gives a line of 200 at most.
    EXPECT_LE(lines.at(1).size(), 200) << "the printed line holds only the start of it";
    EXPECT_TRUE(
        lines.at(1).startsWith("Skipping a BetterDisplay notification whose symbol name is 1048576 characters"));
}
