/*
 * Fills a form section with one picker bound to the stored position, and reads the theme again on
 * each settings change to enable or disable that picker.
 */
#include "NowPlaying/Settings/NowPlayingLayoutSettingsView.h"

namespace orvane {

using NowPlayingSettingsRules::text;

NowPlayingLayoutSettingsView::NowPlayingLayoutSettingsView(QWidget *parent)
    : FormSection(sectionTitle(text("Placement")), parent),
      m_position(
          BoundPicker::make(NowPlayingSettingsRules::placementOptions(), keyBinding(Keys::nowPlayingDisplayPosition())))
{
    setObjectName(QStringLiteral("NowPlayingLayoutSettingsView"));
    m_position->setObjectName(QStringLiteral("positionOnScreen"));
    addRow(labelledRow(text("Position on Screen"), m_position));
    // Sets the starting state; the subscription below covers only later changes.
    redraw();
    m_changes = onSettingsChange(this, [this] { redraw(); });
}

void NowPlayingLayoutSettingsView::redraw()
{
    m_position->setEnabled(!NowPlayingSettingsRules::placementLocked(Keys::nowPlayingTheme().get()));
}

} // namespace orvane
