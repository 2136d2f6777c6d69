/*
 * Pins down the Circular gauge's arithmetic and tables, and the settings page that feeds them.
 * Most cases call free functions with fixed inputs and compare the results with written-out
 * figures, so they need no widget or clock. The fill is also checked by painting it and the bare
 * track into two images and counting the pixels that differ. The last case works on the settings
 * store, first through keys and raw values and then through a live page, where each step builds on
 * the value left by the one before.
 */
#include "CircularTheme/CircularGaugeStyle.h"
#include "CircularTheme/CircularLayout.h"
#include "CircularTheme/CircularThemeSettings.h"
#include "Helpers/PercentageLabel.h"
#include "Helpers/SettingsRows.h"
#include "TestSupport/TestSupport.h"

#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;

TEST(CircularGauge, OptionTypesRawValuesAndTexts)
{
    // The middle number is the raw value kept in the store, so a changed number here would give
    // saved settings another meaning. The last is the opening's half width as a fraction of the
    // circle.
    const std::vector<std::tuple<CircleStyle, int, const char *, double>> styles
        = {{CircleStyle::labeled, 0, "Labeled", 0.15},
           {CircleStyle::noLabel, 1, "No Label", 0.1},
           {CircleStyle::noLabelNoGap, 2, "No Label, No Gap", 0}};
    for (size_t i = 0; i < styles.size(); ++i) {
        const auto &[style, raw, text, gap] = styles[i];
        EXPECT_EQ(allCircleStyles[i], style);
        EXPECT_EQ(circleStyleFromRawValue(raw), style);
        EXPECT_EQ(description(style), text);
        EXPECT_EQ(ringGap(style), gap);
    }
    const std::vector<std::pair<CircleColorScheme, const char *>> schemes = {{CircleColorScheme::light, "Light"},
                                                                             {CircleColorScheme::dark, "Dark"},
                                                                             {CircleColorScheme::automatic, "Automatic"},
                                                                             {CircleColorScheme::reverse, "Reverse"}};
    for (size_t i = 0; i < schemes.size(); ++i) {
        EXPECT_EQ(allCircleColorSchemes[i], schemes[i].first);
        // The loop index doubles as the raw value, so the order of this table matters: automatic
        // is third and therefore 2.
        EXPECT_EQ(circleColorSchemeFromRawValue(qint64(i)), schemes[i].first);
        EXPECT_EQ(description(schemes[i].first), schemes[i].second);
    }
    // The first numbers past either end of the cases must give an empty optional and not a
    // neighbouring case.
    EXPECT_FALSE(circleStyleFromRawValue(3));
    EXPECT_FALSE(circleStyleFromRawValue(-1));
    EXPECT_FALSE(circleColorSchemeFromRawValue(4));
    EXPECT_FALSE(themeSizeFromRawValue(2));
    EXPECT_EQ(themeSizeFromRawValue(1), ThemeSize::larger);
}

TEST(CircularGauge, TrimFractionsDotAndFillEnd)
{
    struct Case {
        double gap, value;
        double dot, fillEnd;
    };
    // The dot runs over what the opening leaves: gap + value × (1 - 2 × gap). With gap 0.15 and
    // value 1 that is 0.15 + 0.7 = 0.85. The fill ends 0.02 × (1 - value) before the dot, as in
    // 0.5 - 0.01 = 0.49, and a value of 0 takes off another 0.02, which gives 0.11.
    const Case cases[] = {
        {0.15, 0, 0.15, 0.11}, // the fill ends before the track starts
        {0.15, 0.5, 0.5, 0.49}, {0.15, 1, 0.85, 0.85}, {0.1, 0.5, 0.5, 0.49},
        {0, 0, 0, -0.04},       {0, 1, 1, 1},          {0.15, -2, 0.15, 0.11}, // the gauge takes 0…1
        {0.15, 3, 0.85, 0.85},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(dotFraction(c.gap, c.value), c.dot, 1e-9) << c.gap << " " << c.value;
        EXPECT_NEAR(fillEndFraction(c.gap, c.value), c.fillEnd, 1e-9) << c.gap << " " << c.value;
    }
    // Just above 0 the end lies 0.02 before the track's start.
    EXPECT_NEAR(fillEndFraction(0.15, 1e-9), 0.13, 1e-6);
    // Not-a-number has to land on the same end as 0, so that nothing of the fill shows.
    EXPECT_NEAR(fillEndFraction(0.15, std::numeric_limits<double>::quiet_NaN()), 0.11, 1e-9);

    // Fraction 0 is the bottom point; a quarter is the left, clockwise on screen.
    const QRectF frame(0, 0, 50, 50);
    // An inset of 2.5 in a 50-point frame leaves a radius of 22.5 about (25, 25). The bottom is
    // therefore at y = 47.5, and the left and top lie at 2.5.
    const TrimmedCircle ring = TrimmedCircle{}.insetBy(2.5);
    EXPECT_NEAR(ring.point(frame, 0).x(), 25, 1e-9);
    EXPECT_NEAR(ring.point(frame, 0).y(), 47.5, 1e-9);
    EXPECT_NEAR(ring.point(frame, 0.25).x(), 2.5, 1e-9);
    EXPECT_NEAR(ring.point(frame, 0.5).y(), 2.5, 1e-9);
    // The inset is replaced, not added to.
    EXPECT_EQ(ring.insetBy(4).inset, 4);
    // Fractions beyond the ends count as the ends; nothing between equal ends.
    EXPECT_TRUE(TrimmedCircle({0.5, 0.5}).path(frame).isEmpty());
    EXPECT_EQ(TrimmedCircle({-1, 2}).path(frame).boundingRect(), TrimmedCircle({0, 1}).path(frame).boundingRect());
}

