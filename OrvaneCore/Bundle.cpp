/*
 * Answers the app's identity from values fixed at build time, and the machine's serial number from
 * a file read on each call.
 */
#include "OrvaneCore/Bundle.h"

#include "OrvaneCore/OrvaneVersion.h"

#include <QFile>
#include <QStringDecoder>

namespace orvane {

const Bundle &Bundle::main()
{
    static const Bundle bundle(QVariantMap{
        {"CFBundleIdentifier", QStringLiteral("com.plovix.Orvane")},
        {"CFBundleShortVersionString", QStringLiteral(ORVANE_SHORT_VERSION)},
        {"CFBundleVersion", QStringLiteral(ORVANE_BUILD_VERSION)},
    });
    return bundle;
}

std::optional<QString> Bundle::string(const char *key) const
{
    const QVariant v = m_info.value(QString::fromLatin1(key));
    // A missing key gives an invalid QVariant, which fails this test as well; values of other
    // types are not converted.
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

QString SerialNumber::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The cap bounds the read however long the file is. A NUL byte is valid UTF-8, so the decoder
    // would accept it and it is refused separately.
    const QByteArray bytes = file.read(4096);
    if (bytes.contains('\0'))
        return {};
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(bytes);
    if (decode.hasError())
        return {};
    return text.trimmed();
}

QString SerialNumber::value()
{
    // The platform serial the firmware reports (readable by root only on
    // most systems; then the value is empty).
    return read(QStringLiteral("/sys/class/dmi/id/product_serial"));
}

} // namespace orvane
