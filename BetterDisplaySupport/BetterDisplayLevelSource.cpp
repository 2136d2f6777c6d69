/*
 * Adapts BetterDisplay's commands to the reports of an outside level source. Each call of reports
 * asks m_commands for a fresh stream and passes every pair of display and command through report,
 * dropping those that give none.
 */
#include "BetterDisplaySupport/BetterDisplayLevelSource.h"

#include "OrvaneCore/AppStatus.h"

namespace orvane {

BetterDisplayLevelSource::BetterDisplayLevelSource(Commands commands, Workspace *workspace)
    : m_commands(std::move(commands)), m_workspace(workspace)
{}

Stream<bool> BetterDisplayLevelSource::isRunning() const
{
    return AppStatus::isRunning(BetterDisplaySupport::bundleIdentifier(), m_workspace ? *m_workspace : Workspace::shared());
}

Stream<LevelReport> BetterDisplayLevelSource::reports() const
{
    return m_commands().compactMap(
        [](const BetterDisplaySupport::DisplayCommand &c) { return report(c.first, c.second); });
}

std::optional<LevelReport> BetterDisplayLevelSource::report(qint64 display, const BetterDisplaySupport::Command &command)
{
    using Kind = BetterDisplaySupport::Command::Kind;
    // Mute and other are handled before the check for a value because both may lack one; a mute
    // never carries a level and would be dropped there.
    if (command.kind == Kind::mute)
        return LevelReport::mute(display, true);
    if (command.kind == Kind::other)
        return LevelReport::control(display, command.value, command.icon);
    if (!command.value)
        return std::nullopt;
    if (command.kind == Kind::volume)
        return LevelReport::volume(display, *command.value);
    return LevelReport::brightness(display, *command.value); // combined, hardware or software
}

BetterDisplayLevelSource &BetterDisplayLevelSource::shared()
{
    // Built on first use; the lambda puts off finding the shared center until reports is called.
    static BetterDisplayLevelSource betterDisplay([] { return BetterDisplaySupport::commands(); });
    return betterDisplay;
}

} // namespace orvane
