/*
 * Plants raw JSON values in a settings domain of its own and checks what typed keys read back, and
 * also what those keys store when they are set. Two settings are kept as JSON text that names
 * their case, two as plain numbers, and two as bit sets that keep bits no option uses. A stored
 * value that can't be decoded makes the key return its default. Bad values are written with the
 * domain's setValue, since a typed key could not write them, and are then read through the key.
 */
#include "NowPlaying/Model/NowPlayingSettingTypes.h"
#include "Platform/Settings/Key.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
struct SettingTypesTest : ::testing::Test {
    // Members are built in the order they are declared, so the temporary home is in place before
    // the domain is looked up.
    test::TempConfigHome home;
    SettingsDomain &domain = SettingsStore::domain("nowplaying.types.tests");
};

QJsonValue text(const char *json)
{
    // The result is a JSON string whose content is itself JSON text; nothing is parsed here. This
    // is the form in which the case-name keys are stored.
    return QJsonValue(QString::fromUtf8(json));
}
} // namespace

TEST_F(SettingTypesTest, CaseNameFormsWriteOneKeyAndReadExactlyOneKnownKey)
{
    Key<BlackWhiteList> list("list", BlackWhiteList::deny, domain);
    Key<NowPlayingShape> shape("shape", NowPlayingShape::rounded, domain);
    list.set(BlackWhiteList::allow);
    shape.set(NowPlayingShape::rectangle);
    // The case becomes the single key of an object, with an empty object as its value, and the
    // whole is stored as text.
    EXPECT_EQ(domain.persistentValue("list"), text(R"({"allow":{}})"));
    EXPECT_EQ(domain.persistentValue("shape"), text(R"({"rectangle":{}})"));

    struct Case {
        const char *stored;
        std::optional<BlackWhiteList> read; // none: fails, the default applies
    };
    const std::vector<Case> cases = {
        {R"({"allow":{}})", BlackWhiteList::allow},
        {R"({"deny":{}})", BlackWhiteList::deny},
        {R"({"deny":{},"note":1})", BlackWhiteList::deny}, // unknown keys are ignored
        {R"({"allow":{"x":1}})", BlackWhiteList::allow}, // as is what the case's object holds
        {R"({"allow":{},"deny":{}})", std::nullopt},
        {R"({"allowed":{}})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"allow":1})", std::nullopt},
        {R"(["allow"])", std::nullopt},
        {R"(not json)", std::nullopt},
    };
    for (const auto &c : cases) {
        // Text that doesn't parse is passed on as a null value, so the decoder also has to refuse
        // something that is no object.
        const auto decoded = blackWhiteListFromJson(parseJsonText(QString::fromUtf8(c.stored)).value_or(QJsonValue()));
        EXPECT_EQ(decoded.value, c.read) << c.stored;
        // What the key returns can't tell a decoded deny from a fallback to deny, which is why the
        // decoder's own result is compared first.
        domain.setValue("list", text(c.stored));
        EXPECT_EQ(list.get(), c.read.value_or(BlackWhiteList::deny)) << c.stored;
    }
    // What counts is the number of known keys found: two here and none in the next check, and both
    // give the same message.
    EXPECT_EQ(blackWhiteListFromJson(*parseJsonText(R"({"allow":{},"deny":{}})")).error,
              "Invalid number of keys found, expected one.");
    EXPECT_EQ(blackWhiteListFromJson(*parseJsonText(R"({"allowed":{}})")).error,
              "Invalid number of keys found, expected one.");
    EXPECT_EQ(nowPlayingShapeFromJson(*parseJsonText(R"({"rounded":{},"rectangle":{}})")).error,
              "Invalid number of keys found, expected one.");
    EXPECT_EQ(nowPlayingShapeFromJson(*parseJsonText(R"({"rectangle":{}})")).value, NowPlayingShape::rectangle);
    // Stored as a string: the object itself is no stored form.
    domain.setValue("shape", *parseJsonText(R"({"rectangle":{}})"));
    // The default is rounded; had the bare object been decoded, this would read rectangle.
    EXPECT_EQ(shape.get(), NowPlayingShape::rounded);
}

