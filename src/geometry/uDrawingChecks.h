// The drawing check ("lint"): flaws between lines, arcs and Bezier curves that
// look connected or straight but are not (end points slightly apart, lines a
// hair off the axis, ends that meet as a crossing, ends that miss the middle
// of another line or arc), and the per-shape queries the fixes, the trim
// tools and the stitch-host search share. Pure: the window keeps the list,
// blinks and hovers the markers, and calls calcLintWarnings after each change.
#pragma once

#include "model/UKorvel.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <QString>

#include <memory>
#include <vector>

class TMultiLang;

enum TLintKind : int { lkGap, lkAxis, lkOverlap, lkTGap };

// One warning: where its marker stands (mm), what it is, and a detail text in
// the language current when it was made.
struct TLintWarning {
    TPointF Point;
    TLintKind Kind = lkGap;
    QString Info;
};

// ---- Predicates and per-shape queries ---------------------------------------------

// Takes part in checks, fixes, regularising and the stitch-host search: not a
// stitching hole, free path, text or dimension line, and on a visible layer.
bool isVisibleOutlineShape(const TShapeList& document, const TKV_Path* aShape);

// A "LINE", "ARC" or "BEZIER" (false for none).
bool isLineArcOrBezier(const TKV_Path* aShape);

// Direction from start to end in degrees, -180 ... 180.
float calcLineAngleDeg(const TKV_Path& aLine);

// The nearest end point of another visible outline shape lying a small gap
// (above 0.05, at most 0.2) from aPoint; document order, start before end,
// ties keep the first. False, leaving the outputs alone, when there is none.
// Cost: O(n) in the document's shapes.
bool findNearestGapEnd(const TShapeList& document, const TKV_Path* aShape, TPointF aPoint, TKV_Path*& aOther,
                       TPointF& aEnd);

// The visible "LINE" (not aShape) whose middle aPoint misses by a small gap:
// the perpendicular foot lies strictly inside (0.001 < t < 0.999), more than
// 0.05 from both its ends, and 0.05 < |aPoint - foot| <= 0.2. The nearest wins
// (the first of equal ones); aFoot receives its foot. None when there is none.
// Cost: O(n) in the document's shapes.
TKV_Path* findLineTGapHost(const TShapeList& document, TPointF aPoint, const TKV_Path* aShape, TPointF& aFoot);

// The same for a visible "ARC": the radial foot lies on the arc (sweep
// included) and more than 0.05 from both its ends. Circles are never hosts.
TKV_Path* findArcTGapHost(const TShapeList& document, TPointF aPoint, const TKV_Path* aShape, TPointF& aFoot);

// Whether resolveShapeIssues has anything to work on for the shape. Unlike
// the drawing check it reports free-angle (distance-marking) lines too.
// Cost: O(n + r) in the document's shapes and records.
bool shapeHasIssues(const TShapeList& document, const TIntersections& intersections, const TKV_Path* aShape);

// ---- The check ------------------------------------------------------------------------

// Every warning of the drawing, in this order: off-axis lines, gaps between
// end points (not bridged by a short shape), ends that meet as a crossing,
// T-junction gaps. A warning of a kind already listed within 0.05 is dropped.
// Info is formatted from the text table in langID. Cost: close to linear in
// the shapes (end points and boxes are bucketed), so it can run after every edit.
std::vector<TLintWarning> calcLintWarnings(const TShapeList& document, const TIntersections& intersections,
                                           const TMultiLang& texts, const QString& langID);

// The check kept up to date from edit to edit: what it found for each checked
// shape (its off-axis line, its gaps to later shapes, its T-junction gaps) is
// kept with a fingerprint of the fields the check reads, and a run compares
// the fingerprints with the last run's and checks again only the shapes that
// changed, came or went and the shapes whose end points lie within the
// check's reach of them. The warnings are exactly calcLintWarnings's. A run
// checks in full the first time, after the text table or language changed,
// when many shapes changed, when the order of the kept shapes changed, and
// for drawings with coordinates far out (beyond a few metres).
class TLintUpkeep {
public:
    TLintUpkeep();
    ~TLintUpkeep();
    TLintUpkeep(const TLintUpkeep&) = delete;
    TLintUpkeep& operator=(const TLintUpkeep&) = delete;

    // calcLintWarnings of the document as it is now.
    // Cost: O(n) fingerprint comparisons and O(n) per re-checked shape;
    // about calcLintWarnings's when it checks in full.
    std::vector<TLintWarning> update(const TShapeList& document, const TIntersections& intersections,
                                     const TMultiLang& texts, const QString& langID);

    // Forgets what was found: the next update checks in full (the texts of
    // the table changed under the same language).
    void forget();

    // What the last update did.
    struct TRunInfo {
        bool Full = true;   // everything was checked
        int Changed = 0;    // shapes that changed, came or went (incremental runs)
        int Rechecked = 0;  // shapes checked again
    };
    const TRunInfo& lastRun() const { return FLastRun; }

private:
    struct TState;
    std::unique_ptr<TState> FState;
    struct TScratch;  // the key pass's room, kept from run to run
    std::unique_ptr<TScratch> FScratch;
    TRunInfo FLastRun;
};

// ---- What the window shows ------------------------------------------------------------

// The translated hint of a kind ("lintHintGap", ...); empty for any other value.
QString lintHintText(TLintKind aKind, const TMultiLang& texts, const QString& langID);

// "gap", "axis", "overlap", "tgap"; "unknown" for any other value.
QString lintKindName(TLintKind aKind);

// The blink counter after one tick: one more, back to 0 once above 100000.
float nextLintAnimPhase(float aPhase);

// Markers are drawn in the frames whose whole-number phase is even.
bool areLintMarkersShown(float aPhase);

// Index of the first warning whose marker, at point * scale + offset in canvas
// pixels, lies within 14 px of (aX, aY) on both axes; -1 for none.
int findLintWarningAt(const std::vector<TLintWarning>& warnings, float scale, TPointF offset, float aX, float aY);
