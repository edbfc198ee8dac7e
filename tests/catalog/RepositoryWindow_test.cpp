// The parts repository window after start-up, placing parts into the
// drawing, the window's folder commands, saving selected shapes as a part and
// importing part files, with the modal steps replaced.
#include "LeatherWindowFixture.h"

#include "catalog/fPartsRepository.h"
#include "catalog/uPartsRepository.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <set>

using namespace leatherwindow;

namespace {

// The iterator walks the whole tree, nested items included. Folder items give no part and are
// passed over, so the result can be compared with the size of the part list.
int countParts(const TfrmRepository& r) {
    int parts = 0;
    for (QTreeWidgetItemIterator it(r.tvRepository); *it; ++it)
        if (r.partOfItem(*it)) ++parts;
    return parts;
}

// Gives the first part in tree order, where a parent comes before its children, or null if the
// tree shows no part.
QTreeWidgetItem* firstPartItem(const TfrmRepository& r) {
    for (QTreeWidgetItemIterator it(r.tvRepository); *it; ++it)
        if (r.partOfItem(*it)) return *it;
    return nullptr;
}

QStringList topLevelTexts(const TfrmRepository& r) {
    QStringList texts;
    for (int i = 0; i < r.tvRepository->topLevelItemCount(); ++i) texts << r.tvRepository->topLevelItem(i)->text(0);
    return texts;
}

// The window with its repository opened and its dialogs answered from r. home is declared before
// w, so it is there before the window is built and goes only after the window is destroyed.
struct RepositoryWindow : ::testing::Test {
    TemporaryHome home;
    std::unique_ptr<TfrmKorv> w;
    TRecordedDialogs r;
    TfrmRepository* repo = nullptr;

