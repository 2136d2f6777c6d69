/*
 * Builds the shared widgets and helpers of the settings pages, and does the colour arithmetic that
 * keeps secondary text legible. Settings changes reach a page through a queued callback that
 * merges bursts into one redraw. The palette work runs from contrastRatio through readableOn to
 * withReadableSecondaryText, which an application event filter applies again when the palette
 * changes. Toolbar items sit in a process-wide registry beside their owners, so a page can still
 * find them after they have been reparented. Widgets handed to a section or form become its
 * children and are deleted with it.
 */
#include "OrvaneCore/SettingsViews.h"

#include "Platform/Symbols/SymbolCatalogue.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include <vector>

namespace orvane {

Subscription onSettingsChange(QObject *owner, std::function<void()> redraw)
{
    // Shared by the subscriber and the queued call, so it outlives whichever goes first. When
    // three keys are written in a row, the first raises it and posts a call, the other two return
    // early, and one redraw follows.
    auto pending = std::make_shared<bool>(false);
    QPointer<QObject> guard(owner);
    return SettingsStore::standard().changedKeys().subscribe([guard, pending, redraw = std::move(redraw)](const QString &) {
        if (*pending || !guard)
            return;
        *pending = true;
        // The owner is the context object, so Qt drops the posted call if the owner is destroyed
        // before the event loop gets to it.
        QMetaObject::invokeMethod(
            guard.data(),
            [pending, redraw] {
                *pending = false;
                // The flag is already down here, so a key written during the redraw queues another
                // one instead of being missed.
                redraw();
            },
            Qt::QueuedConnection);
    });
}

QLabel *captionLabel(const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QStringLiteral("caption"));
    label->setWordWrap(true);
    // Stops Qt from guessing at rich text: a caption with angle brackets shows them literally.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText); // the palette's secondary text
    return label;
}

namespace {
// Relative luminance: each sRGB channel is made linear, then weighted by its share of perceived
// brightness. The weights add up to 1, so black gives 0 and white gives 1. Alpha is ignored.
double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}
} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments doesn't matter. Black and
    // white give 1.05 / 0.05 = 21, two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &colour, const QColor &text, std::initializer_list<QColor> grounds)
{
    const auto reads = [&](const QColor &c) {
        // With no grounds this holds for every colour, so the first candidate is returned.
        return std::all_of(grounds.begin(), grounds.end(), [&](const QColor &g) { return contrastRatio(c, g) >= 4.5; });
    };
    // The colour as it shows: a translucent one over the first ground.
    QColor shown = colour.toRgb();
    if (shown.alphaF() < 1.0 && grounds.size() > 0) {
        const QColor g = grounds.begin()->toRgb();
        const double a = shown.alphaF();
        // Contrast has to be measured on what the eye sees: black at alpha 0.5 over white counts
        // as a grey of 0.5, not as black.
        shown = QColor::fromRgbF(float(shown.redF() * a + g.redF() * (1 - a)),
                                 float(shown.greenF() * a + g.greenF() * (1 - a)),
                                 float(shown.blueF() * a + g.blueF() * (1 - a)));
    }
    const QColor t = text.toRgb();
    // Tries 21 mixes in steps of 5 %, from the colour itself at k = 0 to the text colour at k = 1.
    // The first that passes wins, so a colour that already reads keeps its shade.
    for (int step = 0; step <= 20; ++step) {
        const double k = step / 20.0;
        const QColor c = QColor::fromRgbF(float(shown.redF() + (t.redF() - shown.redF()) * k),
                                          float(shown.greenF() + (t.greenF() - shown.greenF()) * k),
                                          float(shown.blueF() + (t.blueF() - shown.blueF()) * k));
        if (reads(c))
            return c;
    }
    // Reached when even the full text colour misses 4.5 on some ground. It is returned all the
    // same, so a caller can't take the ratio as guaranteed.
    return t;
}

QPalette withReadableSecondaryText(QPalette palette)
{
    // The disabled group is not touched and keeps the colour it came with.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        // Window comes first because a translucent colour is blended over the first ground. Base
        // counts too, since FormSection paints its ground with it.
        const QColor secondary
            = readableOn(palette.color(group, QPalette::PlaceholderText), palette.color(group, QPalette::WindowText),
                         {palette.color(group, QPalette::Window), palette.color(group, QPalette::Base)});
        palette.setColor(group, QPalette::PlaceholderText, secondary);
    }
    return palette;
}

