// The frames of every HUD transition kind: at its key frames (begin, middle,
// end of a show and of a hide) the transition painter draws what it drew
// when these pictures were taken, and close to the plain, unshortcut
// rendering (paintTransitioned); a show's first frame is already the HUD;
// and drawn into a translucent window whose translucency does not show, no
// frame has a dark shape the resting HUD lacks.
#include "Async/tests/ManualClock.h"
#include "Helpers/Transitions.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace orvane;

namespace {

constexpr QSize canvas(320, 200);
// A HUD pill at rest: a translucent dark panel, a speaker glyph and a bar.
const QRectF pillRect(60, 70, 200, 61);
constexpr int panelAlpha = 210;

void paintPill(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(28, 28, 30, panelAlpha));
    p.drawRoundedRect(pillRect, 14, 14);
    p.setBrush(Qt::white);
    QPainterPath speaker;
    speaker.addRect(78, 92, 8, 17);
    speaker.moveTo(86, 92);
    speaker.lineTo(98, 82);
    speaker.lineTo(98, 119);
    speaker.lineTo(86, 109);
    speaker.closeSubpath();
    p.drawPath(speaker);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawRoundedRect(QRectF(112, 96, 130, 9), 4.5, 4.5);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(112, 96, 78, 9), 4.5, 4.5);
}

QImage blankCanvas(double dpr)
{
    QImage img(canvas * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    return img;
}

struct Kind {
    PopupTransition kind;
    const char *name;
};
const std::vector<Kind> kinds = {
    {PopupTransition::blurGrow, "blurGrow"},
    {PopupTransition::blurShrink, "blurShrink"},
    {PopupTransition::fade, "fade"},
    {PopupTransition::grow, "grow"},
    {PopupTransition::shrink, "shrink"},
    {PopupTransition::growFromEdge, "growFromEdge"},
    {PopupTransition::popInFadeOut, "popInFadeOut"},
    {PopupTransition::growFromEdgeFadeOut, "growFromEdgeFadeOut"},
};

Transition transitionOf(PopupTransition kind)
{
    return transition(kind, Edge::bottom, EdgeInsets{.bottom = 20});
}

// A key frame: the side (show or hide) and how far the HUD has come.
struct KeyFrame {
    bool show;
    double progress;
    const char *name;
};
// In the order a show and then a hide pass them.
const std::vector<KeyFrame> keyFrames = {
    {true, 0.0, "show begins"},  {true, 0.5, "show halfway"},  {true, 1.0, "show ends"},
    {false, 1.0, "hide begins"}, {false, 0.5, "hide halfway"}, {false, 0.0, "hide ends"},
};

// The key frames of a kind as the transition painter draws them, in a row:
// one painter per show or hide, its kept pictures carried from frame to frame.
QImage keyFrameStrip(PopupTransition kind, double dpr, bool reference = false)
{
    const Transition t = transitionOf(kind);
    QImage strip(QSize(canvas.width() * int(keyFrames.size()), canvas.height()) * dpr, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    TransitionPainter painter;
    bool side = true;
    for (size_t i = 0; i < keyFrames.size(); ++i) {
        const KeyFrame &f = keyFrames[i];
        if (f.show != side) {
            painter.forget();
            side = f.show;
        }
        const TransitionEffect &far = f.show ? t.insertion : t.removal;
        QImage frame = blankCanvas(dpr);
        {
            QPainter p(&frame);
            const TransitionEffect state = far.interpolated(f.progress);
            const QRectF bounds(QPointF(0, 0), QSizeF(canvas));
            if (reference)
                paintTransitioned(p, pillRect, bounds, state, f.progress, paintPill);
            else
                painter.paint(p, pillRect, bounds, state, f.progress, far.blur, paintPill);
        }
        QPainter s(&strip);
        frame.setDevicePixelRatio(1);
        s.setCompositionMode(QPainter::CompositionMode_Source);
        s.drawImage(QPoint(int(i) * frame.width(), 0), frame);
    }
    return strip;
}

struct Difference {
    int worst = 0; // the largest difference of a channel
    double mean = 0; // over all channels of all pixels
};
Difference difference(const QImage &a, const QImage &b, QRect area = {})
{
    if (area.isNull())
        area = a.rect();
    Difference d;
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int c : {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                          std::abs(qAlpha(p) - qAlpha(q))}) {
                d.worst = std::max(d.worst, c);
                sum += c;
            }
        }
    d.mean = sum / (4.0 * area.width() * area.height());
    return d;
}

