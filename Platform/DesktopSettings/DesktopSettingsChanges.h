#pragma once

#include "Loggable/Loggable.h"
#include "Platform/DesktopSettings/DesktopSettings.h"
#include "Platform/Settings/Key.h"

#include <vector>

namespace orvane {

// A value Orvane wants one of the desktop's settings to have.
struct DesktopChange {
    DesktopSetting setting;
    QString value;
};

// Changes the desktop's settings so that every one can be given back, also
// by the next run after a crash. Before a setting is written, what it held
// goes into a record in Orvane's own domain (compact JSON text: the desktop
// and one entry per setting with "was" and "now"), and the record reaches
// the disk first; an entry leaves the record only after its setting was
// given back. Giving back writes "was" only while the setting still holds
// what Orvane wrote: a value the user chose since is left alone.
class DesktopSettingsChanges : public Loggable<DesktopSettingsChanges> {
public:
    static QString identifier() { return QStringLiteral("DesktopSettings"); }

    DesktopSettingsChanges(DesktopSettings &settings, Key<QString> record);

    // Writes each change the desktop doesn't already hold. A setting already
    // in the record keeps the value recorded first; a GSettings key the
    // desktop doesn't have is skipped. True when anything was written now.
    bool apply(Desktop desktop, const std::vector<DesktopChange> &changes);
    // Gives back the recorded settings among these.
    void restore(const std::vector<DesktopSetting> &settings);
    // Gives back everything in the record.
    void restoreAll();

    // The desktop the record names; none while nothing is changed.
    Desktop changedDesktop() const;
    const Key<QString> &record() const { return m_record; }

private:
    struct Entry {
        DesktopSetting setting;
        std::optional<QString> was;
        QString now;
    };
    struct Record {
        Desktop desktop = Desktop::none;
        std::vector<Entry> entries;
    };
    Record load() const;
    void save(const Record &record);
    void giveBack(const Entry &entry);

    DesktopSettings &m_settings;
    Key<QString> m_record;
};

} // namespace orvane
