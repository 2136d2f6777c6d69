#pragma once

#include "Loggable/Loggable.h"
#include "Platform/KeySource/KeyCommand.h"
#include "Platform/KeySource/MediaKeySource.h"

#include <memory>
#include <mutex>

namespace orvane {

// Where key commands land: the desktop's key bindings run `orvane --key …`,
// which reaches the app over D-Bus and is put here. Lives as long as the
// app; the source the key tap runs attaches to it while it runs. A command
// reaches that source's callback, on the thread that delivers it, when the
// source watches its key; otherwise the key is nobody's and is dropped.
//
// A press of a key that is still held (its binding repeats while the key is
// down) arrives as a repeat; a release of a key that is not held still comes
// through, since its press may have come before the tap restarted.
class KeyInbox {
public:
    enum class Outcome {
        taken,
        notWatched, // a source runs, but it leaves this key to the desktop
        nobodyListens // no source runs (keys are off, or another mode handles them)
    };

    Outcome deliver(const KeyCommand &command);

    // For the source that runs; one at a time, the last one attached wins.
    void attach(const void *source, const MediaKeyWatch &watch, MediaKeySource::Callback callback);
    bool changeWatch(const void *source, const MediaKeyWatch &watch);
    void detach(const void *source);
    bool isAttached(const void *source) const;

private:
    mutable std::mutex m_mutex;
    const void *m_source = nullptr;
    MediaKeyWatch m_watch;
    MediaKeySource::Callback m_callback;
    MediaKey m_held;
};

// The media keys from key commands, and, when one is given, from another
// source alongside (on X11, the key grabs: the keyboard and the commands
// both work). The other source decides whether starting and changing the
// watch succeed; the commands themselves never refuse.
class CommandKeySource final : public MediaKeySource {
public:
    explicit CommandKeySource(std::shared_ptr<KeyInbox> inbox, std::unique_ptr<MediaKeySource> alongside = nullptr);
    ~CommandKeySource() override;

    bool start(const MediaKeyWatch &watch, Callback callback) override;
    bool changeWatch(const MediaKeyWatch &watch) override;
    void stop() override;

private:
    std::shared_ptr<KeyInbox> m_inbox;
    std::unique_ptr<MediaKeySource> m_alongside;
};

} // namespace orvane