namespace {
class SecondaryTextKeeper : public QObject {
public:
    using QObject::QObject;
    static void apply()
    {
        const QPalette now = QApplication::palette();
        const QPalette readable = withReadableSecondaryText(now);
        // Setting the palette can raise the same event again, so an unchanged result must not be
        // set, or the filter would keep calling itself.
        if (readable != now)
            QApplication::setPalette(readable);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A filter on the application sees the events of its other objects as well, hence the
        // check on watched.
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
            apply();
        // The event is only observed; returning true would keep it from the application.
        return false;
    }
};
} // namespace

void keepSecondaryTextReadable(QApplication &app)
{
    app.installEventFilter(new SecondaryTextKeeper(&app));
    // The filter hears later changes only, so the palette already in force is adjusted once here.
    SecondaryTextKeeper::apply();
}

QWidget *withCaption(QWidget *control, const QString &caption, QWidget *parent)
{
    auto *stack = new QWidget(parent);
    auto *layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stack now owns the control, so the caller places the returned widget in its layout, not
    // the control.
    control->setParent(stack);
    layout->addWidget(control);
    layout->addWidget(captionLabel(caption, stack));
    return stack;
}

QColor quaternary(const QColor &textColor)
{
    QColor faint = textColor;
    // Replaces the alpha rather than scaling it, so a text colour that is already translucent ends
    // at 10 % as well.
    faint.setAlphaF(0.1);
    return faint;
}

// Half the width falls outside rect: a width of 1 needs 0.5 of room on each side, or the outline
// is clipped there.
void drawWindowBorder(QPainter &painter, const QRectF &rect, double cornerRadius, const QColor &textColor, double width)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(quaternary(textColor), width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    // Without this, a brush the caller had set would fill the shape.
    painter.setBrush(Qt::NoBrush);
    // Centred on the edge, as a stroke of the shape's outline is.
    painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
    painter.restore();
}

void translucentButton(QAbstractButton *button)
{
    button->setProperty("translucent", true);
}

FormSection::FormSection(QWidget *header, QWidget *parent) : QWidget(parent), m_header(header)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    // Without a header the ground starts at the top, and header() returns null.
    if (m_header) {
        m_header->setParent(this);
        outer->addWidget(m_header);
    }
    m_ground = new QFrame(this);
    m_ground->setObjectName(QStringLiteral("sectionGround"));
    // The selector names the frame, because a rule without one would also give the rows inside it
    // a border and background.
    m_ground->setStyleSheet(
        QStringLiteral("#sectionGround { background: palette(base); border: 1px solid palette(midlight);"
                       " border-radius: 6px; }"));
    m_rows = new QVBoxLayout(m_ground);
    m_rows->setContentsMargins(10, 8, 10, 8);
    m_rows->setSpacing(8);
    outer->addWidget(m_ground);
}

