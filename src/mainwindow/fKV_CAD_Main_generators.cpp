// The main window's pattern generators and simulators: box joint, watch band,
// jigsaw, cap, dice cup, golden spiral and the ratio guides, and the dye and
// letter-stamp simulators. Each command gathers its dialog's values, lets the
// generator's core make the shapes, adds them on the active layer with their
// intersections and takes one undo step.
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uCanvasToolState.h"
#include "editing/uMarkingTools.h"
#include "editing/uUndoSnapshots.h"
#include "editing/uSelection.h"
#include "generators/fBoxJoint.h"
#include "generators/fDiceCup.h"
#include "generators/fDyeSimulator.h"
#include "generators/fJigsaw.h"
#include "generators/fLetterStampSimulator.h"
#include "generators/fWatchWizard.h"
#include "generators/uCapPatternGen.h"
#include "generators/uDesignHelpers.h"
#include "generators/uFrustumPattern.h"
#include "geometry/UPathConnection.h"
#include "widgets/fNumberBox.h"
#include "settings/uUnitLengthFormat.h"
#include "stitching/uStitchLoops.h"
#include "stitching/uStitchRoute.h"
#include "stitching/uStitchToolState.h"
#include "texts/uPluralForms.h"

#include <QAction>
#include <QLineEdit>
#include <QRegularExpression>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The dice cup's stitching lines that get holes of their own (the two sides
// of the seam, the bottom seam and the top rim) keep at least this many
// pitches apart: the stitch tool takes holes nearer than half a pitch for
// one, and the fitted pitch may come out a little longer than the set one.
constexpr double kSeamSidesMinPitches = 0.55;

// A menu caption without its accelerator mark, as a window title.
QString plainCaption(const QString& caption) {
    QString text = caption;
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text;
}

} // namespace

