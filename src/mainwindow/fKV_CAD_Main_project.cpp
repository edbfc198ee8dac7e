// The main window's project commands (New, Load, Save, Save As and the save
// question), the project memo, the autosave timer and its recovery at start,
// the project named on the command line, and the demo projects. The file
// format, the autosave rules and the demo archive are pure code (uProjectFile,
// uAutosave, uDemoProjects); these methods gather the window's state, call
// them and apply the result.
#include "mainwindow/fKV_CAD_Main.h"
#include "mainwindow/uCanvasRulers.h"

#include "geometry/uDrawingRepairs.h"
#include "io/uAutosave.h"
#include "io/uDemoProjects.h"
#include "io/uProjectFile.h"
#include "mainwindow/fExpander.h"
#include "mainwindow/fFormParts.h"
#include "mainwindow/uUserFileProblems.h"
#include "platform/SafeFileWrite.h"
#include "platform/ZipBase64.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include <unordered_set>
#include <utility>

namespace {

// Hands the memo's focus and mouse events and the canvas's resizes to the window.
class TProjectEvents : public QObject {
public:
    TProjectEvents(TfrmKorv* window) : QObject(window), FWindow(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == FWindow->memoProject) {
            switch (event->type()) {
            case QEvent::FocusIn: FWindow->memoProjectEnter(); break;
            case QEvent::FocusOut: FWindow->memoProjectExit(); break;
            case QEvent::Leave: FWindow->memoProjectMouseLeave(); break;
            default: break;
            }
        } else if (watched == FWindow->pbox && event->type() == QEvent::Resize) {
            FPlaceDemoPanel();
        }
        return QObject::eventFilter(watched, event);
    }

    std::function<void()> FPlaceDemoPanel;

private:
    TfrmKorv* FWindow;
};

// The save dialog adds the extension when none was typed; a replaced dialog gets the same rule.
QString withProjectExtension(const QString& path) {
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".kvc") : path;
}

} // namespace

// ---------------------------------------------------------------- set-up

