/*
 * Adapts Lunar's commands to the level reports of an outside source. reports() asks the stored
 * function for a new stream and puts each command through report(), where an empty result means
 * that compactMap passes nothing on.
 */
#include "LunarSupport/LunarLevelSource.h"

#include "LunarSupport/LunarSupport.h"
#include "OrvaneCore/AppStatus.h"

namespace orvane {

LunarLevelSource::LunarLevelSource(Commands commands, Workspace *workspace)
    : m_commands(std::move(commands)), m_workspace(workspace)
{}

Stream<bool> LunarLevelSource::isRunning() const
{
    return AppStatus::isRunning(LunarSupport::bundleIdentifier(), m_workspace ? *m_workspace : Workspace::shared());
}

Stream<LevelReport> LunarLevelSource::reports() const
{
    return m_commands().compactMap([](const LunarCommand &c) { return report(c); });
}

std::optional<LevelReport> LunarLevelSource::report(const LunarCommand &command)
{
    // Must come first, as the lines below dereference the optional.
    if (!command.kind)
        return std::nullopt;
    const qint64 display = command.display;
    if (const auto *b = std::get_if<LunarCommand::Brightness>(&*command.kind))
        return LevelReport::brightness(display, b->value);
    if (const auto *v = std::get_if<LunarCommand::Volume>(&*command.kind))
        return LevelReport::volume(display, v->value);
    if (const auto *m = std::get_if<LunarCommand::Mute>(&*command.kind))
        return LevelReport::mute(display, m->value);
    return std::nullopt; // contrast: no HUD shows it
}

LunarLevelSource &LunarLevelSource::shared()
{
    // Only the function is stored here; Lunar::shared() is not touched until reports() calls it.
    static LunarLevelSource lunar(&LunarSupport::commands);
    return lunar;
}

} // namespace orvane
