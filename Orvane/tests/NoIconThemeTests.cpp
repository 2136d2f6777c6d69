// The windows on a desktop without an icon theme: this binary runs with
// XDG_DATA_DIRS and XDG_DATA_HOME naming an empty folder and no platform
// theme (its CMake entry says so). Every push button and tool button shows a
// picture or words, every picture paints something, the sidebar rows show
// their symbols, and the welcome page shows the app's icon, in these windows
// and in the real app's on an X server of the test's own.
#include "AppUnderTest.h"
#include "PrivateXServer.h"

#include "Async/tests/ManualClock.h"
#include "NowPlaying/Settings/AppList.h"
#include "Orvane/Onboarding/Onboarding.h"
#include "Orvane/Settings/SettingsSidebar.h"
#include "Orvane/Settings/SettingsSplitView.h"
#include "Orvane/Support/AcknowledgementsWindow.h"
#include "Orvane/Support/FeedbackView.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTrust.h"
#include "Platform/MailComposer/tests/RecordingMailComposer.h"
#include "Platform/SettingsOpener/tests/FakeSettingsOpener.h"
#include "Platform/Symbols/SymbolCatalogue.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Pixels a picture covers at the size a button shows it.
int inkPixels(const QIcon &icon)
{
    const QImage img = icon.pixmap(QSize(16, 16)).toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}

QString describe(const QAbstractButton *button)
{
    return QStringLiteral("%1 '%2' in %3")
        .arg(QString::fromLatin1(button->metaObject()->className()), button->objectName(),
             button->parentWidget() ? QString::fromLatin1(button->parentWidget()->metaObject()->className())
                                    : QStringLiteral("(none)"));
}

// The push and tool buttons a user sees in root that show neither a picture
// that paints nor words, one a line. Check boxes and radio buttons draw their
// own mark, and so does the style for a tool button's arrow.
std::string blankButtons(QWidget &root)
{
    QStringList blank;
    for (QAbstractButton *b : root.findChildren<QAbstractButton *>()) {
        if (!qobject_cast<QPushButton *>(b) && !qobject_cast<QToolButton *>(b))
            continue;
        if (!b->isVisibleTo(&root))
            continue;
        const bool words = !b->text().trimmed().isEmpty();
        const auto *tool = qobject_cast<QToolButton *>(b);
        const bool arrow = tool && tool->arrowType() != Qt::NoArrow;
        const bool picture = arrow || (!b->icon().isNull() && inkPixels(b->icon()) > 0);
        if (!words && !picture)
            blank << describe(b);
    }
    return blank.join(QLatin1Char('\n')).toStdString();
}

struct NoIconTheme : ::testing::Test {
    void SetUp() override
    {
        // What the rest rests on: the desktop has nothing for us.
        for (const char *name : {"list-add", "preferences-system", "go-next", "help-about", "video-display"})
            ASSERT_FALSE(QIcon::hasThemeIcon(QString::fromLatin1(name)))
                << "the icon theme " << QIcon::themeName().toStdString() << " has " << name
                << "; run this binary through ctest";
    }
    test::TempConfigHome home;
};

} // namespace

TEST_F(NoIconTheme, EverySettingsPageAndSidebarRowShowsPicturesOrWords)
{
    SettingsSplitView window;
    window.resize(720, 620);
    window.show();
    for (int raw = 0; raw <= 8; ++raw) {
        const auto section = *settingsSectionFromRaw(raw);
        window.select(section);
        test::drainEvents();
        EXPECT_EQ(blankButtons(window), "") << title(section).toStdString();

        // The tile is the section's symbol, not a letter standing in.
        const QIcon symbol = SymbolCatalogue::shared().image(iconSymbol(section));
        EXPECT_GT(inkPixels(symbol), 0) << iconSymbol(section).toStdString();
        QListWidgetItem *row = window.sidebar()->row(section);
        ASSERT_TRUE(row) << title(section).toStdString();
        EXPECT_FALSE(row->icon().isNull()) << title(section).toStdString();
    }
    // The pages pushed from the pages: the event-mode form, and the now
    // playing pages with their app lists (Add and Remove).
    for (Router destination :
         {Router::eventMode, Router::nowPlayingRevealWhen, Router::nowPlayingAllowedApps, Router::nowPlayingArtwork}) {
        window.select(SettingsSection::nowPlaying);
        window.push(destination);
        test::drainEvents();
        EXPECT_EQ(blankButtons(window), "") << int(destination);
        window.back();
    }
}