QLabel *sectionTitle(const QString &title, QWidget *parent)
{
    auto *label = new QLabel(title, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

FormSection *FormSection::titled(const QString &title, QWidget *parent)
{
    // The title is made without a parent; the constructor adopts it.
    return new FormSection(sectionTitle(title), parent);
}

void FormSection::addRow(QWidget *row)
{
    row->setParent(m_ground);
    m_rows->addWidget(row);
}

SettingsForm::SettingsForm(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(20, 12, 20, 12);
    m_layout->setSpacing(14);
}

void SettingsForm::addSection(FormSection *section)
{
    section->setParent(this);
    m_layout->addWidget(section);
}

void SettingsForm::addRow(QWidget *row)
{
    row->setParent(this);
    m_layout->addWidget(row);
}

void SettingsForm::addStretch()
{
    m_layout->addStretch(1);
}

VisualEffectView::VisualEffectView(const QColor &tint, QWidget *parent) : QWidget(parent), m_tint(tint)
{
    // Keeps Qt from filling the background, so the corners outside the rounded shape stay
    // see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QString()); // decoration only
}

void VisualEffectView::setTint(const QColor &tint)
{
    m_tint = tint;
    update();
}

void VisualEffectView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    p.fillPath(clip, m_tint);
}

namespace {
// Every toolbar item with the view that made it, in order made. An item
// moves into the window's toolbar, so its owner is kept here, not found
// from its parent.
std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> &toolbarRegistry()
{
    // Both halves are QPointers, which turn null when their widget is deleted, so a dead entry can
    // be recognised without being removed at that moment.
    static std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> registry;
    return registry;
}

// A widget counts as inside itself, so items a page registered directly are found too. A null w
// gives false.
bool isInside(const QWidget *w, const QWidget *ancestor)
{
    for (; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}
} // namespace

// The item is also the context of the connection below: if it is deleted first, the connection
// goes with it and the owner's end doesn't delete it a second time.
void addToolbarItem(QWidget *owner, QWidget *item)
{
    item->setParent(owner);
    item->hide(); // shown where the window puts it
    // The item goes with the view that made it, wherever it is shown.
    QObject::connect(owner, &QObject::destroyed, item, [item] { delete item; });
    auto &registry = toolbarRegistry();
    // Dead entries are dropped on each addition, so the list doesn't keep growing as pages come
    // and go.
    std::erase_if(registry, [](const auto &entry) { return !entry.first || !entry.second; });
    registry.emplace_back(item, owner);
}

// Dead entries can still be present, as they are purged only when an item is added, so they are
// skipped here. The result holds plain pointers, which don't turn null when an item is deleted.
QList<QWidget *> toolbarItems(const QWidget *page)
{
    QList<QWidget *> out;
    for (const auto &[item, owner] : toolbarRegistry())
        if (item && owner && isInside(owner, page))
            out << item;
    return out;
}

SettingsSlider::SettingsSlider(int last, const QString &minLabel, const QString &maxLabel, QWidget *parent)
    : QWidget(parent), m_label(new QLabel(this)), m_slider(new QSlider(Qt::Horizontal, this))
{
    m_label->setObjectName(QStringLiteral("sliderLabel"));
    // The range includes both ends, so a slider with 46 positions needs last = 45.
    m_slider->setRange(0, last);
    // Page keys and clicks in the groove then move one position instead of Qt's default of ten.
    m_slider->setPageStep(1);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_label);
    row->addStretch();
    auto *minText = new QLabel(minLabel, this);
    auto *maxText = new QLabel(maxLabel, this);
    minText->setObjectName(QStringLiteral("minimumValueLabel"));
    maxText->setObjectName(QStringLiteral("maximumValueLabel"));
    row->addWidget(minText);
    row->addWidget(m_slider, 1);
    row->addWidget(maxText);
    // valueChanged also fires when code sets the value, which is why display blocks it.
    connect(m_slider, &QSlider::valueChanged, this, &SettingsSlider::moved);
}

void SettingsSlider::display(int position, const QString &label)
{
    // Otherwise setValue would come out as moved, and the page could write back a value it was
    // only showing. The clamp turns 50 into 45 when the maximum is 45, while the label is shown as
    // given.
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(std::clamp(position, 0, m_slider->maximum()));
    m_label->setText(label);
}

bool navigate(QWidget *from, Router destination)
{
    // The search starts at from itself and stops at the nearest host. NavigationHost is not a
    // QObject, so dynamic_cast is needed to cross from the widget to it.
    for (QWidget *w = from; w; w = w->parentWidget())
        if (auto *host = dynamic_cast<NavigationHost *>(w)) {
            host->push(destination);
            return true;
        }
    return false;
}

namespace {
QLabel *symbolLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // A square as high as a line of the label's text, so the symbol fits among the words.
    const int side = label->fontMetrics().height();
    label->setPixmap(SymbolCatalogue::shared().image(name).pixmap(side, side));
    return label;
}

} // namespace

QWidget *textWithSymbols(const QString &text, const QString &low, const QString &high, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A pair of symbols goes before every part but the first: "Use %1 keys" splits into "Use " and
    // " keys" with one pair between them. Without a marker there is a single part and no symbol.
    const QStringList parts = text.split(QStringLiteral("%1"));
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            layout->addWidget(symbolLabel(low, row));
            layout->addWidget(new QLabel(QStringLiteral(" / "), row));
            layout->addWidget(symbolLabel(high, row));
        }
        // A marker at the start or end of the text leaves an empty part, which needs no label.
        if (!parts[i].isEmpty())
            layout->addWidget(new QLabel(parts[i], row));
    }
    // Takes the spare width, so the pieces stay close together.
    layout->addStretch();
    return row;
}

} // namespace orvane
