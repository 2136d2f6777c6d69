/*
 * Builds the first-run flow and walks it forward one page at a time. nextPage() sets the order;
 * OnboardingView::advance() asks it for the next page, pushes that page (or only switches the
 * style editor) and then brings the button up to date from nextButtonTitle(). A page can hold the
 * button back through setProgressButtonEnabled(). Reaching the last page stores the flag that
 * shouldShowOnboarding() reads, so a run broken off earlier leaves it unset.
 */
#include "Orvane/Onboarding/Onboarding.h"

#include "Orvane/Settings/AppSettings.h"
#include "Orvane/Settings/GeneralSettingsView.h"
#include "Orvane/Settings/PageParts.h"
#include "Orvane/Settings/StyleSettingsView.h"
#include "Orvane/Support/AppIcon.h"
#include "OrvaneCore/AppActions.h"
#include "OrvaneCore/SettingsViews.h"
#include "Platform/Symbols/SymbolCatalogue.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef ORVANE_X_PROFILE_URL
#define ORVANE_X_PROFILE_URL ""
#endif
#ifndef ORVANE_MASTODON_PROFILE_URL
#define ORVANE_MASTODON_PROFILE_URL ""
#endif

namespace orvane {

namespace {
// Strings passed through here share the translation context "Orvane"; a translation filed under
// another context isn't found.
QString text(const char *english)
{
    return QCoreApplication::translate("Orvane", english);
}

// Scales the label's default size, so a 10 pt font at 2.2 becomes 22 pt. This needs a font sized
// in points: pointSizeF() is -1 for one sized in pixels.
QLabel *heading(const QString &title, double scale, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(title, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

// A text filled with the welcome gradient, bottom-leading to top-trailing.
class GradientText : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Replaces QLabel's own painting, because a palette colour can't carry this gradient: the
    // pen's brush fills the glyphs. The gradient spans the whole label, so a text shorter than its
    // label shows only part of the colour range. Inside this class text() is QLabel's, not the
    // translating helper above.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(rect().bottomLeft(), rect().topRight());
        fill.setColorAt(0, onboardingAccentColor);
        fill.setColorAt(1, onboardingGradientEndColor);
        p.setFont(font());
        p.setPen(QPen(QBrush(fill), 1));
        p.drawText(rect(), int(alignment()), text());
    }
};

// Title first, the symbol after it; the symbol's name stands in as an arrow
// where the icon theme has none.
QPushButton *reversedLabelButton(const QString &title, const QString &symbol, QWidget *parent)
{
    const QIcon icon = SymbolCatalogue::shared().image(symbol);
    auto *button = new QPushButton(icon.isNull() ? title + QStringLiteral("  →") : title, parent);
    if (!icon.isNull()) {
        button->setIcon(icon);
        // A button draws its icon before the text; the right-to-left direction turns that round
        // without touching the title.
        button->setLayoutDirection(Qt::RightToLeft);
    }
    return button;
}

QPushButton *profileLink(const QString &title, const std::optional<QUrl> &url, QWidget *parent)
{
    auto *link = reversedLabelButton(title, QStringLiteral("arrow.up.forward.circle"), parent);
    link->setFlat(true);
    // An explicit hide is what isHidden() reports even before the window is on screen, when
    // isVisible() is still false for everything. DoneOnboardingView relies on that to tell whether
    // there is a link at all.
    link->setVisible(bool(url));
    if (url) {
        link->setToolTip(url->toString());
        // The address is copied into the handler, since the optional it came from is gone by the
        // time of a click.
        QObject::connect(link, &QPushButton::clicked, link, [url = *url] { QDesktopServices::openUrl(url); });
    }
    return link;
}
} // namespace

std::optional<OnboardingPage> nextPage(OnboardingPage page)
{
    // With no default label, a compiler that warns about switches can point out a new page that is
    // missing here. The return after the switch serves values outside the enum.
    switch (page) {
    case OnboardingPage::title: return OnboardingPage::accessibility;
    case OnboardingPage::accessibility: return OnboardingPage::style;
    case OnboardingPage::style: return OnboardingPage::styleNowPlaying;
    case OnboardingPage::styleNowPlaying: return OnboardingPage::done;
    case OnboardingPage::done: return std::nullopt;
    }
    return std::nullopt;
}

QString name(OnboardingPage page)
{
    switch (page) {
    case OnboardingPage::title: return QStringLiteral("title");
    case OnboardingPage::style: return QStringLiteral("style");
    case OnboardingPage::styleNowPlaying: return QStringLiteral("styleNowPlaying");
    case OnboardingPage::accessibility: return QStringLiteral("accessibility");
    case OnboardingPage::done: return QStringLiteral("done");
    }
    return {};
}

// No title means no button: showButton() hides it then, which is how the last page ends the flow.
std::optional<QString> nextButtonTitle(OnboardingPage page)
{
    switch (page) {
    case OnboardingPage::title: return text("Get Started");
    case OnboardingPage::done: return std::nullopt;
    case OnboardingPage::accessibility:
    case OnboardingPage::style:
    case OnboardingPage::styleNowPlaying: return text("Next");
    }
    return std::nullopt;
}

bool shouldShowOnboarding()
{
    // The flag is set on entering the done page, not on closing the window, so quitting on "All
    // Set!" already counts as finished.
    return !Keys::hasLaunchedBefore().get();
}

// ---- Pages ----

TitleOnboardingView::TitleOnboardingView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TitleOnboardingView"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(40, 0, 40, 40);
    stack->addStretch();
    const QIcon icon = appIcon();
    if (!icon.isNull()) {
        auto *image = new QLabel(this);
        image->setObjectName(QStringLiteral("appIcon"));
        image->setPixmap(icon.pixmap(128, 128));
        stack->addWidget(image);
    }
    auto *welcome = heading(text("Welcome to"), 1, QFont::Black, this);
    QFont big = welcome->font();
    // A pixel size replaces the point size that heading() set, so both lines are 40 pixels high
    // whatever the default font is; only the weight remains from the call above.
    big.setPixelSize(40);
    welcome->setFont(big);
    stack->addWidget(welcome);
    // The name goes in as it is, without text(), so it stays the same in every language.
    auto *name = new GradientText(QStringLiteral("Orvane"), this);
    name->setObjectName(QStringLiteral("appName"));
    name->setFont(big);
    stack->addWidget(name);
}

