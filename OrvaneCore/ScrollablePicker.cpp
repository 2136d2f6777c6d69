/*
 * Builds a row of selectable cells above a live preview. A click travels from PickerCell through
 * MyPicker, which updates the selection and repaints its cells, to ScrollablePicker, which
 * rebuilds the preview from the new selection. No widget here stores the selected item: cells hold
 * just a flag that refresh() recomputes through the callback. A change made elsewhere therefore
 * shows only after refresh() is called.
 */
#include "OrvaneCore/ScrollablePicker.h"

#include "OrvaneCore/SettingsViews.h"
#include "OrvaneCore/Spring.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {

namespace {
// The press spring (response 0.5 s, critically damped) as an easing curve
// over its settling time.
const Spring &pressSpring()
{
    static const Spring spring = Spring::response(0.5, 1.0);
    return spring;
}
// Rounded up, so the animation does not end before the spring has settled.
int pressSpringMilliseconds()
{
    return int(std::ceil(pressSpring().settlingDuration() * 1000));
}
// An easing curve runs from 0 to 1 while the spring counts in seconds, so t is stretched over the
// settling time. It is a free function because setCustomType takes a plain function pointer, which
// cannot carry captured state.
qreal pressCurve(qreal t)
{
    return pressSpring().progress(t * pressSpring().settlingDuration());
}
} // namespace

PickerCell::PickerCell(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setFocusPolicy(Qt::NoFocus);
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    setFont(f);
    QEasingCurve curve;
    curve.setCustomType(pressCurve);
    m_spring.setEasingCurve(curve);
    m_spring.setDuration(pressSpringMilliseconds());
    connect(&m_spring, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_scale = v.toDouble();
        update();
    });
}

void PickerCell::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void PickerCell::setHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    // The animation restarts from the scale now on screen, not from a fixed end. A cell released
    // at 0.95 on its way down to 0.9 springs from 0.95 back to 1.0 without a jump.
    m_spring.stop();
    m_spring.setStartValue(m_scale);
    m_spring.setEndValue(targetScale());
    m_spring.start();
}

void PickerCell::mousePressEvent(QMouseEvent *event)
{
    QAbstractButton::mousePressEvent(event);
    // The base class ignores buttons other than the left one, so isDown() is checked after it has
    // run.
    if (isDown())
        setHeld(true);
}

// However the press ends, in the cell (a click) or outside it.
void PickerCell::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class emits clicked from inside this call, so the selection changes before the cell
    // springs back. A click handler must not delete the cell, as it is used again afterwards.
    QAbstractButton::mouseReleaseEvent(event);
    setHeld(false);
}

QSize PickerCell::sizeHint() const
{
    const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
    return text + QSize(2 * padding, 2 * padding);
}

void PickerCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Scales about the centre: the origin is moved there and back again. Scaling alone would pull
    // the cell towards its top left corner.
    p.translate(centre);
    p.scale(m_scale, m_scale);
    p.translate(-centre);
    const QColor text = palette().color(QPalette::WindowText);
    QColor ground = text;
    ground.setAlphaF(0.08); // the tertiary fill
    if (m_selected)
        ground = palette().color(QPalette::Highlight);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    p.fillPath(shape, ground);
    // A selected cell's title is drawn as on a dark ground: light text.
    p.setPen(m_selected ? QColor(Qt::white) : text);
    p.drawText(rect(), Qt::AlignCenter, this->text());
}

MyPicker::MyPicker(const QStringList &titles, std::function<bool(int)> isSelected, QWidget *parent)
    : QWidget(parent), m_isSelected(std::move(isSelected))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setAlignment(Qt::AlignCenter);
    for (int i = 0; i < titles.size(); ++i) {
        auto *cell = new PickerCell(titles[i], this);
        cell->setObjectName(titles[i]);
        connect(cell, &QAbstractButton::clicked, this, [this, i] { emit clicked(i); });
        row->addWidget(cell);
        m_cells.push_back(cell);
    }
    // Calls isSelected for each cell already during construction, so the callback must be usable
    // by then.
    refresh();
}

void MyPicker::refresh()
{
    for (int i = 0; i < count(); ++i)
        m_cells[i]->setSelected(m_isSelected(i));
}

