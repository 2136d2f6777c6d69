#include "IOSTheme/IOSHUDView.h"

#include "Async/tests/ManualClock.h"
#include "Helpers/OffscreenRender.h"
#include "Helpers/ValueGesture.h"
#include "Helpers/tests/HUDTestHost.h"
#include "TestSupport/ImageCompare.h"
#include "TestSupport/TestSupport.h"

#include <QCursor>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace orvane;
using test::pixelsUnlike;

namespace {
const QColor desktop(70, 100, 140);
constexpr double dpr = 2;

QColor pixelAt(const QImage &img, QPointF viewPoint)
{
    return img.pixelColor(int(viewPoint.x() * dpr), int(viewPoint.y() * dpr));
}

int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

std::string describe(const QColor &c)
{
    return c.name().toStdString();
}

// What a probe on the fill of a value should see.
bool looksLikeFill(float value, const QColor &c)
{
    if (value < 0) // red, a little brighter
        return c.red() > 220 && c.green() < 150 && c.blue() < 140;
    if (value > 1) // blue, much brighter
        return c.green() > 220 && c.blue() > 220 && c.red() > 140 && c.red() < 215;
    return std::min({c.red(), c.green(), c.blue()}) > 220; // white
}

bool looksLikeTrack(const QColor &c)
{
    return std::max({c.red(), c.green(), c.blue()}) < 100;
}

std::string positionName(Alignment a)
{
    QString s = a.rawValue().toLower();
    s.replace(' ', '-');
    return s.toStdString();
}

// Frames the display server would draw as one picture are painted here,
// so the tests see every frame in the view's paints.
struct PaintedFrames final : PictureFrames {
    PaintedFrames() { PictureFrames::setCurrent(this); }
    ~PaintedFrames() override { PictureFrames::setCurrent(nullptr); }
    bool draw(const QWidget &, const PictureFrame &, const QRect &) override { return false; }
    void release(const QWidget &) override {}
};

struct IOSViewTest : ::testing::Test {
    test::TempConfigHome home;
    ManualClock clock;
    PaintedFrames painted;
};
} // namespace

TEST_F(IOSViewTest, PillsAtEachPositionValueAndSize)
{
    Keys::iOSThemeShrinkAfter().set(0);
    for (Alignment position : {Alignment::bottom(), Alignment::leading(), Alignment::trailing(), Alignment::topLeading()}) {
        for (float value : {-0.25f, 0.5f, 1.3f}) {
            for (bool shrunk : {false, true}) {
                Keys::iOSThemeShrink().set(shrunk);
                IOSHUDView view(nullptr, clock);
                HUDEnvironment env;
                env.hudKind = BarHUDKind::brightness;
                env.hudValue = value;
                env.displayAlignment = position;
                env.showWindow = true;
                view.setEnvironment(env);
                clock.advance(2.0);
                const std::string name = positionName(position) + "-" + std::to_string(int(std::round(value * 100)))
                    + (shrunk ? "-shrunk" : "-expanded");
                const QImage img = renderOffscreen(view, QSize(320, 260), dpr, desktop);
                img.save(QStringLiteral(ORVANE_TEST_OUTPUT "/ios-%1.png").arg(QString::fromStdString(name)));

                const IOSLayout l = view.currentLayout();
                ASSERT_EQ(l.expanded, !shrunk) << name;
                const double H = l.thickness;
                // The middle of the strip, and the same distance on the other side.
                const double stripY = l.mirrored ? -0.4 * H : 0.4 * H;
                auto at = [&](double x, double y) { return pixelAt(img, l.pillToView.map(QPointF(x, y))); };
                const QColor fill = at(l.fillRect.center().x(), stripY);
                EXPECT_TRUE(looksLikeFill(value, fill)) << name << " fill " << describe(fill);
                const double trackX
                    = l.mirrored ? (-l.length / 2 + l.fillRect.left()) / 2 : (l.fillRect.right() + l.length / 2) / 2;
                const QColor track = at(trackX, stripY);
                EXPECT_TRUE(looksLikeTrack(track)) << name << " track " << describe(track);

                const QColor across = at(l.fillRect.center().x(), -stripY);
                const QColor glyph = at(l.glyphRect.center().x(), l.glyphRect.center().y());
                if (shrunk) {
                    // Outside the strip the desktop shows.
                    EXPECT_LT(distance(across, desktop), 24) << name << " beside the strip " << describe(across);
                    EXPECT_LT(distance(glyph, desktop), 24) << name << " glyph place " << describe(glyph);
                } else {
                    EXPECT_TRUE(looksLikeFill(value, across)) << name << " fill " << describe(across);
                    // The sun's disc is a hole in the fill: the grey base shows.
                    EXPECT_GT(distance(glyph, fill), 100) << name << " glyph " << describe(glyph);
                    EXPECT_GT(distance(glyph, desktop), 40) << name << " glyph " << describe(glyph);
                    EXPECT_LT(std::abs(glyph.red() - glyph.blue()), 12) << name << " glyph " << describe(glyph);
                    EXPECT_GT(glyph.red(), 80) << name;
                    EXPECT_LT(glyph.red(), 140) << name;
                }
            }
        }
    }
}

