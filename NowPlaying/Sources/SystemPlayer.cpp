#include "NowPlaying/Sources/SystemPlayer.h"

#include "Async/MainThread.h"
#include "Loggable/Loggable.h"
#include "MediaBridge/HelperService.h"
#include "Platform/PrivateFolder/PrivateFolder.h"
#include "Platform/ServiceConnection/ServiceListener.h"
#include "Platform/ServiceConnection/ServiceStarter.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>

namespace orvane {

namespace {
using ItemValue = std::optional<NowPlayingItem>;
using Decode = std::function<Decoded<ItemValue>(const QByteArray &)>;

// The app's own reading of the helper's messages: one memo per subscriber,
// so an unchanged cover is decoded once. Its messages are decoded one at a
// time, so the memo is never used by two threads at once.
Decode rememberingDecoder()
{
    return [memo = std::make_shared<ArtworkMemo>()](const QByteArray &message) {
        return decodeNowPlayingItem(message, memo.get());
    };
}

// The same track playing in the same app, whatever id the helper gave it.
// A helper just started may send the item before it knows the player's app:
// an unknown app matches.
bool playsTheSame(const NowPlayingItem &fresh, const NowPlayingItem &known)
{
    const auto app = [](const NowPlayingItem &i) { return i.client ? std::optional(i.client->id) : std::nullopt; };
    return fresh.title == known.title && fresh.artist == known.artist && fresh.album == known.album
        && (!fresh.client || app(fresh) == app(known)) && fresh.duration == known.duration;
}

// How long a null that opens a new connection waits for the item: a helper
// just started may not have read its players yet, and on a busy machine
// that takes a few seconds.
constexpr Duration firstNullWait = std::chrono::seconds(5);

// One subscriber's link to the helper: the connection, kept up, and a
// decoder of its own that takes one message at a time, in order.
//
// A new helper process gives the same track another id (its hash seed is
// its own), so after a reconnect the first item is compared by what plays:
// the same track keeps the id the app knows, and a reconnect reveals nothing.
class HelperSubscription : public QObject, public Loggable<HelperSubscription> {
public:
    static QString identifier() { return QStringLiteral("SystemPlayer"); }

    HelperSubscription(const SystemPlayerOptions &options, Stream<ItemValue>::ValueFn yield)
        : m_link(options.socketPath, HelperService::maxMessageSize, options.startHelper, *options.clock, options.backoff),
          m_clock(*options.clock),
          m_decode(options.decode ? options.decode : rememberingDecoder()),
          m_yield(std::move(yield))
    {
        m_decoder.setMaxThreadCount(1);
        connect(&m_link, &ServiceLink::connected, this, [this] {
            m_firstOfConnection = true;
            // One empty message subscribes.
            m_link.send(QByteArray());
        });
        connect(&m_link, &ServiceLink::messageReceived, this, &HelperSubscription::decode);
        connect(&m_link, &ServiceLink::reachableChanged, &HelperLink::shared(), &HelperLink::setReachable);
        m_link.open();
    }
    ~HelperSubscription() override
    {
        m_decoder.clear();
        m_decoder.waitForDone();
    }

private:
    void decode(const QByteArray &message)
    {
        QPointer<HelperSubscription> self(this);
        const Decode decode = m_decode;
        const bool first = std::exchange(m_firstOfConnection, false);
        m_decoder.start([self, decode, message, first] {
            auto decoded = decode(message);
            runOnMain(self, [self, first, item = decoded ? *decoded.value : ItemValue()] {
                if (self)
                    self->deliver(item, first);
            });
        });
    }

    void deliver(ItemValue item, bool firstOfConnection)
    {
        m_heldNull.cancel();
        if (firstOfConnection && m_delivered) {
            m_sameTrack.reset();
            m_matching = true;
        }
        if (m_matching && !item && m_last) {
            m_heldNull = m_clock.schedule(firstNullWait, this, [this] { pass(std::nullopt); });
            return;
        }
        if (m_matching && item) {
            m_matching = false;
            if (m_last && playsTheSame(*item, *m_last))
                m_sameTrack = std::pair(item->id, m_last->id);
        }
        if (item && m_sameTrack && item->id == m_sameTrack->first)
            item->id = m_sameTrack->second;
        pass(item);
    }

