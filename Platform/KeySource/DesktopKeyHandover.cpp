/*
 * Works out which desktop settings bind a set of media keys, has them changed so that the desktop
 * lets go, and puts them back when the keys are let go of. releases() is the one map from keys to
 * settings, used for taking and for giving back, so the two agree. m_held and m_leaving carry the
 * state between calls: giveBack moves keys from the first to the second and queues one call,
 * release takes them out again, and the queued call restores what is still leaving. Giving
 * everything back skips the queue.
 */
#include "Platform/KeySource/DesktopKeyHandover.h"

#include <QCoreApplication>

#include <algorithm>
#include <vector>

namespace orvane {

namespace {

const QString mateSchema = QStringLiteral("org.mate.SettingsDaemon.plugins.media-keys");
const QString gnomeSchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");

using Bindings = std::vector<std::pair<MediaKey, QStringList>>;

// The media-keys bindings of each key, in the order their settings are
// written (and recorded) in: MATE binds one accelerator per key,
// with Alt for the "quiet" variants.
const Bindings &mateBindings()
{
    // A key without a row gives no change: brightness keys are not in this table, so asking for
    // them on MATE changes nothing.
    static const Bindings table = {
        {MediaKey::volumeUp, {QStringLiteral("volume-up"), QStringLiteral("volume-up-quiet")}},
        {MediaKey::volumeDown, {QStringLiteral("volume-down"), QStringLiteral("volume-down-quiet")}},
        {MediaKey::mute, {QStringLiteral("volume-mute"), QStringLiteral("volume-mute-quiet")}},
        {MediaKey::playPause, {QStringLiteral("play"), QStringLiteral("pause")}},
        {MediaKey::next, {QStringLiteral("next")}},
        {MediaKey::previous, {QStringLiteral("previous")}},
    };
    return table;
}

// GNOME binds lists, each user binding beside a "-static" one.
const Bindings &gnomeBindings()
{
    static const Bindings table = {
        {MediaKey::volumeUp,
         {QStringLiteral("volume-up"), QStringLiteral("volume-up-quiet"), QStringLiteral("volume-up-precise")}},
        {MediaKey::volumeDown,
         {QStringLiteral("volume-down"), QStringLiteral("volume-down-quiet"), QStringLiteral("volume-down-precise")}},
        {MediaKey::brightnessUp, {QStringLiteral("screen-brightness-up")}},
        {MediaKey::brightnessDown, {QStringLiteral("screen-brightness-down")}},
        {MediaKey::mute, {QStringLiteral("volume-mute"), QStringLiteral("volume-mute-quiet")}},
        {MediaKey::playPause, {QStringLiteral("play"), QStringLiteral("pause")}},
        {MediaKey::next, {QStringLiteral("next")}},
        {MediaKey::previous, {QStringLiteral("previous")}},
        {MediaKey::keyboardBrightnessUp, {QStringLiteral("keyboard-brightness-up")}},
        {MediaKey::keyboardBrightnessDown, {QStringLiteral("keyboard-brightness-down")}},
    };
    return table;
}

// Writes the same released value to each setting of the keys asked for. Mute gives two changes
// from the MATE table; from the GNOME table, with withStatic, it gives four: volume-mute,
// volume-mute-static, volume-mute-quiet and volume-mute-quiet-static.
std::vector<DesktopChange> gsettingsReleases(const QString &schema, const Bindings &table, MediaKey keys,
                                             bool withStatic, const QString &released)
{
    std::vector<DesktopChange> out;
    for (const auto &[mediaKey, bindings] : table) {
        if (!keys.contains(mediaKey))
            continue;
        for (const QString &key : bindings) {
            out.push_back({{DesktopSetting::Store::gsettings, schema, key}, released});
            if (withStatic)
                out.push_back({{DesktopSetting::Store::gsettings, schema, key + QStringLiteral("-static")}, released});
        }
    }
    return out;
}

// Xfce has switches for groups of keys, not for single ones, so one key of a group turns off the
// whole group. Mute alone sets enable-keyboard-shortcuts to false for each pulseaudio plugin
// found, and the volume keys go with it. Without such a plugin, volume and playback keys give no
// change.
std::vector<DesktopChange> xfceReleases(DesktopSettings &settings, MediaKey keys)
{
    const auto has = [&](MediaKey any) { return !(keys & any).isEmpty(); };
    const QString off = QStringLiteral("false");
    std::vector<DesktopChange> out;
    for (const QString &plugin : xfcePanelPlugins(settings, QStringLiteral("pulseaudio"))) {
        if (has(MediaKey::volumeUp | MediaKey::volumeDown | MediaKey::mute))
            out.push_back({{DesktopSetting::Store::xfconf, QStringLiteral("xfce4-panel"),
                            plugin + QStringLiteral("/enable-keyboard-shortcuts")},
                           off});
        if (has(MediaKey::playPause | MediaKey::next | MediaKey::previous))
            out.push_back({{DesktopSetting::Store::xfconf, QStringLiteral("xfce4-panel"),
                            plugin + QStringLiteral("/enable-multimedia-keys")},
                           off});
    }
    // Outside the loop, as this switch belongs to the power manager and is needed once, however
    // many panel plugins there are.
    if (has(MediaKey::brightnessUp | MediaKey::brightnessDown))
        out.push_back({{DesktopSetting::Store::xfconf, QStringLiteral("xfce4-power-manager"),
                        QStringLiteral("/xfce4-power-manager/handle-brightness-keys")},
                       off});
    return out;
}
} // namespace

DesktopKeyHandover::DesktopKeyHandover(Desktop desktop, DesktopSettings &settings, Key<QString> record)
    : m_desktop(desktop), m_settings(settings), m_changes(settings, std::move(record))
{}

std::vector<DesktopChange> DesktopKeyHandover::releases(Desktop desktop, DesktopSettings &settings, MediaKey keys)
{
    // The released values are GVariant text: '' is an empty string for MATE's single accelerators,
    // and @as [] an empty list of strings for GNOME. The list carries its type because an empty
    // one has no element to tell it from.
    switch (desktop) {
    case Desktop::mate: return gsettingsReleases(mateSchema, mateBindings(), keys, false, QStringLiteral("''"));
    case Desktop::gnome: return gsettingsReleases(gnomeSchema, gnomeBindings(), keys, true, QStringLiteral("@as []"));
    case Desktop::xfce: return xfceReleases(settings, keys);
    case Desktop::kde:
    case Desktop::none: break;
    }
    return {};
}

// A give-back may still be queued. It reads this pointer before it calls, and finds either null
// here or, once the members are gone, nothing to lock.
DesktopKeyHandover::~DesktopKeyHandover()
{
    *m_self = nullptr;
}

bool DesktopKeyHandover::release(MediaKey keys)
{
    // Keys taken again before the queued call runs must leave m_leaving, or that call would hand
    // them back while they are in use. After giveBack(mute) and release(mute) the set is empty and
    // the call does nothing.
    m_leaving = m_leaving - keys;
    m_held |= keys;
    // Covers just the keys of this call; settings changed for keys taken earlier are not listed
    // again.
    const bool told = m_changes.apply(m_desktop, releases(m_desktop, m_settings, keys));
    if (told)
        logger().notice(QStringLiteral("Asked %1 to let go of the media keys").arg(desktopName(m_desktop)));
    return told;
}

// Keys in both sets stay held: with left = mute and next, and kept = next, only mute starts to
// leave.
void DesktopKeyHandover::giveBack(MediaKey left, MediaKey kept)
{
    const MediaKey leaving = left - kept;
    m_held = m_held - leaving;
    // Read before the new keys are added: a set that is not empty means a call is already queued,
    // and that call will pick up these keys as well.
    const bool scheduled = !m_leaving.isEmpty();
    m_leaving |= leaving;
    if (scheduled || m_leaving.isEmpty())
        return;
    std::weak_ptr<DesktopKeyHandover *> weak = m_self;
    // Queued on the application object, so the restore runs from its thread's event loop even when
    // giveBack is called there directly. That gap is what lets a stop followed by a start cancel
    // out.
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
    // Emptied before the early return below, so that the next giveBack sees no call pending and
    // queues a new one.
    const MediaKey leaving = std::exchange(m_leaving, {});
    // The desktop on which changes were made decides which settings to restore, not m_desktop.
    const Desktop from = m_changes.changedDesktop();
    if (from == Desktop::none || leaving.isEmpty())
        return;
    // One setting can serve a key that leaves and a key that stays. On Xfce, with volume up held
    // and mute leaving, both map to enable-keyboard-shortcuts, so it is left out of back and stays
    // false. Once volume up leaves too, stay no longer lists it and it is restored.
    const std::vector<DesktopChange> stay = releases(from, m_settings, m_held);
    std::vector<DesktopSetting> back;
    for (const DesktopChange &change : releases(from, m_settings, leaving))
        if (std::none_of(stay.begin(), stay.end(), [&](const DesktopChange &s) { return s.setting == change.setting; }))
            back.push_back(change.setting);
    m_changes.restore(back);
}

void DesktopKeyHandover::giveBackAll()
{
    // Clearing m_leaving turns a call that is still queued into one that does nothing.
    m_leaving = {};
    m_held = {};
    if (m_changes.changedDesktop() == Desktop::none)
        return;
    // Logged before the restore, while changedDesktop() still names the desktop.
    logger().notice(QStringLiteral("Giving the media keys back to %1").arg(desktopName(m_changes.changedDesktop())));
    m_changes.restoreAll();
}

Key<QString> DesktopKeyHandover::record()
{
    return Key<QString>(QStringLiteral("desktopKeysHandedOverByOrvane"), QString());
}

// The session type decides when it is set, whatever its case: x11 with WAYLAND_DISPLAY present
// still counts as X11. WAYLAND_DISPLAY is looked at when the type is missing or empty.
Desktop DesktopKeyHandover::desktopToTakeKeysFrom(const QProcessEnvironment &environment)
{
    const QString session = environment.value(QStringLiteral("XDG_SESSION_TYPE"));
    const bool wayland = session.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0
        || (session.isEmpty() && environment.contains(QStringLiteral("WAYLAND_DISPLAY")));
    return wayland ? Desktop::none : currentDesktop(environment);
}

// Built on the first call, so the environment is read once and the desktop stays the same for the
// life of the process.
DesktopKeyHandover &DesktopKeyHandover::system()
{
    static DesktopKeyHandover handover(desktopToTakeKeysFrom(QProcessEnvironment::systemEnvironment()),
                                       DesktopSettings::system());
    return handover;
}

} // namespace orvane
