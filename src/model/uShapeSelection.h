// The selected shapes of a document and the removal of shapes with their
// records: the document-wide part of the selection, which the geometry
// tools use as well as the editing commands (editing/uSelection).
#pragma once

#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <vector>

// The selected shapes in document order, each mandala group (mandala id above 0)
// once, by its first selected member; "DOT" and "S_HOLE" shapes left out on
// request. aSelectionCount, when given, receives the number of all selected
// shapes (every member and dot counting).
std::vector<TKV_Path*> getSelectedShapes(const TShapeList& aDocument, bool aWithoutDots, bool aWithoutHoles,
                                         int* aSelectionCount = nullptr);

// The same, from the list getAllSelectedShapes gave.
std::vector<TKV_Path*> listedOfSelected(const std::vector<TKV_Path*>& aAllSelected, bool aWithoutDots,
                                        bool aWithoutHoles);

// Every selected shape, in document order. Cost: one look at every shape,
// in ranges at once; the answer is remembered (per thread, for one list)
// while no shape's selected flag changes and no list gains, loses or
// reorders shapes.
std::vector<TKV_Path*> getAllSelectedShapes(const TShapeList& aDocument);

// Every shape loses its click mark; a selected one also its selection and its
// temporary stitching fields. True when aEditingText was among the selected
// (the caller then forgets the edit).
bool deselectAllShapes(const TShapeList& aDocument, const TKV_Path* aEditingText);

// Removes and frees the given shapes of the document: their intersection
// records first, in one pass, then the shapes, keeping the order of the rest.
// Shapes the document does not hold are passed over. Returns how many went.
int removeShapes(TShapeList& aDocument, TIntersections& aIntersections, const std::vector<TKV_Path*>& aShapes);

// Deletes every member of the mandala group with its records.
int deleteMandalaGroup(TShapeList& aDocument, TIntersections& aIntersections, int aMandalaID);
