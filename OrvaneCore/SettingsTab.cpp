/*
 * Builds the settings page for one kind of HUD and keeps its controls in step with the stored
 * settings. Each visible control writes its setting and then calls redraw(), which reads
 * everything back, so the settings and not the widgets hold the truth. Changes made elsewhere
 * reach the page by the same redraw(). The rules at the top are free of widgets and turn durations
 * and kinds into slider positions, labels and visibility.
 */
#include "OrvaneCore/SettingsTab.h"

#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/CoreStrings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {

namespace SettingsTabRules {

// The row makes sense only when another app supplies the values, which is judged by comparing
// source names; keyboard brightness has no such source and never shows it.
bool showsTouchBarRow(BarHUDKind kind, const ExternalSourceSupport &audioSource,
                      const ExternalSourceSupport &brightnessSource)
{
    const QString app = ExternalSourceSupport::orvane().name;
    switch (kind) {
    case BarHUDKind::volume: return audioSource.name != app;
    case BarHUDKind::brightness: return brightnessSource.name != app;
    case BarHUDKind::keyboardBrightness: return false;
    }
    return false;
}

// Two decimals always, so 1.5 reads as 1.50.
QString hideAfterLabel(double seconds)
{
    return coreString("Hide HUD after %1 seconds").arg(QString::asprintf("%.2f", seconds));
}

QString enableTitle(BarHUDKind kind)
{
    return coreString("Enable %1 HUD").arg(title(kind));
}

// Maps seconds to tenths above 0.5: 0.5 gives position 0 and 1.2 gives 7. Rounding keeps a tiny
// binary error from dropping a step, and values beyond the range stick to the nearest end.
int durationPosition(double seconds)
{
    return std::clamp(int(std::lround((seconds - 0.5) * 10)), 0, durationPositions - 1);
}

// The inverse of durationPosition: position 7 gives 12 / 10.0, that is 1.2.
double durationValue(int position)
{
    // Tenths divided once, so 0.6 is stored as 0.6.
    return (5 + std::clamp(position, 0, durationPositions - 1)) / 10.0;
}

} // namespace SettingsTabRules

SettingsTab::SettingsTab(BarHUDKind kind, Binding<bool> enabled, Binding<Alignment> displayPosition, QWidget *content,
                         QWidget *parent)
    : SettingsForm(parent), m_kind(kind), m_enabled(std::move(enabled)), m_displayPosition(std::move(displayPosition))
{
    setObjectName(QStringLiteral("SettingsTab"));
    // Created before the sections because both take it as their parent. Everything the enable
    // switch turns off lives in it.
    m_group = new QWidget(this);
    auto *blocks = new QVBoxLayout(m_group);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(14);
    m_placement = makePlacement();
    blocks->addWidget(m_placement);
    m_touchBar = new QCheckBox(coreString("Show When Using Touchbar Sliders"), m_group);
    m_touchBar->setObjectName(QStringLiteral("showHUDOnTouchbarScrubbing"));
    connect(m_touchBar, &QCheckBox::toggled, this, [](bool on) { Keys::showHUDOnTouchbarScrubbing().set(on); });
    blocks->addWidget(m_touchBar);
    blocks->addWidget(makeBehavior());
    // Extra content is optional. Once in the group, it is disabled together with the other blocks.
    if (content) {
        content->setParent(m_group);
        blocks->addWidget(content);
    }
    addRow(m_group);
    addStretch();

    // Kept out of m_group: inside it, switching the HUD off would also disable the box needed to
    // switch it on again.
    m_enable = new QCheckBox(SettingsTabRules::enableTitle(kind));
    m_enable->setObjectName(QStringLiteral("enableHUD"));
    connect(m_enable, &QCheckBox::toggled, this, [this](bool on) {
        m_enabled.set(on);
        redraw();
    });
    addToolbarItem(this, m_enable);

    // Has to follow the creation of all the controls, since redraw() uses each of them without a
    // null check.
    redraw();
    m_changes = onSettingsChange(this, [this] { redraw(); });
}

