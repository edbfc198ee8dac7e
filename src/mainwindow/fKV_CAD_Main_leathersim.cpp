// The main window's leather simulator: laying the clicked leather into the
// selection, the free paths of selected loops, turning and scaling pictures,
// the simulator's tool button and side-bar switches, and the painter of free
// paths the canvas calls.
#include "mainwindow/fKV_CAD_Main.h"
#include "mainwindow/uToolTable.h"

#include "catalog/UKV_Catalog.h"
#include "catalog/uLeatherFill.h"
#include "catalog/uLeatherSimulator.h"
#include "stitching/uStitchOrder.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>

namespace {

TLeatherRegionContext regionContext(TfrmKorv& w) {
    TLeatherRegionContext c;
    c.ActiveLayer = w.editing.FActiveLayer;
    c.Style.PalletIndex = w.newShapeStyle.currentPaletteIndex();
    c.Style.Color = w.newShapeStyle.FCurrentColor;
    c.Style.Thickness = w.newShapeStyle.FCurrentThickness;
    c.Style.Dash = w.newShapeStyle.FCurrentDash;
    if (w.mandala.FIsMandalaMode)
        c.ReplicateForMandala = [&w](TKV_Path& aPath) { return !w.replicatePathForMandala(aPath, false, false).empty(); };
    return c;
}

} // namespace

void TfrmKorv::listItemLeatherClick(QListWidgetItem* aItem) {
    const int row = aItem ? ui.lbLeatherItems->row(aItem) : -1;
    if (row < 0 || row >= int(catalogs.FLeatherListItems.size())) return;
    applyLeatherToSelection(catalogs.FLeatherListItems[size_t(row)]);
}

void TfrmKorv::applyLeatherToSelection(TKV_Catalog* aLeather) {
    if (!aLeather || !project.PathList) return;
    const std::vector<TKV_Path*> selection = getSelectedShapes(true, true);
    const TLeatherApplyResult result =
        applyLeatherToShapes(*project.PathList, selection, aLeather->FGUID, regionContext(*this));
    if (result.ShowNotClosedMessage && FLeatherDialogs.ShowError)
        FLeatherDialogs.ShowError(interfaceSettings.text(QStringLiteral("ShapesNotClosed")));
    if (!result.Changed) return;
    updateSelectionInfo();
    repaintCanvas();
    saveUndoSnapshot(QString::fromLatin1(kUndoTagLeatherApplied));
}

TKV_Path* TfrmKorv::createRegionFromShapes(const std::vector<TKV_Path*>& aShapes) {
    return project.PathList ? ::createRegionFromShapes(*project.PathList, aShapes, regionContext(*this)) : nullptr;
}

void TfrmKorv::actSimulateWithLeatherPictureExecute() {
    if (!project.PathList) return;
    const std::vector<TKV_Path*> made =
        makeRegionsOfSelectedLoops(*project.PathList, getSelectedShapes(true, true), regionContext(*this));
    if (ui.sbLeatherSimulator) ui.sbLeatherSimulator->setChecked(true);
    sbLeatherSimulatorClick();
    updateSelectionInfo();
    repaintCanvas();
    // New shapes need their own step, or an undo right after would also take
    // back the command before this one.
    if (!made.empty()) saveUndoSnapshot(QString::fromLatin1(kUndoTagLeatherApplied));
}

void TfrmKorv::actLeatherSim_RotateImageExecute() {
    if (!project.PathList) return;
    if (rotateLeatherPictures(getSelectedShapes(false, false)) == 0) return;
    repaintCanvas();
    saveUndoSnapshot(QString::fromLatin1(kUndoTagLeatherRotated));
}

// The five scale commands, told apart by the action.
void TfrmKorv::actSim_ZoomIn1pctExecute(QAction* aSender) {
    if (!project.PathList || !aSender) return;
    const QString name = aSender->objectName();
    const int step = name == QLatin1String("actSim_ZoomIn1pct")    ? 1
                     : name == QLatin1String("actSim_ZoomIn5pct")  ? 5
                     : name == QLatin1String("actSim_ZoomOut1pct") ? -1
                     : name == QLatin1String("actSim_ZoomOut5pct") ? -5
                                                                   : 0;
    // At the bound, or without a leather in the selection, nothing changes to record.
    if (scaleLeatherPictures(getSelectedShapes(true, true), step) == 0) return;
    repaintCanvas();
    saveUndoSnapshotIfChanged(QString::fromLatin1(kUndoTagLeatherScaled));
}

void TfrmKorv::sbLeatherSimulatorClick() {
    sbToolsClick(ui.sbLeatherSimulator);
    ui.tabRight->setCurrentWidget(ui.tabTop_Leather);
    ui.tabRight->setVisible(true);
    showLeatherCatalogNotice();
    action(QStringLiteral("actExportCatalog"))->setEnabled(true);
    if (ui.sbLeatherSimulator && ui.sbLeatherSimulator->isChecked() && project.PathList &&
        ::repairStitchOrderIfNeeded(*project.PathList))
        repaintCanvas();
    updateHideStrokeLines();
    placeChangeThreadButton();
}

void TfrmKorv::chkFillOnChange() {
    ui.chkSimulatorOn->setEnabled(ui.chkFillOn->isChecked());
    repaintCanvas();
}

void TfrmKorv::chkSimulatorOnChange() { repaintCanvas(); }

// The canvas painter's hook for every free path.
void TfrmKorv::fillShapeWithLeather(TCanvasPainter& aPainter, QPainter& aCanvas, TKV_Path& aShape,
                                    const QPainterPath& aOutline) {
    TLeatherFillContext context;
    context.Catalog = catalogs.FCatalogDict.get();
    context.FillOn = ui.chkFillOn && ui.chkFillOn->isChecked();
    context.SimulatorOn = ui.chkSimulatorOn && ui.chkSimulatorOn->isChecked();
    ::fillShapeWithLeather(aPainter, aCanvas, aShape, aOutline, context);
}

// ---- The leather simulator in the table of tools ----------------------------------------------

// Its button runs sbLeatherSimulatorClick; a click on no shape deselects as the select tool's does.
void registerLeatherSimulatorTool(TToolTable& aTable) {
    aTable.add(TToolKind::LeatherSimulator, {.EmptyClick = toolEmptyClickDeselects, .ShowsIntersections = false});
}
