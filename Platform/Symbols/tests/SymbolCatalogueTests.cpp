/*
 * Checks the order in which a symbol becomes an icon: the current icon theme, then a registered
 * drawing, then a compiled-in picture. Where a test depends on the theme, IconThemeFixture swaps
 * in a temporary one and puts the old one back on leaving scope. QIcon::name() tells the sources
 * apart: a theme icon carries the theme's name for it, one of ours the symbol's name. Registered
 * drawings and the shared catalogue are process-wide, so what one test leaves set reaches the
 * tests after it.
 */
#include "Platform/Symbols/SymbolCatalogue.h"

#include "Platform/Symbols/tests/NamedSymbolCatalogue.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// A private icon theme with the given icons (plain PNGs), made current for one test.
struct IconThemeFixture {
    QTemporaryDir dir;
    // Both old values are read by the member initialisers, before the constructor body changes
    // them.
    QStringList oldPaths = QIcon::themeSearchPaths();
    QString oldName = QIcon::themeName();

    explicit IconThemeFixture(const QStringList &icons)
    {
        QDir(dir.path()).mkpath("test/16x16/status");
        QFile index(dir.path() + "/test/index.theme");
        index.open(QIODevice::WriteOnly);
        index.write("[Icon Theme]\nName=test\nDirectories=16x16/status\n\n[16x16/status]\nSize=16\nType=Fixed\n");
        // The index has to be on disk before the theme is made current, or the theme would have no
        // directory to search.
        index.close();
        QImage img(16, 16, QImage::Format_ARGB32);
        img.fill(Qt::red);
        for (const QString &name : icons)
            img.save(dir.path() + "/test/16x16/status/" + name + ".png");
        QIcon::setThemeSearchPaths({dir.path()});
        QIcon::setThemeName("test");
    }
    ~IconThemeFixture()
    {
        QIcon::setThemeSearchPaths(oldPaths);
        QIcon::setThemeName(oldName);
    }
};

// Counts the pixels that are not fully transparent; at a device pixel ratio of 1 a filled square
// gives 24 * 24 = 576.
int inkPixels(const QIcon &icon)
{
    const QImage img = icon.pixmap(QSize(24, 24)).toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}
} // namespace

TEST(SymbolCatalogue, TheTableNamesIconThemeIconsAndNothingElse)
{
    struct Case {
        const char *symbol;
        const char *first;
    };
    for (const Case &c : {Case{"speaker.3", "audio-volume-high-symbolic"}, Case{"sun.max", "display-brightness-symbolic"},
                          Case{"light.max", "keyboard-brightness-symbolic"},
                          Case{"headphones", "audio-headphones-symbolic"}, Case{"display", "video-display-symbolic"}}) {
        const QStringList names = Symbols::iconThemeNames(c.symbol);
        // Stops the test here on an empty list, since first() needs an element.
        ASSERT_FALSE(names.isEmpty()) << c.symbol;
        EXPECT_EQ(names.first(), c.first);
    }
    // Unknown names, and names that look like paths, are not looked up at all.
    for (const char *unknown : {"", "Sun.Max", "../../etc/passwd", "/usr/share/icons/x.png", "gearshape"})
        EXPECT_TRUE(Symbols::iconThemeNames(unknown).isEmpty()) << unknown;
}

TEST(SymbolCatalogue, TakesTheThemeIconFirstThenOurDrawingElseNothing)
{
    // The drawing fills its whole rectangle, so inkPixels() can tell it from an empty icon. It
    // stays registered after this test.
    Symbols::registerDrawing("sun.max", [](QPainter &p, const QRectF &r, const QColor &c) { p.fillRect(r, c); });
    Symbols::registerDrawing("light.max", [](QPainter &p, const QRectF &r, const QColor &c) { p.fillRect(r, c); });
    // Holds an icon for sun.max but none for light.max, so one symbol has both sources and the
    // other just its drawing.
    IconThemeFixture theme({"display-brightness-symbolic"});
    const IconThemeSymbolCatalogue catalogue;

    const QIcon fromTheme = catalogue.image("sun.max");
    EXPECT_EQ(fromTheme.name(), "display-brightness-symbolic");

    const QIcon drawn = catalogue.image("light.max"); // the theme has none of its names
    EXPECT_EQ(drawn.name(), "light.max");
    // More than half of the square, 288 pixels, must be painted.
    EXPECT_GT(inkPixels(drawn), 24 * 24 / 2);

    EXPECT_TRUE(catalogue.image("headphones").isNull()); // no theme icon, no drawing
    EXPECT_TRUE(catalogue.image("no.such.symbol").isNull());
}

