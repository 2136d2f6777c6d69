/*
 * Applies wanted values to the desktop's settings and later puts the earlier ones back, with a
 * JSON record in a settings key as the only memory between the two. Every public operation loads
 * that record afresh, so nothing depends on the object that made the changes still being alive.
 * Applying saves an entry before it writes the setting, and restoring saves the record again after
 * each entry it has dealt with. An interruption thus leaves a record that still covers the
 * settings left to restore.
 */
#include "Platform/DesktopSettings/DesktopSettingsChanges.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace orvane {

namespace {
constexpr qsizetype maxValueLength = 4096;

QString describe(const DesktopSetting &s)
{
    return QStringLiteral("%1 %2 %3").arg(DesktopSetting::storeName(s.store), s.group, s.key);
}
} // namespace

DesktopSettingsChanges::DesktopSettingsChanges(DesktopSettings &settings, Key<QString> record)
    : m_settings(settings), m_record(std::move(record))
{}

// Text that isn't a JSON object gives an empty record, the same as when nothing was changed.
// Entries with an unknown store or without group or key are dropped one by one, and the others are
// kept.
DesktopSettingsChanges::Record DesktopSettingsChanges::load() const
{
    Record out;
    const QJsonObject object = QJsonDocument::fromJson(m_record.get().toUtf8()).object();
    out.desktop = desktopNamed(object.value(QStringLiteral("desktop")).toString());
    for (const QJsonValue &v : object.value(QStringLiteral("changes")).toArray()) {
        const QJsonObject e = v.toObject();
        const auto store = DesktopSetting::storeNamed(e.value(QStringLiteral("store")).toString());
        const QString group = e.value(QStringLiteral("group")).toString(), key = e.value(QStringLiteral("key")).toString();
        if (!store || group.isEmpty() || key.isEmpty())
            continue;
        // Null stands for a setting that had no value before, which is different from an empty
        // string. Giving such an entry back unsets the setting.
        const QJsonValue was = e.value(QStringLiteral("was"));
        out.entries.push_back({{*store, group, key},
                               was.isString() ? std::optional<QString>(was.toString()) : std::nullopt,
                               e.value(QStringLiteral("now")).toString()});
    }
    return out;
}

// Reaches the disk before the caller goes on to the desktop's settings.
void DesktopSettingsChanges::save(const Record &record)
{
    // With no entries left the key itself is reset, so no desktop name stays behind.
    if (record.entries.empty()) {
        m_record.reset();
    } else {
        QJsonArray changes;
        for (const Entry &e : record.entries)
            changes.append(QJsonObject{{QStringLiteral("store"), DesktopSetting::storeName(e.setting.store)},
                                       {QStringLiteral("group"), e.setting.group},
                                       {QStringLiteral("key"), e.setting.key},
                                       {QStringLiteral("was"), e.was ? QJsonValue(*e.was) : QJsonValue()},
                                       {QStringLiteral("now"), e.now}});
        const QJsonObject object{{QStringLiteral("desktop"), desktopName(record.desktop)},
                                 {QStringLiteral("changes"), changes}};
        m_record.set(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }
    m_record.domain().flush();
}

bool DesktopSettingsChanges::apply(Desktop desktop, const std::vector<DesktopChange> &changes)
{
    Record record = load();
    bool wrote = false;
    for (const DesktopChange &change : changes) {
        // Recording a setting twice would store our own value as its "was", and the user's value
        // would be lost. Recorded settings are left out even when the new change asks for another
        // value.
        const bool recorded = std::any_of(record.entries.begin(), record.entries.end(),
                                          [&](const Entry &e) { return e.setting == change.setting; });
        if (recorded)
            continue;
        const std::optional<QString> was = m_settings.read(change.setting);
        // Already as wanted, so nothing is recorded and a later restore won't touch the setting.
        if (was == change.value)
            continue;
        if (!was && change.setting.store == DesktopSetting::Store::gsettings)
            continue; // this desktop's version has no such key
        if (was && was->size() > maxValueLength)
            continue; // not a value of the kind we change
        // The record has room for one desktop, so the latest change names it for all entries.
        record.desktop = desktop;
        record.entries.push_back({change.setting, was, change.value});
        save(record);
        if (m_settings.write(change.setting, change.value)) {
            logger().notice(QStringLiteral("Changed %1 from %2 to %3")
                                .arg(describe(change.setting), was.value_or(QStringLiteral("(unset)")), change.value));
            wrote = true;
            continue;
        }
        // The store refused the value, so the entry just added goes again, on disk too; otherwise
        // a restore would treat the setting as ours.
        record.entries.pop_back();
        save(record);
    }
    return wrote;
}

void DesktopSettingsChanges::giveBack(const Entry &entry)
{
    const std::optional<QString> now = m_settings.read(entry.setting);
    // A setting that reads as nothing now differs from "now" as well and is left alone. For
    // example, with was "true" and now "false", only a current "false" is turned back to "true".
    if (now != entry.now) {
        logger().notice(
            QStringLiteral("Left %1 as it is now: it no longer holds what Orvane wrote").arg(describe(entry.setting)));
        return;
    }
    if (m_settings.write(entry.setting, entry.was))
        logger().notice(
            QStringLiteral("Gave back %1: %2").arg(describe(entry.setting), entry.was.value_or(QStringLiteral("(unset)"))));
}

// Settings that aren't in the record are ignored. The iterator moves on by hand because erase()
// invalidates it and returns the next entry.
void DesktopSettingsChanges::restore(const std::vector<DesktopSetting> &settings)
{
    Record record = load();
    for (auto it = record.entries.begin(); it != record.entries.end();) {
        if (std::none_of(settings.begin(), settings.end(), [&](const DesktopSetting &s) { return s == it->setting; })) {
            ++it;
            continue;
        }
        giveBack(*it);
        it = record.entries.erase(it);
        save(record);
    }
}

void DesktopSettingsChanges::restoreAll()
{
    // The settings are copied out first, since restore() loads a record of its own and shrinks it
    // as it goes.
    std::vector<DesktopSetting> all;
    for (const Entry &e : load().entries)
        all.push_back(e.setting);
    restore(all);
}

Desktop DesktopSettingsChanges::changedDesktop() const
{
    const Record record = load();
    return record.entries.empty() ? Desktop::none : record.desktop;
}

} // namespace orvane
