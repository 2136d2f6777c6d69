/*
 * Turns change notifications into a stream of items, with a separate BridgeLoop for each
 * subscriber. start() subscribes and makes the first read; after that each notification is queued
 * as a flag, and next() takes flags in order, yielding none for a stop and starting a read
 * otherwise. busy holds the queue back while a read is out, until its answer is yielded and next()
 * resumes. The end is passed on once the queue is empty and no read is pending.
 */
#include "NowPlaying/Sources/PlayerApp.h"
#include "NowPlaying/Sources/ScriptablePlayerHandlers.h"

#include <deque>
#include <memory>

namespace orvane {

namespace {
using ItemValue = std::optional<NowPlayingItem>;

// False only for a notification that says the player stopped: its "Player
// State" is the text "Stopped", exactly.
bool hasNotStopped(const QVariantMap &userInfo)
{
    const QVariant state = userInfo.value(playerStateKey);
    // A missing state, or one of another type, counts as not stopped and so leads to a read.
    return !(state.metaType().id() == QMetaType::QString && state.toString() == QLatin1String("Stopped"));
}

// One subscriber's loop: the notifications it has not handled yet, and the
// read under way.
struct BridgeLoop : std::enable_shared_from_this<BridgeLoop> {
    ItemReader read;
    Stream<ItemValue>::ValueFn yield;
    Stream<ItemValue>::FinishFn finish;
    std::deque<bool> waiting; // each notification: whether the player has not stopped
    bool busy = false;
    bool ended = false;
    quint64 reads = 0;
    Subscription reading;
    Subscription notifications;

    void start(const Stream<QVariantMap> &changes)
    {
        // The loop stores this subscription, so strong captures would form a cycle and keep it
        // alive.
        std::weak_ptr<BridgeLoop> weak = weak_from_this();
        notifications = changes.subscribe(
            [weak](const QVariantMap &userInfo) {
                if (auto self = weak.lock()) {
                    self->waiting.push_back(hasNotStopped(userInfo));
                    self->next();
                }
            },
            [weak] {
                if (auto self = weak.lock()) {
                    self->ended = true;
                    self->next();
                }
            });
        startRead();
    }

    void next()
    {
        // With stop, play, stop queued, this yields none, starts a read and returns; the last stop
        // waits for the answer.
        while (!busy && !waiting.empty()) {
            const bool playerHasNotStopped = waiting.front();
            waiting.pop_front();
            if (playerHasNotStopped) {
                startRead();
                return;
            }
            yield(std::nullopt);
        }
        // finish is emptied as it is called, so the end is reported at most once.
        if (!busy && ended && finish)
            std::exchange(finish, {})();
    }

    void startRead()
    {
        // Set before the call, since the reader may answer inside read() and clear it again.
        busy = true;
        // An immediate answer runs next(), which may start read 2 before call 1 has returned. Call
        // 1 then sees reads at 2 and doesn't store its own subscription over the newer one.
        const quint64 generation = ++reads;
        std::weak_ptr<BridgeLoop> weak = weak_from_this();
        Subscription pending = read([weak](ItemValue item) {
            auto self = weak.lock();
            if (!self)
                return;
            self->busy = false;
            self->yield(item);
            self->next();
        });
        // An answer given at once has already moved on.
        if (busy && generation == reads)
            reading = std::move(pending);
    }
};
} // namespace

Subscription answerOnNextTurn(Clock &clock, std::function<void()> answer)
{
    TaskHandle task = clock.schedule(Duration::zero(), std::move(answer));
    return Subscription([task]() mutable { task.cancel(); });
}

NowPlayingItemStream scriptingBridgeStream(Stream<QVariantMap> notifications, ItemReader read)
{
    return NowPlayingItemStream(
        [notifications, read](NowPlayingItemStream::ValueFn onValue, NowPlayingItemStream::FinishFn onFinished) {
            auto loop = std::make_shared<BridgeLoop>();
            loop->read = read;
            loop->yield = std::move(onValue);
            loop->finish = std::move(onFinished);
            loop->start(notifications);
            // Holds the only lasting reference to the loop, as the callbacks keep weak ones.
            return Subscription([loop]() mutable {
                loop->notifications.cancel();
                loop->reading.cancel();
                loop.reset();
            });
        });
}

} // namespace orvane
