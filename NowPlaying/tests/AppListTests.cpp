// The app list editor: its sort, set operations and desktop entry → client
// mapping as tables, then the editor writing its setting on every add and
// remove, the bundle-id sheet and "Add Current Playing App".
#include "Async/tests/ManualClock.h"
#include "NowPlaying/Settings/AppList.h"
#include "NowPlaying/Settings/AppListPages.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orvane;

namespace {
// Parent and pid stay empty unless given. Both count when clients are compared, so client("vlc")
// and client("vlc", "vlc") are two different entries of a set.
NowPlayingClient client(const QString &id, std::optional<QString> parent = std::nullopt,
                        std::optional<qint32> pid = std::nullopt)
{
    return NowPlayingClient(id, std::move(parent), pid);
}

// Makes the missing folders first, because open() creates only the file. A failed ASSERT_TRUE
// leaves just this helper: the test is marked as failed, but its caller goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The Type=Application line is what makes this entry usable; the variants below with Type=Link or
// with no Type give no client.
const QByteArray app = "[Desktop Entry]\nType=Application\nName=Some App\nExec=true\n";
} // namespace

TEST(AppListRules, RowsSortByNameWithUnknownForNoNameCaseSensitively)
{
    // The names order differently from the ids: a sort by id would give a, b, gone, u, z. The id
    // "gone" has no entry here, so the lookup returns nothing for it.
    const std::map<QString, QString> names = {{"b", "beta"}, {"a", "Alpha"}, {"z", "alpha"}, {"u", "value"}};
    auto name = [&](const NowPlayingClient &c) -> std::optional<QString> {
        const auto found = names.find(c.id);
        return found == names.end() ? std::nullopt : std::optional<QString>(found->second);
    };
    const NowPlayingClientSet set = {client("b"), client("a"), client("z"), client("gone"), client("u")};
    QStringList ids;
    for (const NowPlayingClient &c : AppListRules::sorted(set, name))
        ids << c.id;
    // "Alpha" < "alpha" < "beta" < "unknown" (gone) < "value"
    EXPECT_EQ(ids, QStringList({"a", "z", "b", "gone", "u"}));
    EXPECT_TRUE(AppListRules::sorted({}, name).empty());
}

TEST(AppListRules, SetOperationsAddAndRemoveWholeClients)
{
    // Three clients with one id: the first names itself as parent, the second has neither parent
    // nor pid, the third has only a pid.
    const NowPlayingClient typed = client("org.app", "org.app"), chosen = client("org.app"),
                           playing = client("org.app", std::nullopt, 42);
    NowPlayingClientSet set = AppListRules::added({}, {typed, chosen, typed});
    EXPECT_EQ(set, NowPlayingClientSet({typed, chosen})) << "same id, other parent: two entries";
    EXPECT_EQ(AppListRules::added(set, {chosen}), set) << "already in the set";
    set = AppListRules::added(set, {playing});
    EXPECT_EQ(set.size(), 3);
    // Removal needs the whole client to match: taking out typed leaves the two others with the
    // same id, and a client that is not in the set is passed over.
    EXPECT_EQ(AppListRules::removed(set, {typed, client("other")}), NowPlayingClientSet({chosen, playing}));
    EXPECT_EQ(AppListRules::removed(set, {}), set);
}

// Each text goes through both functions, which have to agree: typedClient() gives a client exactly
// where isValidBundleId() says yes. Text is judged as it stands, without trimming, so " vlc" is
// refused although "vlc" is accepted.
TEST(AppListRules, ATypedBundleIdMustBeADesktopFileId)
{
    const std::vector<std::pair<QString, bool>> ids = {
        {"org.mozilla.firefox", true},
        {"vlc", true},
        {"org.kde-app_2", true},
        {"", false},
        {"   ", false},
        {" vlc", false},
        {"a/b", false},
        {"..", false},
        {"a..b", false},
        {"../evil", false},
        {"tab\tid", false},
        {"ünï", false},
        {"semi;colon", false},
    };
    for (const auto &[id, valid] : ids) {
        EXPECT_EQ(AppListRules::isValidBundleId(id), valid) << id.toStdString();
        EXPECT_EQ(AppListRules::typedClient(id).has_value(), valid) << id.toStdString();
    }
    // A typed id becomes the parent as well, unlike the client made from a desktop entry, which
    // has no parent.
    EXPECT_EQ(AppListRules::typedClient("vlc"), client("vlc", "vlc"));
}

