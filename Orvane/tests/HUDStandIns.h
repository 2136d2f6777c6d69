#pragma once

// Small stand-ins for what the value sources and the themes give the HUD
// windows: a bar-HUD container over a model that is visible or not, and a
// theme view of a fixed size that remembers what it was told.

#include "Orvane/HUDWindows/HUDComponents.h"
#include "Orvane/HUDWindows/HUDLayers.h"

#include <QPainter>

#include <algorithm>
#include <map>
#include <vector>

namespace orvane::test {

inline HUDKind hudKindOf(BarHUDKind kind)
{
    switch (kind) {
    case BarHUDKind::volume: return HUDKind::volume;
    case BarHUDKind::brightness: return HUDKind::brightness;
    case BarHUDKind::keyboardBrightness: return HUDKind::keyboardBrightness;
    }
    return HUDKind::volume;
}

class StandInContainer : public BarHUDContainer {
public:
    StandInContainer(BarHUDKind kind, DisplayID screenID) : kind(kind), screenID(screenID) {}

    void setParentEnvironment(const HUDEnvironment &parent) override { m_parent = parent; }
    HUDEnvironment environment() const override
    {
        const HUDEnvironment &parent = m_parent;
        HUDEnvironment env = parent;
        env.hudValue = value;
        env.overshoot = overshoot;
        env.hudKind = kind;
        env.hudIsVisible = visible;
        auto *self = const_cast<StandInContainer *>(this);
        env.hudIsVisibleBinding = {[self] { return self->visible; }, [self](const bool &v) { self->setVisible(v); }};
        env.editMode = parent.editModeKind == hudKindOf(kind);
        env.displayAlignment = position;
        env.focusVisibility = focusVisibility;
        return env;
    }

    // What the model does on a key press, and when its timer ends.
    void setVisible(bool v)
    {
        visible = v;
        notifyChange();
    }
    void set(std::function<void(StandInContainer &)> change)
    {
        change(*this);
        notifyChange();
    }

    const BarHUDKind kind;
    const DisplayID screenID;
    bool visible = false;
    float value = 0.5f;
    bool overshoot = false;
    bool focusVisibility = true;
    Alignment position = Alignment::bottom();

private:
    HUDEnvironment m_parent;
};

class StandInThemeView : public HUDView {
public:
    explicit StandInThemeView(Theme theme, QSize size = {200, 40}) : theme(theme), m_size(size) {}

    void setEnvironment(const HUDEnvironment &environment) override
    {
        last = environment;
        ++received;
        update();
    }
    QSize sizeHint() const override { return m_size; }
    // As a theme does when it shrinks or grows.
    void setHUDSize(QSize size)
    {
        m_size = size;
        updateGeometry();
    }

    const Theme theme;
    HUDEnvironment last;
    int received = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!last.showWindow)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(30, 30, 30, 220));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(0, 0, width() * last.hudValue, height()), height() / 2.0, height() / 2.0);
    }

private:
    QSize m_size;
};

// Components that exist for the themes in `themes`; every container they
// make is remembered by screen and kind.
class StandInComponents : public HUDComponents {
public:
    std::unique_ptr<BarHUDContainer> makeContainer(BarHUDKind kind, DisplayID screenID, bool) override
    {
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
            return nullptr;
        auto container = std::make_unique<StandInContainer>(kind, screenID);
        containers[{screenID, kind}] = container.get();
        ++made;
        return container;
    }
    HUDView *makeThemeView(Theme theme) override
    {
        if (std::find(themes.begin(), themes.end(), theme) == themes.end())
            return nullptr;
        auto *view = new StandInThemeView(theme);
        views.push_back(view);
        return view;
    }

    // No now-playing view: its model would talk to the desktop.
    NowPlayingContentView *makeNowPlayingView(NowPlayingTheme, DisplayID) override { return nullptr; }

    StandInContainer *container(DisplayID screen, BarHUDKind kind = BarHUDKind::volume) const
    {
        auto it = containers.find({screen, kind});
        return it == containers.end() ? nullptr : it->second;
    }

    std::vector<Theme> themes = {Theme::ios, Theme::classic};
    // The value sources that have containers.
    std::vector<BarHUDKind> kinds = {BarHUDKind::volume};
    std::map<std::pair<DisplayID, BarHUDKind>, StandInContainer *> containers;
    std::vector<QPointer<HUDView>> views;
    int made = 0;
};

// A screen's content with any bar HUDs a test asks for, each a bar HUD layer
// as the plain layers hold them.
class StandInScreenContent : public HUDNode {
public:
    void addLayer(HUDNode *layer)
    {
        layer->setParent(this);
        layer->place(host(), frame());
        m_layers.push_back(layer);
        if (m_environment)
            layer->setEnvironment(*m_environment);
    }
    void setEnvironment(const HUDEnvironment &environment) override
    {
        m_environment = environment;
        for (auto *layer : m_layers)
            layer->setEnvironment(environment);
    }
    void place(QWidget *host, const QRect &frame) override
    {
        HUDNode::place(host, frame);
        for (auto *layer : m_layers)
            layer->place(host, frame);
    }

private:
    std::vector<HUDNode *> m_layers;
    std::optional<HUDEnvironment> m_environment;
};

} // namespace orvane::test
