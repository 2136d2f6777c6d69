/*
 * Lays out the media buttons of a stored set as one centred row, paints them and turns clicks into
 * player commands. Painting, hit testing and the size hint start from the same slots, computed
 * afresh on each call, so no cached layout can go stale. The button set arrives through a settings
 * subscription, the play state through the model's changed signal. A change of play state goes to
 * the symbol swap first and then starts the frame driver, which repaints until the swap rests.
 */
#include "NowPlaying/Views/NowPlayingNotchButtonsView.h"

#include "NowPlaying/Model/NowPlayingSettings.h"
#include "NowPlaying/Views/NowPlayingSymbols.h"
#include "NowPlaying/Views/NowPlayingViewModel.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvane {

// The order of the tests below is the order on screen. With all five members the slots are 19, 14,
// 30, 14 and 19 wide, 96 together; without play/pause the other four are 19, 18, 18 and 19, which
// makes 74.
std::vector<NotchButtonSlot> notchButtonLayout(NotchThemeButton buttons, bool isPlaying)
{
    const bool withPlayPause = buttons.contains(NotchThemeButton::playPause);
    // Goes on the sides of previous and next that face the middle. A negative value makes the
    // frames overlap: play/pause then starts 2 points before the frame of previous ends.
    const double inner = withPlayPause ? -2 : 2;
    const QSizeF small(16, 16);
    std::vector<NotchButtonSlot> row;
    if (buttons.contains(NotchThemeButton::rewind15))
        row.push_back({NotchThemeButton::rewind15, NowPlayingSymbol::goBackward15, small, 0, 3});
    if (buttons.contains(NotchThemeButton::previous))
        row.push_back({NotchThemeButton::previous, NowPlayingSymbol::backward, small, 0, inner});
    if (withPlayPause)
        row.push_back({NotchThemeButton::playPause, isPlaying ? NowPlayingSymbol::pause : NowPlayingSymbol::play,
                       QSizeF(30, 16), 0, 0});
    if (buttons.contains(NotchThemeButton::next))
        row.push_back({NotchThemeButton::next, NowPlayingSymbol::forward, small, inner, 0});
    if (buttons.contains(NotchThemeButton::forward15))
        row.push_back({NotchThemeButton::forward15, NowPlayingSymbol::goForward15, small, 3, 0});
    return row;
}

double notchButtonsWidth(const std::vector<NotchButtonSlot> &row)
{
    double width = 0;
    for (const NotchButtonSlot &slot : row)
        width += slot.width();
    return width;
}

NowPlayingNotchButtonsView::NowPlayingNotchButtonsView(NowPlayingViewModel &model, QWidget *parent, Clock &clock)
    : QWidget(parent),
      m_model(&model),
      m_clock(clock),
      m_frames(
          *this, clock, [this] { return m_swap.isAnimating(m_clock.now()); }, [this] { update(); })
{
    // Set without a spring, so the view opens at rest; modelChanged() compares later symbols with
    // this one.
    m_swap.set(model.isPlaying() ? NowPlayingSymbol::pause : NowPlayingSymbol::play, std::nullopt, clock.now());
    setAttribute(Qt::WA_TranslucentBackground);
    m_subscriptions.push_back(Keys::nowPlayingNotchThemeButtons().values().subscribe(
        [this](const NotchThemeButton &buttons) { setButtons(buttons); }));
    connect(&model, &NowPlayingViewModel::changed, this, &NowPlayingNotchButtonsView::modelChanged);
}

void NowPlayingNotchButtonsView::modelChanged()
{
    const QString symbol = m_model && m_model->isPlaying() ? NowPlayingSymbol::pause : NowPlayingSymbol::play;
    // The signal also arrives for changes that leave the symbol as it is; those must not restart
    // the swap.
    if (symbol == m_swap.symbol()) {
        update();
        return;
    }
    // The swap is set before the driver starts, because the driver asks it whether anything still
    // moves.
    m_swap.set(symbol, NowPlayingMotion::rowSpring(), m_clock.now());
    m_frames.start();
}

