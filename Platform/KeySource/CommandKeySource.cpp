/*
 * Turns a delivered key command into press and release events for whichever source is attached,
 * and lets a source run on such commands beside another source. The inbox keeps one attachment
 * (source, watch, callback, held keys) under its mutex, and the source's address says whose
 * attachment it is. Starting brings up the other source first and attaches last; after that a
 * delivery calls the callback on the delivering thread.
 */
#include "Platform/KeySource/CommandKeySource.h"

#include <vector>

namespace orvane {

// A tap gives two events, down and then up; a press or a release gives one. For a key already
// held, a press gives {key, true, true} and a release gives {key, false, false}.
KeyInbox::Outcome KeyInbox::deliver(const KeyCommand &command)
{
    using Transition = KeyCommand::Transition;
    std::vector<MediaKeySource::Event> events;
    MediaKeySource::Callback callback;
    {
        std::lock_guard lock(m_mutex);
        if (!m_source)
            return Outcome::nobodyListens;
        if (!m_watch.keys.contains(command.key))
            return Outcome::notWatched;
        // Read before m_held changes below, or a first press would count as a repeat.
        const bool held = m_held.contains(command.key);
        if (command.transition != Transition::release)
            events.push_back({command.key, true, held, command.modifiers});
        if (command.transition != Transition::press)
            events.push_back({command.key, false, false, command.modifiers});
        // A tap ends in a release, so it clears the held mark too, even one left by an earlier
        // press.
        if (command.transition == Transition::press)
            m_held |= command.key;
        else
            m_held = m_held - command.key;
        // The copy lets another thread replace or clear m_callback while the events are being
        // sent.
        callback = m_callback;
    }
    // Outside the lock: the callback may take locks of its own.
    for (const auto &event : events)
        callback(event);
    return Outcome::taken;
}

void KeyInbox::attach(const void *source, const MediaKeyWatch &watch, MediaKeySource::Callback callback)
{
    std::lock_guard lock(m_mutex);
    m_source = source;
    m_watch = watch;
    m_callback = std::move(callback);
    m_held = {};
}

bool KeyInbox::changeWatch(const void *source, const MediaKeyWatch &watch)
{
    std::lock_guard lock(m_mutex);
    if (m_source != source)
        return false;
    m_watch = watch;
    // A held key that leaves the watch is forgotten, so if it is watched again later its next
    // press is a first press and no repeat.
    m_held = m_held & watch.keys;
    return true;
}

// A source that has been replaced does nothing here: if A attached and then B, A's late stop
// leaves B's callback in place.
void KeyInbox::detach(const void *source)
{
    std::lock_guard lock(m_mutex);
    if (m_source != source)
        return;
    m_source = nullptr;
    m_callback = nullptr;
    m_held = {};
}

bool KeyInbox::isAttached(const void *source) const
{
    std::lock_guard lock(m_mutex);
    return m_source == source;
}

CommandKeySource::CommandKeySource(std::shared_ptr<KeyInbox> inbox, std::unique_ptr<MediaKeySource> alongside)
    : m_inbox(std::move(inbox)), m_alongside(std::move(alongside))
{}

CommandKeySource::~CommandKeySource()
{
    stop();
}

bool CommandKeySource::start(const MediaKeyWatch &watch, Callback callback)
{
    // The other source gets its own copy of the callback. When it refuses, the inbox has not been
    // touched and an earlier attachment stays.
    if (m_alongside && !m_alongside->start(watch, callback))
        return false;
    m_inbox->attach(this, watch, std::move(callback));
    return true;
}

bool CommandKeySource::changeWatch(const MediaKeyWatch &watch)
{
    // Asked first, so that a source that is stopped or replaced does not change the watch of the
    // one alongside.
    if (!m_inbox->isAttached(this))
        return false;
    if (m_alongside && !m_alongside->changeWatch(watch))
        return false;
    return m_inbox->changeWatch(this, watch);
}

void CommandKeySource::stop()
{
    if (m_alongside)
        m_alongside->stop();
    m_inbox->detach(this);
}

} // namespace orvane