QString goldenPath(const char *name)
{
    return QStringLiteral(ORVANE_TEST_DATA "/transitions/%1.png").arg(QString::fromLatin1(name));
}

} // namespace

// Each kind's key frames as recorded: the painting may change how it gets
// there, not what it draws. Two levels cover rounding in Qt's raster
// engine; pictures drawn anew go to test-output to look at (and, with
// ORVANE_UPDATE_GOLDEN=1, into the folder above to record a new look).
TEST(TransitionKeyFrames, EachKindDrawsItsKeyFramesAsRecorded)
{
    const bool update = qEnvironmentVariableIntValue("ORVANE_UPDATE_GOLDEN") == 1;
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.name);
        const QImage drawn = keyFrameStrip(k.kind, 1);
        QDir().mkpath(ORVANE_TEST_OUTPUT "/transitions");
        drawn.save(QStringLiteral(ORVANE_TEST_OUTPUT "/transitions/%1.png").arg(QString::fromLatin1(k.name)));
        if (update)
            drawn.save(goldenPath(k.name));
        QImage golden(goldenPath(k.name));
        ASSERT_FALSE(golden.isNull()) << "no recorded picture at " << goldenPath(k.name).toStdString();
        golden = golden.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(golden.size(), drawn.size());
        for (size_t i = 0; i < keyFrames.size(); ++i) {
            const QRect frame(int(i) * canvas.width(), 0, canvas.width(), canvas.height());
            EXPECT_LE(difference(drawn, golden, frame).worst, 2) << keyFrames[i].name;
        }
    }
}

// The painter's shortcut (the blur made once, small, and blended in) against
// the plain rendering that blurs every frame afresh, at both pixel ratios.
// Frames without blur are the same to a level. A frame at the full blur
// differs by at most 16 levels in a pixel (the blur made at a reduced size,
// then scaled up); halfway, the blend of sharp and fully blurred content
// stands for a blur of half the radius: the same on average (under 3 levels)
// though a pixel at the glyph's edge may differ by a third of the range.
TEST(TransitionKeyFrames, EachKindLooksLikeThePlainRendering)
{
    for (double dpr : {1.0, 2.0})
        for (const Kind &k : kinds) {
            SCOPED_TRACE(std::string(k.name) + " at " + std::to_string(dpr));
            const QImage fast = keyFrameStrip(k.kind, dpr), plain = keyFrameStrip(k.kind, dpr, true);
            const Transition t = transitionOf(k.kind);
            for (size_t i = 0; i < keyFrames.size(); ++i) {
                const KeyFrame &f = keyFrames[i];
                const TransitionEffect state = (f.show ? t.insertion : t.removal).interpolated(f.progress);
                const QRect frame(QPoint(int(i * canvas.width() * dpr), 0), canvas * dpr);
                const Difference d = difference(fast, plain, frame);
                if (state.blur <= 0.0) {
                    EXPECT_LE(d.worst, 1) << f.name;
                } else if (state.blur >= 10.0) {
                    EXPECT_LE(d.worst, 16) << f.name;
                } else {
                    EXPECT_LE(d.worst, 90) << f.name;
                    EXPECT_LT(d.mean, 3.0) << f.name;
                }
            }
        }
}

namespace {
// A top-level window like the HUD's: translucent, painted by a presence
// animation at the manual clock's time.
class TranslucentView : public QWidget {
public:
    TranslucentView(PresenceAnimation &presence, ManualClock &clock) : m_presence(presence), m_clock(clock)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        resize(canvas);
    }
    QImage frame()
    {
        QImage img(canvas, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        return img;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_presence.isShown(m_clock.now()))
            return;
        QPainter p(this);
        m_presence.paint(p, pillRect, QRectF(rect()), m_clock.now(), paintPill);
    }

private:
    PresenceAnimation &m_presence;
    ManualClock &m_clock;
};

// Pixels a person sees as darker than the panel: partly transparent, below
// the panel's own opacity (on a server without compositing they show as a
// dark shape).
int darkPixels(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const int a = qAlpha(img.pixel(x, y));
            n += a > 0 && a < panelAlpha - 8;
        }
    return n;
}

// How much of the frame shows the HUD: the pixels at least a quarter opaque.
int shownPixels(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) >= 64;
    return n;
}

