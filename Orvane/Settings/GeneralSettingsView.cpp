/*
 * Builds the General settings page and its launch-at-login switch. Controls write to their backing
 * store as soon as the user acts, and the redraw() methods copy the stored state back under signal
 * blockers, so showing a value is not mistaken for a user's choice. The page's constructor
 * assembles the sections, draws once and then subscribes, so a setting changed elsewhere arrives
 * through the same redraw(). The login state is the odd one out: it comes from LoginItems instead
 * of a settings key, and a failed switch ends in a message box.
 */
#include "Orvane/Settings/GeneralSettingsView.h"

#include "Orvane/Settings/AppSettings.h"
#include "OrvaneCore/AppActions.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/SettingsViews.h"
#include "Platform/Symbols/SymbolCatalogue.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace orvane {

namespace {
// Looks the literal up in the "Orvane" context, the one QT_TRANSLATE_NOOP marks the table titles
// for; a text without a translation comes back in English.
QString text(const char *english)
{
    return QCoreApplication::translate("Orvane", english);
}

// The title stays an untranslated literal so that the table can be constexpr;
// makeDisplayBehavior() translates it when it makes the radio button.
struct ScreenChoice {
    ShowOnScreenBehavior value;
    const char *title;
};
constexpr ScreenChoice screenChoiceTable[] = {
    {ShowOnScreenBehavior::activeDisplay, QT_TRANSLATE_NOOP("Orvane", "Display with Active Menubar")},
    {ShowOnScreenBehavior::followMouse, QT_TRANSLATE_NOOP("Orvane", "Display with Mouse")},
    {ShowOnScreenBehavior::alwaysInternal, QT_TRANSLATE_NOOP("Orvane", "Built-in Display (When Available)")},
};
} // namespace

// ---- Launch at login ----

