// The end of the desktop session: SIGTERM and SIGHUP reach the window through
// the event loop and end the program as a close would, but without questions,
// since nobody may be there to answer them. And the settings, irons and shops
// written when they change, so that no end of the session loses them.
#include "mainwindow/fKV_CAD_Main.h"

#include "catalog/UKV_Catalog.h"
#include "io/uProjectFile.h"
#include "mainwindow/uSessionEndReport.h"
#include "settings/uUserFileProblems.h"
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
// SIGTERM and SIGHUP (logout, shut-down, a closed terminal) handled on the GUI thread.
void TfrmKorv::installTerminationSignals() {
    if (ui.FTerminationSignals) return;
    try {
        ui.FTerminationSignals =
            new TTerminationSignals([this](int aSignal) { endOnTerminationSignal(aSignal); }, this);
    } catch (const std::exception& e) {
        // The program still runs; only a logout would end it abruptly, as before.
        std::fprintf(stderr, "Korvel: %s\n", e.what());
    }
}

namespace {

// What an end on a signal waits in all for locks other copies hold.
constexpr int kSignalEndLockWaitMs = 1000;

} // namespace

void TfrmKorv::endOnTerminationSignal(int aSignal) {
    if (FEndingOnSignal || FDestroyed || servicesRun.FStartDeclined) return;
    FEndingOnSignal = true;
    std::fprintf(stderr, "Korvel: ending on signal %d\n", aSignal);
    if (ui.TimerAutoSave) ui.TimerAutoSave->stop();
    // 1. Unsaved work goes to this copy's autosave file, which the next start
    //    recovers; the user's own project file is not written without them.
    if (project.PathList && project.PathList->FIsChanged) {
        const QString remembered = project.FFilename;
        project.FFilename = getAutosaveFileName();
        QString error;
        if (writeProjectFile(&error)) {
            releaseRecoveredAutosave();
        } else {
            // The data folder refuses it: the drawing goes where it can still be written.
            const std::string text =
                projectFileText(*project.PathList, project.FBackdrops, project.FKeptBackdropRecords);
            noteIfEndingOnSignal(QStringLiteral("The drawing could not be autosaved: ") +
                                 withRescuedCopy(project.FFilename, QByteArray::fromStdString(text), error));
        }
        project.FFilename = remembered;
        project.PathList->FIsChanged = true;
    }
    // 2. The HTTP server answers what waits and lets its connections finish.
    stopMcpServer();
    // 3. The settings and per-user files as at a normal close; their failures
    //    are noted, never shown in a dialog that nobody may be there to close.
    //    A lock another running copy holds is waited for a second in all, not
    //    seconds for each file: the session gives the program little time.
    limitSharedFileLockWaits(kSignalEndLockWaitMs);
    saveOptions();
    saveLeatherCatalogAndRepository();
    QString ironsError;
    if (!savePrickingIronGroups(&ironsError))
        noteIfEndingOnSignal(userFileNotSavedText(prickingIronsFilePath(dataFolders.FAppDataPath), ironsError,
                                                  *interfaceSettings.FMultiLang, interfaceSettings.FLangID));
    if (!writeSessionEndReport(dataFolders.FAppDataPath, FSignalEndProblems))
        std::fprintf(stderr, "Korvel: the note for the next start could not be written either\n");
    // 4. Every event loop ends, a modal dialog's included; the window closes
    //    without asking (closeEvent lets it go).
    hide();
    QCoreApplication::exit(0);
}

// During an end on a signal, a message for the user goes to stderr and to
// the note the next start shows, never into a dialog: true when it went there.
bool TfrmKorv::noteIfEndingOnSignal(const QString& aText) {
    if (!FEndingOnSignal) return false;
    std::fprintf(stderr, "Korvel: %s\n", qPrintable(aText));
    FSignalEndProblems << aText;
    return true;
}

// ---- Settings, irons and shops written when they change ------------------------------------------

QString TfrmKorv::catalogStateNow() const {
    if (!catalogs.FCatalogDict) return {};
    // The shops' order and which of them wait to be written.
    QString state;
    for (const auto& shop : catalogs.FCatalogDict->FShops)
        state += shop->getFileName() + (shop->FIsModified ? QStringLiteral("*\n") : QStringLiteral("\n"));
    return state;
}

// Settings, irons and shops reach the disk when they change, not only at
// close: each tick of the autosave timer writes those that differ from
// what was last written (under the same lock and merge as at close). A
// save that fails is tried again after a pause, and at close.
void TfrmKorv::saveUserFilesWhenChanged() {
    if (!FCreated || FDestroyed || FEndingOnSignal || !interfaceSettings.FOptions) return;
    TUserFilesWritten& written = FUserFilesWritten;
    if (!written.Taken) {
        // What the window holds once built is what the files hold (or will at close).
        written.Options = optionsTextNow();
        written.Irons = prickingIronGroupsFileText(project.FPrickingIronGroups);
        written.Catalog = catalogStateNow();
        written.Taken = true;
        return;
    }
    if (servicesRun.FStopwatch.isValid() && servicesRun.FStopwatch.elapsed() < written.RetryAfterMs) return;
    const std::string options = optionsTextNow();
    const std::string irons = prickingIronGroupsFileText(project.FPrickingIronGroups);
    const QString catalog = catalogStateNow();
    if (options == written.Options && irons == written.Irons && catalog == written.Catalog) return;

    FSavingWhenChanged = true;
    bool failed = false;
    if (options != written.Options) {
        if (saveOptions())
            written.Options = options;
        else
            failed = true;
    }
    if (irons != written.Irons) {
        QString error;
        if (savePrickingIronGroups(&error)) {
            written.Irons = irons;
        } else {
            failed = true;
            ui.lblStatus->setText(userFileNotSavedText(prickingIronsFilePath(dataFolders.FAppDataPath), error,
                                                       *interfaceSettings.FMultiLang, interfaceSettings.FLangID));
        }
    }
    if (catalog != written.Catalog) {
        QString error;
        if (saveCatalogShops(&error)) {
            written.Catalog = catalogStateNow();
        } else {
            failed = true;
            ui.lblStatus->setText(interfaceSettings.format(QStringLiteral("leatherCatalogNotSaved"), {error}));
        }
    }
    FSavingWhenChanged = false;
    // A lock held elsewhere or a folder that refuses: not again every second.
    if (failed && servicesRun.FStopwatch.isValid()) written.RetryAfterMs = servicesRun.FStopwatch.elapsed() + 30000;
}
