#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// The desktops whose own settings Orvane changes to take the media keys or to
// quiet the desktop's pop-up.
enum class Desktop {
    none,
    mate,
    gnome,
    xfce,
    kde,
};

// The desktop of this session, from XDG_CURRENT_DESKTOP (a list: the first
// desktop we know wins, so "ubuntu:GNOME" is GNOME).
Desktop currentDesktop(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
// "MATE", "GNOME", "Xfce", "KDE Plasma"; empty for none.
QString desktopName(Desktop desktop);
Desktop desktopNamed(const QString &name);

// One setting of the desktop's own: a GSettings key (group: the schema), an
// xfconf property (group: the channel, key: the property path) or a KConfig
// entry (group: "file/group", e.g. "plasmaparc/General").
struct DesktopSetting {
    enum class Store {
        gsettings,
        xfconf,
        kconfig,
    };
    Store store = Store::gsettings;
    QString group;
    QString key;

    bool operator==(const DesktopSetting &) const = default;
    // "gsettings", "xfconf", "kconfig", and back.
    static QString storeName(Store store);
    static std::optional<Store> storeNamed(const QString &name);
};

// Values are text in the store's own form: GVariant text for GSettings
// ("'XF86AudioMute'", "false", "@as []"), "true"/"false" for the booleans of
// xfconf and KConfig.
class DesktopSettings {
public:
    virtual ~DesktopSettings() = default;

    // The value, or nothing when the setting is absent or can't be read (no
    // such schema, no xfconf daemon, a key never written).
    virtual std::optional<QString> read(const DesktopSetting &setting) = 0;
    // Writes a value; nothing puts the setting back to its default. True
    // when the store took it.
    virtual bool write(const DesktopSetting &setting, const std::optional<QString> &value) = 0;
    // The properties below a path of an xfconf channel with their values
    // ("/plugins/plugin-5" → "pulseaudio"); empty elsewhere.
    virtual QList<std::pair<QString, QString>> list(const DesktopSetting &under) = 0;

    // The desktop's own tools: gsettings, xfconf-query, kreadconfig/kwriteconfig.
    static DesktopSettings &system();
};

// The xfce4-panel plugins of one kind ("pulseaudio"), as their property
// paths ("/plugins/plugin-7").
QStringList xfcePanelPlugins(DesktopSettings &settings, const QString &kind);

} // namespace orvane
