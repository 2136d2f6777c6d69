/*
 * Ties a check box and a combo box to stored settings, and builds rows that pair a label with a
 * control. User actions write through a signal handler, while redraw() runs at construction and
 * after settings changes to show the stored value, with the control's signals blocked so that a
 * refresh stays silent.
 */
#include "NowPlaying/Settings/SettingsControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace orvane {

BoundToggle::BoundToggle(const QString &text, Binding<bool> value, QWidget *parent)
    : QCheckBox(text, parent), m_value(std::move(value))
{
    // Unlike toggled, clicked is not emitted by setChecked(), so showing a value can't write it
    // back.
    connect(this, &QCheckBox::clicked, this, [this](bool on) { m_value.set(on); });
    redraw();
    m_changes = onSettingsChange(this, [this] { redraw(); });
}

void BoundToggle::redraw()
{
    const QSignalBlocker quiet(this);
    setChecked(m_value.get());
}

BoundPicker::BoundPicker(const QStringList &texts, std::function<int()> selectedIndex, std::function<void(int)> choose,
                         QWidget *parent)
    : QComboBox(parent), m_selectedIndex(std::move(selectedIndex))
{
    addItems(texts);
    // Only what the user picks is written; showing a value writes nothing.
    connect(this, &QComboBox::activated, this, [choose = std::move(choose)](int index) {
        if (index >= 0)
            choose(index);
    });
    redraw();
    m_changes = onSettingsChange(this, [this] { redraw(); });
}

void BoundPicker::redraw()
{
    const QSignalBlocker quiet(this);
    // An index of -1 clears the selection.
    setCurrentIndex(m_selectedIndex());
}

QWidget *labelledRow(const QString &label, QWidget *control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(label, row);
    title->setBuddy(control);
    line->addWidget(title);
    line->addStretch();
    control->setParent(row);
    line->addWidget(control);
    return row;
}

} // namespace orvane
