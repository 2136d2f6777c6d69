/*
 * Lets the user choose the two step sizes with sliders, whose whole-number positions StepSizes
 * maps to stored fractions and back. Dragging a slider writes only its settings key; the change
 * subscription then runs redraw, which reads both keys and sets both sliders and labels. The
 * popover's reset button takes the same path, so it needs no link to the sliders.
 */
#include "OrvaneCore/ControlsSettingsView.h"

#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/CoreStrings.h"
#include "Platform/Symbols/SymbolCatalogue.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {

namespace StepSizes {

// Position 0 stands for 1 %, hence the minus one: 0.0625 is 6.25 %, rounds to 6 and gives position
// 5. The clamp holds values outside the slider's range at its ends.
int regularPosition(float value)
{
    return std::clamp(int(std::lround(value * 100)) - 1, 0, regularPositions - 1);
}

// Position 5 gives 0.06, so a drag stores whole percents, and a stored 0.0625 is not reproduced by
// its own position.
float regularValue(int position)
{
    return float(std::clamp(position, 0, regularPositions - 1) + 1) / 100.0f;
}

// Counts in 1/128 steps: 1/64 is 2/128 and gives position 1, 1/16 is 8/128 and gives the last
// position, 7.
int granularPosition(float value)
{
    return std::clamp(int(std::lround(value * 128)) - 1, 0, granularPositions - 1);
}

// Multiples of 1/128 are exact in a float, so a value made here maps back to the position it came
// from.
float granularValue(int position)
{
    return float(std::clamp(position, 0, granularPositions - 1) + 1) / 128.0f;
}

QString regularLabel(float value)
{
    return coreString("Take Regular Steps of ") + QString::asprintf("%.0f", double(value) * 100) + QLatin1Char('%');
}

// Keeps one decimal because neighbouring positions are less than 1 % apart: 1/128 is 0.78 % and
// reads 0.8%, 2/128 reads 1.6%.
QString granularLabel(float value)
{
    return coreString("Take Granular Steps of ") + QString::asprintf("%.1f", double(value) * 100) + QLatin1Char('%');
}

void reset()
{
    Keys::regularStepSize().reset();
    Keys::granularStepSize().reset();
}

} // namespace StepSizes

namespace {
// Looks the text up in the "Orvane" context, whereas coreString uses "OrvaneCore"; a translation
// filed under one is not found under the other.
QString mainString(const char *english)
{
    return QCoreApplication::translate("Orvane", english);
}

} // namespace

// The keyboard text must stay last, because makePopover picks the sun symbols by position and not
// by content.
QStringList ControlsSettingsView::optionTexts()
{
    return {coreString("Alt + %1 opens the appropriate settings"), coreString("Alt + ⇧ + %1 makes more granular changes"),
            coreString("⇧ + %1 makes a sound (Volume only)"), coreString("⇧ + Super + %1 will min/max"),
            coreString("Ctrl + %1 + any of the above commands applies to keyboard brightness.")};
}

ControlsSettingsView::ControlsSettingsView(const QString &minIcon, const QString &maxIcon, QWidget *parent)
    : FormSection(new QWidget, parent), m_minIcon(minIcon), m_maxIcon(maxIcon)
{
    auto *headerRow = new QHBoxLayout(header());
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(withCaption(new QLabel(coreString("Common Controls")),
                                     coreString("Applies to Volume, Display and Keyboard Brightness."), header()));
    headerRow->addStretch();
    m_options = new QPushButton(mainString("Options"), header());
    m_options->setObjectName(QStringLiteral("options"));
    m_options->setFlat(true); // a link
    connect(m_options, &QPushButton::clicked, this, &ControlsSettingsView::toggleOptions);
    headerRow->addWidget(m_options);

    // The highest position is one less than the count: 0 to 9, the same range that regularPosition
    // returns.
    m_regular = new SettingsSlider(StepSizes::regularPositions - 1, QStringLiteral("1%"), QStringLiteral("10%"));
    m_regular->setObjectName(QStringLiteral("regularStepSize"));
    connect(m_regular, &SettingsSlider::moved, this,
            [](int position) { Keys::regularStepSize().set(StepSizes::regularValue(position)); });
    addRow(m_regular);
    m_granular = new SettingsSlider(StepSizes::granularPositions - 1, QStringLiteral("1%"), QStringLiteral("5%"));
    m_granular->setObjectName(QStringLiteral("granularStepSize"));
    connect(m_granular, &SettingsSlider::moved, this,
            [](int position) { Keys::granularStepSize().set(StepSizes::granularValue(position)); });
    addRow(m_granular);

    redraw();
    m_changes = onSettingsChange(this, [this] { redraw(); });
}

void ControlsSettingsView::redraw()
{
    // The keys' ranges hold a stray stored value at the nearer end.
    const float regular = Keys::regularStepSize().get();
    const float granular = Keys::granularStepSize().get();
    m_regular->display(StepSizes::regularPosition(regular), StepSizes::regularLabel(regular));
    m_granular->display(StepSizes::granularPosition(granular), StepSizes::granularLabel(granular));
}

void ControlsSettingsView::toggleOptions()
{
    // Closing only hides the frame, which is built once and shown again later. Its visibility, not
    // the pointer, therefore decides between closing and opening.
    if (m_popover && m_popover->isVisible()) {
        m_popover->close();
        return;
    }
    if (!m_popover)
        m_popover = makePopover();
    m_popover->adjustSize();
    // A popup is a window of its own, so the button's lower left corner has to be turned into
    // global coordinates.
    m_popover->move(m_options->mapToGlobal(QPoint(0, m_options->height())));
    m_popover->show();
}

QFrame *ControlsSettingsView::makePopover()
{
    // As a Qt::Popup the frame closes on a click outside it, yet this view still owns and deletes
    // it.
    auto *popover = new QFrame(this, Qt::Popup);
    popover->setObjectName(QStringLiteral("optionsPopover"));
    popover->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(popover);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(5);
    const QStringList texts = optionTexts();
    for (int i = 0; i < texts.size(); ++i) {
        const bool keyboardRow = i == texts.size() - 1;
        column->addWidget(textWithSymbols(texts[i], keyboardRow ? QStringLiteral("sun.min") : m_minIcon,
                                          keyboardRow ? QStringLiteral("sun.max") : m_maxIcon, popover));
    }
    auto *reset = new QPushButton(coreString("Reset Step Sizes"), popover);
    reset->setObjectName(QStringLiteral("resetStepSizes"));
    // The popover stays open; the sliders follow the keys.
    connect(reset, &QPushButton::clicked, popover, [] { StepSizes::reset(); });
    column->addWidget(reset, 0, Qt::AlignLeft);
    return popover;
}

} // namespace orvane
