#pragma once

#include "ExternalAppSupport/ExternalLevelSource.h"
#include "LunarSupport/LunarCommand.h"
#include "Platform/Workspace/Workspace.h"

#include <functional>
#include <optional>

namespace orvane {

// Lunar as an outside level source: its volume, mute and brightness reports,
// with its display numbers kept whole; contrast and lines without a value are
// left out. Whether Lunar runs follows the workspace.
class LunarLevelSource final : public ExternalLevelSource {
public:
    using Commands = std::function<Stream<LunarCommand>()>;

    // commands: a stream of Lunar's commands per call; workspace: none for
    // the shared one, looked up when asked.
    explicit LunarLevelSource(Commands commands, Workspace *workspace = nullptr);

    ExternalSourceSupport source() const override { return ExternalSourceSupport::lunar(); }
    Stream<bool> isRunning() const override;
    Stream<LevelReport> reports() const override;

    // The level report a command stands for, if any.
    static std::optional<LevelReport> report(const LunarCommand &command);

    // Over the app's one connection to Lunar.
    static LunarLevelSource &shared();

private:
    Commands m_commands;
    Workspace *m_workspace;
};

} // namespace orvane
