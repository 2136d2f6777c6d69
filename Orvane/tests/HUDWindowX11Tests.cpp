#include "HUDStandIns.h"

#include "Orvane/AppDelegate.h"
#include "Orvane/HUDWindow.h"
#include "Orvane/WindowCreator.h"
#include "Platform/DistributedCenter/InMemoryDistributedCenter.h"
#include "Platform/Screens/ScreenProvider.h"
#include "TestSupport/TestSupport.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include "XcbReply.h"

#include <gtest/gtest.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

using namespace orvane;

// The HUD windows on a real X server (the test script's Xvfb, which runs no
// window manager), seen from another client.
namespace {

using test::Reply;

class X11Observer {
public:
    X11Observer() : c(xcb_connect(nullptr, nullptr)) {}
    ~X11Observer() { xcb_disconnect(c); }
    bool ok() const { return !xcb_connection_has_error(c); }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

    bool overrideRedirect(xcb_window_t w) const
    {
        Reply r(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        return r && r->override_redirect;
    }
    bool viewable(xcb_window_t w) const
    {
        Reply r(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    // The ICCCM input hint: whether the window wants keyboard focus.
    std::optional<bool> acceptsFocus(xcb_window_t w) const
    {
        Reply r(xcb_get_property_reply(c, xcb_get_property(c, 0, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr));
        if (!r || xcb_get_property_value_length(r.p) < 8)
            return std::nullopt;
        const auto *hints = static_cast<const uint32_t *>(xcb_get_property_value(r.p));
        if (!(hints[0] & 1))
            return std::nullopt;
        return hints[1] != 0;
    }
    // The window's bounding shape as the server holds it, cut to the window.
    QRegion shape(xcb_window_t w) const
    {
        Reply g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
        Reply r(xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, w, XCB_SHAPE_SK_BOUNDING), nullptr));
        QRegion region;
        if (!r || !g)
            return region;
        const xcb_rectangle_t *rects = xcb_shape_get_rectangles_rectangles(r.p);
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(r.p); ++i)
            region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
        return region & QRect(0, 0, g->width, g->height);
    }
    // The mapped children of the root, bottom to top.
    std::vector<xcb_window_t> stack() const
    {
        Reply r(xcb_query_tree_reply(c, xcb_query_tree(c, root()), nullptr));
        std::vector<xcb_window_t> out;
        if (!r)
            return out;
        const xcb_window_t *children = xcb_query_tree_children(r.p);
        for (int i = 0; i < xcb_query_tree_children_length(r.p); ++i)
            if (viewable(children[i]))
                out.push_back(children[i]);
        return out;
    }
    xcb_window_t focus() const
    {
        Reply r(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return r ? r->focus : XCB_NONE;
    }
    void click(QPoint at) const
    {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), int16_t(at.x()), int16_t(at.y()), 0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    }

    xcb_connection_t *c;
};

class ClickCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

class ClickableTheme : public test::StandInThemeView {
public:
    ClickableTheme() : StandInThemeView(Theme::ios) {}
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

struct ClickableComponents : test::StandInComponents {
    HUDView *makeThemeView(Theme) override { return theme = new ClickableTheme; }
    ClickableTheme *theme = nullptr;
};

} // namespace

TEST(HUDWindowOnX11, AboveEverythingNeverFocusedAndShapedToItsHUD)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (DISPLAY); the test script starts Xvfb";
    X11Observer x;
    ASSERT_TRUE(x.ok());
    ManualClockScope time;
    test::TempConfigHome home;
    InMemoryDistributedCenter center;
    DistributedCenter::setShared(&center);
    ClickableComponents components;
    HUDComponents::setShared(&components);

    // A window of another app, under where the HUD's window will be.
    ClickCounter below;
    below.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    below.setGeometry(100, 100, 400, 300);
    below.show();
    ASSERT_TRUE(test::waitUntil([&] { return x.viewable(below.winId()); }));

    {
        AppDelegate delegate(time.clock);
        const ScreenInfo screen = ScreenProvider::current().screens().first();
        delegate.windowCreator->createWindow(delegate, screen);
        HUDWindow *window = static_cast<QtWindowCreator &>(*delegate.windowCreator).window(*screen.displayID);
        ASSERT_TRUE(window);
        const xcb_window_t id = window->winId();
        EXPECT_TRUE(x.overrideRedirect(id));
        EXPECT_EQ(x.acceptsFocus(id), false);
        EXPECT_FALSE(x.viewable(id)) << "made hidden";

        // A key press: the volume HUD shows.
        components.container(*screen.displayID)->setVisible(true);
        ASSERT_TRUE(test::waitUntil([&] { return x.viewable(id); }));
        const QRect hud = window->contentShape().boundingRect();
        const QSize size = QGuiApplication::primaryScreen()->geometry().size();
        EXPECT_EQ(hud, QRect((size.width() - 200) / 2, size.height() - 10 - 40, 200, 40)) << "bottom centre";
        EXPECT_TRUE(test::waitUntil([&] { return x.shape(id) == QRegion(hud); }))
            << "the server's shape is the HUD and nothing else";
        EXPECT_EQ(x.stack().back(), id) << "above every other window";
        EXPECT_NE(x.focus(), id);
        EXPECT_FALSE(QGuiApplication::focusWindow() == window->windowHandle());

        // Outside the HUD a click reaches the window below; on it, the HUD.
        x.click(QPoint(200, 200));
        EXPECT_TRUE(test::waitUntil([&] { return below.presses == 1; }));
        x.click(hud.center());
        EXPECT_TRUE(test::waitUntil([&] { return components.theme->presses == 1; }));
        EXPECT_EQ(below.presses, 1);

        // Nothing to show, yet the window asked to the front: it covers nothing.
        components.container(*screen.displayID)->setVisible(false);
        time.clock.advance(1.0);
        ASSERT_TRUE(test::waitUntil([&] { return !x.viewable(id); }));
        window->orderFront();
        ASSERT_TRUE(test::waitUntil([&] { return x.viewable(id); }));
        EXPECT_TRUE(test::waitUntil([&] { return x.shape(id).isEmpty(); }));
        x.click(QPoint(300, 300));
        EXPECT_TRUE(test::waitUntil([&] { return below.presses == 2; }));
    }
    HUDComponents::setShared(nullptr);
    DistributedCenter::setShared(nullptr);
}
