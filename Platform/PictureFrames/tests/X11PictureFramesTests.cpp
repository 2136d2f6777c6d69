#include "Platform/PictureFrames/X11PictureFrames.h"

#include "TestSupport/ImageCompare.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace orvane {
namespace {

using test::pixelsUnlike;

// A translucent window as the HUDs' (its empty pixels transparent), with
// the view drawn on at (20, 10) in it.
class PictureFramesOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (DISPLAY); the test script starts Xvfb";
        if (!frames.usable())
            GTEST_SKIP() << "the X server has no RENDER extension";
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        window.setAttribute(Qt::WA_TranslucentBackground);
        window.setGeometry(100, 100, 200, 150);
        view = new QWidget(&window);
        view->setGeometry(20, 10, 150, 120);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
    }
    void TearDown() override
    {
        if (view)
            frames.release(*view);
    }

    // A picture whose every pixel tells where it came from: quadrants of
    // four colours, one of them half transparent, and a frame of white.
    static QImage picture()
    {
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.fillRect(0, 0, 20, 15, QColor(200, 30, 30));
        p.fillRect(20, 0, 20, 15, QColor(30, 200, 30));
        p.fillRect(0, 15, 20, 15, QColor(30, 30, 200, 128));
        p.fillRect(20, 15, 20, 15, QColor(240, 240, 240));
        p.setPen(Qt::white);
        p.drawRect(0, 0, 39, 29);
        return image;
    }

    // The view's pixels on the server.
    QImage viewPixels()
    {
        auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t *c = x11->connection();
        const QPoint at = view->mapTo(&window, QPoint(0, 0));
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(window.winId()), int16_t(at.x()),
                                              int16_t(at.y()), uint16_t(view->width()), uint16_t(view->height()), ~0u),
                                nullptr),
            &std::free);
        if (!reply)
            return {};
        const QImage image(xcb_get_image_data(reply.get()), view->width(), view->height(),
                           QImage::Format_ARGB32_Premultiplied);
        return image.copy();
    }

    // What Qt's painter makes of frame on a transparent view.
    static QImage painted(const PictureFrame &frame, QSize size)
    {
        QImage painted(size, QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        {
            QPainter p(&painted);
            p.setTransform(frame.transform);
            p.setOpacity(frame.opacity);
            p.drawImage(0, 0, *frame.picture);
        }
        return painted;
    }

    X11PictureFrames frames;
    QWidget window;
    QWidget *view = nullptr;
};

// Each frame is the picture where Qt's painter would draw it, moved,
// scaled and faded, and transparent around it.
TEST_F(PictureFramesOnX11, FramesLookAsQtPaintsThem)
{
    const QImage image = picture();
    struct Case {
        const char *name;
        QTransform transform;
        double opacity;
    };
    const Case cases[] = {
        {"moved by whole pixels", QTransform::fromTranslate(30, 20), 1.0},
        {"grown about a point",
         QTransform::fromTranslate(-20, -15) * QTransform::fromScale(1.5, 1.5) * QTransform::fromTranslate(60, 50), 1.0},
        {"shrunk to 80 %", QTransform::fromScale(0.8, 0.8) * QTransform::fromTranslate(40, 30), 1.0},
        {"faded to 40 %", QTransform::fromTranslate(10, 60), 0.4},
        {"moved off the view's edge", QTransform::fromTranslate(130, 100), 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PictureFrame frame{&image, c.transform, c.opacity};
        ASSERT_TRUE(frames.draw(*view, frame, view->rect()));
        const QImage drawn = viewPixels();
        ASSERT_FALSE(drawn.isNull());
        EXPECT_EQ(pixelsUnlike(drawn, painted(frame, view->size())), 0);
    }
}

// A smaller frame after a larger one: the area holds only the new one.
// Outside the area nothing changes. Nothing to draw clears it.
TEST_F(PictureFramesOnX11, EachFrameClearsItsAreaAndNothingElse)
{
    const QImage image = picture();
    const PictureFrame large{&image, QTransform::fromScale(3, 3), 1.0};
    ASSERT_TRUE(frames.draw(*view, large, view->rect()));
    const PictureFrame small{&image, QTransform::fromTranslate(10, 10), 1.0};
    const QRect area(0, 0, 100, 80);
    ASSERT_TRUE(frames.draw(*view, small, area));
    QImage drawn = viewPixels();
    EXPECT_EQ(drawn.pixel(5, 5), 0u) << "the large frame's pixel inside the area is cleared";
    EXPECT_EQ(drawn.pixel(15, 15), image.pixel(5, 5));
    EXPECT_EQ(drawn.pixel(105, 85), image.pixel(35, 28)) << "outside the area the large frame stays";

    const PictureFrame gone{&image, QTransform::fromScale(0, 0), 1.0};
    ASSERT_TRUE(frames.draw(*view, gone, view->rect()));
    drawn = viewPixels();
    EXPECT_EQ(drawn.pixel(15, 15), 0u);
    EXPECT_EQ(drawn.pixel(105, 85), 0u);
}

// A picture changed since the last frame goes up again; a hidden window is
// not drawn on.
TEST_F(PictureFramesOnX11, NewPictureIsUploadedAndHiddenWindowsAreLeftAlone)
{
    QImage image = picture();
    ASSERT_TRUE(frames.draw(*view, {&image, QTransform(), 1.0}, view->rect()));
    image.fill(QColor(10, 120, 250));
    ASSERT_TRUE(frames.draw(*view, {&image, QTransform(), 1.0}, view->rect()));
    EXPECT_EQ(viewPixels().pixel(3, 3), QColor(10, 120, 250).rgba());

    window.hide();
    EXPECT_FALSE(frames.draw(*view, {&image, QTransform(), 1.0}, view->rect()));
}

} // namespace
} // namespace orvane
