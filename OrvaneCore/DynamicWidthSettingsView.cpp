/*
 * Edits an optional width through a checkbox and a slider, and an optional alignment through a row
 * of buttons. User input is written to a binding first; redraw then reads the bindings back and
 * sets the controls from them. The settings subscription runs the same redraw, so changes made
 * elsewhere show up too. The bindings are the one source of the values, with no second copy here.
 */
#include "OrvaneCore/DynamicWidthSettingsView.h"

#include "OrvaneCore/CoreStrings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {

const std::array<Alignment, 3> &DynamicWidthSettingsView::alignments()
{
    // The plain centre, not the HUD's: both are stored as "Center".
    static const std::array<Alignment, 3> all = {Alignment::leading(), Alignment::center(), Alignment::trailing()};
    return all;
}

QString DynamicWidthSettingsView::widthLabel(double width)
{
    return coreString("Fixed width of ") + QString::asprintf("%.0f", width);
}

DynamicWidthSettingsView::DynamicWidthSettingsView(Binding<std::optional<double>> width,
                                                   std::optional<Binding<Alignment>> alignment, QWidget *parent)
    : QWidget(parent), m_width(std::move(width)), m_alignmentBinding(std::move(alignment))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_dynamic = new QCheckBox(coreString("Use Dynamic Width"), this);
    m_dynamic->setObjectName(QStringLiteral("useDynamicWidth"));
    connect(m_dynamic, &QCheckBox::toggled, this, [this](bool on) {
        m_width.set(on ? std::nullopt : std::optional<double>(startingWidth));
        redraw();
    });
    column->addWidget(m_dynamic);

    // One position per point: the slider is continuous for a width in points.
    m_slider = new SettingsSlider(int(maximumWidth - minimumWidth), QStringLiteral("200"), QStringLiteral("500"), this);
    m_slider->setObjectName(QStringLiteral("fixedWidth"));
    connect(m_slider, &SettingsSlider::moved, this, [this](int position) {
        // Position 0 is 200 points, so position 100 stores 300.
        m_width.set(minimumWidth + position);
        redraw();
    });
    column->addWidget(m_slider);

    // Without an alignment binding the row and the button group stay null, which redraw checks
    // before it uses them.
    if (m_alignmentBinding) {
        m_alignmentRow = new QWidget(this);
        auto *row = new QHBoxLayout(m_alignmentRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(coreString("Alignment"), m_alignmentRow));
        row->addStretch();
        m_alignment = new QButtonGroup(this);
        for (int i = 0; i < int(alignments().size()); ++i) {
            // Shown by the stored name, untranslated.
            auto *segment = new QPushButton(alignments()[i].rawValue(), m_alignmentRow);
            segment->setCheckable(true);
            row->addWidget(segment);
            // The id is the index into alignments(), which the click handler uses to find the
            // choice.
            m_alignment->addButton(segment, i);
        }
        // idClicked follows clicks and not setChecked, so redraw cannot set off a write here.
        connect(m_alignment, &QButtonGroup::idClicked, this, [this](int i) {
            m_alignmentBinding->set(alignments()[i]);
            redraw();
        });
        column->addWidget(m_alignmentRow);
    }
    redraw();
    m_changes = onSettingsChange(this, [this] { redraw(); });
}

void DynamicWidthSettingsView::redraw()
{
    const std::optional<double> width = m_width.get();
    {
        // setChecked emits toggled, whose handler writes the width. Unblocked, a change from
        // dynamic to a stored 420 would uncheck the box and overwrite the 420 with 300.
        const QSignalBlocker quiet(m_dynamic);
        m_dynamic->setChecked(!width);
    }
    m_slider->setVisible(bool(width));
    // Only the position is clamped: a stored 620 becomes 500 and lands on position 300, while the
    // label gets 620.
    if (width)
        m_slider->display(int(std::lround(std::clamp(*width, minimumWidth, maximumWidth) - minimumWidth)),
                          widthLabel(*width));
    if (!m_alignmentRow)
        return;
    m_alignmentRow->setVisible(bool(width));
    // Comparing stored names lets the HUD's centre mark the "Center" segment as well.
    const QString stored = m_alignmentBinding->get().rawValue();
    for (int i = 0; i < int(alignments().size()); ++i) {
        const QSignalBlocker quiet(m_alignment->button(i));
        m_alignment->button(i)->setChecked(alignments()[i].rawValue() == stored);
    }
}

} // namespace orvane
