/*
 * Joins the sidebar, a stack of pages and the toolbar above them. A picked section goes through
 * select(), which stores it, rebuilds the stack with that section's page at the bottom and tells
 * m_editMode. Pages reach deeper ones through push(), and back() drops the top one. Each of these
 * paths ends in showTop(), which brings title, Back button, subtitle and toolbar in line with the
 * top page. m_stack and m_titles must change together, since the last title is taken to belong to
 * the last entry. Focus changes feed m_editMode separately.
 */
#include "Orvane/Settings/SettingsSplitView.h"

#include "Audio/AudioSettingsView.h"
#include "DisplayBrightness/BrightnessSettingsView.h"
#include "KeyboardBrightness/KeyboardSettingsView.h"
#include "NowPlaying/Settings/NowPlayingSettingsView.h"
#include "Orvane/Settings/AboutSettingsView.h"
#include "Orvane/Settings/AccessibilityNotice.h"
#include "Orvane/Settings/AdvancedSettingsView.h"
#include "Orvane/Settings/AppSettings.h"
#include "Orvane/Settings/EventModeForm.h"
#include "Orvane/Settings/GeneralSettingsView.h"
#include "Orvane/Settings/NotchSettingsView.h"
#include "Orvane/Settings/SettingsSidebar.h"
#include "Orvane/Settings/StyleSettingsView.h"
#include "OrvaneCore/SettingsTab.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace orvane {

namespace {
// Looks strings up in the shared "Orvane" context; tr() in the class would use a context named
// after the class.
QString mainString(const char *english)
{
    return QCoreApplication::translate("Orvane", english);
}

// A page whose Part has not landed yet.
QWidget *emptyPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("emptyPage"));
    return page;
}

// The page fills the viewport up to its maximum width and is centred beyond that: in a viewport
// 900 wide it stays 600, with 150 free on either side. The scroll area takes ownership of the
// page, so deleting the stack entry deletes the page too.
QWidget *scrolled(QWidget *page)
{
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    page->setMaximumWidth(SettingsSplitView::detailMaximumWidth);
    area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    area->setWidget(page);
    return area;
}

// The page inside a stack entry (entries are scroll areas).
QWidget *pageOf(QWidget *entry)
{
    auto *area = qobject_cast<QScrollArea *>(entry);
    return area ? area->widget() : entry;
}
} // namespace

// The callback is handed on to the advanced page alone. A value outside the enum falls through to
// the empty page, so the caller gets a widget to wrap in any case.
QWidget *detailView(SettingsSection section, EditModeFollower::SetEditMode setEditMode)
{
    switch (section) {
    case SettingsSection::general: return new GeneralSettingsView;
    case SettingsSection::audio: return new AudioSettingsView;
    case SettingsSection::brightness: return new BrightnessSettingsView;
    case SettingsSection::keyboardBrightness: return new KeyboardSettingsView;
    case SettingsSection::style: return new StyleSettingsView;
    case SettingsSection::notch: return new NotchSettingsView;
    case SettingsSection::advanced: return new AdvancedSettingsView(std::move(setEditMode));
    case SettingsSection::about: return new AboutSettingsView;
    case SettingsSection::nowPlaying: return new NowPlayingSettingsView;
    }
    return emptyPage();
}

QString windowTitle(SettingsSection section)
{
    return section == SettingsSection::style ? QString() : title(section);
}

// Both kinds of screen must use the notch theme: with it set for screens with a notch and another
// theme for the rest, the picker stays enabled, as a position still matters on the latter.
bool disablesPositionPicker(const ThemeDisplayBehavior<Theme> &theme)
{
    return theme.value(ThemeOption::withNotch) == Theme::notch && theme.value(ThemeOption::withoutNotch) == Theme::notch;
}

