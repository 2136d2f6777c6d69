/*
 * Builds the form that chooses who handles the media keys, the status rows of the keyboard mode,
 * and the onboarding page around the form. A choice in the list or the Sync box goes through
 * EventModeRules to the stored keys; followSources then compares the stored pair with the last one
 * seen, does what BetterDisplay needs, and ends in redraw, which sets the controls from the stored
 * sources and m_appliesTo. Changes made elsewhere come in through followSources too, so
 * m_lastSources keeps one change from being acted on twice. The segments only move m_appliesTo and
 * redraw.
 */
#include "Orvane/Settings/EventModeForm.h"

#include "BetterDisplaySupport/BetterDisplayStatusView.h"
#include "BetterDisplaySupport/BetterDisplaySupport.h"
#include "Helpers/SettingsRows.h"
#include "LunarSupport/LunarStatusView.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/SettingsViews.h"
#include "Platform/KeySource/DesktopKeyHandover.h"
#include "Platform/Symbols/SymbolCatalogue.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

namespace {
// Uses the same "Orvane" translation context as the mode explanations. KeyboardExtraView calls it
// as orvane::text because its own text() member hides this one.
QString text(const char *english)
{
    return QCoreApplication::translate("Orvane", english);
}

// A filled circle 8 points wide.
class Dot : public QWidget {
public:
    // Only the width is fixed; the height comes from the layout, and paintEvent centres the circle
    // in it.
    explicit Dot(QWidget *parent) : QWidget(parent) { setFixedWidth(8); }
    void setColor(const QColor &color)
    {
        m_color = color;
        update();
    }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        // Centred vertically: a height of 20 puts the top at 6. Dividing by 2.0 keeps the half, so
        // a height of 17 gives 4.5.
        p.drawEllipse(QRectF(0, (height() - 8) / 2.0, 8, 8));
    }

private:
    QColor m_color;
};
} // namespace

// ---- The keyboard mode's permission row ----

