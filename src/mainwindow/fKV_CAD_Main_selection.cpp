// The main window's selection commands and selection info: gathers the
// window's state, calls the selection routines of uSelection and writes the
// results into the actions, the status labels and the canvas.
#include "editing/uCanvasToolState.h"
#include "mainwindow/uToolTable.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "stitching/uStitchToolState.h"

#include "editing/uSelection.h"
#include "geometry/UPathConnection.h"
#include "geometry/uIntersectionUpkeep.h"
#include "io/uProjectFile.h"
#include "widgets/fNumberBox.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

#include <unordered_set>

namespace {

// The commands of the selection info that exist so far; the others keep the
// state their owners give them until they arrive.
bool isBuiltSelectionCommand(const QString& name) {
    // Built once, on the first call. A name missing here keeps its action's enabled state when
    // updateSelectionInfo runs, even if computeSelectionInfo returned a value for it, so a newly
    // working selection command has to be added to this list. actLineSymmetry is not listed
    // because it is set from a field of its own.
    static const QStringList built = {"actDeleteSelectedShapes",
                                      "actUndo",
                                      "actRedo",
                                      "actCreateGroup",
                                      "actUngroup",
                                      "actCopyToClipboard",
                                      "actCutToClipboard",
                                      "actPasteFromClipboard",
                                      "actConvertToPath",
                                      "actFlipHorizontally",
                                      "actFlipVertically",
                                      "actAlignLeft",
                                      "actAlignRight",
                                      "actAlignTop",
                                      "actAlignBottom",
                                      "actAlignMiddleH",
                                      "actAlignMiddleV",
                                      "actConvertArcToBezier",
                                      "actSeparateTemplateIntoShapes",
                                      "actExtendOrTrimLines",
                                      "actEditLineAngle",
                                      "actLayer_ActivateLayerOfSelectedShape",
                                      "actLayer_MoveSelectedShapesToTheLayerBelow",
                                      "actLayer_DuplicateSelectedShapesOnBelowLayer",
                                      "actCountNumOfStitchingHolesOnSelectedPaths",
                                      "actDeleteStitchingHolesOnSelectedPaths",
                                      "actChangeStitchingHoleShape",
                                      "actSelectNextStitchingHole",
                                      "actEndsStitchHere",
                                      "actShowHideBeizerOffsetSupportLInes",
                                      "actMirrorMandalaItem"};
    return built.contains(name);
}

// An unset text leaves the label as it stands, so the selection info can update some labels and
// skip others. A null label is ignored.
void setLabel(QLabel* label, const TLabelText& text) {
    if (label && text) label->setText(*text);
}

} // namespace

std::vector<TKV_Path*> TfrmKorv::getSelectedShapes(bool aWithoutDots, bool aWithoutHoles) {
    // The leading :: picks the free function, as the plain name would find this member. The
    // address of FSelectionCount goes along so that the routine can refresh the count;
    // countSelectedShapes below passes no such pointer and stays const.
    return ::getSelectedShapes(*project.PathList, aWithoutDots, aWithoutHoles, &editing.FSelectionCount);
}

int TfrmKorv::countSelectedShapes(bool aWithoutDots, bool aWithoutHoles) const {
    return ::countSelectedShapes(*project.PathList, aWithoutDots, aWithoutHoles);
}

bool TfrmKorv::countSelectedOfType(const QString& aType, int& aCount) const {
    // aCount is overwritten in either case, so after a false result it no longer holds the
    // caller's earlier value.
    aCount = ::countSelectedOfType(*project.PathList, aType);
    return aCount > 0;
}

void TfrmKorv::updateSelectionBoundary() {
    const std::vector<TKV_Path*> selected = getAllSelectedShapes(*project.PathList);
    editing.FSelectionCount = static_cast<int>(selected.size());
    // With nothing selected the former boundary stays in place, so FSelectedBoundary means
    // something only while FSelectionCount is above 0.
    if (editing.FSelectionCount > 0) editing.FSelectedBoundary = calcBoundaryOfShapes(selected);
}

void TfrmKorv::deselectAllShapes() {
    editing.FSelectionCount = 0;
    // The text controls are reset only when the routine reports true for the text being edited. An
    // ordinary deselection therefore leaves the top tab and the text box alone.
    if (::deselectAllShapes(*project.PathList, editing.FEditingText)) {
        editing.FEditingText = nullptr;
        ui.edText->clear();
        ui.edText->setEnabled(false);
        if (ui.nbTextRotation) ui.nbTextRotation->setValue(0.0);
        ui.tabConTop->setCurrentWidget(ui.tabTop_Home);
    }
    discardTempDistMarkLine();
    drawingClicks.FIsRotationCenterSpecified = false;
    drawingClicks.FIsSnapPointManuallySet = false;
    // Comes last because it works out the count, actions and labels afresh from the path list,
    // which by now has no selection.
    updateSelectionInfo();
}

void TfrmKorv::actDeselectAllExecute() {
    deselectAllShapes();
    drawingClicks.Clicked_Points.clear();
    repaintCanvas();
}

