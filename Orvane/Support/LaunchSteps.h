#pragma once

#include <functional>

namespace orvane {

// The launch steps whose features live elsewhere: onboarding at the first
// launch, and registering the app to start at login (the "3.0.0"
// migration). Each runs the app's own feature unless a test set a stand-in;
// setting an empty function puts the app's own back.
namespace LaunchSteps {
void setOnboarding(std::function<void()> show);
// Onboarding's window lives above this library: the caller hands in the
// app's own, which runs unless a stand-in is set.
void showOnboarding(const std::function<void()> &appsOwn);

// A failure to register is the registration's own business: the launch
// goes on either way.
void setLoginItemRegistration(std::function<void()> registerApp);
void registerLoginItem();
} // namespace LaunchSteps

} // namespace orvane
