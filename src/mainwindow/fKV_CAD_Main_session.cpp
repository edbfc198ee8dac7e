// The end of the desktop session: SIGTERM and SIGHUP reach the window through
// the event loop and end the program as a close would, but without questions,
// since nobody may be there to answer them.
#include "mainwindow/fKV_CAD_Main.h"

#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <exception>

// endOnTerminationSignal keeps unsaved work in the autosave file, lets the HTTP server finish, saves the settings and
// quits every event loop without questions.
void TfrmKorv::installTerminationSignals() {
    if (FTerminationSignals) return;
    try {
        FTerminationSignals = new TTerminationSignals([this](int aSignal) { endOnTerminationSignal(aSignal); }, this);
    } catch (const std::exception& e) {
        // The program still runs; only a logout would end it abruptly, as before.
        std::fprintf(stderr, "Korvel: %s\n", e.what());
    }
}

void TfrmKorv::endOnTerminationSignal(int aSignal) {
    if (FEndingOnSignal || FDestroyed || FStartDeclined) return;
    FEndingOnSignal = true;
    std::fprintf(stderr, "Korvel: ending on signal %d\n", aSignal);
    if (TimerAutoSave) TimerAutoSave->stop();
    // 1. Unsaved work goes to this copy's autosave file, which the next start
    //    recovers; the user's own project file is not written without them.
    if (PathList && PathList->FIsChanged) {
        const QString remembered = FFilename;
        FFilename = getAutosaveFileName();
        QString error;
        if (writeProjectFile(&error))
            releaseRecoveredAutosave();
        else
            std::fprintf(stderr, "Korvel: autosave failed: %s\n", qPrintable(error));
        FFilename = remembered;
        PathList->FIsChanged = true;
    }
    // 2. The HTTP server answers what waits and lets its connections finish.
    stopMcpServer();
    // 3. The settings and per-user files as at a normal close.
    if (!saveOptions()) std::fprintf(stderr, "Korvel: the settings could not be saved\n");
    saveLeatherCatalogAndRepository();
    QString ironsError;
    if (!savePrickingIronGroups(&ironsError))
        std::fprintf(stderr, "Korvel: the pricking irons could not be saved: %s\n", qPrintable(ironsError));
    // 4. Every event loop ends, a modal dialog's included; the window closes
    //    without asking (closeEvent lets it go).
    hide();
    QCoreApplication::exit(0);
}
