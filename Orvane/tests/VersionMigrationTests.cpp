#include "ShellTestSupport.h"

#include "ClassicTheme/ClassicThemeSettings.h"
#include "Loggable/tests/MemoryLogSink.h"
#include "Orvane/AppDelegate.h"
#include "Orvane/OrvaneApp.h"
#include "Orvane/Support/VersionMigrations.h"
#include "OrvaneCore/Bundle.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/Migration.h"
#include "Platform/LoginItems/tests/FakeLoginItems.h"
#include "TestSupport/TestSupport.h"
#include "ThemeSettings/Theme.h"

#include "NowPlaying/Model/NowPlayingSettings.h"
#include "NowPlaying/Settings/NowPlayingChangesNotice.h"

#include <gtest/gtest.h>

using namespace orvane;
namespace VM = VersionMigrations;

TEST(VersionMigrations, VersionsCompareComponentByComponentAsNumbers)
{
    struct Row {
        const char *a, *b;
        int expected;
    };
    const Row rows[] = {
        {"3.10.0", "3.7.0", 1}, // as text it would be older
        {"3.7.0", "3.10.0", -1},    {"3.0.10", "3.0.6", 1},
        {"3.7.0", "3.7.0", 0},      {"3.7", "3.7.0", 0},
        {"3.7.0.1", "3.7.0", 1},    {"10.0", "9.9.9", 1},
        {"", "3.0.0", -1}, // an empty version is older than any step
        {"3.x.1", "3.0.1", 0}, // no digits: 0
        {"3.5.0-beta", "3.5.0", 0}, {"99999999999999999999.0", "3.7.0", 1},
    };
    for (const auto &r : rows) {
        const int c = VM::compareVersions(r.a, r.b);
        EXPECT_EQ((c > 0) - (c < 0), r.expected) << r.a << " vs " << r.b;
    }
}

// The app's own version must reach its newest step, or every launch would
// run that step again.
TEST(VersionMigrations, TheAppsVersionIsNotBelowItsNewestStep)
{
    const auto version = Bundle::main().shortVersion();
    ASSERT_TRUE(version);
    EXPECT_GE(VM::compareVersions(*version, VM::newestStepVersion()), 0)
        << version->toStdString() << " < " << VM::newestStepVersion().toStdString();
    const auto &steps = VM::steps();
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_LT(VM::compareVersions(steps[i - 1].version, steps[i].version), 0) << "steps run oldest first";
}

class MigrateSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        Logger::setSink(logs);
        // The 3.7.0 step's notice is modal: the tests answer it with "OK".
        setNoticeRunners(
            [this](const WarningAlert &) {
                ++noticesShown;
                return 0;
            },
            [](const QUrl &) {});
    }
    void TearDown() override
    {
        setNoticeRunners({}, {});
        Logger::setSink(nullptr);
    }
    int noticesShown = 0;

    QStringList messages() const { return test::messagesOf(*logs, "AppDelegateSubSystem"); }

    test::TempConfigHome home;
    std::shared_ptr<MemoryLogSink> logs = std::make_shared<MemoryLogSink>();
};

TEST_F(MigrateSettings, RunsTheStepsNewerThanTheStoredVersionThenStoresTheAppsVersion)
{
    struct Row {
        std::optional<QString> stored;
        QStringList ran;
    };
    const Row rows[] = {
        {std::nullopt, {}}, // a fresh install has nothing to upgrade
        {QStringLiteral("3.0.0"), {"3.0.6", "3.1.0", "3.5.0", "3.7.0"}},
        {QStringLiteral("3.1.0"), {"3.5.0", "3.7.0"}},
        {QStringLiteral("3.7.0"), {}},
        {QStringLiteral("3.10.0"), {}}, // newer, though older as text
        {QStringLiteral(""), {"3.0.0", "3.0.6", "3.1.0", "3.5.0", "3.7.0"}},
        {QStringLiteral("2.9"), {"3.0.0", "3.0.6", "3.1.0", "3.5.0", "3.7.0"}},
    };
    for (const auto &r : rows) {
        logs->clear();
        Keys::lastInstalledVersion().set(r.stored);
        AppDelegate::migrateSettings();
        QStringList expected;
        for (const auto &v : r.ran)
            expected << "Migrating to v" + v;
        EXPECT_EQ(messages(), expected) << r.stored.value_or("(none)").toStdString();
        EXPECT_EQ(Keys::lastInstalledVersion().get(), Bundle::main().shortVersion());
    }
}

TEST_F(MigrateSettings, TheThemeSettingOfAnOlderInstallIsMigratedOnce)
{
    SettingsStore::standard().setValue("theme", QJsonValue("circular"));
    Keys::lastInstalledVersion().set(QStringLiteral("3.0.6"));
    AppDelegate::migrateSettings();
    EXPECT_EQ(Keys::theme().get(), ThemeDisplayBehavior<Theme>::all(Theme::circular));

    // A later launch of the same version runs nothing.
    SettingsStore::standard().setValue("theme", QJsonValue("classic"));
    AppDelegate::migrateSettings();
    EXPECT_EQ(Keys::theme().get(), ThemeDisplayBehavior<Theme>::all(Theme::ios)); // unreadable: the default
}

