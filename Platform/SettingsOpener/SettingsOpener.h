#pragma once

#include "Loggable/Loggable.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// The desktop's settings panes the app sends the user to.
enum class SettingsPane {
    accessibility,
    displays,
    keyboard,
    sound,
    focus, // do-not-disturb and notification rules
    loginItems // programs started at login
};
QString name(SettingsPane pane);

class SettingsOpener {
public:
    virtual ~SettingsOpener() = default;
    virtual void open(SettingsPane pane) = 0;
    // Whether the desktop has the pane: a button that would open nothing
    // is not shown.
    virtual bool canOpen(SettingsPane pane) const
    {
        Q_UNUSED(pane);
        return true;
    }

    static SettingsOpener &system();
};

// Starts the desktop's own settings tool at the pane: GNOME's
// gnome-control-center, else KDE's systemsettings; without either it only
// logs. Fixed programs with fixed arguments, looked up on PATH.
class DesktopSettingsOpener final : public SettingsOpener, public Loggable<DesktopSettingsOpener> {
public:
    static QString identifier() { return QStringLiteral("SettingsOpener"); }

    // searchPaths: where to look for the tools; empty means PATH.
    explicit DesktopSettingsOpener(QStringList searchPaths = {});
    void open(SettingsPane pane) override;
    bool canOpen(SettingsPane pane) const override { return command(pane).has_value(); }

    struct Command {
        QString program;
        QStringList arguments;
    };
    // What open() would start, if any tool is there.
    std::optional<Command> command(SettingsPane pane) const;

private:
    QStringList m_searchPaths;
};

} // namespace orvane
