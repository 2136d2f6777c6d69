#pragma once

#include "NowPlaying/Settings/SettingsControls.h"

namespace orvane {

// The "Placement" section: where on the screen the now-playing HUD stands
// ("nowPlayingDisplayPosition"). The picker is locked while every kind of
// screen uses the notch view, and follows "nowPlayingTheme" at once.
class NowPlayingLayoutSettingsView : public FormSection {
    Q_OBJECT
public:
    explicit NowPlayingLayoutSettingsView(QWidget *parent = nullptr);
    BoundPicker *positionPicker() const { return m_position; }
    void redraw();

private:
    BoundPicker *m_position;
    Subscription m_changes;
};

} // namespace orvane
