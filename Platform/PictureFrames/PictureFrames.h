#pragma once

#include <QImage>
#include <QRect>
#include <QTransform>

class QWidget;

namespace orvane {

// A frame that is one picture drawn whole: moved, scaled and faded as one,
// nothing in it changed since the last frame but where it stands.
struct PictureFrame {
    // Premultiplied ARGB in device pixels.
    const QImage *picture = nullptr;
    // Where its pixels land in the view's device pixels.
    QTransform transform;
    double opacity = 1.0;
};

// Puts such frames on screen without painting them: the picture goes to the
// display server once, and every frame after is the server moving and
// scaling it onto the view's window. Where the server can't, draw() says so
// and the view paints the frame as usual.
class PictureFrames {
public:
    virtual ~PictureFrames() = default;

    // Draws frame onto view's window inside area (the view's coordinates),
    // clearing the rest of area; false: nothing drawn, paint it instead.
    virtual bool draw(const QWidget &view, const PictureFrame &frame, const QRect &area) = 0;
    // The view no longer draws such frames (it hid, or goes): its picture
    // on the server is let go.
    virtual void release(const QWidget &view) = 0;

    // The platform's (useX11PictureFrames) unless a test installed one
    // (setCurrent); none that draws where the platform has none.
    static PictureFrames &current();
    static void setCurrent(PictureFrames *frames);
    static void setPlatform(PictureFrames *frames);
};

} // namespace orvane