    void pass(const ItemValue &item)
    {
        m_matching = false;
        m_delivered = true;
        m_last = item;
        m_yield(item);
    }

    ServiceLink m_link;
    Clock &m_clock;
    bool m_firstOfConnection = false;
    bool m_delivered = false;
    // The first item of a new connection is still to be compared.
    bool m_matching = false;
    ItemValue m_last;
    // The new helper's id of the track that plays on, and the app's.
    std::optional<std::pair<qint64, qint64>> m_sameTrack;
    ScopedTask m_heldNull;
    Decode m_decode;
    Stream<ItemValue>::ValueFn m_yield;
    QThreadPool m_decoder;
};

// The subscribers of one system-player stream and the one link to the helper
// that they share: it opens with the first subscriber and closes when the
// last one leaves. A subscriber that comes while it is open gets the last
// element first, as a connection of its own would have started with the
// helper's current item.
class SharedHelperLink {
public:
    explicit SharedHelperLink(SystemPlayerOptions options) : m_options(std::move(options))
    {
        m_subscribers.setOnSubscribe([this](const QUuid &id) { welcome(id); });
        m_subscribers.setOnTermination([this](const QUuid &) {
            if (m_subscribers.subscriberCount() == 0)
                close();
        });
    }
    ~SharedHelperLink()
    {
        m_subscribers.setOnTermination(nullptr);
        close();
    }

    Stream<ItemValue> stream() const { return m_subscribers.stream(); }

private:
    void welcome(const QUuid &id)
    {
        if (!m_link) {
            m_link = std::make_unique<HelperSubscription>(m_options, [this](const ItemValue &item) {
                m_last = item;
                m_subscribers.send(item);
            });
            return;
        }
        if (m_last)
            m_subscribers.send(id, *m_last);
    }

    void close()
    {
        m_link.reset();
        m_last.reset();
    }

    SystemPlayerOptions m_options;
    Channel<ItemValue> m_subscribers;
    std::unique_ptr<HelperSubscription> m_link;
    // The last element given, once one came.
    std::optional<ItemValue> m_last;
};

SystemPlayerOptions withDefaults(SystemPlayerOptions options)
{
    if (options.socketPath.isEmpty())
        options.socketPath = ServiceListener::socketPath(runtimeFolder(), HelperService::socketName);
    if (!options.startHelper)
        options.startHelper = [] { return ServiceStarter::shared().start(SystemPlayer::helperExecutable); };
    if (!options.clock)
        options.clock = &Clock::main();
    return options;
}
} // namespace

HelperLink &HelperLink::shared()
{
    // Lives until the process ends.
    static auto *link = new HelperLink();
    return *link;
}

void HelperLink::setReachable(bool reachable)
{
    if (m_reachable == reachable)
        return;
    m_reachable = reachable;
    emit reachableChanged(reachable);
}

NowPlayingItemStream SystemPlayer::createStream(SystemPlayerOptions options)
{
    auto shared = std::make_shared<SharedHelperLink>(withDefaults(std::move(options)));
    return NowPlayingItemStream([shared](NowPlayingItemStream::ValueFn onValue, NowPlayingItemStream::FinishFn onFinished) {
        // Each subscription keeps the link, however long the stream lives.
        auto inner = std::make_shared<Subscription>(shared->stream().subscribe(std::move(onValue), std::move(onFinished)));
        return Subscription([shared, inner]() mutable {
            inner->cancel();
            shared.reset();
        });
    });
}

NowPlayingItemStream SystemPlayer::sharedStream()
{
    // Made once; lives until the process ends.
    static const auto *stream = new NowPlayingItemStream(createStream());
    return *stream;
}

} // namespace orvane
