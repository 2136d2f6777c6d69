#pragma once

#include "Loggable/Loggable.h"
#include "MediaBridge/MediaRemote.h"
#include "MediaBridge/XPCService.h"

#include <QObject>

namespace orvane {

class HelperConnection;
class ServiceConnection;

// Takes every connection the listener hands over and sets it up as a
// HelperConnection; each lives until it closes. Connections share nothing.
// An app that lets more than maxQueuedBytes wait for it is dropped.
class ServiceDelegate : public QObject, public Loggable<ServiceDelegate> {
    Q_OBJECT
public:
    explicit ServiceDelegate(MediaRemote remote, qint64 maxQueuedBytes = XPCService::maxQueuedBytes,
                             QObject *parent = nullptr);

    // Always accepts; takes the connection over.
    bool shouldAcceptNewConnection(ServiceConnection *connection);
    int openConnections() const { return m_open; }

private:
    MediaRemote m_remote;
    qint64 m_maxQueuedBytes;
    int m_open = 0;
};

} // namespace orvane