void TfrmKorv::setupProjectCommands() {
    if (!FClock) FClock = [] { return dateTimeNow(); };
    FProjectDialogs.AskSaveChanges = [this](const QString& question) {
        switch (QMessageBox::warning(this, productCaption(), question,
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
        case QMessageBox::Yes: return TSaveAnswer::Yes;
        case QMessageBox::No: return TSaveAnswer::No;
        default: return TSaveAnswer::Cancel;
        }
    };
    FProjectDialogs.AskSaveFileName = [this](const QString& suggested) {
        QFileDialog dialog(this, FMultiLang->getTranslation(FLangID, QStringLiteral("sdSaveAs")), fileDialogPath(suggested),
                           QStringLiteral("Korvel (*.kvc)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("kvc"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return rememberFileDialogChoice(dialog.selectedFiles().first());
    };
    FProjectDialogs.AskOpenFileName = [this](const QString& startFolder) {
        return rememberFileDialogChoice(QFileDialog::getOpenFileName(
            this, FMultiLang->getTranslation(FLangID, QStringLiteral("odOpenProject")), fileDialogPath(startFolder),
            QStringLiteral("Korvel (*.kvc)")));
    };
    FProjectDialogs.ShowError = [this](const QString& text) {
        QMessageBox::critical(this, productCaption(), text, QMessageBox::Ok);
    };

    // The timer ticks from the moment the window exists; FormCreate starts it.
    TimerAutoSave = new QTimer(this);
    TimerAutoSave->setObjectName(QStringLiteral("TimerAutoSave"));
    TimerAutoSave->setInterval(1000);
    connect(TimerAutoSave, &QTimer::timeout, this, [this] { TimerAutoSaveTimer(); });

    auto bind = [this](const char* name, auto slot) {
        QAction* a = action(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        a->setEnabled(true);
    };
    bind("actNewProject", [this] { actNewProjectExecute(); });
    bind("actLoadProject", [this] { actLoadProjectExecute(); });
    bind("actSaveProject", [this] { actSaveProjectExecute(); });
    bind("actSaveProjectAs", [this] { actSaveProjectAsExecute(); });
    bind("actOpenDemoProject", [this] { actOpenDemoProjectExecute(); });

    memoProject->setEnabled(true);
    connect(memoProject, &QPlainTextEdit::textChanged, this, [this] { memoProjectChangeTracking(); });

    // The demo panel: the check box shows and sets the option, "X" closes it;
    // it sits at the canvas's top right, a little transparent.
    sbCloseDemoPanel = new QToolButton(pnlOpenDemoAtStartup);
    sbCloseDemoPanel->setObjectName(QStringLiteral("sbCloseDemoPanel"));
    sbCloseDemoPanel->setText(QStringLiteral("X"));
    sbCloseDemoPanel->setAutoRaise(true);
    if (auto* row = qobject_cast<QHBoxLayout*>(pnlOpenDemoAtStartup->layout())) row->addWidget(sbCloseDemoPanel);
    connect(sbCloseDemoPanel, &QToolButton::clicked, this, [this] { sbCloseDemoPanelClick(); });
    connect(chkOpenDemoAtStartup, &QCheckBox::toggled, this,
            [this](bool on) { FOptions->FLoadDemoProjectAtStartup = on; });
    auto* opacity = new QGraphicsOpacityEffect(pnlOpenDemoAtStartup);
    opacity->setOpacity(0.7);
    pnlOpenDemoAtStartup->setGraphicsEffect(opacity);

    auto* events = new TProjectEvents(this);
    events->FPlaceDemoPanel = [this] { placeDemoPanel(); };
    memoProject->installEventFilter(events);
    pbox->installEventFilter(events);
    FProjectEvents = events;
    placeDemoPanel();

    // This copy's autosave file, locked for its whole life so that another copy
    // never takes it for the leftover of a crash.
    TAutosaveClaim claim = claimAutosaveName(FAppDataPath, FRandomStr, drawAutosaveNumber);
    FRandomStr = claim.RandomStr;
    FAutosaveLock = std::move(claim.Lock);
    removeStaleAutosaveLocks(FAppDataPath);
}

void TfrmKorv::placeDemoPanel() {
    if (!pnlOpenDemoAtStartup || !pbox) return;
    pnlOpenDemoAtStartup->adjustSize();
    const int margin = 8;
    // Below the scale bar, which shares the corner.
    pnlOpenDemoAtStartup->move(std::max(0, pbox->width() - pnlOpenDemoAtStartup->width() - margin),
                               kScaleBarBottom + 5);
    pnlOpenDemoAtStartup->raise();
}

TDateTime TfrmKorv::currentTime() const { return FClock ? FClock() : dateTimeNow(); }

void TfrmKorv::showProjectError(const QString& aText) {
    // While the window is being built there is nothing to show a dialog over;
    // the message waits until the window runs.
    if (!FCreated) {
        FPendingStartupErrors << aText;
        return;
    }
    if (FProjectDialogs.ShowError) FProjectDialogs.ShowError(aText);
}

void TfrmKorv::showMemoText(const QString& aText) {
    // Putting the document's own memo into the box is no edit.
    const QSignalBlocker quiet(memoProject);
    memoProject->setPlainText(aText);
}

void TfrmKorv::setAllPalettesVisible() {
    for (std::size_t i = 0; i < FPalletList.size(); ++i) {
        FPalletList[i]->FIsVisible = true;
        FPalletList[i]->FIsSelected = i == 0;
    }
    if (!FPalletList.empty()) FSelectedPalette = FPalletList.front().get();
}

// --------------------------------------------------------- changed flag and memo

void TfrmKorv::setModified(bool aChanged) {
    if (!PathList) return;
    PathList->FIsChanged = aChanged;
    if (aChanged)
        PathList->FLastChangeTime = currentTime();
    else
        FDuplicatesRemovedOnLoad = 0;
}

void TfrmKorv::memoProjectChangeTracking() {
    if (!PathList || PathList->FIsChanged) return;
    if (memoProject->toPlainText() != PathList->FMemo) setModified(true);
}

void TfrmKorv::memoProjectExit() {
    if (!PathList) return;
    const QString text = memoProject->toPlainText();
    if (text != PathList->FMemo) {
        PathList->FMemo = text;
        setModified(true);
    }
    // The keyboard goes back to ASCII input with the keyboard services.
}

void TfrmKorv::memoProjectMouseLeave() {
    if (!PathList || !memoProject->hasFocus()) return;
    const QString text = memoProject->toPlainText();
    if (text != PathList->FMemo) {
        PathList->FMemo = text;
        setModified(true);
    }
}

void TfrmKorv::memoProjectEnter() {
    // Input methods stay on in text fields (only the canvas switches them
    // off), so any input source can be used in the memo.
}

// ------------------------------------------------------------------ clearing

void TfrmKorv::clearDocument() {
    // Nothing may keep pointing into the shapes that are about to go.
    letGoOfShapes(PathList->shapes());
    FFirstSelection = nullptr;
    FSelectNextStitchingHoleMode = false;
    // The next document reuses ids: no stitch may go on from this one's holes.
    resetStitchTool();
    FStitchLinks = {};
    clearProjectDocument(*PathList, *FIntersections);
    Clicked_Points.clear();
    // Group boxes are cached by id, and the next document reuses ids.
    clearGroups();
    FGroupBoundary.clear();
    // The list shows the default layer of the emptied document.
    refreshLayerList();
}

// ------------------------------------------------------------------- writing

bool TfrmKorv::writeProjectFile(QString* aError) {
    // A memo still being typed is saved too.
    const QString memo = memoProject->toPlainText();
    if (memo != PathList->FMemo) PathList->FMemo = memo;
    const TProjectSaveResult r = saveProjectFile(FFilename, *PathList, FBackdrops, FKeptBackdropRecords);
    if (!r.Saved) {
        if (aError)
            *aError = FMultiLang->formatTranslation(FLangID, QStringLiteral("ProjectNotSaved"),
                                                    {QDir::toNativeSeparators(FFilename), r.ErrorText});
        return false;
    }
    updateWindowCaption(FFilename);
    setModified(false);
    lblStatus->setText(
        FMultiLang->formatTranslation(FLangID, QStringLiteral("statusSaved"), {QFileInfo(FFilename).fileName()}));
    PathList->FLastSavedTime = currentTime();
    // The next tick comes one full interval after the save (a stopped timer stays stopped).
    if (TimerAutoSave->isActive()) TimerAutoSave->start();
    return true;
}

bool TfrmKorv::saveProjectToFile() {
    // A file read only in part is written over only when the user names it again.
    if (FFilename.isEmpty() || FFilename == FProtectedProjectFile) return saveProjectAs();
    QString error;
    if (writeProjectFile(&error)) return true;
    showProjectError(error);
    return false;
}

bool TfrmKorv::saveProjectAs() {
    QString suggested;
    if (!FFilename.isEmpty()) {
        const QFileInfo current(FFilename);
        suggested = current.dir().filePath(current.completeBaseName());
    }
    const QString chosen = FProjectDialogs.AskSaveFileName ? FProjectDialogs.AskSaveFileName(suggested) : QString();
    if (chosen.isEmpty()) return false;
    const QString previous = FFilename;
    const QString protectedFile = std::exchange(FProtectedProjectFile, QString());
    FFilename = withProjectExtension(chosen);
    // The user's word: the name chosen here, over an existing file only after the dialog asked.
    if (saveProjectToFile()) return true;
    // A write that failed leaves the document under its old name.
    FFilename = previous;
    FProtectedProjectFile = protectedFile;
    return false;
}

void TfrmKorv::actSaveProjectExecute() {
    if (saveProjectToFile()) deleteAutosaveFile();
}

void TfrmKorv::actSaveProjectAsExecute() {
    if (saveProjectAs()) deleteAutosaveFile();
}

bool TfrmKorv::confirmSaveChanges() {
    if (!PathList || !PathList->FIsChanged) return true;
    const QString question = FMultiLang->getTranslation(FLangID, QStringLiteral("SaveProject?"));
    const TSaveAnswer answer = FProjectDialogs.AskSaveChanges ? FProjectDialogs.AskSaveChanges(question)
                                                              : TSaveAnswer::Cancel;
    if (answer == TSaveAnswer::Cancel) return false;
    const bool result = answer == TSaveAnswer::Yes ? saveProjectToFile() : true;
    if (result) deleteAutosaveFile();
    return result;
}

// ------------------------------------------------------------------- reading

// A file that is no project, with aNotAProjectFails: the message is then not shown, and nothing after the read runs.
bool TfrmKorv::readProjectInto(const QString& aFileName, QString* aFailure, bool aNotAProjectFails,
                               QStringList* aSkipped) {
    sbSelect->setChecked(true);
    showMemoText(QString());
    clearDocument();
    clearBackdrops();
    resetBackdropDisplay();
    // The emptied canvas shows before the read.
    repaintCanvas();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    TBusyCursor busy;

    TProjectReadContext context;
    context.CurrentColor = FCurrentColor;
    context.CurrentThickness = FCurrentThickness;
    context.CurrentDash = FCurrentDash;
    context.Pallets = &FPalletList;
    context.PrickingIronGroups = &FPrickingIronGroups;
    context.UpkeepState.IsShapeDragging = FIsShapeDragging;
    context.FirstBackdropTopLeft = TPointF(-FOffset.X / FScale.X, -FOffset.Y / FScale.Y);
    context.OpenPdfBackdrop = [this](const QString& pdfFileName, const TBackdropList& existing) {
        return makeBackdropsFromPdf(pdfFileName, ::getRightmostBackdropEdge(existing));
    };
    TProjectReadResult r = readProjectFile(aFileName, *PathList, *FIntersections, context);

    // Only a file read as a project names the document; anything else leaves
    // it untitled, so that no save or autosave writes over that file.
    FFilename = r.FileName;
    updateWindowCaption(FFilename);
    auto takeBackdrops = [&] {
        for (auto& b : r.Backdrops) appendBackdrop(std::move(b));
        r.Backdrops.clear();
        // Records that gave no trace image go back into the file at the next save.
        FKeptBackdropRecords = std::move(r.UnreadBackdropRecords);
    };
    // New shapes go to the first layer, as the rebuilt layer list selects it.
    if (!PathList->Layers().empty()) FActiveLayer = PathList->Layers().front();
    const bool notAProject = r.Status == TProjectReadStatus::NotAProject;
    if (r.Status == TProjectReadStatus::Failed || (notAProject && aNotAProjectFails)) {
        takeBackdrops();
        refreshLayerList();
        repaintCanvas();
        updateSelectionInfo();
        if (aFailure)
            *aFailure = notAProject ? FMultiLang->getTranslation(FLangID, QStringLiteral("NotKVCFile")) +
                                          QStringLiteral(" (") + r.ErrorText + QLatin1Char(')')
                                    : r.ErrorText;
        return false;
    }
    if (notAProject)
        showProjectError(FMultiLang->getTranslation(FLangID, QStringLiteral("NotKVCFile")) + QLatin1Char('\n') +
                         QDir::toNativeSeparators(aFileName) + QLatin1Char('\n') + r.ErrorText);

    showMemoText(PathList->FMemo);
    takeBackdrops();
    for (const TProjectMessage& m : r.Messages)
        showProjectError((m.Key.isEmpty() ? QString() : FMultiLang->getTranslation(FLangID, m.Key)) + m.Text);
    // Numbers out of range or repeated were given new ones: said once.
    if (r.ShapeIdsTooLarge + r.LayersRenumbered + r.GroupsRenumbered + r.MandalasRenumbered > 0)
        showProjectError(FMultiLang->formatTranslation(
            FLangID, QStringLiteral("ProjectIdsRenumbered"),
            {r.ShapeIdsTooLarge, r.LayersRenumbered, r.GroupsRenumbered + r.MandalasRenumbered}));
    // Records left out: named in one message, and the file is not written
    // over without the user's word.
    FProtectedProjectFile.clear();
    if (aSkipped) *aSkipped = r.SkippedRecords;
    if (!r.SkippedRecords.isEmpty()) {
        FProtectedProjectFile = FFilename;
        if (!aSkipped)
            showProjectError(FMultiLang->formatTranslation(
            FLangID, QStringLiteral("ProjectRecordsSkipped"),
            {int(r.SkippedRecords.size()), QDir::toNativeSeparators(aFileName), listedParts(r.SkippedRecords)}));
    }
    actResetViewExecute();
    FIsRotationCenterSpecified = false;
    FIsSnapPointManuallySet = false;
    FIsPrintAreaAvailable = false;
    clearUndoList();
    repaintCanvas();
    refreshLayerList();
    saveUndoSnapshot(QStringLiteral("L37100"));
    setModified(false);
    zeroProjectTimes(*PathList);
    if (deleteDuplicateShapes(true) > 0) FDuplicatesRemovedOnLoad = deleteDuplicateShapes(false);
    if (!r.CrossingsLeftOut.empty()) {
        // Said of the shapes still there once duplicates are gone.
        std::unordered_set<int> present;
        for (const TKV_Path* s : *PathList) present.insert(s->FID);
        std::vector<int> missing;
        for (int id : r.CrossingsLeftOut)
            if (present.count(id)) missing.push_back(id);
        if (!missing.empty()) showProjectError(crossingsLeftOutText(std::move(missing)));
    }
    TIntersectionUpkeepState upkeep;
    upkeep.IsShapeDragging = FIsShapeDragging;
    rebuildStaleBezierPaths(*PathList, *FIntersections, upkeep);
    refreshLintWarnings();
    repaintCanvas();
    updateSelectionInfo();
    return true;
}

namespace {

// The message of a project that could not be read: the file and the reason.
QString projectNotReadMessage(const TMultiLang& aTexts, const QString& aLangID, const QString& aFileName,
                              const QString& aReason) {
    return aTexts.formatTranslation(aLangID, QStringLiteral("ProjectNotRead"),
                                    {QDir::toNativeSeparators(aFileName), aReason});
}

} // namespace

bool TfrmKorv::loadProject(const QString& aFileName) {
    QString failure;
    if (readProjectInto(aFileName, &failure)) return true;
    showProjectError(projectNotReadMessage(*FMultiLang, FLangID, aFileName, failure));
    return false;
}

// ------------------------------------------------------------------ commands

void TfrmKorv::actNewProjectExecute() {
    // A text still being typed counts as a change to be saved.
    finishTextEditing();
    if (!confirmSaveChanges()) return;
    showMemoText(QString());
    cancelTextEditing(false);
    pnlOpenDemoAtStartup->hide();
    sbSelect->setChecked(true);
    clearUndoList();
    deselectAllShapes();
    clearDocument();
    clearBackdrops();
    resetBackdropDisplay();
    FIsPrintAreaAvailable = false;
    FIsRotationCenterSpecified = false;
    FIsSnapPointManuallySet = false;
    FFilename.clear();
    FProtectedProjectFile.clear();
    setAllPalettesVisible();
    updateWindowCaption(QString());
    FActiveLayer = 0;
    refreshLayerList();
    saveUndoSnapshot(QStringLiteral("L5494"));
    setModified(false);
    actResetViewExecute();
    chkHighlightActiveLayer->setChecked(false);
    Expander1->setExpanded(false);
    repaintCanvas();
}

void TfrmKorv::actLoadProjectExecute() {
    finishTextEditing();
    if (!confirmSaveChanges()) return;
    const QString startFolder = FFilename.isEmpty() ? QString() : QFileInfo(FFilename).absolutePath();
    const QString file = FProjectDialogs.AskOpenFileName ? FProjectDialogs.AskOpenFileName(startFolder) : QString();
    if (file.isEmpty()) return;
    cancelTextEditing(false);
    pnlOpenDemoAtStartup->hide();
    chkHighlightActiveLayer->setChecked(false);
    PathList->clearPrintPagesInfo();
    setAllPalettesVisible();
    loadProject(file);
    Expander1->setExpanded(!PathList->FMemo.isEmpty());
}

// ------------------------------------------------------------------ autosave

QString TfrmKorv::getAutosaveFileName() const { return autosaveFilePath(FAppDataPath, FRandomStr); }

void TfrmKorv::deleteAutosaveFile() {
    const QString path = getAutosaveFileName();
    if (QFileInfo::exists(path)) QFile::remove(path);
    // Saved or discarded by the user: the recovered copy has done its work too.
    releaseRecoveredAutosave();
}

void TfrmKorv::releaseRecoveredAutosave() {
    if (FRecoveredAutosave.isEmpty()) return;
    QFile::remove(FRecoveredAutosave);
    FRecoveredAutosave.clear();
    FRecoveredAutosaveLock.reset();
}

void TfrmKorv::TimerAutoSaveTimer() {
    saveUserFilesWhenChanged();
    if (!PathList || !isAutosaveDue(*PathList, currentTime())) return;
    const QString remembered = FFilename;
    const bool toAutosaveFile = !FOptions->FUseAutoSave || FFilename.isEmpty() || FFilename == FProtectedProjectFile;
    if (toAutosaveFile) FFilename = getAutosaveFileName();
    QString error;
    const bool saved = writeProjectFile(&error);
    if (toAutosaveFile) FFilename = remembered;
    // The recovered drawing is on disk again, newer: its old copy can go.
    if (saved && toAutosaveFile) releaseRecoveredAutosave();
    // An autosave never makes the document count as saved: the user is still asked.
    PathList->FIsChanged = true;
    updateWindowCaption(FFilename);
    // The timer retries every second while the write fails; a dialog each
    // second would lock the user out, so the status line tells it.
    if (!saved) lblStatus->setText(FMultiLang->formatTranslation(FLangID, QStringLiteral("statusAutosaveFailed"), {error}));
}

bool TfrmKorv::restoreAutosave() {
    const QString own = getAutosaveFileName();
    for (const QString& path : listAutosaveFiles(FAppDataPath)) {
        if (path == own || !QFileInfo::exists(path)) continue;
        // A file whose lock another running copy holds is that copy's own.
        std::unique_ptr<QLockFile> lock = tryLockAutosaveFile(path);
        if (!lock) continue;
        QString failure;
        // Read where it lies, under its own name and lock: until a newer
        // autosave of this drawing is on disk it is the only copy, and a crash
        // meanwhile must leave it for the next start to find. A file that is
        // no project (a torn write, another format) counts as unread: it may
        // be the only copy of the lost work.
        QStringList skipped;
        if (!readProjectInto(path, &failure, true, &skipped)) {
            // Kept aside under a dated name (the lock still keeps other copies
            // off it); start-up goes on from an empty document.
            const QString kept = keepUnrecoveredAutosave(path);
            lock.reset();
            showProjectError(FMultiLang->formatTranslation(
                FLangID, QStringLiteral("autosaveDataError"),
                {FMultiLang->formatTranslation(FLangID, QStringLiteral("AutosaveKeptAs"),
                                               {failure, QDir::toNativeSeparators(kept)})}));
            clearDocument();
            clearBackdrops();
            FFilename.clear();
            updateWindowCaption(QString());
            clearUndoList();
            continue;
        }
        // Records left out of it: its bytes are kept aside before it is replaced.
        FProtectedProjectFile.clear();
        if (!skipped.isEmpty())
            showProjectError(FMultiLang->formatTranslation(
                FLangID, QStringLiteral("autosaveDataError"),
                {FMultiLang->formatTranslation(FLangID, QStringLiteral("AutosavePartlyRecovered"),
                                               {listedParts(skipped), QDir::toNativeSeparators(keepCopyOfFile(path))})}));
        FRecoveredAutosave = path;
        FRecoveredAutosaveLock = std::move(lock);
        Expander1->setExpanded(!PathList->FMemo.isEmpty());
        FFilename.clear();
        updateWindowCaption(QString());
        setModified(true);
        return true;
    }
    return false;
}

bool TfrmKorv::openCommandLineProject() {
    if (FCommandLine.isEmpty()) return false;
    const QString first = FCommandLine.first();
    if (first.compare(QStringLiteral("--instance-id"), Qt::CaseInsensitive) == 0) return true;
    QString failure;
    if (!readProjectInto(first, &failure)) {
        // The window still comes up: with an empty document and the error
        // shown, and no autosave recovery in place of the file asked for.
        showProjectError(projectNotReadMessage(*FMultiLang, FLangID, first, failure));
        clearDocument();
        clearBackdrops();
        FFilename.clear();
        updateWindowCaption(QString());
        clearUndoList();
        saveUndoSnapshot(QStringLiteral("L14229"));
        setModified(false);
    }
    return true;
}

// --------------------------------------------------------------- demo projects

void TfrmKorv::unzipDemoProjects() {
    try {
        ::unzipDemoProjects(FAppDataPath);
    } catch (const std::exception& e) {
        // The demo command then reports the file as missing.
        lblStatus->setText(FMultiLang->formatTranslation(FLangID, QStringLiteral("statusDemoNotUnpacked"),
                                                         {QString::fromUtf8(e.what())}));
    }
}

void TfrmKorv::actOpenDemoProjectExecute() {
    const QString file = demoProjectFilePath(FAppDataPath, FLangID);
    if (!confirmSaveChanges()) return;
    if (!QFileInfo::exists(file)) unzipDemoProjects();
    setAllPalettesVisible();
    if (!QFileInfo::exists(file)) {
        showProjectError(
            FMultiLang->formatTranslation(FLangID, QStringLiteral("demoFileNotFound"), {QDir::toNativeSeparators(file)}));
        return;
    }
    chkHighlightActiveLayer->setChecked(true);
    if (!loadProject(file)) return;
    regularizeAllShapes();
    FShow_intersections = false;
    updateLintAnimTimer();
    setModified(false);
    repaintCanvas();
    pnlOpenDemoAtStartup->show();
    placeDemoPanel();
    Expander1->setExpanded(false);
}

void TfrmKorv::sbCloseDemoPanelClick() { pnlOpenDemoAtStartup->hide(); }
