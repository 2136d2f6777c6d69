/*
 * Builds one flat list in which a section row carries its enum value under sectionRole and a gap
 * row carries nothing there, so whether that role is valid tells the two apart. Lookup, reading
 * the selection and the change handler all rest on this test. A change of row goes out through
 * chosen, while setSelection moves the row silently, so the owner can mirror its own state here
 * without being called back.
 */
#include "Orvane/Settings/SettingsSidebar.h"

#include <QSignalBlocker>

namespace orvane {

namespace {
constexpr int sectionRole = Qt::UserRole + 1;
}

const std::vector<std::vector<SettingsSection>> &sidebarGroups()
{
    using S = SettingsSection;
    static const std::vector<std::vector<SettingsSection>> groups = {
        {S::general},
        {S::audio, S::brightness, S::keyboardBrightness, S::nowPlaying},
        {S::style, S::notch},
        {S::advanced, S::about},
    };
    return groups;
}

SettingsSidebar::SettingsSidebar(QWidget *parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("SettingsSidebar"));
    setIconSize(QSize(20, 20));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    // Four groups give three gaps between nine sections, twelve rows in all, so a row's index is
    // not its section's position; use row() to find one.
    bool first = true;
    for (const auto &group : sidebarGroups()) {
        if (!first) {
            auto *gap = new QListWidgetItem(this);
            gap->setFlags(Qt::NoItemFlags);
            gap->setSizeHint(QSize(0, 10));
        }
        first = false;
        for (SettingsSection section : group) {
            auto *item = new QListWidgetItem(sidebarTile(section), title(section), this);
            item->setData(sectionRole, int(section));
            item->setSizeHint(QSize(0, 28));
        }
    }
    connect(this, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        // An invalid variant turns into 0, so without the validity test a gap could pass for a
        // section numbered 0.
        if (current && current->data(sectionRole).isValid())
            emit chosen(SettingsSection(current->data(sectionRole).toInt()));
    });
}

QListWidgetItem *SettingsSidebar::row(SettingsSection section) const
{
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(sectionRole).isValid() && item(i)->data(sectionRole).toInt() == int(section))
            return item(i);
    return nullptr;
}

void SettingsSidebar::setSelection(SettingsSection section)
{
    // Without the blocker, a select() from code would come back through chosen and build its page
    // twice. A section without a row clears the current item.
    const QSignalBlocker quiet(this);
    setCurrentItem(row(section));
}

std::optional<SettingsSection> SettingsSidebar::selection() const
{
    if (!currentItem() || !currentItem()->data(sectionRole).isValid())
        return std::nullopt;
    return SettingsSection(currentItem()->data(sectionRole).toInt());
}

} // namespace orvane
