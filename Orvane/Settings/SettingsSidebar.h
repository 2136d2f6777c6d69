#pragma once

#include "Orvane/Settings/SettingsSection.h"

#include <QListWidget>

#include <vector>

namespace orvane {

// The sidebar's groups, top to bottom: General on its own, then three groups
// without headers.
const std::vector<std::vector<SettingsSection>> &sidebarGroups();

// The list of sections, each row the section's tile and title. A small gap,
// which can't be selected, parts the groups. Clicking a row reports its
// section; showing a selection reports nothing.
class SettingsSidebar : public QListWidget {
    Q_OBJECT
public:
    explicit SettingsSidebar(QWidget *parent = nullptr);

    void setSelection(SettingsSection section);
    std::optional<SettingsSection> selection() const;
    // The row of a section.
    QListWidgetItem *row(SettingsSection section) const;

signals:
    void chosen(SettingsSection section);
};

} // namespace orvane
