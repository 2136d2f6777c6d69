#pragma once

#include "NowPlaying/Settings/SettingsControls.h"
#include "OrvaneCore/HUDModelTypes.h"

#include <QPushButton>

#include <vector>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QRadioButton;

namespace orvane {

class PermissionsManager;
class ShortcutRecorder;

// Where now-playing information comes from: "System-wide" or "Specific
// Apps", and while the players are the source one switch per player. A
// switch adds or removes only its player's bit (both off stores 0); a player
// that does not exist here (the Music app) has a disabled switch and a note
// beside it saying so. Shared by the now-playing page and the style editor
// (onboarding's now-playing page).
class MusicSourceSection : public QWidget {
    Q_OBJECT
public:
    explicit MusicSourceSection(QWidget *parent = nullptr);
    QRadioButton *systemWide() const { return m_systemWide; }
    QRadioButton *specificApps() const { return m_specificApps; }
    // Apple Music's, then Spotify's.
    const std::vector<BoundToggle *> &playerToggles() const { return m_players; }
    // Beside each toggle, in the same order: the greyed "Not available on
    // Linux" of a player that does not exist here (its toggle is disabled
    // and off), none beside one that does.
    const std::vector<QLabel *> &playerNotes() const { return m_notes; }
    void redraw();

private:
    QRadioButton *m_systemWide;
    QRadioButton *m_specificApps;
    std::vector<BoundToggle *> m_players;
    std::vector<QLabel *> m_notes;
    std::vector<QWidget *> m_playerRows;
    Subscription m_changes;
};

// A navigation link's row: an icon on a coloured rounded square, its title,
// and a chevron; a click pushes its destination.
class SettingsLinkLabel : public QPushButton {
    Q_OBJECT
public:
    SettingsLinkLabel(const QString &title, const QString &symbol, const QColor &background, QWidget *parent = nullptr);
    QString symbol() const { return m_symbol; }
    QColor background() const { return m_background; }
    // The 26-point icon: the symbol drawn light, 4 points in, on the colour's
    // gradient in a 6-point rounded square; the fallback's first letter when
    // the icon theme has no picture for the symbol.
    static QPixmap icon(const QString &symbol, const QColor &background, const QString &fallback, qreal pixelRatio = 1);

private:
    QString m_symbol;
    QColor m_background;
};

// The settings window's Now Playing page: the source, links to "Reveal
// When", "Allowed Apps" (only for the system-wide source) and "Artwork",
// media-key capture, shortcuts, behaviour and placement. The whole form is
// disabled while now playing is off; the "Enable Now Playing HUD" switch sits
// in the window's toolbar and stays usable.
class NowPlayingSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit NowPlayingSettingsView(PermissionsManager *permissions = nullptr, QWidget *parent = nullptr);

    SettingsForm *form() const { return m_form; }
    BoundToggle *enableSwitch() const { return m_enable; }
    MusicSourceSection *musicSource() const { return m_source; }
    SettingsLinkLabel *link(Router destination) const;
    QWidget *allowedAppsLink() const;
    BoundToggle *captureKeys() const { return m_capture; }
    QLabel *captureCaption() const { return m_captureCaption; }
    QWidget *accessibilityNotice() const { return m_notice; }
    const std::vector<ShortcutRecorder *> &recorders() const { return m_recorders; }
    SettingsSlider *hideDelaySlider() const { return m_hideDelay; }
    // "Now playing can't reach its helper; trying again…", while it can't.
    QLabel *helperNoticeLabel() const { return m_helperNotice; }
    void redraw();

private:
    QLabel *helperNotice();
    FormSection *makeKeyboardBehavior();
    FormSection *makeShortcuts();
    FormSection *makeBehavior();
    SettingsLinkLabel *addLink(Router destination, const QString &title, const QString &symbol, const QColor &color);

    PermissionsManager &m_permissions;
    SettingsForm *m_form;
    BoundToggle *m_enable;
    MusicSourceSection *m_source = nullptr;
    std::vector<std::pair<Router, SettingsLinkLabel *>> m_links;
    BoundToggle *m_capture = nullptr;
    QLabel *m_captureCaption = nullptr;
    QWidget *m_notice = nullptr;
    std::vector<ShortcutRecorder *> m_recorders;
    SettingsSlider *m_hideDelay = nullptr;
    Subscription m_changes;
    Subscription m_granted;
    QLabel *m_helperNotice = nullptr;
};

// The pages the now-playing page links to, with their subtitles.
QWidget *nowPlayingDestination(Router destination);

} // namespace orvane
