#include "Presslane/Presslane.h"

#include "Async/MainThread.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace orvane {

namespace {

// What the source's thread may read: fixed once started, so no lock is
// needed, but for the keys, which a change of watch swaps while it runs.
struct TapContext {
    PresslaneDelegate *delegate;
    std::weak_ptr<void> delegateLifetime;
    KeyPressMode keyPressMode;
    std::atomic<qint64> keysToWatch{0}; // MediaKey bits
    std::atomic<bool> attached{true}; // false once stopped

    // Key events on their way to the main thread, which takes them all at
    // once. Filled on the source's thread, emptied on the main thread.
    std::mutex waitingLock;
    std::vector<MediaKeySource::Event> waiting;
};

// On the main thread: filter by mode, call the delegate if it is still there.
void handOver(const TapContext &ctx, const MediaKeySource::Event &event)
{
    if (ctx.keyPressMode == KeyPressMode::keyDown && !event.pressed)
        return;
    if (ctx.keyPressMode == KeyPressMode::keyUp && event.pressed)
        return;
    if (ctx.delegateLifetime.expired())
        return;
    ctx.delegate->handle(event);
}

// On the main thread: everything waiting, in the order it came.
void handOverWaiting(TapContext &ctx)
{
    std::vector<MediaKeySource::Event> events;
    {
        std::lock_guard lock(ctx.waitingLock);
        events.swap(ctx.waiting);
    }
    if (ctx.delegateLifetime.expired())
        return;
    ctx.delegate->handingOver();
    for (const auto &e : events)
        handOver(ctx, e);
    if (!ctx.delegateLifetime.expired())
        ctx.delegate->handedOverAll();
}

// On the source's thread, for every watched key: the main thread is woken
// for the first event that waits; the ones after it join that hand-over.
void sendToMain(const std::weak_ptr<TapContext> &weak, const MediaKeySource::Event &event)
{
    auto ctx = weak.lock();
    if (!ctx || !ctx->attached || !MediaKey{ctx->keysToWatch}.contains(event.key))
        return;
    bool first = false;
    {
        std::lock_guard lock(ctx->waitingLock);
        first = ctx->waiting.empty();
        ctx->waiting.push_back(event);
    }
    if (first)
        runOnMain([ctx] { handOverWaiting(*ctx); });
}

} // namespace

// Owns the key source and the state its thread reads.
class PresslaneInternals {
public:
    PresslaneInternals(bool extendedKeyboardSupport, MediaKeySource::Factory factory)
        : m_extendedKeyboardSupport(extendedKeyboardSupport), m_factory(std::move(factory))
    {}
    ~PresslaneInternals() { stop(); }

    bool start(std::shared_ptr<TapContext> context, MediaKey keysToWatch)
    {
        m_context = std::move(context);
        m_source = m_factory ? m_factory() : nullptr;
        std::weak_ptr<TapContext> weak = m_context;
        if (m_source
            && m_source->start(watchFor(keysToWatch), [weak](const MediaKeySource::Event &e) { sendToMain(weak, e); }))
            return true;
        m_source.reset();
        return false;
    }

    bool isRunning() const { return m_source && m_context && m_context->attached; }

    // The source keeps running and keeps the keys in both sets. While it
    // changes, the tap takes the keys of either, so a key that stays is
    // never let through.
    bool change(MediaKey from, MediaKey to)
    {
        m_context->keysToWatch = (from | to).rawValue;
        const bool changed = m_source->changeWatch(watchFor(to));
        m_context->keysToWatch = (changed ? to : from).rawValue;
        return changed;
    }

    void stop()
    {
        if (m_source)
            m_source->stop();
        if (m_context)
            m_context->attached = false;
    }

private:
    MediaKeyWatch watchFor(MediaKey keysToWatch) const { return {keysToWatch, m_extendedKeyboardSupport}; }

    const bool m_extendedKeyboardSupport;
    MediaKeySource::Factory m_factory;
    std::unique_ptr<MediaKeySource> m_source;
    std::shared_ptr<TapContext> m_context;
};

Presslane::Presslane(PresslaneDelegate *delegate, KeyPressMode keyPressMode, MediaKey keysToWatch,
                     bool extendedKeyboardSupport, MediaKeySource::Factory sourceFactory)
    : m_delegate(delegate),
      m_delegateLifetime(delegate ? delegate->lifetime() : std::weak_ptr<void>()),
      m_internals(std::make_unique<PresslaneInternals>(extendedKeyboardSupport, std::move(sourceFactory))),
      m_keyPressMode(keyPressMode),
      m_keysToWatch(keysToWatch)
{}

Presslane::~Presslane() = default;

void Presslane::start()
{
    auto context = std::make_shared<TapContext>();
    context->delegate = m_delegate;
    context->delegateLifetime = m_delegateLifetime;
    context->keyPressMode = m_keyPressMode;
    context->keysToWatch = m_keysToWatch.rawValue;
    if (!m_internals->start(std::move(context), m_keysToWatch))
        reportFailure();
}

void Presslane::changeKeysToWatch(MediaKey keys)
{
    const MediaKey before = std::exchange(m_keysToWatch, keys);
    if (keys == before || !m_internals->isRunning())
        return;
    if (!m_internals->change(before, keys)) {
        m_keysToWatch = before;
        reportFailure();
    }
}

bool Presslane::isRunning() const
{
    return m_internals->isRunning();
}

QString Presslane::failureText()
{
    return QStringLiteral("Event tap creation failed: is your application sandboxed?");
}

void Presslane::reportFailure()
{
    std::printf("%s\n", qPrintable(failureText()));
    std::fflush(stdout);
    // The client hears of it too, so a tap that takes nothing is not silent.
    if (m_delegate && !m_delegateLifetime.expired())
        m_delegate->tapDidFail();
}

void Presslane::stop()
{
    m_internals->stop();
}

} // namespace orvane