LaunchAtLoginToggle::LaunchAtLoginToggle(LoginItems &items, SettingsOpener &opener, QWidget *parent)
    : QWidget(parent), m_items(items), m_opener(opener), m_toggle(new QCheckBox(text("Launch at Login"), this))
{
    setObjectName(QStringLiteral("LaunchAtLoginToggle"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toggle);
    m_toggle->setObjectName(QStringLiteral("launchAtLogin"));
    connect(m_toggle, &QCheckBox::toggled, this, &LaunchAtLoginToggle::setOn);
    // Shows the desktop's state from the start. redraw() blocks the check box's signal, so opening
    // the page does not register or unregister the app.
    redraw();
}

// Stores the outcome of the request, then shows what the desktop reports instead of what was asked
// for. If the user ticks the box, registerApp() returns an error and the status is still not
// enabled, redraw() takes the tick away again before the warning opens.
void LaunchAtLoginToggle::setOn(bool on)
{
    m_error = on ? m_items.registerApp() : m_items.unregisterApp();
    redraw();
    if (m_error)
        warn();
}

void LaunchAtLoginToggle::redraw()
{
    // Without the blocker, taking back a failed tick would emit toggled(false) and run setOn()
    // again from within itself, this time asking to unregister.
    const QSignalBlocker quiet(m_toggle);
    m_toggle->setChecked(m_items.status() == LoginItems::Status::enabled);
}

void LaunchAtLoginToggle::warn()
{
    delete m_warning.data();
    m_warning = new QMessageBox(QMessageBox::Warning, text("Warning"), *m_error, QMessageBox::NoButton, this);
    m_warning->setObjectName(QStringLiteral("launchAtLoginWarning"));
    // Closing the box now destroys it, which is what fires the destroyed handler below that
    // forgets the error.
    m_warning->setAttribute(Qt::WA_DeleteOnClose);
    // The button that leads to the desktop's list appears only where that list can be opened;
    // elsewhere the box has a plain OK.
    if (m_opener.canOpen(SettingsPane::loginItems)) {
        QPushButton *open = m_warning->addButton(text("Open System Settings"), QMessageBox::AcceptRole);
        open->setToolTip(text("Opens the desktop's list of programs started at login"));
        connect(open, &QPushButton::clicked, this, [this] { m_opener.open(SettingsPane::loginItems); });
    } else {
        m_warning->addButton(QMessageBox::Ok);
    }
    connect(m_warning, &QObject::destroyed, this, [this] { m_error.reset(); });
    // open() returns at once and leaves the box on screen, so the box has to live on the heap
    // beyond this call.
    m_warning->open();
}

// ---- The page ----

GeneralSettingsView::GeneralSettingsView(LoginItems &items, SettingsOpener &opener, QWidget *parent)
    : QWidget(parent), m_launchAtLogin(new LaunchAtLoginToggle(items, opener)), m_quit(new QPushButton)
{
    setObjectName(QStringLiteral("GeneralSettingsView"));
    auto *form = new SettingsForm;
    auto *first = new FormSection;
    first->addRow(m_launchAtLogin);
    first->addRow(
        withCaption(m_toggles.add(Keys::showMenuBarIcon(), text("Show Menubar Icon"), this),
                    text("You can always open the settings by starting Orvane again from the applications menu.")));
    form->addSection(first);

    // The toolbar keeps the holder; the button in it comes and goes.
    auto *quitHolder = new QWidget;
    auto *holderLayout = new QHBoxLayout(quitHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_quit->setText(text("Quit Orvane"));
    m_quit->setObjectName(QStringLiteral("quitOrvane"));
    // m_quit was made without a parent. It gets one here, before redraw() calls setVisible() on
    // it, because a visible widget without a parent would be a window of its own.
    m_quit->setParent(quitHolder);
    holderLayout->addWidget(m_quit);
    connect(m_quit, &QPushButton::clicked, this, [] { AppActions::quit(); });
    addToolbarItem(this, quitHolder);

    auto *link = new FormSection;
    m_eventMode = new QPushButton(eventModeIcon(), text("Event Controller Mode"));
    m_eventMode->setObjectName(QStringLiteral("eventModeLink"));
    m_eventMode->setIconSize(QSize(26, 26));
    m_eventMode->setFlat(true);
    m_eventMode->setStyleSheet(QStringLiteral("text-align: left;"));
    connect(m_eventMode, &QPushButton::clicked, this, [this] { navigate(this, Router::eventMode); });
    link->addRow(m_eventMode);
    form->addSection(link);
    // Both helpers return a FormSection typed as QWidget *, so these casts hold only while the
    // helpers keep building one.
    form->addSection(static_cast<FormSection *>(makeDisplayBehavior()));
    form->addSection(static_cast<FormSection *>(makeFocusFilters(opener)));
    form->addStretch();

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(16, 8, 16, 16);
    page->addWidget(form);
    // Must follow the sections: redraw() uses m_screens without a null check, and
    // makeDisplayBehavior() is what sets it. The subscription comes after that for the same
    // reason.
    redraw();
    m_changes = onSettingsChange(this, [this] { redraw(); });
}

// Paints in points on a doubled pixmap: 26 points a side become 52 pixels. The symbol is
// recoloured white on a dark gradient, and a drawn "⌘" takes its place when the catalogue has no
// image.
QIcon GeneralSettingsView::eventModeIcon()
{
    constexpr int side = 26, scale = 2;
    QPixmap tile(side * scale, side * scale);
    // Set before the painter starts, so that all coordinates below count points and not pixels.
    tile.setDevicePixelRatio(scale);
    // A new pixmap's content is undefined; without this the corners outside the rounded square
    // could show leftovers.
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient black(0, 0, 0, side);
    black.setColorAt(0, QColor(0x40, 0x40, 0x40));
    black.setColorAt(1, Qt::black);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, side, side), 6, 6);
    p.fillPath(shape, black);
    const QIcon symbol = SymbolCatalogue::shared().image(QStringLiteral("command"));
    if (!symbol.isNull()) {
        // 14 points wide, drawn at 6, which leaves 6 points on each side of the 26.
        QPixmap glyph = symbol.pixmap(QSize(side - 12, side - 12), scale);
        QPainter tint(&glyph);
        // SourceIn keeps the glyph's alpha and replaces its colour, so a symbol of any colour
        // turns white with its edges still smooth.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(glyph.rect(), Qt::white);
        // Ends the tint painter before the glyph is used as a source for the tile.
        tint.end();
        p.drawPixmap(QPointF(6, 6), glyph);
    } else {
        p.setPen(Qt::white);
        QFont font = p.font();
        font.setPixelSize(16);
        p.setFont(font);
        p.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, QStringLiteral("⌘"));
    }
    return QIcon(tile);
}

