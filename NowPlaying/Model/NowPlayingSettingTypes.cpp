/*
 * Turns the now-playing enums into their stored forms and back. Raw-value enums are matched
 * against their list of known cases, while case-name enums go through one name table per enum,
 * which serves both writing and reading, so the two directions can't drift apart. The public
 * functions only pick the enum for the shared templates.
 */
#include "NowPlaying/Model/NowPlayingSettingTypes.h"

#include <QCoreApplication>

namespace orvane {

namespace {
// Compares as integers instead of casting raw to the enum, so a number without a case, such as 3
// for BlurMode, gives nothing.
template <class E, size_t N>
std::optional<E> caseOfRaw(const std::array<E, N> &all, qint64 raw)
{
    for (E e : all)
        if (qint64(e) == raw)
            return e;
    return std::nullopt;
}

// Cases in declaration order with their names.
template <class E>
struct CaseNames;
// These names are the stored form: renaming one makes values already stored under it unreadable.
// An enum without a specialization does not compile.
template <>
struct CaseNames<BlackWhiteList> {
    static inline const std::array<std::pair<BlackWhiteList, QString>, 2> all
        = {{{BlackWhiteList::allow, QStringLiteral("allow")}, {BlackWhiteList::deny, QStringLiteral("deny")}}};
};
template <>
struct CaseNames<NowPlayingShape> {
    static inline const std::array<std::pair<NowPlayingShape, QString>, 2> all
        = {{{NowPlayingShape::rounded, QStringLiteral("rounded")},
            {NowPlayingShape::rectangle, QStringLiteral("rectangle")}}};
};

template <>
struct CaseNames<NowPlayingTheme> {
    static inline const std::array<std::pair<NowPlayingTheme, QString>, 2> all
        = {{{NowPlayingTheme::classic, QStringLiteral("classic")}, {NowPlayingTheme::notch, QStringLiteral("notch")}}};
};

template <class E>
QJsonObject caseJson(E value)
{
    for (const auto &[e, name] : CaseNames<E>::all)
        if (e == value)
            return QJsonObject{{name, QJsonObject()}};
    // Reached only by a value outside the table; the empty object names no case.
    return QJsonObject();
}

template <class E>
Decoded<E> caseFromJson(const QJsonValue &json)
{
    QStringList names;
    for (const auto &[e, name] : CaseNames<E>::all)
        names << name;
    const auto key = decodeCaseKey(json, names);
    if (!key)
        return Decoded<E>::failure(key.error);
    // The key alone is not enough: {"allow":true} fails here, {"allow":{}} passes.
    if (!json.toObject().value(*key.value).isObject())
        return Decoded<E>::failure(QStringLiteral("Expected an object for %1.").arg(*key.value));
    for (const auto &[e, name] : CaseNames<E>::all)
        if (name == *key.value)
            return {e, {}};
    return Decoded<E>::failure(invalidKeyCountError());
}
} // namespace

std::optional<BlurMode> blurModeFromRaw(qint64 raw)
{
    return caseOfRaw(allBlurModes, raw);
}

std::optional<MediaChangeBehavior> mediaChangeBehaviorFromRaw(qint64 raw)
{
    return caseOfRaw(allMediaChangeBehaviors, raw);
}

QJsonObject toJson(BlackWhiteList value)
{
    return caseJson(value);
}

QJsonObject toJson(NowPlayingShape value)
{
    return caseJson(value);
}

Decoded<BlackWhiteList> blackWhiteListFromJson(const QJsonValue &json)
{
    return caseFromJson<BlackWhiteList>(json);
}

Decoded<NowPlayingShape> nowPlayingShapeFromJson(const QJsonValue &json)
{
    return caseFromJson<NowPlayingShape>(json);
}

QJsonObject toJson(NowPlayingTheme value)
{
    return caseJson(value);
}

Decoded<NowPlayingTheme> nowPlayingThemeFromJson(const QJsonValue &json)
{
    return caseFromJson<NowPlayingTheme>(json);
}

QString description(NowPlayingTheme theme)
{
    switch (theme) {
    case NowPlayingTheme::classic: return QCoreApplication::translate("NowPlaying", "Classic");
    case NowPlayingTheme::notch: return QCoreApplication::translate("NowPlaying", "Notch");
    }
    // Without a default label the compiler can point out a theme missing above; this covers values
    // outside the enum.
    return QString();
}

} // namespace orvane
