#pragma once

#include "Async/Stream.h"
#include "Loggable/Loggable.h"
#include "MediaBridge/HelperService.h"
#include "MediaBridge/NowPlayingItem.h"
#include "Platform/ServiceConnection/ServiceListener.h"

#include <QObject>

namespace orvane {

class HelperConnection;

// Takes every connection the listener hands over and sets it up as a
// HelperConnection; each lives until it closes. Connections share nothing.
// An app that lets more than maxQueuedBytes wait for it is dropped.
class ServiceDelegate : public QObject, public Loggable<ServiceDelegate> {
    Q_OBJECT
public:
    // items: what each connection sends (nowPlayingItems()).
    explicit ServiceDelegate(Stream<std::optional<NowPlayingItem>> items,
                             qint64 maxQueuedBytes = HelperService::maxQueuedBytes, QObject *parent = nullptr);

    // What one app may make the helper hold, for its listener: requests of
    // at most HelperService::maxRequestSize each, whole within 5 s of their
    // first byte, on one of at most 16 connections; items go out up to
    // HelperService::maxMessageSize.
    static ServiceLimits limits();

    // Always accepts; takes the connection over.
    bool shouldAcceptNewConnection(ServiceConnection *connection);
    int openConnections() const { return m_open; }

private:
    Stream<std::optional<NowPlayingItem>> m_items;
    qint64 m_maxQueuedBytes;
    int m_open = 0;
};

} // namespace orvane
