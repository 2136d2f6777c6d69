#include "HUDStandIns.h"

#include "Async/tests/ManualClock.h"
#include "Helpers/Drawing.h"
#include "IOSTheme/IOSHUDView.h"
#include "Orvane/AppDelegate.h"
#include "Orvane/HUDWindows/HUDWindow.h"
#include "Orvane/HUDWindows/ThemeHUDView.h"
#include "Orvane/HUDWindows/WindowCreator.h"
#include "Platform/DistributedCenter/tests/InMemoryDistributedCenter.h"
#include "Platform/Screens/ScreenProvider.h"
#include "TestSupport/TestSupport.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include "XcbReply.h"

#include <gtest/gtest.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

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
    // The window's bounding (what shows) or input shape as the server holds
    // it, cut to the window.
    QRegion shape(xcb_window_t w, xcb_shape_kind_t kind = XCB_SHAPE_SK_BOUNDING) const
    {
        Reply g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
        Reply r(xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, w, kind), nullptr));
        QRegion region;
        if (!r || !g)
            return region;
        const xcb_rectangle_t *rects = xcb_shape_get_rectangles_rectangles(r.p);
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(r.p); ++i)
            region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
        return region & QRect(0, 0, g->width, g->height);
    }
    // A 32-bit property's values, as atom names when it holds atoms.
    QStringList property(xcb_window_t w, const char *name) const
    {
        Reply r(xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr));
        QStringList out;
        if (!r || r->format != 32)
            return out;
        const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(r.p));
        for (int i = 0; i < xcb_get_property_value_length(r.p) / 4; ++i) {
            if (r->type != XCB_ATOM_ATOM) {
                out << QString::number(values[i]);
                continue;
            }
            Reply n(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, values[i]), nullptr));
            out << (n ? QString::fromLatin1(xcb_get_atom_name_name(n.p), xcb_get_atom_name_name_length(n.p)) : "?");
        }
        return out;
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

    // What a compositing manager does: own the screen's _NET_WM_CM_S0
    // selection, with a window of this client; and no longer.
    xcb_window_t compositorSelectionOwner() const
    {
        Reply r(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, compositorSelection()), nullptr));
        return r ? r->owner : XCB_NONE;
    }
    void startCompositor()
    {
        m_compositor = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_compositor, root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(c, m_compositor, compositorSelection(), XCB_CURRENT_TIME);
        xcb_flush(c);
    }
    void stopCompositor()
    {
        xcb_destroy_window(c, m_compositor);
        xcb_flush(c);
    }

    xcb_connection_t *c;

private:
    xcb_atom_t atom(const char *name) const
    {
        Reply r(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
        return r ? r->atom : XCB_NONE;
    }
    xcb_atom_t compositorSelection() const { return atom("_NET_WM_CM_S0"); }

    xcb_window_t m_compositor = XCB_NONE;
};

class ClickCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// Counts the presses that reach the widget it watches.
class PressCounter : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        presses += event->type() == QEvent::MouseButtonPress;
        return false;
    }
};

// The real iOS-like theme over a stand-in volume container.
struct IOSComponents : test::StandInComponents {
    HUDView *makeThemeView(Theme theme) override { return view = new ThemeHUDView(theme); }
    IOSHUDView *iosView() const { return static_cast<IOSHUDView *>(view->theme()); }
    ThemeHUDView *view = nullptr;
};

// One screen's HUD window on the X server, made by the app's window creator
// and hidden; a window of another app lies under where the HUD will show.
class HUDWindowOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (DISPLAY); the test script starts Xvfb";
        ASSERT_TRUE(x.ok());
        DistributedCenter::setShared(&center);
        HUDComponents::setShared(&components);
        const QSize size = QGuiApplication::primaryScreen()->geometry().size();
        pill = QRect((size.width() - 200) / 2, size.height() - 10 - 40, 200, 40); // bottom centre
        below.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        below.setGeometry(QRect(pill.center() - QPoint(300, 150), QSize(600, 300)));
        below.show();
        ASSERT_TRUE(test::waitUntil([&] { return x.viewable(below.winId()); }));

        delegate = std::make_unique<AppDelegate>(time.clock);
        screen = *ScreenProvider::current().screens().first().displayID;
        delegate->windowCreator->createWindow(*delegate, *ScreenProvider::current().screen(screen));
        window = static_cast<QtWindowCreator &>(*delegate->windowCreator).window(screen);
        ASSERT_TRUE(window);
        id = xcb_window_t(window->winId());
    }
    void TearDown() override
    {
        delegate.reset();
        HUDComponents::setShared(nullptr);
        DistributedCenter::setShared(nullptr);
    }

    // A key press: the volume HUD shows, and its grow-in ends.
    void showHUD()
    {
        components.container(screen)->setVisible(true);
        ASSERT_TRUE(test::waitUntil([&] { return x.viewable(id); }));
        time.clock.advance(2.0);
    }
    QPoint aboveThePill() const { return QPoint(pill.center().x(), pill.top() - 30); }

    X11Observer x;
    ManualClockScope time;
    test::TempConfigHome home;
    InMemoryDistributedCenter center;
    IOSComponents components;
    ClickCounter below; // another app's window
    QRect pill;
    std::unique_ptr<AppDelegate> delegate;
    DisplayID screen = 0;
    HUDWindow *window = nullptr;
    xcb_window_t id = XCB_NONE;
};

} // namespace

