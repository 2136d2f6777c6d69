/*
 * Checks how Lunar's commands become level reports, first through the static conversion alone and
 * then through a live source. The live source is fed by a plain channel and an in-memory
 * workspace, so no socket or clock is involved.
 */
#include "LunarSupport/LunarLevelSource.h"
#include "LunarSupport/LunarSupport.h"
#include "Platform/Workspace/tests/InMemoryWorkspace.h"

#include "TestSupport/StreamRecorder.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvane;
using C = LunarCommand;

TEST(LunarLevelSource, CommandsToLevelReports)
{
    constexpr qint64 wide = qint64(1) << 40; // Lunar's display numbers are 64-bit
    // Volume, mute and brightness map one to one; contrast and a missing kind give no report. The
    // wide display is 2^40, which would become 0 if it were cut to 32 bits.
    const std::pair<LunarCommand, std::optional<LevelReport>> cases[] = {
        {{2, C::Volume{0.3}}, LevelReport::volume(2, 0.3)},
        {{2, C::Mute{false}}, LevelReport::mute(2, false)},
        {{2, C::Brightness{40}}, LevelReport::brightness(2, 40)}, // unscaled
        {{wide, C::Volume{1.4}}, LevelReport::volume(wide, 1.4)}, // whole, and unclamped
        {{2, C::Contrast{0.5}}, std::nullopt},
        {{2, std::nullopt}, std::nullopt},
    };
    for (const auto &[command, report] : cases)
        EXPECT_EQ(LunarLevelSource::report(command), report) << command.display;
}

TEST(LunarLevelSource, FollowsItsCommandsAndWhetherLunarRuns)
{
    Channel<LunarCommand> commands;
    InMemoryWorkspace workspace;
    LunarLevelSource lunar([&] { return commands.stream(); }, &workspace);
    EXPECT_EQ(lunar.source(), ExternalSourceSupport::lunar());

    test::Recorder<LevelReport> reports;
    test::Recorder<bool> running;
    auto a = reports.subscribe(lunar.reports());
    auto b = running.subscribe(lunar.isRunning());
    // The contrast is dropped on the way, so the mute is the only report.
    commands.send({3, C::Contrast{0.1}});
    commands.send({3, C::Mute{true}});
    workspace.start(LunarSupport::bundleIdentifier());
    EXPECT_EQ(reports.values, (std::vector<LevelReport>{LevelReport::mute(3, true)}));
    // The false is the state at the time of subscribing; starting the application adds the true.
    EXPECT_EQ(running.values, (std::vector<bool>{false, true}));
    // The source holds on to the command stream only as long as its reports have a subscriber.
    a.cancel();
    EXPECT_EQ(commands.subscriberCount(), 0);
}
