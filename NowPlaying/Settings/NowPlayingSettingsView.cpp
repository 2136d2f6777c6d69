/*
 * Builds the main now-playing settings page and keeps it in step with the stored settings and the
 * accessibility permission. Controls write to their keys; the subscriptions then call redraw(),
 * which works out visibility, enabled states and captions from the stored values, so one control
 * does not have to update another. The source section does the same with a redraw and subscription
 * of its own. A click on a link row passes its destination to navigate(), and
 * nowPlayingDestination() builds the page for such a destination.
 */
#include "NowPlaying/Settings/NowPlayingSettingsView.h"

#include "NowPlaying/Settings/AppListPages.h"
#include "NowPlaying/Settings/NowPlayingLayoutSettingsView.h"
#include "NowPlaying/Settings/NowPlayingRevealWhenSettingsView.h"
#include "NowPlaying/Sources/SystemPlayer.h"
#include "OrvaneCore/PermissionsManager.h"
#include "OrvaneCore/ShortcutRecorder.h"
#include "Platform/Symbols/SymbolCatalogue.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace orvane {

using NowPlayingSettingsRules::text;

// Both radio buttons write the same boolean key. The player rows are all built up front, and
// redraw() shows or hides them as the source changes.
MusicSourceSection::MusicSourceSection(QWidget *parent)
    : QWidget(parent),
      m_systemWide(new QRadioButton(text("System-wide"), this)),
      m_specificApps(new QRadioButton(text("Specific Apps"), this))
{
    setObjectName(QStringLiteral("MusicSourceSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *segments = new QHBoxLayout;
    // Checking one button of the group unchecks the other, which is why redraw() only has to check
    // the right one.
    auto *group = new QButtonGroup(this);
    for (QRadioButton *choice : {m_systemWide, m_specificApps}) {
        group->addButton(choice);
        segments->addWidget(choice);
    }
    segments->addStretch();
    column->addLayout(segments);
    // clicked comes from the user and not from setChecked(), so redraw() can check a button
    // without writing the key again.
    connect(m_systemWide, &QRadioButton::clicked, this, [] { Keys::nowPlayingUseScriptingBridge().set(false); });
    connect(m_specificApps, &QRadioButton::clicked, this, [] { Keys::nowPlayingUseScriptingBridge().set(true); });
    for (ScriptablePlayerApp player : NowPlayingSettingsRules::players()) {
        const bool available = NowPlayingSettingsRules::availableHere(player);
        // A player that does not exist here shows off and can't be chosen;
        // its stored bit is left as it is.
        Binding<bool> chosen = available
            ? Binding<bool>{[player] { return Keys::nowPlayingScriptingBridgeApp().get().contains(player); },
                            [player](const bool &on) {
                                // The set is read again at the moment of the switch, so a change
                                // made to the other player's bit in the meantime is kept. With 3
                                // stored, switching Spotify off leaves 1.
                                const auto &key = Keys::nowPlayingScriptingBridgeApp();
                                key.set(NowPlayingSettingsRules::withMember(key.get(), player, on));
                            }}
            : Binding<bool>{}; // reads false, writes nothing
        auto *line = new QWidget(this);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto *toggle = new BoundToggle(NowPlayingSettingsRules::displayName(player), chosen, line);
        toggle->setEnabled(available);
        row->addWidget(toggle);
        QLabel *note = nullptr;
        if (!available) {
            note = captionLabel(NowPlayingSettingsRules::unavailableNote(), line);
            note->setObjectName(QStringLiteral("unavailableNote"));
            note->setWordWrap(false);
            row->addWidget(note);
        }
        row->addStretch();
        column->addWidget(line);
        // These three lists run in parallel, one entry per player. The note is null for an
        // available player, so users of playerNotes() must check each entry.
        m_playerRows.push_back(line);
        m_players.push_back(toggle);
        m_notes.push_back(note);
    }
    redraw();
    m_changes = onSettingsChange(this, [this] { redraw(); });
}

void MusicSourceSection::redraw()
{
    const bool specific = Keys::nowPlayingUseScriptingBridge().get();
    (specific ? m_specificApps : m_systemWide)->setChecked(true);
    for (QWidget *row : m_playerRows)
        row->setVisible(specific);
}

// The icon is painted once, at the pixel ratio the button has during construction. The title also
// supplies the fallback letter for it.
SettingsLinkLabel::SettingsLinkLabel(const QString &title, const QString &symbol, const QColor &background, QWidget *parent)
    : QPushButton(parent), m_symbol(symbol), m_background(background)
{
    setFlat(true);
    setText(title + QStringLiteral("  ›"));
    setIcon(QIcon(icon(symbol, background, title, devicePixelRatioF())));
    setIconSize(QSize(26, 26));
    setStyleSheet(QStringLiteral("text-align: left; padding: 2px;"));
}

// Paints in points on a pixmap sized in pixels: at a ratio of 2 it holds 52 by 52 pixels, while
// the coordinates below still run from 0 to 26. The glyph is tinted on its own pixmap first, so
// the tint cannot touch the coloured square.
QPixmap SettingsLinkLabel::icon(const QString &symbol, const QColor &background, const QString &fallback, qreal pixelRatio)
{
    constexpr int side = 26;
    QPixmap picture(QSize(side, side) * pixelRatio);
    picture.setDevicePixelRatio(pixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(0, 0, side, side), 6, 6);
    // The colour's standard gradient: a little lighter at the top.
    QLinearGradient gradient(0, 0, 0, side);
    gradient.setColorAt(0, background.lighter(115));
    gradient.setColorAt(1, background);
    painter.fillPath(square, gradient);
    // Drawn light, as in the dark scheme, 4 points in.
    const QRectF inner(4, 4, side - 8, side - 8);
    // The inner square is 26 - 8 = 18 points wide, so a ratio of 2 asks for 36 by 36 pixels.
    // Whatever size comes back, drawPixmap() below fits it into the same square.
    QPixmap glyph = SymbolCatalogue::shared().image(symbol).pixmap(inner.size().toSize() * pixelRatio);
    if (glyph.isNull()) {
        // No icon theme has the symbol: the title's first letter stands in.
        QFont font = painter.font();
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, fallback.left(1));
        return picture;
    }
    QPainter tint(&glyph);
    // SourceIn keeps the glyph's transparency and replaces its colour, so the fill turns the shape
    // white and leaves the empty parts empty.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(glyph.rect(), Qt::white);
    // Painting on the glyph has to end before it is used as the source of another painter.
    tint.end();
    painter.drawPixmap(inner, glyph, glyph.rect());
    return picture;
}

// Shown while the app's link to the helper gets no answer (it keeps trying).
QLabel *NowPlayingSettingsView::helperNotice()
{
    m_helperNotice = new QLabel(text("Now playing can't reach its helper; trying again…"));
    m_helperNotice->setObjectName(QStringLiteral("helperNotice"));
    m_helperNotice->setWordWrap(true);
    const auto follow = [label = m_helperNotice](bool reachable) { label->setVisible(!reachable); };
    // The signal covers only later changes, so the present state is applied by hand first. The
    // label is also the connection's context object, so the connection ends with the label and the
    // captured pointer is not used after that.
    follow(HelperLink::shared().isReachable());
    connect(&HelperLink::shared(), &HelperLink::reachableChanged, m_helperNotice, follow);
    return m_helperNotice;
}

// A null permissions argument means the shared manager. A manager passed in is held by reference
// and must outlive the page.
NowPlayingSettingsView::NowPlayingSettingsView(PermissionsManager *permissions, QWidget *parent)
    : QWidget(parent),
      m_permissions(permissions ? *permissions : PermissionsManager::shared()),
      m_form(new SettingsForm(this)),
      m_enable(BoundToggle::forKey(text("Enable Now Playing HUD"), Keys::nowPlayingEnabled()))
{
    setObjectName(QStringLiteral("NowPlayingSettingsView"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_form);

    auto *source = FormSection::titled(text("Music Source"));
    m_source = new MusicSourceSection;
    source->addRow(m_source);
    source->addRow(helperNotice());
    m_form->addSection(source);
    auto *links = new FormSection;
    links->addRow(addLink(Router::nowPlayingRevealWhen, text("Reveal When"),
                          QStringLiteral("dock.arrow.down.rectangle"), QColor(0x0a, 0x84, 0xff)));
    links->addRow(addLink(Router::nowPlayingAllowedApps, text("Allowed Apps"), QStringLiteral("hand.raised.fill"),
                          QColor(0xff, 0x45, 0x3a)));
    links->addRow(addLink(Router::nowPlayingArtwork, text("Artwork"), QStringLiteral("photo.on.rectangle.angled"),
                          QColor(0x5e, 0x5c, 0xe6)));
    m_form->addSection(links);
    m_form->addSection(makeKeyboardBehavior());
    m_form->addSection(makeShortcuts());
    m_form->addSection(makeBehavior());
    m_form->addSection(new NowPlayingLayoutSettingsView);
    m_form->addStretch();

    // Outside the form: it stays usable while the form is disabled.
    m_enable->setObjectName(QStringLiteral("enableNowPlaying"));
    addToolbarItem(this, m_enable);

    // redraw() uses the allowed-apps link, the capture controls, the notice and the slider without
    // null checks, so the sections must exist before this call and before the subscriptions that
    // repeat it.
    redraw();
    m_changes = onSettingsChange(this, [this] { redraw(); });
    // The permission is not a settings key, so a change to it needs its own subscription.
    m_granted = m_permissions.accessiblityGranted().changes().subscribe([this](const bool &) { redraw(); });
}

SettingsLinkLabel *NowPlayingSettingsView::addLink(Router destination, const QString &title, const QString &symbol,
                                                   const QColor &color)
{
    auto *link = new SettingsLinkLabel(title, symbol, color);
    link->setObjectName(title);
    connect(link, &QPushButton::clicked, this, [this, destination] { navigate(this, destination); });
    // Recorded so that link() can find the row by its destination later.
    m_links.emplace_back(destination, link);
    return link;
}

// Gives null for a destination that has no link on this page, such as eventMode.
SettingsLinkLabel *NowPlayingSettingsView::link(Router destination) const
{
    for (const auto &[router, link] : m_links)
        if (router == destination)
            return link;
    return nullptr;
}

QWidget *NowPlayingSettingsView::allowedAppsLink() const
{
    return link(Router::nowPlayingAllowedApps);
}

FormSection *NowPlayingSettingsView::makeKeyboardBehavior()
{
    auto *section = FormSection::titled(text("Keyboard Behavior"));
    m_capture = BoundToggle::forKey(text("Capture media keys"), Keys::nowPlayingCaptureKeys());
    m_capture->setObjectName(QStringLiteral("captureKeys"));
    // The caption starts out empty because its text depends on the stored players; redraw() fills
    // it through the label found here by its object name.
    auto *captioned = withCaption(m_capture, QString());
    m_captureCaption = captioned->findChild<QLabel *>(QStringLiteral("caption"));
    section->addRow(captioned);

    m_notice = new QWidget;
    m_notice->setObjectName(QStringLiteral("accessibilityNotice"));
    auto *row = new QHBoxLayout(m_notice);
    row->setContentsMargins(0, 0, 0, 0);
    auto *note = captionLabel(text("This option only works while Orvane holds the media keys."));
    QFont bold = note->font();
    bold.setBold(true);
    note->setFont(bold);
    row->addWidget(note, 1);
    auto *open = new QPushButton(text("Open Accessibility Settings"), m_notice);
    // The click does not hide the row itself. That happens when the granted state changes and the
    // constructor's subscription runs redraw().
    connect(open, &QPushButton::clicked, this, [this] { m_permissions.checkAccessibility(true); });
    row->addWidget(open);
    section->addRow(m_notice);
    return section;
}

FormSection *NowPlayingSettingsView::makeShortcuts()
{
    auto *section = FormSection::titled(text("Shortcuts"));
    // The labels are kept in English here and go through text() in the loop. The order of the
    // entries is also the order of recorders().
    const std::pair<const char *, QString> rows[] = {
        {"Reveal HUD", NowPlayingShortcut::show},
        {"Rewind 15 Seconds", NowPlayingShortcut::minus15Seconds},
        {"Skip 15 Seconds", NowPlayingShortcut::plus15Seconds},
    };
    for (const auto &[label, name] : rows) {
        auto *recorder = new ShortcutRecorder(name);
        section->addRow(labelledRow(text(label), recorder));
        m_recorders.push_back(recorder);
    }
    return section;
}

FormSection *NowPlayingSettingsView::makeBehavior()
{
    auto *section = FormSection::titled(text("Behavior"));
    // The slider counts in positions 0 to 16; the two end texts are the seconds those positions
    // stand for.
    m_hideDelay
        = new SettingsSlider(NowPlayingSettingsRules::hideDelayLastPosition, QStringLiteral("1"), QStringLiteral("5"));
    m_hideDelay->setObjectName(QStringLiteral("hideDelay"));
    // Stores seconds, not the position: position 6 writes 1.0 + 0.25 * 6 = 2.5. The label is made
    // from that same value.
    connect(m_hideDelay, &SettingsSlider::moved, this, [this](int position) {
        const double seconds = NowPlayingSettingsRules::hideDelayValue(position);
        Keys::nowPlayingHideDelay().set(seconds);
        m_hideDelay->display(position, NowPlayingSettingsRules::hideDelayLabel(seconds));
    });
    section->addRow(m_hideDelay);
    auto *extras = BoundToggle::forKey(text("Hide Song Title Extras"), Keys::nowPlayingHideSongTitleExtras());
    section->addRow(withCaption(extras, text("Enabling this will hide track title text between paratheses and brackets")));
    auto *font = BoundToggle::forKey(text("Dynamic Font Size"), Keys::nowPlayingDynamicFontSizeEnabled());
    section->addRow(withCaption(
        font, text("If enabled, text will be made slightly smaller when necessary to fit as much content as possible.")));
    return section;
}

// Reads the keys and the permission afresh each time and sets none of them, so it can be repeated
// freely.
void NowPlayingSettingsView::redraw()
{
    const bool specific = Keys::nowPlayingUseScriptingBridge().get();
    const bool granted = m_permissions.accessiblityGranted().get();
    // Qt disables child widgets along with their parent, so the enabled state given to the capture
    // row below shows only while the whole form is enabled.
    m_form->setEnabled(Keys::nowPlayingEnabled().get());
    allowedAppsLink()->setVisible(!specific);
    // Acts on the widget holding the switch, so whatever shares that widget is enabled and
    // disabled with it. The accessibility notice is a row of its own, which keeps its button
    // usable while capture is not.
    m_capture->parentWidget()->setEnabled(NowPlayingSettingsRules::captureEnabled(granted, specific));
    m_captureCaption->setText(NowPlayingSettingsRules::captureCaption(Keys::nowPlayingScriptingBridgeApp().get()));
    m_notice->setVisible(NowPlayingSettingsRules::showsAccessibilityNotice(granted, specific));
    const double delay = Keys::nowPlayingHideDelay().get();
    // A stored delay between two steps keeps its own label: 2.1 s puts the slider at position 4,
    // while the label is still made from 2.1.
    m_hideDelay->display(NowPlayingSettingsRules::hideDelayPosition(delay), NowPlayingSettingsRules::hideDelayLabel(delay));
}

// Each call makes a new page without a parent, so the caller has to take ownership of it. The
// result is null for eventMode, which has no page here.
QWidget *nowPlayingDestination(Router destination)
{
    QWidget *page = nullptr;
    QString subtitle;
    // A new Router value needs its own case: without one, page would still be null when its
    // properties are set below.
    switch (destination) {
    case Router::nowPlayingRevealWhen:
        page = new NowPlayingRevealWhenSettingsView;
        subtitle = text("Reveal When");
        break;
    case Router::nowPlayingAllowedApps:
        page = new NowPlayingBlacklistView;
        subtitle = text("Allowed Apps");
        break;
    case Router::nowPlayingArtwork:
        page = new NowPlayingArtworkSettingsView;
        subtitle = text("Artwork");
        break;
    case Router::eventMode: return nullptr;
    }
    // The window's title stays "Now Playing"; the link's title is the subtitle.
    page->setProperty("subtitle", subtitle);
    page->setContentsMargins(0, 1, 0, 0);
    return page;
}

} // namespace orvane
