/*
 * Lists the entries of a folder whose names begin with i2c-, and separately those that access()
 * grants for both reading and writing.
 */
#include "Platform/ScreenBrightness/I2cDevices.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace orvane {

I2cDevices I2cDevices::scan(const QString &folder)
{
    I2cDevices out;
    // Sorted by name so that two scans of the same devices compare equal.
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::System, QDir::Name)) {
        if (!f.fileName().startsWith(QLatin1String("i2c-")))
            continue;
        out.present << f.filePath();
        if (::access(f.filePath().toLocal8Bit().constData(), R_OK | W_OK) == 0)
            out.usable << f.filePath();
    }
    return out;
}

} // namespace orvane
