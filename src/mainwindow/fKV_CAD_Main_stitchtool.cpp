// The main window's stitch tool and its placements: the click that lays an
// iron step, walks a route or stitches a loop, the preview of the next step,
// the reach of the iron, the settings of the pricking tab, and the commands
// on the holes of selected shapes. The geometry is korvel_core's
// (uStitchTool, uStitchRoute, uStitchLoops, uStitchCorners,
// uStitchHolesOnShapes); these methods gather the window's state and apply
// the result with one undo snapshot.
#include "editing/uCanvasToolState.h"
#include "mainwindow/uToolTable.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "stitching/uStitchToolState.h"

#include "geometry/uGeometryToolContext.h"
#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"
#include "stitching/uStitchCorners.h"
#include "stitching/uStitchHolesOnShapes.h"
#include "stitching/uStitchLoops.h"
#include "stitching/uStitchTool.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QToolButton>

#include <cmath>

namespace {

// Undo tags of the stitch tool's steps.
const QString kTagIronStep = QStringLiteral("L61070");
const QString kTagLoopStitch = QStringLiteral("L61071");
const QString kTagRouteStitch = QStringLiteral("L61130");
const QString kTagDeleteHoles = QStringLiteral("L61090");

} // namespace

// ---- Settings -------------------------------------------------------------------------------------

TStitchSettings TfrmKorv::currentStitchSettings() const {
    TStitchSettings s;
    if (ui.rbFixedPitch && ui.rbFixedPitch->isChecked())
        s.PitchMode = TPitchMode::FixedPitch;
    else if (ui.rbSetNumOfHoles && ui.rbSetNumOfHoles->isChecked())
        s.PitchMode = TPitchMode::HoleCount;
    else
        s.PitchMode = TPitchMode::AutoPitch;
    const bool inch = interfaceSettings.FOptions && interfaceSettings.FOptions->FUnitMode == umIN;
    if (ui.nbFixedPitchLen1) s.FixedPitch = float(readLengthMm(ui.nbFixedPitchLen1, inch));
    if (ui.nbNumOfStitchingHoles) s.WantedHoleCount = ui.nbNumOfStitchingHoles->value();
    if (ui.cmbCornerMode) s.CornerMode = ui.cmbCornerMode->currentIndex();
    if (ui.nbCornerAngle) s.CornerAngleThreshold = float(ui.nbCornerAngle->value());
    if (interfaceSettings.FOptions) takeSearchOptions(s, *interfaceSettings.FOptions);
    return s;
}

TStitchContext TfrmKorv::currentStitchContext() const {
    TStitchContext c;
    c.ActiveLayer = editing.FActiveLayer;
    c.Iron = session.FSelectedPrickingIron;
    c.Inverted = stitchTool.FIsInvertedStitchMode;
    c.ToolStyle = toolHoleStyle(canvas.FColor_StitchingHole);
    if (newShapeStyle.FPalletList.size() > std::size_t(kPalletStitchingHole) &&
        newShapeStyle.FPalletList[std::size_t(kPalletStitchingHole)])
        c.PaletteStyle = paletteHoleStyle(*newShapeStyle.FPalletList[std::size_t(kPalletStitchingHole)]);
    c.PickRadius = pickRadiusMm(canvas.FScale.X);
    c.PalletVisible = palletVisibility(newShapeStyle.FPalletList);
    return c;
}

// The holes of a placement into the document, FLastStitch and
// FSkippedStartStitch after it; the shapes added, in order.
std::vector<TKV_Path*> TfrmKorv::applyStitchPlacement(THolePlacement& aPlacement) {
    if (aPlacement.DeselectAllFirst) deselectAllShapes();
    std::vector<TKV_Path*> added = applyHolePlacement(*project.PathList, aPlacement, stitchTool.FStitchLinks);
    // Holes meet nothing; the strip line of the box stitch does.
    for (TKV_Path* s : added)
        if (s->FShapeType != ShapeTypes::StitchHole)
            calcIntersectionsOfPath(*project.PathList, *project.FIntersections, s);
    return added;
}