TEST_F(IOSViewTest, GlyphAndLabelStayUprightAndTheLabelShowsTheNumber)
{
    Keys::iOSThemeShowPercentage().set(true);
    for (Alignment position : {Alignment::leading(), Alignment::trailing(), Alignment::bottom()}) {
        IOSHUDView view(nullptr, clock);
        HUDEnvironment env;
        env.hudKind = BarHUDKind::keyboardBrightness;
        env.hudValue = 0.3f;
        env.displayAlignment = position;
        env.showWindow = true;
        view.setEnvironment(env);
        clock.advance(2.0);
        const QImage img = renderOffscreen(view, QSize(320, 260), dpr, desktop);
        img.save(
            QStringLiteral(ORVANE_TEST_OUTPUT "/ios-label-%1.png").arg(QString::fromStdString(positionName(position))));
        const IOSLayout l = view.currentLayout();
        EXPECT_TRUE(l.showsLabel);
        // On screen the glyph is nearer the fill's start than the label: at
        // the bottom of an upright pill, at the left of a lying one.
        const QPointF glyph = l.pillToView.map(l.glyphRect.center());
        const QPointF label = l.pillToView.map(l.labelRect.center());
        if (l.angle != 0) {
            EXPECT_GT(glyph.y(), label.y()) << positionName(position);
        } else {
            EXPECT_LT(glyph.x(), label.x());
        }
        // The label's text box: light ink over the unfilled track.
        int light = 0;
        const QRectF box = l.pillToView.mapRect(l.labelRect);
        for (double y = box.top(); y < box.bottom(); y += 0.5)
            for (double x = box.left(); x < box.right(); x += 0.5)
                light += pixelAt(img, QPointF(x, y)).lightness() > 120;
        EXPECT_GT(light, 20) << positionName(position);
    }
}

TEST_F(IOSViewTest, TheOutputDevicesPictureIsKnockedOutLikeTheGlyph)
{
    QPixmap disc(64, 64);
    disc.fill(Qt::transparent);
    {
        QPainter p(&disc);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::red); // pictures draw as shapes in the glyph's colour
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(4, 4, 56, 56));
    }
    HUDEnvironment env;
    env.hudKind = BarHUDKind::volume;
    env.hudValue = 1.0f;
    env.altImage = QIcon(disc);
    env.showWindow = true;
    for (bool setting : {true, false}) {
        Keys::iOSThemeShowOutputDeviceIcon().set(setting);
        IOSHUDView view(nullptr, clock);
        view.setEnvironment(env);
        clock.advance(2.0);
        const QImage img = renderOffscreen(view, QSize(320, 120), dpr, desktop);
        img.save(QStringLiteral(ORVANE_TEST_OUTPUT "/ios-picture-%1.png").arg(setting ? "on" : "off"));
        const IOSLayout l = view.currentLayout();
        EXPECT_EQ(l.outputDeviceGlyph, setting);
        const QColor centre = pixelAt(img, l.pillToView.map(l.glyphRect.center()));
        const QColor fill = pixelAt(img, l.pillToView.map(QPointF(0, 16)));
        // With the picture its disc is a grey hole in the white fill; the
        // speaker leaves the middle of its box to the fill.
        EXPECT_EQ(distance(centre, fill) > 100, setting) << describe(centre);
    }

    // Muted: the slash joins the glyph, and nothing else changes.
    Keys::iOSThemeShowOutputDeviceIcon().set(false);
    auto render = [&](bool muted) {
        env.hudValueDisabled = muted;
        IOSHUDView view(nullptr, clock);
        view.setEnvironment(env);
        clock.advance(2.0);
        const QImage img = renderOffscreen(view, QSize(320, 120), dpr, desktop);
        return std::pair(img, view.currentLayout());
    };
    const auto [sounding, l] = render(false);
    const QImage muted = render(true).first;
    muted.save(ORVANE_TEST_OUTPUT "/ios-muted.png");
    const QRectF box = l.pillToView.mapRect(l.glyphRect);
    const QRect glyphBox = QRectF(box.topLeft() * dpr, box.size() * dpr).toAlignedRect();
    int inGlyph = 0, elsewhere = 0;
    for (int y = 0; y < muted.height(); ++y)
        for (int x = 0; x < muted.width(); ++x)
            if (distance(muted.pixelColor(x, y), sounding.pixelColor(x, y)) > 100)
                ++(glyphBox.contains(x, y) ? inGlyph : elsewhere);
    EXPECT_GT(inGlyph, 100) << "the slash";
    EXPECT_EQ(elsewhere, 0);
}

TEST_F(IOSViewTest, OddValuesPaintWithAPlaceholderLabel)
{
    IOSHUDView view(nullptr, clock);
    auto showLabel = [&](bool on) {
        Keys::iOSThemeShowPercentage().set(on);
        return test::waitUntil([&] { return view.settings().showPercentage == on; }, 2000);
    };
    for (float value : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1e30f, 1e30f}) {
        SCOPED_TRACE(value);
        HUDEnvironment env;
        env.hudKind = BarHUDKind::brightness;
        env.hudValue = value;
        env.showWindow = true;
        view.setEnvironment(env);
        clock.advance(2.0);
        EXPECT_EQ(percentageText(value), QStringLiteral("–"));
        ASSERT_TRUE(showLabel(true));
        const QImage labelled = renderOffscreen(view, QSize(320, 120), dpr, desktop);
        const IOSLayout l = view.currentLayout();
        ASSERT_TRUE(showLabel(false));
        const QImage plain = renderOffscreen(view, QSize(320, 120), dpr, desktop);

        // The pill is there, fill or track, and the label box holds the dash.
        const QColor middle = pixelAt(labelled, l.pillToView.map(QPointF(0, 0)));
        EXPECT_TRUE(looksLikeTrack(middle) || looksLikeFill(value, middle)) << describe(middle);
        int ink = 0;
        const QRectF box = l.pillToView.mapRect(l.labelRect);
        for (double y = box.top(); y < box.bottom(); y += 0.5)
            for (double x = box.left(); x < box.right(); x += 0.5)
                ink += distance(pixelAt(labelled, QPointF(x, y)), pixelAt(plain, QPointF(x, y))) > 60;
        EXPECT_GT(ink, 6);
    }
}

