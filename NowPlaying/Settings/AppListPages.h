#pragma once

#include "NowPlaying/Settings/AppList.h"
#include "NowPlaying/Settings/SettingsControls.h"

namespace orvane {

// A page that says, as one sentence, what a list of apps is for: "Show" or
// "Hide", then the page's phrase, over the list. Switching Show/Hide leaves
// the list alone; only its meaning changes.
class AppListPage : public SettingsForm {
    Q_OBJECT
public:
    AppListPage(const QString &phrase, Binding<bool> show, Binding<NowPlayingClientSet> apps,
                AppList::Services services, QWidget *parent = nullptr);
    BoundPicker *showPicker() const { return m_show; }
    AppList *appList() const { return m_apps; }

private:
    BoundPicker *m_show;
    AppList *m_apps;
};

// For which apps the now-playing views show the track artwork:
// "nowPlayingArtworkShowList" read as "Show" (true) or "Hide" (false).
class NowPlayingArtworkSettingsView : public AppListPage {
    Q_OBJECT
public:
    explicit NowPlayingArtworkSettingsView(AppList::Services services = {}, QWidget *parent = nullptr);
};

// For which apps the now-playing HUD is revealed at all: "nowPlayingBlacklist"
// as an allow list ("Show") or a deny list ("Hide").
class NowPlayingBlacklistView : public AppListPage {
    Q_OBJECT
public:
    explicit NowPlayingBlacklistView(AppList::Services services = {}, QWidget *parent = nullptr);
};

} // namespace orvane
