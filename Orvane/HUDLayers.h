#pragma once

#include "Orvane/HUDComponents.h"
#include "Orvane/HUDView.h"
#include "OrvaneCore/WindowPreferences.h"

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class SingleHUDView;

// One bar HUD of a screen's plain layers: its container, the safe-area inset
// manager around it and its single HUD. It draws nothing. On every change of
// the window's entries, the container's or the margins, it composes the
// HUD's environment once (the container's entries over the window's, the
// margins as the HUD and the "ignoreDock" setting adjust them, then the
// content transform) and hands it to the single HUD. When only the
// container's HUD state changed (a key press), it hands on that state alone.
class BarHUDLayer : public HUDNode, public PreferenceHost<SafeAreaIgnoreAxisPreference> {
    Q_OBJECT
public:
    using Transform = std::function<void(HUDState &)>;

    BarHUDLayer(std::unique_ptr<BarHUDContainer> container, SingleHUDView *content, QObject *parent = nullptr);
    ~BarHUDLayer() override;

    void setEnvironment(const HUDEnvironment &environment) override;
    void place(QWidget *host, const QRect &frame) override;
    PreferenceCollector<SafeAreaIgnoreAxisPreference> &preferences() override { return m_insets.contentPreferences(); }
    const SafeAreaInsetManager &manager() const { return m_insets; }

    // Applied to what the container gives, before the content sees it.
    void setContentTransform(Transform transform);
    // Hands the content its environment again (a setting the transform
    // reads changed).
    void refresh() { push(); }

    BarHUDContainer &container() const { return *m_container; }
    SingleHUDView *content() const { return m_content; }

private:
    // whole: the environment, not only the HUD state.
    void push(bool whole = true);

    std::unique_ptr<BarHUDContainer> m_container;
    SingleHUDView *m_content;
    SafeAreaInsetManager m_insets;
    Transform m_transform;
    bool m_hasParent = false;
    bool m_pushWhole = false;
    EnvironmentPush m_push;
    Subscription m_ignoreDock;
};

} // namespace orvane
