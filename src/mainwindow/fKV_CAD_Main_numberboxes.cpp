// The main window's length boxes: registered once at the first idle moment,
// converted when the unit changes, each showing its length in both units as hint.
#include "mainwindow/fKV_CAD_Main.h"

#include "mainwindow/fNumberBox.h"

void TfrmKorv::collectNumberBoxes() {
    FNBList << nbOffsetDist1 << nbLineLength1 << nbEllipseXlen1 << nbEllipseYlen1 << nbBackdropX1 << nbBackdropY1
            << nbCenterLineLength1 << nbRectWidth1 << nbRectHeight1 << nbMarkingDistance1 << nbFixedPitchLen1
            << nbMarkLen1 << nbDim_Gap1 << nbTextRadius1 << nbNotchDepth1 << nbRforArc1 << nbR;
    for (TNumberBox* box : FNBList) {
        box->OnMouseEnter = [this](TNumberBox* b) { nbLineLength1MouseEnter(b); };
        box->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
}

void TfrmKorv::nbLineLength1MouseEnter(TNumberBox* box) { setDualUnitText(box, FOptions->FLengthFormatSettings); }
