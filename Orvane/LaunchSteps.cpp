/*
 * Holds two replaceable callbacks, for onboarding and for login-item registration, and runs each
 * on request; while one is unset, its request does nothing.
 */
#include "Orvane/LaunchSteps.h"

namespace orvane::LaunchSteps {

namespace {
std::function<void()> &onboarding()
{
    // Created on first use, so it is ready even for a caller running during static initialization.
    static std::function<void()> show;
    return show;
}

std::function<void()> &loginItemRegistration()
{
    static std::function<void()> registerApp;
    return registerApp;
}
} // namespace

void setOnboarding(std::function<void()> show)
{
    onboarding() = std::move(show);
}

void showOnboarding()
{
    if (onboarding())
        onboarding()();
}

void setLoginItemRegistration(std::function<void()> registerApp)
{
    loginItemRegistration() = std::move(registerApp);
}

void registerLoginItem()
{
    if (loginItemRegistration())
        loginItemRegistration()();
}

} // namespace orvane::LaunchSteps
