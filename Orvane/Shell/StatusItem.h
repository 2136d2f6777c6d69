#pragma once

#include "Async/Subscription.h"
#include "Loggable/Loggable.h"
#include "Platform/Settings/Key.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>
#include <vector>

class QAction;

namespace orvane {

// What a click on the tray icon does. Right clicks and clicks with Alt held
// always open the menu; a plain click shows the now-playing HUD instead when
// the now-playing feature asks for it.
namespace StatusItemClick {
enum class Outcome {
    openMenu,
    showNowPlaying,
};
Outcome outcome(bool showNowPlayingOnClick, bool nowPlayingEnabled, bool rightClick, Qt::KeyboardModifiers modifiers);
// The same, reading the two settings.
Outcome outcome(bool rightClick, Qt::KeyboardModifiers modifiers);
} // namespace StatusItemClick

// The tray menu, "MenuBarItem": the four HUD switches under "Quick
// Settings" (each bound both ways to its setting), "Settings...", the app's
// commands and "Quit".
class MenuBarItem : public QMenu {
    Q_OBJECT
public:
    explicit MenuBarItem(QWidget *parent = nullptr);

    QAction *volumeAction() const { return m_switches[0]; }
    QAction *brightnessAction() const { return m_switches[1]; }
    QAction *keyboardBrightnessAction() const { return m_switches[2]; }
    QAction *nowPlayingAction() const { return m_switches[3]; }
    QAction *settingsAction() const { return m_settings; }
    QAction *quitAction() const { return m_quit; }
    // Adds the app commands' submenu between "Settings..." and "Quit".
    // The menu takes commands over.
    void addCommands(QMenu *commands);

private:
    void addSwitch(int index, const QString &title, const QString &symbol, const Key<bool> &key);

    QAction *m_switches[4] = {};
    QAction *m_settings = nullptr;
    QAction *m_quit = nullptr;
    std::vector<Subscription> m_bindings;
};

// The app's tray icon ("square.split.2x2.fill") with its menu: a
// StatusNotifierItem where the desktop has a host for one, the X11 tray
// otherwise. A click follows StatusItemClick; showing the now-playing HUD
// posts "userClickedMenubarIcon". The menu is made for each opening and
// goes when it closes, so that it is one of the app's windows only while
// it shows. Dropping the object removes the icon.
class StatusItem : public QObject, public Loggable<StatusItem> {
    Q_OBJECT
public:
    // makeCommands gives the app commands' submenu for each new menu.
    explicit StatusItem(std::function<QMenu *()> makeCommands = {}, QObject *parent = nullptr);
    ~StatusItem() override;

    QSystemTrayIcon &icon() { return m_icon; }
    // The open menu, or a new one.
    MenuBarItem &menu();

    // A click on the icon, as the tray reports it.
    void click(bool rightClick, Qt::KeyboardModifiers modifiers);

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    std::function<QMenu *()> m_makeCommands;
    QPointer<MenuBarItem> m_menu;
    QSystemTrayIcon m_icon;
};

} // namespace orvane
