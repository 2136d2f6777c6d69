/*
 * Turns a desktop into the list of settings that silence its volume pop-up and hands that list to
 * m_changes, which applies it and keeps the record that restoring works from. osdOff() only names
 * the changes and writes nothing itself. hide() goes by the desktop given at construction, while
 * unhide() goes by the recorded one, so a fresh handler can restore what an earlier one changed.
 */
#include "Platform/NativeOSD/DesktopOSDHandler.h"

namespace orvane {

DesktopOSDHandler::DesktopOSDHandler(Desktop desktop, DesktopSettings &settings, Key<QString> record)
    : m_desktop(desktop), m_settings(settings), m_changes(settings, std::move(record))
{}

std::vector<DesktopChange> DesktopOSDHandler::osdOff(Desktop desktop, DesktopSettings &settings)
{
    const QString off = QStringLiteral("false");
    switch (desktop) {
    case Desktop::mate:
        return {{{DesktopSetting::Store::gsettings, QStringLiteral("org.mate.SettingsDaemon.plugins.media-keys"),
                  QStringLiteral("enable-osd")},
                 off}};
    case Desktop::kde:
        return {{{DesktopSetting::Store::kconfig, QStringLiteral("plasmaparc/General"), QStringLiteral("VolumeOsd")}, off},
                {{DesktopSetting::Store::kconfig, QStringLiteral("plasmaparc/General"), QStringLiteral("MuteOsd")}, off}};
    case Desktop::xfce: {
        std::vector<DesktopChange> out;
        // One change per matching panel plugin: /plugins/plugin-4 gives
        // /plugins/plugin-4/show-notifications. With no such plugin the list is empty, which
        // hide() reports as nothing to turn off.
        for (const QString &plugin : xfcePanelPlugins(settings, QStringLiteral("pulseaudio")))
            out.push_back({{DesktopSetting::Store::xfconf, QStringLiteral("xfce4-panel"),
                            plugin + QStringLiteral("/show-notifications")},
                           off});
        return out;
    }
    case Desktop::gnome:
    case Desktop::none: break;
    }
    return {};
}

void DesktopOSDHandler::hide()
{
    // Checked before osdOff(), whose list is empty for GNOME too: the log then gives the
    // particular reason instead of the general one.
    if (m_desktop == Desktop::gnome) {
        logger().notice(QStringLiteral("GNOME Shell's own OSD can't be turned off without a shell extension"));
        return;
    }
    const std::vector<DesktopChange> changes = osdOff(m_desktop, m_settings);
    if (changes.empty()) {
        logger().notice(QStringLiteral("No desktop OSD that Orvane can turn off here"));
        return;
    }
    if (m_changes.apply(m_desktop, changes))
        logger().notice(QStringLiteral("Turned %1's own OSD off").arg(desktopName(m_desktop)));
}

void DesktopOSDHandler::unhide()
{
    // Taken before restoreAll(), as the notice afterwards still has to name the desktop.
    const Desktop from = m_changes.changedDesktop();
    if (from == Desktop::none)
        return;
    m_changes.restoreAll();
    logger().notice(QStringLiteral("Gave %1 its own OSD back").arg(desktopName(from)));
}

Key<QString> DesktopOSDHandler::record()
{
    return Key<QString>(QStringLiteral("desktopOSDHiddenByOrvane"), QString());
}

std::unique_ptr<DesktopOSDHandler> DesktopOSDHandler::system()
{
    return std::make_unique<DesktopOSDHandler>(currentDesktop(), DesktopSettings::system());
}

} // namespace orvane
