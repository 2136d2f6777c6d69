// The library's exported pieces: version symbols, the two option
// translations and the accessory bar under a list.
#include "ViewTweaks/AppActions.h"
#include "ViewTweaks/HiddenViewModifier.h"
#include "ViewTweaks/ViewTweaks.h"

#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace ViewTweaks;

TEST(ViewTweaks, ExportsItsVersion)
{
    EXPECT_EQ(ViewTweaksVersionNumber, 1.0);
    // The symbol is an unsigned char array, so it needs the cast to be compared as a C string.
    EXPECT_STREQ(reinterpret_cast<const char *>(ViewTweaksVersionString), "1.0.0");
}

// Checks both translations against tables written out by hand. A new enumerator is not covered
// until it gets a row here.
TEST(ViewTweaks, OptionsTranslateCaseByCase)
{
    const std::vector<std::pair<FullScreenToolbarBehavior, std::optional<bool>>> toolbar = {
        {FullScreenToolbarBehavior::showsWithWindow, true},
        {FullScreenToolbarBehavior::showsWithMenuBar, false},
        {FullScreenToolbarBehavior::automatic, std::nullopt},
    };
    // The number streamed after the check tells which row failed, since one loop covers them all.
    for (const auto &[behavior, visible] : toolbar)
        EXPECT_EQ(toolbarVisibleInFullScreen(behavior), visible) << int(behavior);

    using Mode = std::optional<QAbstractItemView::DragDropMode>;
    struct Row {
        ListAccessoryVisibility visibility;
        bool editing;
        Mode mode;
    };
    // The two editing rows differ only in the flag and must give different modes, while the two
    // always rows must give the same one.
    const std::vector<Row> reorder = {
        {ListAccessoryVisibility::always, false, QAbstractItemView::InternalMove},
        {ListAccessoryVisibility::always, true, QAbstractItemView::InternalMove},
        {ListAccessoryVisibility::editing, false, QAbstractItemView::NoDragDrop},
        {ListAccessoryVisibility::editing, true, QAbstractItemView::InternalMove},
        {ListAccessoryVisibility::automatic, true, std::nullopt},
    };
    for (const Row &row : reorder)
        EXPECT_EQ(reorderDragDropMode(row.visibility, row.editing), row.mode) << int(row.visibility) << row.editing;
}

TEST(ViewTweaks, TheAccessoryBarSitsUnderTheListInOneFrame)
{
    auto *list = new QListWidget;
    auto *bar = new QLabel("bar");
    // The frame becomes the parent of list and bar and deletes them with itself, so the raw
    // pointers stay valid until the end of the test.
    std::unique_ptr<QWidget> framed(hidden(list).accessoryBar(bar));
    EXPECT_EQ(list->parentWidget(), framed.get());
    EXPECT_EQ(bar->parentWidget(), framed.get());
    EXPECT_EQ(list->frameShape(), QFrame::NoFrame) << "the frame draws the one border";
    framed->resize(300, 200);
    // Showing the frame activates its layout; the geometry checks below depend on it and must come
    // after.
    framed->show();
    EXPECT_LT(list->geometry().bottom(), bar->geometry().top());
    EXPECT_GT(list->height(), bar->height()) << "the list takes the room";

    QLabel plain;
    EXPECT_EQ(hidden(&plain).listReorderControlVisibility(ListAccessoryVisibility::always), &plain);
    // The list is wrapped a second time while it sits in the frame: the call changes it in place,
    // so its result can be ignored.
    hidden(list).listReorderControlVisibility(ListAccessoryVisibility::always);
    EXPECT_EQ(list->dragDropMode(), QAbstractItemView::InternalMove);
}

// Each refused URL fails a check made before the desktop service is called, so the test starts no
// outside program.
TEST(ViewTweaks, OpenDocumentRefusesWhatIsNoLocalFile)
{
    // The directory exists, which separates the two local cases: a missing file in a real folder,
    // and the folder itself.
    QTemporaryDir dir;
    EXPECT_FALSE(AppActions::openDocument(QUrl("https://example.org/file.txt")));
    EXPECT_FALSE(AppActions::openDocument(QUrl::fromLocalFile(dir.filePath("missing.txt"))));
    EXPECT_FALSE(AppActions::openDocument(QUrl::fromLocalFile(dir.path()))) << "a folder is no document";
    EXPECT_FALSE(AppActions::openURL(QUrl()));

    QLabel view;
    QWidget *seen = nullptr;
    withCurrentWindow(&view, [&](QWidget *w) { seen = w; });
    EXPECT_EQ(seen, &view);
    // seen still points to the label from the call before, so a null here proves that the body ran
    // without a view.
    withCurrentWindow(nullptr, [&](QWidget *w) { seen = w; });
    EXPECT_EQ(seen, nullptr);
}
