/*
 * Chooses the process's picture frames: an installed one, else the platform's, else one that draws
 * nothing.
 */
#include "Platform/PictureFrames/PictureFrames.h"

#include "Async/ProcessWide.h"

namespace orvane {

namespace {
// Draws nothing: every frame is painted.
class NoPictureFrames final : public PictureFrames {
public:
    // False tells the view to paint the frame itself.
    bool draw(const QWidget &, const PictureFrame &, const QRect &) override { return false; }
    void release(const QWidget &) override {}
};

PictureFrames *g_platform = nullptr;

// The last fallback is a real object, so current() has something to refer to even without a
// platform.
constinit ProcessWide<PictureFrames> g_current([]() -> PictureFrames * {
    if (g_platform)
        return g_platform;
    static NoPictureFrames none;
    return &none;
});
} // namespace

PictureFrames &PictureFrames::current()
{
    return g_current.get();
}

void PictureFrames::setCurrent(PictureFrames *frames)
{
    g_current.install(frames);
}

void PictureFrames::setPlatform(PictureFrames *frames)
{
    g_platform = frames;
}

} // namespace orvane
