// The main window's length boxes: registered once at the first idle moment,
// converted when the unit changes, each showing its length in both units as hint.
#include "mainwindow/fKV_CAD_Main.h"

#include "widgets/fNumberBox.h"

void TfrmKorv::collectNumberBoxes() {
    interfaceRun.FNBList << ui.nbOffsetDist1 << ui.nbLineLength1 << ui.nbEllipseXlen1 << ui.nbEllipseYlen1
                         << ui.nbBackdropX1 << ui.nbBackdropY1 << ui.nbCenterLineLength1 << ui.nbRectWidth1
                         << ui.nbRectHeight1 << ui.nbMarkingDistance1 << ui.nbFixedPitchLen1 << ui.nbMarkLen1
                         << ui.nbDim_Gap1 << ui.nbTextRadius1 << ui.nbNotchDepth1 << ui.nbRforArc1 << ui.nbR;
    for (TNumberBox* box : interfaceRun.FNBList) {
        box->OnMouseEnter = [this](TNumberBox* b) { nbLineLength1MouseEnter(b); };
        box->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
}

void TfrmKorv::nbLineLength1MouseEnter(TNumberBox* box) {
    setDualUnitText(box, interfaceSettings.FOptions->FLengthFormatSettings);
}
