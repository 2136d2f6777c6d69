#pragma once

#include <functional>

namespace orvane {

// What the status menu, the menu commands and onboarding ask of the app.
namespace AppActions {
void quit();
// Brings up the settings window through the opener its owner registered.
void openSettings();
void setSettingsOpener(std::function<void()> opener);
} // namespace AppActions

} // namespace orvane