ThemeOnboardingView::ThemeOnboardingView(bool showNowPlaying, QWidget *parent)
    : QWidget(parent), m_showNowPlaying(showNowPlaying), m_editor(new PushStack(Spring::response(0.5, 1)))
{
    setObjectName(QStringLiteral("ThemeOnboardingView"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    auto *title = heading(text("Pick your style"), 2.2, QFont::Bold, this);
    title->setAlignment(Qt::AlignCenter);
    stack->addWidget(title);
    auto *caption = captionLabel(text("Styles can be further customized in settings."), this);
    caption->setAlignment(Qt::AlignCenter);
    stack->addWidget(caption);
    stack->addSpacing(30);
    m_subtitle = heading(QString(), 1.25, QFont::DemiBold, this);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setAlignment(Qt::AlignCenter);
    stack->addWidget(m_subtitle);
    stack->addWidget(m_editor, 1);
    m_subtitle->setText(showNowPlaying ? text("Now Playing") : text("System HUDs"));
    // The first editor is set directly; later ones come in from the trailing edge through
    // setShowNowPlaying().
    m_editor->setCurrent(showNowPlaying ? nowPlayingStyleEditor(false, false) : hudStyleEditor(false, false));
}

void ThemeOnboardingView::setShowNowPlaying(bool showNowPlaying)
{
    // Without this check, asking for the mode already shown would build a second copy of the same
    // editor and push it over the first.
    if (showNowPlaying == m_showNowPlaying)
        return;
    m_showNowPlaying = showNowPlaying;
    m_subtitle->setText(showNowPlaying ? text("Now Playing") : text("System HUDs"));
    m_editor->push(showNowPlaying ? nowPlayingStyleEditor(false, false) : hudStyleEditor(false, false), PushEdge::trailing);
}

DoneOnboardingView::DoneOnboardingView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DoneOnboardingView"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 0, 20, 15);
    stack->addStretch();
    auto *allSet = heading(text("All Set!"), 1, QFont::Bold, this);
    QFont big = allSet->font();
    big.setPixelSize(45);
    allSet->setFont(big);
    allSet->setAlignment(Qt::AlignCenter);
    stack->addWidget(allSet);
    stack->addSpacing(90);

    auto *grid = new QGridLayout;
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    auto *links = new FormSection;
    links->setObjectName(QStringLiteral("profileLinks"));
    auto *x = profileLink(text("Follow on X (Twitter)"), configuredURL(ORVANE_X_PROFILE_URL), links);
    x->setObjectName(QStringLiteral("followOnX"));
    links->addRow(x);
    auto *mastodon = profileLink(text("Follow on Mastodon"), configuredURL(ORVANE_MASTODON_PROFILE_URL), links);
    mastodon->setObjectName(QStringLiteral("followOnMastodon"));
    links->addRow(mastodon);
    // A build without profile addresses shows no empty box for them: the
    // settings section stands alone in the middle.
    const bool anyLink = !x->isHidden() || !mastodon->isHidden();
    links->setVisible(anyLink);
    grid->addWidget(links, 0, 0, Qt::AlignTop);

    auto *settings = new FormSection;
    m_explore = reversedLabelButton(text("Explore All Settings"), QStringLiteral("gear"), settings);
    m_explore->setObjectName(QStringLiteral("exploreAllSettings"));
    m_explore->setFlat(true);
    connect(m_explore, &QPushButton::clicked, this, [] { AppActions::openSettings(); });
    settings->addRow(m_explore);
    settings->addRow(new LaunchAtLoginToggle);
    // With links, the two sections share the row in columns of equal stretch. Without them, the
    // settings section starts in column 0 and spans both columns, which centres it on the page;
    // the hidden links section in the same cell takes no space.
    if (anyLink)
        grid->addWidget(settings, 0, 1, Qt::AlignTop);
    else
        grid->addWidget(settings, 0, 0, 1, 2, Qt::AlignTop | Qt::AlignHCenter);
    stack->addLayout(grid);
}

// ---- The flow ----

OnboardingView::OnboardingView(PermissionsManager &permissions, QWidget *parent)
    : QWidget(parent), m_permissions(permissions), m_pages(new PushStack(Spring::response(0.5, 1), this))
{
    setObjectName(QStringLiteral("OnboardingView"));
    setFixedSize(pageWidth, pageHeight);
    setAutoFillBackground(true);
    // The stack is in no layout; placing it once is enough because the view's size is fixed just
    // above.
    m_pages->setGeometry(rect());
    // This runs before m_next exists, so a page that reports its state from makePage() only sets
    // m_progressButtonEnabled; showButton() applies it at the end.
    m_pages->setCurrent(makePage(m_progress));
    m_next = new QPushButton(this);
    m_next->setObjectName(QStringLiteral("next"));
    QFont semibold = m_next->font();
    semibold.setWeight(QFont::DemiBold);
    m_next->setFont(semibold);
    m_next->setDefault(true);
    QPalette tint = m_next->palette();
    tint.setColor(QPalette::Button, onboardingAccentColor);
    tint.setColor(QPalette::ButtonText, Qt::white);
    m_next->setPalette(tint);
    m_next->setAutoFillBackground(true);
    connect(m_next, &QPushButton::clicked, this, &OnboardingView::advance);
    showButton();
}

QWidget *OnboardingView::makePage(OnboardingPage page)
{
    switch (page) {
    case OnboardingPage::title: return new TitleOnboardingView;
    case OnboardingPage::accessibility: {
        auto *view = new AccessibilityPermissionView(m_permissions);
        // The connection brings later changes; the state at this moment has to be read once by
        // hand, or a page that starts out blocked would leave the button enabled.
        connect(view, &AccessibilityPermissionView::nextEnabledChanged, this, &OnboardingView::setProgressButtonEnabled);
        setProgressButtonEnabled(view->nextEnabled());
        return view;
    }
    case OnboardingPage::style: return new ThemeOnboardingView(false);
    case OnboardingPage::styleNowPlaying: return new ThemeOnboardingView(true);
    case OnboardingPage::done: return new DoneOnboardingView;
    }
    return new QWidget;
}

// Moves one page on and does nothing on the last. The new page is recorded first, since the log,
// the choice below and showButton() all read m_progress.
void OnboardingView::advance()
{
    const auto next = nextPage(m_progress);
    if (!next)
        return;
    m_progress = *next;
    logger().notice(QStringLiteral("Onboarding moved to %1").arg(name(m_progress)));
    // Pages that say nothing allow going on.
    setProgressButtonEnabled(true);
    // From style to styleNowPlaying the current page is already a ThemeOnboardingView, so it is
    // reused. From accessibility to style the cast gives null, and from styleNowPlaying to done
    // the second condition fails; both push a new page.
    if (auto *styles = qobject_cast<ThemeOnboardingView *>(m_pages->current());
        styles && m_progress == OnboardingPage::styleNowPlaying)
        styles->setShowNowPlaying(true); // the same page: only its editor moves
    else
        m_pages->push(makePage(m_progress), PushEdge::trailing);
    if (m_progress == OnboardingPage::done)
        Keys::hasLaunchedBefore().set(true);
    showButton();
}

void OnboardingView::setProgressButtonEnabled(bool enabled)
{
    // The value is kept even without a button, as while the first page is being made.
    m_progressButtonEnabled = enabled;
    if (m_next)
        m_next->setEnabled(enabled);
}

void OnboardingView::showButton()
{
    const auto title = nextButtonTitle(m_progress);
    m_next->setVisible(bool(title));
    if (!title)
        return;
    const QIcon arrow = SymbolCatalogue::shared().image(QStringLiteral("arrow.right"));
    m_next->setText(arrow.isNull() ? *title + QStringLiteral("  →") : *title);
    if (!arrow.isNull()) {
        m_next->setIcon(arrow);
        m_next->setLayoutDirection(Qt::RightToLeft);
    }
    m_next->setEnabled(m_progressButtonEnabled);
    // The size has to follow the new text and icon before the move, which counts back from the
    // bottom-right corner. A button of 120 × 32 lands at 600 - 120 - 16 = 464 and 570 - 32 - 16 =
    // 522; a shorter title keeps the same right edge.
    m_next->adjustSize();
    m_next->move(width() - m_next->width() - 16, height() - m_next->height() - 16);
    // The page stack covers the whole view, so the button has to stay above it to be seen and
    // clicked.
    m_next->raise();
}

} // namespace orvane
