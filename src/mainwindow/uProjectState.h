// The main window's project state: the document with its intersection list
// and what is saved with it or beside it (file name, trace images, the
// pricking irons), and what the running window keeps around them (start
// mode, command line, the clock, start-up errors, the chosen iron). The
// window holds them as `project` and `session`.
#pragma once

#include "io/UKV_Backdrop.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"
#include "platform/JsonIO.h"
#include "stitching/uPrickingIronGroups.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TProjectPrefetch;

// How start-up talks to the user: Interactive (the program) opens the demo
// project at start when the option asks for it; Quiet (embedded and test
// windows) starts with the empty document.
enum class TStartMode { Quiet, Interactive };

// What persists: the document and the files kept with it.
struct TProjectState {
    // The document and its intersection list (created at start; the list
    // goes before the shapes it names).
    std::unique_ptr<TShapeList> PathList;
    std::unique_ptr<TIntersections> FIntersections;
    QString FFilename;
    // A project file the last load read only in part (records left out): no
    // save writes over it without the user's word; Save goes to Save As.
    QString FProtectedProjectFile;
    // The trace images of the document, saved and loaded with it.
    TBackdropList FBackdrops;
    // Backdrop records of the loaded project that gave no trace image (picture
    // missing or damaged): written back unchanged at every save, dropped with
    // the trace images (clearBackdrops).
    std::vector<TJson> FKeptBackdropRecords;
    // The toolbox's irons (owned groups) and what this copy read of the irons file.
    TPrickingIronGroupList FPrickingIronGroups;
    TPrickingIronsFileState FPrickingIronsFile;
};

// What the running window keeps around the project.
struct TProjectRunState {
    TStartMode FStartMode = TStartMode::Quiet;
    QStringList FCommandLine;
    // The project named on the command line, read ahead on a thread of its
    // own while the window is built; dropped once the start has opened it.
    std::shared_ptr<TProjectPrefetch> FCommandLinePrefetch;
    // This copy's number in its autosave file's name.
    QString FRandomStr;
    // The clock of the document's change, save and edit times and of the
    // autosave rule (days since 1899-12-30); tests set a fake one.
    std::function<TDateTime()> FClock;
    // How many duplicates the last load removed; 0 again whenever the changed flag is cleared.
    int FDuplicatesRemovedOnLoad = 0;
    // Errors met while the window was being created, shown once it runs.
    QStringList FPendingStartupErrors;
    // The iron stitching uses (with FSelectedNumOfBlades).
    std::shared_ptr<TPrickingIron> FSelectedPrickingIron;
};