TEST_F(HUDWindowOnX11, AboveEverythingAndNeverFocused)
{
    EXPECT_TRUE(x.overrideRedirect(id));
    EXPECT_EQ(x.acceptsFocus(id), false);
    EXPECT_FALSE(x.viewable(id)) << "made hidden";

    ASSERT_NO_FATAL_FAILURE(showHUD());
    EXPECT_EQ(x.stack().back(), id) << "above every other window";
    EXPECT_NE(x.focus(), id);
    EXPECT_FALSE(QGuiApplication::focusWindow() == window->windowHandle());

    // Nothing to show, yet the window asked to the front: it covers nothing.
    components.container(screen)->setVisible(false);
    time.clock.advance(1.0);
    ASSERT_TRUE(test::waitUntil([&] { return !x.viewable(id); }));
    window->orderFront();
    ASSERT_TRUE(test::waitUntil([&] { return x.viewable(id); }));
    EXPECT_TRUE(test::waitUntil([&] { return x.shape(id).isEmpty(); }));
    EXPECT_TRUE(test::waitUntil([&] { return x.shape(id, XCB_SHAPE_SK_INPUT).isEmpty(); }));
    x.click(pill.center());
    EXPECT_TRUE(test::waitUntil([&] { return below.presses == 1; }));
}

