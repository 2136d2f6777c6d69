/*
 * Connects a brightness model to the shared bar HUD. The base class is handed the HUD kind, the
 * position setting, the focus-filter flag and the drag action; extrasChanged() turns the model's
 * symbol name into an icon, which write() then copies into the HUD state.
 */
#include "DisplayBrightness/BrightnessHUD.h"

#include "DisplayBrightness/BrightnessSettings.h"
#include "Platform/Symbols/SymbolCatalogue.h"

namespace orvane {

BrightnessHUD::BrightnessHUD(DisplayID screenID, bool isNotch, ContentFactory content,
                             BrightnessModel::Services services, FocusFilterManager &focusFilter, QObject *parent)
    : BarHUDOf(screenID, isNotch, std::move(services), focusFilter,
               {BarHUDKind::brightness, Keys::brightnessDisplayPosition(), &FocusFilterManager::showBrightness,
                [](BrightnessModel &model, float level) { model.dragTo(level); }},
               parent)
{
    makeContent(content);
}

void BrightnessHUD::extrasChanged(const std::optional<QString> *, const std::optional<QString> &customImage)
{
    // Cleared first, so an absent name or one without an icon can't leave the previous icon
    // showing.
    m_altImage.reset();
    // The catalogue's table only: a name nobody draws shows the sun.
    if (customImage)
        if (const QIcon icon = SymbolCatalogue::shared().image(*customImage); !icon.isNull())
            m_altImage = icon;
}

} // namespace orvane
