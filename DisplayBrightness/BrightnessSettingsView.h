#pragma once

#include "Async/Subscription.h"
#include "Platform/ScreenBrightness/ScreenBrightness.h"

#include <QWidget>

class QLabel;

namespace orvane {

class SettingsTab;

// The display-brightness HUD's page: the shared bar-HUD frame bound to
// "brightnessEnabled" and "brightnessDisplayPosition", and a note that leads
// to the event-mode settings (for monitors only Lunar or BetterDisplay can
// reach). While no display's brightness can change it says why and what to
// do about it, following the brightness layer.
class BrightnessSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit BrightnessSettingsView(QWidget *parent = nullptr, ScreenBrightness &brightness = ScreenBrightness::shared(),
                                    ScreenProvider &screens = ScreenProvider::current());

    SettingsTab *tab() const { return m_tab; }
    // The note; clicking it opens the event-mode form.
    QLabel *eventModeLink() const { return m_link; }
    static QString eventModeNote();
    // Why nothing can change, with the fixes; shown while no display can.
    QLabel *unavailableNote() const { return m_unavailable; }
    static QString unavailableText(const QList<BrightnessObstacle> &obstacles);

private:
    void refreshAvailability();

    ScreenBrightness &m_brightness;
    ScreenProvider &m_screens;
    SettingsTab *m_tab;
    QLabel *m_link;
    QLabel *m_unavailable;
    Subscription m_reach;
    Subscription m_reconfigurations;
};

} // namespace orvane