TEST_F(IOSViewTest, ComesAndGoesWithItsTransition)
{
    IOSHUDView view(nullptr, clock);
    HUDEnvironment env;
    env.hudValue = 0.5f;
    view.setEnvironment(env);
    EXPECT_TRUE(view.contentRect().isEmpty());
    auto drawn = [&] {
        const QImage img = renderOffscreen(view, QSize(400, 120), dpr, Qt::transparent);
        int n = 0;
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2)
                n += qAlpha(img.pixel(x, y)) > 20;
        return n;
    };
    EXPECT_EQ(drawn(), 0);

    env.showWindow = true; // the default blurGrow: from its first visible stage, small and blurred
    view.setEnvironment(env);
    const int first = drawn();
    EXPECT_GT(first, 0);
    clock.advance(0.08);
    const int midway = drawn();
    renderOffscreen(view, QSize(400, 120), dpr, desktop).save(ORVANE_TEST_OUTPUT "/ios-coming-in.png");
    clock.advance(2.0);
    const int full = drawn();
    EXPECT_GT(midway, 0);
    EXPECT_GT(full, midway);
    EXPECT_GT(full, first);
    EXPECT_FALSE(view.contentRect().isEmpty());

    env.showWindow = false;
    view.setEnvironment(env);
    EXPECT_EQ(drawn(), full); // still all there as it starts to go
    clock.advance(2.0);
    EXPECT_EQ(drawn(), 0);
    EXPECT_TRUE(view.contentRect().isEmpty());
}

// What a window shows of the view: without a compositor the pill as it is
// this moment and nothing around it; with one, everything it draws. It takes
// the pointer on the full pill's place.
TEST_F(IOSViewTest, ItsShapesAreThePillAsItShows)
{
    struct Case {
        const char *name;
        Alignment position;
        float value;
        bool shrunk, overshoot;
        double after; // seconds since it was asked to show
    } cases[] = {
        {"at rest", Alignment::bottom(), 0.5f, false, false, 2.0},
        {"upright at the left", Alignment::leading(), 0.5f, false, false, 2.0},
        {"the strip", Alignment::bottom(), 0.5f, true, false, 2.0},
        {"stretched", Alignment::bottom(), 1.0f, false, true, 2.0},
        {"coming in", Alignment::bottom(), 0.5f, false, false, 0.08},
    };
    Keys::iOSThemeShrinkAfter().set(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Keys::iOSThemeShrink().set(c.shrunk);
        IOSHUDView view(nullptr, clock);
        view.resize(400, 300);
        HUDEnvironment env;
        env.hudValue = c.value;
        env.displayAlignment = c.position;
        env.overshoot = c.overshoot;
        env.windowTransition = PopupTransition::shrink; // larger than the pill at first
        view.setEnvironment(env);
        env.showWindow = true;
        view.setEnvironment(env);
        clock.advance(c.after);
        const QImage img = renderOffscreen(view, QSize(400, 300), 1);
        const QRegion body = view.drawnShape(false), all = view.drawnShape(true);

        // The pill's own pixels, told from its fainter shadow.
        int maxAlpha = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                maxAlpha = std::max(maxAlpha, qAlpha(img.pixel(x, y)));
        auto solid = [&](int x, int y) { return qAlpha(img.pixel(x, y)) > 0.6 * maxAlpha; };
        auto nearBody = [&](int x, int y) { return !(body & QRect(x - 1, y - 1, 3, 3)).isEmpty(); };
        int solidOutside = 0, emptyInside = 0, drawnOutside = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                solidOutside += solid(x, y) && !nearBody(x, y);
                emptyInside += body.contains(QPoint(x, y)) && !solid(x, y);
                drawnOutside += qAlpha(img.pixel(x, y)) > 0 && !all.contains(QPoint(x, y));
            }
        const QRect bounds = body.boundingRect();
        EXPECT_FALSE(body.isEmpty());
        EXPECT_EQ(solidOutside, 0) << "all of the pill is in the shape";
        EXPECT_LE(emptyInside, bounds.width() + bounds.height()) << "little but its soft edge is not the pill";
        EXPECT_EQ(drawnOutside, 0) << "the shadow is in the shape with shadows";
        EXPECT_EQ(view.hitShape(), QRegion(view.currentLayout().hitRect.toAlignedRect()));
    }
}

namespace {
// A shown view, driven by a stand-in container at a position.
struct IOSEventTest : IOSViewTest {
    test::HUDTestHost host{clock};
    IOSHUDView view{nullptr, clock};

    void start(Alignment position)
    {
        // The pointer is shared on a real X server: out of the way first, so
        // only the test's own moves hover.
        const QPoint away = QGuiApplication::primaryScreen()->geometry().bottomRight() - QPoint(2, 2);
        QCursor::setPos(away);
        ASSERT_TRUE(test::waitUntil([&] { return QCursor::pos() == away; }, 3000));
        host.env.displayAlignment = position;
        host.view = &view;
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        host.model.setValue(0.5f);
        host.model.show(seconds(1.3));
        ASSERT_TRUE(view.hitArea()->isVisible());
    }
    QPoint hitCentre() const { return view.hitArea()->rect().center(); }
};
} // namespace