// Compositors and taskbars read what the window says it is: an on-screen
// display (KDE's, else a notification), off the taskbar and the pager, above
// the rest, drawing its own shadow. Qt writes its own type when it makes the
// native window; what is read after a show and a hide is the OSD's.
TEST_F(HUDWindowOnX11, SaysItIsAnOnScreenDisplayThatDrawsItsOwnShadow)
{
    for (int round = 0; round < 2; ++round) {
        ASSERT_NO_FATAL_FAILURE(showHUD());
        EXPECT_EQ(x.property(id, "_NET_WM_WINDOW_TYPE"),
                  QStringList({"_KDE_NET_WM_WINDOW_TYPE_ON_SCREEN_DISPLAY", "_NET_WM_WINDOW_TYPE_NOTIFICATION"}))
            << "round " << round;
        const QStringList state = x.property(id, "_NET_WM_STATE");
        for (const char *wanted : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"})
            EXPECT_TRUE(state.contains(wanted)) << wanted << " in " << state.join(' ').toStdString();
        EXPECT_EQ(x.property(id, "_COMPTON_SHADOW"), QStringList({"0"})) << "picom: no shadow";
        EXPECT_EQ(x.property(id, "_GTK_FRAME_EXTENTS"), QStringList({"0", "0", "0", "0"}))
            << "a client that draws its own frame and shadow";

        components.container(screen)->setVisible(false);
        time.clock.advance(1.0);
        ASSERT_TRUE(test::waitUntil([&] { return !x.viewable(id); }));
    }
}

// Without a compositing manager the server shows a translucent window's
// empty pixels black: the window shows the pill and nothing around it, and
// takes the pointer on the pill alone.
TEST_F(HUDWindowOnX11, ShowsThePillAloneAndTakesThePointerOnlyOnIt)
{
    if (x.compositorSelectionOwner() != XCB_NONE)
        GTEST_SKIP() << "a compositing manager runs on this display";
    ASSERT_NO_FATAL_FAILURE(showHUD());
    IOSHUDView *view = components.iosView();
    ASSERT_TRUE(view);
    const QRect hitArea(view->hitArea()->mapTo(window, QPoint(0, 0)) + window->pos(), view->hitArea()->size());
    EXPECT_EQ(hitArea, pill);

    // Shapes are in the window's coordinates.
    const QRect local = pill.translated(-window->pos());
    EXPECT_TRUE(test::waitUntil([&] { return x.shape(id, XCB_SHAPE_SK_INPUT) == QRegion(local); }))
        << "the input shape is the hit area";
    // The show's first frames are the pill, smaller; then it rests.
    const QRegion inner = QRegion(local.adjusted(13, 0, -13, 0)) + QRegion(local.adjusted(0, 13, 0, -13));
    ASSERT_TRUE(test::waitUntil([&] { return (inner - x.shape(id)).isEmpty(); })) << "the pill shows";
    const QRegion shown = x.shape(id);
    EXPECT_TRUE((shown - QRegion(local)).isEmpty()) << "nothing outside the pill shows";
    EXPECT_TRUE((QRegion(local.adjusted(13, 0, -13, 0)) - shown).isEmpty()) << "the pill shows";
    EXPECT_TRUE((QRegion(local.adjusted(0, 13, 0, -13)) - shown).isEmpty()) << "the pill shows";
    EXPECT_FALSE(shown.contains(local.topLeft())) << "outside its rounded corner";

    // 30 px above the pill the window below gets the click; on the pill, the HUD.
    PressCounter onPill;
    view->hitArea()->installEventFilter(&onPill);
    x.click(aboveThePill());
    EXPECT_TRUE(test::waitUntil([&] { return below.presses == 1; }));
    x.click(pill.center());
    EXPECT_TRUE(test::waitUntil([&] { return onPill.presses == 1; }));
    EXPECT_EQ(below.presses, 1);
}

// With one, the pill's shadow shows around it, while the pointer still goes
// through everywhere but on the pill; the shape follows the compositor as it
// starts and stops.
TEST_F(HUDWindowOnX11, ShowsTheShadowWhileACompositorRuns)
{
    if (x.compositorSelectionOwner() != XCB_NONE)
        GTEST_SKIP() << "a compositing manager runs on this display";
    ASSERT_NO_FATAL_FAILURE(showHUD());
    const QRect local = pill.translated(-window->pos()); // shapes are in the window's coordinates
    ASSERT_TRUE(test::waitUntil([&] { return x.shape(id) != QRegion() && (x.shape(id) - QRegion(local)).isEmpty(); }));

    x.startCompositor();
    // The shadow's room: 12 px around the pill (below it the HUD's area ends).
    const QRegion shadow(local.adjusted(-12, -12, 12, 0));
    EXPECT_TRUE(test::waitUntil([&] { return (shadow - x.shape(id)).isEmpty(); })) << "the shadow shows";
    EXPECT_EQ(x.shape(id, XCB_SHAPE_SK_INPUT), QRegion(local)) << "the input shape is still the hit area";
    x.click(aboveThePill());
    EXPECT_TRUE(test::waitUntil([&] { return below.presses == 1; }));

    x.stopCompositor();
    EXPECT_TRUE(test::waitUntil([&] { return (x.shape(id) - QRegion(local)).isEmpty(); })) << "the pill alone again";
}

// The window covers what its HUD may draw, not the screen, so its buffer is
// the pill's size; hidden, it keeps that size.
TEST_F(HUDWindowOnX11, CoversWhatItsHUDMayDrawNotTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(showHUD());
    const QSize screenSize = QGuiApplication::primaryScreen()->geometry().size();
    const QRect shown = window->geometry();
    EXPECT_TRUE(shown.contains(pill)) << "the pill stands where it did, inside the window";
    EXPECT_LT(shown.width() * shown.height(), screenSize.width() * screenSize.height() / 10);

    components.container(screen)->setVisible(false);
    time.clock.advance(1.0);
    ASSERT_TRUE(test::waitUntil([&] { return !x.viewable(id); }));
    EXPECT_LE(window->width() * window->height(), shown.width() * shown.height());
}

// A hidden HUD holds no buffer of the window's size; shown again, it draws
// into one of its full size.
TEST_F(HUDWindowOnX11, HiddenHoldsNoBufferOfItsSize)
{
    const auto bufferPixels = [&] {
        QPaintDevice *buffer = window->backingStore() ? window->backingStore()->paintDevice() : nullptr;
        return buffer ? qint64(buffer->width()) * buffer->height() : 0;
    };
    for (int round = 0; round < 2; ++round) {
        ASSERT_NO_FATAL_FAILURE(showHUD());
        const qint64 windowPixels = qint64(window->width()) * window->height();
        EXPECT_TRUE(test::waitUntil([&] { return bufferPixels() == windowPixels; }))
            << "round " << round << ": " << bufferPixels() << " pixels for " << windowPixels;
        // Without a compositing manager no shadow shows, and none is made.
        EXPECT_EQ(keptShadowBytes() > 0, translucencyShows())
            << "round " << round << ": the pill's shadow is kept while it shows, where it can show";
        auto *view = window->findChild<IOSHUDView *>();
        ASSERT_TRUE(view);
        EXPECT_GT(view->keptPictureBytes(), 0) << "round " << round << ": the resting pill is kept while it shows";

        components.container(screen)->setVisible(false);
        time.clock.advance(1.0);
        ASSERT_TRUE(test::waitUntil([&] { return !x.viewable(id); }));
        EXPECT_LE(bufferPixels(), 1) << "round " << round;
        EXPECT_EQ(keptShadowBytes(), 0) << "round " << round;
        EXPECT_EQ(view->keptPictureBytes(), 0) << "round " << round;
    }
}
