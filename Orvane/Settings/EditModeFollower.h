#pragma once

#include "Orvane/Settings/SettingsSection.h"

#include <functional>
#include <optional>

namespace orvane {

// Which HUD shows in edit mode while the settings window is open. It watches
// one value: the selected section while the settings window is the focused
// window, else none; each time that value changes it hands setEditMode the
// HUD the value positions (none for sections without a HUD, and for none).
// Nothing is handed for the value it starts with.
class EditModeFollower {
public:
    using SetEditMode = std::function<void(std::optional<HUDKind>)>;

    EditModeFollower(SettingsSection selection, SetEditMode setEditMode);

    void setFocused(bool focused);
    void setSelection(SettingsSection selection);
    std::optional<SettingsSection> watched() const;

private:
    void update();

    SettingsSection m_selection;
    bool m_focused = false;
    std::optional<SettingsSection> m_watched;
    SetEditMode m_setEditMode;
};

} // namespace orvane