// "endlessloop" and the refusals of a placement.
void TfrmKorv::showStitchPlacementError(const THolePlacement& aPlacement) {
    const QString key = stitchErrorKey(aPlacement.Error);
    if (key.isEmpty() || !FStitchingDialogs.ShowMessage) return;
    if (aPlacement.Error == TStitchError::CountNotLaid && aPlacement.NearbyCounts.size() == 2) {
        FStitchingDialogs.ShowMessage(interfaceSettings.format(
            QStringLiteral("stitchCountNotLaidNearby"), {aPlacement.NearbyCounts[0], aPlacement.NearbyCounts[1]}));
        return;
    }
    FStitchingDialogs.ShowMessage(interfaceSettings.text(key));
}

namespace {

QString lengthText(const TKV_Options* options, float mm) {
    TLengthFormatSettings settings = options ? options->FLengthFormatSettings : TLengthFormatSettings{};
    if (options) settings.UnitMode = options->FUnitMode;
    return QString::fromStdString(formatLength(double(mm), settings, true, false));
}

} // namespace

// ---- The tool --------------------------------------------------------------------------------------

// The canvas hands over the screen point, the sticky point when the snap found one, and Shift; the release lays
// holes and repaints.
void TfrmKorv::stitchToolMouseMove(TPointF aScreenPt, bool aStickyExists, TPointF aStickyPoint, bool aShift) {
    paintCache.FLastMousePos = aScreenPt;
    stitchTool.FStitchStickyExists = aStickyExists;
    stitchTool.FStitchStickyPoint = aStickyPoint;
    stitchTool.FStitchShiftHeld = aShift;
    if (stitchTool.FIsStitchTool && stitchTool.FStitchingCount >= 1) repaintCanvas();
}

void TfrmKorv::stitchToolMouseUp(TPointF aScreenPt, bool aStickyExists, TPointF aStickyPoint, bool aShift) {
    paintCache.FLastMousePos = aScreenPt;
    stitchTool.FStitchStickyExists = aStickyExists;
    stitchTool.FStitchStickyPoint = aStickyPoint;
    stitchTool.FStitchShiftHeld = aShift;
    try {
        layStitchingHoles(aScreenPt.X, aScreenPt.Y);
    } catch (const std::exception& e) {
        // The document keeps what it had; the stitch starts over.
        resetStitchTool();
        if (ui.lblStatus) ui.lblStatus->setText(QString::fromUtf8(e.what()));
    }
    repaintCanvas();
}

// Tool chosen or stitch abandoned: count 0, no reach crossings.
void TfrmKorv::resetStitchTool() { stitchTool.transient() = {}; }

// Escape on the canvas: ends the click-linking mode and a started stitch.
void TfrmKorv::stitchToolEscape() {
    stitchTool.FSelectNextStitchingHoleMode = false;
    if (stitchTool.FStitchingCount > 0) resetStitchTool();
    repaintCanvas();
}

bool TfrmKorv::isReachCrossingPoint(TPointF aPoint) const {
    return ::isReachCrossingPoint(stitchTool.FStitchIntersections, aPoint);
}

void TfrmKorv::updateIronReach() {
    stitchTool.FNextHoleCnt = nextHoleCount(FSelectedNumOfBlades, stitchTool.FStitchingCount,
                                            ui.chkReduceOneBlade && ui.chkReduceOneBlade->isChecked());
    if (!session.FSelectedPrickingIron || !project.PathList) {
        clearIntersectionList(stitchTool.FStitchIntersections);
        return;
    }
    computeIronReach(*project.PathList, stitchTool.FStitchRealLastPos,
                     session.FSelectedPrickingIron->FPitch * float(stitchTool.FNextHoleCnt),
                     stitchTool.FStitchIntersections);
}

