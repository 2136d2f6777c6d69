#pragma once

#include "Platform/Accessibility/AccessibilityTrust.h"

namespace orvane {

// The answer is whatever the test says.
class FakeAccessibilityTrust final : public AccessibilityTrust {
public:
    explicit FakeAccessibilityTrust(bool trusted = true) : m_trusted(trusted) {}

    bool isTrusted(bool prompt) override;
    Stream<QString> notices() const override { return m_notices.stream(); }
    void reportInterceptFailure() override;

    // Changes the answer and sends the notice, as the desktop would.
    void setTrusted(bool trusted);
    void sendNotice() { m_notices.send(QString::fromLatin1(changeNotice)); }
    int checks() const { return m_checks; }
    int prompts() const { return m_prompts; }
    int interceptFailures() const { return m_failures; }

private:
    bool m_trusted;
    int m_checks = 0, m_prompts = 0, m_failures = 0;
    Channel<QString> m_notices;
};

} // namespace orvane
