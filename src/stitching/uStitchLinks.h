// The links between stitching holes (each hole's previous and next hole by
// id), kept whole when holes go: the stitching floor repairs them after it
// removes holes, the document repairs after deletes and loads.
#pragma once

#include "model/UKorvel_document.h"

// Over the document's "S_HOLE" shapes (a later hole with an id replaces an
// earlier one with the same id): a previous or next stitch id of 0 or more
// that names no hole becomes -1; then every hole P with a previous hole Q
// whose next id is below 0 becomes Q's next hole (the first such P wins).
void repairStitchLinks(const TShapeList& document);
