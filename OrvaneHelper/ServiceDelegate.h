#pragma once

#include "Loggable/Loggable.h"
#include "MediaBridge/MediaRemote.h"

#include <QObject>

namespace orvane {

class HelperConnection;
class ServiceConnection;

// Takes every connection the listener hands over and sets it up as a
// HelperConnection; each lives until it closes. Connections share nothing.
class ServiceDelegate : public QObject, public Loggable<ServiceDelegate> {
    Q_OBJECT
public:
    explicit ServiceDelegate(MediaRemote remote, QObject *parent = nullptr);

    // Always accepts; takes the connection over.
    bool shouldAcceptNewConnection(ServiceConnection *connection);
    int openConnections() const { return m_open; }

private:
    MediaRemote m_remote;
    int m_open = 0;
};

} // namespace orvane
