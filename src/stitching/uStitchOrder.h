// The order in which the thread passes through the stitching holes, kept on
// the holes themselves as links to the previous and next hole by id. The
// automatic order assigns each hole to the outline it sits on (its host),
// sorts the holes along their hosts, chains hosts that meet end to end and
// links consecutive holes unless the gap is much larger than the usual
// spacing. Also the link test that tells whether the order must be rebuilt,
// the repair of the whole document, linking by clicking and ending a stitch.
// None of these takes an undo snapshot or repaints; the window does.
#pragma once

#include "model/UKorvel_document.h"
#include "stitching/uStitchHoles.h"
#include "stitching/uStitchLookups.h"

#include <memory>
#include <unordered_map>
#include <vector>

// Votes of an earlier pass: how many holes chose each host.
using TStitchHostVotes = std::unordered_map<const TKV_Path*, int>;

// A host: a "LINE", "ARC" or "BEZIER" that is no dimension line and lies on a visible layer.
bool isStitchHost(const TShapeList& aDocument, const TKV_Path& aShape);

// The host parameter of aPoint: millimetres from a LINE's start along it;
// radians from an ARC's (or ELLIPSE's) start in its sweep direction, 0 ... 2 pi;
// millimetres along a BEZIER's outline to its nearest point; 0 otherwise.
float calcParamOnHost(const TKV_Path& aHost, TPointF aPoint);

// Finds hosts of holes; keeps a look-up of the document's hosts, so that many
// holes cost little. The document must not change while it is used.
class TStitchHostFinder {
public:
    explicit TStitchHostFinder(const TShapeList& aDocument);
    // The host of aHole, none when no host lies within 0.6 mm of its centre;
    // aParam its host parameter (0 without a host). Among the hosts within 0.1
    // of the nearest, more votes win, then the strictly nearer, then the
    // first in document order.
    TKV_Path* findStitchHosts(const TKV_Path& aHole, float& aParam, const TStitchHostVotes* aVotes) const;

private:
    const TShapeList& FDocument;
    std::vector<TKV_Path*> FHosts;
    std::unique_ptr<TShapeLookup> FLookup;
};

// The stitch-host listing of the HTTP interface: every hole of the document in
// document order with its host's id (-1 without) and its parameter, from two
// passes (the second with the votes of the first).
struct TStitchHostEntry {
    int HoleID = -1;
    int HostID = -1;
    float Param = 0.0f;
};
std::vector<TStitchHostEntry> listStitchHosts(const TShapeList& aDocument);

// Orders aHoles (no hole twice) along their hosts and rewrites the links of
// every hole of the list; holes outside it are not touched. Returns the
// number of holes.
int reorderStitchesAlongShapes(const TShapeList& aDocument, const std::vector<TKV_Path*>& aHoles);

// The typical distance from a hole to its nearest neighbour (the median over
// at most about 200 sampled holes); 0 for fewer than two holes.
float calcMedianHoleSpacing(const std::vector<TKV_Path*>& aHoles);

// The document's links look broken: a link names a missing hole, a next hole
// lies beyond three median spacings, or two unlinked holes lie within two.
// Never for fewer than three hole ids or a median spacing of 0.
bool stitchLinksNeedRepair(const TShapeList& aDocument);

// Reorders every hole of the document when the link test asks for it; true
// when it relinked at least one hole.
bool repairStitchOrderIfNeeded(const TShapeList& aDocument);

// "Auto fix the stitching simulation order": the stitching holes among the
// selected shapes reordered in that order; returns their number (the window
// takes one undo snapshot and repaints when it is above 0).
int fixStitchingOrder(const TShapeList& aDocument, const std::vector<TKV_Path*>& aSelectedShapes);

// "Specify the next stitching hole": the hole that becomes FLastStitch, the
// first selected hole in document order; none leaves FLastStitch as it was.
TKV_Path* firstSelectedStitchingHole(const TShapeList& aDocument);

// A click while the click-linking mode is on: of aShapesUnderMouse (in hit
// order) the first stitching hole that is not FLastStitch is linked after
// FLastStitch, or before it when FLastStitch starts a run; aLinks.LastStitchID
// becomes its id. Returns that hole (the window selects it, recomputes its
// thread points and takes one undo snapshot); none when FLastStitch is unset
// or gone, or no such hole is under the mouse.
TKV_Path* linkNextStitchingHole(const TShapeList& aDocument, const std::vector<TKV_Path*>& aShapesUnderMouse,
                                TStitchLinks& aLinks);

// "Ends stitch here": every selected stitching hole (in document order) loses
// its next link, and the first shape with that id loses its previous link.
// Returns how many holes had a next link to lose.
int endsStitchHere(const TShapeList& aDocument);
