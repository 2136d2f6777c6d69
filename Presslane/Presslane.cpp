#include "Presslane/Presslane.h"

#include "Async/MainThread.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace orvane {

namespace TapDecoding {

std::optional<MediaKey> systemKey(int keyType)
{
    switch (keyType) {
    case 0: return MediaKey::volumeUp;
    case 1: return MediaKey::volumeDown;
    case 2: return MediaKey::brightnessUp;
    case 3: return MediaKey::brightnessDown;
    case 7: return MediaKey::mute;
    case 16: return MediaKey::playPause;
    case 17: return MediaKey::next;
    case 18: return MediaKey::previous;
    case 19: return MediaKey::fastForward;
    case 20: return MediaKey::rewind;
    case 21: return MediaKey::keyboardBrightnessUp;
    case 22: return MediaKey::keyboardBrightnessDown;
    default: return std::nullopt;
    }
}

std::optional<MediaKey> extendedKey(int keyCode)
{
    switch (keyCode) {
    case 144: return MediaKey::brightnessUp;
    case 145: return MediaKey::brightnessDown;
    case 107: return MediaKey::brightnessDown; // F14
    case 113: return MediaKey::brightnessUp; // F15
    default: return std::nullopt;
    }
}

qint64 dataWord(int keyType, bool pressed, bool repeat)
{
    return (qint64(keyType) << 16) | ((pressed ? 0x0A : 0x0B) << 8) | (repeat ? 1 : 0);
}

KeyEvent decode(qint64 data1)
{
    KeyEvent e;
    e.keycode = qint32((data1 & 0xFFFF0000) >> 16);
    e.keyFlags = qint32(data1 & 0xFFFF);
    e.keyPressed = (data1 & 0xFF00) == 0x0A00;
    e.keyRepeat = data1 & 0x1;
    return e;
}

KeyEvent mediaKeyEvent(int keyType, bool pressed, bool repeat)
{
    return {qint32(keyType), qint32((pressed ? 0x0A00 : 0x0B00) | (repeat ? 1 : 0)), pressed, repeat};
}

KeyEvent extendedKeyEvent(int keyCode, bool pressed)
{
    return {qint32(keyCode), 0, pressed, false};
}

quint64 eventMask(bool extendedKeyboardSupport)
{
    quint64 mask = TapMask::mediaKeys;
    if (extendedKeyboardSupport)
        mask |= TapMask::keyDown | TapMask::keyUp;
    return mask;
}

} // namespace TapDecoding

namespace {

// What the tap thread may read: fixed once started, so no lock is needed,
// but for the keys, which a change of watch swaps while it runs.
struct TapContext {
    PresslaneDelegate *delegate;
    std::weak_ptr<void> delegateLifetime;
    KeyPressMode keyPressMode;
    std::atomic<qint64> keysToWatch{0}; // MediaKey bits
    bool interceptMediaKeys;
    std::atomic<bool> attached{true}; // false once stopped

    // Key events on their way to the main thread, which takes them all at
    // once. Filled on the tap thread, emptied on the main thread.
    struct Waiting {
        KeyEvent event;
        bool extended;
        std::optional<ModifierFlags> modifiers;
    };
    std::mutex waitingLock;
    std::vector<Waiting> waiting;
};

// On the main thread: map again, filter by mode, call the delegate if it is
// still there.
void handOver(const TapContext &ctx, KeyEvent event, bool extended, std::optional<ModifierFlags> modifiers)
{
    const auto key = extended ? TapDecoding::extendedKey(event.keycode) : TapDecoding::systemKey(event.keycode);
    if (!key)
        return;
    if (ctx.keyPressMode == KeyPressMode::keyDown && !event.keyPressed)
        return;
    if (ctx.keyPressMode == KeyPressMode::keyUp && event.keyPressed)
        return;
    if (ctx.delegateLifetime.expired())
        return;
    ctx.delegate->handle(*key, event, modifiers);
}

// On the main thread: everything waiting, in the order it came.
void handOverWaiting(TapContext &ctx)
{
    std::vector<TapContext::Waiting> events;
    {
        std::lock_guard lock(ctx.waitingLock);
        events.swap(ctx.waiting);
    }
    if (ctx.delegateLifetime.expired())
        return;
    ctx.delegate->handingOver();
    for (const auto &e : events)
        handOver(ctx, e.event, e.extended, e.modifiers);
    if (!ctx.delegateLifetime.expired())
        ctx.delegate->handedOverAll();
}

// On the tap thread: the main thread is woken for the first event that
// waits; the ones after it join that hand-over.
void sendToMain(const std::shared_ptr<TapContext> &ctx, KeyEvent event, bool extended, std::optional<ModifierFlags> modifiers)
{
    bool first = false;
    {
        std::lock_guard lock(ctx->waitingLock);
        first = ctx->waiting.empty();
        ctx->waiting.push_back({event, extended, modifiers});
    }
    if (first)
        runOnMain([ctx] { handOverWaiting(*ctx); });
}

std::optional<ModifierFlags> flagsOf(const KeySourceEvent &e)
{
    if (!e.modifierFlags)
        return std::nullopt;
    return ModifierFlags{*e.modifierFlags};
}

// On the key source's thread, for every event of the mask.
TapVerdict tapCallback(const std::weak_ptr<TapContext> &weak, const KeySourceEvent &e)
{
    using Kind = KeySourceEvent::Kind;
    auto ctx = weak.lock();
    if (!ctx)
        return TapVerdict::pass;
    if (e.kind == Kind::disabledByTimeout)
        return TapVerdict::reenable;
    if (e.kind == Kind::disabledByUserInput)
        return TapVerdict::pass;
    if (!ctx->attached)
        return TapVerdict::pass;

    const MediaKey keysToWatch{ctx->keysToWatch};
    if (e.kind == Kind::ordinaryKey) {
        const auto key = TapDecoding::extendedKey(e.code);
        if (!key || !keysToWatch.contains(*key))
            return TapVerdict::pass;
        const KeyEvent event = TapDecoding::extendedKeyEvent(e.code, e.pressed);
        sendToMain(ctx, event, true, flagsOf(e));
        return TapVerdict::swallow;
    }

    // Unreadable flags stand for an event that could not be interpreted.
    if (!e.modifierFlags)
        return TapVerdict::pass;
    const KeyEvent event = TapDecoding::mediaKeyEvent(e.code, e.pressed, e.repeat);
    const auto key = TapDecoding::systemKey(event.keycode);
    if (!key || !keysToWatch.contains(*key) || !ctx->interceptMediaKeys)
        return TapVerdict::pass;
    sendToMain(ctx, event, false, flagsOf(e));
    return TapVerdict::swallow;
}

} // namespace