TEST_F(IOSEventTest, HoverKeepsTheHUDUpTenSecondsAndOneAfterLeaving)
{
    Keys::iOSThemeShrink().set(true);
    Keys::iOSThemeShrinkAfter().set(0);
    start(Alignment::bottom());
    EXPECT_FALSE(view.currentLayout().expanded);

    QTest::mouseMove(view.hitArea(), hitCentre());
    ASSERT_TRUE(test::waitUntil([&] { return !host.timeouts.empty(); }, 3000));
    EXPECT_EQ(host.timeouts, std::vector<double>{10});
    EXPECT_TRUE(view.state().hoverState);
    EXPECT_TRUE(view.currentLayout().expanded); // the strip comes back full size
    clock.advance(9.9);
    EXPECT_TRUE(host.model.visible());

    QTest::mouseMove(&view, QPoint(5, 5));
    ASSERT_TRUE(test::waitUntil([&] { return host.timeouts.size() == 2; }, 3000));
    EXPECT_EQ(host.timeouts.back(), 1.0);
    EXPECT_FALSE(view.currentLayout().expanded);
    clock.advance(0.99);
    EXPECT_TRUE(host.model.visible());
    clock.advance(0.01);
    EXPECT_FALSE(host.model.visible());
    EXPECT_FALSE(view.hitArea()->isVisible());
    EXPECT_EQ(view.state().keyPresses, 0);

    // The hover time is not renewed while the pointer rests there.
    host.model.show(seconds(1.3));
    QTest::mouseMove(view.hitArea(), hitCentre());
    ASSERT_TRUE(test::waitUntil([&] { return host.timeouts.size() == 3; }, 3000));
    clock.advance(10.0);
    EXPECT_FALSE(host.model.visible());
    test::drainEvents();
    EXPECT_EQ(host.timeouts.size(), 3u); // the pill went; nothing brought it back
}

TEST_F(IOSEventTest, WithoutDraggingHoverChangesNothing)
{
    Keys::iOSThemeDraggable().set(false);
    Keys::iOSThemeShrink().set(true);
    Keys::iOSThemeShrinkAfter().set(0);
    start(Alignment::bottom());
    QTest::mouseMove(view.hitArea(), hitCentre());
    test::drainEvents();
    QTest::mouseMove(&view, QPoint(5, 5));
    test::drainEvents();
    EXPECT_TRUE(host.timeouts.empty());
    EXPECT_FALSE(view.state().hoverState);
    EXPECT_FALSE(view.currentLayout().expanded);
    // Nor does a drag.
    QTest::mousePress(view.hitArea(), Qt::LeftButton, {}, hitCentre());
    QTest::mouseMove(view.hitArea(), hitCentre() + QPoint(50, 0));
    QTest::mouseRelease(view.hitArea(), Qt::LeftButton, {}, hitCentre() + QPoint(50, 0));
    EXPECT_TRUE(host.values.empty());
}

TEST_F(IOSEventTest, DragOnScreenRaisesTowardsTheFillsEnd)
{
    struct Case {
        Alignment position;
        QPoint drag; // on screen
    };
    for (const Case &c : {Case{Alignment::bottom(), {50, 0}}, Case{Alignment::topLeading(), {50, 0}},
                          Case{Alignment::leading(), {0, -50}}, Case{Alignment::trailing(), {0, -50}}}) {
        SCOPED_TRACE(positionName(c.position));
        host.values.clear();
        host.timeouts.clear();
        start(c.position);
        const QPoint from = hitCentre();
        QTest::mousePress(view.hitArea(), Qt::LeftButton, {}, from);
        EXPECT_TRUE(view.state().isDragging);
        QTest::mouseMove(view.hitArea(), from + c.drag);
        EXPECT_FLOAT_EQ(host.values.back(), 0.75f);
        EXPECT_FLOAT_EQ(view.environment().hudValue, 0.75f);
        EXPECT_EQ(host.timeouts.back(), 2.0);
        QTest::mouseRelease(view.hitArea(), Qt::LeftButton, {}, from + c.drag);
        EXPECT_FALSE(view.state().isDragging);
        EXPECT_EQ(host.timeouts.back(), 1.0);
        clock.advance(0.99);
        EXPECT_TRUE(host.model.visible());
        clock.advance(0.01);
        EXPECT_FALSE(host.model.visible());
    }
}

TEST_F(IOSEventTest, TwoFingerScrollingMovesTheValueAndHoldsTheHUDTwoSeconds)
{
    Keys::iOSThemeTwofingerDrag().set(true);
    start(Alignment::leading());
    auto scroll = [&](QPoint pixels) {
        QWheelEvent e(QPointF(hitCentre()), view.mapToGlobal(QPointF(hitCentre())), pixels, pixels * 8, Qt::NoButton,
                      Qt::NoModifier, Qt::ScrollUpdate, false);
        QApplication::sendEvent(&view, &e);
    };
    scroll(QPoint(0, 20)); // at the side only the vertical delta counts, inverted
    EXPECT_NEAR(view.environment().hudValue, 0.4f, 1e-6);
    EXPECT_EQ(host.timeouts, std::vector<double>{2});
    clock.advance(1.99);
    EXPECT_TRUE(host.model.visible());
    clock.advance(0.01);
    EXPECT_FALSE(host.model.visible());

    Keys::iOSThemeTwofingerDrag().set(false);
    host.model.show(seconds(1.3));
    scroll(QPoint(0, 20));
    EXPECT_NEAR(view.environment().hudValue, 0.4f, 1e-6);
}

TEST_F(IOSEventTest, ChangesCountTowardsMinimizingUntilTheHUDHides)
{
    Keys::iOSThemeShrink().set(true);
    start(Alignment::bottom()); // what the view is first handed is no change
    EXPECT_EQ(view.state().keyPresses, 0);
    host.model.setValue(0.6f);
    host.model.setValue(0.7f);
    host.model.setValue(0.8f);
    EXPECT_TRUE(view.currentLayout().expanded);
    host.model.setValue(0.9f); // the fourth change since it showed
    EXPECT_EQ(view.state().keyPresses, 4);
    EXPECT_FALSE(view.currentLayout().expanded);
    host.model.setValue(0.9f); // the same value again is no change
    EXPECT_EQ(view.state().keyPresses, 4);

    host.env.hudValueDisabled = true; // muted keeps it full size
    host.publish();
    EXPECT_TRUE(view.currentLayout().expanded);
    host.env.hudValueDisabled = false;
    host.env.overshoot = true; // pushing past the end shrinks at once
    host.publish();
    EXPECT_FALSE(view.currentLayout().expanded);
    host.env.overshoot = false;

    host.model.show(Duration::zero()); // hidden: the count starts again
    EXPECT_EQ(view.state().keyPresses, 0);
    host.model.show(seconds(1.3));
    host.model.setValue(0.5f);
    EXPECT_TRUE(view.currentLayout().expanded);
}

