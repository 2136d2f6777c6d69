/*
 * Pins the text, JSON and raw-number forms of the HUD model types, along with the failures
 * expected when decoding them. Most checks run table rows in both directions, encoding a value and
 * decoding the same literal, so a changed stored form cannot hide behind a matching encoder and
 * decoder. `ThemeDisplayBehavior` is tried with a plain string and with a local enum whose own
 * JSON is an object, which exercises nesting through `ValueCoding`. The remaining tests cover
 * lookups by theme option, alignment and rotation mapping, and equality by name.
 */
#include "ExternalAppSupport/ExternalSourceSupport.h"
#include "OrvaneCore/Alignment.h"
#include "OrvaneCore/HUDModelTypes.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <numbers>

using namespace orvane;

namespace {
QJsonValue parse(const char *text)
{
    // The result is dereferenced without a check, so pass only well-formed JSON. Malformed text
    // belongs in the `fromSetting` checks.
    return *parseJsonText(QString::fromUtf8(text));
}

// A value whose JSON is a one-key object, like the now-playing presentation.
enum class Presentation {
    classic,
    notch
};
} // namespace

// An explicit specialization must be declared before the first use that would instantiate it, so
// it stays above the tests that use `ThemeDisplayBehavior<Presentation>`.
template <>
struct orvane::ValueCoding<Presentation> {
    static QJsonValue toJson(Presentation p)
    {
        // The case is carried by the key alone and its payload is an empty object: `notch` becomes
        // {"notch":{}}.
        return QJsonObject{{p == Presentation::notch ? "notch" : "classic", QJsonObject{}}};
    }
    static std::optional<Presentation> fromJson(const QJsonValue &j)
    {
        // The two names listed here must match those written by `toJson`. A failed lookup becomes
        // a plain nullopt.
        auto key = decodeCaseKey(j, {"classic", "notch"});
        if (!key)
            return std::nullopt;
        return *key.value == "notch" ? Presentation::notch : Presentation::classic;
    }
    static QString text(Presentation p) { return p == Presentation::notch ? "notch" : "classic"; }
};

TEST(HUDModelTypes, TitlesAndRawValues)
{
    EXPECT_EQ(title(BarHUDKind::volume), "Volume");
    EXPECT_EQ(title(BarHUDKind::brightness), "Brightness");
    EXPECT_EQ(title(BarHUDKind::keyboardBrightness), "Keyboard Brightness");
    EXPECT_EQ(title(ThemeOption::withNotch), "With Notch");
    EXPECT_EQ(title(ThemeOption::withoutNotch), "Without Notch");

    // Raw values arrive as 64-bit integers, so 255 and -1 are rejected as they are. Narrowed to a
    // byte first, the two would be indistinguishable.
    const std::vector<std::pair<qint64, std::optional<LockscreenMode>>> lock = {{0, LockscreenMode::automatic},
                                                                                {1, LockscreenMode::always},
                                                                                {2, LockscreenMode::never},
                                                                                {3, LockscreenMode::whenPlayingMedia},
                                                                                {4, std::nullopt},
                                                                                {255, std::nullopt},
                                                                                {-1, std::nullopt}};
    for (const auto &[raw, mode] : lock)
        EXPECT_EQ(lockscreenModeFromRaw(raw), mode) << raw;

    const std::vector<std::pair<qint64, std::optional<ShowOnScreenBehavior>>> screen
        = {{0, ShowOnScreenBehavior::activeDisplay},
           {1, ShowOnScreenBehavior::followMouse},
           {2, ShowOnScreenBehavior::alwaysInternal},
           {3, std::nullopt},
           {-1, std::nullopt}};
    for (const auto &[raw, b] : screen)
        EXPECT_EQ(showOnScreenBehaviorFromRaw(raw), b) << raw;
}