void NowPlayingNotchButtonsView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void NowPlayingNotchButtonsView::setButtons(NotchThemeButton buttons)
{
    m_buttons = buttons;
    // The width depends on the set, so the surrounding layout has to ask for the size hint again.
    updateGeometry();
    update();
}

std::vector<NotchButtonSlot> NowPlayingNotchButtonsView::buttonSlots() const
{
    // The play state only picks the symbol: both symbols use a 30 x 16 frame, so the row is
    // equally wide playing or paused. A model that is gone counts as paused.
    return notchButtonLayout(m_buttons, m_model && m_model->isPlaying());
}

QSize NowPlayingNotchButtonsView::sizeHint() const
{
    return QSize(int(std::ceil(notchButtonsWidth(buttonSlots()))), int(rowHeight));
}

void NowPlayingNotchButtonsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto row = buttonSlots();
    // A 96 point row in a view 120 wide starts at x = 12. mouseReleaseEvent() must compute the
    // same start, or clicks miss the buttons drawn here.
    double x = (width() - notchButtonsWidth(row)) / 2;
    const double y = (height() - rowHeight) / 2;
    for (const NotchButtonSlot &slot : row) {
        const QRectF frame(QPointF(x + slot.leading, y), slot.frame);
        // The slot's own symbol is passed over here, since during a swap two symbols share this
        // frame.
        if (slot.member == NotchThemeButton::playPause)
            paintSwap(painter, frame);
        else
            paintSymbol(painter, slot.symbol, frame, m_color);
        x += slot.width();
    }
}

void NowPlayingNotchButtonsView::paintSwap(QPainter &painter, const QRectF &frame)
{
    for (const SymbolSwap::Layer &layer : m_swap.layers(m_clock.now())) {
        if (layer.opacity <= 0)
            continue;
        painter.save();
        painter.setOpacity(layer.opacity);
        // Moves the origin to the frame's centre, scales and moves back, so the symbol shrinks
        // towards its middle and not towards the view's corner.
        painter.translate(frame.center());
        painter.scale(layer.scale, layer.scale);
        painter.translate(-frame.center());
        paintSymbol(painter, layer.symbol, frame, m_color);
        painter.restore();
    }
}

void NowPlayingNotchButtonsView::mousePressEvent(QMouseEvent *event)
{
    // QWidget would ignore the press and pass it on to the parent, which handles presses for its
    // artwork.
    event->accept();
}

void NowPlayingNotchButtonsView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_model || event->button() != Qt::LeftButton)
        return;
    const auto row = buttonSlots();
    double x = (width() - notchButtonsWidth(row)) / 2;
    // Where frames overlap by 2 points the earlier slot wins: previous before play/pause,
    // play/pause before next.
    for (const NotchButtonSlot &slot : row) {
        // The whole label frame takes the click.
        if (QRectF(x + slot.leading, 0, slot.frame.width(), height()).contains(event->position())) {
            press(*m_model, slot.member);
            return;
        }
        x += slot.width();
    }
}

void NowPlayingNotchButtonsView::press(NowPlayingViewModel &model, NotchThemeButton member)
{
    const auto send = [&model](const PlayerCommand &command) { model.sendToActivePlayer(command); };
    if (member == NotchThemeButton::rewind15 || member == NotchThemeButton::forward15) {
        const auto position = model.elapsedTime();
        if (!position)
            return;
        // A position of 42.5 s gives 57.5 forward and 27.5 back; at 10 s, rewind sends -5.
        const double time = *position + (member == NotchThemeButton::forward15 ? 15.0 : -15.0);
        logger().notice(QStringLiteral("Setting time to %1").arg(time, 0, 'f', 6));
        send(PlayerCommand::setTime(time));
    } else if (member == NotchThemeButton::previous) {
        send(PlayerCommand::previousTrack());
    } else if (member == NotchThemeButton::playPause) {
        send(PlayerCommand::playPause());
    } else if (member == NotchThemeButton::next) {
        send(PlayerCommand::nextTrack());
    }
}

} // namespace orvane
