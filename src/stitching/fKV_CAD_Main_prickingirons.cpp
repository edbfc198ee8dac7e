// The main window's side of the pricking-iron toolbox at start-up and close:
// the iron stitching starts with, and writing the toolbox file. Loading and
// merging the built-in sets run in FormCreate through uPrickingIronGroups.
#include "mainwindow/fKV_CAD_Main.h"

#include "mainwindow/fNumberBox.h"

void TfrmKorv::selectDefaultPrickingIron() {
    const TPrickingIronSelection selection = ::selectDefaultPrickingIron(FPrickingIronGroups);
    if (!selection.Iron) return;
    FSelectedPrickingIron = selection.Iron;
    FSelectedNumOfBlades = selection.NumOfBlades;
    // At start-up every number box still works in millimetres.
    nbFixedPitchLen1->setValue(selection.Iron->FPitch);
    // The toolbox tree selects the iron's item here once the tree exists.
}

bool TfrmKorv::savePrickingIronGroups(QString* errorText) {
    return ::savePrickingIronGroups(prickingIronsFilePath(FAppDataPath), FPrickingIronGroups, errorText);
}
