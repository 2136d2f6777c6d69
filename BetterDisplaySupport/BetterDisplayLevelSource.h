#pragma once

#include "BetterDisplaySupport/BetterDisplaySupport.h"
#include "ExternalAppSupport/ExternalLevelSource.h"

#include <functional>
#include <optional>

namespace orvane {

// BetterDisplay as an outside level source: its volume, mute and brightness
// notifications, and other controls that carry a symbol; whether BetterDisplay
// runs follows the workspace.
class BetterDisplayLevelSource final : public ExternalLevelSource {
public:
    using Commands = std::function<Stream<BetterDisplaySupport::DisplayCommand>()>;

    // commands: a stream of BetterDisplay's commands per call; workspace:
    // none for the shared one, looked up when asked.
    explicit BetterDisplayLevelSource(Commands commands, Workspace *workspace = nullptr);

    ExternalSourceSupport source() const override { return ExternalSourceSupport::betterDisplay(); }
    Stream<bool> isRunning() const override;
    Stream<LevelReport> reports() const override;

    // The level report a command for display stands for; none for a level
    // kind without its level.
    static std::optional<LevelReport> report(qint64 display, const BetterDisplaySupport::Command &command);

    // Over the shared distributed center.
    static BetterDisplayLevelSource &shared();

private:
    Commands m_commands;
    Workspace *m_workspace;
};

} // namespace orvane