TEST_F(IOSViewTest, SettingsAreReadLive)
{
    IOSHUDView view(nullptr, clock);
    EXPECT_EQ(view.settings(), IOSSettings{});
    Keys::iOSThemeHighContrast().set(5);
    Keys::iOSThemeBordered().set(true);
    ASSERT_TRUE(test::waitUntil([&] { return view.settings().highContrast == 5; }, 2000));
    EXPECT_TRUE(view.settings().bordered);
    EXPECT_DOUBLE_EQ(view.currentLayout().trackOpacity, 0.9);
}

// At rest the pill is painted once and kept: after each change, once its
// animations end, a view looks as a new view in that state does.
namespace {
// The volume HUD showing value.
HUDEnvironment volumeShowing(float value)
{
    HUDEnvironment env;
    env.hudKind = BarHUDKind::volume;
    env.hudValue = value;
    env.showWindow = true;
    return env;
}

// The regions a view is asked to repaint, as a window's repaints ask, and
// what those repaints leave in a window's pixels.
class PaintRegions : public QObject {
public:
    explicit PaintRegions(QWidget &view) : m_view(view) { view.installEventFilter(this); }
    std::vector<QRegion> take() { return std::exchange(m_regions, {}); }
    // Shows the view, lets its animations end and forgets its paints so far.
    bool showSettled(ManualClock &clock)
    {
        m_view.show();
        if (!QTest::qWaitForWindowExposed(&m_view))
            return false;
        clock.advance(2.0);
        QCoreApplication::processEvents();
        take();
        return true;
    }
    // Repaints region of into, a window's pixels, as the view paints it.
    void render(QImage &into, const QRegion &region)
    {
        QPainter clear(&into);
        clear.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect &r : region)
            clear.fillRect(r, Qt::transparent);
        clear.end();
        m_rendering = true;
        m_view.render(&into, region.boundingRect().topLeft(), region, {});
        m_rendering = false;
    }

    // How far window's pixels lie from a whole repaint of the view.
    int farthestFromWhole(const QImage &window)
    {
        QImage whole(window.size(), QImage::Format_ARGB32_Premultiplied);
        whole.setDevicePixelRatio(window.devicePixelRatio());
        render(whole, QRegion(m_view.rect()));
        int worst = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                worst = std::max(worst, distance(window.pixelColor(x, y), whole.pixelColor(x, y)));
        return worst;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_rendering)
            m_regions.push_back(static_cast<QPaintEvent *>(event)->region());
        return false;
    }

private:
    QWidget &m_view;
    bool m_rendering = false;
    std::vector<QRegion> m_regions;
};

// The whole pill of the volume at value, without its label, shown and at
// rest, its repaints recorded.
struct ShownPill {
    ShownPill(ManualClock &clock, float value)
        : clock(clock), plain(plainPill()), view(nullptr, clock), env(volumeShowing(value))
    {
        view.resize(400, 120);
        view.setEnvironment(env);
    }
    bool settled()
    {
        return test::waitUntil([&] { return !view.settings().showPercentage; }, 2000) && paints.showSettled(clock);
    }
    // Set before the view first reads them.
    static bool plainPill()
    {
        Keys::iOSThemeShrinkAfter().set(0);
        Keys::iOSThemeShowPercentage().set(false);
        return true;
    }

    ManualClock &clock;
    const bool plain;
    IOSHUDView view;
    HUDEnvironment env;
    PaintRegions paints{view};
};
} // namespace

// A value change repaints the strip the fill's edge crosses and the glyph
// row, not the shadow, the base or the rest of the pill; what those repaints
// leave in a window is what a whole repaint shows.
TEST_F(IOSViewTest, AValueChangeRepaintsOnlyWhatItChanges)
{
    Keys::iOSThemeShrinkAfter().set(0);
    for (bool label : {false, true}) {
        Keys::iOSThemeShowPercentage().set(label);
        IOSHUDView view(nullptr, clock);
        ASSERT_TRUE(test::waitUntil([&] { return view.settings().showPercentage == label; }, 2000));
        view.resize(400, 120);
        HUDEnvironment env = volumeShowing(0.5f);
        view.setEnvironment(env);
        PaintRegions paints(view);
        ASSERT_TRUE(paints.showSettled(clock));
        // The window's pixels, repainted region by region as asked.
        auto render = [&](QImage &into, const QRegion &region) { paints.render(into, region); };
        QImage window(view.size() * dpr, QImage::Format_ARGB32_Premultiplied);
        window.setDevicePixelRatio(dpr);
        render(window, QRegion(view.rect()));

        const QRect pill = view.currentLayout().hitRect.toAlignedRect().adjusted(-3, -3, 3, 3);
        int repaints = 0;
        QRegion firstStep;
        for (float value : {0.5625f, 0.625f, 0.3f, 0.3125f, 0.9f}) {
            env.hudValue = value;
            view.setEnvironment(env);
            for (int frame = 0; frame < 60; ++frame) {
                for (const QRegion &region : paints.take()) {
                    ++repaints;
                    EXPECT_TRUE(pill.contains(region.boundingRect())) << value << " " << frame;
                    if (value == 0.5625f)
                        firstStep += region;
                    render(window, region);
                }
                clock.advance(1.0 / 60);
            }
        }
        EXPECT_GT(repaints, 20);
        // One step of the fill: a strip about as wide, and the glyph row;
        // a whole repaint covers the content with its shadow.
        int area = 0;
        for (const QRect &r : firstStep)
            area += r.width() * r.height();
        const QRect content = view.contentRect();
        EXPECT_LT(area, content.width() * content.height() / 4) << label;

        QImage whole(view.size() * dpr, QImage::Format_ARGB32_Premultiplied);
        whole.setDevicePixelRatio(dpr);
        render(whole, QRegion(view.rect()));
        int worst = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                worst = std::max(worst, distance(window.pixelColor(x, y), whole.pixelColor(x, y)));
        EXPECT_LE(worst, 3) << label;
        if (worst > 3) {
            window.save(ORVANE_TEST_OUTPUT "/ios-repainted-by-region.png");
            whole.save(ORVANE_TEST_OUTPUT "/ios-repainted-whole.png");
        }
    }
}