TEST_F(NoIconTheme, TheAcknowledgementsLinksAndLicenceButtonsShowTheirSymbols)
{
    QPointer<AcknowledgementsWindow> window = AcknowledgementsWindow::show();
    ASSERT_TRUE(window);
    test::drainEvents();
    EXPECT_FALSE(window->findChildren<QToolButton *>().isEmpty()) << "each package's link and licence button";
    EXPECT_EQ(blankButtons(*window), "");
    window->close();
    test::drainEvents();
}

TEST_F(NoIconTheme, TheAppListsAddAndRemoveShowPlusAndMinus)
{
    NowPlayingClientSet stored;
    AppList list(Binding<NowPlayingClientSet>{[&] { return stored; }, [&](const NowPlayingClientSet &s) { stored = s; }});
    EXPECT_GT(inkPixels(list.addMenu()->icon()), 0);
    EXPECT_GT(inkPixels(list.removeButton()->icon()), 0);
}

TEST_F(NoIconTheme, TheWelcomePageShowsTheAppsIconAndEveryPageItsButtons)
{
    ManualClock clock;
    FakeAccessibilityTrust trust{true};
    FakeSettingsOpener opener;
    PermissionsManager permissions{trust, opener, clock};
    OnboardingView view(permissions);
    view.show();
    test::drainEvents();
    const QLabel *icon = view.page()->findChild<QLabel *>(QStringLiteral("appIcon"));
    ASSERT_TRUE(icon) << "the welcome page has the app's icon";
    const QImage picture = icon->pixmap().toImage();
    EXPECT_GE(picture.width(), 128);
    EXPECT_GT(inkPixels(QIcon(icon->pixmap())), 0);
    while (true) {
        EXPECT_EQ(blankButtons(view), "") << name(view.progress()).toStdString();
        if (!view.nextButton()->isVisibleTo(&view))
            break;
        EXPECT_FALSE(view.nextButton()->icon().isNull()) << "the arrow after the title";
        view.nextButton()->click();
        clock.advance(1.0);
        test::drainEvents();
    }
    EXPECT_EQ(view.progress(), OnboardingPage::done);
}

TEST_F(NoIconTheme, TheFeedbackFormsAttachmentsButtonShowsItsSymbol)
{
    QTemporaryDir dir;
    test::RecordingMailComposer composer;
    FeedbackView view{composer, LogStore::Folders{dir.path() + "/logs", dir.path() + "/bug-reports"}};
    view.show();
    test::drainEvents();
    EXPECT_EQ(blankButtons(view), "");
    EXPECT_GT(inkPixels(view.attachmentsButton()->icon()), 0) << "the info symbol, not words standing in";
}

// The real app's first launch on an X server of the test's own, with the
// environment above: its welcome page shows the app's blue icon. (The page's
// other blues, the button and the name's gradient, are far darker.)
TEST(NoIconThemeEndToEnd, TheRealAppsWelcomePageShowsItsIcon)
{
    test::PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "Xvfb did not start";
    test::RestartableBus bus;
    ASSERT_TRUE(bus.isRunning());
    test::AppUnderTest app(QJsonObject{});
    app.environment.insert("DISPLAY", server.display());
    app.environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    app.environment.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");
    app.environment.insert("PULSE_SERVER", "unix:/nonexistent");
    ASSERT_EQ(app.environment.value("XDG_DATA_DIRS"), qEnvironmentVariable("XDG_DATA_DIRS"));
    ASSERT_TRUE(app.start());

    const QByteArray ownDisplay = qgetenv("DISPLAY");
    qputenv("DISPLAY", server.display().toLocal8Bit());
    test::X11Observer x;
    qputenv("DISPLAY", ownDisplay);
    ASSERT_TRUE(x.ok());
    const QRect screen(0, 0, x.screen()->width_in_pixels, x.screen()->height_in_pixels);
    const auto iconBlue = [&] {
        const QImage shot = x.grab(screen);
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x0 = 0; x0 < shot.width(); ++x0) {
                const QColor c = shot.pixelColor(x0, y);
                n += c.blue() > 200 && c.red() < 90 && c.green() > 80 && c.green() < 170;
            }
        return n;
    };
    EXPECT_TRUE(app.waitFor([&] { return iconBlue() > 3000; }, 20000))
        << iconBlue() << " pixels of the icon's blue; " << app.output().toStdString();
}
