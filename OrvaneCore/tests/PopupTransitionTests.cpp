/*
 * Covers the popup transition setting: its titles and stored JSON form, strict decoding, the
 * effects built for insertion and removal, and the blending of an effect towards identity. A
 * transition depends on the chosen case and, for the edge variants, on an edge and the screen's
 * insets. The expected effects are written out by hand, so a changed constant shows up here.
 */
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/PopupTransition.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(PopupTransition, TitlesAndStoredForms)
{
    // The rows follow the order of allPopupTransitions, which is compared index by index, so a new
    // case goes in the same place in both.
    const std::vector<std::tuple<PopupTransition, const char *, const char *>> cases = {
        {PopupTransition::blurGrow, "Grow with blur", R"({"blurGrow":{}})"},
        {PopupTransition::blurShrink, "Shrink with blur", R"({"blurShrink":{}})"},
        {PopupTransition::fade, "Fade", R"({"fade":{}})"},
        {PopupTransition::grow, "Grow", R"({"grow":{}})"},
        {PopupTransition::shrink, "Shrink", R"({"shrink":{}})"},
        {PopupTransition::growFromEdge, "Grow from Edge", R"({"growFromEdge":{}})"},
        {PopupTransition::popInFadeOut, "Pop in, Fade out", R"({"popInFadeOut":{}})"},
        {PopupTransition::growFromEdgeFadeOut, "Grow from Edge, Fade out", R"({"growFromEdgeFadeOut":{}})"},
    };
    // Must stop the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(cases.size(), allPopupTransitions.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto &[t, title, json] = cases[i];
        EXPECT_EQ(allPopupTransitions[i], t);
        EXPECT_EQ(description(t), title);
        // The stored value is a string holding JSON text, not a JSON object.
        EXPECT_EQ(*SettingCodec<PopupTransition>::encode(t), QJsonValue(json));
        EXPECT_EQ(SettingCodec<PopupTransition>::decode(QJsonValue(json)), t) << json;
    }
}

TEST(PopupTransition, DecodingNeedsExactlyOneCase)
{
    for (const char *bad : {R"({"fade":{},"grow":{}})", R"({"zoom":{}})", "{}"}) {
        auto d = popupTransitionFromJson(*parseJsonText(bad));
        EXPECT_FALSE(d) << bad;
        // Two known cases, an unknown case alone and no case at all give the same message, since
        // what is counted is the known keys.
        EXPECT_EQ(d.error, "Invalid number of keys found, expected one.") << bad;
    }
    // The unknown zoom is not counted, so one known key remains and decoding succeeds.
    EXPECT_EQ(popupTransitionFromJson(*parseJsonText(R"({"fade":{},"zoom":{}})")).value, PopupTransition::fade);
    // The value under the case name has to be an object, and the bare name as a string is refused
    // too.
    EXPECT_FALSE(popupTransitionFromJson(*parseJsonText(R"({"fade":1})")));
    EXPECT_FALSE(SettingCodec<PopupTransition>::decode(QJsonValue("fade")));
}

