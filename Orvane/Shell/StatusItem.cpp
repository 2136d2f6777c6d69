/*
 * Puts an icon in the system tray and turns clicks on it into either a menu or a notification.
 * onActivated() filters the tray's reports and hands them to click(), which asks StatusItemClick
 * for the outcome. The menu is built on demand and deleted after it closes; its checkable entries
 * read and write stored settings, so no switch state has to survive from one opening to the next.
 */
#include "Orvane/Shell/StatusItem.h"

#include "Audio/AudioSettings.h"
#include "DisplayBrightness/BrightnessSettings.h"
#include "KeyboardBrightness/KeyboardBrightnessSettings.h"
#include "NowPlaying/Model/NowPlayingModel.h"
#include "NowPlaying/Model/NowPlayingSettings.h"
#include "OrvaneCore/AppActions.h"
#include "Platform/NotificationCenter/NotificationCenter.h"
#include "Platform/Symbols/SymbolCatalogue.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>

namespace orvane {

namespace StatusItemClick {

Outcome outcome(bool showNowPlayingOnClick, bool nowPlayingEnabled, bool rightClick, Qt::KeyboardModifiers modifiers)
{
    if (showNowPlayingOnClick && nowPlayingEnabled && !rightClick && !(modifiers & Qt::AltModifier))
        return Outcome::showNowPlaying;
    return Outcome::openMenu;
}

Outcome outcome(bool rightClick, Qt::KeyboardModifiers modifiers)
{
    // The second setting is read only when the first asks for it.
    const bool showOnClick = Keys::nowPlayingShowOnMenubarItemClick().get();
    return outcome(showOnClick, showOnClick && Keys::nowPlayingEnabled().get(), rightClick, modifiers);
}

} // namespace StatusItemClick

namespace {

constexpr const char *trayIconSymbol = "square.split.2x2.fill";

// Four rounded squares in a 2×2 grid, for desktops whose icon theme has no
// such symbol.
void drawSplitSquare(QPainter &painter, const QRectF &rect, const QColor &color)
{
    // With the 52 wide square from trayIcon(), the gap is 6.5 and each side (52 - 6.5) / 2 =
    // 22.75, so two sides and the gap fill the width exactly.
    const qreal gap = rect.width() / 8;
    const qreal side = (rect.width() - gap) / 2;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            painter.drawRoundedRect(QRectF(rect.left() + column * (side + gap), rect.top() + row * (side + gap), side, side),
                                    side / 4, side / 4);
}

QIcon trayIcon()
{
    if (!Symbols::hasDrawing(QString::fromLatin1(trayIconSymbol)))
        Symbols::registerDrawing(QString::fromLatin1(trayIconSymbol), drawSplitSquare);
    const QIcon themed = SymbolCatalogue::shared().image(QString::fromLatin1(trayIconSymbol));
    if (!themed.isNull())
        return themed;
    // The tray draws on its own background: a fixed light grey reads on
    // dark panels and on light ones.
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawSplitSquare(painter, QRectF(6, 6, 52, 52), QColor(0xd0, 0xd0, 0xd0));
    return QIcon(pixmap);
}

} // namespace

MenuBarItem::MenuBarItem(QWidget *parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("MenuBarItem"));
    addSection(tr("Quick Settings"));
    addSwitch(0, tr("Volume"), QStringLiteral("speaker.3"), Keys::volumeHudEnabled());
    addSwitch(1, tr("Brightness"), QStringLiteral("sun.max"), Keys::brightnessEnabled());
    addSwitch(2, tr("Keyboard Brightness"), QStringLiteral("light.max"), Keys::keyboardBrightnessEnabled());
    addSwitch(3, tr("Now Playing"), QStringLiteral("playpause"), Keys::nowPlayingEnabled());
    addSeparator();
    m_settings = addAction(tr("Settings..."), [] { AppActions::openSettings(); });
    m_quit = addAction(tr("Quit"), [] { AppActions::quit(); });
}

void MenuBarItem::addCommands(QMenu *commands)
{
    // The flags are passed on because setParent() with a parent alone would clear the popup window
    // flag and embed the submenu as a plain child widget.
    commands->setParent(this, commands->windowFlags());
    insertMenu(m_quit, commands);
}

void MenuBarItem::addSwitch(int index, const QString &title, const QString &symbol, const Key<bool> &key)
{
    QAction *action = addAction(SymbolCatalogue::shared().image(symbol), title);
    action->setCheckable(true);
    m_switches[index] = action;
    // toggled also fires when the binding below calls setChecked(); the comparison then finds the
    // setting already equal and does not write it back.
    connect(action, &QAction::toggled, this, [key](bool on) {
        if (key.get() != on)
            key.set(on);
    });
    // setChecked() emits toggled only on a real change, which ends the round trip. Members are
    // destroyed before the QMenu base deletes its actions, so a binding does not outlive the
    // action it holds.
    m_bindings.push_back(key.values().subscribe([action](bool on) { action->setChecked(on); }));
}

StatusItem::StatusItem(std::function<QMenu *()> makeCommands, QObject *parent)
    : QObject(parent), m_makeCommands(std::move(makeCommands))
{
    m_icon.setIcon(trayIcon());
    m_icon.setToolTip(QStringLiteral("Orvane"));
    connect(&m_icon, &QSystemTrayIcon::activated, this, &StatusItem::onActivated);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        logger().notice(QStringLiteral("No system tray on this desktop yet; the icon shows once one starts"));
    m_icon.show();
}

StatusItem::~StatusItem()
{
    m_icon.hide();
    // The menu is made without a parent, so it is freed here; with no menu open m_menu is null and
    // the delete does nothing.
    delete m_menu;
}

MenuBarItem &StatusItem::menu()
{
    if (m_menu)
        return *m_menu;
    m_menu = new MenuBarItem;
    if (m_makeCommands)
        m_menu->addCommands(m_makeCommands());
    // The next opening makes a new menu, even before this one is gone.
    connect(m_menu, &QMenu::aboutToHide, this, [this, closing = m_menu] {
        // A newer menu that has already taken this place is left alone.
        if (m_menu == closing)
            m_menu = nullptr;
        // The menu is still emitting aboutToHide here, so its deletion has to wait for the event
        // loop.
        closing->deleteLater();
    });
    return *m_menu;
}

void StatusItem::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Double and middle clicks are dropped.
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context)
        return;
    // Asks the window system for the keys held now, since the tray may report a click without an
    // input event that updates Qt's own record.
    click(reason == QSystemTrayIcon::Context, QGuiApplication::queryKeyboardModifiers());
}

void StatusItem::click(bool rightClick, Qt::KeyboardModifiers modifiers)
{
    if (StatusItemClick::outcome(rightClick, modifiers) == StatusItemClick::Outcome::showNowPlaying) {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(userClickedMenubarIcon));
        return;
    }
    // popup() returns without waiting for a choice, so the next menu() call gets this same menu
    // rather than a new one.
    menu().popup(QCursor::pos());
    menu().activateWindow();
}

} // namespace orvane
