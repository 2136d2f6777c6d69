/*
 * Turns a pane into a program path and one argument, then starts that program detached. command()
 * makes the whole choice from a static table, and open() acts on its result or logs. Nothing is
 * remembered between calls, so a tool installed while the app runs is found at the next call.
 */
#include "Platform/SettingsOpener/SettingsOpener.h"

#include <QProcess>
#include <QStandardPaths>

namespace orvane {

QString name(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::accessibility: return QStringLiteral("accessibility");
    case SettingsPane::displays: return QStringLiteral("displays");
    case SettingsPane::keyboard: return QStringLiteral("keyboard");
    case SettingsPane::sound: return QStringLiteral("sound");
    case SettingsPane::focus: return QStringLiteral("focus");
    case SettingsPane::loginItems: return QStringLiteral("login items");
    }
    return {};
}

SettingsOpener &SettingsOpener::system()
{
    static DesktopSettingsOpener opener;
    return opener;
}

DesktopSettingsOpener::DesktopSettingsOpener(QStringList searchPaths) : m_searchPaths(std::move(searchPaths)) {}

std::optional<DesktopSettingsOpener::Command> DesktopSettingsOpener::command(SettingsPane pane) const
{
    // The enum's value indexes the panes, so a new SettingsPane needs an entry at the same
    // position in both rows and a longer array.
    struct Tool {
        const char *program;
        // In SettingsPane order; none where the tool has no such pane.
        const char *panes[6];
    };
    static const Tool tools[] = {
        {"gnome-control-center", {"universal-access", "display", "keyboard", "sound", "notifications", nullptr}},
        {"systemsettings",
         {"kcm_access", "kcm_kscreen", "kcm_keyboard", "kcm_pulseaudio", "kcm_notifications", "kcm_autostart"}},
    };
    // Row order is preference. For login items (index 5) the first row holds null, so the loop
    // goes on to systemsettings with kcm_autostart even where both tools are installed.
    for (const auto &tool : tools) {
        const char *paneName = tool.panes[int(pane)];
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(tool.program), m_searchPaths);
        if (paneName && !path.isEmpty())
            return Command{path, {QString::fromLatin1(paneName)}};
    }
    return std::nullopt;
}

void DesktopSettingsOpener::open(SettingsPane pane)
{
    const auto cmd = command(pane);
    if (!cmd) {
        logger().notice(QStringLiteral("No settings tool to open the %1 settings").arg(name(pane)));
        return;
    }
    if (!QProcess::startDetached(cmd->program, cmd->arguments))
        logger().error(QStringLiteral("Could not start %1").arg(cmd->program));
}

} // namespace orvane