FormSection *SettingsTab::makePlacement()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QWidget(header);
    auto *column = new QVBoxLayout(titles);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sectionTitle(coreString("Placement"), titles));
    m_caption = captionLabel(coreString("Applies to Volume and (Keyboard) Brightness."), titles);
    column->addWidget(m_caption);
    row->addWidget(titles, 1);
    m_sync = new QCheckBox(coreString("Sync"), header);
    m_sync->setObjectName(QStringLiteral("syncDisplayPosition"));
    connect(m_sync, &QCheckBox::toggled, this, [this](bool on) {
        Keys::syncDisplayPosition().set(on);
        redraw();
    });
    row->addWidget(m_sync, 0, Qt::AlignBottom);

    auto *section = new FormSection(header, m_group);
    auto *pickerRow = new QWidget;
    auto *pickerLayout = new QHBoxLayout(pickerRow);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->addWidget(new QLabel(coreString("Position on Screen"), pickerRow));
    pickerLayout->addStretch();
    m_position = new QComboBox(pickerRow);
    m_position->setObjectName(QStringLiteral("positionOnScreen"));
    // Added in the order of allCases(), which positionChosen relies on to turn an index back into
    // an alignment. The raw value is stored as item data so that redraw() can find the entry.
    for (const Alignment &a : Alignment::allCases())
        m_position->addItem(a.description(), a.rawValue());
    // activated fires only when the user picks an entry, not when redraw() sets the index, and it
    // also fires when the current entry is picked again.
    connect(m_position, &QComboBox::activated, this, &SettingsTab::positionChosen);
    pickerLayout->addWidget(m_position);
    section->addRow(pickerRow);
    return section;
}

FormSection *SettingsTab::makeBehavior()
{
    auto *header = new QWidget;
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sectionTitle(coreString("Behavior"), header));
    column->addWidget(new QLabel(coreString("Applies to Volume and (Keyboard) Brightness."), header));
    auto *section = new FormSection(header, m_group);
    // The slider takes its highest position, not the number of positions, hence the minus one.
    m_duration = new SettingsSlider(SettingsTabRules::durationPositions - 1, QStringLiteral("0.5"), QStringLiteral("5"));
    m_duration->setObjectName(QStringLiteral("systemHUDVisibilityDuration"));
    connect(m_duration, &SettingsSlider::moved, this, [this](int position) {
        Keys::systemHUDVisibilityDuration().set(SettingsTabRules::durationValue(position));
        redraw();
    });
    section->addRow(m_duration);
    return section;
}

void SettingsTab::positionChosen(int index)
{
    const Alignment chosen = Alignment::allCases().at(index);
    // Chosen each time: flipping "Sync" switches which setting is edited.
    if (Keys::syncDisplayPosition().get())
        Keys::syncedDisplayPosition().set(chosen);
    else
        m_displayPosition.set(chosen);
    redraw();
}

void SettingsTab::setDisablePositionPicker(bool disable)
{
    m_disablePositionPicker = disable;
    redraw();
}

void SettingsTab::redraw()
{
    const bool enabled = m_enabled.get();
    const bool synced = Keys::syncDisplayPosition().get();
    m_group->setEnabled(enabled);
    // The placement section sits inside m_group, so it is usable only when the HUD is enabled and
    // the picker is not disabled as well.
    m_placement->setEnabled(!m_disablePositionPicker);
    m_caption->setVisible(synced);
    // Setting a check box emits toggled when its state changes. Unblocked, that would write the
    // value just read back into the settings and enter redraw() again from its own handler.
    const QSignalBlocker quietSync(m_sync), quietEnable(m_enable), quietPosition(m_position), quietTouchBar(m_touchBar);
    m_enable->setChecked(enabled);
    m_sync->setChecked(synced);
    // Shows the same setting that positionChosen would write, so turning "Sync" on or off can
    // change the displayed position without altering either stored one.
    const Alignment shown = synced ? Keys::syncedDisplayPosition().get() : m_displayPosition.get();
    // findData gives -1 for a raw value not in the list, which leaves the box with no entry
    // selected.
    m_position->setCurrentIndex(m_position->findData(shown.rawValue()));
    // No Linux machine has a Touch Bar: the row is never shown (its setting
    // keeps its value).
    m_touchBar->setVisible(false);
    m_touchBar->setChecked(Keys::showHUDOnTouchbarScrubbing().get());
    const double duration = Keys::systemHUDVisibilityDuration().get();
    // The label takes the stored duration and the knob a clamped position: a stored 7 seconds
    // would read 7.00 with the knob at its last position.
    m_duration->display(SettingsTabRules::durationPosition(duration), SettingsTabRules::hideAfterLabel(duration));
}

} // namespace orvane
