#pragma once

#include "Async/Clock.h"
#include "OrvaneCore/Alignment.h"
#include "OrvaneCore/HUDEnvironment.h"
#include "OrvaneCore/PopupTransition.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace orvane {

struct AxisSet {
    bool horizontal = false;
    bool vertical = false;

    static constexpr AxisSet both() { return {true, true}; }
    constexpr bool contains(Axis a) const { return a == Axis::horizontal ? horizontal : vertical; }
    constexpr AxisSet operator|(AxisSet o) const { return {horizontal || o.horizontal, vertical || o.vertical}; }
    constexpr bool operator==(const AxisSet &) const = default;
};

// HUD content asks its window to come to the front, or to go away after a
// delay. Among several reports a visible one wins; the last visible one
// stands.
struct WindowVisibilityPreference {
    struct Key {
        bool visible = false;
        Duration delay{0};
        bool operator==(const Key &) const = default;
    };
    using Value = std::optional<Key>;

    static Value defaultValue() { return std::nullopt; }
    static void reduce(Value &value, const Value &next)
    {
        if (next && next->visible)
            value = next;
    }
    // What the window is told: nothing reported means go away after 1 s.
    static Key action(const Value &value) { return value ? *value : Key{false, seconds(1)}; }
};

// HUD content asks to ignore the screen's margins along some axes.
struct SafeAreaIgnoreAxisPreference {
    struct Key {
        AxisSet axis;
        bool disableAnimation = false;
        bool operator==(const Key &) const = default;
    };
    using Value = Key;

    static Value defaultValue() { return {}; }
    static void reduce(Value &value, const Value &next)
    {
        value.axis = value.axis | next.axis;
        value.disableAnimation = value.disableAnimation || next.disableAnimation;
    }
};

// The host's side of a preference: children report values (in the order
// they first reported, as they sit in the tree), the host sees the combined
// value whenever it changes.
template <class P>
class PreferenceCollector {
public:
    using Value = typename P::Value;

    void report(const void *child, const Value &value)
    {
        for (auto &entry : m_reports)
            if (entry.first == child) {
                entry.second = value;
                recombine();
                return;
            }
        m_reports.emplace_back(child, value);
        recombine();
    }
    void withdraw(const void *child)
    {
        std::erase_if(m_reports, [child](const auto &entry) { return entry.first == child; });
        recombine();
    }

    Value combined() const { return m_combined; }
    void setOnChange(std::function<void(const Value &)> fn) { m_onChange = std::move(fn); }

private:
    void recombine()
    {
        Value value = P::defaultValue();
        for (const auto &entry : m_reports)
            P::reduce(value, entry.second);
        if (value == m_combined)
            return;
        m_combined = value;
        if (m_onChange)
            m_onChange(m_combined);
    }

    std::vector<std::pair<const void *, Value>> m_reports;
    Value m_combined = P::defaultValue();
    std::function<void(const Value &)> m_onChange;
};

// Calls action(visible, delay) whenever the combined report changes.
void onWindowVisibilityChange(PreferenceCollector<WindowVisibilityPreference> &collector,
                              std::function<void(bool visible, Duration delay)> action);

// The margins content keeps clear of. The panels' edges at the sides and the
// bottom go with ignoreDock; the top margin (the top panel's) only with the
// vertical axis.
EdgeInsets adjustedSafeAreaInsets(const EdgeInsets &screen, AxisSet ignoreAxis, bool ignoreDock);

// Wraps the HUD content of screens without a notch: hands the content the
// screen's margins as adjusted by the axes the content asks to ignore and by
// the "ignoreDock" setting, read live.
class SafeAreaInsetManager {
public:
    explicit SafeAreaInsetManager(AxisSet ignoreAxis = {});

    AxisSet ignoreAxis() const { return m_ignoreAxis; }
    EdgeInsets adjustedInsets(const EdgeInsets &screenInsets) const;
    // The environment for the content: the parent's, with the adjusted margins.
    HUDEnvironment environmentFor(const HUDEnvironment &parent) const;

    // Where the content reports; a change sets ignoreAxis.
    PreferenceCollector<SafeAreaIgnoreAxisPreference> &contentPreferences() { return m_content; }
    // Told of every change of ignoreAxis; animated is false when the report
    // asked for no animation.
    void setOnIgnoreAxisChange(std::function<void(AxisSet axis, bool animated)> fn) { m_onChange = std::move(fn); }

private:
    AxisSet m_ignoreAxis;
    PreferenceCollector<SafeAreaIgnoreAxisPreference> m_content;
    std::function<void(AxisSet, bool)> m_onChange;
};

} // namespace orvane
