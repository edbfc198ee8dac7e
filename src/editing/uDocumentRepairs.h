// Repairs of the document as a whole after shapes went away or came in from
// a file: stitch links that name holes no longer there, and shapes that
// repeat an earlier shape of the same layer. Deleting the selection, deleting
// a layer and loading a project run them; the window takes the undo snapshot.
#pragma once

#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

// Over the document's "S_HOLE" shapes (a later hole with an id replaces an
// earlier one with the same id): a previous or next stitch id of 0 or more
// that names no hole becomes -1; then every hole P with a previous hole Q
// whose next id is below 0 becomes Q's next hole (the first such P wins).
void repairStitchLinks(const TShapeList& document);

// Shapes identical (TKV_Path::isIdentical) to an earlier shape of the same
// layer. A duplicate without a mandala id counts once; a duplicate that
// belongs to a mandala group makes that group a duplicate, counted once.
// Two members of the same mandala group never count (the copies of a shape
// that is symmetric about the mandala's centre coincide, and the group is the
// only place the shape lives), and a shape that is itself going away makes
// no other shape a duplicate. Unless countOnly, the duplicate shapes are
// deleted with their intersection records, then every duplicate group whole.
// Returns the count.
int deleteDuplicateShapes(TShapeList& document, TIntersections& intersections, bool countOnly);
