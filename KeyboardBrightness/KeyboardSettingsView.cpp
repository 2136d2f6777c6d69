/*
 * Builds the settings page and keeps its two mode rows in step with the stored settings. A click
 * only writes the mode; redraw() reads the settings back and sets both rows, once at construction
 * and again on settings changes. Which app handles brightness events also counts, since it decides
 * whether the brightness-keys row can be chosen.
 */
#include "KeyboardBrightness/KeyboardSettingsView.h"

#include "KeyboardBrightness/KeyboardBrightnessSettings.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/SettingsTab.h"
#include "OrvaneCore/ShortcutRecorder.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace orvane {

namespace {
QString text(const char *english)
{
    return QCoreApplication::translate("KeyboardBrightness", english);
}

// Puts a label and a recorder on one line. The recorder arrives without a parent and belongs to
// the row from here on.
QWidget *recorderRow(const QString &label, ShortcutRecorder *recorder, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new QLabel(label, row));
    recorder->setParent(row);
    line->addWidget(recorder);
    return row;
}

// Sources are compared by name alone.
bool appHandlesBrightness()
{
    return Keys::hideNativeHUDsForBrightness().get().name == ExternalSourceSupport::orvane().name;
}
} // namespace

KeyboardSettingsView::KeyboardSettingsView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KeyboardSettingsView"));
    // makeModePicker() runs while these arguments are built and sets the radio buttons and
    // recorders, so redraw() must not be called before this line.
    m_tab = new SettingsTab(BarHUDKind::keyboardBrightness, keyBinding(Keys::keyboardBrightnessEnabled()),
                            keyBinding(Keys::keyboardBrightnessDisplayPosition()), makeModePicker(), this);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_tab);
    redraw();
    m_changes = onSettingsChange(this, [this] { redraw(); });
}

QWidget *KeyboardSettingsView::makeModePicker()
{
    // Titled "Keyboard Shortcut", the title itself hidden.
    auto *section = new FormSection;
    section->setAccessibleName(text("Keyboard Shortcut"));
    // The radio buttons have different parents, and Qt makes them exclusive by themselves only
    // among siblings, so a group has to join them.
    auto *modes = new QButtonGroup(section);

    auto *first = new QWidget;
    auto *firstLine = new QHBoxLayout(first);
    firstLine->setContentsMargins(0, 0, 0, 0);
    firstLine->setSpacing(0);
    m_brightnessKeys = new QRadioButton(first);
    m_brightnessKeys->setObjectName(QStringLiteral("brightnessKeys"));
    firstLine->addWidget(m_brightnessKeys);
    firstLine->addWidget(textWithSymbols(text("Control + Brightness Keys (Ctrl + %1)"), QStringLiteral("sun.min"),
                                         QStringLiteral("sun.max"), first),
                         1);
    section->addRow(withCaption(first, text("This mode only works when the Keyboard event controller mode is selected.")));

    auto *second = new QWidget;
    auto *secondLine = new QHBoxLayout(second);
    secondLine->setContentsMargins(0, 0, 0, 0);
    m_shortcut = new QRadioButton(text("Custom Shortcut"), second);
    m_shortcut->setObjectName(QStringLiteral("keyboardShortcut"));
    secondLine->addWidget(m_shortcut, 0, Qt::AlignVCenter);
    secondLine->addStretch();
    auto *recorders = new QWidget(second);
    auto *column = new QVBoxLayout(recorders);
    column->setContentsMargins(0, 0, 0, 0);
    m_increase = new ShortcutRecorder(QString::fromLatin1(ShortcutName::increaseKeyboardBrightness));
    m_decrease = new ShortcutRecorder(QString::fromLatin1(ShortcutName::decreaseKeyboardBrightness));
    column->addWidget(recorderRow(text("Increase"), m_increase, recorders), 0, Qt::AlignRight);
    column->addWidget(recorderRow(text("Decrease"), m_decrease, recorders), 0, Qt::AlignRight);
    secondLine->addWidget(recorders);
    section->addRow(second);

    modes->addButton(m_brightnessKeys);
    modes->addButton(m_shortcut);
    // clicked comes from a user's choice and not from setChecked(), so redraw() can't write the
    // mode back.
    connect(m_brightnessKeys, &QRadioButton::clicked, this,
            [] { Keys::keyboardBrightnessShortcut().set(KeyboardBrightnessShortcut::brightnessKeys); });
    connect(m_shortcut, &QRadioButton::clicked, this,
            [] { Keys::keyboardBrightnessShortcut().set(KeyboardBrightnessShortcut::keyboardShortcut); });
    return section;
}

// With the mode at brightnessKeys while another app handles brightness, the first row is disabled
// and neither row is checked. The stored mode is kept, so the row is checked again once this app
// takes over.
void KeyboardSettingsView::redraw()
{
    const bool selectable = appHandlesBrightness();
    const auto mode = Keys::keyboardBrightnessShortcut().get();
    m_brightnessKeys->setEnabled(selectable);
    // A row that can't be chosen shows no choice either.
    const QSignalBlocker quietKeys(m_brightnessKeys), quietShortcut(m_shortcut);
    auto *group = m_brightnessKeys->group();
    // An exclusive group won't let its checked button be unchecked, which would rule out the state
    // with no choice; exclusivity is off just while both rows are set.
    group->setExclusive(false);
    m_brightnessKeys->setChecked(selectable && mode == KeyboardBrightnessShortcut::brightnessKeys);
    m_shortcut->setChecked(mode == KeyboardBrightnessShortcut::keyboardShortcut);
    group->setExclusive(true);
}

} // namespace orvane
