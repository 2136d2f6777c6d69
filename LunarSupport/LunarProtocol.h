#pragma once

#include <QByteArray>
#include <QString>

namespace orvane::LunarProtocol {

inline constexpr const char *host = "127.0.0.1";
inline constexpr quint16 port = 23803;

// The access key for this machine: SHA-256 of the serial number's UTF-8
// bytes, the first 20 bytes in Base64 with "/" and "+" turned into ".". It is
// a credential: it is never logged or stored.
QString accessKey(const QString &serialNumber);

// The one request the app writes: the key, "listen", "--json" and
// "--only-user-adjustments", each followed by byte 0x01.
QByteArray request(const QString &accessKey);

} // namespace orvane::LunarProtocol