// The id comes from the path below the applications folder, with each slash turned into a dash:
// kde/dolphin.desktop gives kde-dolphin. A file outside both folders, such as
// Downloads/dropped.desktop, goes by its bare file name.
TEST(AppListRules, ADesktopEntryBecomesTheClientOfItsDesktopFileId)
{
    QTemporaryDir root;
    const QString apps = root.filePath("share/applications"), local = root.filePath("local/applications");
    const QStringList folders = {local, apps};
    writeFile(apps + "/org.example.Player.desktop", app);
    writeFile(apps + "/kde/dolphin.desktop", app);
    writeFile(local + "/vlc.desktop", app);
    writeFile(root.filePath("Downloads/dropped.desktop"), app);
    writeFile(apps + "/link.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.org\n");
    writeFile(apps + "/notype.desktop", "[Desktop Entry]\nName=x\n");
    writeFile(apps + "/readme.txt", app);
    writeFile(apps + "/with space.desktop", app);
    // The padding starts on a line of its own and reads as a comment, so the entry stays well
    // formed; its 300 * 1024 = 307200 extra bytes alone make it unusable.
    writeFile(apps + "/huge.desktop", app + QByteArray(300 * 1024, '#'));
    // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang the
    // test. The function has to turn it away without waiting on it.
    ASSERT_EQ(mkfifo(QFile::encodeName(apps + "/fifo.desktop").constData(), 0600), 0);

    const std::vector<std::pair<QString, std::optional<QString>>> rows = {
        {apps + "/org.example.Player.desktop", "org.example.Player"},
        {apps + "/kde/dolphin.desktop", "kde-dolphin"},
        {local + "/vlc.desktop", "vlc"},
        {root.filePath("Downloads/dropped.desktop"), "dropped"},
        {apps + "/link.desktop", std::nullopt},
        {apps + "/notype.desktop", std::nullopt},
        {apps + "/readme.txt", std::nullopt},
        {apps + "/with space.desktop", std::nullopt},
        {apps + "/huge.desktop", std::nullopt},
        {apps + "/fifo.desktop", std::nullopt},
        {apps + "/missing.desktop", std::nullopt},
        {apps, std::nullopt},
    };
    for (const auto &[path, id] : rows) {
        const auto made = AppListRules::clientForDesktopEntry(path, folders);
        EXPECT_EQ(made ? std::optional<QString>(made->id) : std::nullopt, id) << path.toStdString();
        // A desktop entry names an app and not a running process, so neither a pid nor a parent
        // may be filled in.
        if (made) {
            EXPECT_FALSE(made->pid || made->parentId);
        }
    }
    // Of four URLs two survive, in the order given: the web address is dropped although it ends in
    // .desktop, and so is the folder.
    const auto fromUrls = AppListRules::clientsForUrls(
        {QUrl::fromLocalFile(local + "/vlc.desktop"), QUrl("https://example.org/app.desktop"),
         QUrl::fromLocalFile(root.path()), QUrl::fromLocalFile(apps + "/kde/dolphin.desktop")},
        folders);
    EXPECT_EQ(fromUrls, std::vector<NowPlayingClient>({client("vlc"), client("kde-dolphin")}));
}

namespace {
// The list is declared last and is therefore destroyed first, while the clock, the channel and the
// stored set that its callbacks reach through this are still alive.
struct AppListTest : ::testing::Test {
    test::TempConfigHome home;
    ManualClock clock;
    QTemporaryDir root;
    Channel<std::optional<NowPlayingItem>> playing;
    // Counts calls of the binding's setter, so a test can tell one write of three clients from
    // three writes of one.
    int writes = 0;
    NowPlayingClientSet stored;
    std::unique_ptr<AppList> list;

