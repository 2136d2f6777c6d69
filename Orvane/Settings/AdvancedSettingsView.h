#pragma once

#include "Async/Subscription.h"
#include "Orvane/Settings/EditModeFollower.h"
#include "Orvane/Settings/PageParts.h"
#include "OrvaneCore/HUDModelTypes.h"

#include <QWidget>

#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QToolButton;

namespace orvane {

// The "Show HUD" choices, in menu order, and what each stores.
struct VisibilityChoice {
    const char *title;
    LockscreenMode mode;
};
inline constexpr std::array<VisibilityChoice, 3> visibilityChoices = {{
    {"Always", LockscreenMode::always},
    {"While unlocked", LockscreenMode::automatic},
    {"Never", LockscreenMode::never},
}};
// The HUD shown in edit mode while the pointer is over the inset rows.
std::optional<HUDKind> hoverEditMode(bool hovering);

// The Advanced page: what applies to every bar HUD at once (translucency,
// overshooting, when it shows, the common controls, the swipe direction,
// its inset and the Dock). While the pointer is over the inset and Dock rows
// the volume HUD shows in edit mode, so the inset can be seen.
class AdvancedSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit AdvancedSettingsView(EditModeFollower::SetEditMode setEditMode = {}, QWidget *parent = nullptr);

    QComboBox *showHUD() const { return m_showHUD; }
    QLabel *insetText() const { return m_insetText; }
    QToolButton *insetUp() const { return m_up; }
    QToolButton *insetDown() const { return m_down; }
    QWidget *hoverGroup() const { return m_hoverGroup; }

private:
    QWidget *makeInsetGroup();
    void stepInset(int by);
    void redraw();

    EditModeFollower::SetEditMode m_setEditMode;
    QComboBox *m_showHUD = nullptr;
    QLabel *m_insetText = nullptr;
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
    QWidget *m_hoverGroup = nullptr;
    KeyToggles m_toggles;
    Subscription m_changes;
};

} // namespace orvane
