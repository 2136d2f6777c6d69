#pragma once

#include "ThemeSettings/ThemePreview.h"

namespace orvane {

// What the settings window's theme previews make their values from: the
// main clock, a uniform random source, and the symbols of every Apple and
// Beats headphone model, in the models' order.
PreviewSamples themePreviewSamples();

} // namespace orvane
