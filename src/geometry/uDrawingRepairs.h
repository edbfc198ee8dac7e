// Small repairs of shapes whose stored values drifted: line end points held
// to a tenth of a micrometre (every undo step and every load apply it, so
// that ends that should meet compare equal), and Bezier curves whose outline
// no longer starts and ends where their parameters say (a load and the
// regularisation of the whole drawing redraw them).
#pragma once

#include "geometry/uIntersectionUpkeep.h"
#include "model/UKorvel.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

// A "LINE" only: start and end rounded to 0.0001 mm (halves away from zero),
// the centre the midpoint of the rounded ends, rounded the same way; the
// outline rebuilt with drawLinePath, FIsFreeAngle keeping its value (unless
// it already is exactly that). Other types stay as they are. True when the
// outline was rebuilt.
bool roundLineEndpoints(TKV_Path& shape);

// Every "BEZIER" of the document (any layer) whose outline has points and
// starts more than 0.01 mm from FStartPt or ends more than 0.01 mm from
// FEndPt loses its intersection records, is redrawn from its own parameters
// and gets its records again. Returns how many were redrawn.
int rebuildStaleBezierPaths(const TShapeList& document, TIntersections& intersections,
                            const TIntersectionUpkeepState& state = {});
