// The main window's group commands: group the selection, ungroup, select
// whole groups, and the cache of group rectangles that those changes make stale.
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uGroups.h"

void TfrmKorv::actCreateGroupExecute() {
    if (groupSelectedShapes(*project.PathList) == 0) return;
    // Members that left a group change that group's rectangle, and the new one has none yet.
    editing.FGroupBoundary.clear();
    repaintCanvas();
    saveUndoSnapshot(QStringLiteral("L3405"));
}

void TfrmKorv::actUngroupExecute() { selectWholeGroups(true); }

void TfrmKorv::selectWholeGroups(bool aUngroup) {
    const std::vector<int> ids = getSelectedGroupIDs();
    if (!::selectWholeGroups(*project.PathList, aUngroup)) return;
    if (aUngroup)
        for (int id : ids) editing.FGroupBoundary.erase(id);
    repaintCanvas();
    if (aUngroup) saveUndoSnapshot(QStringLiteral("ungroup"));
}

bool TfrmKorv::setGroupSelected(int aGroupID, bool aSelect) {
    return ::setGroupSelected(*project.PathList, aGroupID, aSelect);
}

std::vector<TKV_Path*> TfrmKorv::getShapesOfGroup(int aGroupID) const {
    return ::getShapesOfGroup(*project.PathList, aGroupID);
}

std::vector<int> TfrmKorv::getSelectedGroupIDs() const { return ::getSelectedGroupIDs(*project.PathList); }

void TfrmKorv::invalidateGroupBoundsOf(const std::vector<TKV_Path*>& aShapes) {
    if (editing.FGroupBoundary.empty()) return;
    for (const TKV_Path* s : aShapes)
        if (s->FGroupID > 0) editing.FGroupBoundary.erase(s->FGroupID);
}

void TfrmKorv::clearGroups() { editing.FGroups.clear(); }