TEST(CircularGauge, NothingOfTheFillShowsAtZeroAndItEndsAtTheTracksEndAtOne)
{
    const QRectF frame(0, 0, 50, 50);
    CircularGauge gauge;
    EXPECT_TRUE(gauge.fillShape(frame, 0.15, 0).isEmpty());
    EXPECT_TRUE(gauge.fillShape(frame, 0, 0).isEmpty());
    // At 0.01 the dot is at 0.157 and the fill ends near 0.137, still before the track's start at
    // 0.15. What shows is the rounded end reaching over that start, hence the narrow bound on its
    // width.
    const QPainterPath small = gauge.fillShape(frame, 0.15, 0.01);
    EXPECT_FALSE(small.isEmpty()) << "the leading cap shows inside the track's start";
    EXPECT_LT(small.boundingRect().width(), 5.5);
    // At 1 the fill covers exactly the track.
    const QPainterPath full = gauge.fillShape(frame, 0.15, 1);
    // Twice the frame's size, to match the painters' scale of 2. A new QImage holds undefined
    // pixels, so both are cleared before painting.
    QImage a(100, 100, QImage::Format_ARGB32_Premultiplied), b(100, 100, QImage::Format_ARGB32_Premultiplied);
    for (QImage *img : {&a, &b})
        img->fill(Qt::transparent);
    {
        QPainter p(&a);
        p.scale(2, 2);
        p.fillPath(full, Qt::white);
        QPainter q(&b);
        q.scale(2, 2);
        // The fill is transparent and the track white, so the alpha of this image is the track's
        // coverage and can be compared with the fill's.
        gauge.paint(q, frame, false, 0.15, 0, Qt::transparent, Qt::white); // the track alone
    }
    // Small differences along the edges are tolerated: a pixel counts when its alpha is more than
    // 40 of 255 apart, and fewer than ten such pixels may occur among the 10,000.
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            differing += std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))) > 40;
    EXPECT_LT(differing, 10);
}

TEST(CircularGauge, ColourSchemeAndMaterialTables)
{
    const QColor accent(0, 122, 255);
    struct Case {
        CircleColorScheme scheme;
        ColorScheme view;
        QColor gauge;
        ColorScheme background;
    };
    // Light and dark ignore the view's scheme, automatic follows it and reverse takes the other
    // one. The gauge is black on a light background and white on a dark one, which keeps the two
    // in contrast.
    const Case cases[] = {
        {CircleColorScheme::light, ColorScheme::dark, Qt::black, ColorScheme::light},
        {CircleColorScheme::dark, ColorScheme::light, Qt::white, ColorScheme::dark},
        {CircleColorScheme::automatic, ColorScheme::dark, Qt::white, ColorScheme::dark},
        {CircleColorScheme::automatic, ColorScheme::light, Qt::black, ColorScheme::light},
        {CircleColorScheme::reverse, ColorScheme::dark, Qt::black, ColorScheme::light},
        {CircleColorScheme::reverse, ColorScheme::light, Qt::white, ColorScheme::dark},
    };
    for (const Case &c : cases) {
        CircularSettings s;
        s.colorScheme = c.scheme;
        const CircularLook look = circularLook(s, c.view, accent);
        EXPECT_EQ(look.gauge, c.gauge) << int(c.scheme) << int(c.view);
        EXPECT_EQ(look.backgroundScheme, c.background) << int(c.scheme) << int(c.view);
        EXPECT_NEAR(look.track.alphaF(), 0.5, 0.01);
        // Repeats the row with the accent on. The gauge's colour must give way to the accent
        // whichever scheme is chosen.
        s.useAccentColor = true;
        EXPECT_EQ(circularLook(s, c.view, accent).gauge, accent);
        EXPECT_EQ(circularLook(s, c.view, accent).backgroundScheme, c.background) << "the accent leaves the background";
    }
    // Steps 1 to 5 go from the thinnest material to the thickest. Numbers outside that range fall
    // back to regular, the material of the default step 3.
    const std::vector<std::pair<int, Material>> materials
        = {{1, Material::ultraThin},  {2, Material::thin},    {3, Material::regular}, {4, Material::thick},
           {5, Material::ultraThick}, {0, Material::regular}, {7, Material::regular}};
    for (const auto &[contrast, material] : materials)
        EXPECT_EQ(circularMaterial(contrast), material) << contrast;
}

