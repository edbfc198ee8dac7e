// Repairs of the document as a whole after shapes went away or came in from
// a file: stitch links that name holes no longer there, and shapes that
// repeat an earlier shape of the same layer. Deleting the selection, deleting
// a layer and loading a project run them; the window takes the undo snapshot.
#pragma once

#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <vector>

// Over the document's "S_HOLE" shapes (a later hole with an id replaces an
// earlier one with the same id): a previous or next stitch id of 0 or more
// that names no hole becomes -1; then every hole P with a previous hole Q
// whose next id is below 0 becomes Q's next hole (the first such P wins).
void repairStitchLinks(const TShapeList& document);

// The result of the duplicate search: each duplicate shape once, each
// duplicate mandala group once (its id).
struct TDuplicateShapes {
    std::vector<TKV_Path*> Shapes;
    std::vector<int> MandalaIDs;
    int count() const { return static_cast<int>(Shapes.size() + MandalaIDs.size()); }
};

// Shapes identical (TKV_Path::isIdentical) to an earlier shape of the same
// layer. A later plain shape is a duplicate; a later mandala member makes its
// whole group a duplicate group. Two members of one mandala group are its own
// copies and never duplicates of each other, and a shape that is to go (or
// whose group is to go) is no original for later shapes, so of identical
// groups one always stays.
TDuplicateShapes findDuplicateShapes(const TShapeList& document);

// Counts the duplicates and, unless countOnly, deletes them (plain shapes
// first, then the groups whole), with their records. Returns the count.
int deleteDuplicateShapes(TShapeList& document, TIntersections& intersections, bool countOnly);

