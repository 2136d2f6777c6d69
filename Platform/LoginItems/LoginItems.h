#pragma once

#include "Loggable/Loggable.h"

#include <QString>

#include <optional>

namespace orvane {

// The app's own entry among the programs the desktop starts at login.
class LoginItems {
public:
    enum class Status {
        notRegistered,
        enabled,
        requiresApproval,
        notFound
    };

    virtual ~LoginItems() = default;
    virtual Status status() const = 0;
    // Each gives the reason it failed, as the user should read it; none on
    // success.
    virtual std::optional<QString> registerApp() = 0;
    virtual std::optional<QString> unregisterApp() = 0;

    static LoginItems &mainApp();
    static void setMainApp(LoginItems *items); // nullptr: the desktop's own again
};

// XDG autostart: "<app id>.desktop" in $XDG_CONFIG_HOME/autostart, enabled
// while it exists and does not say Hidden=true. Written whole or not at all,
// with the program's absolute path quoted in Exec; removed to disable.
class XdgAutostart final : public LoginItems, public Loggable<XdgAutostart> {
public:
    static QString identifier() { return QStringLiteral("LoginItems"); }

    // folder: the autostart folder; empty means the user's own, looked up
    // on every call (so a changed XDG_CONFIG_HOME counts).
    XdgAutostart(QString appId, QString program, QString folder = {});

    Status status() const override;
    std::optional<QString> registerApp() override;
    std::optional<QString> unregisterApp() override;

    QString filePath() const;
    // The entry's text: Exec quoted as the desktop-entry format wants.
    static QByteArray entry(const QString &program);
    static QString quotedExec(const QString &program);

private:
    QString m_appId;
    QString m_program;
    QString m_folder;
};

} // namespace orvane
