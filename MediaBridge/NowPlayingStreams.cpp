#include "MediaBridge/NowPlayingStreams.h"

#include <cmath>
#include <memory>

namespace orvane {

namespace {
constexpr Duration nilDelay = std::chrono::seconds(1);
constexpr Duration incompleteDelay = std::chrono::milliseconds(500);

using ItemValue = std::optional<NowPlayingItem>;
using PlayerValue = std::optional<MprisPlayerState>;

// A change of play state starts the position's clock anew: what played
// until now is added, and the time is now. Else a resume would be measured
// from the old time and jump ahead by the whole pause.
void carryTiming(NowPlayingItem &item, bool isPlaying)
{
    if (!item.elapsedTime || item.isPlaying == isPlaying)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (item.isPlaying && item.timestamp) {
        const double rate = item.playbackSpeed && *item.playbackSpeed > 0 ? *item.playbackSpeed : 1.0;
        const double played = double(item.timestamp->msecsTo(now)) / 1000.0 * rate;
        if (std::isfinite(played) && played > 0)
            *item.elapsedTime += played;
    }
    item.timestamp = now;
}

bool artworkOnTheWay(const MprisPlayerState &player, const NowPlayingItem &item)
{
    return player.artworkLoading && !item.artwork && !(item.client && item.client->parentId == artworkExemptParent);
}

// The producer behind one subscriber of nowPlayingItems().
class ItemsProducer : public std::enable_shared_from_this<ItemsProducer> {
public:
    ItemsProducer(Clock &clock, Stream<ItemValue>::ValueFn yield) : m_clock(clock), m_yield(std::move(yield)) {}

    void start(const Stream<PlayerValue> &players)
    {
        std::weak_ptr<ItemsProducer> weak = weak_from_this();
        m_players = players.subscribe([weak](const PlayerValue &player) {
            if (auto self = weak.lock())
                self->take(player);
        });
    }

private:
    struct Timing {
        qint64 id;
        double elapsedTime;
        double duration;
    };
    // Which player plays and whether it plays, as last announced.
    struct PlayState {
        std::optional<QString> player;
        bool isPlaying = false;
        bool operator==(const PlayState &) const = default;
    };

    static PlayState playStateOf(const PlayerValue &player)
    {
        return player ? PlayState{player->busName, player->isPlaying()} : PlayState{};
    }

    void take(const PlayerValue &player)
    {
        const PlayState playState = playStateOf(player);
        if (!m_started) {
            m_started = true;
            m_playState = playState;
            pass(player ? std::optional(NowPlayingItem::fromPlayer(*player)) : std::nullopt);
            return;
        }
        if (playState != m_playState) {
            m_playState = playState;
            announcePlayState(player, playState.isPlaying);
        }
        settle(player);
    }

    void announcePlayState(const PlayerValue &player, bool isPlaying)
    {
        if (m_lastSent) {
            carryTiming(*m_lastSent, isPlaying);
            m_lastSent->isPlaying = isPlaying;
            m_yield(m_lastSent);
            return;
        }
        // Nothing went out yet (or nothing plays): the state's own item,
        // which is not kept as the last one.
        ItemValue item = player ? std::optional(NowPlayingItem::fromPlayer(*player)) : std::nullopt;
        if (item) {
            carryTiming(*item, isPlaying);
            item->isPlaying = isPlaying;
        }
        m_yield(item);
    }

    void settle(const PlayerValue &player)
    {
        m_pending.cancel();
        if (!player) {
            passAfter(nilDelay, std::nullopt);
            return;
        }
        NowPlayingItem item = NowPlayingItem::fromPlayer(*player);
        if (!item.duration || !item.elapsedTime) {
            if (m_timing && m_timing->id == item.id) {
                item.elapsedTime = m_timing->elapsedTime;
                item.duration = m_timing->duration;
            }
        } else {
            m_timing = Timing{item.id, *item.elapsedTime, *item.duration};
        }
        if (artworkOnTheWay(*player, item))
            return;
        if (item.artwork && item.artworkID && item.elapsedTime)
            pass(item);
        else
            passAfter(incompleteDelay, item);
    }

    void passAfter(Duration delay, ItemValue item)
    {
        std::weak_ptr<ItemsProducer> weak = weak_from_this();
        m_pending = m_clock.schedule(delay, [weak, item] {
            if (auto self = weak.lock())
                self->pass(item);
        });
    }

    // Through the artwork rule and the removal of repeats.
    void pass(const ItemValue &item)
    {
        if (!passesArtworkFilter(item) || (m_passed && *m_passed == item))
            return;
        m_passed = item;
        m_lastSent = item;
        m_yield(item);
    }

    Clock &m_clock;
    Stream<ItemValue>::ValueFn m_yield;
    Subscription m_players;
    bool m_started = false;
    PlayState m_playState;
    std::optional<Timing> m_timing;
    // The last item through the rules, for the removal of repeats.
    std::optional<ItemValue> m_passed;
    // The last item the subscriber got, the play state's ones included.
    ItemValue m_lastSent;
    ScopedTask m_pending;
};
} // namespace

bool passesArtworkFilter(const std::optional<NowPlayingItem> &item)
{
    if (!item || bool(item->artwork) == item->artworkID.has_value())
        return true;
    return item->client && item->client->parentId == artworkExemptParent;
}

Stream<std::optional<NowPlayingItem>> nowPlayingItems(Stream<std::optional<MprisPlayerState>> players, Clock &clock)
{
    return Stream<ItemValue>([players, &clock](Stream<ItemValue>::ValueFn onValue, Stream<ItemValue>::FinishFn) {
        auto producer = std::make_shared<ItemsProducer>(clock, std::move(onValue));
        producer->start(players);
        return Subscription([producer]() mutable { producer.reset(); });
    });
}

} // namespace orvane