    AppListTest()
    {
        AppList::Services services;
        services.clock = &clock;
        // Every call opens a new stream on the same channel, so subscriberCount() tells how many
        // requests are still listening.
        services.playing = [this] { return playing.stream(); };
        services.applicationFolders = {root.filePath("applications")};
        // Row texts are the ids in upper case, so "A" stands for client("a"); only "nameless" has
        // no name and falls back to its id.
        services.name = [](const NowPlayingClient &c) -> std::optional<QString> {
            return c.id == "nameless" ? std::nullopt : std::optional<QString>(c.id.toUpper());
        };
        services.icon = [](const NowPlayingClient &) { return QIcon(); };
        // The setting is just the stored member: reads see its present value and writes replace it
        // whole. A test that assigns stored directly has to call redraw() to bring the rows up to
        // date.
        list = std::make_unique<AppList>(Binding<NowPlayingClientSet>{[this] { return stored; },
                                                                      [this](const NowPlayingClientSet &s) {
                                                                          stored = s;
                                                                          ++writes;
                                                                      }},
                                         services);
    }
    // Writes the entry straight into the one configured applications folder, so the client's id is
    // the bare name passed in.
    QString entry(const QString &name)
    {
        const QString path = root.filePath("applications/" + name + ".desktop");
        writeFile(path, app);
        return path;
    }
    QStringList rowTexts() const
    {
        QStringList texts;
        for (int i = 0; i < list->list()->count(); ++i)
            texts << list->list()->item(i)->text();
        return texts;
    }
};

NowPlayingItem itemOf(std::optional<NowPlayingClient> c)
{
    NowPlayingItem item;
    item.title = "Song";
    item.client = std::move(c);
    return item;
}
} // namespace

TEST_F(AppListTest, ChosenAndDroppedEntriesAreAddedInOneWriteAndShownSorted)
{
    // The entries arrive as c, a, b and are shown by name as A, B, C. The web address among them
    // is skipped without spoiling the rest.
    list->addUrls({QUrl::fromLocalFile(entry("c")), QUrl::fromLocalFile(entry("a")), QUrl::fromLocalFile(entry("b")),
                   QUrl("https://example.org/x.desktop")});
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(stored, NowPlayingClientSet({client("a"), client("b"), client("c")}));
    EXPECT_EQ(rowTexts(), QStringList({"A", "B", "C"}));

    list->addUrls({QUrl::fromLocalFile(root.path())});
    EXPECT_EQ(writes, 1) << "nothing usable: nothing written";

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(entry("nameless"))});
    // An item view receives drags on its viewport, so the events are sent there. They keep only a
    // pointer to mime, which has to outlive both.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->list()->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->list()->viewport(), &drop);
    EXPECT_TRUE(stored.contains(client("nameless")));
    EXPECT_EQ(rowTexts().last(), "nameless") << "no name: its id, sorted as \"unknown\"";

    // The call returns while the dialog is open, which lets the test inspect it and then reject
    // it.
    list->chooseApp();
    ASSERT_TRUE(list->fileDialog());
    EXPECT_EQ(list->fileDialog()->directory().absolutePath(), root.filePath("applications"));
    EXPECT_EQ(list->fileDialog()->fileMode(), QFileDialog::ExistingFiles);
    list->fileDialog()->reject();
}

