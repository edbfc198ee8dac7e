// The main window's exact size and angle commands: they fill the size dialog
// from the selection, show it, and apply its values through
// uShapeSizeCommands; and the selection status of two lines.
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/fChangeShapeSize.h"
#include "editing/uShapeSizeCommands.h"
#include "widgets/fNumberBox.h"
#include "model/UKorvel_geometry.h"

#include <QLabel>

// Both size commands follow one path: pick the shape or line pair, fill one page of the shared
// dialog, run it, read the boxes back and hand the values to a free function that edits the
// document. A cancelled dialog or an empty result leaves before any repaint or undo snapshot.
// After an edit the group bounds of the changed shapes are invalidated before the canvas is
// repainted, and the snapshot comes after the change.
TKV_Path* TfrmKorv::getResizableShape() const { return ::getResizableShape(*project.PathList); }

void TfrmKorv::actEditShapeSizeExecute() {
    TfrmChangeShapeSize& dlg = *ui.frmChangeShapeSize;
    localizeForm(&dlg);
    dlg.setUnitMode(*interfaceSettings.FOptions);
    TKV_Path* R = getResizableShape();
    if (!R) return;
    const TLengthFormatSettings& format = interfaceSettings.FOptions->FLengthFormatSettings;
    const bool inch = interfaceSettings.FOptions->FUnitMode == umIN;
    double shownLength = 0.0;
    if (R->FShapeType == ShapeTypes::Line) {
        dlg.showPage(TfrmChangeShapeSize::pgLineLength);
        setLengthValue(dlg.nbLineLength, format, calcDistance(R->FStartPt, R->FEndPt));
        // What the box shows, rounded to its digits: OK without a change changes nothing.
        shownLength = readLengthMm(dlg.nbLineLength, inch);
        dlg.openExpressionEditor(dlg.nbLineLength);
    } else if (R->FShapeType == ShapeTypes::Ellipse) {
        dlg.showPage(TfrmChangeShapeSize::pgEllipse);
        // FWidth fills the X length box for an ellipse, but the radius box for the shapes of the
        // last branch.
        setLengthValue(dlg.nbEllipseXlen, format, R->FWidth);
        dlg.openExpressionEditor(dlg.nbEllipseXlen);
    } else {
        dlg.showPage(TfrmChangeShapeSize::pgArc);
        dlg.nbArcAngle->setValue(R->FSweepAngle);
        setLengthValue(dlg.nbArcRadius, format, R->FWidth);
        dlg.openExpressionEditor(dlg.nbArcAngle);
    }
    const int result = FEditDialogs.Exec(dlg);
    if (result != QDialog::Accepted) {
        dlg.finishExpressionEdit();
        return;
    }
    // The expression editor is finished before the boxes are read below; the cancel branch
    // finishes it too, so it does not stay open in the shared dialog.
    dlg.finishExpressionEdit();

    TShapeSizeValues values;
    const double length = readLengthMm(dlg.nbLineLength, inch);
    // Both sides were read back from the box, so exact comparison works. With two decimals, a line
    // of 33.337 shows 33.34 and reads 33.34 both times; LineLength then keeps its default and the
    // line is not rounded to 33.34.
    if (length != shownLength) values.LineLength = static_cast<float>(length);
    values.Diameter = static_cast<float>(readLengthMm(dlg.nbEllipseXlen, inch));
    values.ArcAngle = static_cast<float>(dlg.nbArcAngle->value());
    values.ArcRadius = static_cast<float>(readLengthMm(dlg.nbArcRadius, inch));
    const std::vector<TKV_Path*> changed = applyShapeSize(editContext(), getSelectedShapes(true, true), *R, values);
    if (changed.empty()) return;
    invalidateGroupBoundsOf(changed);
    repaintCanvas();
    saveUndoSnapshot(QStringLiteral("L4101"));
    showShapeInfo(R);
}

void TfrmKorv::actEditLineAngleExecute() {
    TfrmChangeShapeSize& dlg = *ui.frmChangeShapeSize;
    dlg.setUnitMode(*interfaceSettings.FOptions);
    bool joined = false;
    // The flag separates two failures: lines that are not joined get a notice, while joined ones
    // without a setup return quietly.
    const std::optional<TLineAngleSetup> setup = prepareLineAngle(*project.PathList, &joined);
    if (!joined) {
        FEditDialogs.ShowNotice(interfaceSettings.text(QStringLiteral("specifyAngleNeedsTwoLines")));
        return;
    }
    if (!setup) return;
    localizeForm(&dlg);
    dlg.showPage(TfrmChangeShapeSize::pgLineAngle);
    dlg.nbLineAngle->setValue(setup->Angle);
    // Taken from the box, not from the setup, because the spin box rounds: 33.333 becomes 33.33 at
    // two decimals, and comparing with 33.333 would turn the line on an untouched OK.
    const double shownAngle = dlg.nbLineAngle->value();
    dlg.openExpressionEditor(dlg.nbLineAngle);
    const int result = FEditDialogs.Exec(dlg);
    dlg.finishExpressionEdit();
    if (result != QDialog::Accepted || dlg.nbLineAngle->value() == shownAngle) return;
    TKV_Path* turned = applyLineAngle(editContext(), *setup, static_cast<float>(dlg.nbLineAngle->value()));
    if (!turned) return;
    invalidateGroupBoundsOf({turned});
    repaintCanvas();
    showShapeInfo(turned);
    showSelectionStatus();
    saveUndoSnapshot(QStringLiteral("L3968"));
}

void TfrmKorv::showSelectionStatus() {
    const QString angles = selectionAngleStatus(*project.PathList, *project.FIntersections);
    // The angles go in front of the text already there, so a second call without rewriting the
    // label in between would show them twice.
    if (!angles.isEmpty()) ui.lblID->setText(angles + ui.lblID->text());
}
