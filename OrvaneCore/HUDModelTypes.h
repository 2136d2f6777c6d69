/*
 * Defines the small value types that HUD models and settings share, and how the stored ones travel
 * to and from JSON. LockscreenMode and ShowOnScreenBehavior are written as plain integers and pass
 * a range check when read back. ThemeDisplayBehavior holds one value or a pair in a variant and
 * leaves the coding of the inner value to ValueCoding. Reading it goes from the stored string
 * through decodeJsonString to fromJson, which picks the case by its key and then decodes that
 * case's payload.
 */
#pragma once

#include "OrvaneCore/JsonCoding.h"
#include "Platform/Settings/SettingCodec.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

namespace orvane {

// The kind of HUD shown or edited.
enum class HUDKind {
    volume,
    brightness,
    keyboardBrightness,
    nowPlaying,
    notch
};

// The three compact bar HUDs.
enum class BarHUDKind {
    volume,
    brightness,
    keyboardBrightness
};
inline constexpr std::array<BarHUDKind, 3> allBarHUDKinds
    = {BarHUDKind::volume, BarHUDKind::brightness, BarHUDKind::keyboardBrightness};
QString title(BarHUDKind kind);

// Whether a HUD shows while the screen is locked; stored by its raw byte.
enum class LockscreenMode : std::uint8_t {
    // These numbers are what settings hold, so renumbering would change the meaning of values
    // already stored. They must also stay contiguous, since lockscreenModeFromRaw accepts exactly
    // 0 to 3.
    automatic = 0,
    always = 1,
    never = 2,
    whenPlayingMedia = 3
};
std::optional<LockscreenMode> lockscreenModeFromRaw(qint64 raw);

// Which screen shows a HUD; stored by its raw integer.
enum class ShowOnScreenBehavior : int {
    // Stored numbers, as above; a fourth enumerator also needs the upper bound in
    // showOnScreenBehaviorFromRaw raised, or it would be written but refused on reading.
    activeDisplay = 0,
    followMouse = 1,
    alwaysInternal = 2
};
std::optional<ShowOnScreenBehavior> showOnScreenBehaviorFromRaw(qint64 raw);

// The two classes of screen a per-screen setting tells apart.
enum class ThemeOption {
    withNotch,
    withoutNotch
};
inline constexpr std::array<ThemeOption, 2> allThemeOptions = {ThemeOption::withNotch, ThemeOption::withoutNotch};
QString title(ThemeOption option);

// The settings window's navigation value; never stored.
enum class Router {
    eventMode,
    nowPlayingRevealWhen,
    nowPlayingAllowedApps,
    nowPlayingArtwork
};

template <>
struct SettingCodec<LockscreenMode> {
    static std::optional<QJsonValue> encode(LockscreenMode m) { return QJsonValue(int(m)); }
    static std::optional<LockscreenMode> decode(const QJsonValue &j)
    {
        // Two checks in turn: the JSON must decode as an integer, then the integer must name a
        // mode. A stored 3 gives whenPlayingMedia, while 4 gives none.
        auto n = SettingCodec<qint64>::decode(j);
        return n ? lockscreenModeFromRaw(*n) : std::nullopt;
    }
};

template <>
struct SettingCodec<ShowOnScreenBehavior> {
    static std::optional<QJsonValue> encode(ShowOnScreenBehavior b) { return QJsonValue(int(b)); }
    static std::optional<ShowOnScreenBehavior> decode(const QJsonValue &j)
    {
        auto n = SettingCodec<qint64>::decode(j);
        return n ? showOnScreenBehaviorFromRaw(*n) : std::nullopt;
    }
};

// A setting that is one value for all screens, or separate values for
// screens with and without a notch. Stored as compact JSON with sorted keys:
// {"all":{"_0":V}} or {"separate":{"withNotch":A,"withoutNotch":B}}.
template <class Value>
class ThemeDisplayBehavior {
public:
    struct Separate {
        Value withNotch;
        Value withoutNotch;
        bool operator==(const Separate &) const = default;
    };

    static ThemeDisplayBehavior all(Value v) { return ThemeDisplayBehavior(std::move(v)); }
    static ThemeDisplayBehavior separate(Value withNotch, Value withoutNotch)
    {
        return ThemeDisplayBehavior(Separate{std::move(withNotch), std::move(withoutNotch)});
    }

