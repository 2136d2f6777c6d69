/*
 * Lays out the classic panel's options as a column of sections whose controls write straight to
 * their settings keys. Pickers and toggles work through bindings, while the two scaling sliders
 * write from their own slots. A settings change calls redraw, which sets both sliders and shows or
 * hides the button chooser. Values shown that way are set with signals blocked, so displaying a
 * setting never writes it back.
 */
#include "NowPlaying/Settings/ClassicSettingsView.h"

#include "NowPlaying/Settings/NotchButtonSettingsView.h"
#include "OrvaneCore/DynamicWidthSettingsView.h"
#include "OrvaneCore/ShortcutRecorder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {

using NowPlayingSettingsRules::text;

namespace {
// A slider over whole points of a key; a drag writes continuously.
QSlider *pointsSlider(const Key<double> &key, double minimum, double maximum, QWidget *parent)
{
    // The slot below holds key by reference, so key must outlive the slider.
    auto *slider = new QSlider(Qt::Horizontal, parent);
    // The bounds lose any fraction, since a slider counts in whole numbers.
    slider->setRange(int(minimum), int(maximum));
    // Shown values arrive with signals blocked: only the user's moves write.
    QObject::connect(slider, &QSlider::valueChanged, slider, [&key](int points) { key.set(double(points)); });
    return slider;
}

void showPoints(QSlider *slider, double points)
{
    // Without this, setValue would emit valueChanged and store the rounded or clamped number over
    // the original.
    const QSignalBlocker quiet(slider);
    // 80.6 shows as 81. NaN and infinity have no usable rounding, so they show as the minimum. The
    // slider itself clamps a number outside its range, but the key keeps what it had.
    slider->setValue(std::isfinite(points) ? int(std::lround(points)) : slider->minimum());
}
} // namespace

ClassicSettingsView::ClassicSettingsView(QWidget *parent)
    : QWidget(parent),
      m_shape(BoundPicker::make(NowPlayingSettingsRules::shapeOptions(), keyBinding(Keys::nowPlayingShape()))),
      m_shadow(BoundPicker::make(NowPlayingSettingsRules::blurModeOptions(),
                                 keyBinding(Keys::nowPlayingUseArtworkAccentColor())))
{
    setObjectName(QStringLiteral("ClassicSettingsView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *looks = new FormSection;
    m_shape->setObjectName(QStringLiteral("shape"));
    m_shadow->setObjectName(QStringLiteral("artworkShadow"));
    looks->addRow(labelledRow(text("Shape"), m_shape));
    looks->addRow(labelledRow(text("Artwork Shadow"), m_shadow));
    column->addWidget(looks);
    column->addWidget(makeExpandedView());

    auto *width = FormSection::titled(text("Dynamic Width"));
    // The width is optional, and an empty one passes unchanged in both directions, so having no
    // constant width stays distinct from a width of zero.
    m_width = new DynamicWidthSettingsView(
        Binding<std::optional<double>>{[] { return Keys::nowPlayingConstantWidth().get(); },
                                       [](const std::optional<double> &w) { Keys::nowPlayingConstantWidth().set(w); }},
        keyBinding(Keys::nowPlayingConstantWidthAlignment()));
    width->addRow(m_width);
    column->addWidget(width);
    column->addWidget(makeScaling());
    // Takes up the spare height, so the sections stay together at the top.
    column->addStretch();
    // Has to come after makeExpandedView and makeScaling: redraw uses m_buttons, m_height and
    // m_maxWidth without a null check, and those two methods create them.
    redraw();
    // Redrawing after the user's own drag is harmless, because showPoints can't trigger another
    // write.
    m_changes = onSettingsChange(this, [this] { redraw(); });
}

FormSection *ClassicSettingsView::makeExpandedView()
{
    auto *header
        = withCaption(sectionTitle(text("Expanded View")), text("Click on the small HUD to expand to the large view."));
    auto *section = new FormSection(header);
    m_controls = BoundToggle::forKey(text("Show Media Controls"), Keys::nowPlayingShowControls());
    m_controls->setObjectName(QStringLiteral("showMediaControls"));
    section->addRow(m_controls);
    m_appShortcut
        = BoundToggle::forKey(text("Show Application Shortcut"), Keys::nowPlayingShowPlayingApplicationShortcut());
    section->addRow(m_appShortcut);
    m_recorder = new ShortcutRecorder(NowPlayingShortcut::showExpanded);
    section->addRow(labelledRow(text("Keyboard Shortcut"), m_recorder));
    // Always created, even when the controls are off; redraw then only hides it, so it needn't be
    // rebuilt when they come back on.
    m_buttons = new NowPlaying::NotchSettingsView;
    section->addRow(m_buttons);
    return section;
}

FormSection *ClassicSettingsView::makeScaling()
{
    auto *header = new QWidget;
    auto *line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(sectionTitle(text("Scaling"), header));
    line->addStretch();
    m_reset = new QPushButton(text("Reset"), header);
    m_reset->setObjectName(QStringLiteral("resetScaling"));
    m_reset->setFlat(true);
    m_reset->setCursor(Qt::PointingHandCursor);
    // Only the settings are reset here. The sliders aren't touched directly; they take on the new
    // values in redraw.
    connect(m_reset, &QPushButton::clicked, this, [] { NowPlayingSettingsRules::resetScaling(); });
    line->addWidget(m_reset);
    auto *section = new FormSection(header);

    auto *sliders = new QWidget;
    auto *row = new QHBoxLayout(sliders);
    row->setContentsMargins(0, 0, 0, 0);
    m_height = pointsSlider(Keys::nowPlayingWindowHeight(), NowPlayingSettingsRules::windowHeightMinimum,
                            NowPlayingSettingsRules::windowHeightMaximum, sliders);
    m_height->setObjectName(QStringLiteral("windowHeight"));
    m_maxWidth = pointsSlider(Keys::nowPlayingMaxWidth(), NowPlayingSettingsRules::maxWidthMinimum,
                              NowPlayingSettingsRules::maxWidthMaximum, sliders);
    m_maxWidth->setObjectName(QStringLiteral("maxWidth"));
    row->addWidget(m_height);
    row->addWidget(m_maxWidth);
    section->addRow(
        withCaption(sliders, text("Use these sliders if the now playing window does not scale well on your display.")));
    return section;
}

void ClassicSettingsView::redraw()
{
    // Hiding the chooser doesn't clear its setting, so the chosen buttons are still there when the
    // controls are switched on again.
    m_buttons->setVisible(Keys::nowPlayingShowControls().get());
    // Read from the keys each time, not from the sliders, whose numbers may be rounded or clamped.
    showPoints(m_height, Keys::nowPlayingWindowHeight().get());
    showPoints(m_maxWidth, Keys::nowPlayingMaxWidth().get());
}

} // namespace orvane