// Owns the key source and the state its thread reads.
class PresslaneInternals {
public:
    PresslaneInternals(bool extendedKeyboardSupport, KeySource::Factory factory)
        : m_extendedKeyboardSupport(extendedKeyboardSupport), m_factory(std::move(factory))
    {}
    ~PresslaneInternals() { stop(); }

    std::optional<EventTapError> start(std::shared_ptr<TapContext> context, MediaKey keysToWatch)
    {
        m_context = std::move(context);
        m_source = m_factory ? m_factory() : nullptr;
        std::optional<KeySourceFailure> failure = KeySourceFailure::refused;
        if (m_source) {
            std::weak_ptr<TapContext> weak = m_context;
            failure = m_source->start(watchFor(keysToWatch),
                                      [weak](const KeySourceEvent &e) { return tapCallback(weak, e); });
        }
        if (!failure)
            return std::nullopt;
        m_source.reset();
        return tapError(*failure);
    }

    bool isRunning() const { return m_source && m_context && m_context->attached; }

    // The source keeps running and keeps the keys in both sets. While it
    // changes, the tap takes the keys of either, so a key that stays is
    // never let through.
    std::optional<EventTapError> change(MediaKey from, MediaKey to)
    {
        m_context->keysToWatch = (from | to).rawValue;
        const auto failure = m_source->changeWatch(watchFor(to));
        m_context->keysToWatch = (failure ? from : to).rawValue;
        if (!failure)
            return std::nullopt;
        return tapError(*failure);
    }

    void stop()
    {
        if (m_source)
            m_source->stop();
        if (m_context)
            m_context->attached = false;
    }

private:
    KeyWatch watchFor(MediaKey keysToWatch) const
    {
        KeyWatch watch;
        watch.eventMask = TapDecoding::eventMask(m_extendedKeyboardSupport);
        for (int type = 0; type <= 0xFF; ++type)
            if (auto key = TapDecoding::systemKey(type); key && keysToWatch.contains(*key) && m_context->interceptMediaKeys)
                watch.systemKeyTypes.push_back(type);
        if (m_extendedKeyboardSupport)
            for (int code : {107, 113, 144, 145})
                if (keysToWatch.contains(*TapDecoding::extendedKey(code)))
                    watch.extendedKeyCodes.push_back(code);
        return watch;
    }

    static EventTapError tapError(KeySourceFailure failure)
    {
        return failure == KeySourceFailure::refused ? EventTapError::eventTapCreationFailure
                                                    : EventTapError::runLoopSourceCreationFailure;
    }

    const bool m_extendedKeyboardSupport;
    KeySource::Factory m_factory;
    std::unique_ptr<KeySource> m_source;
    std::shared_ptr<TapContext> m_context;
};

Presslane::Presslane(PresslaneDelegate *delegate, KeyPressMode keyPressMode, MediaKey keysToWatch,
                     bool extendedKeyboardSupport, KeySource::Factory sourceFactory)
    : m_delegate(delegate),
      m_delegateLifetime(delegate ? delegate->lifetime() : std::weak_ptr<void>()),
      m_internals(std::make_unique<PresslaneInternals>(extendedKeyboardSupport, std::move(sourceFactory))),
      m_keyPressMode(keyPressMode),
      m_keysToWatch(keysToWatch)
{}

Presslane::~Presslane() = default;

void Presslane::start()
{
    m_interceptMediaKeys = true;
    auto context = std::make_shared<TapContext>();
    context->delegate = m_delegate;
    context->delegateLifetime = m_delegateLifetime;
    context->keyPressMode = m_keyPressMode;
    context->keysToWatch = m_keysToWatch.rawValue;
    context->interceptMediaKeys = m_interceptMediaKeys;
    if (auto error = m_internals->start(std::move(context), m_keysToWatch))
        reportFailure(*error);
}

void Presslane::changeKeysToWatch(MediaKey keys)
{
    const MediaKey before = std::exchange(m_keysToWatch, keys);
    if (keys == before || !m_internals->isRunning())
        return;
    if (auto error = m_internals->change(before, keys)) {
        m_keysToWatch = before;
        reportFailure(*error);
    }
}

bool Presslane::isRunning() const
{
    return m_internals->isRunning();
}

void Presslane::reportFailure(EventTapError error)
{
    std::printf("%s\n", qPrintable(description(error)));
    std::fflush(stdout);
    // The client hears of it too, so a tap that takes nothing is not silent.
    if (m_delegate && !m_delegateLifetime.expired())
        m_delegate->tapDidFail(error);
}

void Presslane::stop()
{
    m_internals->stop();
}

} // namespace orvane
