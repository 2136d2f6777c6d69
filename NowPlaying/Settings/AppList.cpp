/*
 * Edits a set of player apps through a sorted list with a bar for adding and removing. Dropped or
 * chosen files, a typed id and the app playing now are each turned into clients, merged by
 * AppListRules and passed to write(), which stores the set and redraws. The stored set is the
 * truth and each edit starts from it; m_rows only mirrors the list widget so that a row number
 * leads to its client. Looking up the playing app is asynchronous and ends with the first answer,
 * the end of the stream or a timeout.
 */
#include "NowPlaying/Settings/AppList.h"

#include "NowPlaying/Settings/NowPlayingSettingsRules.h"
#include "NowPlaying/Sources/SystemPlayer.h"
#include "NowPlaying/Views/NowPlayingClientApp.h"
#include "OrvaneCore/SettingsViews.h"
#include "Platform/Symbols/SymbolCatalogue.h"
#include "ViewTweaks/HiddenViewModifier.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

using NowPlayingSettingsRules::text;

BundleIdSheet::BundleIdSheet(QWidget *parent)
    : QDialog(parent),
      m_field(new QLineEdit(this)),
      m_cancel(new QPushButton(text("Cancel"), this)),
      m_add(new QPushButton(text("Add"), this))
{
    setObjectName(QStringLiteral("bundleIdSheet"));
    setWindowTitle(QStringLiteral("Orvane"));
    setWindowModality(Qt::WindowModal);
    auto *column = new QVBoxLayout(this);
    m_field->setPlaceholderText(text("Bundle ID"));
    m_field->setAccessibleName(text("Bundle ID"));
    m_field->setMinimumWidth(200);
    column->addWidget(m_field);
    auto *footer = new QHBoxLayout;
    footer->addStretch();
    footer->addWidget(m_cancel);
    footer->addWidget(m_add);
    column->addLayout(footer);
    // Return must not add: no button is the dialog's default.
    for (QPushButton *button : {m_cancel, m_add}) {
        // Push buttons inside a QDialog are auto-default from the start, so both flags have to be
        // cleared.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Set by hand because textChanged hasn't fired yet for the empty field.
    m_add->setEnabled(false);
    connect(m_field, &QLineEdit::textChanged, this,
            [this](const QString &id) { m_add->setEnabled(AppListRules::isValidBundleId(id)); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Adding only announces the id; closing the sheet is left to the receiver, as enterBundleId()
    // does.
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (AppListRules::isValidBundleId(m_field->text()))
            emit added(m_field->text());
    });
}

AppListView::AppListView(QWidget *parent) : QListWidget(parent)
{
    setAcceptDrops(true);
    setDropIndicatorShown(false);
}

void AppListView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void AppListView::dragMoveEvent(QDragMoveEvent *event)
{
    // The item view's own handler would judge the spot under the pointer and could refuse the drop
    // there, so moves are accepted by content alone.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void AppListView::dropEvent(QDropEvent *event)
{
    // Where it was dropped doesn't matter: the rows are sorted.
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    emit urlsDropped(event->mimeData()->urls());
}

AppList::AppList(Binding<NowPlayingClientSet> data, Services services, QWidget *parent)
    : QWidget(parent), m_data(std::move(data)), m_services(std::move(services)), m_list(new AppListView)
{
    setObjectName(QStringLiteral("AppList"));
    // Services left empty get their defaults here, so the rest of the class calls them unchecked.
    // This has to happen before the first redraw(), which uses the name and icon functions.
    if (!m_services.playing)
        m_services.playing = [] { return SystemPlayer::sharedStream(); };
    if (!m_services.clock)
        m_services.clock = &Clock::main();
    if (m_services.applicationFolders.isEmpty())
        m_services.applicationFolders = AppListRules::applicationFolders();
    if (!m_services.name)
        m_services.name = [](const NowPlayingClient &c) { return NowPlayingClientApp::displayName(c); };
    if (!m_services.icon)
        m_services.icon = [](const NowPlayingClient &c) { return NowPlayingClientApp::icon(c); };

    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setMinimumHeight(160);
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        // Clearing and refilling the list also changes its selection; without this check a redraw
        // would wipe the m_selection it is about to restore.
        if (m_redrawing)
            return;
        m_selection.clear();
        for (QListWidgetItem *item : m_list->selectedItems())
            m_selection.insert(m_rows.at(size_t(m_list->row(item))));
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, &AppList::showRowMenu);
    connect(m_list, &AppListView::urlsDropped, this, &AppList::addUrls);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(ViewTweaks::hidden(m_list).accessoryBar(makeBar()));
    redraw();
    m_changes = onSettingsChange(this, [this] { redraw(); });
}

QWidget *AppList::makeBar()
{
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_addMenu = new QToolButton(bar);
    m_addMenu->setObjectName(QStringLiteral("add"));
    m_addMenu->setText(text("Add"));
    m_addMenu->setIcon(SymbolCatalogue::shared().image(QStringLiteral("plus")));
    m_addMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_addMenu->setPopupMode(QToolButton::InstantPopup);
    m_addMenu->setAutoRaise(true);
    m_addMenu->setContentsMargins(6, 0, 4, 0);
    QFont semibold = m_addMenu->font();
    semibold.setWeight(QFont::DemiBold);
    m_addMenu->setFont(semibold);
    auto *menu = new QMenu(m_addMenu);
    m_choose = menu->addAction(text("Choose App"), this, &AppList::chooseApp);
    m_enter = menu->addAction(text("Enter Bundle ID"), this, &AppList::enterBundleId);
    m_current = menu->addAction(text("Add Current Playing App"), this, &AppList::addCurrentPlayingApp);
    m_addMenu->setMenu(menu);
    row->addWidget(m_addMenu);
    auto *divider = new QFrame(bar);
    divider->setFrameShape(QFrame::VLine);
    divider->setContentsMargins(0, 4, 0, 4);
    row->addWidget(divider);
    m_remove = new QPushButton(SymbolCatalogue::shared().image(QStringLiteral("minus")), text("Remove"), bar);
    m_remove->setObjectName(QStringLiteral("remove"));
    m_remove->setFlat(true);
    connect(m_remove, &QPushButton::clicked, this, &AppList::removeSelected);
    row->addWidget(m_remove);
    row->addStretch();
    return bar;
}

void AppList::redraw()
{
    // Rows are replaced together with the list's items, in the same order, because selection and
    // context menu look clients up by row number.
    m_rows = AppListRules::sorted(m_data.get(), m_services.name);
    m_redrawing = true;
    m_list->clear();
    for (const NowPlayingClient &client : m_rows) {
        auto *item = new QListWidgetItem(m_services.icon(client), m_services.name(client).value_or(client.id), m_list);
        item->setData(Qt::UserRole, client.id);
        // Selection is restored by client, not by row: if a new app sorts in ahead of the selected
        // row 0, that app moves to row 1 and stays selected. The item is already in the list at
        // this point, which setSelected() needs.
        item->setSelected(m_selection.contains(client));
    }
    m_redrawing = false;
}

void AppList::write(const NowPlayingClientSet &set)
{
    m_data.set(set);
    redraw();
}

void AppList::chooseApp()
{
    // A repeated request brings the open dialog forward instead of making a second one.
    if (m_fileDialog) {
        m_fileDialog->raise();
        return;
    }
    // value(0) gives an empty string when there are no folders, where at(0) would be out of range.
    const QString start = m_services.applicationFolders.value(0);
    m_fileDialog = new QFileDialog(this, text("Choose App"), start, text("Applications (*.desktop)"));
    m_fileDialog->setFileMode(QFileDialog::ExistingFiles);
    m_fileDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_fileDialog->setSidebarUrls([this] {
        QList<QUrl> urls;
        for (const QString &folder : m_services.applicationFolders)
            urls << QUrl::fromLocalFile(folder);
        return urls;
    }());
    connect(m_fileDialog, &QFileDialog::urlsSelected, this, &AppList::addUrls);
    m_fileDialog->open();
}

void AppList::addUrls(const QList<QUrl> &urls)
{
    const auto clients = AppListRules::clientsForUrls(urls, m_services.applicationFolders);
    // If no URL yields a client, the stored set isn't written at all.
    if (!clients.empty())
        write(AppListRules::added(m_data.get(), clients));
}

void AppList::enterBundleId()
{
    if (m_sheet) {
        m_sheet->raise();
        return;
    }
    m_sheet = new BundleIdSheet(this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_sheet, &BundleIdSheet::added, this, [this](const QString &id) {
        addBundleId(id);
        m_sheet->close();
    });
    // open() returns at once, so the id arrives later through the signal connected above.
    m_sheet->open();
}

void AppList::addBundleId(const QString &bundleID)
{
    // Input that typedClient() turns down is dropped without a write.
    if (const auto client = AppListRules::typedClient(bundleID))
        write(AppListRules::added(m_data.get(), {*client}));
}

void AppList::addCurrentPlayingApp()
{
    // Each request has its own number, so several can wait side by side and a late answer to one
    // can't end another.
    const int id = m_nextLookup++;
    // The entry must exist before subscribing, since an answer given during subscribe() looks it
    // up straight away.
    m_lookups[id].timeout
        = m_services.clock->schedule(currentAppTimeout, this, [this, id] { finishLookup(id, std::nullopt); });
    Subscription stream = m_services.playing().subscribe(
        [this, id](const std::optional<NowPlayingItem> &item) { finishLookup(id, item); },
        [this, id] { finishLookup(id, std::nullopt); });
    // A stream may answer or end while subscribing; then it is done already.
    if (auto pending = m_lookups.find(id); pending != m_lookups.end())
        pending->second.stream = std::move(stream);
}

void AppList::finishLookup(int id, const std::optional<NowPlayingItem> &item)
{
    auto found = m_lookups.find(id);
    // The first of answer, end and timeout removes the entry; whichever comes after finds nothing
    // and stops here.
    if (found == m_lookups.end())
        return;
    // Dropped later: this may run inside the stream's own delivery.
    auto done = std::make_shared<Lookup>(std::move(found->second));
    m_lookups.erase(found);
    done->timeout.cancel();
    // The empty lambda only holds the last reference to the lookup, which is destroyed once the
    // event loop has dealt with the call.
    QMetaObject::invokeMethod(
        this, [done] {}, Qt::QueuedConnection);
    // A timeout, an ended stream, an empty answer and an item without a client all add nothing.
    if (item && item->client)
        write(AppListRules::added(m_data.get(), {*item->client}));
}

void AppList::removeClient(const NowPlayingClient &client)
{
    write(AppListRules::removed(m_data.get(), {client}));
}

void AppList::removeSelected()
{
    write(AppListRules::removed(m_data.get(), m_selection));
}

void AppList::showRowMenu(const QPoint &at)
{
    QListWidgetItem *item = m_list->itemAt(at);
    if (!item)
        return;
    // Copied before the menu opens: exec() runs an event loop in which a redraw may replace the
    // rows and delete the item.
    const NowPlayingClient client = m_rows.at(size_t(m_list->row(item)));
    QMenu menu(this);
    menu.addAction(SymbolCatalogue::shared().image(QStringLiteral("trash")), text("Remove"), this,
                   [this, client] { removeClient(client); });
    // The position is in viewport coordinates, so the viewport has to do the mapping, not the
    // list.
    menu.exec(m_list->viewport()->mapToGlobal(at));
}

} // namespace orvane
