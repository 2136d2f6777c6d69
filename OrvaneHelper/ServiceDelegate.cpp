#include "OrvaneHelper/ServiceDelegate.h"

#include "OrvaneHelper/HelperConnection.h"
#include "Platform/ServiceConnection/ServiceConnection.h"

namespace orvane {

ServiceDelegate::ServiceDelegate(MediaRemote remote, qint64 maxQueuedBytes, QObject *parent)
    : QObject(parent), m_remote(remote), m_maxQueuedBytes(maxQueuedBytes)
{}

ServiceLimits ServiceDelegate::limits()
{
    return ServiceLimits{.frames = {.received = XPCService::maxRequestSize, .sent = XPCService::maxMessageSize},
                         .frameTimeout = std::chrono::seconds(5),
                         .maxConnections = 16};
}

bool ServiceDelegate::shouldAcceptNewConnection(ServiceConnection *connection)
{
    connection->setMaxQueuedBytes(m_maxQueuedBytes);
    auto *helperConnection = new HelperConnection(std::unique_ptr<ServiceConnection>(connection), m_remote, this);
    ++m_open;
    connect(helperConnection, &HelperConnection::closed, this, [this, helperConnection] {
        --m_open;
        helperConnection->deleteLater();
    });
    return true;
}

} // namespace orvane