TEST_F(MigrateSettings, TheNowPlayingStepsOfAnOlderInstall)
{
    auto &store = SettingsStore::standard();
    store.setValue("nowPlayingShowOnChange", QJsonValue(false));
    store.setValue("nowPlayingTheme", QJsonValue(R"({"classic":{}})"));
    Keys::lastInstalledVersion().set(QStringLiteral("3.0.0"));
    AppDelegate::migrateSettings();
    EXPECT_EQ(Keys::nowPlayingShowOnChange().get(), MediaChangeBehavior::disabled);
    EXPECT_EQ(Keys::nowPlayingTheme().get(), ThemeDisplayBehavior<NowPlayingTheme>::all(NowPlayingTheme::classic));
    EXPECT_EQ(noticesShown, 1);

    AppDelegate::migrateSettings();
    EXPECT_EQ(noticesShown, 1) << "once per upgrade";
}

// The 3.7.0 notice tells of the narrowing to specific apps. A fresh install
// (no stored version) never sees it and follows every player; an upgrade
// from before 3.7.0 sees it once, as it always has, and the migrations leave
// the source the user stored (or didn't) as it was.
TEST_F(MigrateSettings, TheNowPlayingNoticeIsForUpgradesOnlyAndTheSourceStaysAsStored)
{
    auto &store = SettingsStore::standard();
    const QString source = Keys::nowPlayingUseScriptingBridge().name();

    AppDelegate::migrateSettings(); // a fresh install
    EXPECT_EQ(noticesShown, 0);
    EXPECT_FALSE(messages().contains("Migrating to v3.7.0"));
    EXPECT_EQ(store.persistentValue(source), std::nullopt);
    EXPECT_FALSE(Keys::nowPlayingUseScriptingBridge().get()) << "system-wide";
    AppDelegate::migrateSettings(); // and its next launch
    EXPECT_EQ(noticesShown, 0);

    struct Row {
        const char *stored;
        std::optional<bool> source;
        int notices;
    };
    const Row rows[] = {
        {"3.6.0", std::nullopt, 1}, // an upgrade that had the old default: nothing stored
        {"3.6.0", true, 1}, // an upgrade that chose specific apps
        {"3.6.0", false, 1}, // an upgrade that chose system-wide
        {"3.7.0", true, 0}, // already past the notice
        {"3.7.0", std::nullopt, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.stored << " " << (r.source ? (*r.source ? "true" : "false") : "none"));
        noticesShown = 0;
        if (r.source)
            store.setValue(source, *r.source);
        else
            store.removeValue(source);
        Keys::lastInstalledVersion().set(QString::fromLatin1(r.stored));
        AppDelegate::migrateSettings();
        EXPECT_EQ(noticesShown, r.notices);
        EXPECT_EQ(store.persistentValue(source), r.source ? std::optional<QJsonValue>(*r.source) : std::nullopt);
        EXPECT_EQ(Keys::nowPlayingUseScriptingBridge().get(), r.source.value_or(false));
    }
}

TEST_F(MigrateSettings, EveryStartFoldsTheClassicThemesOldKeysBeforeTheOtherMigrations)
{
    auto &defaults = SettingsStore::standard();
    defaults.setValue("volumeShowBarOnScrub", true); // a core migration's old key
    defaults.setValue("showAudioIcon", false);
    defaults.setValue("showAudioIconNextToBar", false);
    defaults.setValue("audioIconPlacementFlipped", true);
    QStringList printed;
    setMigrationOutput([&](const QString &line) { printed << line; });
    OrvaneApp::runStartupMigrations();
    setMigrationOutput(nullptr);

    EXPECT_EQ(
        printed,
        QStringList({"Migrating showAudioIcon", "Migrating showAudioIconNextToBar", "Migrating volumeShowBarOnScrub"}));
    EXPECT_FALSE(Keys::classicThemeShowIcon().get());
    EXPECT_EQ(Keys::classicThemeAudioIconPlacement().get(), Edge::bottom);
    EXPECT_TRUE(defaults.persistentValue("audioIconPlacementFlipped")) << "only read";
}

TEST_F(MigrateSettings, LaunchAtLoginIsTurnedOnOnlyByAnUpgradeFromBeforeThree)
{
    const std::pair<std::optional<QString>, int> table[] = {
        {std::nullopt, 0}, // fresh install: the user hasn't chosen
        {QStringLiteral("2.9"), 1},
        {QStringLiteral("3.0.0"), 0},
        {QStringLiteral("3.7.0"), 0},
    };
    for (const auto &[stored, registers] : table) {
        FakeLoginItems items;
        LoginItems::setMainApp(&items);
        Keys::lastInstalledVersion().set(stored);
        AppDelegate::migrateSettings();
        EXPECT_EQ(items.registers, registers) << stored.value_or("(none)").toStdString();
        LoginItems::setMainApp(nullptr);
    }
}
