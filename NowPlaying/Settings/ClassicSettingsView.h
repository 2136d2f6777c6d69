#pragma once

#include "NowPlaying/Settings/SettingsControls.h"

class QPushButton;
class QSlider;

namespace orvane {

class DynamicWidthSettingsView;
class ShortcutRecorder;
namespace NowPlaying {
class NotchSettingsView;
}

// The classic panel's options: shape and accent, the expanded view (media
// controls, application shortcut, its keyboard shortcut and, while the
// controls are on, the button chooser), a fixed or dynamic width, and two
// scaling sliders whose "Reset" puts back only height and width. Sections
// without a form of their own: it sits in its host's form. The sliders don't
// correct a stored value outside their range.
class ClassicSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit ClassicSettingsView(QWidget *parent = nullptr);

    BoundPicker *shapePicker() const { return m_shape; }
    BoundPicker *shadowPicker() const { return m_shadow; }
    BoundToggle *showControls() const { return m_controls; }
    BoundToggle *applicationShortcut() const { return m_appShortcut; }
    ShortcutRecorder *expandedRecorder() const { return m_recorder; }
    NowPlaying::NotchSettingsView *buttons() const { return m_buttons; }
    DynamicWidthSettingsView *dynamicWidth() const { return m_width; }
    QSlider *heightSlider() const { return m_height; }
    QSlider *widthSlider() const { return m_maxWidth; }
    QPushButton *resetButton() const { return m_reset; }
    void redraw();

private:
    FormSection *makeExpandedView();
    FormSection *makeScaling();

    BoundPicker *m_shape;
    BoundPicker *m_shadow;
    BoundToggle *m_controls = nullptr;
    BoundToggle *m_appShortcut = nullptr;
    ShortcutRecorder *m_recorder = nullptr;
    NowPlaying::NotchSettingsView *m_buttons = nullptr;
    DynamicWidthSettingsView *m_width = nullptr;
    QSlider *m_height = nullptr;
    QSlider *m_maxWidth = nullptr;
    QPushButton *m_reset = nullptr;
    Subscription m_changes;
};

} // namespace orvane
