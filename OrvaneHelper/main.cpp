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

#include <malloc.h>

using namespace orvane;

namespace {
struct Helper : Loggable<Helper> {
    static QString identifier() { return QStringLiteral("OrvaneHelper"); }
};
// The helper runs for the whole session beside the app, so what it keeps
// resident counts more than the speed of its few allocations: one malloc
// arena for both of its threads (QtDBus reads the bus on a thread of its
// own), and Qt's own event loop, since nothing here needs GLib's. Both must
// be set before the first thread and the application object.
void keepFootprintSmall()
{
    mallopt(M_ARENA_MAX, 1);
    qputenv("QT_NO_GLIB", "1");
}
} // namespace

int main(int argc, char **argv)
{
    keepFootprintSmall();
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
