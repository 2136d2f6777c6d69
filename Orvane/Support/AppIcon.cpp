/*
 * Prefers the icon theme's entry named after the app's bundle identifier, and registers and uses
 * the compiled-in SVG only without one.
 */
#include "Orvane/Support/AppIcon.h"

#include "Loggable/Logger.h"

static void registerAppIcon()
{
    Q_INIT_RESOURCE(AppIcon);
}

namespace orvane {

QIcon appIcon()
{
    const QString name = QString::fromLatin1(AppIdentity::appBundleIdentifier);
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    registerAppIcon();
    return QIcon(QStringLiteral(":/Orvane/AppIcon.svg"));
}

} // namespace orvane
