/*
 * Lets tests play the shortcut service without an X server: a press or release goes into the same
 * per-name channel that listeners subscribe to.
 */
#pragma once

#include "Platform/Shortcuts/ShortcutService.h"

#include <QString>

#include <map>
#include <memory>

namespace orvane {

// Shortcuts a test presses by name, with a key repeat of its choosing.
class FakeShortcutService final : public ShortcutService {
public:
    Stream<ShortcutEvent> events(const QString &name) override { return channel(name).stream(); }
    KeyRepeat keyRepeat() const override { return m_repeat; }

    void press(const QString &name) { channel(name).send(ShortcutEvent::keyDown); }
    void release(const QString &name) { channel(name).send(ShortcutEvent::keyUp); }
    void setKeyRepeat(KeyRepeat repeat) { m_repeat = repeat; }
    int listeners(const QString &name) { return channel(name).subscriberCount(); }

private:
    Channel<ShortcutEvent> &channel(const QString &name)
    {
        // operator[] leaves a null pointer for a new name, so whichever comes first, a listener or
        // a press, makes the channel. Later calls find the same one.
        auto &slot = m_channels[name];
        if (!slot)
            slot = std::make_unique<Channel<ShortcutEvent>>();
        return *slot;
    }

    std::map<QString, std::unique_ptr<Channel<ShortcutEvent>>> m_channels;
    KeyRepeat m_repeat{std::chrono::milliseconds(500), std::chrono::milliseconds(30)};
};

} // namespace orvane