TEST_F(AppListTest, RemovingTakesTheRowsClientOrTheSelection)
{
    stored = {client("a"), client("b"), client("c"), client("d")};
    // The set was changed without going through the list, so the rows are rebuilt before any are
    // selected.
    list->redraw();
    list->removeSelected();
    EXPECT_EQ(stored.size(), 4) << "empty selection: nothing removed";

    list->list()->item(0)->setSelected(true); // A
    list->list()->item(2)->setSelected(true); // C
    EXPECT_EQ(list->selection(), NowPlayingClientSet({client("a"), client("c")}));
    // C has to stay selected while A goes. Remembering row numbers would not do: after A is gone
    // the rows are B, C, D, and the old row 2 would take D instead.
    list->removeClient(client("a")); // its own Remove first
    list->removeSelected();
    EXPECT_EQ(stored, NowPlayingClientSet({client("b"), client("d")}));
    EXPECT_EQ(rowTexts(), QStringList({"B", "D"}));
}

TEST_F(AppListTest, TheSheetAddsOnlyAValidIdByItsButton)
{
    list->enterBundleId();
    BundleIdSheet *sheet = list->sheet();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->addButton()->isEnabled());
    sheet->field()->setText("   ");
    EXPECT_FALSE(sheet->addButton()->isEnabled()) << "spaces are no id";
    sheet->field()->setText("../../etc/x");
    EXPECT_FALSE(sheet->addButton()->isEnabled());
    sheet->field()->setText("org.videolan.VLC");
    EXPECT_TRUE(sheet->addButton()->isEnabled());
    // The id is valid and the button enabled at this point, so only the handling of Return itself
    // keeps the write from happening.
    QTest::keyClick(sheet->field(), Qt::Key_Return);
    EXPECT_EQ(writes, 0) << "Return adds nothing";
    sheet->addButton()->click();
    EXPECT_EQ(stored, NowPlayingClientSet({client("org.videolan.VLC", "org.videolan.VLC")}));
    test::drainEvents();
    EXPECT_FALSE(list->sheet()) << "closed after adding";

    list->enterBundleId();
    list->sheet()->field()->setText("other");
    list->sheet()->cancelButton()->click();
    test::drainEvents();
    EXPECT_FALSE(list->sheet());
    // The single write is the one from the first sheet; cancelling with a valid id in the field
    // adds none.
    EXPECT_EQ(writes, 1);
    list->enterBundleId();
    EXPECT_TRUE(list->sheet()->field()->text().isEmpty()) << "a new sheet starts empty";
}

TEST_F(AppListTest, TheCurrentPlayingAppIsAddedWholeOnceAndNothingElse)
{
    // This client has an id, a parent and a pid, and all three must reach the setting; keeping the
    // id alone would give a different client.
    const NowPlayingClient hosted = client("org.mozilla.firefox.tab", "org.mozilla.firefox", 4242);
    list->addCurrentPlayingApp();
    list->addCurrentPlayingApp();
    EXPECT_EQ(playing.subscriberCount(), 2) << "each request asks on its own";
    // One send answers both requests with the same client, and the set keeps it once. The write is
    // there as soon as send() returns, whereas the streams are counted only after events have run.
    playing.send(itemOf(hosted));
    EXPECT_EQ(stored, NowPlayingClientSet({hosted}));
    test::drainEvents();
    EXPECT_EQ(playing.subscriberCount(), 0) << "each stream is dropped after its first answer";
    EXPECT_EQ(list->pendingLookups(), 0);

    // Three answers that add nothing: no item, an item without a client, and a stream that ends
    // unanswered. finish() comes last because it closes the channel the other requests need.
    list->addCurrentPlayingApp();
    playing.send(std::nullopt); // nothing playing
    list->addCurrentPlayingApp();
    playing.send(itemOf(std::nullopt)); // an item without client
    list->addCurrentPlayingApp();
    playing.finish();
    test::drainEvents();
    EXPECT_EQ(stored, NowPlayingClientSet({hosted}));
    EXPECT_EQ(list->pendingLookups(), 0);
}

