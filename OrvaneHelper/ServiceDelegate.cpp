/*
 * Turns each incoming connection into a HelperConnection child and counts those still open.
 */
#include "OrvaneHelper/ServiceDelegate.h"

#include "OrvaneHelper/HelperConnection.h"
#include "Platform/ServiceConnection/ServiceConnection.h"

namespace orvane {

ServiceDelegate::ServiceDelegate(Stream<std::optional<NowPlayingItem>> items, qint64 maxQueuedBytes, QObject *parent)
    : QObject(parent), m_items(std::move(items)), m_maxQueuedBytes(maxQueuedBytes)
{}

ServiceLimits ServiceDelegate::limits()
{
    return ServiceLimits{.frames = {.received = HelperService::maxRequestSize, .sent = HelperService::maxMessageSize},
                         .frameTimeout = std::chrono::seconds(5),
                         .maxConnections = 16};
}

bool ServiceDelegate::shouldAcceptNewConnection(ServiceConnection *connection)
{
    // Set before the HelperConnection exists, since its constructor subscribes to the items and
    // sending may start there.
    connection->setMaxQueuedBytes(m_maxQueuedBytes);
    auto *helperConnection = new HelperConnection(std::unique_ptr<ServiceConnection>(connection), m_items, this);
    ++m_open;
    connect(helperConnection, &HelperConnection::closed, this, [this, helperConnection] {
        --m_open;
        // closed() is emitted from inside the connection's own close(), so deleting it here at
        // once would destroy an object still running.
        helperConnection->deleteLater();
    });
    return true;
}

} // namespace orvane
