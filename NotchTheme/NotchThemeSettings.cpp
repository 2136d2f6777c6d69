/*
 * Defines the stored keys behind the Notch theme's options, gathers them into one NotchSettings
 * snapshot and builds the settings page, which has toggles for the first two. Each key is a
 * function-local static, built on its first call and shared by later callers.
 * NotchSettings::read() and isKey() have to cover the same four keys.
 */
#include "NotchTheme/NotchThemeSettings.h"

#include "Helpers/SettingsRows.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace orvane {

namespace Keys {
const Key<bool> &notchThemeShowOutputDeviceIcon()
{
    static const Key<bool> key("notchThemeShowOutputDeviceIcon", true);
    return key;
}
const Key<bool> &notchThemeShowPercentageLabel()
{
    static const Key<bool> key("notchThemeShowPercentageLabel", false);
    return key;
}
const Key<bool> &notchThemeDraggable()
{
    static const Key<bool> key("iOSThemeDraggable", true);
    return key;
}
const Key<bool> &notchThemeTwofingerDrag()
{
    static const Key<bool> key("iOSThemeTwofingerDrag", false);
    return key;
}
} // namespace Keys

NotchSettings NotchSettings::read()
{
    // Filled by position: the order must follow the fields of NotchSettings, as swapped bools
    // would still compile.
    return {Keys::notchThemeShowOutputDeviceIcon().get(), Keys::notchThemeShowPercentageLabel().get(),
            Keys::notchThemeDraggable().get(), Keys::notchThemeTwofingerDrag().get()};
}

bool NotchSettings::isKey(const QString &name)
{
    // Spelled out again from the keys above, so a renamed key has to change here too.
    static const QStringList names = {"notchThemeShowOutputDeviceIcon", "notchThemeShowPercentageLabel",
                                      "iOSThemeDraggable", "iOSThemeTwofingerDrag"};
    return names.contains(name);
}

NotchThemeSettings::NotchThemeSettings(QWidget *parent) : QWidget(parent)
{
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    auto text = [](const char *english) { return QCoreApplication::translate("NotchTheme", english); };
    rows->addWidget(new KeyToggle(Keys::notchThemeShowOutputDeviceIcon(), text("Show Output Device (Audio Only)"), this));
    rows->addWidget(new KeyToggle(Keys::notchThemeShowPercentageLabel(), text("Show Percentage Label"), this));
}

} // namespace orvane
