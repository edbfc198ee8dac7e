// Groups of shapes: the shapes that carry the same group id (above 0). Grouping
// gives the selected shapes one new id from the document's counter; selecting
// one member selects the whole group; ungrouping clears the id of every member.
// Groups do not nest: a shape belongs to at most one. Membership lives in the
// shapes only; the main window's methods of the same names call these.
#pragma once

#include "model/UKorvel_document.h"

#include <vector>

// The distinct group ids above 0 of the selected shapes, in document order of
// first appearance.
std::vector<int> getSelectedGroupIDs(const TShapeList& aDocument);

// The document's shapes with that group id, in document order.
std::vector<TKV_Path*> getShapesOfGroup(const TShapeList& aDocument, int aGroupID);

// Gives every shape of the group whose flag differs the selection aSelect;
// true when any changed.
bool setGroupSelected(const TShapeList& aDocument, int aGroupID, bool aSelect);

// With at least two selected shapes (every selected shape counting, dots,
// holes and mandala members included): all of them take one new id from the
// document's counter, leaving any group they were in. Returns the new id, or 0
// when fewer than two were selected (nothing changes).
int groupSelectedShapes(TShapeList& aDocument);

// The groups that have a selected member: with aUngroup every member of them
// loses its group id and is selected; without, every member is selected.
// True when any shape changed.
bool selectWholeGroups(const TShapeList& aDocument, bool aUngroup);
