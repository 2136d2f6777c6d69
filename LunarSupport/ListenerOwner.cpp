#include "LunarSupport/ListenerOwner.h"

#include <QFile>
#include <QList>

#include <cstring>

namespace orvane::ListenerOwner {

namespace {

constexpr const char *listenState = "0A";

// The kernel prints an address as 32-bit words in host byte order; laid out
// in memory again, their bytes are the address in network order.
std::optional<QHostAddress> parseAddress(const QByteArray &hex)
{
    if (hex.size() != 8 && hex.size() != 32)
        return std::nullopt;
    quint8 bytes[16];
    for (qsizetype word = 0; word < hex.size() / 8; ++word) {
        bool ok = false;
        const quint32 value = hex.mid(word * 8, 8).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        std::memcpy(bytes + word * 4, &value, 4);
    }
    if (hex.size() == 8)
        return QHostAddress(quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3]);
    return QHostAddress(bytes);
}

bool isWildcardFor(const QHostAddress &listener, const QHostAddress &address)
{
    if (listener == QHostAddress(QHostAddress::AnyIPv4) || listener == QHostAddress(QHostAddress::AnyIPv6))
        return true;
    // ::ffff:127.0.0.1 and the like.
    return listener.protocol() == QAbstractSocket::IPv6Protocol
        && listener.isEqual(address, QHostAddress::ConvertV4MappedToIPv4);
}

} // namespace

std::optional<uint> fromTable(const QByteArray &table, const QHostAddress &address, quint16 port)
{
    std::optional<uint> exact, wildcard;
    for (const QByteArray &line : table.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid ...
        if (fields.size() < 8 || fields[3] != listenState)
            continue;
        const QList<QByteArray> local = fields[1].split(':');
        bool portOk = false, uidOk = false;
        if (local.size() != 2 || local[1].toUInt(&portOk, 16) != port || !portOk)
            continue;
        const uint uid = fields[7].toUInt(&uidOk);
        const auto listener = parseAddress(local[0]);
        if (!uidOk || !listener)
            continue;
        if (*listener == address && !exact)
            exact = uid;
        else if (isWildcardFor(*listener, address) && !wildcard)
            wildcard = uid;
    }
    return exact ? exact : wildcard;
}

std::optional<uint> find(const QStringList &tableFiles, const QHostAddress &address, quint16 port)
{
    for (const QString &path : tableFiles) {
        QFile file(path);
        // These files report a size of 0; read them to the end.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (auto uid = fromTable(file.readAll(), address, port))
            return uid;
    }
    return std::nullopt;
}

} // namespace orvane::ListenerOwner
