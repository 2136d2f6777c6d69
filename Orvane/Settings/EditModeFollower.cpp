/*
 * Combines window focus and the selected section into one optional value, and calls the edit-mode
 * handler when that value changes.
 */
#include "Orvane/Settings/EditModeFollower.h"

namespace orvane {

EditModeFollower::EditModeFollower(SettingsSection selection, SetEditMode setEditMode)
    : m_selection(selection), m_setEditMode(std::move(setEditMode))
{}

void EditModeFollower::setFocused(bool focused)
{
    m_focused = focused;
    update();
}

void EditModeFollower::setSelection(SettingsSection selection)
{
    m_selection = selection;
    update();
}

std::optional<SettingsSection> EditModeFollower::watched() const
{
    return m_focused ? std::optional(m_selection) : std::nullopt;
}

void EditModeFollower::update()
{
    const auto value = watched();
    // Focusing an already focused window, or choosing another section while unfocused, leaves the
    // value equal and causes no call.
    if (value == m_watched)
        return;
    m_watched = value;
    if (m_setEditMode)
        m_setEditMode(value ? editedHUD(*value) : std::nullopt);
}

} // namespace orvane
