#pragma once

#include "Async/Subscription.h"
#include "OrvaneCore/Alignment.h"
#include "OrvaneCore/SettingsViews.h"

#include <QWidget>

#include <optional>

class QButtonGroup;
class QCheckBox;

namespace orvane {

// Edits a panel's width: dynamic (no width stored) or a fixed width of 200 …
// 500 points, and, when the caller has one, where the content sits inside the
// fixed width. Turning "Use Dynamic Width" off always starts at 300; turning
// it on forgets the width. A stored width outside 200 … 500 is shown at the
// nearer end of the slider, with its label telling the stored value, and is
// not corrected. Writes only through its two bindings.
class DynamicWidthSettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr double minimumWidth = 200;
    static constexpr double maximumWidth = 500;
    static constexpr double startingWidth = 300;

    DynamicWidthSettingsView(Binding<std::optional<double>> width, std::optional<Binding<Alignment>> alignment,
                             QWidget *parent = nullptr);

    QCheckBox *dynamicSwitch() const { return m_dynamic; }
    SettingsSlider *widthSlider() const { return m_slider; }
    // The segmented picker; none without an alignment binding.
    QButtonGroup *alignmentPicker() const { return m_alignment; }
    // The picker's three choices, in order.
    static const std::array<Alignment, 3> &alignments();
    // "Fixed width of 300".
    static QString widthLabel(double width);

    void redraw();

private:
    Binding<std::optional<double>> m_width;
    std::optional<Binding<Alignment>> m_alignmentBinding;
    QCheckBox *m_dynamic;
    SettingsSlider *m_slider;
    QWidget *m_alignmentRow = nullptr;
    QButtonGroup *m_alignment = nullptr;
    Subscription m_changes;
};

} // namespace orvane
