// Stand-ins for the project document's side of start-up and close, until the
// project file exists: no document to save, no command-line project, no
// autosave to recover. The project commands replace this file.
#include "mainwindow/fKV_CAD_Main.h"

bool TfrmKorv::confirmSaveChanges() { return true; }

bool TfrmKorv::openCommandLineProject() { return false; }

bool TfrmKorv::restoreAutosave() { return false; }
