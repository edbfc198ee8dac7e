// The main window's side of the 3-D template export: the command that opens
// the STL export dialog on the selected shapes.
#include "mainwindow/fKV_CAD_Main.h"

#include "stl/fSTLExportOptions.h"

#include <QAction>

#include <exception>

TfrmSTLExportOptions& TfrmKorv::stlExportDialog() {
    if (!ui.frmSTLExportOptions) ui.frmSTLExportOptions = new TfrmSTLExportOptions(this);
    return *ui.frmSTLExportOptions;
}

void TfrmKorv::connectSTLExportCommands() {
    QAction* a = action(QStringLiteral("actExportAsSTL"));
    if (!a) return;
    connect(a, &QAction::triggered, this, [this] { actExportAsSTLExecute(); });
    a->setEnabled(true);
}

void TfrmKorv::actExportAsSTLExecute() {
    TfrmSTLExportOptions& dlg = stlExportDialog();
    try {
        // Dots and stitching holes stay: the holes are cut into the model.
        const std::vector<TKV_Path*> selection = getSelectedShapes(false, false);
        if (selection.empty()) {
            dlg.FDialogs.ShowMessage(interfaceSettings.text(QStringLiteral("stl_msg_no_selection")));
            return;
        }
        const std::vector<int> groups = getGroupIDs(*project.PathList);
        dlg.setMultiLang(interfaceSettings.FMultiLang.get(), interfaceSettings.FLangID);
        localizeForm(&dlg);
        dlg.SetupForExport(
            selection, groups, newShapeStyle.currentPaletteIndex(), newShapeStyle.FCurrentColor,
            newShapeStyle.FCurrentThickness, newShapeStyle.FCurrentDash, project.PathList->getNextID(),
            [this](TKV_Path* p, const TPointF& dp, bool processMandala) { moveShapeBy(p, dp, processMandala); },
            interfaceSettings.FOptions->FUnitMode);
        dlg.showModalExport();
    } catch (const std::exception& e) {
        dlg.FDialogs.ShowMessage(QString::fromUtf8(e.what()));
    }
    // The shapes stay the document's; only the lists go.
    dlg.releaseExport();
}
