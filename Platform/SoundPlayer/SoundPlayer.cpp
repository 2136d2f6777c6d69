/*
 * Keeps the process-wide player, a PulseSoundPlayer unless another was installed, and judges a
 * file by its first bytes alone.
 */
#include "Platform/SoundPlayer/SoundPlayer.h"

#include "Async/ProcessWide.h"
#include "Platform/SoundPlayer/PulseSoundPlayer.h"
#include "Platform/SoundPlayer/SoundFile.h"
#include "Platform/SoundPlayer/WaveSound.h"

namespace orvane {

namespace {
constinit ProcessWide<SoundPlayer> g_shared([]() -> SoundPlayer * {
    static auto *player = new PulseSoundPlayer;
    return player;
});
} // namespace

SoundPlayer &SoundPlayer::shared()
{
    return g_shared.get();
}

void SoundPlayer::setShared(SoundPlayer *player)
{
    g_shared.install(player);
}

bool SoundPlayer::isReadableSound(const QUrl &url)
{
    // Twelve bytes are what isWaveHead needs: "RIFF", the four-byte size and "WAVE". The chunks
    // stay unchecked.
    const SoundFile file = SoundFile::head(url, 12);
    return file.status == SoundFile::Status::read && isWaveHead(file.bytes);
}

} // namespace orvane