QWidget *GeneralSettingsView::makeDisplayBehavior()
{
    auto *section = FormSection::titled(text("Display Behavior"));
    section->setObjectName(QStringLiteral("displayBehavior"));
    m_screens = new QButtonGroup(section);
    for (const ScreenChoice &choice : screenChoiceTable) {
        auto *radio = new QRadioButton(text(choice.title));
        // The button's id is the enum's own number, so the click handler can cast it straight back
        // and redraw() can find the button for a stored value.
        m_screens->addButton(radio, int(choice.value));
        section->addRow(radio);
    }
    // idClicked comes from clicks and not from setChecked(), so redraw() does not write the key
    // through it.
    connect(m_screens, &QButtonGroup::idClicked, this,
            [](int id) { Keys::showOnScreenBehavior().set(ShowOnScreenBehavior(id)); });
    section->addRow(captionLabel(text("HUDs might show up on the display they are controlling")));
    return section;
}

QWidget *GeneralSettingsView::makeFocusFilters(SettingsOpener &opener)
{
    auto *section = FormSection::titled(text("Focus Filters"));
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    // Linux has no Focus settings: a desktop's do-not-disturb hook, a script
    // or a key binding sets the filter from the command line or over D-Bus.
    auto *how = markdownLabel(text("Run `orvane --focus-filter volume=off,now-playing=off` (or call "
                                   "`PerformFocusFilter` on the D-Bus service `com.plovix.Orvane`) from your "
                                   "desktop's do-not-disturb hook, a script or a key binding to select which HUDs "
                                   "show; unnamed switches stay on."),
                              row);
    how->setForegroundRole(QPalette::PlaceholderText);
    QFont small = how->font();
    // Scales the label's own font, so a 10-point font becomes 8.5 points.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    how->setFont(small);
    line->addWidget(how, 1, Qt::AlignTop);
    // Given its parent at once, so that setVisible() below shows it inside the row and not as a
    // separate window.
    m_openFocus = new QPushButton(text("Open Settings"), row);
    m_openFocus->setObjectName(QStringLiteral("openFocusSettings"));
    m_openFocus->setToolTip(text("Opens the desktop's do-not-disturb and notification settings"));
    // A desktop without such settings gets no button that does nothing.
    m_openFocus->setVisible(opener.canOpen(SettingsPane::focus));
    translucentButton(m_openFocus);
    // The opener is captured by reference and so has to outlive the page.
    connect(m_openFocus, &QPushButton::clicked, this, [&opener] { opener.open(SettingsPane::focus); });
    line->addWidget(m_openFocus, 0, Qt::AlignTop);
    section->addRow(row);
    return section;
}

// Copies the stored state into the controls; runs once at the end of the constructor and again on
// each settings change.
void GeneralSettingsView::redraw()
{
    m_toggles.redraw();
    m_quit->setVisible(!Keys::showMenuBarIcon().get());
    // A stored value that has no radio button gives null here, and the present selection is left
    // alone.
    if (QAbstractButton *chosen = m_screens->button(int(Keys::showOnScreenBehavior().get()))) {
        const QSignalBlocker quiet(m_screens);
        chosen->setChecked(true);
    }
    // The login state has no key of its own on this page, so it is read again along with the
    // settings.
    m_launchAtLogin->redraw();
}

} // namespace orvane
