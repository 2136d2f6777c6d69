/*
 * Shows one of two style editors, chosen by a tab that lives in the settings; m_kind merely
 * remembers which editor is on screen. A click goes through setKind, which writes the setting and
 * calls follow(), and a change made elsewhere reaches follow() through the subscription. follow()
 * reads the setting back, checks the matching tab and swaps editors if the kind differs. The
 * picker itself is handed to the window as a toolbar item, outside this page's layout.
 */
#include "Orvane/Settings/StyleSettingsView.h"

#include "NowPlaying/Settings/NowPlayingStyleSettingsView.h"
#include "Orvane/Settings/AppSettings.h"
#include "Orvane/Settings/SettingsSplitView.h"
#include "Orvane/Settings/ThemePreviewSamples.h"
#include "OrvaneCore/SettingsViews.h"
#include "ThemeSettings/ThemeSettingsViewWrapper.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace orvane {

namespace {
constexpr StyleSettingsKind allKinds[] = {StyleSettingsKind::systemHUD, StyleSettingsKind::nowPlaying};

QWidget *editor(StyleSettingsKind kind)
{
    return kind == StyleSettingsKind::systemHUD ? hudStyleEditor(true, true) : nowPlayingStyleEditor(true, true);
}
} // namespace

QString title(StyleSettingsKind kind)
{
    return kind == StyleSettingsKind::systemHUD ? QCoreApplication::translate("Orvane", "System HUD")
                                                : QCoreApplication::translate("Orvane", "Now Playing");
}

// Must agree with the order of allKinds, which sets the order of the tabs: the left one slides in
// from the leading edge, the right one from the trailing edge.
PushEdge insertionEdge(StyleSettingsKind kind)
{
    return kind == StyleSettingsKind::systemHUD ? PushEdge::leading : PushEdge::trailing;
}

QWidget *hudStyleEditor(bool showSettings, bool showToolbar)
{
    return themeSettingsViewWrapper(showSettings, showToolbar, themePreviewSamples());
}

QWidget *nowPlayingStyleEditor(bool showSettings, bool showToolbar)
{
    auto *editor = new NowPlayingStyleSettingsView(showSettings, showToolbar);
    editor->setObjectName(QStringLiteral("nowPlayingStyleEditor"));
    return editor;
}

StyleSettingsView::StyleSettingsView(QWidget *parent)
    : QWidget(parent),
      m_kind(Keys::styleTabSelection().get()),
      m_tabs(new QButtonGroup(this)),
      m_editors(new PushStack(Spring::response(0.4, 0.7)))
{
    setObjectName(QStringLiteral("StyleSettingsView"));
    auto *picker = new QWidget;
    picker->setObjectName(QStringLiteral("themeSelection"));
    picker->setAccessibleName(QCoreApplication::translate("Orvane", "Theme Selection"));
    auto *segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    for (StyleSettingsKind kind : allKinds) {
        auto *segment = new QPushButton(title(kind), picker);
        segment->setCheckable(true);
        // The enum value serves as the button's id, so idClicked converts straight back to a kind.
        m_tabs->addButton(segment, int(kind));
        segments->addWidget(segment);
    }
    connect(m_tabs, &QButtonGroup::idClicked, this, [this](int id) { setKind(StyleSettingsKind(id)); });
    addToolbarItem(this, picker);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editors);
    // follow() does nothing while the kind is unchanged, so the first editor has to be put in
    // here.
    m_editors->setCurrent(editor(m_kind));
    m_tabs->button(int(m_kind))->setChecked(true);
    m_changes = onSettingsChange(this, [this] { follow(); });
}

void StyleSettingsView::setKind(StyleSettingsKind kind)
{
    Keys::styleTabSelection().set(kind);
    follow();
}

void StyleSettingsView::follow()
{
    const StyleSettingsKind kind = Keys::styleTabSelection().get();
    // Checking a button from code does not emit idClicked, so this can't loop back into setKind.
    m_tabs->button(int(kind))->setChecked(true);
    // One click can lead here twice, through setKind and through the subscription. The second run
    // stops here, and no second editor is made.
    if (kind == m_kind)
        return;
    m_kind = kind;
    m_editors->push(editor(kind), insertionEdge(kind));
    // The new editor brings its own toolbar items.
    if (auto *host = qobject_cast<SettingsSplitView *>(window()))
        host->refreshToolbar();
}

} // namespace orvane