TEST(ThemeDisplayBehavior, StoredFormsAndTextForms)
{
    using TDB = ThemeDisplayBehavior<QString>;
    struct Case {
        TDB value;
        const char *json;
        const char *text;
    };
    // The JSON is compared as exact text, so key order and the absence of spaces are part of the
    // expected form. An `all` payload sits under "_0", while `separate` names its two values.
    const std::vector<Case> cases = {
        {TDB::all("ios"), R"({"all":{"_0":"ios"}})", "All: ios"},
        {TDB::separate("notch", "ios"), R"({"separate":{"withNotch":"notch","withoutNotch":"ios"}})",
         "Notch: notch, Other: ios"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(*c.value.toSetting(), QJsonValue(c.json)) << c.json;
        EXPECT_EQ(c.value.description(), c.text);
        EXPECT_EQ(TDB::fromSetting(QJsonValue(c.json)), c.value) << c.json;
    }
    using PDB = ThemeDisplayBehavior<Presentation>;
    // Only the outermost value is turned into a string. The inner presentation stays a real object
    // inside that text, without a second layer of quoting.
    EXPECT_EQ(*PDB::all(Presentation::notch).toSetting(), QJsonValue(R"({"all":{"_0":{"notch":{}}}})"));
    EXPECT_EQ(PDB::fromSetting(QJsonValue(R"({"all":{"_0":{"notch":{}}}})")), PDB::all(Presentation::notch));
}

TEST(ThemeDisplayBehavior, DecodingFailuresNameTheirReason)
{
    using TDB = ThemeDisplayBehavior<QString>;
    const QString keys = "Invalid number of keys found, expected one.";
    // Two known keys, no known key and an empty object share one message, because what counts is
    // the number of recognised cases: 2, 0 and 0 here. Once exactly one case is found, the message
    // names the missing payload key instead.
    const std::vector<std::pair<const char *, QString>> failures = {
        {R"({"all":{"_0":"ios"},"separate":{"withNotch":"ios","withoutNotch":"ios"}})", keys},
        {R"({"everything":{"_0":"ios"}})", keys},
        {R"({})", keys},
        {R"({"all":{}})", "No value associated with key _0."},
        {R"({"separate":{"withNotch":"ios"}})", "No value associated with key withoutNotch."},
    };
    for (const auto &[json, error] : failures) {
        // `fromJson` takes parsed JSON and reports a reason, while `fromSetting` starts from the
        // stored string.
        auto d = TDB::fromJson(parse(json));
        EXPECT_FALSE(d) << json;
        EXPECT_EQ(d.error, error) << json;
    }
    // Keys that are no case are ignored before counting.
    EXPECT_EQ(TDB::fromJson(parse(R"({"all":{"_0":"ios"},"x":1})")).value, TDB::all("ios"));
    // The stored string must be JSON text of the right shape.
    EXPECT_FALSE(TDB::fromSetting(QJsonValue("not json")));
    EXPECT_FALSE(TDB::fromSetting(QJsonObject{{"all", QJsonObject{{"_0", "ios"}}}})); // an object, not a string
}

TEST(ThemeDisplayBehavior, ValueForAnOption)
{
    using TDB = ThemeDisplayBehavior<QString>;
    // With `all`, the option makes no difference to the result.
    for (auto option : allThemeOptions)
        EXPECT_EQ(TDB::all("x").value(option), "x");
    EXPECT_EQ(TDB::separate("a", "b").value(ThemeOption::withNotch), "a");
    EXPECT_EQ(TDB::separate("a", "b").value(ThemeOption::withoutNotch), "b");
}

TEST(Alignment, RawStringsEdgesAndAxes)
{
    struct Case {
        Alignment alignment;
        const char *raw;
        std::optional<Edge> edge;
        std::optional<Axis> axis;
    };
    // Corners report their top or bottom edge but have no axis, so an edge does not imply an axis.
    // The row order is also the order required of `allCases()`.
    const std::vector<Case> cases = {
        {Alignment::leading(), "Left", Edge::leading, Axis::horizontal},
        {Alignment::oneQuarterCenter(), "Center", std::nullopt, std::nullopt},
        {Alignment::trailing(), "Right", Edge::trailing, Axis::horizontal},
        {Alignment::topLeading(), "Top Left", Edge::top, std::nullopt},
        {Alignment::top(), "Top", Edge::top, Axis::vertical},
        {Alignment::topTrailing(), "Top Right", Edge::top, std::nullopt},
        {Alignment::bottomLeading(), "Bottom Left", Edge::bottom, std::nullopt},
        {Alignment::bottom(), "Bottom", Edge::bottom, Axis::vertical},
        {Alignment::bottomTrailing(), "Bottom Right", Edge::bottom, std::nullopt},
    };
    // This has to be an ASSERT: the loop indexes `allCases()` by the size of this table and would
    // run past its end if it were shorter.
    ASSERT_EQ(Alignment::allCases().size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto &c = cases[i];
        EXPECT_EQ(Alignment::allCases()[i], c.alignment) << c.raw; // picker order
        EXPECT_EQ(c.alignment.rawValue(), c.raw);
        EXPECT_EQ(Alignment::fromRawValue(c.raw), c.alignment);
        EXPECT_EQ(c.alignment.description(), c.raw);
        EXPECT_EQ(c.alignment.edge(), c.edge) << c.raw;
        EXPECT_EQ(c.alignment.axis(), c.axis) << c.raw;
    }
    // Two different alignments print as "Center", but the name decodes to `oneQuarterCenter()`, so
    // `center()` does not survive a trip through its raw string.
    EXPECT_EQ(Alignment::center().rawValue(), "Center");
    EXPECT_NE(Alignment::center(), Alignment::oneQuarterCenter());
    // Unequal values may share a hash. Containers still tell them apart by equality, at the cost
    // of a collision.
    EXPECT_EQ(qHash(Alignment::center()), qHash(Alignment::oneQuarterCenter()));
    // A combination without a name prints as "?", which the loop below shows is not accepted back
    // as input.
    EXPECT_EQ((Alignment{HorizontalAlignment::leading, VerticalAlignment::oneQuarter}).rawValue(), "?");
    // Matching is exact: lower case and a trailing space both fail.
    for (const char *bad : {"center", "?", "bottom", "", "Bottom "})
        EXPECT_FALSE(Alignment::fromRawValue(bad)) << bad;
    EXPECT_DOUBLE_EQ(oneQuarterGuide(100), 80);
    EXPECT_DOUBLE_EQ(oneQuarterGuide(0), 0);
}

TEST(Alignment, EdgeFromRotation)
{
    const double pi = std::numbers::pi;
    // Angles are not normalised. pi gives `top` but -pi gives nothing, and 3*pi/2 gives nothing
    // although it points the same way as -pi/2.
    const std::vector<std::pair<double, std::optional<Edge>>> cases
        = {{-pi / 2, Edge::leading}, {pi, Edge::top},     {0.0, Edge::bottom},       {pi / 2, Edge::trailing},
           {pi / 4, std::nullopt},   {-pi, std::nullopt}, {3 * pi / 2, std::nullopt}};
    for (const auto &[angle, edge] : cases)
        EXPECT_EQ(edgeFromRotation(angle), edge) << angle;
}

TEST(ExternalSourceSupport, JsonFormAndIdentityByName)
{
    EXPECT_EQ(*ExternalSourceSupport::orvane().toSetting(), QJsonValue(R"({"name":"Orvane"})"));
    EXPECT_EQ(ExternalSourceSupport::fromSetting(QJsonValue(R"({"name":"Lunar"})")), ExternalSourceSupport::lunar());
    // Any string is accepted as a name and compared case-sensitively, so "lunar" decodes fine yet
    // equals none of the known sources.
    const auto lower = ExternalSourceSupport::fromSetting(QJsonValue(R"({"name":"lunar"})"));
    ASSERT_TRUE(lower);
    for (const auto &known : {ExternalSourceSupport::orvane(), ExternalSourceSupport::system(),
                              ExternalSourceSupport::lunar(), ExternalSourceSupport::betterDisplay()})
        EXPECT_NE(*lower, known);
    EXPECT_EQ(ExternalSourceSupport::fromSetting(QJsonValue(R"({"extra":1,"name":"System"})")),
              ExternalSourceSupport::system());
    // In turn: a name that is not a string, an array, a bare JSON string and truncated text.
    for (const char *bad : {R"({"name":1})", R"(["System"])", R"("System")", "{"})
        EXPECT_FALSE(ExternalSourceSupport::fromSetting(QJsonValue(bad))) << bad;
    EXPECT_EQ(qHash(ExternalSourceSupport{"X"}), qHash(ExternalSourceSupport{"X"}));
}