void TfrmKorv::layStitchingHoles(float aScreenX, float aScreenY) {
    if (!project.PathList || !project.FIntersections) return;
    // 10. However the click ends, the editing layer's snap points go.
    struct TClearSnapPoints {
        std::vector<TPointF>& Points;
        ~TClearSnapPoints() { Points.clear(); }
    } clearSnapPoints{drawingClicks.FSnapPoints};
    const TPointF screen{aScreenX, aScreenY};
    // 1.-2. The click point, drawn to a crossing within 10 pixels.
    TPointF p = stitchTool.FStitchStickyExists ? stitchTool.FStitchStickyPoint : screenToReal(screen, true);
    if (project.FIntersections->count() > 0 && !stitchTool.FStitchClickExact) {
        const TPointF q = nearestIntersectionPoint(*project.FIntersections, p);
        if (calcDistance(q, p) <= 10.0f / canvas.FScale.X) p = q;
    }
    // 3. Shape ends and crossings there, and the route vertex there: the
    //    route network is built afresh from the first click to this point.
    const bool edge = hasEdgeAtPoint(*project.PathList, *project.FIntersections, p);
    TRouteVertex* vertex = nullptr;
    if (stitchTool.FStitchingCount >= 1) {
        stitchTool.FVertexNetwork = std::make_unique<TVertexNetwork>(*project.PathList, *project.FIntersections);
        stitchTool.FVertexNetwork->dpConnect(stitchTool.FStitchRealOrigin, p);
        vertex = stitchTool.FVertexNetwork->GetVertex(p);
    }

    // 4. A first click on a shape's body: the whole loop.
    if (stitchTool.FStitchingCount < 1 && !edge) {
        const std::vector<TKV_Path*> hits =
            pickShapesAtPoint(geometryToolContext(), screenToReal(screen, false), false, true, false, false);
        if (hits.size() != 1) return;
        stitchLoopOfShape(*hits.front());
        return;
    }

    // 5. A later click lands on a reach crossing or on the route.
    if (stitchTool.FStitchingCount > 0 && !isReachCrossingPoint(p) && !vertex) return;

    // 6.-8.
    ++stitchTool.FStitchingCount;
    const float boxPitch = float(
        readLengthMm(ui.nbFixedPitchLen1, interfaceSettings.FOptions && interfaceSettings.FOptions->FUnitMode == umIN));
    if (stitchTool.FStitchingCount == 1) {
        stitchTool.FStitchRealOrigin = p;
        stitchTool.FStitchRealLastPos = p;
        const TStitchContext ctx = currentStitchContext();
        const THolePlacer finder(*project.PathList, ctx, stitchTool.FStitchLinks);
        const TKV_Path* skipped =
            finder.findHoleNearPoint(screenToReal(canvas.view().realToScreen(p), false), boxPitch / 2.0f);
        stitchTool.FStitchLinks.SkippedStartStitchID = skipped ? skipped->FID : -1;
        stitchTool.FSkipFirstStitch = skipped != nullptr;
    } else {
        if (FSelectedNumOfBlades > 1 || stitchTool.FStitchingCount > 2) stitchTool.FSkipFirstStitch = false;
        if (vertex) {
            TRouteStitchRequest request = makeRouteStitchRequest(
                *stitchTool.FVertexNetwork, *vertex, p, stitchTool.FStitchRealOrigin, stitchTool.FStitchRealLastPos);
            placeHolesAlongRoute(request);
            return;
        }
        if (stitchToolStep(boxPitch, nullptr, TPointF{0.0f, 0.0f}, p)) saveUndoSnapshot(kTagIronStep);
    }
    // 9. The reach of the next step.
    updateIronReach();
}

