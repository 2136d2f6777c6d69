#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace orvane {

// Posted on the app's notification centre, with no user info, when the
// pointer enters and leaves the notch.
namespace NotchNotification {
inline const QString mouseInside = QStringLiteral("mouseInsideNotch");
inline const QString mouseOutside = QStringLiteral("mouseOutsideNotch");
} // namespace NotchNotification

// One "hide" action that content hands up to the notch panel, which runs it
// when the user closes the panel. Two are the same when they are the one
// registered closure.
struct NotchHideAction {
    std::shared_ptr<const std::function<void()>> action;

    static NotchHideAction make(std::function<void()> fn)
    {
        return {std::make_shared<const std::function<void()>>(std::move(fn))};
    }
    void operator()() const
    {
        if (action && *action)
            (*action)();
    }
    bool operator==(const NotchHideAction &o) const { return action == o.action; }
};

// The hide actions of a panel's content, in the order of the views that
// registered them: a later view's list is appended.
struct NotchHideBindingPreference {
    using Value = std::vector<NotchHideAction>;
    static Value defaultValue() { return {}; }
    static void reduce(Value &value, const Value &next) { value.insert(value.end(), next.begin(), next.end()); }
};

} // namespace orvane
