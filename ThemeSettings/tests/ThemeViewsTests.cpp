/*
 * Checks the theme-to-view mapping and then runs every theme through the same drawing and
 * animation checks. The views come from hudView() and are driven through their environment, so a
 * new theme in allThemes joins the drawing tests by itself, while the table of concrete types has
 * to be extended by hand. The drawing tests inspect rendered pixels; the animation test counts
 * paint events on a shown window and then compares the result with a view made at the final value.
 */
#include "ThemeSettings/ThemeViews.h"

#include "Async/tests/ManualClock.h"
#include "CircularTheme/CircularTheme.h"
#include "CircularTheme/CircularThemeSettings.h"
#include "ClassicTheme/ClassicTheme.h"
#include "ClassicTheme/ClassicThemeSettings.h"
#include "Helpers/OffscreenRender.h"
#include "Helpers/tests/ThemePictures.h"
#include "IOSTheme/IOSHUDView.h"
#include "IOSTheme/IOSThemeSettings.h"
#include "NotchTheme/NotchTheme.h"
#include "NotchTheme/NotchThemeSettings.h"
#include "TestSupport/TestSupport.h"

#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <typeinfo>

using namespace orvane;

TEST(ThemeViews, EveryThemeGivesItsOwnViewAndSettingsPage)
{
    // Views and pages are built against a temporary config home, away from the user's own
    // settings.
    test::TempConfigHome home;
    struct Case {
        Theme theme;
        const std::type_info &view;
        const std::type_info &page;
    };
    const Case cases[] = {
        {Theme::classic, typeid(ClassicTheme), typeid(ClassicThemeSettings)},
        {Theme::ios, typeid(IOSHUDView), typeid(IOSThemeSettings)},
        {Theme::circular, typeid(CircularTheme), typeid(CircularThemeSettings)},
        {Theme::notch, typeid(NotchTheme), typeid(NotchThemeSettings)},
    };
    for (const Case &c : cases) {
        const std::string name = rawValue(c.theme).toStdString();
        // Made without a parent, so the test owns the view and has to delete it.
        std::unique_ptr<ThemeWidget> view(hudView(c.theme));
        // typeid on the dereferenced pointer gives the dynamic type, so this tells the themes
        // apart behind the common base.
        EXPECT_EQ(typeid(*view), c.view) << name;
        std::unique_ptr<QWidget> page(settingsView(c.theme));
        EXPECT_EQ(typeid(*page), c.page) << name;

        // A view takes nothing but its environment.
        HUDEnvironment env;
        env.hudValue = 0.4f;
        env.showWindow = true;
        view->setEnvironment(env);
        EXPECT_EQ(view->environment().hudValue, 0.4f) << name;
    }
}

TEST(ThemeViews, EachScreenResolvesTheSettingByItsNotch)
{
    using TDB = ThemeDisplayBehavior<Theme>;
    struct Case {
        TDB setting;
        bool notched;
        Theme theme;
    };
    const Case cases[] = {
        {TDB::all(Theme::circular), true, Theme::circular},
        {TDB::all(Theme::circular), false, Theme::circular},
        {TDB::separate(Theme::notch, Theme::classic), true, Theme::notch},
        {TDB::separate(Theme::notch, Theme::classic), false, Theme::classic},
    };
    // The separate setting appears with both notch values, which would catch the two choices being
    // swapped; all(circular) must ignore the notch.
    for (const Case &c : cases)
        EXPECT_EQ(themeForScreen(c.setting, c.notched), c.theme) << c.setting.description().toStdString() << c.notched;
}

