#include "ThemeSettings/ThemeViews.h"

#include "IOSTheme/IOSHUDView.h"
#include "IOSTheme/IOSThemeSettings.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;

TEST(ThemeViews, EveryThemeGivesAViewAndASettingsPage)
{
    test::TempConfigHome home;
    for (Theme theme : allThemes) {
        // Only the iOS-like theme exists so far; the others stand in with it.
        std::unique_ptr<ThemeWidget> view(hudView(theme));
        EXPECT_NE(dynamic_cast<IOSHUDView *>(view.get()), nullptr) << rawValue(theme).toStdString();
        std::unique_ptr<QWidget> page(settingsView(theme));
        EXPECT_NE(dynamic_cast<IOSThemeSettings *>(page.get()), nullptr) << rawValue(theme).toStdString();

        // A view takes nothing but its environment.
        HUDEnvironment env;
        env.hudValue = 0.4f;
        env.showWindow = true;
        view->setEnvironment(env);
        EXPECT_EQ(view->environment().hudValue, 0.4f);
    }
}

TEST(ThemeViews, TheScreensThemeComesFromTheSetting)
{
    test::TempConfigHome home;
    Keys::theme().set(ThemeDisplayBehavior<Theme>::separate(Theme::notch, Theme::ios));
    const auto setting = Keys::theme().get();
    struct Case {
        ThemeOption screen;
        Theme theme;
    };
    for (const Case &c : {Case{ThemeOption::withNotch, Theme::notch}, Case{ThemeOption::withoutNotch, Theme::ios}}) {
        EXPECT_EQ(setting.value(c.screen), c.theme);
        std::unique_ptr<ThemeWidget> view(hudView(setting.value(c.screen)));
        EXPECT_NE(view, nullptr);
    }
}
