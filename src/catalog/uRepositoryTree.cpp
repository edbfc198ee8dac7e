// Folder and part operations of the parts repository (see the header).
#include "catalog/uRepositoryTree.h"

#include "geometry/uShapeConversions.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>

// Changes the folder tree and the parts list of a store in memory and deletes part files; nothing
// here writes the index or the tree file. A folder is owned by its parent, while FShapes holds
// plain pointers to parts owned by FPartRepository, so moving a folder hands over ownership and
// moving a part only moves a pointer. Deleting a folder works from its sub-folders outward and
// passes each part through one function, which clears every pointer in the tree before freeing the
// part.
const std::vector<QString>& builtInRepositoryFolderIDs() {
    static const std::vector<QString> ids = {
        QStringLiteral("{A3B49CF4-19B4-4E58-BE20-355B76F5C40E}"), QStringLiteral("{8799D1DF-5129-42A9-9673-0C0D46F81C82}"),
        QStringLiteral("{2AB4D730-B592-4640-8F68-952CFBE6BED0}"), QStringLiteral("{7A088D31-0A73-4EEB-9D54-9EE015CA53A1}"),
        QStringLiteral("{C66BDC6B-5091-47BE-AC26-9D3E41B31335}"), QStringLiteral("{9FAD8492-B9CE-470B-8224-3FE4B521450C}")};
    return ids;
}

// Searches downward from aFolder for aTarget, comparing addresses rather than ids. With B inside
// A, (A, B) gives false and (B, A) gives true.
bool checkNoLoop(const TRepositoryTreeItem& aFolder, const TRepositoryTreeItem& aTarget) {
    if (&aFolder == &aTarget) return false;
    for (const auto& child : aFolder.FTreeItems)
        if (!checkNoLoop(*child, aTarget)) return false;
    return true;
}

QString newRepositoryFolderName(TRepositoryTreeItem& aRoot) {
    // Gaps are filled first: with "New Folder1" and "New Folder3" present the result is "New
    // Folder2". The tree is finite, so the loop ends.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("New Folder") + QString::number(n);
        if (!aRoot.findTreeItemByName(name)) return name;
    }
}

void sortRepositoryFolderParts(TRepositoryTreeItem& aFolder) {
    std::stable_sort(aFolder.FShapes.begin(), aFolder.FShapes.end(),
                     [](const TKV_Path* a, const TKV_Path* b) { return a->FName < b->FName; });
}

int indexOfFolder(const TRepositoryTreeItem& aParent, const TRepositoryTreeItem* aFolder) {
    for (size_t i = 0; i < aParent.FTreeItems.size(); ++i)
        if (aParent.FTreeItems[i].get() == aFolder) return int(i);
    return -1;
}

int indexOfPart(const TRepositoryTreeItem& aFolder, const TKV_Path* aPart) {
    const auto it = std::find(aFolder.FShapes.begin(), aFolder.FShapes.end(), aPart);
    return it == aFolder.FShapes.end() ? -1 : int(it - aFolder.FShapes.begin());
}

bool moveRepositoryItems(TRepositoryTreeItem& aRoot, TRepositoryTreeItem& aTarget,
                         const std::vector<TRepositoryTreeItem*>& aFolders, const std::vector<TKV_Path*>& aParts) {
    // All folders are checked before anything moves, so a refusal leaves the tree untouched. The
    // root is exempt because every target lies in it; the loop below skips it.
    for (const TRepositoryTreeItem* folder : aFolders)
        if (folder != &aRoot && !checkNoLoop(*folder, aTarget)) return false;

    for (TKV_Path* part : aParts) {
        // Looked up afresh for each part, so one listed twice is found in aTarget the second time
        // and skipped. A part already there keeps its place.
        TRepositoryTreeItem* holder = aRoot.findTreeItemByShape(part);
        if (!holder || holder == &aTarget) continue;
        holder->FShapes.erase(holder->FShapes.begin() + indexOfPart(*holder, part));
        aTarget.FShapes.push_back(part);
    }
    for (TRepositoryTreeItem* folder : aFolders) {
        if (folder == &aRoot || folder == &aTarget) continue;
        // Earlier moves may have changed the tree, so the parent is searched for each time. If A
        // and its child B are both listed in that order, A moves first, then B leaves A and ends
        // beside it in aTarget.
        TRepositoryTreeItem* parent = aRoot.findParentTreeItem(folder);
        if (!parent || parent == &aTarget) continue;
        const int index = indexOfFolder(*parent, folder);
        // Ownership is taken out before the slot is erased; erasing it directly would destroy the
        // folder with its whole subtree.
        std::unique_ptr<TRepositoryTreeItem> owned = std::move(parent->FTreeItems[size_t(index)]);
        parent->FTreeItems.erase(parent->FTreeItems.begin() + index);
        aTarget.FTreeItems.push_back(std::move(owned));
    }
    return true;
}

bool deleteRepositoryFile(const QString& aRepositoryPath, const QString& aGuidText) {
    const QString fileName = QDir(aRepositoryPath).filePath(aGuidText + QString::fromLatin1(kRepositoryPartSuffix));
    return QFile::exists(fileName) && QFile::remove(fileName);
}