KeyboardExtraView::KeyboardExtraView(PermissionsManager &permissions, QWidget *parent)
    : QWidget(parent),
      m_permissions(permissions),
      m_dot(new Dot(this)),
      m_text(new QLabel(this)),
      m_manage(new QPushButton(orvane::text("Manage..."), this))
{
    setObjectName(QStringLiteral("KeyboardExtraView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    column->addLayout(row);
    m_handover = new QLabel(this);
    m_handover->setObjectName(QStringLiteral("handover"));
    m_handover->setWordWrap(true);
    column->addWidget(m_handover);
    m_sessionNote = new QLabel(this);
    m_sessionNote->setObjectName(QStringLiteral("sessionNote"));
    m_sessionNote->setWordWrap(true);
    // Takes the portal's state as its argument so that it serves both the first call below and the
    // changed signal. An empty note is hidden, so it takes no room in the column.
    const auto showSessionNote = [this](PortalKeyRoad::State portal) {
        m_sessionNote->setText(sessionNoteText(currentKeySession(), portal));
        m_sessionNote->setVisible(!m_sessionNote->text().isEmpty());
    };
    showSessionNote(PortalKeyRoad::shared().state());
    connect(&PortalKeyRoad::shared(), &PortalKeyRoad::changed, this, showSessionNote);
    column->addWidget(m_sessionNote);
    row->addWidget(m_dot);
    row->addWidget(m_text);
    row->addStretch();
    row->addWidget(m_manage);
    m_manage->setObjectName(QStringLiteral("manage"));
    // The permission is read at the click, not when the button is made, so the same button opens
    // the settings or tries for the keys again, whichever fits by then.
    connect(m_manage, &QPushButton::clicked, this, [this] {
        if (m_permissions.accessiblityGranted().get())
            m_permissions.openAccessibilitySettings();
        else
            m_permissions.checkAccessibility(true);
    });
    // The constructor does not colour the dot or fill the text itself; both come from show(),
    // which this subscription calls.
    m_granted = m_permissions.accessiblityGranted().values().subscribe([this](bool granted) { show(granted); });
    // The record's string is ignored: it only tells that something changed, and the desktop named
    // in the text is asked of DesktopKeyHandover.
    m_handoverTask = DesktopKeyHandover::record().values().subscribe([this](const QString &) {
        const QString text = handoverText(DesktopKeyHandover::system().handedOverFrom());
        m_handover->setText(text);
        m_handover->setVisible(!text.isEmpty());
    });
}

QString KeyboardExtraView::handoverText(Desktop from)
{
    // An empty text makes the caller hide the label.
    if (from == Desktop::none)
        return {};
    return orvane::text("The media keys were handed over from %1; they go back to it when Orvane quits or another "
                        "mode is chosen.")
        .arg(desktopName(from));
}

KeyboardExtraView::KeySession KeyboardExtraView::currentKeySession()
{
    // Qt's own platform is asked first. If Qt itself runs on Wayland, the environment no longer
    // matters; the variables below only tell a plain X11 session from a Wayland one that the app
    // reaches through X.
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        return KeySession::waylandBindings;
    // Either sign is enough. With Qt on xcb, an unset XDG_SESSION_TYPE and WAYLAND_DISPLAY at
    // "wayland-0" this is true, and the result is waylandThroughX.
    const bool waylandSession
        = qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return waylandSession ? KeySession::waylandThroughX : KeySession::x11;
}

QString KeyboardExtraView::sessionNoteText(KeySession session, PortalKeyRoad::State portal)
{
    // The portal's state matters only for waylandBindings; the other two sessions give the same
    // text whatever it is.
    switch (session) {
    case KeySession::x11: return {};
    case KeySession::waylandBindings: {
        const QString bindings = orvane::text(
            "On Wayland no app may take the media keys: the compositor's own key bindings hand them to Orvane. Bind "
            "each media key to a command such as \"orvane-key volume-up\" (the README has the lines for sway, "
            "Hyprland and river).");
        switch (portal) {
        case PortalKeyRoad::State::off: return bindings;
        case PortalKeyRoad::State::asking:
            return bindings + QLatin1Char(' ')
                + orvane::text("The desktop's shortcuts portal is being asked for the media keys as well.");
        // The one state whose text replaces the advice on bindings instead of adding to it, since
        // the keys arrive without them.
        case PortalKeyRoad::State::bound:
            return orvane::text("The desktop's shortcuts portal hands the media keys to Orvane; the desktop's "
                                "shortcut settings choose which keys they are. Commands such as \"orvane-key "
                                "volume-up\" from key bindings work as well.");
        case PortalKeyRoad::State::unavailable:
            return bindings + QLatin1Char(' ')
                + orvane::text("This desktop offers no shortcuts portal, so the bindings are the only way.");
        case PortalKeyRoad::State::refused:
            return bindings + QLatin1Char(' ')
                + orvane::text("The desktop's shortcuts portal did not hand the media keys over (declined in its "
                               "dialog, or by the desktop), so the bindings are the only way.");
        }
        return bindings;
    }
    case KeySession::waylandThroughX:
        return orvane::text("This Wayland desktop (GNOME's, for one) lets no app take the media keys or place its "
                            "HUDs over other windows, so Orvane runs through XWayland. In the \"System\" mode its "
                            "HUDs show for every change the desktop makes. For this mode, give each media key a "
                            "custom shortcut in the desktop's keyboard settings that runs a command such as "
                            "\"orvane-key volume-up\".");
    }
    return {};
}

QString KeyboardExtraView::permissionText(bool granted)
{
    // Linux asks no permission: the media keys are Orvane's once its grabs
    // succeed, and another program holding one makes them fail.
    return granted ? orvane::text("Orvane holds the media keys")
                   : orvane::text("The media keys could not be taken: another program holds them");
}

void KeyboardExtraView::show(bool granted)
{
    // m_dot is declared as a plain QWidget because Dot is known only in this source file. The cast
    // holds as long as the constructor puts a Dot there.
    static_cast<Dot *>(m_dot)->setColor(granted ? QColor(0x34, 0xc7, 0x59) : QColor(0xff, 0x3b, 0x30));
    m_text->setText(permissionText(granted));
}

// ---- The form ----

BetterDisplayActions BetterDisplayActions::standard()
{
    // Either function may be left empty by a caller that passes its own actions: the form tests
    // each one before calling it.
    return {[] { BetterDisplaySupport::applyCompatibilitySettings(); },
            [] { BetterDisplaySupport::restartBetterDisplay(); }};
}

// Both m_appliesTo and m_lastSources start from what is stored, so opening the form with
// BetterDisplay already chosen neither warns nor applies its settings again.
EventModeForm::EventModeForm(PermissionsManager &permissions, BetterDisplayActions betterDisplay, QWidget *parent)
    : QWidget(parent),
      m_permissions(permissions),
      m_betterDisplay(std::move(betterDisplay)),
      m_appliesTo(EventModeRules::initialAppliesTo(storedSources())),
      m_lastSources(storedSources())
{
    setObjectName(QStringLiteral("EventModeForm"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    auto *section = new FormSection(makeHeader(), this);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("modes"));
    // With no scroll bars and the size adjusted to the contents, the list is meant to show all its
    // rows at once instead of scrolling inside the form.
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_list->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_list->setWordWrap(true);
    // Rows are added in the order of allEventModes, which is the order of the enum. Both
    // directions rely on it: a row number indexes the array here, and redraw uses int(mode) as the
    // row.
    for (EventMode mode : allEventModes) {
        auto *item = new QListWidgetItem(m_list);
        QWidget *row = makeRow(mode);
        // The item does not take its size from the widget set on it, so the finished row's size
        // hint has to be handed over.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
    }
    // The row is -1 when the list has no current row, which must not reach the array.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            setSelectedMode(allEventModes.at(row));
    });
    section->addRow(m_list);
    m_layout->addWidget(section);
    m_layout->addStretch();
    m_list->setFocus();
    redraw();
    // Comes last, so that followSources, which ends in redraw, finds all the widgets in place.
    m_changes = onSettingsChange(this, [this] { followSources(); });
}

QWidget *EventModeForm::makeHeader()
{
    auto *header = new QWidget;
    header->setFixedHeight(28);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    // This stretch and the one after the picker share the free width, which centres the picker in
    // the space left of Sync.
    row->addStretch();
    auto *picker = new QWidget(header);
    picker->setFixedWidth(200);
    auto *segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    // The button ids are the AppliesTo values themselves, 2 for brightness and 1 for audio, so a
    // clicked id casts straight back. No button has the id 3 of both.
    m_segments = new QButtonGroup(this);
    for (auto [which, title] : {std::pair{AppliesTo::brightness, "Brightness"}, std::pair{AppliesTo::audio, "Audio"}}) {
        auto *segment = new QPushButton(text(title), picker);
        segment->setObjectName(QString::fromLatin1(title).toLower());
        segment->setCheckable(true);
        m_segments->addButton(segment, int(which));
        segments->addWidget(segment);
    }
    // idClicked comes from clicks and not from setChecked, so redraw can set the segments without
    // ending up here.
    connect(m_segments, &QButtonGroup::idClicked, this, [this](int id) { setAppliesTo(AppliesTo(id)); });
    row->addWidget(picker);
    row->addStretch();
    m_sync = new QCheckBox(text("Sync"), header);
    m_sync->setObjectName(QStringLiteral("sync"));
    // toggled fires for setChecked as well, which is why redraw blocks the box's signals.
    connect(m_sync, &QCheckBox::toggled, this, [this](bool on) { setSynced(on); });
    row->addWidget(m_sync);
    return header;
}

// Takes the palette by value and gives back the changed copy, so the list's own palette stays as
// it is.
QPalette selectedRowPalette(QPalette palette)
{
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor light = palette.color(QPalette::HighlightedText), dark = palette.color(QPalette::WindowText);
    // Whichever of the two theme colours contrasts more with the highlight becomes the ink; a tie
    // goes to HighlightedText.
    const QColor ink = contrastRatio(light, highlight) >= contrastRatio(dark, highlight) ? light : dark;
    palette.setColor(QPalette::WindowText, ink);
    // The explanation label draws with PlaceholderText, so this role needs its own colour against
    // the highlight.
    palette.setColor(QPalette::PlaceholderText, readableOn(palette.color(QPalette::PlaceholderText), ink, {highlight}));
    return palette;
}

QWidget *EventModeForm::makeRow(EventMode mode)
{
    auto *row = new QWidget;
    auto *stack = new QVBoxLayout(row);
    stack->setContentsMargins(5, 5, 5, 5);
    auto *line = new QHBoxLayout;
    auto *name = new QLabel(description(mode), row);
    QFont font = name->font();
    font.setPointSizeF(font.pointSizeF() * 1.25);
    font.setWeight(QFont::DemiBold);
    name->setFont(font);
    line->addWidget(name);
    // Modes without a configured page get no link button, and no stretch either.
    if (const auto url = websiteURL(mode)) {
        line->addStretch();
        auto *link = new QToolButton(row);
        link->setObjectName(QStringLiteral("website"));
        link->setAutoRaise(true);
        const QIcon icon = SymbolCatalogue::shared().image(QStringLiteral("arrow.up.forward.app"));
        // A symbol missing from the catalogue leaves a plain arrow as the button's text, so the
        // link can still be seen.
        if (icon.isNull())
            link->setText(QStringLiteral("↗"));
        else
            link->setIcon(icon);
        link->setToolTip(url->toString());
        // The address is copied into the lambda because the local url is gone by the time of a
        // click.
        connect(link, &QToolButton::clicked, link, [url = *url] { QDesktopServices::openUrl(url); });
        line->addWidget(link);
    }
    stack->addLayout(line);
    auto *about = markdownLabel(explanation(mode), row);
    about->setObjectName(QStringLiteral("caption"));
    QFont small = about->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    about->setFont(small);
    // Set as a role and not as a fixed colour, so that the palette redraw puts on the row also
    // recolours this text.
    about->setForegroundRole(QPalette::PlaceholderText);
    // With the width settled here, the size hint the constructor reads from the row does not
    // depend on how wide the list becomes later.
    about->setFixedWidth(360);
    stack->addWidget(about);
    return row;
}

QWidget *EventModeForm::makeExtraSection(EventMode mode)
{
    switch (mode) {
    case EventMode::keyboard: {
        auto *section = new FormSection;
        section->setObjectName(QStringLiteral("keyboardSection"));
        section->addRow(new KeyboardExtraView(m_permissions));
        // redraw empties m_toggles before it calls this method, so the box added here is not mixed
        // with those of a deleted section.
        section->addRow(withCaption(m_toggles.add(Keys::extendedKeyboardSupport(), text("Extended Keyboard Support"), this),
                                    text("Some keyboards do not report brightness key presses correctly. Enabling "
                                         "this option fixes that.")));
        m_toggles.redraw();
        return section;
    }
    case EventMode::lunar: {
        auto *section = new FormSection;
        section->setObjectName(QStringLiteral("lunarSection"));
        section->addRow(new LunarStatusView);
        return section;
    }
    case EventMode::betterDisplay: {
        auto *section = new FormSection;
        section->setObjectName(QStringLiteral("betterDisplaySection"));
        section->addRow(new BetterDisplayStatusView);
        return section;
    }
    // System has nothing to set up; redraw takes the null and inserts nothing.
    case EventMode::system: return nullptr;
    }
    return nullptr;
}

QPushButton *EventModeForm::segment(AppliesTo which) const
{
    // Gives null for both, as no button carries that id.
    return qobject_cast<QPushButton *>(m_segments->button(int(which)));
}

EventMode EventModeForm::selectedMode() const
{
    // Read from the settings at each call and not cached, so a change made elsewhere counts at
    // once.
    return EventModeRules::selectedMode(m_appliesTo, storedSources());
}

void EventModeForm::setSelectedMode(EventMode mode)
{
    EventModeRules::setSelectedMode(m_appliesTo, mode);
    // Called directly, so the form does not wait for the settings to report the change. When that
    // report comes, the pair equals m_lastSources and only a redraw follows.
    followSources();
}

void EventModeForm::setSynced(bool on)
{
    // Not just a shortcut: with Audio chosen and Sync off, a second "off" would otherwise move the
    // form to brightness.
    if (on == isSynced())
        return;
    m_appliesTo = EventModeRules::setSynced(on, m_appliesTo);
    followSources();
}

void EventModeForm::setAppliesTo(AppliesTo appliesTo)
{
    // The segments choose one feature; both come only from Sync.
    if (isSynced())
        return;
    // No key is written, yet the selected row may move: with audio on system and brightness on
    // keyboard, choosing Audio takes the selection from keyboard to system and drops the keyboard
    // section.
    m_appliesTo = appliesTo;
    redraw();
}

void EventModeForm::followSources()
{
    const SourcePair now = storedSources();
    if (now != m_lastSources) {
        // The new pair is stored before anything is done about it, so a call that comes back here
        // while the action runs sees no change and does not repeat it.
        const SourcePair before = std::exchange(m_lastSources, now);
        switch (EventModeRules::betterDisplayStep(before, now)) {
        case EventModeRules::BetterDisplayStep::warn: showBetterDisplayWarning(); break;
        case EventModeRules::BetterDisplayStep::apply:
            if (m_betterDisplay.applyCompatibilitySettings)
                m_betterDisplay.applyCompatibilitySettings();
            break;
        case EventModeRules::BetterDisplayStep::none: break;
        }
    }
    // Needed even when the pair is the same: turning Sync off writes nothing, but the segments and
    // the box must still change.
    redraw();
}

QString EventModeForm::betterDisplayWarningText()
{
    return text("Orvane will revert BetterDisplay settings. \n\nThis will restart BetterDisplay.\nIf you prefer to not "
                "have BetterDisplay restart, you can change the settings back manually.\n\nTo do so, change the "
                "following settings in BetterDisplay:\n\n- Application &rarr; Dispatch OSD Notifications (On &rarr; "
                "Off)\n- Keyboard &rarr; Show brightness, volume, mute OSD (Off &rarr; On)\n- Keyboard &rarr; Show "
                "custom OSD icons (Off &rarr; On)");
}

void EventModeForm::showBetterDisplayWarning()
{
    // m_warning is a QPointer and the box deletes itself on closing, so this turns null by itself
    // and giving BetterDisplay up again later shows a new warning.
    if (m_warning)
        return;
    m_warning = new QMessageBox(QMessageBox::Warning, text("Warning"), QString(), QMessageBox::NoButton, this);
    m_warning->setObjectName(QStringLiteral("betterDisplayWarning"));
    m_warning->setAttribute(Qt::WA_DeleteOnClose);
    // The text carries HTML entities such as &rarr;, which show as arrows only in rich text.
    m_warning->setTextFormat(Qt::RichText);
    m_warning->setText(inlineMarkdownToHtml(betterDisplayWarningText()));
    QPushButton *restart
        = m_warning->addButton(literalButtonText(text("Apply & Restart BetterDisplay")), QMessageBox::AcceptRole);
    restart->setObjectName(QStringLiteral("applyAndRestart"));
    m_warning->addButton(text("I'll do it myself"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("myself"));
    // Only this button acts. The other one just closes the box; the new sources are already stored
    // by then and stay either way.
    connect(restart, &QPushButton::clicked, this, [this] {
        if (m_betterDisplay.restart)
            m_betterDisplay.restart();
    });
    // open() returns at once, unlike exec(), so followSources goes on to its redraw while the
    // warning is still showing.
    m_warning->open();
}

void EventModeForm::redraw()
{
    const EventMode mode = selectedMode();
    {
        // Without the blockers, setChecked would call setSynced and setCurrentRow would call
        // setSelectedMode, so merely showing the state would write the keys and start another
        // redraw. The braces end the blocking right after the two calls.
        const QSignalBlocker quietSync(m_sync), quietList(m_list);
        m_sync->setChecked(isSynced());
        m_list->setCurrentRow(int(mode));
    }
    // The selected row's texts in the colour that reads on the selection.
    for (int i = 0; i < m_list->count(); ++i)
        if (QWidget *row = m_list->itemWidget(m_list->item(i)))
            row->setPalette(i == int(mode) ? selectedRowPalette(m_list->palette()) : QPalette());
    // With both, no segment matches and the picker can't be used.
    m_segments->setExclusive(false);
    // Exclusiveness is off during this loop because an exclusive group does not let its checked
    // button be unchecked, which Sync needs for both segments.
    for (QAbstractButton *b : m_segments->buttons())
        b->setChecked(!isSynced() && m_segments->id(b) == int(m_appliesTo));
    m_segments->setExclusive(true);
    for (QAbstractButton *b : m_segments->buttons())
        b->setEnabled(!isSynced());

    // The section is rebuilt only when the mode differs, so other settings changes leave its
    // widgets alone. m_extraMode starts at -1, which no mode has, so the first redraw builds it.
    if (m_extraMode != int(mode)) {
        m_toggles = {}; // its boxes go with the old section
        // Deleting the widget also takes it out of the layout. After the system mode the pointer
        // is null, and deleting that does nothing.
        delete m_extra;
        m_extra = makeExtraSection(mode);
        m_extraMode = int(mode);
        // Index 1 is right below the section with the list and above the stretch that ends the
        // column.
        if (m_extra)
            m_layout->insertWidget(1, m_extra);
    }
    // Runs for an unchanged section too, so its boxes follow settings changed elsewhere.
    m_toggles.redraw();
}

// ---- Onboarding's event-mode page ----

AccessibilityPermissionView::AccessibilityPermissionView(PermissionsManager &permissions,
                                                         BetterDisplayActions betterDisplay, QWidget *parent)
    : QWidget(parent), m_permissions(permissions), m_form(new EventModeForm(permissions, std::move(betterDisplay)))
{
    setObjectName(QStringLiteral("AccessibilityPermissionView"));
    auto *stack = new QVBoxLayout(this);
    // The bottom leaves room for onboarding's Next button, which sits in the
    // bottom-trailing corner over the page.
    stack->setContentsMargins(20, 6, 20, 44);
    auto *title = new QLabel(text("Event Controller Mode"), this);
    title->setObjectName(QStringLiteral("title"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    stack->addWidget(title);
    auto *subtitle = new QLabel(text("Choose how Orvane handles volume & brightness"), this);
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    subtitle->setAlignment(Qt::AlignCenter);
    stack->addWidget(subtitle);
    // The form is made without a parent and gets this page as its parent here. The stretch factor
    // of 1 gives it the height the two titles leave.
    stack->addWidget(m_form, 1);
    // The starting value is noted but not signalled, so whoever shows the page has to read
    // nextEnabled() once and follow the signal from there.
    m_announced = nextEnabled();
    // The answer depends on the permission and on the two source keys, so both are watched and
    // both lead to announce().
    m_granted = m_permissions.accessiblityGranted().changes().subscribe([this](bool) { announce(); });
    m_changes = onSettingsChange(this, [this] { announce(); });
}

bool AccessibilityPermissionView::nextEnabled() const
{
    return EventModeRules::nextEnabled(storedSources(), m_permissions.accessiblityGranted().get());
}

void AccessibilityPermissionView::announce()
{
    // Settings changes that leave the answer alone are dropped here. Without the permission,
    // moving brightness from system to keyboard signals false; moving audio there as well signals
    // nothing more.
    const bool enabled = nextEnabled();
    if (enabled == m_announced)
        return;
    // Stored before the signal goes out, so a slot that leads back here compares with the new
    // value and does not signal it twice.
    m_announced = enabled;
    emit nextEnabledChanged(enabled);
}

} // namespace orvane
