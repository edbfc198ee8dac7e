// What the parts repository window does to the folders and parts, without
// the window: naming new folders, moving parts and folders up, down and into
// other folders (never into themselves), sorting a folder's parts, deleting
// parts and folders with their files, placing a copy of a part into the
// drawing, and making a new part of selected shapes. The repository window
// and the main window's commands call these and show the result.
#pragma once

#include "catalog/uPartsRepository.h"
#include "geometry/uShapeConversions.h"

#include <QString>

#include <memory>
#include <vector>

// Undo tag of placing a part.
inline constexpr const char* kUndoTagPartPlaced = "L8653";

// The six built-in folder ids, whose names the text table gives.
const std::vector<QString>& builtInRepositoryFolderIDs();

// False when aTarget is aFolder or lies anywhere below it.
bool checkNoLoop(const TRepositoryTreeItem& aFolder, const TRepositoryTreeItem& aTarget);

// "New Folder" + the smallest n >= 1 that no folder anywhere below the root has as name.
QString newRepositoryFolderName(TRepositoryTreeItem& aRoot);

// Sorts the folder's parts by name, ascending, comparing code units (so
// capitals come before small letters); parts of equal names keep their order.
void sortRepositoryFolderParts(TRepositoryTreeItem& aFolder);

// One place up or down among the siblings; false when the item is first
// (last) already or not in the list.
template <class T>
bool moveSiblingUp(std::vector<T>& aList, int aIndex) {
    if (aIndex <= 0 || aIndex >= int(aList.size())) return false;
    std::swap(aList[size_t(aIndex)], aList[size_t(aIndex - 1)]);
    return true;
}
template <class T>
bool moveSiblingDown(std::vector<T>& aList, int aIndex) {
    if (aIndex < 0 || aIndex + 1 >= int(aList.size())) return false;
    std::swap(aList[size_t(aIndex)], aList[size_t(aIndex + 1)]);
    return true;
}

// The index of a folder among its parent's sub-folders, of a part among its
// folder's parts; -1 when not there.
int indexOfFolder(const TRepositoryTreeItem& aParent, const TRepositoryTreeItem* aFolder);
int indexOfPart(const TRepositoryTreeItem& aFolder, const TKV_Path* aPart);

// Moves parts and folders into aTarget (appended at the end). Refused as a
// whole, returning false and changing nothing, when a moved folder other
// than the root would land in itself or below itself. The target itself,
// the root and items not found below the root are passed over.
bool moveRepositoryItems(TRepositoryTreeItem& aRoot, TRepositoryTreeItem& aTarget,
                         const std::vector<TRepositoryTreeItem*>& aFolders, const std::vector<TKV_Path*>& aParts);

// Deletes the part's file "<GUID>.kvcr" when it exists; true when a file went.
bool deleteRepositoryFile(const QString& aRepositoryPath, const QString& aGuidText);
// The part leaves the parts list and its folder, and is freed; its file is
// deleted unless another part of the list has the same GUID.
void deleteRepositoryPart(TPartsRepositoryStore& aStore, TKV_Path* aPart);
// Deletes every part of the folder and, recursively, its sub-folders' (which
// then go); true when the folder is left empty.
bool deleteRepositoryFolderContents(TPartsRepositoryStore& aStore, TRepositoryTreeItem& aFolder);
// Deletes a folder with all it holds and takes it out of its parent. The
// root only loses its content.
void deleteRepositoryFolder(TPartsRepositoryStore& aStore, TRepositoryTreeItem* aFolder);

// A copy of the part for the drawing, with the new id: when aTopLeft is
// given its outline moves so that its box's top-left lands there; otherwise
// the box's centre moves to the origin, the outline turns by the angle of
// aDirection (atan2; (1, 0) does not turn) and moves to aPosition. Only the
// outline moves; the cached box is dropped.
std::unique_ptr<TKV_Path> placePartCopy(const TKV_Path& aPart, int aNewID, const TPointF* aTopLeft,
                                        TPointF aPosition, TPointF aDirection);

// A new part of the shapes: their outlines combined into one free path moved
// to the origin, named aName, filed into the root and added to the parts
// list. None when the shapes give no outline.
TKV_Path* addShapesAsPart(TPartsRepositoryStore& aStore, const std::vector<TKV_Path*>& aShapes, const QString& aName,
                          const TShapeStyle& aStyle);