void deleteRepositoryPart(TPartsRepositoryStore& aStore, TKV_Path* aPart) {
    // The file goes only when no other part of the list stands for it.
    const bool fileShared =
        std::any_of(aStore.FPartRepository.begin(), aStore.FPartRepository.end(),
                    [aPart](const std::unique_ptr<TKV_Path>& p) { return p.get() != aPart && p->FGUID == aPart->FGUID; });
    if (!fileShared) deleteRepositoryFile(aStore.FRepositoryPath, QString::fromStdString(aPart->FGUID.toString()));
    // Every folder that files it lets go before the part is freed.
    std::vector<TRepositoryTreeItem*> pending{aStore.FRootRepositoryTreeItem.get()};
    while (!pending.empty()) {
        TRepositoryTreeItem* folder = pending.back();
        pending.pop_back();
        std::erase(folder->FShapes, aPart);
        for (const auto& child : folder->FTreeItems) pending.push_back(child.get());
    }
    // Frees the part, so this comes last: the steps above still read its GUID and compare its
    // address. Callers must not use aPart afterwards.
    std::erase_if(aStore.FPartRepository, [aPart](const std::unique_ptr<TKV_Path>& p) { return p.get() == aPart; });
}

bool deleteRepositoryFolderContents(TPartsRepositoryStore& aStore, TRepositoryTreeItem& aFolder) {
    // The index advances only past a child that stayed, since erasing one shifts the next sibling
    // into the same position.
    for (size_t i = 0; i < aFolder.FTreeItems.size();) {
        if (deleteRepositoryFolderContents(aStore, *aFolder.FTreeItems[i]))
            aFolder.FTreeItems.erase(aFolder.FTreeItems.begin() + long(i));
        else
            ++i;
    }
    // Works on a copy, because deleteRepositoryPart erases from aFolder.FShapes while the loop
    // runs.
    const std::vector<TKV_Path*> parts = aFolder.FShapes;
    for (TKV_Path* part : parts) deleteRepositoryPart(aStore, part);
    return aFolder.FShapes.empty() && aFolder.FTreeItems.empty();
}

void deleteRepositoryFolder(TPartsRepositoryStore& aStore, TRepositoryTreeItem* aFolder) {
    TRepositoryTreeItem* root = aStore.FRootRepositoryTreeItem.get();
    if (!aFolder) return;
    const bool empty = deleteRepositoryFolderContents(aStore, *aFolder);
    if (!empty || aFolder == root) return;
    if (TRepositoryTreeItem* parent = root->findParentTreeItem(aFolder)) {
        const int index = indexOfFolder(*parent, aFolder);
        // Destroys the folder object, so aFolder dangles from here on.
        if (index >= 0) parent->FTreeItems.erase(parent->FTreeItems.begin() + index);
    }
}

std::unique_ptr<TKV_Path> placePartCopy(const TKV_Path& aPart, int aNewID, const TPointF* aTopLeft,
                                        TPointF aPosition, TPointF aDirection) {
    std::unique_ptr<TKV_Path> copy = aPart.createCopy();
    copy->updateId(aNewID);
    copy->SetSelected(false);
    const TRectF box = copy->getMinMaxRect();
    if (aTopLeft) {
        // A box with its top-left at (10, 0) and a target of (100, 50) shifts the outline by (90,
        // 50).
        copy->FData.translate(aTopLeft->X - box.Left, aTopLeft->Y - box.Top);
    } else {
        const float cx = (box.Left + box.Right) / 2.0f;
        const float cy = (box.Top + box.Bottom) / 2.0f;
        // Centring comes before the turn and the final position after it. A box of 10..30 by 0..10
        // has its centre at (20, 5), so the first shift is (-20, -5).
        copy->FData.translate(-cx, -cy);
        const double angle = std::atan2(double(aDirection.Y), double(aDirection.X));
        // A zero direction gives angle 0 and does not turn; a NaN direction gives a NaN angle and
        // is skipped too. (0, 1) turns by a quarter circle.
        if (angle != 0.0 && std::isfinite(angle)) copy->FData.rotate(angle);
        copy->FData.translate(aPosition.X, aPosition.Y);
    }
    copy->resetBoundary();
    // A free path's ends and centre follow its box; other types keep theirs.
    if (copy->FShapeType == ShapeTypes::Other) copy->getBoundary(true);
    return copy;
}

TKV_Path* addShapesAsPart(TPartsRepositoryStore& aStore, const std::vector<TKV_Path*>& aShapes, const QString& aName,
                          const TShapeStyle& aStyle) {
    if (aShapes.empty()) return nullptr;
    std::unique_ptr<TKV_Path> part = combineShapesToPath(aShapes, aStyle, nullptr, true);
    if (!part) return nullptr;
    part->setField(part->FName, aName);
    part->SetSelected(false);
    // The plain pointer is taken before the move empties part. It stays valid when the list grows,
    // as only the owning pointers are relocated.
    TKV_Path* added = part.get();
    aStore.FPartRepository.push_back(std::move(part));
    aStore.FRootRepositoryTreeItem->FShapes.push_back(added);
    return added;
}