TEST(PopupTransition, TransitionsPerCase)
{
    // Top and bottom differ so that a result reveals which inset was used.
    const EdgeInsets insets{.top = 24, .leading = 0, .bottom = 70, .trailing = 0};
    const TransitionEffect opacity{.opacity = 0};
    const TransitionEffect grow{.opacity = 0, .scale = 0.8};
    const TransitionEffect blurGrow{.opacity = 0, .scale = 0.8, .blur = 10};
    const TransitionEffect blurShrink{.opacity = 0, .scale = 1.2, .blur = 10};
    // The edge variants stay opaque and shrink to half size; what varies is the offset and the
    // edge they move from.
    auto edge = [](QPointF offset, Edge e) {
        return TransitionEffect{.opacity = 1, .scale = 0.5, .blur = 0, .offset = offset, .moveEdge = e};
    };
    struct Case {
        const char *name;
        Transition actual;
        Transition expected;
    };
    // The offset is the inset plus 30, pointing out past the edge: bottom gives 70 + 30 = 100, top
    // gives -(24 + 30) = -54, and leading with inset 0 gives -30. A separate inset edge changes
    // the distance but not the direction, so bottom measured by top is +54. growFromEdgeFadeOut
    // ignores that argument: its bottom inset is 0, which gives 30 and not 54.
    const std::vector<Case> cases = {
        {"fade", transition(PopupTransition::fade, Edge::bottom, insets), {opacity, opacity}},
        {"grow", transition(PopupTransition::grow, std::nullopt, std::nullopt), {grow, grow}},
        {"shrink",
         transition(PopupTransition::shrink, std::nullopt, std::nullopt),
         {{.opacity = 0, .scale = 1.2}, {.opacity = 0, .scale = 1.2}}},
        {"blurGrow", transition(PopupTransition::blurGrow, std::nullopt, std::nullopt), {blurGrow, blurGrow}},
        {"blurShrink", transition(PopupTransition::blurShrink, std::nullopt, std::nullopt), {blurShrink, blurShrink}},
        {"growFromEdge without an edge is grow", transition(PopupTransition::growFromEdge, std::nullopt, insets), {grow, grow}},
        {"growFromEdge without insets is grow",
         transition(PopupTransition::growFromEdge, Edge::bottom, std::nullopt),
         {grow, grow}},
        {"growFromEdge bottom: inset 70 + 30",
         transition(PopupTransition::growFromEdge, Edge::bottom, insets),
         {edge({0, 100}, Edge::bottom), edge({0, 100}, Edge::bottom)}},
        {"growFromEdge bottom measured by the top inset",
         transition(PopupTransition::growFromEdge, Edge::bottom, insets, Edge::top),
         {edge({0, 54}, Edge::bottom), edge({0, 54}, Edge::bottom)}},
        {"growFromEdge top goes up",
         transition(PopupTransition::growFromEdge, Edge::top, insets),
         {edge({0, -54}, Edge::top), edge({0, -54}, Edge::top)}},
        {"growFromEdge leading",
         transition(PopupTransition::growFromEdge, Edge::leading, insets),
         {edge({-30, 0}, Edge::leading), edge({-30, 0}, Edge::leading)}},
        {"popInFadeOut", transition(PopupTransition::popInFadeOut, Edge::bottom, insets), {TransitionEffect{}, opacity}},
        {"growFromEdgeFadeOut ignores insetEdge",
         transition(PopupTransition::growFromEdgeFadeOut, Edge::bottom, EdgeInsets{.top = 24}, Edge::top),
         {edge({0, 30}, Edge::bottom), opacity}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.actual.insertion, c.expected.insertion) << c.name;
        EXPECT_EQ(c.actual.removal, c.expected.removal) << c.name;
    }
    // Popping in needs neither an edge nor insets, and its insertion changes nothing visible.
    EXPECT_TRUE(transition(PopupTransition::popInFadeOut, std::nullopt, std::nullopt).insertion.isIdentity());
}

TEST(PopupTransition, EffectsInterpolateTowardsIdentity)
{
    const TransitionEffect e{.opacity = 0, .scale = 0.5, .blur = 10, .offset = {0, 100}, .moveEdge = Edge::bottom};
    EXPECT_EQ(e.interpolated(0), e);
    // Halfway to identity, scale goes from 0.5 to 0.75 because its identity is 1, while blur and
    // offset halve towards 0.
    const auto half = e.interpolated(0.5);
    EXPECT_DOUBLE_EQ(half.opacity, 0.5);
    EXPECT_DOUBLE_EQ(half.scale, 0.75);
    EXPECT_DOUBLE_EQ(half.blur, 5);
    EXPECT_EQ(half.offset, QPointF(0, 50));
    // Progress is capped at 1; uncapped, 1.7 would give an opacity of 1.7 and an offset of -70.
    const auto done = e.interpolated(1.7); // springs overshoot; effects do not
    EXPECT_DOUBLE_EQ(done.opacity, 1);
    EXPECT_EQ(done.offset, QPointF(0, 0));
}
