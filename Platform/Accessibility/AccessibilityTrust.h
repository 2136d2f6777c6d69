#pragma once

#include "Async/Stream.h"

#include <QString>

#include <memory>

namespace orvane {

// Whether this process may take keys from the desktop. On X11 that is
// whether its key grabs work: a display must be there, and no grab may have
// been refused since the user last asked to try again.
class AccessibilityTrust {
public:
    // The notice sent whenever the answer may have changed.
    static constexpr const char *changeNotice = "com.apple.accessibility.api";

    virtual ~AccessibilityTrust() = default;

    // prompt: the user asks for the permission now; on X11 this forgets an
    // earlier refusal, so the next tap tries again.
    virtual bool isTrusted(bool prompt) = 0;
    // One notice name per change, on the main thread.
    virtual Stream<QString> notices() const = 0;
    // A key grab was refused: the answer is now no.
    virtual void reportInterceptFailure() = 0;

    // The desktop's own.
    static AccessibilityTrust &system();
};

// X11: a display can be reached and no grab was refused. In a Wayland
// session without one, yes (the keys come as commands) until a refusal.
class X11InterceptTrust final : public AccessibilityTrust {
public:
    bool isTrusted(bool prompt) override;
    Stream<QString> notices() const override { return m_notices.stream(); }
    void reportInterceptFailure() override;

private:
    bool m_refused = false;
    Channel<QString> m_notices;
};

} // namespace orvane