bool TfrmKorv::stitchToolStep(float aPitch, QPainter* aCanvas, TPointF aScreenPt, TPointF aRealPt) {
    if (!project.PathList || !project.FIntersections) return false;
    const int blades = FSelectedNumOfBlades;
    const float ironPitch = session.FSelectedPrickingIron ? session.FSelectedPrickingIron->FPitch : 0.0f;
    if (aCanvas) {
        // The route to the snapped point, then the iron's next step toward the mouse.
        stitchTool.FVertexNetwork = std::make_unique<TVertexNetwork>(*project.PathList, *project.FIntersections);
        if (stitchTool.FStitchStickyExists &&
            stitchTool.FVertexNetwork->dpConnect(stitchTool.FStitchRealOrigin, stitchTool.FStitchStickyPoint))
            if (const TRouteVertex* v = stitchTool.FVertexNetwork->GetVertex(stitchTool.FStitchStickyPoint))
                drawRoutePreview(*aCanvas, canvas.view(), v, canvas.FStrokeDefs.RulerPathColor,
                                 canvas.FStrokeDefs.SelectionThickness);
        TIronStepInput input;
        input.LastPos = stitchTool.FStitchingCount == 1 ? stitchTool.FStitchRealOrigin : stitchTool.FStitchRealLastPos;
        input.Target = screenToReal(aScreenPt, true);
        // The preview shows what the next click lays.
        input.Count = stitchTool.FStitchingCount + 1;
        input.NumOfBlades = blades;
        input.NextHoleCnt = stitchTool.FNextHoleCnt;
        input.IronPitch = ironPitch;
        input.Shift = stitchTool.FStitchShiftHeld;
        input.SkipFirst = skipFirstForStep(stitchTool.FSkipFirstStitch, blades, input.Count);
        drawIronStepPreview(*aCanvas, canvas.view(), stitchTool.FStitchRealLastPos,
                            float(stitchTool.FNextHoleCnt) * ironPitch, planIronStep(input), currentStitchContext(),
                            canvas.FColor_StitchingHole);
        return true;
    }
    if (!session.FSelectedPrickingIron) return false;
    TIronStepInput input;
    input.LastPos = stitchTool.FStitchRealLastPos;
    input.Target = aRealPt;
    input.Count = stitchTool.FStitchingCount;
    input.NumOfBlades = blades;
    input.NextHoleCnt = stitchTool.FNextHoleCnt;
    input.IronPitch = ironPitch;
    input.Shift = stitchTool.FStitchShiftHeld;
    input.SkipFirst = stitchTool.FSkipFirstStitch;
    TIronStepResult result =
        computeIronStep(*project.PathList, input, aPitch, currentStitchContext(), stitchTool.FStitchLinks);
    if (!result.Laid) return false;
    applyStitchPlacement(result.Placement);
    stitchTool.FStitchRealLastPos = result.LastPos;
    return true;
}

// The work: the holes round the loop, one undo step when any hole was laid or relinked, the select tool and the
// labels.
// A loop click's work on the loop through aShape (a circle or ellipse on its own); false when the shape is in no
// loop or nothing could be placed.
bool TfrmKorv::stitchLoopOfShape(TKV_Path& aShape) {
    const TLoopStitchRequest loop = loopStitchRequestForShape(*project.PathList, aShape);
    if (loop.Shapes.empty()) return false;
    int count = 0;
    float pitch = 0.0f;
    bool changed = false;
    if (!placeHolesAlongChain(loop.Shapes, loop.StartPoint, count, pitch, &changed)) return false;
    // A loop whose every position holds a hole already lays nothing to record.
    if (changed) saveUndoSnapshot(kTagLoopStitch);
    stitchTool.FIsStitchTool = false;
    if (ui.sbSelect) ui.sbSelect->click();
    ui.lblNumOfStitches->setText(interfaceSettings.text(QStringLiteral("#ofAutoPricks")) +
                              QString::number(count) + QStringLiteral("  "));
    ui.lblLength->setText(interfaceSettings.text(QStringLiteral("AutoPitch")) +
                       lengthText(interfaceSettings.FOptions.get(), pitch) + QStringLiteral("  "));
    return true;
}

void TfrmKorv::stitchBetweenPoints(TPointF aStart, TPointF aEnd) {
    // Two clicks exactly on the points, as a snapped click would give them,
    // whatever the zoom.
    const bool sticky = stitchTool.FStitchStickyExists;
    const TPointF stickyPoint = stitchTool.FStitchStickyPoint;
    const bool shift = stitchTool.FStitchShiftHeld;
    const bool exact = stitchTool.FStitchClickExact;
    stitchTool.FStitchShiftHeld = false;
    stitchTool.FStitchClickExact = true;
    stitchTool.FStitchStickyExists = true;
    stitchTool.FStitchStickyPoint = aStart;
    const TPointF s = canvas.view().realToScreen(aStart);
    layStitchingHoles(s.X, s.Y);
    stitchTool.FStitchStickyPoint = aEnd;
    const TPointF e = canvas.view().realToScreen(aEnd);
    layStitchingHoles(e.X, e.Y);
    stitchTool.FStitchStickyExists = sticky;
    stitchTool.FStitchStickyPoint = stickyPoint;
    stitchTool.FStitchShiftHeld = shift;
    stitchTool.FStitchClickExact = exact;
}

