// The stitch simulator: the thread drawn on the canvas as it will lie on the
// leather, one segment per pair of linked stitching holes, with the thread's
// real width at the current zoom, the catalog's colour at each place along a
// multi-colour thread, a shaded body with a highlight and marks that show the
// twist. The runs are worked out first (collectStitchSegments) and painted
// after (drawStitchSimulation), so tests can check both the runs and the
// pixels. The main window's paint handler calls it after the shapes.
#pragma once

#include "canvas/uCanvasView.h"
#include "model/UKorvel_document.h"
#include "platform/TAlphaColor.h"
#include "stitching/UKorvel_threads.h"

#include <QString>

#include <cstdint>
#include <vector>

class QPainter;
class QPen;
class TKV_Options;

// What the simulator reads of the window and the options.
struct TStitchSimulationState {
    TCanvasView View;
    bool ShowStitchPattern = false;   // FShowStitchPattern: every linked hole shows
    bool ShowOdd = true;              // chkShowOddStitches
    bool ShowEven = true;             // chkShowEvenStitches
    bool SelectNextStitchingHoleMode = false;   // arrowheads mark each segment's direction
    bool ThreadDialogOpen = false;    // the halo of selected holes is fainter
    TAlphaColor HandleColor = 0xFFFFFFFFu;
    float StitchThickness = 3.0f;     // pixels, a thread without diameter
    float StitchOpacity = 1.0f;
    float ThreadCycleMm = 1260.0f;
    float LeatherThicknessMm = 2.0f;
    float ThreadStartPhase = 0.5f;
    float ThreadDiameterMm = 0.45f;   // holes without a diameter of their own
    QString LastThreadCode = QStringLiteral("MEISI_SF:MS101");   // holes without a thread of their own
};

// The simulator's values of the options (the check boxes and window flags keep their defaults).
TStitchSimulationState stitchSimulationStateFromOptions(const TKV_Options& aOptions, const TCanvasView& aView);

// One segment as it is drawn.
struct TStitchSegment {
    int Number = 0;                 // 1, 2, ... along its run; odd or even for the filters
    const TKV_Path* From = nullptr; // the hole the thread leaves (cur)
    const TKV_Path* To = nullptr;   // the hole it enters (out)
    TPointF FromPt, ToPt;           // mm: the nearest pair of their entry and exit points
    TAlphaColor Color = 0;
    float WidthPx = 1.0f;
    TThreadTwist Twist = twZ;
    int Strands = 0;
    bool Halo = false;              // From is selected
};

// Every segment to draw, run by run, in drawing order.
std::vector<TStitchSegment> collectStitchSegments(const TShapeList& aDocument, const TStitchSimulationState& aState);

// Draws the segments of collectStitchSegments onto the canvas.
void drawStitchSimulation(QPainter& aCanvas, const TShapeList& aDocument, const TStitchSimulationState& aState);

// One thread segment between two canvas points: a plain line below 3 pixels,
// else a shaded body, its core, a highlight and the twist marks. Returns the
// pen of the last line drawn (the arrowheads of the linking mode take it).
QPen drawThreadSegment(QPainter& aCanvas, TPointF aFrom, TPointF aTo, TAlphaColor aColor, TThreadTwist aTwist,
                       float aWidth, float aOpacity, int aStrands);

// Spacing of the twist marks in pixels for a thread width: a braid 2 pi w / k
// (k strands, 16 when unknown), a twisted thread 0.28 w k (3 when unknown).
float threadMarkSpacing(TThreadTwist aTwist, float aWidth, int aStrands);

// An opaque colour whose channels are the colour's times aFactor.
TAlphaColor shadeColor(TAlphaColor aColor, float aFactor);
// Clamped to 0 ... 255 and rounded, halves to even.
std::uint8_t clampColorByte(float aValue);

// The nearest pair of the two holes' entry and exit points (out-in, in-out,
// in-in, out-out; the first of equal distances), from aCur's point to aOut's.
void stitchSegmentEnds(const TKV_Path& aCur, const TKV_Path& aOut, TPointF& aFrom, TPointF& aTo);
