#include "OrvaneHelper/HelperConnection.h"

#include "Platform/ServiceConnection/ServiceConnection.h"

namespace orvane {

HelperConnection::HelperConnection(std::unique_ptr<ServiceConnection> link,
                                   const Stream<std::optional<NowPlayingItem>> &items, QObject *parent)
    : QObject(parent), m_link(std::move(link))
{
    connect(m_link.get(), &ServiceConnection::invalidated, this, &HelperConnection::close);
    m_items = items.subscribe([this](const std::optional<NowPlayingItem> &item) { send(item); });
}

HelperConnection::~HelperConnection()
{
    m_items.cancel();
}

bool HelperConnection::send(const std::optional<NowPlayingItem> &item)
{
    if (!m_open)
        return false;
    // A player's texts are cut, so no item is too large to send: one would
    // end the connection, and the app would connect into it again and again.
    const EncodedItem encoded
        = encodeNowPlayingItem(item ? std::optional(item->withFiniteNumbersOnly().withTextsCut()) : std::nullopt);
    if (!encoded || !m_link->send(encoded.json)) {
        m_link->invalidate(); // ends in close()
        return false;
    }
    return true;
}

void HelperConnection::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_items.cancel();
    m_link->invalidate();
    emit closed();
}

} // namespace orvane
