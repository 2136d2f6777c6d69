/*
 * Checks the HUD container from the outside: the tests change settings, the fake display or the
 * fake outside app, then compare the environment that the theme's content receives. The last entry
 * of seen.values is the newest state handed to that content, while hud->model() gives the model
 * behind it. Together they cover the initial entries, the difference between moving the shown
 * value and changing the display, and the way a symbol name becomes an icon.
 */
#include "DisplayBrightness/BrightnessHUD.h"

#include "DisplayBrightness/tests/BrightnessModelFixture.h"
#include "Platform/Symbols/tests/NamedSymbolCatalogue.h"

#include <QImage>
#include <QTemporaryDir>

using namespace orvane;
using test::BrightnessModelTest;

namespace {
class BrightnessHUDTest : public test::WithContainer<BrightnessModelTest, BrightnessHUD> {
protected:
    std::unique_ptr<BrightnessHUD> makeHUD(DisplayID screen = 1) { return makeContainer(screen, services()); }
    // The app is started before it is chosen as the source, because its reports are followed only
    // while it runs; otherwise the model would listen to the system's changes.
    void useBetterDisplay()
    {
        workspace.start(BetterDisplaySupport::bundleIdentifier());
        Keys::hideNativeHUDsForBrightness().set(ExternalSourceSupport::betterDisplay());
    }
};
} // namespace

TEST_F(BrightnessHUDTest, TheEntriesAreTheModelsAndTheBrightnessSettings)
{
    Keys::brightnessDisplayPosition().set(Alignment::topTrailing());
    auto hud = makeHUD();
    const HUDEnvironment env = hud->environment();
    EXPECT_EQ(env.hudKind, BarHUDKind::brightness);
    // The level the fixture's display 1 starts with, read by the model's constructor.
    EXPECT_EQ(env.hudValue, 0.5f);
    EXPECT_EQ(env.hudValueBinding.get(), 0.5f);
    EXPECT_FALSE(env.hudValueDisabled);
    EXPECT_EQ(env.displayAlignment, Alignment::topTrailing());
    EXPECT_FALSE(env.altImage);
    EXPECT_EQ(seen.values.back().hudValue, 0.5f) << "the content got it first thing";

    focus.showBrightness = false;
    EXPECT_FALSE(seen.values.back().focusVisibility);
    // At the top (set elsewhere, which the app's own source does not
    // follow): the first press reads the top back, the second overshoots.
    brightness.changeElsewhere(1, 1.0f);
    // The model still holds 0.5 here, so this press compares 0.5 with 1 and then reads back 1.0,
    // which the second press finds.
    hud->model().handleMediaKey(down(MediaKey::brightnessUp));
    EXPECT_FALSE(seen.values.back().overshoot);
    hud->model().handleMediaKey(down(MediaKey::brightnessUp));
    EXPECT_TRUE(seen.values.back().overshoot);
    EXPECT_TRUE(seen.values.back().hudIsVisible);
    EXPECT_EQ(seen.values.back().hudValue, 1.0f);
}

TEST_F(BrightnessHUDTest, TheBindingMovesTheShownValueAndSetHUDValueTheDisplay)
{
    // Changed before the HUD exists, so the model starts at 0.3.
    brightness.changeElsewhere(1, 0.3f);
    auto hud = makeHUD();
    const HUDEnvironment env = hud->environment();
    // The binding only stores the shown value, which is why the display stays at 0.3.
    env.hudValueBinding.set(0.4f);
    EXPECT_EQ(hud->model().value(), 0.4f);
    EXPECT_EQ(brightness.brightness(1), 0.3f);

    // Brings the shown value back in line with the display. The drag then adds 0.5 - 0.3 = 0.2 and
    // lands on 0.5; from a shown 0.4 it would add just 0.1 and end at 0.4.
    hud->model().setValue(0.3f);
    env.setHUDValue(0.5f);
    EXPECT_NEAR(brightness.brightness(1).value_or(0), 0.5f, 1e-6);
    EXPECT_NEAR(seen.values.back().hudValue, 0.5f, 1e-6);

    env.setHUDHideTimeout(seconds(2));
    EXPECT_TRUE(seen.values.back().hudIsVisible);
    // The test clock is moved by hand, so the two-second timeout passes without waiting.
    clock.clock.advance(2.0);
    EXPECT_FALSE(seen.values.back().hudIsVisible);
    env.setHUDHideTimeout(Duration::zero());
    env.hudIsVisibleBinding.set(true);
    EXPECT_TRUE(hud->model().visible());
}

TEST_F(BrightnessHUDTest, BetterDisplaysSymbolIsTheAltImageFromTheCatalogue)
{
    NamedSymbolCatalogue catalogue;
    SymbolCatalogue::setShared(&catalogue);
    useBetterDisplay();
    auto hud = makeHUD();
    betterDisplay.send({1, BetterDisplaySupport::Command::other(0.4, "circle.lefthalf.filled")});
    ASSERT_TRUE(seen.values.back().altImage);
    EXPECT_EQ(seen.values.back().altImage->name(), "circle.lefthalf.filled");
    // Exactly one lookup, with the name unchanged.
    EXPECT_EQ(catalogue.requested, QStringList{"circle.lefthalf.filled"});
    // A combined brightness report has no symbol, so the model drops the name and the icon goes
    // with it.
    betterDisplay.send({1, BetterDisplaySupport::Command::combinedBrightness(0.4)});
    EXPECT_FALSE(seen.values.back().altImage);
    // The catalogue is a local object, so the shared pointer to it is taken back before the test
    // ends.
    SymbolCatalogue::setShared(nullptr);
}

// The name comes from another app: it names a symbol, never a file.
TEST_F(BrightnessHUDTest, ASymbolNameThatIsAPathLoadsNoFile)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath("icon.png");
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // The picture must really exist, or a missing icon would prove nothing.
    ASSERT_TRUE(red.save(picture));
    useBetterDisplay();
    auto hud = makeHUD();
    // Three ways to name the same file: an absolute path, a relative one and a file URL.
    for (const QString &name : {picture, QString("../../../" + picture), QString("file://" + picture)}) {
        betterDisplay.send({1, BetterDisplaySupport::Command::other(0.4, name)});
        // The model keeps the name as it was sent; it is the catalogue lookup that finds no icon
        // for it.
        EXPECT_EQ(hud->model().customImage(), name);
        EXPECT_FALSE(seen.values.back().altImage) << name.toStdString();
    }
}
