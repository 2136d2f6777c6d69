#pragma once

#include "Platform/PictureFrames/PictureFrames.h"

#include <QAbstractNativeEventFilter>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

struct xcb_connection_t;

namespace orvane {

// Frames drawn by the X server's RENDER extension on Qt's own connection:
// the picture is uploaded once into a pixmap of the server's, and each
// frame is one composite of it, through a transform and an opacity, onto
// the view's window (the X window Qt made for it), clearing what the last
// frame left in the area. Without RENDER (or a window whose pixels it can't
// name) nothing is drawn and the view paints.
//
// What is drawn this way passes Qt's backing store by: the view paints its
// next frame through Qt once these end, over every area drawn here. While
// they run, the X server's exposures of a window inside the area its last
// frame drew (the window's shape grew with the frame) are not handed to Qt:
// the frame already drew there, and Qt would paint it all again.
class X11PictureFrames final : public PictureFrames, private QAbstractNativeEventFilter {
public:
    X11PictureFrames() = default;
    // The server frees what is left when the app's connection closes.
    ~X11PictureFrames() override = default;
    X11PictureFrames(const X11PictureFrames &) = delete;
    X11PictureFrames &operator=(const X11PictureFrames &) = delete;

    bool draw(const QWidget &view, const PictureFrame &frame, const QRect &area) override;
    void release(const QWidget &view) override;

    // Whether the server has what these frames need.
    bool usable();

protected:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    // What one view keeps on the server: a picture of its window to draw
    // on, and its picture, as uploaded last.
    struct Kept {
        const QWidget *view = nullptr;
        uint32_t window = 0;
        uint32_t target = 0;
        qint64 key = 0;
        QSize size;
        uint32_t pixmap = 0;
        uint32_t picture = 0;
        // What the last frame drew, in the window's pixels.
        QRect drawn;
    };
    Kept &kept(const QWidget &view);
    void freeKept(Kept &kept);
    // The picture format of window's pixels; 0 when RENDER names none.
    uint32_t windowFormat(uint32_t window);
    bool upload(Kept &kept, const QImage &picture, uint32_t window);

    xcb_connection_t *m_c = nullptr;
    std::optional<bool> m_usable;
    uint32_t m_argb32 = 0;
    std::vector<std::pair<uint32_t, uint32_t>> m_visualFormats; // visual, format
    std::vector<std::pair<uint32_t, uint32_t>> m_windowFormats; // window, format
    std::vector<Kept> m_kept;
    // An exposure series (events until one with count 0) some of which Qt
    // was handed: its last event goes to Qt too, which waits for it.
    bool m_exposurePassed = false;
};

// Where the app runs on X11: makes the X server's RENDER extension the
// platform's picture frames (PictureFrames::current()).
void useX11PictureFrames();

} // namespace orvane