TEST(SymbolCatalogue, TestsSeeNamesOnly)
{
    NamedSymbolCatalogue named;
    // The catalogue lives on this test's stack, so it must be uninstalled before the test returns.
    // The checks in between are EXPECTs, which carry on after a failure and so still reach the
    // restore.
    SymbolCatalogue::setShared(&named);
    EXPECT_EQ(SymbolCatalogue::shared().image("headphones").name(), "headphones");
    EXPECT_EQ(SymbolCatalogue::shared().image("sun.min").name(), "sun.min");
    EXPECT_EQ(named.requested, QStringList({"headphones", "sun.min"}));
    SymbolCatalogue::setShared(nullptr);
    EXPECT_NE(&SymbolCatalogue::shared(), &named);
}

// The symbols the windows show (sidebar tiles, buttons, links) are never
// missing: without an icon theme our own pictures stand in, painted in the
// palette's text colour; the theme's icon still comes first.
TEST(SymbolCatalogue, WithoutAThemeTheWindowsSymbolsAreOurPictures)
{
    // A valid theme without a single icon, so that the desktop's real theme cannot answer instead.
    IconThemeFixture noTheme({});
    const IconThemeSymbolCatalogue catalogue;
    const char *shown[] = {
        "gear",
        "speaker.wave.3",
        "keyboard",
        "music.note",
        "paintpalette",
        "display",
        "gearshape.2",
        "info",
        "info.circle",
        "plus",
        "minus",
        "trash",
        "play",
        "playpause",
        "xmark.circle.fill",
        "arrow.right",
        "arrow.up.forward.circle",
        "arrow.up.forward.app",
        "safari",
        "command",
        "accessibility",
        "hand.raised.fill",
        "photo.on.rectangle.angled",
        "dock.arrow.down.rectangle",
        "sun.min",
        "light.min",
    };
    // (sun.max and light.max: another test here draws them its own way.)
    const QColor ink = QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
    for (const char *name : shown) {
        const QIcon icon = catalogue.image(name);
        ASSERT_FALSE(icon.isNull()) << name;
        const QImage img = icon.pixmap(QSize(24, 24)).toImage();
        // Only fully opaque pixels count: the smoothed edges of a shape are partly transparent,
        // and their colour may be off by rounding.
        int inked = 0, inInk = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                inked += c.alpha() == 255;
                // rgb() leaves the alpha out, so this compares colour alone.
                inInk += c.alpha() == 255 && c.rgb() == ink.rgb();
            }
        EXPECT_GT(inked, 10) << name << ": a picture, not an empty square";
        // At a device pixel ratio of 1 the limit is 432 of the 576 pixels.
        EXPECT_LT(inked, 24 * 24 * 3 / 4) << name << ": a shape, not a filled square";
        EXPECT_EQ(inInk, inked) << name << ": in the palette's text colour";
    }
    // Pictures are found by their symbol's name only.
    for (const char *notAName : {"", "../symbols/plus", ":/Orvane/symbols/plus.svg", "plus.svg", "Plus"})
        EXPECT_FALSE(Symbols::hasPicture(notAName)) << notAName;
}

TEST(SymbolCatalogue, TheDesktopsThemeComesBeforeOurPictures)
{
    // These are the theme's own names for plus and arrow.right, so a match on name() proves that
    // the theme answered.
    IconThemeFixture theme({"list-add", "go-next"});
    const IconThemeSymbolCatalogue catalogue;
    EXPECT_EQ(catalogue.image("plus").name(), "list-add");
    EXPECT_EQ(catalogue.image("arrow.right").name(), "go-next");
    EXPECT_EQ(catalogue.image("minus").name(), "minus") << "the theme lacks it: our picture";
}
