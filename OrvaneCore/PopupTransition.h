#pragma once

#include "OrvaneCore/Alignment.h"
#include "OrvaneCore/JsonCoding.h"

#include <QPointF>

#include <array>
#include <optional>

namespace orvane {

// Screen insets in points.
struct EdgeInsets {
    double top = 0, leading = 0, bottom = 0, trailing = 0;
    bool operator==(const EdgeInsets &) const = default;
    double inset(Edge edge) const;
};

// One side of a transition: the state the HUD is in while off screen. The
// identity state is all defaults (opaque, unscaled, sharp, in place).
struct TransitionEffect {
    double opacity = 1.0;
    double scale = 1.0;
    double blur = 0.0; // radius in points
    QPointF offset; // x to the right, y downwards
    std::optional<Edge> moveEdge; // slides in from / out to this edge by the view's own size

    bool operator==(const TransitionEffect &) const = default;
    bool isIdentity() const { return *this == TransitionEffect{}; }
    // The state at progress 0 (this effect) … 1 (identity); moveEdge stays.
    TransitionEffect interpolated(double progress) const;
};

// How a HUD comes in (insertion) and goes out (removal).
struct Transition {
    TransitionEffect insertion;
    TransitionEffect removal;
    bool operator==(const Transition &) const = default;
};

enum class PopupTransition {
    blurGrow,
    blurShrink,
    fade,
    grow,
    shrink,
    growFromEdge,
    popInFadeOut,
    growFromEdgeFadeOut
};

inline constexpr std::array<PopupTransition, 8> allPopupTransitions = {
    PopupTransition::blurGrow,     PopupTransition::blurShrink,
    PopupTransition::fade,         PopupTransition::grow,
    PopupTransition::shrink,       PopupTransition::growFromEdge,
    PopupTransition::popInFadeOut, PopupTransition::growFromEdgeFadeOut,
};

QString caseName(PopupTransition t);
QString description(PopupTransition t);
QJsonObject toJson(PopupTransition t);
Decoded<PopupTransition> popupTransitionFromJson(const QJsonValue &json);

// The view transition of a case. edge: the screen edge the HUD sits at;
// insets: the screen's safe-area insets; insetEdge: whose inset sets the
// travel distance (edge's own when absent).
Transition transition(PopupTransition t, std::optional<Edge> edge, std::optional<EdgeInsets> insets,
                      std::optional<Edge> insetEdge = std::nullopt);

template <>
struct SettingCodec<PopupTransition> {
    static std::optional<QJsonValue> encode(PopupTransition t) { return QJsonValue(compactJson(toJson(t))); }
    static std::optional<PopupTransition> decode(const QJsonValue &j)
    {
        return decodeJsonString<PopupTransition>(j, [](const QJsonValue &v) { return popupTransitionFromJson(v).value; });
    }
};

} // namespace orvane