const QImage &sonomaWallpaper()
{
    static const QImage picture = [] {
        QImage image(960, 600, QImage::Format_RGB32);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, image.height());
        sky.setColorAt(0, QColor(0x3a, 0x4f, 0x9a));
        sky.setColorAt(0.55, QColor(0xe9, 0x8f, 0x6b));
        sky.setColorAt(1, QColor(0xf6, 0xc8, 0x8e));
        p.fillRect(image.rect(), sky);
        // Rolling hills, far to near, each darker and lower.
        const QColor hills[]
            = {QColor(0x8a, 0x6f, 0x9e), QColor(0x5d, 0x62, 0x8c), QColor(0x3b, 0x55, 0x6e), QColor(0x27, 0x3f, 0x4f)};
        for (int layer = 0; layer < 4; ++layer) {
            QPainterPath hill;
            // Ridges start at 55 % of the height and drop by 11 % a layer: 330, 396, 462 and 528
            // in an image 600 high. The two waves add at most 42 either way, so even the nearest
            // ridge stays above the bottom edge.
            const double base = image.height() * (0.55 + 0.11 * layer);
            hill.moveTo(0, image.height());
            for (int x = 0; x <= image.width(); x += 8) {
                const double y = base + 28 * std::sin(x / (140.0 - 18 * layer) + layer * 1.7)
                    + 14 * std::sin(x / (53.0 + 9 * layer) + layer);
                hill.lineTo(x, y);
            }
            hill.lineTo(image.width(), image.height());
            hill.closeSubpath();
            p.fillPath(hill, hills[layer]);
        }
        return image;
    }();
    return picture;
}

PreviewArea::PreviewArea(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PreviewArea::setPreview(QWidget *preview)
{
    // The area owns its preview and deletes the old one first, so passing the widget already shown
    // would leave a dangling pointer. Null just empties the area.
    delete m_preview;
    m_preview = preview;
    if (m_preview) {
        m_preview->setParent(this);
        m_layout->addWidget(m_preview, 0, Qt::AlignCenter);
        // setParent hides a widget, so it has to be shown explicitly.
        m_preview->show();
    }
}

void PreviewArea::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half the outline width, 1 point a side, so that a stroke centred on this rectangle
    // stays inside the widget.
    const QRectF bounds
        = QRectF(rect()).adjusted(outlineWidth / 2, outlineWidth / 2, -outlineWidth / 2, -outlineWidth / 2);
    QPainterPath clip;
    clip.addRoundedRect(bounds, cornerRadius, cornerRadius);
    p.save();
    p.setClipPath(clip);
    // Scaled to fill, keeping the picture's proportions, centred.
    const QImage &picture = sonomaWallpaper();
    // The 960 by 600 picture in an area of 400 by 160 becomes 400 by 250 and is drawn from y =
    // -45, which crops 45 points at the top and at the bottom.
    const QSize filled = picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRect target(QPoint((width() - filled.width()) / 2, (height() - filled.height()) / 2), filled);
    p.drawImage(target, picture);
    // Lifts the clip before the border is drawn, or it would cut into the outline.
    p.restore();
    drawWindowBorder(p, bounds, cornerRadius, palette().color(QPalette::WindowText), outlineWidth);
}

ScrollablePicker::ScrollablePicker(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(fixedHeight);
}

// Needs m_picker and m_buildPreview to be set, since the closing refresh() uses both.
void ScrollablePicker::assemble()
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_picker, 0, Qt::AlignHCenter);
    m_previewArea = new PreviewArea(this);
    auto *inset = new QHBoxLayout;
    inset->setContentsMargins(previewInset, 0, previewInset, 0);
    inset->addWidget(m_previewArea);
    stack->addLayout(inset, 1);
    refresh();
}

void ScrollablePicker::refresh()
{
    m_picker->refresh();
    // On a click, MyPicker's own handler was connected first and so has already stored the
    // selection by the time this runs. The builder must return a new widget each time, because
    // setPreview deletes the previous one.
    m_previewArea->setPreview(m_buildPreview());
}

} // namespace orvane
