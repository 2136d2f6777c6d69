/*
 * Checks that a reported intercept failure turns the trust answer to no until a prompting query
 * restores it, and that an unreachable display gives no trust even when prompting.
 */
#include "Platform/Accessibility/AccessibilityTrust.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(X11InterceptTrust, ARefusedGrabSaysNoUntilTheUserAsksAgain)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X server: DISPLAY is unset";
    X11InterceptTrust trust;
    QStringList notices;
    auto sub = trust.notices().subscribe([&](const QString &n) { notices << n; });
    EXPECT_TRUE(trust.isTrusted(false));
    trust.reportInterceptFailure();
    EXPECT_EQ(notices, QStringList{"com.apple.accessibility.api"});
    EXPECT_FALSE(trust.isTrusted(false));
    EXPECT_TRUE(trust.isTrusted(true));
    EXPECT_TRUE(trust.isTrusted(false));
}

TEST(X11InterceptTrust, NoDisplayMeansNoTrust)
{
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":9999");
    X11InterceptTrust trust;
    const bool trusted = trust.isTrusted(true);
    // Put back before the expectation is checked. A DISPLAY that was unset comes back empty, which
    // the skip in the test above treats the same way.
    qputenv("DISPLAY", display);
    EXPECT_FALSE(trusted);
}
