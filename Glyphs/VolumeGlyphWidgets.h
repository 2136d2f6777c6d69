#pragma once

#include "OrvaneCore/HUDEnvironment.h"
#include "OrvaneCore/Spring.h"

#include <QIcon>
#include <QVariantAnimation>
#include <QWidget>

namespace orvane {

// A volume glyph struck through while the output is muted. It reads
// hudValue and hudValueDisabled from the environment it is handed; a change
// of the mute state handed with an animation grows or shrinks the slash
// along the diagonal, without one it is drawn at once. It draws in the
// palette's foreground colour.
class SlashedVolumeGlyph : public QWidget {
    Q_OBJECT
public:
    explicit SlashedVolumeGlyph(QWidget *parent = nullptr);

    void setEnvironment(const HUDEnvironment &environment, const Spring *animation = nullptr);
    const HUDEnvironment &environment() const { return m_environment; }
    // 0 no slash … 1 complete.
    double slash() const { return m_slash; }
    QVariantAnimation &slashAnimation() { return m_animation; }

protected:
    QColor foreground() const;

private:
    HUDEnvironment m_environment;
    double m_slash = 0;
    QVariantAnimation m_animation;
};

// The speaker whose waves follow the volume.
class AnimatedSlashSpeaker : public SlashedVolumeGlyph {
    Q_OBJECT
public:
    using SlashedVolumeGlyph::SlashedVolumeGlyph;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The output device's picture, scaled to fit and padded by 6 (framed), or
// at its own size padded by 1 (bare).
class AudioOutputIcon : public SlashedVolumeGlyph {
    Q_OBJECT
public:
    explicit AudioOutputIcon(QIcon image, QWidget *parent = nullptr, bool bare = false);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_image;
    bool m_bare;
};

} // namespace orvane
