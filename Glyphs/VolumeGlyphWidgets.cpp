/*
 * Keeps the slash state of the volume widgets and passes it to the free painting functions, which
 * do the drawing. setEnvironment stores the environment and moves the slash to its target, at once
 * or through a timed animation, and asks for a repaint at each step. The paint events then read
 * the stored volume, the slash and the palette colour.
 */
#include "Glyphs/VolumeGlyphWidgets.h"

#include "Glyphs/VolumeGlyphs.h"

#include <QPainter>

namespace orvane {

SlashedVolumeGlyph::SlashedVolumeGlyph(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void SlashedVolumeGlyph::setEnvironment(const HUDEnvironment &environment, const Spring *animation)
{
    const double target = environment.hudValueDisabled ? 1 : 0;
    m_environment = environment;
    const double current = m_animation.state() == QAbstractAnimation::Running ? m_slash : 1 - target;
    m_animation.stop();
    // The previous run's handler holds its own target; left connected, it would go on writing
    // m_slash beside the new one.
    m_animation.disconnect(this);
    if (!animation || current == target) {
        m_slash = target;
        update();
        return;
    }
    // Time runs linearly; the spring decides how far the slash has come.
    const Spring spring = *animation;
    const double length = spring.settlingDuration();
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(length);
    // The cast drops a fraction of a millisecond, but the end value is still the full length, so
    // the last step meets time >= length and lands exactly on the target.
    m_animation.setDuration(int(length * 1000));
    // The handler owns a copy of the spring, so the caller's pointer need only live for this call.
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this, spring, current, target, length](const QVariant &t) {
                const double time = t.toDouble();
                m_slash = time >= length ? target : current + (target - current) * spring.progress(time);
                update();
            });
    m_slash = current;
    m_animation.start();
}

QColor SlashedVolumeGlyph::foreground() const
{
    return palette().color(QPalette::WindowText);
}

void AnimatedSlashSpeaker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintAnimatedSlashSpeaker(p, QRectF(rect()), environment().hudValue, slash(), foreground());
}

AudioOutputIcon::AudioOutputIcon(QIcon image, QWidget *parent, bool bare)
    : SlashedVolumeGlyph(parent), m_image(std::move(image)), m_bare(bare)
{}

QSize AudioOutputIcon::sizeHint() const
{
    const int padding = m_bare ? 1 : 6;
    return QSize(24 + 2 * padding, 24 + 2 * padding);
}

void AudioOutputIcon::paintEvent(QPaintEvent *)
{
    const double padding = m_bare ? 1 : 6;
    // A framed widget 36 wide asks for 36 - 12 = 24. One narrower than its padding would ask for a
    // negative size, hence the minimum of 1 × 1.
    const QSize pictureSize = m_bare ? QSize(24, 24) : (size() - QSize(2 * padding, 2 * padding)).expandedTo(QSize(1, 1));
    const QImage picture = m_image.pixmap(pictureSize, devicePixelRatioF()).toImage();
    QPainter p(this);
    paintAudioOutputIcon(p, QRectF(rect()), picture, slash(), foreground(), m_bare);
}

} // namespace orvane
