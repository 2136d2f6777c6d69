#pragma once

#include "Async/Stream.h"
#include "Loggable/Loggable.h"
#include "NowPlaying/Model/NowPlayingSettingTypes.h"
#include "NowPlaying/Views/NowPlayingMotion.h"

#include <QColor>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <vector>

namespace orvane {

class NowPlayingViewModel;

// One media button as laid out: its member of the stored set, its symbol,
// its label frame and the padding on either side.
struct NotchButtonSlot {
    NotchThemeButton member;
    QString symbol;
    QSizeF frame;
    double leading = 0;
    double trailing = 0;
    double width() const { return leading + frame.width() + trailing; }
};

// The buttons of the stored set, always in the order rewind, previous,
// play/pause, next, forward. Previous and next lean 2 points into the wider
// play/pause button when it is there and keep 2 points off it otherwise.
std::vector<NotchButtonSlot> notchButtonLayout(NotchThemeButton buttons, bool isPlaying);
double notchButtonsWidth(const std::vector<NotchButtonSlot> &row);

// The media buttons of the now-playing views: the subset of the setting
// "nowPlayingNotchThemeButtons" (followed live) as symbols in one row. A
// click sends its command to the player the model follows (the last active
// source's, else the first); the seek buttons move the position by ±15 s
// as computed, unbounded, and log the time they set. Without a player a
// click does nothing; without a position the seek buttons do nothing.
// Play and pause swap faded and scaled on a spring of the view's clock.
class NowPlayingNotchButtonsView : public QWidget, public Loggable<NowPlayingNotchButtonsView> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("NowPlayingNotchButtonsView"); }
    static constexpr double rowHeight = 16;

    explicit NowPlayingNotchButtonsView(NowPlayingViewModel &model, QWidget *parent = nullptr,
                                        Clock &clock = Clock::main());

    // The symbols' colour (the row's foreground).
    void setColor(const QColor &color);
    NotchThemeButton buttons() const { return m_buttons; }
    std::vector<NotchButtonSlot> buttonSlots() const;
    const SymbolSwap &playPauseSwap() const { return m_swap; }
    const FrameDriver &frames() const { return m_frames; }
    QSize sizeHint() const override;

    // What a click on a button does.
    static void press(NowPlayingViewModel &model, NotchThemeButton member);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void setButtons(NotchThemeButton buttons);
    void modelChanged();
    void paintSwap(QPainter &painter, const QRectF &frame);

    QPointer<NowPlayingViewModel> m_model;
    NotchThemeButton m_buttons;
    QColor m_color = Qt::white;
    Clock &m_clock;
    SymbolSwap m_swap;
    FrameDriver m_frames;
    std::vector<Subscription> m_subscriptions;
};

} // namespace orvane