// ---- Placements ------------------------------------------------------------------------------------

void TfrmKorv::placeHolesAlongRoute(TRouteStitchRequest& aRequest) {
    TBusyCursor busy;
    THolePlacement placement = computeHolesAlongRoute(*project.PathList, aRequest, currentStitchSettings(),
                                                      currentStitchContext(), stitchTool.FStitchLinks);
    if (placement.EndlessLoopTrials > 0 || placement.Error == TStitchError::EndlessLoop) {
        THolePlacement shown;
        shown.Error = TStitchError::EndlessLoop;
        showStitchPlacementError(shown);
    }
    if (!placement.ResetsTool) {
        // Refused, or the hole count cannot give a pitch: nothing changes.
        if (placement.Error != TStitchError::EndlessLoop) showStitchPlacementError(placement);
        return;
    }
    // Every trial may have failed, or every point may hold a hole already:
    // the tool starts over all the same, but nothing is recorded.
    const bool changed = placement.changesDocument();
    applyStitchPlacement(placement);
    drawingClicks.Clicked_Points.clear();
    resetStitchTool();
    stitchTool.FVertexNetwork = std::make_unique<TVertexNetwork>(*project.PathList, *project.FIntersections);
    repaintCanvas();
    if (changed) saveUndoSnapshot(kTagRouteStitch);
    if (placement.Count >= 0)
        ui.lblNumOfStitches->setText(interfaceSettings.text(QStringLiteral("#ofAutoPricks")) +
                                  QString::number(placement.Count) + QStringLiteral("  "));
    ui.lblLength->setText(interfaceSettings.text(placement.PitchLabelKey) +
                       lengthText(interfaceSettings.FOptions.get(), placement.Pitch) + QStringLiteral("  "));
}

// Lays holes round a loop; false when nothing could be placed. aChanged, when given, tells whether the document
// changed (every position may already hold a hole). Undo and labels are the caller's.
bool TfrmKorv::placeHolesAlongChain(const std::vector<TKV_Path*>& aChain, TPointF aStart, int& aCount, float& aPitch,
                                    bool* aChanged) {
    aCount = 0;
    aPitch = 0.0f;
    if (aChanged) *aChanged = false;
    TBusyCursor busy;
    THolePlacement placement = computeHolesAlongChain(*project.PathList, aChain, aStart, currentStitchSettings(),
                                                      currentStitchContext(), stitchTool.FStitchLinks);
    if (placement.Error != TStitchError::None) {
        showStitchPlacementError(placement);
        return false;
    }
    if (placement.Count < 0) return false;
    aCount = placement.Count;
    aPitch = placement.Pitch;
    if (aChanged) *aChanged = placement.changesDocument();
    applyStitchPlacement(placement);
    return true;
}

// The corner placements on an ordered chain (the HTTP along-path route);
// the number of positions. Undo is the caller's.
int TfrmKorv::placeHolesBetweenCorners(float aPitch, float aThreshold, const std::vector<TKV_Path*>& aChain,
                                       bool aClosed, bool aCountingOnly) {
    THolePlacer placer(*project.PathList, currentStitchContext(), stitchTool.FStitchLinks);
    const TCornerPlacementResult r =
        ::placeHolesBetweenCorners(placer, aPitch, aThreshold, aChain, aClosed, aCountingOnly);
    if (r.Error != TStitchError::None || aCountingOnly) return r.Error == TStitchError::None ? r.Count : 0;
    THolePlacement placement = placer.takePlacement();
    applyStitchPlacement(placement);
    return r.Count;
}

