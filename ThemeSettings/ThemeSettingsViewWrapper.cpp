/*
 * Passes the setting's key to the settings kit's generic wrapper with a factory that builds a
 * picker for the binding it is given; the samples are captured by copy, so they outlive this call.
 */
#include "ThemeSettings/ThemeSettingsViewWrapper.h"

#include "OrvaneCore/ThemeSettingsWrapper.h"
#include "ThemeSettings/ThemesSettingsView.h"

namespace orvane {

QWidget *themeSettingsViewWrapper(bool showSettings, bool showToolbar, PreviewSamples samples, QWidget *parent)
{
    return ThemeSettingsWrapper::make<Theme>(
        Keys::theme(), showToolbar,
        [showSettings, samples](Binding<Theme> theme, QWidget *parent) -> QWidget * {
            return new ThemesSettingsView(std::move(theme), showSettings, samples, parent);
        },
        parent);
}

} // namespace orvane