struct TranslucencyScope {
    explicit TranslucencyScope(bool shows) { setTranslucencyShows(shows); }
    ~TranslucencyScope() { setTranslucencyShows(true); }
};
} // namespace

// The first frame of a show stands at its first visible stage, whatever the
// kind: a good part of the pill shows, with or without translucency. The
// frames after it are the spring's from there on.
TEST(TransitionKeyFrames, AShowsFirstFrameIsAlreadyTheHUD)
{
    const Spring spring = Animation::windowSpring();
    const double skipped = secondsToReach(spring, firstShownProgress);
    ASSERT_GT(skipped, 0.0);
    for (bool translucent : {true, false}) {
        TranslucencyScope scope(translucent);
        for (const Kind &k : kinds) {
            SCOPED_TRACE(std::string(k.name) + (translucent ? ", translucent" : ", opaque"));
            ManualClock clock;
            PresenceAnimation presence;
            TranslucentView view(presence, clock);
            const int atRest = shownPixels(view.frame());
            EXPECT_EQ(atRest, 0) << "hidden, it draws nothing";
            presence.setPresent(true, transitionOf(k.kind), spring, clock.now(), pillRect.size(), 1);
            EXPECT_GE(presence.progress(clock.now()), firstShownProgress - 1e-6);
            const int first = shownPixels(view.frame());
            clock.advance(seconds(spring.settlingDuration()));
            const int finished = shownPixels(view.frame());
            EXPECT_GT(finished, 10000);
            EXPECT_GT(first, finished / 3) << "the first frame shows too little of the HUD";
            // Further on, the spring as it goes on from what it skipped (a
            // pop-in has nothing to go through).
            if (!transitionOf(k.kind).insertion.isIdentity()) {
                EXPECT_NEAR(presence.progress(seconds(0.05)), spring.progress(skipped + 0.05), 1e-3);
            }
        }
    }
}

// Drawn into a translucent window whose translucency does not show (an X
// server without compositing), no frame of a show or hide has more dark
// pixels than an antialiased rim around the whole pill (a frame placed
// between pixels has one): the content is drawn whole, moved and scaled,
// never faded or blurred, where a faded frame would be dark all over. An image, or an
// opaque window (the settings' preview), keeps the fade and blur.
TEST(TransitionKeyFrames, WithoutTranslucencyNoFrameHasADarkShape)
{
    const Spring spring = Animation::windowSpring();
    TranslucencyScope scope(false);
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.name);
        ManualClock clock;
        PresenceAnimation presence;
        TranslucentView view(presence, clock);
        presence.setPresent(true, transitionOf(k.kind), spring, clock.now(), pillRect.size(), 1);
        clock.advance(seconds(spring.settlingDuration()));
        EXPECT_GT(darkPixels(view.frame()), 0) << "the antialiased corners";
        const int rim = int(2 * (pillRect.width() + pillRect.height()) * 1.2);
        ManualClock showClock;
        PresenceAnimation show;
        TranslucentView showView(show, showClock);
        show.setPresent(true, transitionOf(k.kind), spring, showClock.now(), pillRect.size(), 1);
        PresenceAnimation hide;
        ManualClock hideClock;
        TranslucentView hideView(hide, hideClock);
        hide.setPresent(true, transitionOf(k.kind), std::nullopt, hideClock.now(), pillRect.size(), 1);
        hide.setPresent(false, transitionOf(k.kind), spring, hideClock.now(), pillRect.size(), 1);
        for (int frame = 0; frame < 40; ++frame) {
            EXPECT_LE(darkPixels(showView.frame()), rim) << "show, frame " << frame;
            EXPECT_LE(darkPixels(hideView.frame()), rim) << "hide, frame " << frame;
            showClock.advance(1.0 / 60);
            hideClock.advance(1.0 / 60);
        }
    }

    // Elsewhere the translucency shows: a fade's first frame is faint
    // there, in an opaque window (the settings' preview) as in an image.
    ManualClock clock;
    PresenceAnimation presence;
    TranslucentView view(presence, clock);
    view.setAttribute(Qt::WA_TranslucentBackground, false);
    presence.setPresent(true, transitionOf(PopupTransition::fade), spring, clock.now(), pillRect.size(), 1);
    EXPECT_GT(darkPixels(view.frame()), 10000);
    QImage img = blankCanvas(1);
    QPainter p(&img);
    EXPECT_TRUE(translucencyShows(p));
}