TEST_F(AppListTest, AnUnansweredRequestEndsAfterItsTimeoutOrWithThePage)
{
    list->addCurrentPlayingApp();
    // One millisecond short of the timeout the request still listens; the next step reaches the
    // limit exactly and ends it.
    clock.advance(AppList::currentAppTimeout - std::chrono::milliseconds(1));
    EXPECT_EQ(playing.subscriberCount(), 1);
    clock.advance(std::chrono::milliseconds(1));
    test::drainEvents();
    EXPECT_EQ(playing.subscriberCount(), 0);
    playing.send(itemOf(client("late")));
    EXPECT_TRUE(stored.isEmpty()) << "a late answer writes nothing";

    list->addCurrentPlayingApp();
    // Destroying the list drops its subscription at once, without events being run. The later send
    // and the full timeout then check that neither the stream nor the timer calls back into the
    // destroyed list.
    list.reset(); // the page closes
    EXPECT_EQ(playing.subscriberCount(), 0);
    playing.send(itemOf(client("late")));
    clock.advance(AppList::currentAppTimeout);
    EXPECT_TRUE(stored.isEmpty());
}

// The stream may end inside addCurrentPlayingApp() itself. A request recorded only after that end
// would never be cleared, so the count is read straight away, before events or the clock could
// tidy up.
TEST_F(AppListTest, AStreamThatEndsWhileSubscribingLeavesNothingPending)
{
    AppList::Services services;
    services.clock = &clock;
    services.playing = [] { return NowPlayingItemStream(); }; // finishes at once
    services.name = [](const NowPlayingClient &) { return std::nullopt; };
    services.icon = [](const NowPlayingClient &) { return QIcon(); };
    AppList quick(
        Binding<NowPlayingClientSet>{[this] { return stored; }, [this](const NowPlayingClientSet &s) { stored = s; }},
        services);
    quick.addCurrentPlayingApp();
    quick.addCurrentPlayingApp();
    EXPECT_EQ(quick.pendingLookups(), 0);
    clock.advance(AppList::currentAppTimeout);
    EXPECT_TRUE(stored.isEmpty());
}

// The two pages keep separate settings: one a choice between two list modes, the other a plain
// switch. Changing either must leave the other page's setting and the listed clients as they were.
TEST(AppListPages, ShowOrHideChangesOnlyTheMeaningOfTheList)
{
    // Comes before the pages, so that they start from default settings and the keys set below go
    // to a temporary configuration.
    test::TempConfigHome home;
    AppList::Services services;
    services.applicationFolders = {QDir::tempPath()};
    NowPlayingBlacklistView allowed(services);
    NowPlayingArtworkSettingsView artwork(services);
    EXPECT_EQ(allowed.showPicker()->currentText(), "Hide");
    EXPECT_EQ(artwork.showPicker()->currentText(), "Hide");
    EXPECT_EQ(allowed.findChild<QLabel *>("phrase")->text(), "the Now Playing HUD for");
    EXPECT_EQ(artwork.findChild<QLabel *>("phrase")->text(), "the artwork image for");
    EXPECT_GE(allowed.showPicker()->width(), 65);

    Keys::nowPlayingBlacklist().set({client("vlc")});
    // Emitting the signal stands in for the user's pick: index 0 is Show and index 1 is Hide.
    allowed.showPicker()->activated(0); // "Show"
    EXPECT_EQ(Keys::nowPlayingIsBlacklist().get(), BlackWhiteList::allow);
    EXPECT_EQ(Keys::nowPlayingBlacklist().get(), NowPlayingClientSet({client("vlc")}));
    artwork.showPicker()->activated(0);
    EXPECT_TRUE(Keys::nowPlayingArtworkShowToggle().get());
    artwork.showPicker()->activated(1);
    EXPECT_FALSE(Keys::nowPlayingArtworkShowToggle().get());
    EXPECT_EQ(Keys::nowPlayingIsBlacklist().get(), BlackWhiteList::allow);

    // An id added on one page goes to that page's list only, as a typed client with itself as
    // parent; the artwork list stays empty.
    allowed.appList()->addBundleId("org.example.Host");
    EXPECT_TRUE(Keys::nowPlayingBlacklist().get().contains(client("org.example.Host", "org.example.Host")));
    EXPECT_TRUE(Keys::nowPlayingArtworkShowList().get().isEmpty());
}