// The speaker changes only with its count of waves: while that stays, a
// value's frames repaint the fill's strip and leave the glyph alone.
TEST_F(IOSViewTest, TheGlyphIsRepaintedOnlyWhenItsWavesChange)
{
    ShownPill shown(clock, 0.4f);
    ASSERT_TRUE(shown.settled());
    IOSHUDView &view = shown.view;
    HUDEnvironment &env = shown.env;
    PaintRegions &paints = shown.paints;
    const IOSLayout l = view.currentLayout();
    const QRect glyph = l.pillToView.mapRect(l.glyphRect).toAlignedRect();

    const struct {
        float value;
        bool glyphRepainted;
    } cases[] = {{0.5f, false}, {0.45f, false}, {0.8f, true}};
    for (const auto &c : cases) {
        env.hudValue = c.value;
        view.setEnvironment(env);
        QRegion repainted;
        for (int frame = 0; frame < 60; ++frame) {
            for (const QRegion &region : paints.take())
                repainted += region;
            clock.advance(1.0 / 60);
        }
        EXPECT_FALSE(repainted.isEmpty()) << c.value;
        EXPECT_EQ(repainted.intersects(glyph), c.glyphRepainted) << c.value;
    }
}

// While only the fill's edge moves, a frame is painted once the edge has
// moved a whole device pixel since the last one painted; the frame in which
// it comes to rest is painted however little it moved, so the window rests
// as a whole repaint shows it.
TEST_F(IOSViewTest, AValuesFramesArePaintedOnlyAsTheFillMovesAPixel)
{
    ShownPill shown(clock, 0.45f);
    ASSERT_TRUE(shown.settled());
    IOSHUDView &view = shown.view;
    HUDEnvironment &env = shown.env;
    PaintRegions &paints = shown.paints;
    QImage window(view.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    window.setDevicePixelRatio(dpr);
    paints.render(window, QRegion(view.rect()));
    const double pixelsAlong = view.currentLayout().length * view.devicePixelRatioF();

    // A fine step, a regular one and a jump back, all with the speaker's
    // two waves.
    float before = env.hudValue;
    for (float value : {0.465625f, 0.528125f, 0.35f}) {
        env.hudValue = value;
        view.setEnvironment(env);
        int painted = 0, lastPainted = 0;
        for (int frame = 0; frame < 60; ++frame) {
            for (const QRegion &region : paints.take()) {
                ++painted;
                lastPainted = frame;
                paints.render(window, region);
            }
            clock.advance(1.0 / 60);
        }
        const double moved = std::abs(value - before) * pixelsAlong;
        before = value;
        EXPECT_GE(painted, 1) << value;
        // One frame per whole pixel, and the one at rest.
        EXPECT_LE(painted, int(std::ceil(moved)) + 1) << value;
        // The spring ran on through the frames left out.
        EXPECT_GT(lastPainted, painted) << value;
    }

    EXPECT_LE(paints.farthestFromWhole(window), 3);
}

// A show paints only its frames that differ from the one painted before by
// a level of opacity or half a pixel: the slow end of its spring leaves out
// most frames. Its last frame is painted: the HUD rests as a whole repaint
// shows it.
TEST_F(IOSViewTest, AShowPaintsOnlyTheFramesThatShowAChange)
{
    IOSHUDView view(nullptr, clock);
    view.resize(400, 120);
    HUDEnvironment env;
    env.hudKind = BarHUDKind::volume;
    env.hudValue = 0.5f;
    view.setEnvironment(env);
    PaintRegions paints(view);
    ASSERT_TRUE(paints.showSettled(clock));

    env.showWindow = true;
    view.setEnvironment(env);
    QImage window(view.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    window.setDevicePixelRatio(dpr);
    window.fill(Qt::transparent);
    int frames = 0, painted = 0, lastPainted = 0;
    for (; frames < 180; ++frames) {
        for (const QRegion &region : paints.take()) {
            ++painted;
            lastPainted = frames;
            paints.render(window, region);
        }
        clock.advance(1.0 / 60);
    }
    // The spring comes to rest (a level of opacity left) after about 85
    // frames; about half of them are its slow end.
    EXPECT_GT(lastPainted, 60);
    EXPECT_LT(painted, lastPainted * 2 / 3);

    EXPECT_LE(paints.farthestFromWhole(window), 3);
}

// In a translucent window whose translucency does not show (an X server
// without a compositing manager) a fade changes nothing on screen: a show
// paints its first frame and its resting one, a hide its first and the one
// that takes the HUD away, whatever the spring does between. A transition
// that moves or scales keeps its frames, each repainting no more than the
// pill. No shadow is drawn there (the window's shape leaves it out); where
// translucency shows, it is.
TEST_F(IOSViewTest, WithoutTranslucencyOnlyFramesThatShowAChangeArePainted)
{
    struct Case {
        const char *name;
        PopupTransition transition;
        bool translucent;
        int mostShowPaints, mostHidePaints, leastPaints;
        bool shadow;
    };
    const Case cases[] = {
        {"fade, opaque", PopupTransition::fade, false, 3, 3, 2, false},
        {"blurShrink, opaque", PopupTransition::blurShrink, false, 200, 200, 10, false},
        {"fade, translucent", PopupTransition::fade, true, 200, 200, 10, true},
        {"blurShrink, translucent", PopupTransition::blurShrink, true, 200, 200, 10, true},
    };
    // The pixels the frames of a show and hide repaint, by case.
    std::map<std::string, qint64> repainted;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setTranslucencyShows(c.translucent);
        IOSHUDView view(nullptr, clock);
        view.setAttribute(Qt::WA_TranslucentBackground);
        view.resize(400, 120);
        HUDEnvironment env;
        env.hudKind = BarHUDKind::volume;
        env.hudValue = 0.5f;
        env.windowTransition = c.transition;
        view.setEnvironment(env);
        PaintRegions paints(view);
        ASSERT_TRUE(paints.showSettled(clock));
        auto framesPainted = [&] {
            int painted = 0;
            for (int frame = 0; frame < 180; ++frame) {
                QCoreApplication::processEvents();
                for (const QRegion &region : paints.take()) {
                    ++painted;
                    for (const QRect &r : region)
                        repainted[c.name] += qint64(r.width()) * r.height();
                }
                clock.advance(1.0 / 60);
            }
            return painted;
        };
        env.showWindow = true;
        view.setEnvironment(env);
        const int shown = framesPainted();
        EXPECT_LE(shown, c.mostShowPaints);
        EXPECT_GE(shown, c.leastPaints / 2 + 1);

        QImage picture(view.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        view.render(&picture);
        const QRect pill = view.drawnShape(false).boundingRect().adjusted(-2, -2, 2, 2);
        int beyond = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                beyond += !pill.contains(x, y) && qAlpha(picture.pixel(x, y)) > 0;
        EXPECT_EQ(beyond > 0, c.shadow) << beyond << " pixels drawn beyond the pill";

        env.showWindow = false;
        view.setEnvironment(env);
        const int hidden = framesPainted();
        EXPECT_LE(hidden, c.mostHidePaints);
        EXPECT_GE(shown + hidden, c.leastPaints);
        view.hide();
    }
    setTranslucencyShows(true);
    EXPECT_LT(repainted["blurShrink, opaque"] * 2, repainted["blurShrink, translucent"]);
}

TEST_F(IOSViewTest, AtRestAfterAChangeItLooksAsANewView)
{
    Keys::iOSThemeShrinkAfter().set(0);
    HUDEnvironment env;
    env.hudKind = BarHUDKind::volume;
    env.hudValue = 0.3f;
    env.showWindow = true;
    IOSHUDView view(nullptr, clock);
    view.setEnvironment(env);
    clock.advance(2.0);
    renderOffscreen(view, QSize(320, 260), dpr, desktop); // the kept picture made

    const std::vector<std::pair<std::string, std::function<void()>>> changes{
        {"value", [&] { env.hudValue = 0.8f; }},
        {"kind", [&] { env.hudKind = BarHUDKind::brightness; }},
        {"over the end", [&] { env.hudValue = 1.2f; }},
        {"shrunk", [&] { Keys::iOSThemeShrink().set(true); }},
        {"bordered", [&] { Keys::iOSThemeBordered().set(true); }},
    };
    for (const auto &[name, change] : changes) {
        change();
        view.setEnvironment(env);
        ASSERT_TRUE(test::waitUntil([&] { return view.settings() == IOSSettings::read(); }, 2000)) << name;
        clock.advance(2.0);
        const QImage kept = renderOffscreen(view, QSize(320, 260), dpr, desktop);

        IOSHUDView fresh(nullptr, clock);
        fresh.setEnvironment(env);
        clock.advance(2.0);
        const QImage expected = renderOffscreen(fresh, QSize(320, 260), dpr, desktop);
        int worst = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QColor a = kept.pixelColor(x, y), b = expected.pixelColor(x, y);
                worst = std::max(worst, distance(a, b));
            }
        EXPECT_LE(worst, 6) << name;
    }
}

// While only the fill moves, frames are drawn from two kept pictures of the
// pill (fill empty and full); they look as the whole pill painted for the
// frame does.
namespace {
// The largest difference of any channel, alpha included.
int worstChannel(const QImage &a, const QImage &b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (int shift : {0, 8, 16, 24})
                worst = std::max(worst, std::abs(int((pa[x] >> shift) & 0xff) - int((pb[x] >> shift) & 0xff)));
    }
    return worst;
}

// The frames a view paints while its value changes: as it paints them, and
// as the whole pill painted for each looks.
struct FramesBothWays {
    int worst = 0; // the largest difference of a channel
    int kept = 0, whole = 0; // frames that moved, without and with painting the pill
};

// Paints frames 1/60 s apart; change(frame) is called before each.
FramesBothWays paintBothWays(IOSHUDView &view, ManualClock &clock, QSize size, double ratio, int frames,
                             const std::function<void(int)> &change)
{
    FramesBothWays out;
    QImage last = renderOffscreen(view, size, ratio);
    for (int frame = 0; frame < frames; ++frame) {
        change(frame);
        clock.advance(1.0 / 60);
        const quint64 before = view.pillPaints();
        const QImage kept = renderOffscreen(view, size, ratio);
        const bool painted = view.pillPaints() != before;
        view.setKeepsFillPictures(false);
        const QImage whole = renderOffscreen(view, size, ratio);
        view.setKeepsFillPictures(true);
        if (whole != last)
            ++(painted ? out.whole : out.kept);
        last = whole;
        const int d = worstChannel(kept, whole);
        if (d > out.worst) {
            kept.save(ORVANE_TEST_OUTPUT "/ios-fill-kept.png");
            whole.save(ORVANE_TEST_OUTPUT "/ios-fill-whole.png");
        }
        out.worst = std::max(out.worst, d);
    }
    return out;
}
} // namespace

