#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

// The facts the app's package states about itself, under the usual keys
// ("CFBundleIdentifier", "CFBundleShortVersionString", "CFBundleVersion").
class Bundle {
public:
    explicit Bundle(QVariantMap info) : m_info(std::move(info)) {}

    // This program's own, set once in the build.
    static const Bundle &main();

    std::optional<QString> bundleIdentifier() const { return string("CFBundleIdentifier"); }
    std::optional<QString> shortVersion() const { return string("CFBundleShortVersionString"); }
    std::optional<QString> buildVersion() const { return string("CFBundleVersion"); }

private:
    std::optional<QString> string(const char *key) const;
    QVariantMap m_info;
};

// The machine's serial number, read afresh every time; empty when the
// firmware gives none or it cannot be read. It identifies the device, so it
// is never logged or shown.
namespace SerialNumber {
QString value();
// From one file: trimmed text, or empty when missing or not text.
QString read(const QString &path);
} // namespace SerialNumber

} // namespace orvane
