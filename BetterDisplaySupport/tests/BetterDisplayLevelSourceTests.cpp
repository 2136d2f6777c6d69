/*
 * Checks the turning of BetterDisplay commands into level reports, first through the static
 * conversion alone, then through a whole source fed by an in-memory notification center and
 * workspace. In the second test notifications go in at one end and recorders collect what the
 * source's two streams give out, with the event loop run by hand between posting and checking.
 */
#include "BetterDisplaySupport/BetterDisplayLevelSource.h"
#include "Platform/DistributedCenter/tests/InMemoryDistributedCenter.h"
#include "Platform/Workspace/tests/InMemoryWorkspace.h"

#include "TestSupport/StreamRecorder.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvane;
using Command = BetterDisplaySupport::Command;

TEST(BetterDisplayLevelSource, CommandsToLevelReports)
{
    // All three brightness kinds end in the same brightness report, so which of them was changed
    // is lost here. Mute carries no level, yet still gives a report.
    const std::pair<Command, std::optional<LevelReport>> cases[] = {
        {Command::volume(0.25), LevelReport::volume(1, 0.25)},
        {Command::mute(), LevelReport::mute(1, true)},
        {Command::combinedBrightness(0.5), LevelReport::brightness(1, 0.5)},
        {Command::hardwareBrightness(0.6), LevelReport::brightness(1, 0.6)},
        {Command::softwareBrightness(0.7), LevelReport::brightness(1, 0.7)},
        {Command::other(std::nullopt, "speaker.3"), LevelReport::control(1, std::nullopt, "speaker.3")},
        {Command::other(0.5, "sun.max"), LevelReport::control(1, 0.5, "sun.max")},
        {{Command::Kind::volume, std::nullopt, {}}, std::nullopt}, // a level kind without its level
    };
    for (const auto &[command, report] : cases)
        EXPECT_EQ(BetterDisplayLevelSource::report(1, command), report) << int(command.kind);
}

// A held key makes BetterDisplay post a burst; the reports still come as the
// latest of each display and kind, once per turn of the loop.
TEST(BetterDisplayLevelSource, ABurstStillArrivesAsTheLatestOfEachDisplayAndKind)
{
    InMemoryDistributedCenter center;
    InMemoryWorkspace workspace;
    BetterDisplayLevelSource betterDisplay([&] { return BetterDisplaySupport::commands(center); }, &workspace);
    EXPECT_EQ(betterDisplay.source(), ExternalSourceSupport::betterDisplay());

    test::Recorder<LevelReport> reports;
    test::Recorder<bool> running;
    auto a = reports.subscribe(betterDisplay.reports());
    auto b = running.subscribe(betterDisplay.isRunning());
    // This posts 101 values, 0 to 100, without letting the loop turn. Only the last may come out:
    // 100 of a maximum of 100, so 1.0.
    for (int i = 0; i <= 100; ++i)
        center.post({BetterDisplaySupport::notificationName(),
                     QStringLiteral(R"({"controlTarget":"volume","displayID":1,"value":%1,"maxValue":100})").arg(i)});
    test::drainEvents();
    EXPECT_EQ(reports.values, (std::vector<LevelReport>{LevelReport::volume(1, 1.0)}));
    workspace.start(BetterDisplaySupport::bundleIdentifier());
    workspace.quit(BetterDisplaySupport::bundleIdentifier());
    // The leading false is the state at the time of subscribing, before the workspace starts
    // anything.
    EXPECT_EQ(running.values, (std::vector<bool>{false, true, false}));
}
