/*
 * Draws a title line and an artist line over a progress bar and tells the window whether it wants
 * to be seen and at what size. Model state and environment meet in shows(), from which
 * windowVisibility() and contentSize() both follow. A model change repaints and emits changed()
 * without a check, while a new environment emits it only if shows() flips. The theme is fixed at
 * construction and decides the sizes, the background and whether a hide action is offered.
 */
#include "NowPlaying/NowPlayingPlaceholderView.h"

#include "NowPlaying/MediaProgressView.h"

#include <QPainter>
#include <QPointer>

namespace orvane {

namespace {
const QSize notchContentSize(300, 64);
const QSize classicContentSize(300, 72);
} // namespace

NowPlayingPlaceholderView::NowPlayingPlaceholderView(NowPlayingTheme theme, DisplayID screenID,
                                                     NowPlayingServices services, QWidget *parent)
    : NowPlayingContentView(parent),
      m_theme(theme),
      m_model(std::make_unique<NowPlayingModel>(screenID, theme == NowPlayingTheme::notch, std::move(services)))
{
    setObjectName(QStringLiteral("NowPlayingPlaceholderView"));
    // The action guards the model with a QPointer instead of capturing the view, so a copy handed
    // out by hideActions() may outlive the view: it then finds null and does nothing.
    QPointer<NowPlayingModel> model(m_model.get());
    m_hide = NotchHideAction::make([model] {
        if (!model)
            return;
        model->setIsHovering(false);
        model->setVisible(false);
    });
    const bool notch = theme == NowPlayingTheme::notch;
    m_progress = new MediaProgressView(mediaProgressSource(*m_model), !notch, !notch, this);
    QPalette light = palette();
    light.setColor(QPalette::WindowText, Qt::white);
    setPalette(light);
    connect(m_model.get(), &NowPlayingModel::changed, this, [this] {
        update();
        emit changed();
    });
}

NowPlayingPlaceholderView::~NowPlayingPlaceholderView() = default;

void NowPlayingPlaceholderView::setEnvironment(const HUDEnvironment &environment)
{
    // Has to be read before m_environment is replaced, since shows() depends on it.
    const bool before = shows();
    m_environment = environment;
    if (shows() != before)
        emit changed();
}

bool NowPlayingPlaceholderView::shows() const
{
    return m_model->visible() && m_environment.focusFilterAllowed;
}

WindowVisibilityPreference::Key NowPlayingPlaceholderView::windowVisibility() const
{
    return {shows(), seconds(1)};
}

std::vector<NotchHideAction> NowPlayingPlaceholderView::hideActions() const
{
    if (m_theme != NowPlayingTheme::notch)
        return {};
    return {m_hide};
}

QSize NowPlayingPlaceholderView::contentSize() const
{
    if (!shows())
        return {};
    return m_theme == NowPlayingTheme::notch ? notchContentSize : classicContentSize;
}

void NowPlayingPlaceholderView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At the notch height of 64 the bar starts at 64 - 12 - 8 = 44, just under the artist line,
    // which ends at 42. The width is held at zero or more for views narrower than the two 16-pixel
    // margins.
    const int barHeight = m_theme == NowPlayingTheme::notch ? 12 : 36;
    m_progress->setGeometry(16, height() - barHeight - 8, std::max(0, width() - 32), barHeight);
}

void NowPlayingPlaceholderView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_theme == NowPlayingTheme::classic) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 30, 30, 235));
        p.drawRoundedRect(QRectF(rect()), 15, 15);
    }
    const auto &item = m_model->nowPlaying();
    // A missing item and an item without a title both give the fallback text; a missing artist
    // leaves the second line blank.
    const QString title = item && item->title ? *item->title : tr("Not Playing");
    const QString artist = item && item->artist ? *item->artist : QString();
    p.setPen(Qt::white);
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(16, 6, width() - 32, 18), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(title, Qt::ElideRight, width() - 32));
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 170));
    p.drawText(QRect(16, 24, width() - 32, 18), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(artist, Qt::ElideRight, width() - 32));
}

} // namespace orvane
