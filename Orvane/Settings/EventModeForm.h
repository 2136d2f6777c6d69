#pragma once

#include "Async/Subscription.h"
#include "Orvane/Settings/EventMode.h"
#include "Orvane/Settings/PageParts.h"
#include "OrvaneCore/PermissionsManager.h"
#include "Platform/DesktopSettings/DesktopSettings.h"
#include "Platform/KeySource/PortalKeySource.h"

#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QListWidget;
#include <QMessageBox>
class QPushButton;
class QVBoxLayout;

namespace orvane {

// The permission row of the keyboard mode: a green or red dot with whether
// the keys may be taken, and "Manage..." (the desktop's settings when they
// may, else another try at taking them).
class KeyboardExtraView : public QWidget {
    Q_OBJECT
public:
    explicit KeyboardExtraView(PermissionsManager &permissions = PermissionsManager::shared(), QWidget *parent = nullptr);

    QLabel *text() const { return m_text; }
    QPushButton *manageButton() const { return m_manage; }
    static QString permissionText(bool granted);
    // Which desktop's daemon gave the media keys up to Orvane; empty when none.
    QLabel *handover() const { return m_handover; }
    static QString handoverText(Desktop from);

    // Where the keys can come from in the session the app runs in.
    enum class KeySession {
        x11, // the X server's grabs
        waylandBindings, // a Wayland compositor's own bindings run `orvane --key`
        waylandThroughX, // a Wayland desktop without the layer shell: Orvane on XWayland
    };
    static KeySession currentKeySession();
    // What the session means for the keys; empty on X11.
    QLabel *sessionNote() const { return m_sessionNote; }
    // portal: how far the desktop's shortcuts portal has come (Wayland).
    static QString sessionNoteText(KeySession session, PortalKeyRoad::State portal = PortalKeyRoad::State::off);

private:
    void show(bool granted);

    PermissionsManager &m_permissions;
    QWidget *m_dot;
    QLabel *m_text;
    QPushButton *m_manage;
    QLabel *m_handover;
    QLabel *m_sessionNote;
    Subscription m_granted;
    Subscription m_handoverTask;
};

// What the form does to BetterDisplay: BetterDisplaySupport's own by default.
struct BetterDisplayActions {
    std::function<void()> applyCompatibilitySettings;
    std::function<void()> restart;
    static BetterDisplayActions standard();
};

// The event-mode form: an applies-to bar (Brightness | Audio, with "Sync"
// for both at once) over the list of modes, and the chosen mode's own
// section below. Its only output is the two source keys (and BetterDisplay's
// settings, kept in step when BetterDisplay is taken up or given up, also
// when the keys change elsewhere while the form shows).
// The palette of the selected mode's row: its name and explanation in the
// colours that read at 4.5 : 1 on the selection's colour.
QPalette selectedRowPalette(QPalette palette);

class EventModeForm : public QWidget {
    Q_OBJECT
public:
    explicit EventModeForm(PermissionsManager &permissions = PermissionsManager::shared(),
                           BetterDisplayActions betterDisplay = BetterDisplayActions::standard(),
                           QWidget *parent = nullptr);

    AppliesTo appliesTo() const { return m_appliesTo; }
    EventMode selectedMode() const;
    void setSelectedMode(EventMode mode);
    bool isSynced() const { return m_appliesTo == AppliesTo::both; }
    void setSynced(bool on);
    void setAppliesTo(AppliesTo appliesTo);

    QCheckBox *syncToggle() const { return m_sync; }
    QPushButton *segment(AppliesTo which) const;
    QListWidget *list() const { return m_list; }
    // The chosen mode's section, none for System.
    QWidget *extraSection() const { return m_extra; }
    // The BetterDisplay warning while it shows.
    QMessageBox *betterDisplayWarning() const { return m_warning; }

    static QString betterDisplayWarningText();

private:
    QWidget *makeHeader();
    QWidget *makeRow(EventMode mode);
    QWidget *makeExtraSection(EventMode mode);
    void redraw();
    void followSources();
    void showBetterDisplayWarning();

    PermissionsManager &m_permissions;
    BetterDisplayActions m_betterDisplay;
    AppliesTo m_appliesTo;
    SourcePair m_lastSources;
    QCheckBox *m_sync = nullptr;
    QButtonGroup *m_segments = nullptr;
    QListWidget *m_list = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_extra = nullptr;
    int m_extraMode = -1;
    QPointer<QMessageBox> m_warning;
    KeyToggles m_toggles;
    Subscription m_changes;
};

// Onboarding's event-mode page: a title over the form. Next may be used
// unless a feature intercepts the keyboard without the permission; it
// follows both by itself.
class AccessibilityPermissionView : public QWidget {
    Q_OBJECT
public:
    explicit AccessibilityPermissionView(PermissionsManager &permissions = PermissionsManager::shared(),
                                         BetterDisplayActions betterDisplay = BetterDisplayActions::standard(),
                                         QWidget *parent = nullptr);

    bool nextEnabled() const;
    EventModeForm *form() const { return m_form; }

signals:
    void nextEnabledChanged(bool enabled);

private:
    void announce();

    PermissionsManager &m_permissions;
    EventModeForm *m_form;
    bool m_announced = true;
    Subscription m_granted;
    Subscription m_changes;
};

} // namespace orvane
