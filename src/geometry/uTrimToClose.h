// Closing an outline by trimming ("Tidy up connected lines of the same type
// (close)" on the canvas pop-up menu): lines, arcs and Bezier curves drawn
// roughly round a shape are cut back where they run past a crossing, ends a
// little apart are joined, and a last opening is closed with a new line. The
// leather fill uses the list routines on copies it owns.
#pragma once

#include "geometry/uIntersectionUpkeep.h"
#include "model/UKorvel.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <QString>

#include <memory>
#include <vector>

class TMultiLang;

// aShape (a visible or hidden "LINE", "ARC" or "BEZIER") and every line, arc
// and curve of the same palette index on a visible layer reached from it
// through intersection records (crossings and contacts alike), in the order
// found. Empty for any other shape. The shapes stay the document's.
std::vector<TKV_Path*> collectConnectedSameStyleShapes(const TShapeList& document, const TIntersections& intersections,
                                                       TKV_Path* aShape);

// Works on the list's shapes in place, never on the document: ends running
// past their nearest crossing are cut back (each end at most once per call),
// free ends 0.1 to 0.3 apart meet at their midpoint, and when exactly two free
// ends remain with nothing in between, a closing "LINE" in the first one's
// style, layer and group (id from aIdSource's counter) is appended to aList;
// aNewShapes owns it. True when no free end is left.
bool closeOutlineByTrimming(std::vector<TKV_Path*>& aList, TShapeList& aIdSource,
                            std::vector<std::unique_ptr<TKV_Path>>& aNewShapes);

// The closed loop through aShape within aList: every point of it joins
// exactly two ends (within 0.1); empty when there is none or at a junction.
std::vector<TKV_Path*> getClosedLoopInList(const std::vector<TKV_Path*>& aList, TKV_Path* aShape);

struct TTrimToCloseResult {
    bool Ran = false;     // aShape had a set to work on
    bool Closed = false;  // the set forms a closed outline now
    bool Changed = false; // a shape of the set moved or a closing line was added (the window takes an undo step)
};

// The whole command on the document: the set's intersection records are
// removed, the set is closed, a closing line joins the document on its
// layer, and the records of every shape of the set are computed again.
TTrimToCloseResult trimToClose(TShapeList& document, TIntersections& intersections, TKV_Path* aShape,
                               const TIntersectionUpkeepState& state = {});

// "trimToCloseDone" or "trimToCloseNotClosed" in langID.
QString trimToCloseStatusText(bool aClosed, const TMultiLang& texts, const QString& langID);