TEST_F(SettingTypesTest, RawValuesOutsideTheCasesReadAsNothingStored)
{
    Key<BlurMode> blur("blur", BlurMode::accentColor, domain);
    Key<MediaChangeBehavior> change("change", MediaChangeBehavior::manually, domain);
    // The second member is the raw value to be read, or nothing where each key's default must
    // apply, as for 3, which is past the last case.
    const std::vector<std::pair<QJsonValue, std::optional<int>>> cases = {{0, 0},
                                                                          {1, 1},
                                                                          {2, 2},
                                                                          {3, std::nullopt},
                                                                          {-1, std::nullopt},
                                                                          {1.5, std::nullopt},
                                                                          {QJsonValue("1"), std::nullopt},
                                                                          {true, std::nullopt}};
    for (const auto &[stored, raw] : cases) {
        domain.setValue("blur", stored);
        domain.setValue("change", stored);
        EXPECT_EQ(blur.get(), raw ? BlurMode(*raw) : BlurMode::accentColor) << stored.toVariant().toString().toStdString();
        EXPECT_EQ(change.get(), raw ? MediaChangeBehavior(*raw) : MediaChangeBehavior::manually)
            << stored.toVariant().toString().toStdString();
    }
    EXPECT_EQ(std::vector<BlurMode>(allBlurModes.begin(), allBlurModes.end()),
              (std::vector<BlurMode>{BlurMode::noAccentColor, BlurMode::accentColor, BlurMode::accentColorFill}));
    change.set(MediaChangeBehavior::always);
    EXPECT_EQ(domain.persistentValue("change"), QJsonValue(2));
}

TEST_F(SettingTypesTest, OptionSetsKeepEveryBitTheirRawTypeHolds)
{
    const NotchThemeButton defaults = NotchThemeButton::of({NotchThemeButton::playPause, NotchThemeButton::next});
    Key<NotchThemeButton> buttons("buttons", defaults, domain);
    Key<ScriptablePlayerApp> apps("apps", ScriptablePlayerApp::spotify, domain);
    // The raw type is 8 bits wide: 255 is kept whole, while 256 falls back instead of wrapping
    // round to 0. The default is 3 (1 for play/pause plus 2 for next), a value in no row, so a
    // fallback can't pass for a read.
    const std::vector<std::pair<QJsonValue, std::optional<int>>> buttonCases = {
        {0, 0}, {5, 5}, {31, 31}, {32, 32}, {255, 255}, {256, std::nullopt}, {-1, std::nullopt}, {2.5, std::nullopt}};
    for (const auto &[stored, raw] : buttonCases) {
        domain.setValue("buttons", stored);
        EXPECT_EQ(buttons.get(), raw ? NotchThemeButton(std::uint8_t(*raw)) : defaults) << stored.toDouble();
    }
    // 32 and up keep their bits and select no button.
    domain.setValue("buttons", 33);
    // 33 is 32 + 1: the play/pause bit 1 is found, the forward15 bit 16 is not.
    EXPECT_TRUE(buttons.get().contains(NotchThemeButton::playPause));
    EXPECT_FALSE(buttons.get().contains(NotchThemeButton::forward15));
    EXPECT_EQ(buttons.get().rawValue, 33);

    domain.setValue("apps", 0);
    // A stored 0 is an empty set, not a missing value, so the default Spotify doesn't come back.
    EXPECT_TRUE(apps.get().isEmpty());
    apps.set(ScriptablePlayerApp::of({ScriptablePlayerApp::appleMusic, ScriptablePlayerApp::spotify}));
    EXPECT_EQ(domain.persistentValue("apps"), QJsonValue(3));
    // This set's raw type is wider than 8 bits, so a high bit that is neither player's survives
    // reading.
    domain.setValue("apps", 1 << 20);
    EXPECT_EQ(apps.get().rawValue, 1 << 20);

    ScriptablePlayerApp set;
    set.insert(ScriptablePlayerApp::spotify);
    EXPECT_TRUE(set.contains(ScriptablePlayerApp::spotify));
    EXPECT_FALSE(set.contains(ScriptablePlayerApp::appleMusic));
    // Both operators give a new set and leave this one as it was: it still holds just Spotify, so
    // removing that empties it.
    EXPECT_EQ((set | ScriptablePlayerApp::appleMusic).rawValue, 3);
    EXPECT_EQ((set & ScriptablePlayerApp::appleMusic).rawValue, 0);
    set.remove(ScriptablePlayerApp::spotify);
    EXPECT_TRUE(set.isEmpty());
}
