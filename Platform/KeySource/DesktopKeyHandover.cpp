#include "Platform/KeySource/DesktopKeyHandover.h"

#include <QCoreApplication>

#include <algorithm>
#include <map>

namespace orvane {

namespace {
// The tap's media key types.
enum KeyType : int {
    soundUp = 0,
    soundDown = 1,
    brightnessUp = 2,
    brightnessDown = 3,
    mute = 7,
    play = 16,
    next = 17,
    previous = 18,
    illuminationUp = 21,
    illuminationDown = 22,
};

const QString mateSchema = QStringLiteral("org.mate.SettingsDaemon.plugins.media-keys");
const QString gnomeSchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");

// The media-keys bindings of each key type: MATE binds one accelerator per
// key, with Alt for the "quiet" variants.
const std::map<int, QStringList> &mateBindings()
{
    static const std::map<int, QStringList> table = {
        {soundUp, {QStringLiteral("volume-up"), QStringLiteral("volume-up-quiet")}},
        {soundDown, {QStringLiteral("volume-down"), QStringLiteral("volume-down-quiet")}},
        {mute, {QStringLiteral("volume-mute"), QStringLiteral("volume-mute-quiet")}},
        {play, {QStringLiteral("play"), QStringLiteral("pause")}},
        {next, {QStringLiteral("next")}},
        {previous, {QStringLiteral("previous")}},
    };
    return table;
}

// GNOME binds lists, each user binding beside a "-static" one.
const std::map<int, QStringList> &gnomeBindings()
{
    static const std::map<int, QStringList> table = {
        {soundUp, {QStringLiteral("volume-up"), QStringLiteral("volume-up-quiet"), QStringLiteral("volume-up-precise")}},
        {soundDown,
         {QStringLiteral("volume-down"), QStringLiteral("volume-down-quiet"), QStringLiteral("volume-down-precise")}},
        {mute, {QStringLiteral("volume-mute"), QStringLiteral("volume-mute-quiet")}},
        {brightnessUp, {QStringLiteral("screen-brightness-up")}},
        {brightnessDown, {QStringLiteral("screen-brightness-down")}},
        {illuminationUp, {QStringLiteral("keyboard-brightness-up")}},
        {illuminationDown, {QStringLiteral("keyboard-brightness-down")}},
        {play, {QStringLiteral("play"), QStringLiteral("pause")}},
        {next, {QStringLiteral("next")}},
        {previous, {QStringLiteral("previous")}},
    };
    return table;
}

std::vector<DesktopChange> gsettingsReleases(const QString &schema, const std::map<int, QStringList> &table,
                                             const std::vector<int> &keyTypes, bool withStatic, const QString &released)
{
    std::vector<DesktopChange> out;
    for (int type : keyTypes) {
        const auto it = table.find(type);
        if (it == table.end())
            continue;
        for (const QString &key : it->second) {
            out.push_back({{DesktopSetting::Store::gsettings, schema, key}, released});
            if (withStatic)
                out.push_back({{DesktopSetting::Store::gsettings, schema, key + QStringLiteral("-static")}, released});
        }
    }
    return out;
}

std::vector<DesktopChange> xfceReleases(DesktopSettings &settings, const std::vector<int> &keyTypes)
{
    const auto has = [&](std::initializer_list<int> types) {
        return std::any_of(types.begin(), types.end(),
                           [&](int t) { return std::find(keyTypes.begin(), keyTypes.end(), t) != keyTypes.end(); });
    };
    const QString off = QStringLiteral("false");
    std::vector<DesktopChange> out;
    for (const QString &plugin : xfcePanelPlugins(settings, QStringLiteral("pulseaudio"))) {
        if (has({soundUp, soundDown, mute}))
            out.push_back({{DesktopSetting::Store::xfconf, QStringLiteral("xfce4-panel"),
                            plugin + QStringLiteral("/enable-keyboard-shortcuts")},
                           off});
        if (has({play, next, previous}))
            out.push_back({{DesktopSetting::Store::xfconf, QStringLiteral("xfce4-panel"),
                            plugin + QStringLiteral("/enable-multimedia-keys")},
                           off});
    }
    if (has({brightnessUp, brightnessDown}))
        out.push_back({{DesktopSetting::Store::xfconf, QStringLiteral("xfce4-power-manager"),
                        QStringLiteral("/xfce4-power-manager/handle-brightness-keys")},
                       off});
    return out;
}
} // namespace

DesktopKeyHandover::DesktopKeyHandover(Desktop desktop, DesktopSettings &settings, Key<QString> record)
    : m_desktop(desktop), m_settings(settings), m_changes(settings, std::move(record))
{}

std::vector<DesktopChange> DesktopKeyHandover::releases(Desktop desktop, DesktopSettings &settings,
                                                        const std::vector<int> &keyTypes)
{
    switch (desktop) {
    case Desktop::mate: return gsettingsReleases(mateSchema, mateBindings(), keyTypes, false, QStringLiteral("''"));
    case Desktop::gnome:
        return gsettingsReleases(gnomeSchema, gnomeBindings(), keyTypes, true, QStringLiteral("@as []"));
    case Desktop::xfce: return xfceReleases(settings, keyTypes);
    case Desktop::kde:
    case Desktop::none: break;
    }
    return {};
}

DesktopKeyHandover::~DesktopKeyHandover()
{
    *m_self = nullptr;
}

namespace {
void add(std::vector<int> &to, const std::vector<int> &these)
{
    for (int v : these)
        if (std::find(to.begin(), to.end(), v) == to.end())
            to.push_back(v);
}

void remove(std::vector<int> &from, const std::vector<int> &these)
{
    std::erase_if(from, [&](int v) { return std::find(these.begin(), these.end(), v) != these.end(); });
}
} // namespace

bool DesktopKeyHandover::release(const std::vector<int> &keyTypes)
{
    remove(m_leaving, keyTypes);
    add(m_held, keyTypes);
    const bool told = m_changes.apply(m_desktop, releases(m_desktop, m_settings, keyTypes));
    if (told)
        logger().notice(QStringLiteral("Asked %1 to let go of the media keys").arg(desktopName(m_desktop)));
    return told;
}

void DesktopKeyHandover::giveBack(const std::vector<int> &left, const std::vector<int> &kept)
{
    std::vector<int> leaving = left;
    remove(leaving, kept);
    remove(m_held, leaving);
    const bool scheduled = !m_leaving.empty();
    add(m_leaving, leaving);
    if (scheduled || m_leaving.empty())
        return;
    std::weak_ptr<DesktopKeyHandover *> weak = m_self;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak] {
            if (auto self = weak.lock(); self && *self)
                (*self)->givePendingBack();
        },
        Qt::QueuedConnection);
}

