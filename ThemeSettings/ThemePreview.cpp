/*
 * Drives one HUD view with invented values. While the window is active, tick() draws a new sample,
 * hands it on through publish() and schedules itself again one second later; the setters for
 * visibility and transition change one field and publish the current sample again. publish() is
 * where the cell's fields become a HUD environment, so a new field has to be passed on there. For
 * the notch theme the cell also paints the black shape behind the view.
 */
#include "ThemeSettings/ThemePreview.h"

#include "Helpers/Animated.h"
#include "Helpers/ThemeWidget.h"
#include "Platform/Symbols/SymbolCatalogue.h"
#include "ThemeSettings/ThemeViews.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <random>

namespace orvane {

std::function<float()> uniformRandom()
{
    // The engine is shared, so copies of the returned function go on through one sequence instead
    // of each repeating it.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(*engine); };
}

namespace {
constexpr double notchTop = 6;

// The notch outline: concave top corners meeting the screen edge, rounded
// bottom corners.
QPainterPath notchShape(const QRectF &r, double topRadius, double bottomRadius)
{
    // The straight sides stand topRadius in from the rectangle, so the body is 2 * topRadius
    // narrower than r.
    QPainterPath p;
    p.moveTo(r.left(), r.top());
    p.quadTo(r.left() + topRadius, r.top(), r.left() + topRadius, r.top() + topRadius);
    p.lineTo(r.left() + topRadius, r.bottom() - bottomRadius);
    p.quadTo(r.left() + topRadius, r.bottom(), r.left() + topRadius + bottomRadius, r.bottom());
    p.lineTo(r.right() - topRadius - bottomRadius, r.bottom());
    p.quadTo(r.right() - topRadius, r.bottom(), r.right() - topRadius, r.bottom() - bottomRadius);
    p.lineTo(r.right() - topRadius, r.top() + topRadius);
    p.quadTo(r.right() - topRadius, r.top(), r.right(), r.top());
    p.closeSubpath();
    return p;
}
} // namespace

ThemePreview::ThemePreview(Theme theme, PreviewSamples samples, QWidget *parent)
    : QWidget(parent), m_theme(theme), m_samples(std::move(samples)), m_view(orvane::hudView(theme, this, *m_samples.clock))
{
    // From here on m_samples.random is set, so tick() can call it unchecked.
    if (!m_samples.random)
        m_samples.random = uniformRandom();
    // The themes' gestures never act in a preview.
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_view->setShowAnimation(halfSecondSpring());
    if (theme == Theme::notch) {
        QPalette dark = m_view->palette();
        dark.setColor(QPalette::Window, Qt::black);
        dark.setColor(QPalette::WindowText, Qt::white);
        m_view->setPalette(dark);
    }
    publish();
}

void ThemePreview::setShowPreview(bool show)
{
    m_showPreview = show;
    publish();
}

void ThemePreview::setWindowTransition(PopupTransition transition)
{
    m_transition = transition;
    publish();
}

void ThemePreview::setWindowActive(bool active)
{
    if (!active) {
        m_loop.cancel();
        return;
    }
    // A second activation leaves a pending tick alone; otherwise each one would draw an extra
    // sample at once.
    if (!m_loop.isPending())
        tick();
}

void ThemePreview::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange)
        setWindowActive(isActiveWindow());
    QWidget::changeEvent(event);
}

// One second of the made-up values: now and then a device picture, a disabled
// second (never two in a row, keeping the value), else a new value.
void ThemePreview::tick()
{
    // Draws are taken only when needed and in a fixed order: picture, symbol index, disabled,
    // value. Scripted sources depend on it.
    QStringList symbols = {"headphones", "airplayaudio", "display"};
    symbols += m_samples.deviceSymbols;
    if (m_samples.random() > 0.8f) {
        // With four symbols a draw of 0.99 gives int(3.96) = 3; a draw of exactly 1 would give 4
        // and is held to 3.
        const int index = std::min(int(m_samples.random() * symbols.size()), int(symbols.size()) - 1);
        m_state.altSymbol = symbols[index];
        m_state.altImage = SymbolCatalogue::shared().image(m_state.altSymbol);
    } else {
        m_state.altSymbol.clear();
        m_state.altImage.reset();
    }
    if (m_state.isDisabled)
        m_state.isDisabled = false;
    else
        m_state.isDisabled = m_samples.random() > 0.8f;
    if (!m_state.isDisabled)
        m_state.value = m_samples.random();
    publish();
    m_loop = m_samples.clock->schedule(seconds(1), this, [this] { tick(); });
}

void ThemePreview::publish()
{
    HUDEnvironment env;
    const float value = m_state.value;
    // The binding reads a copy of this sample and has no setter, so later ticks reach the view
    // only through a new environment.
    env.hudValueBinding = Binding<float>{[value] { return value; }, {}};
    env.hudValue = value;
    env.hudValueDisabled = m_state.isDisabled;
    env.altImage = m_state.altImage;
    env.showWindow = m_showPreview;
    env.windowTransition = m_transition;
    m_view->setEnvironment(env);
}

void ThemePreview::resizeEvent(QResizeEvent *)
{
    // The HUD stands at the bottom of its area; the notch one hangs from the top.
    if (m_theme == Theme::notch)
        m_view->setGeometry(QRect(0, int(notchTop), width(), 35));
    else
        m_view->setGeometry(rect().adjusted(4, 0, -4, -12));
}

void ThemePreview::paintEvent(QPaintEvent *)
{
    if (m_theme != Theme::notch)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 200-wide body plus the 10-wide flare on each side. The height, 6 + 35 = 41, ends where the
    // view's own geometry ends.
    const double width = 200 + 2 * 10;
    const QRectF outline((this->width() - width) / 2, 0, width, notchTop + 35);
    p.fillPath(notchShape(outline, 10, 14), Qt::black);
}

} // namespace orvane
