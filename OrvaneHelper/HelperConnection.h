#pragma once

#include "Async/Subscription.h"
#include "MediaBridge/MediaRemote.h"
#include "MediaBridge/NowPlayingItem.h"

#include <QObject>

#include <deque>
#include <memory>
#include <optional>

namespace orvane {

class ServiceConnection;

// One app connection of the helper. It follows two streams of its own: the
// now-playing items, and the play/pause changes. Every item goes to the app
// as one message, the JSON of the optional item; the current one comes
// first. A play state stays in force for the item it was given for, so a
// pause is not undone by a later info change of the same track. A float that
// is not finite is left out and every text is cut to 4 KiB before encoding,
// so one bad field or an endless title can't end the connection. What the app sends is read (up to the connection's cap) and
// ignored.
//
// When a message can't be encoded or sent, or the app goes, the connection
// ends: both streams stop and closed() is emitted.
class HelperConnection : public QObject {
    Q_OBJECT
public:
    HelperConnection(std::unique_ptr<ServiceConnection> link, MediaRemote remote, QObject *parent = nullptr);
    ~HelperConnection() override;

    bool isOpen() const { return m_open; }

signals:
    void closed();

private:
    struct PlayStateMemory {
        qint64 id;
        bool isPlaying;
    };

    void onItem(std::optional<NowPlayingItem> item);
    void onPlayState(bool isPlaying);
    void takeNextPlayState();
    void sendPlayState(std::optional<NowPlayingItem> item, bool isPlaying);
    bool send(const std::optional<NowPlayingItem> &item);
    void close();

    std::unique_ptr<ServiceConnection> m_link;
    MediaRemote m_remote;
    bool m_open = true;
    std::optional<NowPlayingItem> m_lastItem;
    std::optional<PlayStateMemory> m_playState;
    // Play states wait their turn while the current item is being read.
    std::deque<bool> m_playStates;
    bool m_readingCurrent = false;
    Subscription m_items;
    Subscription m_playStateChanges;
};

} // namespace orvane
