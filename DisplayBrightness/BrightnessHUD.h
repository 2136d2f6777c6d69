#pragma once

#include "BarHUD/BarHUD.h"
#include "DisplayBrightness/BrightnessModel.h"

#include <optional>

namespace orvane {

// Joins one screen's display-brightness model to the theme's HUD view. A drag
// changes this screen's display through the model (BrightnessModel::dragTo);
// the symbol an outside app names replaces the sun glyph, looked up in the
// symbol catalogue only, so a name from outside never reaches a file path.
// hudValueDisabled keeps its default: brightness is never shown disabled.
class BrightnessHUD : public BarHUDOf<BrightnessModel, std::optional<QString>> {
public:
    BrightnessHUD(DisplayID screenID, bool isNotch, ContentFactory content, BrightnessModel::Services services = {},
                  FocusFilterManager &focusFilter = FocusFilterManager::shared(), QObject *parent = nullptr);

protected:
    std::optional<QString> extras(const BrightnessModel &model) const override { return model.customImage(); }
    void extrasChanged(const std::optional<QString> *previous, const std::optional<QString> &customImage) override;
    void write(HUDState &state, const std::optional<QString> &) const override { state.glyph = m_altImage; }

private:
    std::optional<QIcon> m_altImage; // the published customImage's
};

} // namespace orvane
