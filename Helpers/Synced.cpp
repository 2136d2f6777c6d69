/*
 * Lays out a header with a switch above a replaceable set of controls. build needs m_make, m_count
 * and m_spreadFirst to be set beforehand, since it creates the first controls at once. The switch
 * and direct callers both go through setSynced, which updates the state, spreads the first value
 * when turning on and rebuilds the controls.
 */
#include "Helpers/Synced.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

void Synced::build(const QString &title, bool allEqual)
{
    m_synced = allEqual;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout;
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName("syncedTitle");
    header->addWidget(titleLabel);
    header->addStretch();
    m_switch = new QCheckBox(QCoreApplication::translate("Helpers", "Sync"), this);
    m_switch->setObjectName("sync");
    m_switch->setChecked(m_synced);
    connect(m_switch, &QCheckBox::toggled, this, [this](bool on) { setSynced(on); });
    header->addWidget(m_switch);
    layout->addLayout(header);
    m_rows = new QVBoxLayout;
    layout->addLayout(m_rows);
    showControls();
}

void Synced::setSynced(bool on)
{
    if (on == m_synced)
        return;
    m_synced = on;
    {
        const QSignalBlocker block(m_switch);
        m_switch->setChecked(on);
    }
    // One control shows one value: every source takes the first one's.
    if (on)
        m_spreadFirst();
    // Comes after the spread, so that the new control is made when the sources already agree.
    showControls();
}

void Synced::showControls()
{
    // Deleting a widget also takes it out of m_rows. Pointers obtained earlier from controls()
    // dangle from here on.
    for (QWidget *control : m_controls)
        delete control;
    m_controls.clear();
    if (m_synced) {
        m_controls.push_back(m_make(-1, this));
    } else {
        for (int i = 0; i < m_count; ++i)
            m_controls.push_back(m_make(i, this));
    }
    for (QWidget *control : m_controls)
        m_rows->addWidget(control);
}

} // namespace orvane