void TfrmKorv::setupGenerators() {
    FWatchBand = std::make_unique<TWatchBand>();
    FWatchBand->calcDimensions();
    FGeneratorDialogs.Exec = [](QDialog& aDialog) { return aDialog.exec(); };
    FGeneratorDialogs.InputQuery = [this](const QString& aCaption, const QString& aPrompt, const QString& aDefault) {
        bool ok = false;
        const QString text = QInputDialog::getText(this, aCaption, aPrompt, QLineEdit::Normal, aDefault, &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
    FGeneratorDialogs.ShowMessage = [this](const QString& aText) {
        QMessageBox::information(this, productCaption(), aText, QMessageBox::Ok);
    };
}

void TfrmKorv::connectGeneratorCommands() {
    auto enable = [this](const char* name, auto slot) {
        QAction* a = action(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        a->setEnabled(true);
    };
    enable("actBoxJoint", [this] { actBoxJointExecute(); });
    enable("actWatchBand", [this] { btnWatchBandClick(); });
    enable("actJigSaw", [this] { btnJigSawClick(); });
    enable("actMakeCapPattern", [this] { actMakeCapPatternExecute(); });
    enable("actMakeDiceCup", [this] { actMakeDiceCupExecute(); });
    enable("actDrawGoldenSpiral", [this] { actDrawGoldenSpiralExecute(); });
    enable("actDesignHelper_GoldenRatio", [this] { actDesignHelper_GoldenRatioExecute(); });
    enable("actDesignHelper_WhiteSilverRatio", [this] { actDesignHelper_WhiteSilverRatioExecute(); });
    enable("actDyeSimulator", [this] { actDyeSimulatorExecute(); });
    enable("actLetterStampSimulator", [this] { actLetterStampSimulatorExecute(); });
}

int TfrmKorv::execGeneratorDialog(QDialog& aDialog) {
    return FGeneratorDialogs.Exec ? FGeneratorDialogs.Exec(aDialog) : aDialog.exec();
}

// The style new shapes take now: the selected palette entry's index, the
// current colour, thickness and dash.
TGeneratorStyle TfrmKorv::currentGeneratorStyle() const {
    return {newShapeStyle.currentPaletteIndex(), newShapeStyle.FCurrentColor, newShapeStyle.FCurrentThickness,
            newShapeStyle.FCurrentDash};
}

// The style of palette entry `index` for the current background.
TGeneratorStyle TfrmKorv::paletteGeneratorStyle(int index) const {
    if (index < 0 || index >= static_cast<int>(newShapeStyle.FPalletList.size())) return currentGeneratorStyle();
    return TGeneratorStyle::fromPallet(*newShapeStyle.FPalletList[static_cast<std::size_t>(index)], index);
}

// Appends a new shape on the active layer with its intersections; returns it.
TKV_Path* TfrmKorv::addGeneratedShape(std::unique_ptr<TKV_Path> aShape) {
    TKV_Path* shape = project.PathList->items(project.PathList->add(std::move(aShape), editing.FActiveLayer));
    calcIntersectionsOfPath(*project.PathList, *project.FIntersections, shape);
    return shape;
}

// ---- Box joint ----------------------------------------------------------------------------------

void TfrmKorv::actBoxJointExecute() {
    actDeselectAllExecute();
    const TPointF placement = boxJointPlacement(*project.PathList);
    if (!ui.frmBoxJoint) ui.frmBoxJoint = new TfrmBoxJoint(this);
    ui.frmBoxJoint->FMultilang = interfaceSettings.FMultiLang.get();
    ui.frmBoxJoint->FLangID = interfaceSettings.FLangID;
    localizeForm(ui.frmBoxJoint);
    ui.frmBoxJoint->setUnitMode(*interfaceSettings.FOptions);
    ui.frmBoxJoint->setWindowTitle(plainCaption(action(QStringLiteral("actBoxJoint"))->text()));
    if (execGeneratorDialog(*ui.frmBoxJoint) != QDialog::Accepted) return;

    deselectAllShapes();
    ui.frmBoxJoint->readBoxJointInputs();
    ui.frmBoxJoint->generateBoxJoint();
    const std::array<TGeneratorStyle, 3> styles = {paletteGeneratorStyle(0), paletteGeneratorStyle(1),
                                                   paletteGeneratorStyle(2)};
    std::vector<TBoxJointShapeGroup> groups =
        makeBoxJointShapes(ui.frmBoxJoint->FOutlines, placement, styles, documentIdSource(*project.PathList));
    for (TBoxJointShapeGroup& group : groups) {
        // The palette entry of the outline becomes the current style, as it stays afterwards.
        selectPalette(newShapeStyle.FPalletList[static_cast<std::size_t>(group.PaletteEntry)].get(), true);
        for (auto& shape : group.Shapes) {
            shape->SetSelected(true);
            addGeneratedShape(std::move(shape));
        }
    }
    updateSelectionInfo();
    actResetViewExecute();
    saveUndoSnapshot(QStringLiteral("BoxJoint"));
}

// ---- Watch band ---------------------------------------------------------------------------------

void TfrmKorv::btnWatchBandClick() {
    if (watchBandNeedsNewProject(*project.PathList)) {
        if (FGeneratorDialogs.ShowMessage)
            FGeneratorDialogs.ShowMessage(interfaceSettings.text(QStringLiteral("RequireNewProject")));
        return;
    }
    if (!ui.frmWatchWizard) ui.frmWatchWizard = new TfrmWatchWizard(this);
    ui.frmWatchWizard->btnWB_Create->setEnabled(false);
    localizeForm(ui.frmWatchWizard);
    ui.frmWatchWizard->setUnitMode(*interfaceSettings.FOptions);
    if (execGeneratorDialog(*ui.frmWatchWizard) != QDialog::Accepted) return;

    // The lengths of the last calculation; the widths as the boxes hold them now.
    const TWatchBandWizardSettings s = ui.frmWatchWizard->settings();
    const TGeneratorStyle current = currentGeneratorStyle();
    // Entry 4 becomes the current style for the guide lines, as a click on its box makes it.
    if (ui.pbPallet[4]) pbPallet00MouseDown(ui.pbPallet[4], Qt::LeftButton, Qt::NoModifier, QPoint());
    TGeneratedShapes shapes =
        makeWatchBandShapes(ui.frmWatchWizard->FLengths, s.BandWidthWatch, s.BandWidthBuckle, current,
                            currentGeneratorStyle(), documentIdSource(*project.PathList));
    if (ui.pbPallet[0]) pbPallet00MouseDown(ui.pbPallet[0], Qt::LeftButton, Qt::NoModifier, QPoint());
    for (auto& shape : shapes) addGeneratedShape(std::move(shape));
    actResetViewExecute();
    saveUndoSnapshot(QStringLiteral("L11201"));
}

// ---- Jigsaw ---------------------------------------------------------------------------------------

void TfrmKorv::btnJigSawClick() {
    if (!ui.frmJigsaw) ui.frmJigsaw = new TfrmJigsaw(this);
    localizeForm(ui.frmJigsaw);
    ui.frmJigsaw->setUnitMode(*interfaceSettings.FOptions);
    if (execGeneratorDialog(*ui.frmJigsaw) != QDialog::Accepted) return;

    TJigsawPuzzle puzzle =
        buildJigsawPuzzle(ui.frmJigsaw->settings(), currentGeneratorStyle(), documentIdSource(*project.PathList));
    // The edges meet only end to end; like the rows and columns themselves,
    // they are added without crossing records.
    for (auto& shape : puzzle.Shapes) project.PathList->add(std::move(shape), editing.FActiveLayer);
    if (puzzle.RotationCentreSet) {
        drawingClicks.FRotationCenter = TPointF(0.0f, 0.0f);
        drawingClicks.FIsRotationCenterSpecified = true;
    }
    repaintCanvas();
    saveUndoSnapshot(QStringLiteral("L11619"));
}

// ---- Cap ------------------------------------------------------------------------------------------

void TfrmKorv::actMakeCapPatternExecute() {
    TGeneratedShapes shapes = makeCapPatternShapes(currentGeneratorStyle(), documentIdSource(*project.PathList));
    for (auto& shape : shapes) addGeneratedShape(std::move(shape));
    saveUndoSnapshot(QStringLiteral("L6492"));
    repaintCanvas();
}

// ---- Dice cup -------------------------------------------------------------------------------------

void TfrmKorv::actMakeDiceCupExecute() {
    if (!ui.frmDiceCup) ui.frmDiceCup = new TfrmDiceCup(this);
    dragging.FStickyExists = false;
    localizeForm(ui.frmDiceCup);
    ui.frmDiceCup->setWindowTitle(plainCaption(action(QStringLiteral("actMakeDiceCup"))->text()));
    ui.frmDiceCup->setUnitMode(*interfaceSettings.FOptions);
    if (execGeneratorDialog(*ui.frmDiceCup) != QDialog::Accepted) return;

    const auto tell = [this](const QString& aText) {
        if (FGeneratorDialogs.ShowMessage && !aText.isEmpty()) FGeneratorDialogs.ShowMessage(aText);
    };
    const TDiceCupSettings settings = ui.frmDiceCup->settings();
    const TRectF drawing = project.PathList->isEmpty() ? TRectF() : calcBoundaryOfShapes(project.PathList->shapes());
    const TStitchSettings stitch = currentStitchSettings();
    TDiceCupLayout cup;
    try {
        cup = makeDiceCupLayout(settings, drawing, currentGeneratorStyle(), paletteGeneratorStyle(3),
                                documentIdSource(*project.PathList), stitch.FixedPitch);
    } catch (const EFrustumPatternError& e) {
        // Sizes that make no cup leave the drawing as it was.
        tell(interfaceSettings.text(e.textKey()));
        return;
    }
    if (cup.Problem != TDiceCupProblem::None) {
        TLengthFormatSettings units = interfaceSettings.FOptions->FLengthFormatSettings;
        units.UnitMode = interfaceSettings.FOptions->FUnitMode;
        // The side-lines text names the limit sd + st must stay below.
        tell(interfaceSettings.format(diceCupProblemKey(cup.Problem),
                                      {QString::fromStdString(formatLength(cup.SeamLength, units, true, false))}));
        return;
    }

    // The cup is made whole or not at all: when its holes cannot be laid as
    // the bottom seam needs them, the drawing goes back to this state.
    const bool wasChanged = project.PathList->FIsChanged;
    const TStitchLinks linksBefore = stitchTool.FStitchLinks;
    const TUndoSnapshot before =
        takeSnapshot(*project.PathList, *project.FIntersections,
                     editing.FUndoHistory.FUndoList.empty() ? nullptr : &editing.FUndoHistory.FUndoList.back());

    // The side panel, its closing edge and the stitch guide lines inside it.
    for (auto& shape : cup.SidePanel) addGeneratedShape(std::move(shape));
    addGeneratedShape(std::move(cup.ClosingEdge));
    std::vector<TKV_Path*> lower, upper;
    for (auto& shape : cup.LowerLine) lower.push_back(addGeneratedShape(std::move(shape)));
    for (auto& shape : cup.UpperLine) upper.push_back(addGeneratedShape(std::move(shape)));

    // The distance markings at the corners of the stitch outline, in the guide
    // style, each across its line at the corner the layout found ss from the
    // line's end (the marking tool's crossing there).
    TDrawPallet* rememberedPalette = newShapeStyle.selectedPalette();
    if (newShapeStyle.FPalletList.size() > 3) selectPalette(newShapeStyle.FPalletList[3].get(), false);
    const bool inch = interfaceSettings.FOptions->FUnitMode == umIN;
    const float markLength = static_cast<float>(readLengthMm(ui.nbMarkLen1, inch));
    for (std::size_t k = 0; k < 4; ++k) {
        const std::vector<TKV_Path*>& line = k < 2 ? lower : upper;
        ::createDistanceMark(markingTarget(), *line[static_cast<std::size_t>(cup.MarkPiece[k])], cup.Marks[k], markLength);
    }
    std::vector<const TKV_Path*> seamGuides;
    for (auto& shape : cup.SeamGuides) seamGuides.push_back(addGeneratedShape(std::move(shape)));
    if (rememberedPalette) selectPalette(rememberedPalette, true);

    // The bottom: the cut circle and its stitching circle.
    addGeneratedShape(std::move(cup.BottomCut));
    TKV_Path* bottomStitch = addGeneratedShape(std::move(cup.BottomStitch));

    // The holes, laid as the stitch tool lays them (its pitch and corner
    // settings), each placement counted by the holes it added.
    const TStitchContext context = currentStitchContext();
    QString failure;
    int bottomHoles = -1;
    // The bottom's holes in the seam's words, in the form their number takes.
    const auto seamNotMatched = [&](int aLaid) {
        return formatPlural(*interfaceSettings.FMultiLang, interfaceSettings.FLangID,
                            QStringLiteral("DC_BottomSeamNotMatched"), bottomHoles, {bottomHoles, aLaid});
    };
    const auto lay = [&](THolePlacement& aPlacement) {
        if (aPlacement.Error == TStitchError::CountNotLaid) {
            // The count comes from the bottom, not from the user: say so in the cup's words.
            failure = seamNotMatched(0);
            return -1;
        }
        if (aPlacement.Error != TStitchError::None) {
            failure = interfaceSettings.text(stitchErrorKey(aPlacement.Error)) + QStringLiteral("\n") +
                      interfaceSettings.text(QStringLiteral("DC_NotMade"));
            return -1;
        }
        int holes = 0;
        for (const TKV_Path* s : applyStitchPlacement(aPlacement)) holes += s->FShapeType == ShapeTypes::StitchHole;
        return holes;
    };
    // The bottom's stitching circle round, as a loop click of the stitch tool on it.
    resetStitchTool();
    const TLoopStitchRequest loop = loopStitchRequestForShape(*project.PathList, *bottomStitch);
    if (!loop.Shapes.empty()) {
        THolePlacement placement = computeHolesAlongChain(*project.PathList, loop.Shapes, loop.StartPoint, stitch,
                                                          context, stitchTool.FStitchLinks);
        bottomHoles = lay(placement);
    }
    // Fewer than the hole-count box allows cannot be matched on the seam.
    if (failure.isEmpty() && bottomHoles < 3)
        failure = formatPlural(*interfaceSettings.FMultiLang, interfaceSettings.FLangID,
                               QStringLiteral("DC_BottomTooFewHoles"), std::max(bottomHoles, 0),
                               {std::max(bottomHoles, 0)});

    // The flat pattern of a side of nearly a full turn brings the two sides of
    // its seam close together; holes of the one nearer than half a pitch to
    // holes of the other would be taken for them. The bottom seam's pitch is
    // its length over the bottom's count.
    if (failure.isEmpty()) {
        const std::vector<const TKV_Path*> lowerLine(lower.begin(), lower.end());
        const double seamLength = routeAlongShapes(lowerLine, cup.Marks[0], cup.Marks[1]).RouteLength.value_or(0.0f);
        const double pitch = std::max(double(stitch.FixedPitch), seamLength / std::max(bottomHoles - 1, 1));
        TLengthFormatSettings units = interfaceSettings.FOptions->FLengthFormatSettings;
        units.UnitMode = interfaceSettings.FOptions->FUnitMode;
        const auto length = [&units](double mm) { return QString::fromStdString(formatLength(mm, units, true, false)); };
        const double gap = diceCupSeamSidesGap(cup.Marks);
        // The top rim's holes, likewise, keep half a pitch from the bottom seam's.
        const double rimLinesGap = cup.SeamLength - settings.OffsetSd - settings.OffsetSt;
        if (gap < kSeamSidesMinPitches * pitch)
            failure = interfaceSettings.format(QStringLiteral("DC_SeamSidesTooClose"), {length(gap)});
        else if (settings.StitchTopRim && rimLinesGap < kSeamSidesMinPitches * pitch)
            failure = interfaceSettings.format(QStringLiteral("DC_RimLinesTooClose"), {length(rimLinesGap)});
    }

    // Each run along its own line, as the stitch tool's route placement lays
    // holes between two clicks, but on the line the run names: the bottom
    // seam with the bottom's count, the others with the pitch adjusted.
    const auto lineOf = [&](TDiceCupStitchRun::TAlong along) {
        using TAlong = TDiceCupStitchRun::TAlong;
        if (along == TAlong::LowerLine) return std::vector<const TKV_Path*>(lower.begin(), lower.end());
        if (along == TAlong::UpperLine) return std::vector<const TKV_Path*>(upper.begin(), upper.end());
        return std::vector<const TKV_Path*>{seamGuides[along == TAlong::SeamM2M3 ? 0 : 1]};
    };
    for (const TDiceCupStitchRun& run : cup.StitchRuns) {
        if (!failure.isEmpty()) break;
        TStitchSettings runSettings = stitch;
        runSettings.PitchMode = run.MatchBottomCount ? TPitchMode::HoleCount : TPitchMode::AutoPitch;
        runSettings.WantedHoleCount = bottomHoles;
        resetStitchTool();
        TRouteStitchRequest request = routeAlongShapes(lineOf(run.Along), run.From, run.To);
        // A hole already at the run's start (a corner an earlier run laid)
        // starts the stitch, as a first click on it would.
        stitchTool.FStitchRealOrigin = stitchTool.FStitchRealLastPos = request.StartPoint;
        const THolePlacer finder(*project.PathList, context, stitchTool.FStitchLinks);
        const TKV_Path* atStart = finder.findHoleNearPoint(request.StartPoint, stitch.FixedPitch / 2.0f);
        stitchTool.FStitchLinks.SkippedStartStitchID = atStart ? atStart->FID : -1;
        THolePlacement placement =
            computeHolesAlongRoute(*project.PathList, request, runSettings, context, stitchTool.FStitchLinks);
        const int laid = lay(placement);
        if (laid < 0) break;
        if (run.MatchBottomCount) {
            if (laid != bottomHoles)
                failure = seamNotMatched(laid);
            continue;
        }
        // A run stitched along its whole length has its holes about a pitch
        // apart; a walk that gave up early leaves a long stretch bare.
        const double length = request.RouteLength.value_or(0.0f);
        const int spaces = laid + (atStart ? 1 : 0) - 1;
        if (spaces < static_cast<int>(std::floor(length / (2.0 * stitch.FixedPitch))))
            failure = interfaceSettings.text(QStringLiteral("DC_SideNotStitched"));
    }
    resetStitchTool();

    if (!failure.isEmpty()) {
        drawingClicks.Clicked_Points.clear();
        restoreSnapshot(before, *project.PathList, *project.FIntersections, false);
        project.PathList->FIsChanged = wasChanged;
        stitchTool.FStitchLinks = linksBefore;
        afterDocumentRestored();
        tell(failure);
        return;
    }
    saveUndoSnapshot(QStringLiteral("L6741"));
    actResetViewExecute();
}

// ---- Golden spiral and ratio guides -------------------------------------------------------------

void TfrmKorv::actDrawGoldenSpiralExecute() {
    drawGoldenSpiral(project.PathList->findShapeByID(FLastRightClickMousePosItemID));
}

// Replaces the arc by a golden spiral of ten quarter arcs; nothing for another shape.
void TfrmKorv::drawGoldenSpiral(TKV_Path* aArc) {
    if (!aArc || aArc->FShapeType != ShapeTypes::Arc) return;
    const int mandalaID = aArc->FMandalaID;
    const int numSections = aArc->FNumMandalaSections;
    removeIntersectionsOfPath(*project.FIntersections, aArc);
    letGoOfShapes({aArc});
    std::unique_ptr<TKV_Path> clicked = project.PathList->extract(aArc);
    if (FLastRightClickMousePosItemID == clicked->FID) FLastRightClickMousePosItemID = -1;
    const TShapeIdSource ids = documentIdSource(*project.PathList);
    const int groupId = goldenSpiralTakesGroup(mandala.FIsMandalaMode, *clicked) ? ids() : 0;
    TGeneratedShapes spiral = makeGoldenSpiral(*clicked, groupId, ids);
    // What the section grouping below needs of the arcs once they are in the document.
    TGeneratedShapes mandalaIds;
    for (const auto& arc : spiral) {
        auto marker = std::make_unique<TKV_Path>(-1, 0u, 1.0f, TStrokeDash::Solid, -1);
        marker->FMandalaID = arc->FMandalaID;
        mandalaIds.push_back(std::move(marker));
    }
    for (auto& arc : spiral) {
        const bool inMandala = arc->FMandalaID > 0;
        TKV_Path* added = addGeneratedShape(std::move(arc));
        // A mandala arc gets its copies in the other sections.
        if (inMandala) updateMandalaReplicas(added, true);
    }
    if (mandala.FIsMandalaMode && mandalaID > 0)
        groupGoldenSpiralSections(*project.PathList, mandalaIds, numSections, ids);
    // The clicked arc goes, with its copies when it belongs to a mandala group.
    if (mandalaID > 0) deleteMandalaGroup(*project.PathList, *project.FIntersections, mandalaID);
    clicked.reset();
    invalidateGroupBoundsOf(project.PathList->shapes());
    repaintCanvas();
    saveUndoSnapshot(QStringLiteral("L3832"));
}

void TfrmKorv::addRatioGuide(const QString& aCaptionKey, const QString& aBodyKey, TRatioGuideMaker aMaker,
                             const QString& aUndoTag) {
    if (!FGeneratorDialogs.InputQuery) return;
    const std::optional<QString> answer = FGeneratorDialogs.InputQuery(
        interfaceSettings.text(aCaptionKey), interfaceSettings.text(aBodyKey), QStringLiteral("50"));
    if (!answer) return;
    const std::optional<double> size = parseGuideSize(*answer);
    if (!size) return;
    deselectAllShapes();
    const TPointF origin = screenToReal(canvas.FOffset, false);
    const TPointF moveBy = screenToReal(TPointF(30.0f, 30.0f), false) - TPointF(0.0f, 0.0f);
    addGeneratedShape(aMaker(*size, origin, moveBy, currentGeneratorStyle(), project.PathList->getNextID()));
    dragging.FIsShapeDragging = false;
    updateSelectionInfo();
    repaintCanvas();
    saveUndoSnapshot(aUndoTag);
}

void TfrmKorv::actDesignHelper_GoldenRatioExecute() {
    addRatioGuide(QStringLiteral("CaptionGuideSize_GLD"), QStringLiteral("QGuideSizeBody_GLD"), &makeGoldenRatioGuide,
                  QStringLiteral("L3618"));
}

void TfrmKorv::actDesignHelper_WhiteSilverRatioExecute() {
    addRatioGuide(QStringLiteral("CaptionGuideSize_WS"), QStringLiteral("QGuideSizeBody_WS"), &makeSilverRatioGuide,
                  QStringLiteral("L3716"));
}

// ---- Simulators -----------------------------------------------------------------------------------

void TfrmKorv::actDyeSimulatorExecute() {
    // One dialog for the program's run: it shows the recipe and target of its last use.
    if (!ui.frmDyeSimulator) ui.frmDyeSimulator = new TfrmDyeSimulator(this);
    execGeneratorDialog(*ui.frmDyeSimulator);
}

void TfrmKorv::actLetterStampSimulatorExecute() {
    if (!ui.frmLetterStampSimulator) ui.frmLetterStampSimulator = new TfrmLetterStampSimulator(this);
    TfrmLetterStampSimulator& dlg = *ui.frmLetterStampSimulator;
    localizeForm(&dlg);
    dlg.FAppDataPath = dataFolders.FAppDataPath;
    dlg.FMultiLang = interfaceSettings.FMultiLang.get();
    dlg.FLangID = interfaceSettings.FLangID;
    // Every opening reads the data file anew; the dialog opens with whatever could be read.
    dlg.clearFontSets();
    dlg.loadAllFontSets(dlg.getFilename());
    dlg.showMainPage();
    dlg.FFrameCreate = false;
    execGeneratorDialog(dlg);
    if (!dlg.FFrameCreate || !dlg.hasFrameSize()) return;

    // The frame of the block's size from the mouse position, right and down on screen.
    deselectAllShapes();
    const int groupId = project.PathList->getNextID();
    const TPointF origin = screenToReal(paintCache.FLastMousePos, false);
    TGeneratedShapes frame = makeLetterStampFrame(origin, dlg.FFrameSize, currentGeneratorStyle(), groupId,
                                                  documentIdSource(*project.PathList));
    for (auto& line : frame) addGeneratedShape(std::move(line));
    // The frame hangs on the mouse until the next click.
    dragging.FIsShapeDragging = true;
    dragging.FDragSnapValid = false;
    canvas.FShow_intersections = true;
    updateSelectionInfo();
    saveUndoSnapshot(QStringLiteral("L6465"));
}