// Every theme draws every kind through the registry: something of the HUD
// stands out from the desktop where the view says it draws, and nothing is
// drawn far outside it. The iOS-like theme's contact sheet comes from here.
TEST(ThemeViews, EveryThemeDrawsEveryKindWhereItSaysItDraws)
{
    test::TempConfigHome home;
    // Declared before the views that refer to it, so it outlives them.
    ManualClock clock;
    const QColor desktop(70, 100, 140);
    const QSize area(280, 240);
    test::ContactSheet overview(3), ios(3);
    // 4 themes, 3 kinds, 2 positions and 3 values make 72 renderings. The iOS sheet takes the 18
    // of its theme, the overview the 12 at the bottom position with value 0.5.
    for (Theme theme : allThemes) {
        for (BarHUDKind kind : {BarHUDKind::volume, BarHUDKind::brightness, BarHUDKind::keyboardBrightness}) {
            for (Alignment position : {Alignment::bottom(), Alignment::trailing()}) {
                for (float value : {0.0f, 0.5f, 1.0f}) {
                    const std::string name = rawValue(theme).toStdString() + " " + test::kindName(kind) + " "
                        + position.rawValue().toStdString() + " " + std::to_string(value);
                    std::unique_ptr<ThemeWidget> view(hudView(theme, nullptr, clock));
                    view->setPalette(test::darkPalette());
                    HUDEnvironment env;
                    env.hudKind = kind;
                    env.hudValue = value;
                    env.displayAlignment = position;
                    env.showWindow = true;
                    view->resize(area);
                    view->setEnvironment(env);
                    // Two seconds let the appearance animation finish, so the picture shows the
                    // HUD at rest.
                    clock.advance(2.0);
                    // The notch theme is drawn on black instead of the desktop colour, and the
                    // corner check below expects the same black.
                    const QImage img = renderOffscreen(*view, area, 2, theme == Theme::notch ? Qt::black : desktop);
                    // Halved in both directions for the contact sheets only; the pixel checks use
                    // the full image.
                    const QImage small = img.scaled(img.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                    const QString caption
                        = QStringLiteral("%1, %2, %3, %4")
                              .arg(rawValue(theme), test::kindName(kind), position.rawValue(), QString::number(value));
                    if (theme == Theme::ios)
                        ios.add(small, caption);
                    if (position == Alignment::bottom() && value == 0.5f)
                        overview.add(small, caption);

                    const QRect drawn = view->drawnShape(false).boundingRect();
                    // An empty rectangle would leave the brightness check below with nothing to
                    // look at, so the test stops here.
                    ASSERT_FALSE(drawn.isEmpty()) << name;
                    // The limit of 150 lies above the desktop colour's highest channel, 140, so
                    // bare desktop is not meant to pass.
                    EXPECT_GT(test::lightestIn(img, drawn), 150) << name << ": a light glyph or fill";
                    // Four pixels of slack on each side. A top corner that still falls inside this
                    // rectangle is left unchecked, since the HUD may draw there.
                    const QRect around = view->drawnShape(true).boundingRect().adjusted(-4, -4, 4, 4);
                    for (QPoint corner : {QPoint(0, 0), QPoint(area.width() - 1, 0)})
                        if (!around.contains(corner)) {
                            EXPECT_EQ(test::pixelAt(img, corner), theme == Theme::notch ? QColor(Qt::black) : desktop)
                                << name;
                        }
                }
            }
        }
    }
    EXPECT_TRUE(ios.save(ORVANE_TEST_OUTPUT "/ios-theme.png"));
    EXPECT_TRUE(overview.save(ORVANE_TEST_OUTPUT "/themes-overview.png"));
}

namespace {
// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    // The counter is the filter object itself; Qt drops the filter when the counter is destroyed,
    // so it may go before the widget.
    explicit PaintCounter(QWidget &widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event through: the widget still paints while being counted.
        return false;
    }
};
} // namespace

// A value change plays on its springs until what is left of the move would
// be less than half a device pixel, not through the springs' unseen tail: a
// theme's frames end well before its half-second spring has come to rest,
// and it then looks as a view made at the new value.
TEST(ThemeViews, EveryThemesValueChangeEndsOnceWhatRemainsDoesNotShow)
{
    test::TempConfigHome home;
    ManualClock clock;
    Keys::iOSThemeShrinkAfter().set(0); // the pill stays whole
    const QSize area(280, 240);
    for (Theme theme : allThemes) {
        for (BarHUDKind kind : {BarHUDKind::volume, BarHUDKind::brightness}) {
            const std::string name = rawValue(theme).toStdString() + " " + test::kindName(kind);
            std::unique_ptr<ThemeWidget> view(hudView(theme, nullptr, clock));
            view->setPalette(test::darkPalette());
            HUDEnvironment env;
            env.hudKind = kind;
            env.hudValue = 0.4f;
            env.showWindow = true;
            view->resize(area);
            view->setEnvironment(env);
            view->show();
            // Paint events arrive only once the window is exposed; without the wait the count
            // could miss frames.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get())) << name;
            // The appearance animation is played out and its paints are delivered before counting
            // starts, so that only the value change is measured.
            clock.advance(2.0);
            QCoreApplication::processEvents();

            PaintCounter counter(*view);
            env.hudValue = 0.7f;
            view->setEnvironment(env);
            // Stays -1 if nothing is painted, which then fails the lower bound below.
            int lastPainted = -1;
            // 90 frames of 1/60 s cover 1.5 s, well beyond the limit of 36 frames, or 0.6 s, so a
            // late paint is seen.
            for (int frame = 0; frame < 90; ++frame) {
                const int before = counter.paints;
                clock.advance(1.0 / 60);
                // A repaint request is queued as an event, so each frame has to run the event loop
                // before the count is read.
                QCoreApplication::processEvents();
                if (counter.paints > before)
                    lastPainted = frame;
            }
            // A view that jumped to the new value would stop painting within the first frames;
            // frame index 5 is the sixth.
            EXPECT_GE(lastPainted, 5) << name << ": the value moved on its spring";
            // The half-second spring's own rest is about 44 frames away.
            EXPECT_LT(lastPainted, 36) << name;

            // The environment still holds 0.7, so this view starts at the value the other one
            // moved to. It is rendered without advancing the clock.
            std::unique_ptr<ThemeWidget> fresh(hudView(theme, nullptr, clock));
            fresh->setPalette(test::darkPalette());
            fresh->resize(area);
            fresh->setEnvironment(env);
            const QColor desktop(70, 100, 140);
            const QImage now = renderOffscreen(*view, area, 2, desktop);
            const QImage made = renderOffscreen(*fresh, area, 2, desktop);
            int worst = 0;
            for (int y = 0; y < now.height(); ++y)
                for (int x = 0; x < now.width(); ++x) {
                    const QColor a = now.pixelColor(x, y), b = made.pixelColor(x, y);
                    // The differences of the three channels are added up per pixel and the largest
                    // sum is kept. A limit of 3 allows, for instance, one step of rounding in each
                    // channel.
                    worst = std::max(worst,
                                     std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
                                         + std::abs(a.blue() - b.blue()));
                }
            EXPECT_LE(worst, 3) << name;
        }
    }
}
