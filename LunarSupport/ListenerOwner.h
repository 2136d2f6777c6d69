#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QStringList>

#include <optional>

namespace orvane::ListenerOwner {

// The user id of the socket that listens on address:port, from the text of
// the kernel's socket tables (/proc/net/tcp, /proc/net/tcp6). A listener on
// exactly that address counts first, then one on the wildcard address (for
// IPv6 also the IPv4-mapped form). None when nobody listens there.
std::optional<uint> fromTable(const QByteArray &table, const QHostAddress &address, quint16 port);

// The first answer among the tables in these files.
std::optional<uint> find(const QStringList &tableFiles, const QHostAddress &address, quint16 port);

} // namespace orvane::ListenerOwner
