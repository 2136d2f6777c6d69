#pragma once

#include "Async/Subscription.h"
#include "Orvane/Settings/EditModeFollower.h"
#include "Orvane/Settings/SettingsSection.h"
#include "OrvaneCore/SettingsViews.h"
#include "ThemeSettings/Theme.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QHBoxLayout;

namespace orvane {

class NoticeToolbarContent;
class SettingsSidebar;

// The page a section opens; sections whose pages don't exist yet open an
// empty page. The page is made anew each time; setEditMode is what a page
// calls to show a HUD in edit mode itself.
QWidget *detailView(SettingsSection section, EditModeFollower::SetEditMode setEditMode = {});
// The window title while a section's page shows: its title, none on Style
// (that page has its own tab picker instead).
QString windowTitle(SettingsSection section);
// The position pickers are disabled while the Notch theme places the HUD on
// every kind of screen.
bool disablesPositionPicker(const ThemeDisplayBehavior<Theme> &theme);

// The settings window: the sidebar of sections beside the page of the
// selected one, inside a navigation stack with Back for pushed pages (the
// event-mode form). The selection is the stored "settingsTabSelection"; a
// stored value that is no section opens General and stays stored until the
// user picks one. The sidebar can't be collapsed; the page column is 400 to
// 600 points wide. While this window has the focus the HUD of the selected
// section shows in edit mode (see EditModeFollower).
class SettingsSplitView : public QWidget, public NavigationHost {
    Q_OBJECT
public:
    // The window's identifier, as the rest of the app knows it.
    static constexpr const char *identifier = "OrvaneSettingsWindow";
    static constexpr int detailMinimumWidth = 400;
    static constexpr int detailIdealWidth = 500;
    static constexpr int detailMaximumWidth = 600;
    static constexpr int sidebarWidth = 210;

    explicit SettingsSplitView(EditModeFollower::SetEditMode setEditMode = {}, QWidget *parent = nullptr);
    ~SettingsSplitView() override;

    SettingsSidebar *sidebar() const { return m_sidebar; }
    SettingsSection selection() const { return m_selection; }
    // The page on top of the navigation stack, and the stack's depth.
    QWidget *currentPage() const;
    int depth() const;
    QPushButton *backButton() const { return m_back; }
    NoticeToolbarContent *notice() const { return m_notice; }
    QSplitter *splitter() const { return m_splitter; }

    void select(SettingsSection section);
    void push(Router destination) override;
    void back();
    // Shows the toolbar items of the top page again (a page that changed
    // what it shows asks for it).
    void refreshToolbar();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showSection(SettingsSection section);
    void pushPage(QWidget *page, const QString &title);
    void showTop();
    void applyPositionPickerRule();
    void followFocus();

    SettingsSection m_selection;
    EditModeFollower::SetEditMode m_setEditMode;
    EditModeFollower m_editMode;
    SettingsSidebar *m_sidebar;
    QSplitter *m_splitter;
    QWidget *m_detail;
    QPushButton *m_back;
    QLabel *m_subtitle;
    QHBoxLayout *m_toolbarItems;
    NoticeToolbarContent *m_notice;
    QStackedWidget *m_stack;
    std::vector<QString> m_titles;
    Subscription m_changes;
    QMetaObject::Connection m_focus;
};

} // namespace orvane
