// OrvaneHelper: follows what the desktop's players play and sends every
// change to each connected app. The app starts it from its own install
// folder when nobody serves the helper's name.
#include "Loggable/Loggable.h"
#include "MediaBridge/HelperService.h"
#include "MediaBridge/NowPlayingStreams.h"
#include "OrvaneHelper/ServiceDelegate.h"
#include "Platform/Mpris/MprisPlayers.h"
#include "Platform/ServiceConnection/ServiceConnection.h"
#include "Platform/ServiceConnection/ServiceListener.h"
#include "Platform/SessionBus/SessionBus.h"

#include <QCoreApplication>

using namespace orvane;

namespace {
struct Helper : Loggable<Helper> {
    static QString identifier() { return QStringLiteral("OrvaneHelper"); }
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    AppIdentity::setBundleIdentifier(HelperService::serviceName);

    SessionBus &bus = SessionBus::main();
    MprisPlayers players(bus.connection());
    QObject::connect(&bus, &SessionBus::connected, &players, &MprisPlayers::followBus);
    ServiceDelegate delegate(nowPlayingItems(players.nowPlaying()));
    ServiceListener listener(HelperService::socketName, ServiceDelegate::limits());
    QObject::connect(&listener, &ServiceListener::newConnection, &delegate, &ServiceDelegate::shouldAcceptNewConnection);
    switch (listener.listen()) {
    case ServiceListener::Start::listening: break;
    case ServiceListener::Start::alreadyServed:
        Helper::logger().notice(QStringLiteral("Another helper serves %1; leaving").arg(HelperService::serviceName));
        return 0;
    case ServiceListener::Start::failed: return 1;
    }
    return app.exec();
}
