#pragma once

#include "Async/Stream.h"
#include "MediaBridge/NowPlayingItem.h"

#include <QObject>

#include <memory>
#include <optional>

namespace orvane {

class ServiceConnection;

// One app connection of the helper. It subscribes to the now-playing items
// (nowPlayingItems(), a producer of its own) and sends each to the app as
// one message, the JSON of the optional item; the current one comes first.
// A float that is not finite is left out and every text is cut to 4 KiB
// before encoding, so one bad field or an endless title can't end the
// connection. What the app sends is read (up to the connection's cap) and
// ignored.
//
// When a message can't be encoded or sent, or the app goes, the connection
// ends: the items stop and closed() is emitted.
class HelperConnection : public QObject {
    Q_OBJECT
public:
    HelperConnection(std::unique_ptr<ServiceConnection> link, const Stream<std::optional<NowPlayingItem>> &items,
                     QObject *parent = nullptr);
    ~HelperConnection() override;

    bool isOpen() const { return m_open; }

signals:
    void closed();

private:
    bool send(const std::optional<NowPlayingItem> &item);
    void close();

    std::unique_ptr<ServiceConnection> m_link;
    bool m_open = true;
    Subscription m_items;
};

} // namespace orvane
