/*
 * Defines the notch settings with their defaults, and turns a size option into its translated
 * label or back from its stored number.
 */
#include "ZaverAzo/NotchSettings.h"

#include <QCoreApplication>

namespace orvane {

QString description(NotchSize size)
{
    switch (size) {
    case NotchSize::normal: return QCoreApplication::translate("ZaverAzo", "Normal");
    case NotchSize::increased: return QCoreApplication::translate("ZaverAzo", "Increased");
    case NotchSize::dynamic: return QCoreApplication::translate("ZaverAzo", "Dynamic");
    }
    return {};
}

std::optional<NotchSize> notchSizeFromRaw(qint64 raw)
{
    // Searching the known sizes gives none for a stored 7, where a plain cast would produce a
    // value without a label.
    for (NotchSize s : allNotchSizes)
        if (qint64(s) == raw)
            return s;
    return std::nullopt;
}

namespace Keys {
ORVANE_DEFINE_KEY(NotchSize, notchSize, NotchSize::normal)
ORVANE_DEFINE_KEY(double, notchSizeAdjustment, 0.0)
ORVANE_DEFINE_KEY(bool, notchUseMenubarHeightOnNormalDisplays, false)
ORVANE_DEFINE_KEY(bool, notchShowOnHover, true)

const Key<bool> &notchShowCloseButton()
{
    // The stored name differs from the function's; changing it would lose the saved choice.
    static const Key<bool> key(QStringLiteral("nowPlayingShowCloseButton"), true);
    return key;
}

const OptionalKey<double> &notchDynamicWidth()
{
    static const OptionalKey<double> key(QStringLiteral("notchDynamicWidth"));
    return key;
}
} // namespace Keys

} // namespace orvane
