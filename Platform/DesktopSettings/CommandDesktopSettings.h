#pragma once

#include "Loggable/Loggable.h"
#include "Platform/DesktopSettings/DesktopSettings.h"

namespace orvane {

// Reads and writes through the desktop's own command-line tools, each run
// with an argument vector: gsettings (so dconf, and the daemons that watch
// it, see the change at once), xfconf-query (the running xfconfd tells the
// panel's plugins) and kreadconfig/kwriteconfig (6, else 5, with --notify).
// A tool that is missing or fails reads as nothing.
class CommandDesktopSettings final : public DesktopSettings, public Loggable<CommandDesktopSettings> {
public:
    static QString identifier() { return QStringLiteral("DesktopSettings"); }

    std::optional<QString> read(const DesktopSetting &setting) override;
    bool write(const DesktopSetting &setting, const std::optional<QString> &value) override;
    QList<std::pair<QString, QString>> list(const DesktopSetting &under) override;

private:
    struct Result {
        bool ok = false;
        QString output;
    };
    Result run(const QString &program, const QStringList &arguments);
};

} // namespace orvane
