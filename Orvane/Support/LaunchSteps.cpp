/*
 * Runs two launch steps through replaceable functions, each with the app's own behaviour as the
 * fallback when its slot is empty. The slots are function-local statics, made at first use and
 * kept for the rest of the process.
 */
#include "Orvane/Support/LaunchSteps.h"

#include "Platform/LoginItems/LoginItems.h"

namespace orvane::LaunchSteps {

namespace {
std::function<void()> &onboarding()
{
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

void showOnboarding(const std::function<void()> &appsOwn)
{
    // The first pair of parentheses fetches the slot, the second calls the function in it.
    if (onboarding())
        onboarding()();
    else
        appsOwn();
}

void setLoginItemRegistration(std::function<void()> registerApp)
{
    loginItemRegistration() = std::move(registerApp);
}

void registerLoginItem()
{
    if (loginItemRegistration())
        loginItemRegistration()();
    else
        LoginItems::mainApp().registerApp(); // a failure is logged there; the launch goes on
}

} // namespace orvane::LaunchSteps