TEST(CircularGauge, TheLabelTruncatesAndShowsAPlaceholderForNoNumber)
{
    // The fraction is cut, not rounded: 0.9375 gives 93.75 and shows 93, and 0.999 shows 99.
    // Values above 1 are not clamped, so 1.3 shows 130, while 1e30 is too large for an int and
    // gets the placeholder.
    const std::vector<std::pair<float, const char *>> cases = {{0.999f, "99"},
                                                               {1.0f, "100"},
                                                               {0.0f, "0"},
                                                               {0.0625f, "6"},
                                                               {0.9375f, "93"},
                                                               {1.3f, "130"},
                                                               {std::numeric_limits<float>::quiet_NaN(), "–"},
                                                               {std::numeric_limits<float>::infinity(), "–"},
                                                               {1e30f, "–"}};
    for (const auto &[value, text] : cases)
        EXPECT_EQ(percentageText(value), QString::fromUtf8(text)) << value;
}

TEST(CircularGauge, LayoutBySizeAndStyle)
{
    CircularSettings s;
    CircularLayout l = circularLayout(QSizeF(400, 300), Alignment::bottom(), s);
    // The badge is centred and sits on the lower edge: (400 - 62) / 2 = 169 and 300 - 62 = 238.
    EXPECT_EQ(l.badgeRect, QRectF(169, 238, 62, 62));
    EXPECT_EQ(l.gaugeRect.size(), QSizeF(50, 50));
    EXPECT_TRUE(l.showsLabel);
    EXPECT_EQ(l.iconRect.center(), l.gaugeRect.center() - QPointF(0, 1)) << "a point up for the number";
    // Size and style change together here: the larger size accounts for the 82-point badge and the
    // icon's scale, the style for the smaller gap and the icon's return to the exact centre.
    s.themeSize = ThemeSize::larger;
    s.circleStyle = CircleStyle::noLabel;
    l = circularLayout(QSizeF(400, 300), Alignment::topLeading(), s);
    EXPECT_EQ(l.badgeRect, QRectF(0, 0, 82, 82));
    EXPECT_EQ(l.iconScale, 1.2);
    EXPECT_FALSE(l.showsLabel);
    EXPECT_EQ(l.iconRect.center(), l.gaugeRect.center());
    EXPECT_EQ(l.gap, 0.1);
}

TEST(CircularSettingsPage, FreshDefaultsAndASaturatingContrastStepper)
{
    // Stands before the first access to the store, so that the defaults are not read over settings
    // left by something else.
    test::TempConfigHome home;
    EXPECT_EQ(CircularSettings::read(), CircularSettings{});
    auto &d = SettingsStore::standard();
    // The store holds raw numbers, not names: 0 is labeled and 2 is automatic.
    EXPECT_EQ(d.value("circularThemeCircleStyle"), QJsonValue(0));
    EXPECT_EQ(d.value("circularThemeColorScheme"), QJsonValue(2));
    EXPECT_EQ(d.value("circularThemeHighContrast"), QJsonValue(3));
    EXPECT_EQ(d.value("circularThemeSize"), QJsonValue(0));
    // Written past the typed key, which could not express it. The page below is built while this
    // value is still stored.
    d.setValue("circularThemeCircleStyle", 5);
    EXPECT_EQ(Keys::circularThemeCircleStyle().get(), CircleStyle::labeled) << "no such case: the default";

    CircularThemeSettings page;
    // The stepper is found by its object name, which is the key's name.
    auto *stepper = page.findChild<StepperControl *>("circularThemeHighContrast");
    ASSERT_NE(stepper, nullptr);
    QPushButton *minus = stepper->minus(), *value = stepper->value(), *plus = stepper->plus();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text(), "3");
    EXPECT_TRUE(minus->isEnabled());
    EXPECT_TRUE(plus->isEnabled());
    // Two clicks go from 3 by way of 4 to 5, the upper end, where the plus button has to go dead.
    plus->click();
    plus->click();
    EXPECT_EQ(Keys::circularThemeHighContrast().get(), 5);
    EXPECT_FALSE(plus->isEnabled());
    Keys::circularThemeHighContrast().set(7); // from elsewhere: shown, both steppable
    EXPECT_EQ(value->text(), "7");
    EXPECT_TRUE(plus->isEnabled());
    EXPECT_TRUE(minus->isEnabled());
    // One more step from here would overflow a signed int, which is undefined behaviour, so the
    // key must keep its value.
    Keys::circularThemeHighContrast().set(std::numeric_limits<int>::max());
    plus->click();
    EXPECT_EQ(Keys::circularThemeHighContrast().get(), std::numeric_limits<int>::max()) << "saturates";
}
