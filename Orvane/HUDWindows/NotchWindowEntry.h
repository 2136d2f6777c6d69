#pragma once

#include "Async/Clock.h"
#include "Orvane/HUDWindows/HUDView.h"
#include "OrvaneCore/WindowPreferences.h"
#include "ZaverAzo/NotchEnvironment.h"
#include "ZaverAzo/NotchPanel.h"

#include <QPointer>

#include <optional>
#include <vector>

namespace orvane {

class NotchPanelView;

// Content of a notch panel: views that hang below the notch, one under the
// other, in the panel's content area.
class NotchContentNode : public HUDNode {
    Q_OBJECT
public:
    using HUDNode::HUDNode;
    // What the content shows now; empty when nothing.
    virtual QSizeF contentSize() const = 0;
    // contentSize() moves frame by frame on the content's own springs.
    virtual bool sizeIsMoving() const { return false; }
    // Its top-level views, shown or not.
    virtual int childCount() const = 0;

signals:
    void contentChanged();
};

// The panel's view in its HUD window: the panel drawn at the top centre of
// the screen, its content views inside it.
class NotchPanelHUDView final : public HUDView {
    Q_OBJECT
public:
    NotchPanelHUDView(NotchPanel &panel, Clock &clock);

    void setEnvironment(const HUDEnvironment &) override {}
    QRegion visibleShape(bool withShadow) const override;
    QRegion inputShape() const override;
    QRect drawExtent() const override;
    NotchPanelView *panelView() const { return m_panelView; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    NotchPanelView *m_panelView;
};

// The notch area of a HUD window. It measures the camera notch of the first
// screen that has one (again when the desktop's shape changes with
// something else), turns it and the notch settings into the notchSize its
// content reads (the virtual notch, 0 × 12 or 0 × 28, on a screen without
// one), and hosts the notch panel with the content as its expanded content.
// The panel opens while its content asks for the window, and that request
// goes on up to the window; the content's hide actions are the panel's.
// It asks to ignore the screen's margins on both axes.
class NotchWindowEntry final : public HUDNode, public PreferenceHost<WindowVisibilityPreference> {
    Q_OBJECT
public:
    explicit NotchWindowEntry(NotchContentNode *content, QObject *parent = nullptr, Clock &clock = Clock::main());
    ~NotchWindowEntry() override;

    void setEnvironment(const HUDEnvironment &environment) override;
    void place(QWidget *host, const QRect &frame) override;
    PreferenceCollector<WindowVisibilityPreference> &preferences() override { return m_windowVisibility; }

    NotchPanel &panel() const { return *m_panel; }
    NotchPanelHUDView *view() const { return m_view; }
    QSizeF currentNotchSize() const { return m_currentNotchSize; }
    // The notchSize handed down now.
    QSizeF notchSize() const;

private:
    void measure();
    void push();
    void pushContent();
    void layoutContent();

    // Where the content's hide actions are collected; the content's parent.
    class HideActionHost : public QObject, public PreferenceHost<NotchHideBindingPreference> {
    public:
        using QObject::QObject;
        PreferenceCollector<NotchHideBindingPreference> &preferences() override { return actions; }
        PreferenceCollector<NotchHideBindingPreference> actions;
    };

    HideActionHost *m_hideHost;
    NotchContentNode *m_content;
    NotchPanel *m_panel;
    NotchPanelHUDView *m_view;
    HUDEnvironment m_environment;
    bool m_hasEnvironment = false;
    QSizeF m_currentNotchSize{0, 0};
    PreferenceCollector<WindowVisibilityPreference> m_windowVisibility;
    PreferenceReporter<WindowVisibilityPreference> m_windowRequest{this};
    PreferenceReporter<SafeAreaIgnoreAxisPreference> m_ignoreAxis{this};
    // The panel's entries last handed to the content.
    struct PanelEntries {
        bool mouseInside = false;
        std::optional<double> width;
        bool operator==(const PanelEntries &) const = default;
    };
    std::optional<PanelEntries> m_pushedPanel;
    EnvironmentPush m_push;
    std::vector<Subscription> m_subscriptions;
};

} // namespace orvane
