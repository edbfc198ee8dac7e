// Groups of shapes (see the header).
#include "editing/uGroups.h"

#include "editing/uSelection.h"

#include <algorithm>

std::vector<int> getSelectedGroupIDs(const TShapeList& aDocument) {
    std::vector<int> ids;
    // A linear search keeps the ids unique and in order of first appearance: selected shapes with
    // group ids 5, 0, 3, 5 give {5, 3}.
    for (const TKV_Path* s : getAllSelectedShapes(aDocument))
        if (s->FGroupID > 0 && std::find(ids.begin(), ids.end(), s->FGroupID) == ids.end())
            ids.push_back(s->FGroupID);
    return ids;
}

std::vector<TKV_Path*> getShapesOfGroup(const TShapeList& aDocument, int aGroupID) {
    std::vector<TKV_Path*> members;
    for (TKV_Path* s : aDocument)
        if (s->FGroupID == aGroupID) members.push_back(s);
    return members;
}

bool setGroupSelected(const TShapeList& aDocument, int aGroupID, bool aSelect) {
    bool changed = false;
    for (TKV_Path* s : aDocument) {
        if (s->FGroupID != aGroupID || s->FSelected == aSelect) continue;
        s->SetSelected(aSelect);
        changed = true;
    }
    return changed;
}

int groupSelectedShapes(TShapeList& aDocument) {
    int selected = 0;
    for (const TKV_Path* s : aDocument)
        if (s->FSelected) ++selected;
    // Checked before an id is drawn, so a refused call uses none up.
    if (selected < 2) return 0;
    const int id = aDocument.getNextID();
    for (TKV_Path* s : aDocument)
        if (s->FSelected) s->setField(s->FGroupID, id);
    return id;
}

bool selectWholeGroups(const TShapeList& aDocument, bool aUngroup) {
    const std::vector<int> ids = getSelectedGroupIDs(aDocument);
    if (ids.empty()) return false;
    if (!aUngroup) {
        bool changed = false;
        // The call stands left of ||; the other way round, the first change would short-circuit it
        // and leave the later groups unselected.
        for (int id : ids) changed = setGroupSelected(aDocument, id, true) || changed;
        return changed;
    }
    bool changed = false;
    // Relies on ids having been collected beforehand: the loop clears group ids as it goes, so
    // looking for selected groups here would miss unselected members further on.
    for (TKV_Path* s : aDocument) {
        if (s->FGroupID <= 0 || std::find(ids.begin(), ids.end(), s->FGroupID) == ids.end()) continue;
        s->setField(s->FGroupID, 0);
        s->SetSelected(true);
        changed = true;
    }
    return changed;
}