    // The dialogs are replaced before the first click, so no modal step can block the test. repo
    // is borrowed from the window and read only after the click that opens the repository.
    void SetUp() override {
        w = std::make_unique<TfrmKorv>();
        recordDialogs(*w, r);
        w->btnOpenRepositoryClick();
        repo = w->ui.frmRepository;
    }
    // The path comes from the part's GUID, not its name, so it stays the same when a part is
    // renamed.
    QString partFile(const TKV_Path* p) const {
        return w->catalogs.FRepository->partFilePath(QString::fromStdString(p->FGUID.toString()));
    }
};

TEST_F(RepositoryWindow, ListsTheBuiltInPartsAfterStartUp) {
    ASSERT_NE(repo, nullptr);
    EXPECT_TRUE(repo->isVisible());
    EXPECT_EQ(repo->windowTitle(), "Template Repository");
    EXPECT_EQ(w->catalogs.FRepository->FPartRepository.size(), 36u);
    // The same 36 as in the store: parts inside folders count too, and none is missing from the
    // tree or shown twice.
    EXPECT_EQ(countParts(*repo), 36);
    // The built-in folders show their names in the language; the tree lists folders first.
    const QStringList top = topLevelTexts(*repo);
    EXPECT_TRUE(top.contains("Coins and Bills")) << top.join(", ").toStdString();
    EXPECT_TRUE(repo->folderOfItem(repo->tvRepository->topLevelItem(0)) != nullptr);
    // Nothing is current: no part to add.
    EXPECT_FALSE(repo->sbAddToCanvas->isEnabled());
}

TEST_F(RepositoryWindow, AddPlacesACopyAtTheCanvasCornerWithANewIdAndOneUndoStep) {
    QTreeWidgetItem* item = firstPartItem(*repo);
    ASSERT_NE(item, nullptr);
    repo->tvRepository->setCurrentItem(item);
    EXPECT_TRUE(repo->sbAddToCanvas->isEnabled());
    TKV_Path* part = repo->getSelectedTemplate();
    // Depth and count are taken before the click, so the checks below measure only what the click
    // adds.
    const int undo = w->editing.FUndoHistory.undoDepth();
    const int before = w->project.PathList->count();
    repo->sbAddToCanvas->click();
    ASSERT_EQ(w->project.PathList->count(), before + 1);
    // With `before` shapes in the list, the last old index is before - 1, so the appended copy
    // sits at `before`.
    TKV_Path* placed = w->project.PathList->items(before);
    EXPECT_NE(placed, part);
    EXPECT_EQ(placed->FName, part->FName);
    EXPECT_EQ(w->editing.FUndoHistory.undoDepth(), undo + 1);
    // A second copy: ids differ.
    repo->sbAddToCanvas->click();
    // A set drops duplicates, so its size equals the shape count only if no two shapes share an
    // id.
    std::set<int> ids;
    for (TKV_Path* s : *w->project.PathList) ids.insert(s->FID);
    EXPECT_EQ(int(ids.size()), w->project.PathList->count());
    // The box's top-left lies under screen point (50, 50), unturned.
    const TPointF corner = w->screenToReal({50, 50}, false);
    const TRectF box = placed->getMinMaxRect();
    EXPECT_NEAR(box.Left, corner.X, 1e-3);
    EXPECT_NEAR(box.Top, corner.Y, 1e-3);
    const TRectF source = part->getMinMaxRect();
    // An unchanged width shows that the copy was moved only, neither scaled nor turned.
    EXPECT_NEAR(box.Right - box.Left, source.Right - source.Left, 1e-3);
    EXPECT_EQ(placed->FLayerID, w->editing.FActiveLayer);
    // Undo takes the part away again.
    w->actUndoExecute();
    // Two copies were placed and one step was undone, which leaves one more shape than at the
    // start.
    EXPECT_EQ(w->project.PathList->count(), before + 1);
}

TEST_F(RepositoryWindow, ToolPlacementCentresAndTurnsOnlyWhileAPartIsChosen) {
    EXPECT_FALSE(w->placeRepositoryPartAt({100, 100}, {1, 0}));  // no part chosen
    repo->tvRepository->setCurrentItem(firstPartItem(*repo));
    TKV_Path* part = repo->getSelectedTemplate();
    const TRectF source = part->getMinMaxRect();
    // The second argument is a direction. {0, 1} stands at a quarter turn to {1, 0}, so the part
    // must arrive turned.
    ASSERT_TRUE(w->placeRepositoryPartAt({100, 100}, {0, 1}));
    TKV_Path* placed = w->project.PathList->items(w->project.PathList->count() - 1);
    const TRectF box = placed->getMinMaxRect();
    // Here the middle of the box lands on the given point, unlike the add button, which puts the
    // box's corner at a fixed place.
    EXPECT_NEAR((box.Left + box.Right) / 2, 100.0f, 1e-2);
    EXPECT_NEAR((box.Top + box.Bottom) / 2, 100.0f, 1e-2);
    // A quarter turn: width and height exchanged.
    EXPECT_NEAR(box.Right - box.Left, source.Bottom - source.Top, 1e-2);
    // The part is still the current item, so the refusal that follows comes from the window being
    // hidden.
    repo->hide();
    EXPECT_FALSE(w->placeRepositoryPartAt({100, 100}, {1, 0}));
}

TEST_F(RepositoryWindow, RenamingAPartRewritesItsFile) {
    QTreeWidgetItem* item = firstPartItem(*repo);
    repo->tvRepository->setCurrentItem(item);
    TKV_Path* part = repo->getSelectedTemplate();
    // With the old file gone, whatever is read back below must have been written by the rename.
    QFile::remove(partFile(part));
    // One answer is queued for the name question. The first click uses it up, so the second click
    // finds none and counts as cancelled.
    r.Inputs.push_back(QStringLiteral("Renamed"));
    repo->sbRename->click();
    EXPECT_EQ(part->FName, "Renamed");
    EXPECT_EQ(item->text(0), "Renamed");
    EXPECT_TRUE(catalogtest::readAll(partFile(part)).contains("Renamed"));
    // Cancel changes nothing.
    repo->sbRename->click();
    EXPECT_EQ(part->FName, "Renamed");
}

TEST_F(RepositoryWindow, NewFoldersMovesAndTheLoopRefusal) {
    // The current item is cleared before each new folder, so none depends on the one made just
    // before. Folder 1 is later expected directly under the root.
    repo->tvRepository->setCurrentItem(nullptr);
    repo->sbRT_NewFolderClick();
    repo->tvRepository->setCurrentItem(nullptr);
    repo->sbRT_NewFolderClick();
    repo->tvRepository->setCurrentItem(nullptr);
    repo->sbRT_NewFolderClick();
    TRepositoryTreeItem* root = w->catalogs.FRepository->FRootRepositoryTreeItem.get();
    // The tree owns the folders. A move hangs the same object elsewhere, so these pointers still
    // serve for the parent checks after it.
    TRepositoryTreeItem* f1 = root->findTreeItemByName("New Folder1");
    TRepositoryTreeItem* f2 = root->findTreeItemByName("New Folder2");
    ASSERT_NE(f1, nullptr);
    ASSERT_NE(f2, nullptr);
    ASSERT_NE(root->findTreeItemByName("New Folder3"), nullptr);

    // Folder 2 into folder 1.
    repo->tvRepository->clearSelection();
    repo->findTreeViewItemFromFolder(f2)->setSelected(true);
    // Moving takes two steps: this click takes the selected items and starts the move mode, and
    // the next click on the tree names the target.
    repo->sbRT_MoveClick();
    EXPECT_TRUE(repo->FMoveMode);
    // isVisibleTo asks whether the panel would show if repo did, so the answer does not hang on
    // the window itself being on screen.
    EXPECT_TRUE(repo->pnlMoveCaption->isVisibleTo(repo));
    repo->tvRepositoryClick(repo->findTreeViewItemFromFolder(f1));
    EXPECT_FALSE(repo->FMoveMode);
    EXPECT_EQ(root->findParentTreeItem(f2), f1);

    // Folder 1 into its own sub-folder: refused, still waiting.
    repo->tvRepository->clearSelection();
    repo->findTreeViewItemFromFolder(f1)->setSelected(true);
    repo->sbRT_MoveClick();
    // Folder 2 now lies inside folder 1. Accepting it as the target would make a loop cut off from
    // the root, so the parent stays and the mode stays on.
    repo->tvRepositoryClick(repo->findTreeViewItemFromFolder(f2));
    EXPECT_TRUE(repo->FMoveMode);
    EXPECT_EQ(root->findParentTreeItem(f1), root);
    // Escape gives up.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the mode can be checked at once and the
    // event can live on the stack.
    QApplication::sendEvent(repo->tvRepository, &escape);
    EXPECT_FALSE(repo->FMoveMode);
    EXPECT_FALSE(repo->pnlMoveCaption->isVisibleTo(repo));
}

TEST_F(RepositoryWindow, DeletingAFolderRemovesItsPartsAndFiles) {
    TRepositoryTreeItem* root = w->catalogs.FRepository->FRootRepositoryTreeItem.get();
    // Looked up by id, since the name shown depends on the language.
    TRepositoryTreeItem* coins = root->findTreeItemByID("{A3B49CF4-19B4-4E58-BE20-355B76F5C40E}");
    ASSERT_NE(coins, nullptr);
    std::vector<QString> files;
    // A stack walk over the folder and all its sub-folders. The paths are collected before the
    // deletion because the part pointers cannot be used after it.
    std::vector<TRepositoryTreeItem*> pending{coins};
    while (!pending.empty()) {
        TRepositoryTreeItem* f = pending.back();
        pending.pop_back();
        for (TKV_Path* p : f->FShapes) files.push_back(partFile(p));
        for (const auto& c : f->FTreeItems) pending.push_back(c.get());
    }
    // Also guards files.front() further down, which needs at least one entry.
    ASSERT_FALSE(files.empty());
    const size_t before = w->catalogs.FRepository->FPartRepository.size();
    repo->tvRepository->setCurrentItem(repo->findTreeViewItemFromFolder(coins));
    repo->sbDelete->click();
    // One question covers the whole folder, however many parts lie in it.
    ASSERT_EQ(r.Questions.size(), 1);
    EXPECT_EQ(w->catalogs.FRepository->FPartRepository.size(), before - files.size());
    for (const QString& f : files) EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
    EXPECT_EQ(root->findTreeItemByID("{A3B49CF4-19B4-4E58-BE20-355B76F5C40E}"), nullptr);
    EXPECT_TRUE(repo->FIndexChanged);
    // The next opening writes the index without the deleted parts.
    w->btnOpenRepositoryClick();
    EXPECT_FALSE(catalogtest::readAll(QDir(w->dataFolders.FRepositoryPath).filePath("repository_index.txt"))
                     .contains(QFileInfo(files.front()).baseName().toUtf8()));
}

TEST_F(RepositoryWindow, SelectedShapesBecomeAPart) {
    // No select call follows: the added lines count as selected, which is why the next test has to
    // deselect its line first.
    addLine(*w, {10, 10}, {30, 10});
    addLine(*w, {30, 10}, {30, 25});
    const size_t before = w->catalogs.FRepository->FPartRepository.size();
    r.Inputs.push_back(QStringLiteral("Bracket"));
    w->miToPartsClick();
    ASSERT_EQ(w->catalogs.FRepository->FPartRepository.size(), before + 1);
    TKV_Path* part = w->catalogs.FRepository->FPartRepository.back().get();
    EXPECT_EQ(part->FName, "Bracket");
    EXPECT_TRUE(QFile::exists(partFile(part)));
    // The tree points at the very object the store owns, not at a copy, and a new part goes to the
    // end of the root.
    EXPECT_EQ(w->catalogs.FRepository->FRootRepositoryTreeItem->FShapes.back(), part);
    EXPECT_EQ(r.Messages, QStringList({"\"Bracket\" has been registered successfully."}));
    EXPECT_EQ(w->countSelectedShapes(false, false), 0);
    EXPECT_FALSE(repo->isVisible());
    // A cancelled name does nothing.
    r.Messages.clear();
    w->actSelectAllExecute();
    // Everything was selected again, so the click gets past the check for an empty selection. No
    // answer is queued, so the name question is cancelled.
    w->miToPartsClick();
    EXPECT_TRUE(r.Messages.isEmpty());
    EXPECT_EQ(w->catalogs.FRepository->FPartRepository.size(), before + 1);
}

TEST_F(RepositoryWindow, NothingSelectedIsSaidBeforeANameIsAskedFor) {
    addLine(*w, {10, 10}, {30, 10});
    w->deselectAllShapes();
    const size_t before = w->catalogs.FRepository->FPartRepository.size();
    // The answer is there only to be left over: had the name been asked for, the queue would be
    // empty afterwards.
    r.Inputs.push_back(QStringLiteral("Bracket"));
    w->miToPartsClick();
    EXPECT_EQ(r.Messages, QStringList({"Select the shapes to register in the repository first."}));
    EXPECT_EQ(r.Inputs.size(), 1u) << "no name was asked for";
    EXPECT_EQ(w->catalogs.FRepository->FPartRepository.size(), before);
}

TEST_F(RepositoryWindow, ImportingAFolderOfKnownPartsImportsNothing) {
    // The folder chosen is the repository's own, so each part file found there is already known.
    r.Folder = w->dataFolders.FRepositoryPath;
    w->actImportRepositoryExecute();
    EXPECT_EQ(r.Messages, QStringList({w->interfaceSettings.FMultiLang->getTranslation("en", "Nothing2Import")}));
    EXPECT_EQ(w->catalogs.FRepository->FPartRepository.size(), 36u);
}

TEST_F(RepositoryWindow, CloseWritesIndexAndTreeWithTheFoldersState) {
    TRepositoryTreeItem* root = w->catalogs.FRepository->FRootRepositoryTreeItem.get();
    TRepositoryTreeItem* coins = root->findTreeItemByID("{A3B49CF4-19B4-4E58-BE20-355B76F5C40E}");
    // Opening the item in the widget must reach the folder's own flag, since the saved tree is
    // written from the folders.
    repo->findTreeViewItemFromFolder(coins)->setExpanded(true);
    EXPECT_TRUE(coins->FIsExpanded);
    w->saveLeatherCatalogAndRepository();
    const QByteArray tree = catalogtest::readAll(QDir(w->dataFolders.FRepositoryPath).filePath("repository_tree.json"));
    EXPECT_TRUE(tree.contains("\"exp\":true"));
}

} // namespace