// Members are initialised in the order the class declares them, and the list relies on it:
// m_setEditMode copies the callback before m_editMode moves it away, m_selection is read before
// m_editMode needs it, and m_detail exists before the widgets it parents.
SettingsSplitView::SettingsSplitView(EditModeFollower::SetEditMode setEditMode, QWidget *parent)
    : QWidget(parent),
      m_selection(Keys::settingsTabSelection().get()),
      m_setEditMode(setEditMode),
      m_editMode(m_selection, std::move(setEditMode)),
      m_sidebar(new SettingsSidebar),
      m_splitter(new QSplitter(Qt::Horizontal, this)),
      m_detail(new QWidget),
      m_back(new QPushButton(QStringLiteral("‹"), m_detail)),
      m_subtitle(new QLabel(m_detail)),
      m_toolbarItems(new QHBoxLayout),
      m_notice(new NoticeToolbarContent([this] { push(Router::eventMode); })),
      m_stack(new QStackedWidget(m_detail))
{
    setObjectName(QString::fromLatin1(identifier));
    setWindowFlag(Qt::Window);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_splitter);

    // The sidebar can be dragged down to 180 from its starting width of 210.
    m_sidebar->setMinimumWidth(sidebarWidth - 30);
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_detail);
    // The sidebar can't be hidden, nor the page squeezed away.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setCollapsible(0, false);
    m_splitter->setCollapsible(1, false);
    // A wider window widens the detail side, never the sidebar (a tiling
    // desktop gives the window the whole screen); the page's column in it
    // stays within its widest, centred.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_detail->setMinimumWidth(detailMinimumWidth);

    auto *column = new QVBoxLayout(m_detail);
    column->setContentsMargins(0, 1, 0, 0);
    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(8, 6, 12, 6);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setToolTip(mainString("Back"));
    m_back->setFixedWidth(28);
    connect(m_back, &QPushButton::clicked, this, &SettingsSplitView::back);
    toolbar->addWidget(m_back);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    toolbar->addWidget(m_subtitle);
    toolbar->addStretch();
    toolbar->addWidget(m_notice);
    toolbar->addLayout(m_toolbarItems);
    column->addLayout(toolbar);
    column->addWidget(m_stack, 1);

    // The window opens 710 wide, 210 for the sidebar and 500 for the page.
    m_splitter->setSizes({sidebarWidth, detailIdealWidth});
    resize(sidebarWidth + detailIdealWidth, 560);

    m_sidebar->setSelection(m_selection);
    connect(m_sidebar, &SettingsSidebar::chosen, this, &SettingsSplitView::select);
    // Calls showSection, not select, because select would write the setting merely by opening the
    // window.
    showSection(m_selection);
    m_changes = onSettingsChange(this, [this] { applyPositionPickerRule(); });
    followFocus();
}

// The focus handler uses m_editMode, which is destroyed right after this body, while QObject would
// cut the connection only later, in its own destructor. A focus change during the teardown between
// the two would reach a dead member.
SettingsSplitView::~SettingsSplitView()
{
    disconnect(m_focus);
}

void SettingsSplitView::followFocus()
{
    // windowHandle() is null until the native window exists, and the focus window is null while
    // another program has the focus. Without the first test those two nulls would compare equal
    // and count as focus.
    auto focusedIsThis = [this](QWindow *focused) { return focused && window()->windowHandle() == focused; };
    // The signal reports changes only, so the present state is passed on once by hand.
    m_editMode.setFocused(focusedIsThis(QGuiApplication::focusWindow()));
    m_focus = connect(qApp, &QGuiApplication::focusWindowChanged, this,
                      [this, focusedIsThis](QWindow *focused) { m_editMode.setFocused(focusedIsThis(focused)); });
}

// Picking the section already shown is not filtered out: its page is made anew and any pushed
// pages are dropped.
void SettingsSplitView::select(SettingsSection section)
{
    // Written only when the user picks: a stored value that is no section
    // stays until then.
    Keys::settingsTabSelection().set(section);
    m_selection = section;
    m_sidebar->setSelection(section);
    showSection(section);
    m_editMode.setSelection(section);
}

void SettingsSplitView::showSection(SettingsSection section)
{
    // removeWidget takes the entry out of the stack without deleting it. Deletion waits for the
    // event loop, because the call may come from a signal of a widget inside that very page.
    while (m_stack->count() > 0) {
        QWidget *entry = m_stack->widget(m_stack->count() - 1);
        m_stack->removeWidget(entry);
        entry->deleteLater();
    }
    m_titles.clear();
    QWidget *page = detailView(section, m_setEditMode);
    // Names the page "page" only if it brought no name of its own, so names set by the page's
    // constructor survive.
    page->setObjectName(page->objectName().isEmpty() ? QStringLiteral("page") : page->objectName());
    pushPage(page, orvane::windowTitle(section));
    // The settings subscription reports later changes only; a new page has to be given the present
    // rule here.
    applyPositionPickerRule();
}

