#pragma once

#include "Async/Clock.h"
#include "MediaBridge/NowPlayingItem.h"
#include "NowPlaying/Sources/PlayerApp.h"
#include "Platform/ServiceConnection/ServiceLink.h"

#include <QObject>
#include <QString>

#include <functional>

namespace orvane {

// How the system player reaches the helper; what is left unset is the app's
// own: the helper's socket in the user's runtime folder, the helper
// executable started from the app's own install folder, the main clock.
struct SystemPlayerOptions {
    QString socketPath;
    ServiceLink::Start startHelper;
    Clock *clock = nullptr;
    Backoff backoff;
    // How a message becomes an item (decodeNowPlayingItem with a memo of
    // its own by default); runs off the main thread.
    std::function<Decoded<std::optional<NowPlayingItem>>(const QByteArray &)> decode;
};

// Whether the app's links to the helper get through; false while one has
// tried a few times in a row without a message (it keeps trying). What the
// Now Playing settings page tells the user. Main thread only.
class HelperLink : public QObject {
    Q_OBJECT
public:
    static HelperLink &shared();
    bool isReachable() const { return m_reachable; }
    void setReachable(bool reachable);

signals:
    void reachableChanged(bool reachable);

private:
    bool m_reachable = true;
};

// The system-wide player: whatever the desktop's players play, as the
// helper process follows it.
namespace SystemPlayer {
inline const QString helperExecutable = QStringLiteral("OrvaneHelper");

// The subscribers of one stream share a connection to the helper: the first
// one opens it and subscribes on it with one empty message, and every
// subscriber then gets one element per message: the item, or none for null,
// for an empty or an undecodable message; one that comes later gets the last
// element first. Each stream has a connection of its own. Messages
// are decoded off the main thread, in order (a large cover takes tens of
// milliseconds), and handed over on it.
//
// The helper is started when nobody serves its socket, and connected to
// again with backoff when it goes (logged), for as long as the subscription
// lives; the new connection's first message, the current item, continues
// the stream, keeping the id the stream gave before when the same track
// plays on (a null first waits 5 s for the item). Dropping the last
// subscription closes the connection.
NowPlayingItemStream createStream(SystemPlayerOptions options = {});

// The app's one stream of the system player (createStream() with the app's
// own options, made once): every model that shows it reads this one, so the
// app holds a single connection to the helper however many screens it has.
NowPlayingItemStream sharedStream();
} // namespace SystemPlayer

} // namespace orvane
