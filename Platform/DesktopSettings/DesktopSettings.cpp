/*
 * Maps desktops and setting stores to their names and back, and finds the running desktop and the
 * panel plugins of a kind. One table serves the desktop lookups both ways, so a desktop added
 * there is known to all of them. The names are also what the record of changed settings stores, so
 * renaming one makes records written earlier unreadable for it.
 */
#include "Platform/DesktopSettings/DesktopSettings.h"

namespace orvane {

namespace {
struct Named {
    Desktop desktop;
    const char *name;
    QStringList xdgNames; // as XDG_CURRENT_DESKTOP spells them, upper case
};

const std::vector<Named> &desktops()
{
    static const std::vector<Named> table = {
        {Desktop::mate, "MATE", {QStringLiteral("MATE")}},
        {Desktop::gnome, "GNOME", {QStringLiteral("GNOME"), QStringLiteral("GNOME-CLASSIC"), QStringLiteral("UNITY")}},
        {Desktop::xfce, "Xfce", {QStringLiteral("XFCE")}},
        {Desktop::kde, "KDE Plasma", {QStringLiteral("KDE")}},
    };
    return table;
}
} // namespace

Desktop currentDesktop(const QProcessEnvironment &environment)
{
    const QStringList names
        = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).toUpper().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // The session's order decides, not the table's: "ubuntu:GNOME" becomes UBUNTU and GNOME, the
    // first matches no row and the second gives gnome.
    for (const QString &name : names)
        for (const Named &d : desktops())
            if (d.xdgNames.contains(name.trimmed()))
                return d.desktop;
    return Desktop::none;
}

QString desktopName(Desktop desktop)
{
    for (const Named &d : desktops())
        if (d.desktop == desktop)
            return QString::fromLatin1(d.name);
    return {};
}

// Takes the exact spelling desktopName() gives, case included; other text, also an empty one,
// gives none.
Desktop desktopNamed(const QString &name)
{
    for (const Named &d : desktops())
        if (name == QLatin1String(d.name))
            return d.desktop;
    return Desktop::none;
}

QString DesktopSetting::storeName(Store store)
{
    switch (store) {
    case Store::gsettings: return QStringLiteral("gsettings");
    case Store::xfconf: return QStringLiteral("xfconf");
    case Store::kconfig: return QStringLiteral("kconfig");
    }
    return {};
}

std::optional<DesktopSetting::Store> DesktopSetting::storeNamed(const QString &name)
{
    for (Store s : {Store::gsettings, Store::xfconf, Store::kconfig})
        if (storeName(s) == name)
            return s;
    return std::nullopt;
}

QStringList xfcePanelPlugins(DesktopSettings &settings, const QString &kind)
{
    QStringList out;
    const DesktopSetting plugins{DesktopSetting::Store::xfconf, QStringLiteral("xfce4-panel"), QStringLiteral("/plugins")};
    // Two slashes mean the plugin itself, as in "/plugins/plugin-7". A property of a plugin, such
    // as "/plugins/plugin-7/name", has three and is passed over even if its value equals the kind.
    for (const auto &[path, value] : settings.list(plugins))
        if (value == kind && path.count(QLatin1Char('/')) == 2)
            out << path;
    return out;
}

} // namespace orvane
