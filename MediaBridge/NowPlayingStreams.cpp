#include "MediaBridge/MediaRemote.h"

#include <deque>
#include <memory>

namespace orvane {

namespace {
constexpr Duration nilDelay = std::chrono::seconds(1);
constexpr Duration incompleteDelay = std::chrono::milliseconds(500);

using ItemValue = std::optional<NowPlayingItem>;

// The producer behind one subscriber of playingMediaStream(): it takes the
// info-change notifications one at a time, in order, each after the
// queries of the one before have answered.
class PlayingMediaProducer : public std::enable_shared_from_this<PlayingMediaProducer> {
public:
    PlayingMediaProducer(MediaRemote remote, std::function<void(const ItemValue &)> yield)
        : m_remote(remote), m_yield(std::move(yield))
    {}

    void start()
    {
        std::weak_ptr<PlayingMediaProducer> weak = weak_from_this();
        m_notifications = m_remote.framework().nowPlayingInfoDidChange().subscribe([weak](const QVariantMap &userInfo) {
            if (auto self = weak.lock()) {
                self->m_queue.push_back(userInfo);
                self->takeNext();
            }
        });
        m_busy = true;
        // The first element: the current item with its client, as it is.
        m_remote.currentMedia([weak](ItemValue item) {
            auto self = weak.lock();
            if (!self)
                return;
            if (!item) {
                self->m_yield(std::nullopt);
                self->done();
                return;
            }
            self->m_remote.client([weak, item](std::optional<NowPlayingClient> client) mutable {
                if (auto self = weak.lock()) {
                    item->client = std::move(client);
                    self->m_yield(item);
                    self->done();
                }
            });
        });
    }

private:
    struct Timing {
        qint64 id;
        double elapsedTime;
        double duration;
    };

    void done()
    {
        m_busy = false;
        takeNext();
    }

    void takeNext()
    {
        if (m_busy || m_queue.empty())
            return;
        m_busy = true;
        const QVariantMap userInfo = m_queue.front();
        m_queue.pop_front();
        process(userInfo);
    }

    void deliverAfter(Duration delay, ItemValue value)
    {
        std::weak_ptr<PlayingMediaProducer> weak = weak_from_this();
        m_pending = m_remote.clock().schedule(delay, [weak, value] {
            if (auto self = weak.lock())
                self->m_yield(value);
        });
    }

    void process(const QVariantMap &userInfo)
    {
        m_pending.cancel();
        const auto client = MediaRemote::clientIn(userInfo);
        if (!client) {
            deliverAfter(nilDelay, std::nullopt);
            done();
            return;
        }
        std::weak_ptr<PlayingMediaProducer> weak = weak_from_this();
        m_remote.currentMedia([weak, client](ItemValue item) {
            auto self = weak.lock();
            if (!self)
                return;
            if (!item) {
                self->deliverAfter(nilDelay, std::nullopt);
                self->done();
                return;
            }
            item->client = client;
            self->m_remote.metadata([weak, item](std::optional<MediaRemoteContentItem> contentItem) mutable {
                if (auto self = weak.lock()) {
                    self->settle(std::move(*item), contentItem);
                    self->done();
                }
            });
        });
    }

    // Steps after the queries: timing memory, hold-back, delivery.
    void settle(NowPlayingItem item, const std::optional<MediaRemoteContentItem> &contentItem)
    {
        if (!item.duration || !item.elapsedTime) {
            if (m_timing && m_timing->id == item.id) {
                item.elapsedTime = m_timing->elapsedTime;
                item.duration = m_timing->duration;
            }
        } else {
            m_timing = Timing{item.id, *item.elapsedTime, *item.duration};
        }
        if (artworkOnTheWay(item, contentItem))
            return;
        if (item.artwork && item.artworkID && item.elapsedTime)
            m_yield(item);
        else
            deliverAfter(incompleteDelay, item);
    }

    static bool artworkOnTheWay(const NowPlayingItem &item, const std::optional<MediaRemoteContentItem> &contentItem)
    {
        return contentItem && contentItem->metadata && !item.artwork && contentItem->metadata->artworkAvailable
            && !(item.client && item.client->parentId == MediaRemote::artworkExemptBundleIdentifier);
    }

    MediaRemote m_remote;
    std::function<void(const ItemValue &)> m_yield;
    Subscription m_notifications;
    std::deque<QVariantMap> m_queue;
    bool m_busy = false;
    std::optional<Timing> m_timing;
    ScopedTask m_pending;
};
} // namespace

Stream<MediaRemote::PlayState> MediaRemote::isPlayingStream() const
{
    return m_framework->nowPlayingApplicationIsPlayingDidChange().map(&MediaRemote::playStateFrom);
}

Stream<std::optional<NowPlayingItem>> MediaRemote::playingMediaStream() const
{
    const MediaRemote remote = *this;
    return Stream<ItemValue>([remote](Stream<ItemValue>::ValueFn onValue, Stream<ItemValue>::FinishFn) {
               auto producer = std::make_shared<PlayingMediaProducer>(remote, onValue);
               producer->start();
               return Subscription([producer]() mutable { producer.reset(); });
           })
        .filter(&MediaRemote::passesArtworkFilter)
        .removeDuplicates();
}

} // namespace orvane
