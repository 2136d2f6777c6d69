/*
 * Two settings pages built from one layout: a Show/Hide picker and a phrase stand side by side in
 * a section's header, and the app list is the row below. A page supplies only its phrase and two
 * bindings, one for the picker and one for the list, so each control writes to its own setting.
 */
#include "NowPlaying/Settings/AppListPages.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orvane {

using NowPlayingSettingsRules::text;

AppListPage::AppListPage(const QString &phrase, Binding<bool> show, Binding<NowPlayingClientSet> apps,
                         AppList::Services services, QWidget *parent)
    : SettingsForm(parent),
      m_show(BoundPicker::make(std::vector<SettingOption<bool>>{{true, text("Show")}, {false, text("Hide")}}, show)),
      m_apps(new AppList(std::move(apps), std::move(services)))
{
    auto *header = new QWidget;
    auto *sentence = new QHBoxLayout(header);
    sentence->setContentsMargins(0, 0, 0, 0);
    m_show->setObjectName(QStringLiteral("showOrHide"));
    // At least 65 wide, and wider when the labels need it: a size hint of 50 gives 65, a hint of
    // 90 gives 90.
    m_show->setFixedWidth(std::max(65, m_show->sizeHint().width()));
    sentence->addWidget(m_show, 0, Qt::AlignVCenter);
    auto *words = new QLabel(phrase, header);
    words->setObjectName(QStringLiteral("phrase"));
    sentence->addWidget(words, 1, Qt::AlignVCenter);
    auto *section = new FormSection(header);
    section->addRow(m_apps);
    addSection(section);
    addStretch();
}

NowPlayingArtworkSettingsView::NowPlayingArtworkSettingsView(AppList::Services services, QWidget *parent)
    : AppListPage(text("the artwork image for"), keyBinding(Keys::nowPlayingArtworkShowToggle()),
                  keyBinding(Keys::nowPlayingArtworkShowList()), std::move(services), parent)
{
    setObjectName(QStringLiteral("NowPlayingArtworkSettingsView"));
}

namespace {
// Lets the picker's bool drive a setting that isn't one. Allow reads as true and any other value
// as false; the key is read on each call, so no copy of the mode can go stale.
Binding<bool> allowListBinding()
{
    return {[] { return Keys::nowPlayingIsBlacklist().get() == BlackWhiteList::allow; },
            [](const bool &show) {
                Keys::nowPlayingIsBlacklist().set(show ? BlackWhiteList::allow : BlackWhiteList::deny);
            }};
}
} // namespace

NowPlayingBlacklistView::NowPlayingBlacklistView(AppList::Services services, QWidget *parent)
    : AppListPage(text("the Now Playing HUD for"), allowListBinding(), keyBinding(Keys::nowPlayingBlacklist()),
                  std::move(services), parent)
{
    setObjectName(QStringLiteral("NowPlayingBlacklistView"));
}

} // namespace orvane