    bool isAll() const { return std::holds_alternative<Value>(m_storage); }
    // Null when the other case is held, like separateValues. The pointer leads into this object's
    // own storage, so it must not outlive the object or be kept across an assignment to it.
    const Value *allValue() const { return std::get_if<Value>(&m_storage); }
    const Separate *separateValues() const { return std::get_if<Separate>(&m_storage); }

    Value value(ThemeOption option) const
    {
        if (auto v = allValue())
            return *v;
        // The variant has just two alternatives, so a null from allValue means that Separate is
        // held and can be dereferenced. A third alternative would break this here, in description
        // and in toJson.
        const auto &s = *separateValues();
        return option == ThemeOption::withoutNotch ? s.withoutNotch : s.withNotch;
    }

    // Not translated: it leaves the machine in the usage record.
    QString description() const
    {
        if (auto v = allValue())
            return "All: " + ValueCoding<Value>::text(*v);
        const auto &s = *separateValues();
        return "Notch: " + ValueCoding<Value>::text(s.withNotch) + ", Other: " + ValueCoding<Value>::text(s.withoutNotch);
    }

    QJsonObject toJson() const
    {
        if (auto v = allValue())
            return QJsonObject{{"all", QJsonObject{{"_0", ValueCoding<Value>::toJson(*v)}}}};
        const auto &s = *separateValues();
        return QJsonObject{{"separate",
                            QJsonObject{{"withNotch", ValueCoding<Value>::toJson(s.withNotch)},
                                        {"withoutNotch", ValueCoding<Value>::toJson(s.withoutNotch)}}}};
    }

    // Undoes toJson. With QString values, {"all":{"_0":"x"}} selects the key "all", takes
    // {"_0":"x"} as payload and gives all("x"). The first problem met ends decoding and its
    // message is returned.
    static Decoded<ThemeDisplayBehavior> fromJson(const QJsonValue &json)
    {
        auto key = decodeCaseKey(json, {"all", "separate"});
        if (!key)
            return Decoded<ThemeDisplayBehavior>::failure(key.error);
        // decodeCaseKey succeeds only on an object that contains the key it gives, so this lookup
        // finds an entry; its value may still be of another type, hence the check that follows.
        const QJsonValue payload = json.toObject().value(*key.value);
        if (!payload.isObject())
            return Decoded<ThemeDisplayBehavior>::failure("Expected an object for " + *key.value + ".");
        const QJsonObject p = payload.toObject();
        auto field = [&p](const char *name) -> Decoded<Value> {
            // Checked apart from decoding so that a missing key and an undecodable value give
            // different messages.
            if (!p.contains(name))
                return Decoded<Value>::failure(QStringLiteral("No value associated with key %1.").arg(name));
            auto v = ValueCoding<Value>::fromJson(p.value(name));
            if (!v)
                return Decoded<Value>::failure(QStringLiteral("Cannot decode the value of %1.").arg(name));
            return {v, {}};
        };
        if (*key.value == "all") {
            auto v = field("_0");
            if (!v)
                return Decoded<ThemeDisplayBehavior>::failure(v.error);
            return {all(*v.value), {}};
        }
        // The key can only be "separate" here. Both fields are required, and when both are bad the
        // error names withNotch.
        auto a = field("withNotch");
        if (!a)
            return Decoded<ThemeDisplayBehavior>::failure(a.error);
        auto b = field("withoutNotch");
        if (!b)
            return Decoded<ThemeDisplayBehavior>::failure(b.error);
        return {separate(*a.value, *b.value), {}};
    }

    // The settings store keeps it as one string of compact JSON.
    std::optional<QJsonValue> toSetting() const { return QJsonValue(compactJson(toJson())); }
    static std::optional<ThemeDisplayBehavior> fromSetting(const QJsonValue &stored)
    {
        // Only the value is passed on, so the error text from fromJson is dropped and a bad
        // setting simply reads as none.
        return decodeJsonString<ThemeDisplayBehavior>(stored, [](const QJsonValue &j) { return fromJson(j).value; });
    }

    // The case counts as well as the values: all(x) is not equal to separate(x, x), though value()
    // gives the same for both.
    bool operator==(const ThemeDisplayBehavior &) const = default;

private:
    explicit ThemeDisplayBehavior(std::variant<Value, Separate> storage) : m_storage(std::move(storage)) {}
    std::variant<Value, Separate> m_storage;
};

} // namespace orvane
