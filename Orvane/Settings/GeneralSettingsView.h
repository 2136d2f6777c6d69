#pragma once

#include "Async/Subscription.h"
#include "Orvane/Settings/PageParts.h"
#include "Platform/LoginItems/LoginItems.h"
#include "Platform/SettingsOpener/SettingsOpener.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QButtonGroup;
class QCheckBox;
#include <QMessageBox>
class QPushButton;

namespace orvane {

// "Launch at Login": on while the desktop starts the app at login. A failed
// switch keeps the reason and shows it in a "Warning" with a way to the
// desktop's own list of programs started at login; closing the warning
// forgets the reason, so a later failure warns again.
class LaunchAtLoginToggle : public QWidget {
    Q_OBJECT
public:
    explicit LaunchAtLoginToggle(LoginItems &items = LoginItems::mainApp(),
                                 SettingsOpener &opener = SettingsOpener::system(), QWidget *parent = nullptr);

    QCheckBox *toggle() const { return m_toggle; }
    const std::optional<QString> &launchAtLoginError() const { return m_error; }
    QMessageBox *warning() const { return m_warning; }
    void setOn(bool on);
    // Reads the desktop's answer again.
    void redraw();

private:
    void warn();

    LoginItems &m_items;
    SettingsOpener &m_opener;
    QCheckBox *m_toggle;
    std::optional<QString> m_error;
    QPointer<QMessageBox> m_warning;
};

// The General page: launch at login, the tray icon (with "Quit Orvane" in
// the toolbar while there is none), the way into the event-mode form, the
// screen HUDs show on, and where Focus filters are set.
class GeneralSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit GeneralSettingsView(LoginItems &items = LoginItems::mainApp(),
                                 SettingsOpener &opener = SettingsOpener::system(), QWidget *parent = nullptr);

    LaunchAtLoginToggle *launchAtLogin() const { return m_launchAtLogin; }
    QPushButton *quitButton() const { return m_quit; }
    QPushButton *eventModeLink() const { return m_eventMode; }
    QButtonGroup *screenChoices() const { return m_screens; }
    QPushButton *openFocusSettings() const { return m_openFocus; }

    // The small command tile of the event-mode link.
    static QIcon eventModeIcon();

private:
    QWidget *makeDisplayBehavior();
    QWidget *makeFocusFilters(SettingsOpener &opener);
    void redraw();

    LaunchAtLoginToggle *m_launchAtLogin;
    QPushButton *m_quit;
    QPushButton *m_eventMode = nullptr;
    QButtonGroup *m_screens = nullptr;
    QPushButton *m_openFocus = nullptr;
    KeyToggles m_toggles;
    Subscription m_changes;
};

} // namespace orvane