void TfrmKorv::actSelectAllExecute() {
    // In a text field the command selects its text, not shapes.
    QWidget* focus = QApplication::focusWidget();
    // qobject_cast gives null for a widget of another class and for no focus widget at all, so
    // with the focus on neither kind of field the code falls through to selecting shapes.
    if (auto* e = qobject_cast<QLineEdit*>(focus)) return e->selectAll();
    if (auto* e = qobject_cast<QPlainTextEdit*>(focus)) return e->selectAll();
    if (auto* e = qobject_cast<QTextEdit*>(focus)) return e->selectAll();
    // A spin box holds the focus itself in place of its inner line edit, so the QLineEdit test
    // above does not catch it.
    if (auto* e = qobject_cast<QAbstractSpinBox*>(focus)) return e->selectAll();
    const std::vector<TKV_Path*> selected =
        selectAllOnLayer(*project.PathList, editing.FActiveLayer, [this](const TKV_Path& s) {
            // A shape without a pallet counts as visible; only a pallet with FIsVisible off keeps
            // its shapes out of the selection.
            const TDrawPallet* style = newShapeStyle.paletteOf(s);
            return !style || style->FIsVisible;
        });
    // Each shape's info overwrites the one before: the last one's stays.
    if (!selected.empty()) showShapeInfo(selected.back());
    showSelectionStatus();
    // updateSelectionInfo refreshes the count but not the boundary, so the boundary of the new
    // selection is measured here.
    updateSelectionBoundary();
    updateSelectionInfo();
    repaintCanvas();
}

void TfrmKorv::updateSelectionInfo() {
    // Without a path list there is nothing to compute from, and the actions and labels keep their
    // state.
    if (!project.PathList) return;
    TSelectionInfoContext ctx;
    const bool backdrop = isBackdropToolActive();
    // A snapshot still pending counts as something to undo although canUndo may be false. An
    // active backdrop tool keeps both undo and redo enabled whatever the history holds.
    ctx.UndoEnabled = editing.FUndoHistory.canUndo() || backdrop || editing.FUndoHistory.isSnapshotPending();
    ctx.RedoEnabled = editing.FUndoHistory.canRedo() || backdrop;
    // isVisible is false when a parent is hidden too, so a current tab inside a hidden side bar
    // does not count as shown.
    if (ui.tabRight && ui.tabRight->isVisible() && ui.tabRight->currentWidget())
        ctx.PrickingIronTabShown = ui.tabRight->currentWidget()->objectName() == QLatin1String("TabPrickingIrons");
    // With three layers, rows 0 and 1 have a layer below and row 2 has none. With no current row,
    // currentRow is -1 and the first test fails.
    if (ui.lbLayers)
        ctx.LayerBelowExists = ui.lbLayers->currentRow() >= 0 && ui.lbLayers->currentRow() < ui.lbLayers->count() - 1;
    // Needed only as the output argument; the info uses just the yes or no result, taken at the
    // last recorded mouse position.
    TKV_Path* underMouse = nullptr;
    ctx.OtherLayerShapeUnderMouse =
        findShapeOnOtherLayerAt(underMouse, paintCache.FLastMousePos.X, paintCache.FLastMousePos.Y);
    if (interfaceSettings.FOptions) ctx.LengthFormat = interfaceSettings.FOptions->FLengthFormatSettings;
    ctx.Texts = interfaceSettings.FMultiLang.get();
    ctx.LangID = interfaceSettings.FLangID;

    const TSelectionInfo info = computeSelectionInfo(*project.PathList, ctx);
    editing.FSelectionCount = info.SelectionCount;
    // An entry takes effect only if its command is listed as built and the window has an action of
    // that name; other entries are skipped silently.
    for (const auto& [name, enabled] : info.Actions)
        if (isBuiltSelectionCommand(name))
            if (QAction* a = action(name)) a->setEnabled(enabled);
    if (QAction* a = action(QStringLiteral("actLineSymmetry"))) a->setEnabled(info.LineSymmetryEnabled);
    // The labels keep their start texts ("-") until the window is up.
    if (!FCreated) return;
    setLabel(ui.lblID, info.ID);
    setLabel(ui.lblRange, info.Range);
    setLabel(ui.lblLength, info.Length);
    setLabel(ui.lblNumOfStitches, info.NumOfStitches);
    setLabel(ui.lblTotalLength, info.TotalLength);
}

void TfrmKorv::showShapeInfo(TKV_Path* aShape) {
    if (!aShape) return;
    // Uses FSelectionCount as it stands, without recounting. Unlike updateSelectionInfo, this
    // method writes all three labels directly, with no check for FCreated or null labels, so they
    // must exist by the time it is called.
    const TShapeInfoTexts t = shapeInfoTexts(
        *aShape, editing.FSelectionCount,
        interfaceSettings.FOptions ? interfaceSettings.FOptions->FLengthFormatSettings : TLengthFormatSettings{},
        interfaceSettings.FMultiLang.get(), interfaceSettings.FLangID);
    ui.lblID->setText(t.ID);
    ui.lblRange->setText(t.Range);
    ui.lblLength->setText(t.Length);
}

