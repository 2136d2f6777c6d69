#pragma once

#include <QWidget>

class QLabel;

namespace orvane {

class SettingsTab;

// The display-brightness HUD's page: the shared bar-HUD frame bound to
// "brightnessEnabled" and "brightnessDisplayPosition", and a note that leads
// to the event-mode settings (for monitors only Lunar or BetterDisplay can
// reach).
class BrightnessSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit BrightnessSettingsView(QWidget *parent = nullptr);

    SettingsTab *tab() const { return m_tab; }
    // The note; clicking it opens the event-mode form.
    QLabel *eventModeLink() const { return m_link; }
    static QString eventModeNote();

private:
    SettingsTab *m_tab;
    QLabel *m_link;
};

} // namespace orvane
