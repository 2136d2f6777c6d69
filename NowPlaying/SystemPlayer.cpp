#include "NowPlaying/SystemPlayer.h"

#include "Async/MainThread.h"
#include "Loggable/Loggable.h"
#include "MediaBridge/XPCService.h"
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

// One subscriber's link to the helper: the connection, kept up, and a
// decoder of its own that takes one message at a time, in order.
class HelperSubscription : public QObject, public Loggable<HelperSubscription> {
public:
    static QString identifier() { return QStringLiteral("SystemPlayer"); }

    HelperSubscription(const SystemPlayerOptions &options, Stream<ItemValue>::ValueFn yield)
        : m_link(options.socketPath, XPCService::maxMessageSize, options.startHelper, *options.clock, options.backoff),
          m_decode(options.decode ? options.decode : rememberingDecoder()),
          m_yield(std::move(yield))
    {
        m_decoder.setMaxThreadCount(1);
        connect(&m_link, &ServiceLink::connected, this, [this] {
            // One empty message subscribes.
            m_link.send(QByteArray());
        });
        connect(&m_link, &ServiceLink::messageReceived, this, &HelperSubscription::decode);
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
        m_decoder.start([self, decode, message] {
            auto decoded = decode(message);
            runOnMain(self, [self, item = decoded ? *decoded.value : ItemValue()] {
                if (self)
                    self->m_yield(item);
            });
        });
    }

    ServiceLink m_link;
    Decode m_decode;
    Stream<ItemValue>::ValueFn m_yield;
    QThreadPool m_decoder;
};

SystemPlayerOptions withDefaults(SystemPlayerOptions options)
{
    if (options.socketPath.isEmpty())
        options.socketPath = ServiceListener::socketPath(runtimeFolder(), XPCService::serviceName);
    if (!options.startHelper)
        options.startHelper = [] { return ServiceStarter::shared().start(SystemPlayer::helperExecutable); };
    if (!options.clock)
        options.clock = &Clock::main();
    return options;
}
} // namespace

NowPlayingItemStream SystemPlayer::createStream(SystemPlayerOptions options)
{
    options = withDefaults(std::move(options));
    return NowPlayingItemStream([options](NowPlayingItemStream::ValueFn onValue, NowPlayingItemStream::FinishFn) {
        auto subscription = std::make_shared<HelperSubscription>(options, std::move(onValue));
        return Subscription([subscription]() mutable { subscription.reset(); });
    });
}

} // namespace orvane