void TfrmKorv::moveShapeBy(TKV_Path* aShape, TPointF aDelta, bool aUpdateMandala) {
    if (!aShape) return;
    // The routine's result tells whether the shape's own centre becomes the last mandala centre.
    // Its third argument is true only outside mandala mode.
    if (::moveShapeBy(*aShape, aDelta, !mandala.FIsMandalaMode)) mandala.FLastMandalaCenter = aShape->FMandalaCenter;
    // With aUpdateMandala false the replicas are not refreshed here.
    if (aUpdateMandala) updateMandalaReplicas(aShape, false);
}

void TfrmKorv::deleteSelectedShapes() {
    // Cleared first, since the first selection may be among the shapes about to go.
    editing.FFirstSelection = nullptr;
    const std::vector<TKV_Path*> doomed = collectSelectionForDeletion(*project.PathList, editing.FActiveLayer);
    // The edited text ends its edit before its shape goes, so that nothing
    // refers to a freed shape.
    letGoOfShapes(doomed);
    // Nothing removed means no undo step. Otherwise the stitch links are repaired before the
    // snapshot, so that the step records the repaired drawing.
    if (removeShapes(*project.PathList, *project.FIntersections, doomed) > 0) {
        repairStitchLinks();
        saveUndoSnapshot(QStringLiteral("L16679"));
    }
    repaintCanvas();
    updateSelectionInfo();
}

void TfrmKorv::actDeleteSelectedShapesExecute() {
    deleteSelectedShapes();
    repaintCanvas();
}

int TfrmKorv::deleteDuplicateShapes(bool aCountOnly) {
    const TDuplicateShapes found = findDuplicateShapes(*project.PathList);
    // Counting alone returns here, before the drawing is touched; so does a search that finds
    // nothing, which then records no undo step.
    if (aCountOnly || found.count() == 0) return found.count();
    std::vector<TKV_Path*> going = found.Shapes;
    // Whole mandalas go together: if MandalaIDs holds 4, each shape with FMandalaID 4 joins the
    // list. The test for above 0 keeps shapes with ID 0 out.
    for (TKV_Path* s : *project.PathList)
        if (s->FMandalaID > 0 &&
            std::find(found.MandalaIDs.begin(), found.MandalaIDs.end(), s->FMandalaID) != found.MandalaIDs.end())
            going.push_back(s);
    letGoOfShapes(going);
    removeShapes(*project.PathList, *project.FIntersections, going);
    repaintCanvas();
    saveUndoSnapshot(QStringLiteral("L22548"));
    // This is the number of duplicates found, not the size of the list removed, which can be
    // longer through the mandala shapes.
    return found.count();
}

void TfrmKorv::actDeleteDuplicatesExecute() {
    const int count = deleteDuplicateShapes(false);
    // deleteDuplicateShapes does not refresh the info itself. It is done before the message box,
    // which blocks until answered, so the actions and labels are already right behind it. The
    // message also appears for a count of 0.
    updateSelectionInfo();
    QMessageBox::information(
        this, productCaption(),
        duplicatesDeletedMessage(count, interfaceSettings.FMultiLang.get(), interfaceSettings.FLangID),
        QMessageBox::Ok);
}

void TfrmKorv::repairStitchLinks() { ::repairStitchLinks(*project.PathList); }

void TfrmKorv::roundLineEndpoints(TKV_Path* aShape) {
    if (aShape) ::roundLineEndpoints(*aShape);
}

// Clear All: asks, then performClearAll.
void TfrmKorv::btnClearAllClick() {
    const QString question = interfaceSettings.text(QStringLiteral("OK2RemoveAll"));
    if (QMessageBox::question(this, productCaption(), question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    performClearAll();
}

void TfrmKorv::performClearAll() {
    // A drawing that is clear already records no step.
    const std::string before = projectFileText(*project.PathList, project.FBackdrops);
    mandala.FMandalaToolUsed = false;
    // Must run before clearAllShapes, while the shapes still exist, so that the window drops its
    // references to them first.
    letGoOfShapes(project.PathList->shapes());
    stitchTool.FSelectNextStitchingHoleMode = false;
    clearAllShapes(*project.PathList, *project.FIntersections);
    drawingClicks.Clicked_Points.clear();
    clearGroups();
    editing.FGroupBoundary.clear();
    // The layers went back to the default layer.
    refreshLayerList();
    // Compared only after all the clearing steps, on the text a project file would hold; a change
    // that does not show in that text records no undo step.
    if (projectFileText(*project.PathList, project.FBackdrops) != before) saveUndoSnapshot(QStringLiteral("L11717"));
    repaintCanvas();
}

// ---- The select tool in the table of tools --------------------------------------------------

void registerSelectTool(TToolTable& aTable) {
    // Fields not named here keep the defaults of their struct.
    aTable.add(TToolKind::Select, {.EmptyClick = toolEmptyClickDeselects, .ShowsIntersections = false});
}
