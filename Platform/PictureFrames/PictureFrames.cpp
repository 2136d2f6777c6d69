#include "Platform/PictureFrames/PictureFrames.h"

#include "Async/ProcessWide.h"
#include "Platform/PictureFrames/X11PictureFrames.h"

#include <QGuiApplication>

namespace orvane {

namespace {
// Draws nothing: every frame is painted.
class NoPictureFrames final : public PictureFrames {
public:
    bool draw(const QWidget &, const PictureFrame &, const QRect &) override { return false; }
    void release(const QWidget &) override {}
};

constinit ProcessWide<PictureFrames> g_current([]() -> PictureFrames * {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        static X11PictureFrames x11;
        return &x11;
    }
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

} // namespace orvane