int TfrmKorv::placeHolesPerShape(float aPitch, const std::vector<TKV_Path*>& aChain, bool aClosed,
                                 bool aCountingOnly) {
    THolePlacer placer(*project.PathList, currentStitchContext(), stitchTool.FStitchLinks);
    const TCornerPlacementResult r = ::placeHolesPerShape(placer, aPitch, aChain, aClosed, aCountingOnly);
    if (r.Error != TStitchError::None || aCountingOnly) return r.Error == TStitchError::None ? r.Count : 0;
    THolePlacement placement = placer.takePlacement();
    applyStitchPlacement(placement);
    return r.Count;
}

// ---- The pricking tab -------------------------------------------------------------------------------

void TfrmKorv::rbFixedPitchChange() {
    if (ui.nbFixedPitchLen1 && ui.rbFixedPitch) ui.nbFixedPitchLen1->setEnabled(ui.rbFixedPitch->isChecked());
}

void TfrmKorv::rbSetNumOfHolesChange() {
    if (ui.nbNumOfStitchingHoles && ui.rbSetNumOfHoles)
        ui.nbNumOfStitchingHoles->setEnabled(ui.rbSetNumOfHoles->isChecked());
}

void TfrmKorv::nbNumOfStitchingHolesChange() {
    if (ui.rbSetNumOfHoles) ui.rbSetNumOfHoles->setChecked(true);
}

void TfrmKorv::cmbCornerModeChange() {
    const int mode = ui.cmbCornerMode ? ui.cmbCornerMode->currentIndex() : -1;
    if (ui.nbCornerAngle) ui.nbCornerAngle->setEnabled(isCornerAngleEnabled(mode));
    if (ui.lblCornerAngle) ui.lblCornerAngle->setEnabled(isCornerAngleEnabled(mode));
    if (interfaceSettings.FOptions) interfaceSettings.FOptions->FAutoPrickMode = mode;
}

void TfrmKorv::chkReduceOneBladeChange() { updateIronReach(); }

// ---- Holes on selected shapes ------------------------------------------------------------------------

std::vector<TKV_Path*> TfrmKorv::countHolesOnSelectedPaths(const std::vector<TKV_Path*>& aShapes) {
    std::vector<TKV_Path*> holes = ::countHolesOnSelectedPaths(*project.PathList, aShapes);
    ui.lblNumOfStitches->setText(interfaceSettings.text(QStringLiteral("SelectedHoles")) +
                              QString::number(holes.size()) + QStringLiteral("  "));
    return holes;
}

void TfrmKorv::actCountNumOfStitchingHolesOnSelectedPathsExecute() {
    const std::vector<TKV_Path*> holes = countHolesOnSelectedPaths(getSelectedShapes(true, true));
    if (FStitchingDialogs.ShowMessage)
        FStitchingDialogs.ShowMessage(interfaceSettings.text(QStringLiteral("numOfStitchingHoles")) +
                                      QString::number(holes.size()));
}

bool TfrmKorv::deleteHolesOnSelectedPaths() {
    const std::vector<TKV_Path*> shapes = getSelectedShapes(true, true);
    const std::vector<TKV_Path*> holes = countHolesOnSelectedPaths(shapes);
    if (holes.empty()) return false;
    // Nothing may keep referring to a hole that goes.
    for (const TKV_Path* h : holes) {
        if (h == editing.FFirstSelection) editing.FFirstSelection = nullptr;
        if (h == editing.FEditingText) editing.FEditingText = nullptr;
    }
    ::deleteHolesOnSelectedPaths(*project.PathList, *project.FIntersections, shapes);
    repaintCanvas();
    saveUndoSnapshot(kTagDeleteHoles);
    return true;
}

void TfrmKorv::actDeleteStitchingHolesOnSelectedPathsExecute() {
    deleteHolesOnSelectedPaths();
    updateSelectionInfo();
}

// ---- The stitch tool in the table of tools ----------------------------------------------------

// Its moves and releases reach stitchToolMouseMove and stitchToolMouseUp.
void registerStitchTool(TToolTable& aTable) {
    aTable.add(TToolKind::Stitch, {.Chosen = toolChosenDeselectAndShowPage,
                                   .UsesRightPanel = true,
                                   .RightPanelPage = "TabPrickingIrons"});
}
