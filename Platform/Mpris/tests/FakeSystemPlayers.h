#pragma once

#include "Platform/Mpris/SystemPlayers.h"

#include <QStringList>

namespace orvane {

// The desktop's players in memory, for tests: the now-playing player is what
// the test sets (set() announces it at once), and commands are recorded.
class FakeSystemPlayers : public SystemPlayers {
public:
    std::optional<MprisPlayerState> current;
    // "PlayPause", "Next", "Previous", "SetPosition <seconds>", "LoopStatus <status>".
    QStringList calls;

    void set(std::optional<MprisPlayerState> state);

    Stream<std::optional<MprisPlayerState>> nowPlaying() const override;
    void playPause() override { calls << QStringLiteral("PlayPause"); }
    void next() override { calls << QStringLiteral("Next"); }
    void previous() override { calls << QStringLiteral("Previous"); }
    void setPosition(double seconds) override { calls << QStringLiteral("SetPosition %1").arg(seconds); }
    void setLoopStatus(const QString &loopStatus) override { calls << QStringLiteral("LoopStatus ") + loopStatus; }

private:
    Channel<std::optional<MprisPlayerState>> m_changes;
};

} // namespace orvane
