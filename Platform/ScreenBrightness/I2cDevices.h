#pragma once

#include <QStringList>

namespace orvane {

// The I2C device nodes DDC/CI goes through, and which of them this user may
// read and write.
struct I2cDevices {
    QStringList present;
    QStringList usable;

    // /dev/i2c-* now.
    static I2cDevices scan(const QString &folder = QStringLiteral("/dev"));
    bool operator==(const I2cDevices &) const = default;
};

} // namespace orvane
