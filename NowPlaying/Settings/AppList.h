#pragma once

#include "Async/Clock.h"
#include "NowPlaying/Settings/AppListRules.h"
#include "NowPlaying/Sources/PlayerApp.h"
#include "OrvaneCore/HUDEnvironment.h"

#include <QDialog>
#include <QFileDialog>
#include <QListWidget>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class QAction;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace orvane {

// The sheet that adds an app by its bundle id (its desktop-file id). "Add"
// is usable only for a valid id; Return adds nothing, only the button does.
class BundleIdSheet : public QDialog {
    Q_OBJECT
public:
    explicit BundleIdSheet(QWidget *parent = nullptr);
    QLineEdit *field() const { return m_field; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void added(const QString &bundleID);

private:
    QLineEdit *m_field;
    QPushButton *m_cancel;
    QPushButton *m_add;
};

// The list rows; they take dropped desktop entries.
class AppListView : public QListWidget {
    Q_OBJECT
public:
    explicit AppListView(QWidget *parent = nullptr);

signals:
    void urlsDropped(const QList<QUrl> &urls);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

// What an app list talks to; what is left unset is the desktop's own.
struct AppListServices {
    // The stream that tells what plays (the system player's by default).
    std::function<NowPlayingItemStream()> playing;
    Clock *clock = nullptr;
    // Where "Choose App" starts and what ids are relative to.
    QStringList applicationFolders;
    AppListRules::NameOf name;
    std::function<QIcon(const NowPlayingClient &)> icon;
};

// Edits a set of apps kept in a setting: the apps sorted by name, each with
// its icon, and a bar under the list to add ("Choose App", "Enter Bundle ID",
// "Add Current Playing App") and to remove the selected rows; a row's own
// "Remove" is in its context menu, and dropped desktop entries are added.
// Every change reads the set, changes it and writes it back at once.
//
// "Add Current Playing App" asks the system player once and adds the playing
// app's client; it gives up after currentAppTimeout, and every such request
// ends with the list, so nothing is written for a page that has gone.
class AppList : public QWidget {
    Q_OBJECT
public:
    static constexpr Duration currentAppTimeout = std::chrono::seconds(5);

    using Services = AppListServices;

    explicit AppList(Binding<NowPlayingClientSet> data, Services services = {}, QWidget *parent = nullptr);

    AppListView *list() const { return m_list; }
    QToolButton *addMenu() const { return m_addMenu; }
    QAction *chooseAppAction() const { return m_choose; }
    QAction *enterBundleIdAction() const { return m_enter; }
    QAction *addCurrentAction() const { return m_current; }
    QPushButton *removeButton() const { return m_remove; }
    // The presented chooser and sheet; none while not presented.
    QFileDialog *fileDialog() const { return m_fileDialog; }
    BundleIdSheet *sheet() const { return m_sheet; }
    // The clients of the rows, top to bottom.
    const std::vector<NowPlayingClient> &rows() const { return m_rows; }
    NowPlayingClientSet selection() const { return m_selection; }
    int pendingLookups() const { return int(m_lookups.size()); }

    void chooseApp();
    void enterBundleId();
    void addCurrentPlayingApp();
    void addUrls(const QList<QUrl> &urls);
    void addBundleId(const QString &bundleID);
    void removeClient(const NowPlayingClient &client);
    void removeSelected();
    void redraw();

private:
    struct Lookup {
        Subscription stream;
        ScopedTask timeout;
    };
    QWidget *makeBar();
    void write(const NowPlayingClientSet &set);
    void finishLookup(int id, const std::optional<NowPlayingItem> &item);
    void showRowMenu(const QPoint &at);

    Binding<NowPlayingClientSet> m_data;
    Services m_services;
    AppListView *m_list;
    QToolButton *m_addMenu = nullptr;
    QAction *m_choose = nullptr;
    QAction *m_enter = nullptr;
    QAction *m_current = nullptr;
    QPushButton *m_remove = nullptr;
    // Children that delete themselves on close; the pointers clear with them
    // (a slot on their destroyed() would run while this list is destroyed).
    QPointer<QFileDialog> m_fileDialog;
    QPointer<BundleIdSheet> m_sheet;
    std::vector<NowPlayingClient> m_rows;
    NowPlayingClientSet m_selection;
    std::map<int, Lookup> m_lookups;
    int m_nextLookup = 0;
    bool m_redrawing = false;
    Subscription m_changes;
};

} // namespace orvane
