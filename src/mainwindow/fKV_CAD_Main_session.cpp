// The end of the desktop session: SIGTERM and SIGHUP reach the window through
// the event loop and end the program as a close would, but without questions,
// since nobody may be there to answer them.
#include "mainwindow/fKV_CAD_Main.h"

#include "io/uProjectFile.h"
#include "mainwindow/uSessionEndReport.h"
#include "mainwindow/uUserFileProblems.h"
#include "platform/SafeFileWrite.h"
#include "platform/TerminationSignals.h"
#include "stitching/uPrickingIronGroups.h"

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
        if (writeProjectFile(&error)) {
            releaseRecoveredAutosave();
        } else {
            // The data folder refuses it: the drawing goes where it can still be written.
            const std::string text = projectFileText(*PathList, FBackdrops, FKeptBackdropRecords);
            noteIfEndingOnSignal(QStringLiteral("The drawing could not be autosaved: ") +
                                 withRescuedCopy(FFilename, QByteArray::fromStdString(text), error));
        }
        FFilename = remembered;
        PathList->FIsChanged = true;
    }
    // 2. The HTTP server answers what waits and lets its connections finish.
    stopMcpServer();
    // 3. The settings and per-user files as at a normal close; their failures
    //    are noted, never shown in a dialog that nobody may be there to close.
    saveOptions();
    saveLeatherCatalogAndRepository();
    QString ironsError;
    if (!savePrickingIronGroups(&ironsError))
        noteIfEndingOnSignal(
            userFileNotSavedText(prickingIronsFilePath(FAppDataPath), ironsError, *FMultiLang, FLangID));
    if (!writeSessionEndReport(FAppDataPath, FSignalEndProblems))
        std::fprintf(stderr, "Korvel: the note for the next start could not be written either\n");
    // 4. Every event loop ends, a modal dialog's included; the window closes
    //    without asking (closeEvent lets it go).
    hide();
    QCoreApplication::exit(0);
}

bool TfrmKorv::noteIfEndingOnSignal(const QString& aText) {
    if (!FEndingOnSignal) return false;
    std::fprintf(stderr, "Korvel: %s\n", qPrintable(aText));
    FSignalEndProblems << aText;
    return true;
}