void DesktopKeyHandover::givePendingBack()
{
    const std::vector<int> leaving = std::exchange(m_leaving, {});
    const Desktop from = m_changes.changedDesktop();
    if (from == Desktop::none || leaving.empty())
        return;
    const std::vector<DesktopChange> stay = releases(from, m_settings, m_held);
    std::vector<DesktopSetting> back;
    for (const DesktopChange &change : releases(from, m_settings, leaving))
        if (std::none_of(stay.begin(), stay.end(), [&](const DesktopChange &s) { return s.setting == change.setting; }))
            back.push_back(change.setting);
    m_changes.restore(back);
}

void DesktopKeyHandover::giveBackAll()
{
    m_leaving.clear();
    m_held.clear();
    if (m_changes.changedDesktop() == Desktop::none)
        return;
    logger().notice(QStringLiteral("Giving the media keys back to %1").arg(desktopName(m_changes.changedDesktop())));
    m_changes.restoreAll();
}

Key<QString> DesktopKeyHandover::record()
{
    return Key<QString>(QStringLiteral("desktopKeysHandedOverByOrvane"), QString());
}

Desktop DesktopKeyHandover::desktopToTakeKeysFrom(const QProcessEnvironment &environment)
{
    const QString session = environment.value(QStringLiteral("XDG_SESSION_TYPE"));
    const bool wayland = session.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0
        || (session.isEmpty() && environment.contains(QStringLiteral("WAYLAND_DISPLAY")));
    return wayland ? Desktop::none : currentDesktop(environment);
}

DesktopKeyHandover &DesktopKeyHandover::system()
{
    static DesktopKeyHandover handover(desktopToTakeKeysFrom(QProcessEnvironment::systemEnvironment()),
                                       DesktopSettings::system());
    return handover;
}

} // namespace orvane
