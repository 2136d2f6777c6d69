#pragma once

#include "OrvaneCore/HUDEnvironment.h"
#include "ThemeSettings/ThemePreview.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace orvane {

// The theme picker for one Theme binding: a live preview of every theme in
// picker order, each with its name, the chosen one marked; a click on a
// cell chooses it (a press released outside the cell changes nothing).
// With showSettings the chosen theme's settings page follows and, for every
// theme but the Notch one, the HUD transition picker with a button that
// replays the transition: every preview goes away with it and comes back
// 0.8 s later. Changing the transition builds every preview anew.
class ThemesSettingsView : public QWidget {
    Q_OBJECT
public:
    ThemesSettingsView(Binding<Theme> theme, bool showSettings, PreviewSamples samples, QWidget *parent = nullptr);

    Theme selected() const { return m_selected; }
    // Shows the binding's value again (the host calls it when the setting changed).
    void refresh();
    const std::vector<ThemePreview *> &previews() const { return m_previews; }
    QWidget *cell(Theme theme) const;
    bool showPreview() const { return m_showPreview; }
    void replay();

    QWidget *settingsPage() const { return m_settingsPage; }
    QComboBox *transitionPicker() const { return m_transition; }
    QPushButton *playButton() const { return m_play; }

signals:
    void selectionChanged(Theme theme);

private:
    void buildPreviews();
    void select(Theme theme);
    void showSelection();
    void setShowPreview(bool show);

    Binding<Theme> m_binding;
    Theme m_selected;
    bool m_showSettings;
    PreviewSamples m_samples;
    bool m_showPreview = true;
    QWidget *m_cells = nullptr;
    std::vector<QWidget *> m_cellWidgets;
    std::vector<ThemePreview *> m_previews;
    QVBoxLayout *m_settingsArea = nullptr;
    QWidget *m_settingsPage = nullptr;
    QWidget *m_transitionRow = nullptr;
    QComboBox *m_transition = nullptr;
    QPushButton *m_play = nullptr;
    std::vector<TaskHandle> m_replays;
    Subscription m_transitionChanges;
};

} // namespace orvane