TEST_F(IOSViewTest, FramesFromTheKeptPicturesLookAsTheWholePillPainted)
{
    const struct Case {
        const char *name;
        Alignment position;
        QSize size;
        double ratio;
        bool kept; // whether frames are drawn from the pictures
    } cases[] = {
        {"plain", Alignment::bottom(), {320, 260}, 1, true},
        {"plain at 2x", Alignment::bottom(), {320, 260}, 2, true},
        {"mirrored and turned", Alignment::leading(), {320, 260}, 1, true},
        {"mirrored and turned at 2x", Alignment::leading(), {320, 260}, 2, true},
        {"turned", Alignment::trailing(), {320, 260}, 1, true},
        {"turned at 2x", Alignment::trailing(), {320, 260}, 2, true},
        // Centred on half a pixel: the pill's layers are resampled.
        {"between pixels", Alignment::bottom(), {321, 260}, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IOSHUDView view(nullptr, clock);
        HUDEnvironment env = volumeShowing(0.5f);
        env.displayAlignment = c.position;
        view.setEnvironment(env);
        clock.advance(2.0);
        // Up across the glyph's change of waves, then down through the glyph.
        const FramesBothWays frames = paintBothWays(view, clock, c.size, c.ratio, 80, [&](int frame) {
            if (frame % 40 == 0) {
                env.hudValue = frame == 0 ? 0.9f : 0.05f;
                view.setEnvironment(env);
            }
        });
        EXPECT_LE(frames.worst, 3);
        if (c.kept) {
            EXPECT_GT(frames.kept, frames.whole);
        } else {
            EXPECT_EQ(frames.kept, 0);
        }
    }
}

TEST_F(IOSViewTest, WhileOnlyTheFillMovesThePillIsNotPaintedAgain)
{
    IOSHUDView view(nullptr, clock);
    view.setEnvironment(volumeShowing(0.4f));
    clock.advance(2.0);
    renderOffscreen(view, QSize(320, 120), dpr);
    view.setEnvironment(volumeShowing(0.6f)); // the same two waves
    const quint64 before = view.pillPaints();
    for (int frame = 0; frame < 60; ++frame) {
        clock.advance(1.0 / 60);
        renderOffscreen(view, QSize(320, 120), dpr);
    }
    // The two pictures, then the resting one.
    EXPECT_EQ(view.pillPaints() - before, 3u);
}

// What the pictures show besides the fill is made again when it changes
// while the fill moves: the glyph's waves, the label, the fill's colour.
TEST_F(IOSViewTest, TheKeptPicturesFollowTheGlyphLabelAndColour)
{
    Keys::iOSThemeShrinkAfter().set(0);
    const struct Case {
        const char *name;
        bool label;
        float from, to, then; // then: a second change at the fifth frame
    } cases[] = {
        {"waves", false, 0.4f, 0.9f, 0.9f},
        {"label", true, 0.45f, 0.55f, 0.6f},
        {"colour", false, 0.7f, 0.95f, 1.3f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Keys::iOSThemeShowPercentage().set(c.label);
        IOSHUDView view(nullptr, clock);
        ASSERT_TRUE(test::waitUntil([&] { return view.settings().showPercentage == c.label; }, 2000));
        view.setEnvironment(volumeShowing(c.from));
        clock.advance(2.0);
        const FramesBothWays frames = paintBothWays(view, clock, QSize(320, 120), dpr, 60, [&](int frame) {
            if (frame == 0 || frame == 5)
                view.setEnvironment(volumeShowing(frame == 0 ? c.to : c.then));
        });
        EXPECT_LE(frames.worst, 3);
        EXPECT_GT(frames.kept, 5);
    }
}

namespace orvane {
namespace {
// The view's frames as one picture, as a window's frames take them.
struct PictureFrameProbe : IOSHUDView {
    using IOSHUDView::IOSHUDView;
    using IOSHUDView::pictureFrame;
};

} // namespace

// At the begin, middle and end of every kind's show and hide, a frame the
// view gives as one picture is the frame it paints: the picture drawn
// through its transform and opacity. The kinds that only move, scale and
// fade give their frames so; a blur's frames, and where translucency
// shows those that fade while they scale, are painted.
TEST_F(IOSViewTest, FramesGivenAsOnePictureAreTheFramesItPaints)
{
    const QSize size(400, 120);
    for (const PopupTransition kind : allPopupTransitions) {
        SCOPED_TRACE(caseName(kind).toStdString());
        PictureFrameProbe view(nullptr, clock);
        HUDEnvironment env;
        env.hudValue = 0.5f;
        env.windowTransition = kind;
        view.setEnvironment(env);
        int given = 0, asked = 0;
        for (const bool show : {true, false}) {
            env.showWindow = show;
            view.setEnvironment(env);
            for (const double at : {0.0, 0.12, 0.45}) {
                clock.advance(at == 0.0 ? 0.0 : 0.12);
                renderOffscreen(view, size, 1.0);
                if (!view.contentRect().isValid())
                    continue;
                ++asked;
                const std::optional<PictureFrame> frame = view.pictureFrame();
                if (!frame)
                    continue;
                ++given;
                const QImage painted = renderOffscreen(view, size, 1.0);
                QImage drawn(painted.size(), QImage::Format_ARGB32_Premultiplied);
                drawn.fill(Qt::transparent);
                {
                    QPainter p(&drawn);
                    p.setTransform(frame->transform);
                    p.setOpacity(frame->opacity);
                    p.drawImage(0, 0, *frame->picture);
                }
                EXPECT_EQ(pixelsUnlike(drawn, painted), 0) << (show ? "show" : "hide") << " at " << at;
            }
            clock.advance(2.0);
        }
        EXPECT_GT(asked, 0);
        const bool movesWhole = kind == PopupTransition::fade || kind == PopupTransition::growFromEdge
            || kind == PopupTransition::popInFadeOut || kind == PopupTransition::growFromEdgeFadeOut;
        if (movesWhole) {
            EXPECT_EQ(given, asked);
        }
    }
}

} // namespace orvane
