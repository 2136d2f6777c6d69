/*
 * Counts the queries and failure reports, and withdraws trust on a failure through setTrusted(),
 * so its notice goes out as well.
 */
#include "Platform/Accessibility/tests/FakeAccessibilityTrust.h"

namespace orvane {

bool FakeAccessibilityTrust::isTrusted(bool prompt)
{
    ++m_checks;
    if (prompt)
        ++m_prompts;
    return m_trusted;
}

void FakeAccessibilityTrust::reportInterceptFailure()
{
    ++m_failures;
    setTrusted(false);
}

void FakeAccessibilityTrust::setTrusted(bool trusted)
{
    m_trusted = trusted;
    // Sent even when the answer stays the same.
    sendNotice();
}

} // namespace orvane
