#pragma once

#include "Platform/Screens/ScreenProvider.h"

namespace orvane {

// Screens a test lays out. The first screen is the primary one.
class FakeScreenProvider final : public ScreenProvider {
public:
    QList<ScreenInfo> screens() const override { return m_screens; }
    std::optional<ScreenInfo> mainScreen() const override;
    QPointF mouseLocation() const override { return m_mouse; }
    bool isBuiltin(DisplayID display) const override;
    Stream<DisplayReconfiguration> reconfigurations() const override { return m_changes.stream(); }

    // A screen of the given frame; its visible frame is the same.
    static ScreenInfo makeScreen(DisplayID id, QRectF frame, bool builtIn = false);

    void setScreens(QList<ScreenInfo> screens) { m_screens = std::move(screens); }
    // The main screen by id; none makes it absent.
    void setMain(std::optional<DisplayID> id) { m_main = id; }
    void setMouse(QPointF p) { m_mouse = p; }
    void sendChange(DisplayReconfiguration change) { m_changes.send(change); }

private:
    QList<ScreenInfo> m_screens;
    std::optional<DisplayID> m_main;
    QPointF m_mouse;
    Channel<DisplayReconfiguration> m_changes;
};

} // namespace orvane
