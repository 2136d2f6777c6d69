#pragma once

#include "NowPlaying/Model/OptionSet.h"
#include "OrvaneCore/JsonCoding.h"
#include "Platform/Settings/SettingCodec.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace orvane {

// How the now-playing app list is applied: only the listed apps (allow), or
// all but them (deny). Stored as case-name JSON: {"allow":{}} or {"deny":{}}.
enum class BlackWhiteList {
    allow,
    deny
};

// The now-playing HUD's accent colour. Stored by raw value.
enum class BlurMode {
    noAccentColor = 0,
    accentColor = 1,
    accentColorFill = 2
};
inline constexpr std::array<BlurMode, 3> allBlurModes
    = {BlurMode::noAccentColor, BlurMode::accentColor, BlurMode::accentColorFill};

// Whether a change of track reveals the HUD: never, only when the user
// changed the media, or always. Stored by raw value.
enum class MediaChangeBehavior {
    disabled = 0,
    manually = 1,
    always = 2
};
inline constexpr std::array<MediaChangeBehavior, 3> allMediaChangeBehaviors
    = {MediaChangeBehavior::disabled, MediaChangeBehavior::manually, MediaChangeBehavior::always};

// The media buttons of the notch now-playing view. Stored as its bits.
struct NotchThemeButton : OptionSet<NotchThemeButton, std::uint8_t> {
    using OptionSet::OptionSet;
    static const NotchThemeButton playPause, next, previous, rewind15, forward15;
};
inline constexpr NotchThemeButton NotchThemeButton::playPause{1};
inline constexpr NotchThemeButton NotchThemeButton::next{2};
inline constexpr NotchThemeButton NotchThemeButton::previous{4};
inline constexpr NotchThemeButton NotchThemeButton::rewind15{8};
inline constexpr NotchThemeButton NotchThemeButton::forward15{16};

// The corners of the now-playing panel and artwork. Stored as case-name
// JSON: {"rounded":{}} or {"rectangle":{}}.
enum class NowPlayingShape {
    rounded,
    rectangle
};

// The players read through their scripting when that source is chosen.
// Stored as its bits.
struct ScriptablePlayerApp : OptionSet<ScriptablePlayerApp, int> {
    using OptionSet::OptionSet;
    static const ScriptablePlayerApp appleMusic, spotify;
};
inline constexpr ScriptablePlayerApp ScriptablePlayerApp::appleMusic{1};
inline constexpr ScriptablePlayerApp ScriptablePlayerApp::spotify{2};

// The now-playing presentation: the classic panel or the view that grows
// out of the notch. Coded as case-name JSON ({"classic":{}}, {"notch":{}}),
// inside the per-screen form of "nowPlayingTheme".
enum class NowPlayingTheme {
    classic,
    notch
};
inline constexpr std::array<NowPlayingTheme, 2> allNowPlayingThemes = {NowPlayingTheme::classic, NowPlayingTheme::notch};
// The display name, translated ("Classic", "Notch").
QString description(NowPlayingTheme theme);

std::optional<BlurMode> blurModeFromRaw(qint64 raw);
std::optional<MediaChangeBehavior> mediaChangeBehaviorFromRaw(qint64 raw);

QJsonObject toJson(BlackWhiteList value);
QJsonObject toJson(NowPlayingShape value);
QJsonObject toJson(NowPlayingTheme value);
// The case named by exactly one known key, else "Invalid number of keys
// found, expected one."; the case's value must be an object.
Decoded<BlackWhiteList> blackWhiteListFromJson(const QJsonValue &json);
Decoded<NowPlayingShape> nowPlayingShapeFromJson(const QJsonValue &json);
Decoded<NowPlayingTheme> nowPlayingThemeFromJson(const QJsonValue &json);

template <>
struct ValueCoding<NowPlayingTheme> {
    static QJsonValue toJson(NowPlayingTheme t) { return orvane::toJson(t); }
    static std::optional<NowPlayingTheme> fromJson(const QJsonValue &j) { return nowPlayingThemeFromJson(j).value; }
    static QString text(NowPlayingTheme t) { return description(t); }
};

namespace detail {
// An enum stored by its raw integer; a number that is no raw value reads as
// nothing stored.
template <class E, std::optional<E> (*fromRaw)(qint64)>
struct RawEnumCodec {
    static std::optional<QJsonValue> encode(E v) { return QJsonValue(int(v)); }
    static std::optional<E> decode(const QJsonValue &j)
    {
        const auto n = SettingCodec<qint64>::decode(j);
        return n ? fromRaw(*n) : std::nullopt;
    }
};

// An option set stored by its bits; a number its raw type can't hold reads
// as nothing stored.
template <class Set, class Raw>
struct OptionSetCodec {
    static std::optional<QJsonValue> encode(Set v) { return QJsonValue(qint64(v.rawValue)); }
    static std::optional<Set> decode(const QJsonValue &j)
    {
        const auto n = SettingCodec<qint64>::decode(j);
        if (!n || *n < std::numeric_limits<Raw>::min() || *n > std::numeric_limits<Raw>::max())
            return std::nullopt;
        return Set(Raw(*n));
    }
};

// A case-name enum stored as one string of its JSON.
template <class E, Decoded<E> (*fromJson)(const QJsonValue &)>
struct CaseNameCodec {
    static std::optional<QJsonValue> encode(E v) { return QJsonValue(compactJson(toJson(v))); }
    static std::optional<E> decode(const QJsonValue &j)
    {
        return decodeJsonString<E>(j, [](const QJsonValue &json) { return fromJson(json).value; });
    }
};
} // namespace detail

template <>
struct SettingCodec<BlurMode> : detail::RawEnumCodec<BlurMode, blurModeFromRaw> {};
template <>
struct SettingCodec<MediaChangeBehavior> : detail::RawEnumCodec<MediaChangeBehavior, mediaChangeBehaviorFromRaw> {};
template <>
struct SettingCodec<NotchThemeButton> : detail::OptionSetCodec<NotchThemeButton, std::uint8_t> {};
template <>
struct SettingCodec<ScriptablePlayerApp> : detail::OptionSetCodec<ScriptablePlayerApp, int> {};
template <>
struct SettingCodec<BlackWhiteList> : detail::CaseNameCodec<BlackWhiteList, blackWhiteListFromJson> {};
template <>
struct SettingCodec<NowPlayingShape> : detail::CaseNameCodec<NowPlayingShape, nowPlayingShapeFromJson> {};
// A plain theme was the stored form of "nowPlayingTheme" before screens could differ.
template <>
struct SettingCodec<NowPlayingTheme> : detail::CaseNameCodec<NowPlayingTheme, nowPlayingThemeFromJson> {};

} // namespace orvane
