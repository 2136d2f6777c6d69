/*
 * Turns a transition case into the off-screen states a HUD animates from and to, and converts
 * cases to and from JSON. transition() picks the two states, building them from small effect
 * helpers, and interpolated() then gives the frames between such a state and the identity. The
 * JSON side leans on caseName for its keys in both directions, so writing and reading cannot drift
 * apart.
 */
#include "OrvaneCore/PopupTransition.h"

#include "OrvaneCore/CoreStrings.h"

#include <algorithm>

namespace orvane {

double EdgeInsets::inset(Edge edge) const
{
    switch (edge) {
    case Edge::top: return top;
    case Edge::leading: return leading;
    case Edge::bottom: return bottom;
    case Edge::trailing: return trailing;
    }
    return 0;
}

// Progress outside 0 to 1 is clamped, so an overshooting spring cannot push past either end.
// Halfway, a state with scale 0.8 and blur 10 gives scale 0.9 and blur 5.
TransitionEffect TransitionEffect::interpolated(double progress) const
{
    const double p = std::clamp(progress, 0.0, 1.0);
    auto mix = [p](double from, double to) { return from + (to - from) * p; };
    TransitionEffect out;
    out.opacity = mix(opacity, 1.0);
    out.scale = mix(scale, 1.0);
    out.blur = mix(blur, 0.0);
    out.offset = offset * (1.0 - p);
    out.moveEdge = moveEdge;
    return out;
}

// These strings are the keys in stored settings: changing one makes values saved under the old key
// unreadable.
QString caseName(PopupTransition t)
{
    switch (t) {
    case PopupTransition::blurGrow: return QStringLiteral("blurGrow");
    case PopupTransition::blurShrink: return QStringLiteral("blurShrink");
    case PopupTransition::fade: return QStringLiteral("fade");
    case PopupTransition::grow: return QStringLiteral("grow");
    case PopupTransition::shrink: return QStringLiteral("shrink");
    case PopupTransition::growFromEdge: return QStringLiteral("growFromEdge");
    case PopupTransition::popInFadeOut: return QStringLiteral("popInFadeOut");
    case PopupTransition::growFromEdgeFadeOut: return QStringLiteral("growFromEdgeFadeOut");
    }
    return {};
}

QString description(PopupTransition t)
{
    switch (t) {
    case PopupTransition::blurGrow: return coreString("Grow with blur");
    case PopupTransition::blurShrink: return coreString("Shrink with blur");
    case PopupTransition::fade: return coreString("Fade");
    case PopupTransition::grow: return coreString("Grow");
    case PopupTransition::shrink: return coreString("Shrink");
    case PopupTransition::growFromEdge: return coreString("Grow from Edge");
    case PopupTransition::popInFadeOut: return coreString("Pop in, Fade out");
    case PopupTransition::growFromEdgeFadeOut: return coreString("Grow from Edge, Fade out");
    }
    return {};
}

QJsonObject toJson(PopupTransition t)
{
    return QJsonObject{{caseName(t), QJsonObject{}}};
}

Decoded<PopupTransition> popupTransitionFromJson(const QJsonValue &json)
{
    QStringList names;
    for (auto t : allPopupTransitions)
        names << caseName(t);
    auto key = decodeCaseKey(json, names);
    if (!key)
        return Decoded<PopupTransition>::failure(key.error);
    // The case name must map to an object, as in {"fade": {}}; a bare value under the key is
    // refused.
    if (!json.toObject().value(*key.value).isObject())
        return Decoded<PopupTransition>::failure("Expected an object for " + *key.value + ".");
    // names was filled in the order of allPopupTransitions, so an index in one is valid in the
    // other.
    return {allPopupTransitions[names.indexOf(*key.value)], {}};
}

namespace {
TransitionEffect opacityOnly()
{
    return {.opacity = 0.0};
}
TransitionEffect growEffect()
{
    return {.opacity = 0.0, .scale = 0.8};
}
// Coming in, the HUD shrinks from 1.2 to its normal size; used for removal too, the same state
// makes it grow while it fades.
TransitionEffect shrinkEffect()
{
    return {.opacity = 0.0, .scale = 1.2};
}
constexpr double blurAmount = 10.0;

TransitionEffect edgeEffect(std::optional<Edge> edge, std::optional<EdgeInsets> insets, std::optional<Edge> insetEdge)
{
    // Without a screen edge or insets there is no distance to travel, so the HUD grows in place.
    if (!edge || !insets)
        return growEffect();
    // The HUD travels the inset plus 30 points. With a top inset of 24, d is 54 and a HUD at the
    // top gets the offset (0, -54), which lies above its place because y runs downwards.
    const double d = insets->inset(insetEdge.value_or(*edge)) + 30.0;
    QPointF offset;
    switch (*edge) {
    case Edge::top: offset = {0, -d}; break;
    case Edge::bottom: offset = {0, d}; break;
    case Edge::leading: offset = {-d, 0}; break;
    case Edge::trailing: offset = {d, 0}; break;
    }
    return {.opacity = 1.0, .scale = 0.5, .blur = 0.0, .offset = offset, .moveEdge = edge};
}
} // namespace

Transition transition(PopupTransition t, std::optional<Edge> edge, std::optional<EdgeInsets> insets,
                      std::optional<Edge> insetEdge)
{
    auto symmetric = [](TransitionEffect e) { return Transition{e, e}; };
    switch (t) {
    case PopupTransition::fade: return symmetric(opacityOnly());
    case PopupTransition::grow: return symmetric(growEffect());
    case PopupTransition::shrink: return symmetric(shrinkEffect());
    case PopupTransition::blurGrow: {
        auto e = growEffect();
        e.blur = blurAmount;
        return symmetric(e);
    }
    case PopupTransition::blurShrink: {
        auto e = shrinkEffect();
        e.blur = blurAmount;
        return symmetric(e);
    }
    case PopupTransition::growFromEdge: return symmetric(edgeEffect(edge, insets, insetEdge));
    // The insertion is the identity, so the HUD appears at once in full and only its removal is
    // animated.
    case PopupTransition::popInFadeOut: return {TransitionEffect{}, opacityOnly()};
    // Passing nullopt drops the caller's insetEdge: here the distance comes from the inset of edge
    // itself.
    case PopupTransition::growFromEdgeFadeOut: return {edgeEffect(edge, insets, std::nullopt), opacityOnly()};
    }
    return symmetric(opacityOnly());
}

} // namespace orvane