void SettingsSplitView::push(Router destination)
{
    switch (destination) {
    case Router::eventMode: {
        auto *form = new EventModeForm;
        form->setObjectName(QStringLiteral("eventMode"));
        // Set before pushPage, because showTop reads this property as soon as the page is in the
        // stack.
        form->setProperty("subtitle", mainString("Choose how Orvane handles updates for volume & brightness"));
        pushPage(form, mainString("Event Mode"));
        return;
    }
    case Router::nowPlayingRevealWhen:
    case Router::nowPlayingAllowedApps:
    case Router::nowPlayingArtwork:
        // These pages keep their section's title, so the window's name stays the same on the way
        // in and back out.
        pushPage(nowPlayingDestination(destination), title(SettingsSection::nowPlaying));
        return;
    }
}

// The section's own page at the bottom is never popped, so one title is left for showTop to read.
void SettingsSplitView::back()
{
    if (m_stack->count() <= 1)
        return;
    QWidget *entry = m_stack->widget(m_stack->count() - 1);
    m_stack->removeWidget(entry);
    entry->deleteLater();
    m_titles.pop_back();
    showTop();
}

// Entry and title are appended before showTop runs, since it reads the last of both. With Event
// Mode pushed over General, index 1 holds the form in m_stack and "Event Mode" in m_titles.
void SettingsSplitView::pushPage(QWidget *page, const QString &title)
{
    m_stack->addWidget(scrolled(page));
    m_titles.push_back(title);
    showTop();
}

// Needs at least one page and its title; it reads both without checking.
void SettingsSplitView::showTop()
{
    m_stack->setCurrentIndex(m_stack->count() - 1);
    // A page without a title of its own (Style) still names the window: an
    // empty title would show as the program's file name.
    setWindowTitle(m_titles.back().isEmpty() ? mainString("Orvane Settings") : m_titles.back());
    m_back->setVisible(depth() > 1);
    // A page without the property yields an empty string, which also clears the subtitle left by
    // the page before.
    m_subtitle->setText(currentPage()->property("subtitle").toString());
    refreshToolbar();
}

void SettingsSplitView::refreshToolbar()
{
    QWidget *page = currentPage();
    // Only the top page's toolbar items show; they belong to their page.
    while (QLayoutItem *item = m_toolbarItems->takeAt(0)) {
        // Taking an item out of the layout leaves its widget alive and visible, so it is hidden
        // here; show() below brings it back once its page is on top again. Only the layout's
        // wrapper is deleted.
        if (item->widget())
            item->widget()->hide();
        delete item;
    }
    for (QWidget *item : toolbarItems(page)) {
        m_toolbarItems->addWidget(item);
        item->show();
    }
}

QWidget *SettingsSplitView::currentPage() const
{
    return m_stack->count() ? pageOf(m_stack->currentWidget()) : nullptr;
}

int SettingsSplitView::depth() const
{
    return m_stack->count();
}

// Covers the whole stack, so pages lying under a pushed one are right when Back uncovers them.
// findChildren does not return the widget it starts from, hence the separate test for a top page
// that is itself a SettingsTab.
void SettingsSplitView::applyPositionPickerRule()
{
    const bool disable = disablesPositionPicker(Keys::theme().get());
    for (int i = 0; i < m_stack->count(); ++i)
        for (SettingsTab *tab : pageOf(m_stack->widget(i))->findChildren<SettingsTab *>(Qt::FindChildrenRecursively))
            tab->setDisablePositionPicker(disable);
    if (auto *tab = qobject_cast<SettingsTab *>(currentPage()))
        tab->setDisablePositionPicker(disable);
}

void SettingsSplitView::closeEvent(QCloseEvent *event)
{
    // A tray app has no Dock icon to give back, and no acknowledgements
    // window exists yet: closing only ends edit mode.
    m_editMode.setFocused(false);
    QWidget::closeEvent(event);
}

} // namespace orvane
