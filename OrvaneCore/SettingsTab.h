#pragma once

#include "Async/Subscription.h"
#include "ExternalAppSupport/ExternalSourceSupport.h"
#include "OrvaneCore/Alignment.h"
#include "OrvaneCore/HUDModelTypes.h"
#include "OrvaneCore/SettingsViews.h"

#include <QWidget>

class QCheckBox;
class QComboBox;

namespace orvane {

// What the bar-HUD pages share, as plain rules.
namespace SettingsTabRules {
// The Touch Bar row exists on the volume page while another source than the
// app itself handles volume events, on the brightness page likewise for
// brightness, and never on the keyboard page.
bool showsTouchBarRow(BarHUDKind kind, const ExternalSourceSupport &audioSource,
                      const ExternalSourceSupport &brightnessSource);
// "Hide HUD after 1.30 seconds".
QString hideAfterLabel(double seconds);
// "Enable Volume HUD", "Enable Keyboard Brightness HUD".
QString enableTitle(BarHUDKind kind);
// The duration slider's positions: 0.5 … 5.0 s in steps of 0.1 s.
inline constexpr int durationPositions = 46;
int durationPosition(double seconds);
double durationValue(int position);
} // namespace SettingsTabRules

// The frame of the volume, brightness and keyboard-backlight pages: where the
// HUD sits (its own position, or the one all bar HUDs share while "Sync" is
// on), the Touch Bar option, how long the HUD stays, then the page's own
// controls; and an "Enable … HUD" switch for the window's toolbar. While the
// HUD is off everything but that switch is disabled; while the window says
// so (the Notch theme places the HUD) the placement controls are.
class SettingsTab : public SettingsForm {
    Q_OBJECT
public:
    SettingsTab(BarHUDKind kind, Binding<bool> enabled, Binding<Alignment> displayPosition, QWidget *content,
                QWidget *parent = nullptr);

    BarHUDKind kind() const { return m_kind; }
    void setDisablePositionPicker(bool disable);

    QCheckBox *enableSwitch() const { return m_enable; }
    QCheckBox *syncSwitch() const { return m_sync; }
    QComboBox *positionPicker() const { return m_position; }
    QWidget *placementCaption() const { return m_caption; }
    QWidget *placementSection() const { return m_placement; }
    QCheckBox *touchBarRow() const { return m_touchBar; }
    SettingsSlider *durationSlider() const { return m_duration; }
    // Everything the enable switch turns off.
    QWidget *group() const { return m_group; }

    void redraw();

private:
    FormSection *makePlacement();
    FormSection *makeBehavior();
    void positionChosen(int index);

    BarHUDKind m_kind;
    Binding<bool> m_enabled;
    Binding<Alignment> m_displayPosition;
    bool m_disablePositionPicker = false;
    QWidget *m_group = nullptr;
    FormSection *m_placement = nullptr;
    QWidget *m_caption = nullptr;
    QCheckBox *m_sync = nullptr;
    QComboBox *m_position = nullptr;
    QCheckBox *m_touchBar = nullptr;
    SettingsSlider *m_duration = nullptr;
    QCheckBox *m_enable = nullptr;
    Subscription m_changes;
};

} // namespace orvane
