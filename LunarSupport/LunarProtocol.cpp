/*
 * Derives the access key from a serial number and packs it with the fixed arguments into the bytes
 * of the request.
 */
#include "LunarSupport/LunarProtocol.h"

#include <QCryptographicHash>

namespace orvane::LunarProtocol {

QString accessKey(const QString &serialNumber)
{
    const QByteArray digest = QCryptographicHash::hash(serialNumber.toUtf8(), QCryptographicHash::Sha256);
    // 20 bytes make 28 Base64 characters, the last of them a "=" that stays in the key.
    QString key = QString::fromLatin1(digest.left(20).toBase64());
    key.replace(u'/', u'.');
    key.replace(u'+', u'.');
    return key;
}

QByteArray request(const QString &accessKey)
{
    QByteArray bytes;
    for (const QString &field :
         {accessKey, QStringLiteral("listen"), QStringLiteral("--json"), QStringLiteral("--only-user-adjustments")}) {
        bytes += field.toUtf8();
        bytes += '\x01';
    }
    return bytes;
}

} // namespace orvane::LunarProtocol
