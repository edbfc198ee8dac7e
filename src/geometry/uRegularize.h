// Regularising the whole drawing ("Fix alignment & connection issues (whole
// drawing)", the HTTP regularise request, and the demo project after it is
// opened): end points close together are pulled onto one point, nearly
// axis-parallel lines become exact, ends near the middle of an axis line are
// brought onto it, free ends near an arc onto the arc, and axis lines that
// stop near a slanted line are lengthened or shortened to meet it. Repeats
// until an iteration changes nothing, at most 50 times. Works on the
// document's shapes in place and keeps their intersection records current.
#pragma once

#include "geometry/uIntersectionUpkeep.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <QString>

#include <vector>

class TMultiLang;

struct TRegularizeResult {
    // Line, arc and curve edits over all iterations plus the Bezier outlines
    // rebuilt first; an edit of the same shape in two iterations counts twice.
    int Total = 0;
    // Iterations run, the last one (which changed nothing, when converged) included.
    int Iterations = 0;
    // Edits of the last iteration: not 0 when the limit stopped the run.
    int LastChange = 0;

    bool converged() const { return LastChange == 0; }
};

// The whole command on the document. The caller shows the busy cursor and,
// when Total is not 0, takes one undo step; regularizeStatusText is the
// status line either way.
TRegularizeResult regularizeAllShapes(const TShapeList& document, TIntersections& intersections,
                                      const TIntersectionUpkeepState& state = {});

// "regularizeNone", "regularizeDone" (the total and the iterations, each in
// the form its number takes) or "regularizeNotConverged" (total), in langID.
QString regularizeStatusText(const TRegularizeResult& result, const TMultiLang& texts, const QString& langID);

// Pass 2 of an iteration: a free end (no other end of a visible outline shape
// within 0.2) of a line, arc or curve that lies a small gap from the middle
// of an arc moves onto it. Lines within 0.5 degrees of an axis stay. Returns
// the number of moves.
int snapEndsOntoArcs(const TShapeList& document, TIntersections& intersections,
                     const TIntersectionUpkeepState& state = {});

// Pass 3: an axis-parallel line (within 0.5 degrees) whose end misses the
// middle of a slanted line by a small gap is lengthened or shortened along
// itself to the crossing. Returns the number of moves.
int extendAxisLinesToSlantedLines(const TShapeList& document, TIntersections& intersections,
                                  const TIntersectionUpkeepState& state = {});

// The value most of the values agree on: sorted, split into runs whose
// neighbours differ by at most 0.02; the mean of every value in the longest
// runs (all of them when several are equally long). One value gives itself;
// none gives 0.
float dominantValue(std::vector<float> values);
