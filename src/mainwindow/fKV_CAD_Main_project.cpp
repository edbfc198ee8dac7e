// The main window's project commands (New, Load, Save, Save As and the save
// question), the project memo, the autosave timer and its recovery at start,
// the project named on the command line, and the demo projects. The file
// format, the autosave rules and the demo archive are pure code (uProjectFile,
// uAutosave, uDemoProjects); these methods gather the window's state, call
// them and apply the result.
#include "editing/uCanvasToolState.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "canvas/uCanvasRulers.h"
#include "stitching/uStitchToolState.h"

#include "geometry/uDrawingRepairs.h"
#include "geometry/uIntersectionGrowth.h"
#include "io/uAutosave.h"
#include "io/uDemoProjects.h"
#include "io/uProjectFile.h"
#include "widgets/fExpander.h"
#include "widgets/fFormParts.h"
#include "settings/uUserFileProblems.h"
#include "platform/SafeFileWrite.h"
#include "platform/StartupHeap.h"
#include "platform/ZipBase64.h"
#include "texts/uPluralForms.h"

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
        if (watched == FWindow->ui.memoProject) {
            switch (event->type()) {
            case QEvent::FocusIn: FWindow->memoProjectEnter(); break;
            case QEvent::FocusOut: FWindow->memoProjectExit(); break;
            case QEvent::Leave: FWindow->memoProjectMouseLeave(); break;
            default: break;
            }
        } else if (watched == FWindow->ui.pbox && event->type() == QEvent::Resize) {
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
    if (!session.FClock) session.FClock = [] { return dateTimeNow(); };
    FProjectDialogs.AskSaveChanges = [this](const QString& question) {
        switch (QMessageBox::warning(this, productCaption(), question,
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
        case QMessageBox::Yes: return TSaveAnswer::Yes;
        case QMessageBox::No: return TSaveAnswer::No;
        default: return TSaveAnswer::Cancel;
        }
    };
    FProjectDialogs.AskSaveFileName = [this](const QString& suggested) {
        QFileDialog dialog(this, interfaceSettings.text(QStringLiteral("sdSaveAs")), fileDialogPath(suggested),
                           QStringLiteral("Korvel (*.kvc)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("kvc"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return rememberFileDialogChoice(dialog.selectedFiles().first());
    };
    FProjectDialogs.AskOpenFileName = [this](const QString& startFolder) {
        return rememberFileDialogChoice(QFileDialog::getOpenFileName(
            this, interfaceSettings.text(QStringLiteral("odOpenProject")), fileDialogPath(startFolder),
            QStringLiteral("Korvel (*.kvc)")));
    };
    FProjectDialogs.ShowError = [this](const QString& text) {
        QMessageBox::critical(this, productCaption(), text, QMessageBox::Ok);
    };

    // The timer ticks from the moment the window exists; FormCreate starts it.
    ui.TimerAutoSave = new QTimer(this);
    ui.TimerAutoSave->setObjectName(QStringLiteral("TimerAutoSave"));
    ui.TimerAutoSave->setInterval(1000);
    connect(ui.TimerAutoSave, &QTimer::timeout, this, [this] { TimerAutoSaveTimer(); });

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

    ui.memoProject->setEnabled(true);
    connect(ui.memoProject, &QPlainTextEdit::textChanged, this, [this] { memoProjectChangeTracking(); });

    // The demo panel: the check box shows and sets the option, "X" closes it;
    // it sits at the canvas's top right, a little transparent.
    ui.sbCloseDemoPanel = new QToolButton(ui.pnlOpenDemoAtStartup);
    ui.sbCloseDemoPanel->setObjectName(QStringLiteral("sbCloseDemoPanel"));
    ui.sbCloseDemoPanel->setText(QStringLiteral("X"));
    ui.sbCloseDemoPanel->setAutoRaise(true);
    if (auto* row = qobject_cast<QHBoxLayout*>(ui.pnlOpenDemoAtStartup->layout())) row->addWidget(ui.sbCloseDemoPanel);
    connect(ui.sbCloseDemoPanel, &QToolButton::clicked, this, [this] { sbCloseDemoPanelClick(); });
    connect(ui.chkOpenDemoAtStartup, &QCheckBox::toggled, this,
            [this](bool on) { interfaceSettings.FOptions->FLoadDemoProjectAtStartup = on; });
    auto* opacity = new QGraphicsOpacityEffect(ui.pnlOpenDemoAtStartup);
    opacity->setOpacity(0.7);
    ui.pnlOpenDemoAtStartup->setGraphicsEffect(opacity);

    auto* events = new TProjectEvents(this);
    events->FPlaceDemoPanel = [this] { placeDemoPanel(); };
    ui.memoProject->installEventFilter(events);
    ui.pbox->installEventFilter(events);
    ui.FProjectEvents = events;
    placeDemoPanel();

    // This copy's autosave file, locked for its whole life so that another copy
    // never takes it for the leftover of a crash.
    TAutosaveClaim claim = claimAutosaveName(dataFolders.FAppDataPath, session.FRandomStr, drawAutosaveNumber);
    session.FRandomStr = claim.RandomStr;
    FAutosaveLock = std::move(claim.Lock);
    removeStaleAutosaveLocks(dataFolders.FAppDataPath);
}

void TfrmKorv::placeDemoPanel() {
    if (!ui.pnlOpenDemoAtStartup || !ui.pbox) return;
    const int margin = 8;
    // A canvas narrower than the panel (a small screen with the pages at the
    // right shown) gets the caption in two lines, not cut by the canvas's edge.
    if (ui.chkOpenDemoAtStartup) {
        unwrapCaption(ui.chkOpenDemoAtStartup);
        const int caption = captionWidth(ui.chkOpenDemoAtStartup);
        const int chrome = ui.pnlOpenDemoAtStartup->sizeHint().width() - caption;
        const int room = ui.pbox->width() - 2 * margin - chrome;
        if (caption > room && room > 0) wrapCaption(ui.chkOpenDemoAtStartup, room, 2);
    }
    ui.pnlOpenDemoAtStartup->adjustSize();
    // Below the scale bar, which shares the corner.
    ui.pnlOpenDemoAtStartup->move(std::max(0, ui.pbox->width() - ui.pnlOpenDemoAtStartup->width() - margin),
                               kScaleBarBottom + 5);
    ui.pnlOpenDemoAtStartup->raise();
}

// FClock's time, or the system's.
TDateTime TfrmKorv::currentTime() const { return session.FClock ? session.FClock() : dateTimeNow(); }

void TfrmKorv::showProjectError(const QString& aText) {
    // While the window is being built there is nothing to show a dialog over;
    // the message waits until the window runs.
    if (!FCreated) {
        session.FPendingStartupErrors << aText;
        return;
    }
    if (FProjectDialogs.ShowError) FProjectDialogs.ShowError(aText);
}

void TfrmKorv::showMemoText(const QString& aText) {
    // Putting the document's own memo into the box is no edit.
    const QSignalBlocker quiet(ui.memoProject);
    ui.memoProject->setPlainText(aText);
}

void TfrmKorv::setAllPalettesVisible() {
    for (std::size_t i = 0; i < newShapeStyle.FPalletList.size(); ++i) {
        newShapeStyle.FPalletList[i]->FIsVisible = true;
        newShapeStyle.FPalletList[i]->FIsSelected = i == 0;
    }
    if (!newShapeStyle.FPalletList.empty()) newShapeStyle.FSelectedPalette = newShapeStyle.FPalletList.front().get();
}

// --------------------------------------------------------- changed flag and memo

void TfrmKorv::setModified(bool aChanged) {
    if (!project.PathList) return;
    project.PathList->FIsChanged = aChanged;
    if (aChanged)
        project.PathList->FLastChangeTime = currentTime();
    else
        session.FDuplicatesRemovedOnLoad = 0;
}

void TfrmKorv::memoProjectChangeTracking() {
    if (!project.PathList || project.PathList->FIsChanged) return;
    if (ui.memoProject->toPlainText() != project.PathList->FMemo) setModified(true);
}

void TfrmKorv::memoProjectExit() {
    if (!project.PathList) return;
    const QString text = ui.memoProject->toPlainText();
    if (text != project.PathList->FMemo) {
        project.PathList->FMemo = text;
        setModified(true);
    }
    // The keyboard goes back to ASCII input with the keyboard services.
}

void TfrmKorv::memoProjectMouseLeave() {
    if (!project.PathList || !ui.memoProject->hasFocus()) return;
    const QString text = ui.memoProject->toPlainText();
    if (text != project.PathList->FMemo) {
        project.PathList->FMemo = text;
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
    letGoOfShapes(project.PathList->shapes());
    editing.FFirstSelection = nullptr;
    stitchTool.FSelectNextStitchingHoleMode = false;
    // The next document reuses ids: no stitch may go on from this one's holes.
    resetStitchTool();
    stitchTool.FStitchLinks = {};
    clearProjectDocument(*project.PathList, *project.FIntersections);
    drawingClicks.Clicked_Points.clear();
    // Group boxes are cached by id, and the next document reuses ids.
    clearGroups();
    editing.FGroupBoundary.clear();
    // The list shows the default layer of the emptied document.
    refreshLayerList();
}

// ------------------------------------------------------------------- writing

bool TfrmKorv::writeProjectFile(QString* aError) {
    // A memo still being typed is saved too.
    const QString memo = ui.memoProject->toPlainText();
    if (memo != project.PathList->FMemo) project.PathList->FMemo = memo;
    const TProjectSaveResult r =
        saveProjectFile(project.FFilename, *project.PathList, project.FBackdrops, project.FKeptBackdropRecords);
    // The text of a large drawing is made on several threads, whose arenas
    // would keep what it took (80 MiB for the dense drawing's autosave).
    releaseFreeHeap();
    if (!r.Saved) {
        if (aError)
            *aError = interfaceSettings.format(QStringLiteral("ProjectNotSaved"),
                                                    {QDir::toNativeSeparators(project.FFilename), r.ErrorText});
        return false;
    }
    updateWindowCaption(project.FFilename);
    setModified(false);
    ui.lblStatus->setText(
        interfaceSettings.format(QStringLiteral("statusSaved"), {QFileInfo(project.FFilename).fileName()}));
    project.PathList->FLastSavedTime = currentTime();
    // The next tick comes one full interval after the save (a stopped timer stays stopped).
    if (ui.TimerAutoSave->isActive()) ui.TimerAutoSave->start();
    return true;
}

bool TfrmKorv::saveProjectToFile() {
    // A file read only in part is written over only when the user names it again.
    if (project.FFilename.isEmpty() || project.FFilename == project.FProtectedProjectFile) return saveProjectAs();
    QString error;
    if (writeProjectFile(&error)) return true;
    showProjectError(error);
    return false;
}

bool TfrmKorv::saveProjectAs() {
    QString suggested;
    if (!project.FFilename.isEmpty()) {
        const QFileInfo current(project.FFilename);
        suggested = current.dir().filePath(current.completeBaseName());
    }
    const QString chosen = FProjectDialogs.AskSaveFileName ? FProjectDialogs.AskSaveFileName(suggested) : QString();
    if (chosen.isEmpty()) return false;
    const QString previous = project.FFilename;
    const QString protectedFile = std::exchange(project.FProtectedProjectFile, QString());
    project.FFilename = withProjectExtension(chosen);
    // The user's word: the name chosen here, over an existing file only after the dialog asked.
    if (saveProjectToFile()) return true;
    // A write that failed leaves the document under its old name.
    project.FFilename = previous;
    project.FProtectedProjectFile = protectedFile;
    return false;
}

void TfrmKorv::actSaveProjectExecute() {
    if (saveProjectToFile()) deleteAutosaveFile();
}

void TfrmKorv::actSaveProjectAsExecute() {
    if (saveProjectAs()) deleteAutosaveFile();
}

bool TfrmKorv::confirmSaveChanges() {
    if (!project.PathList || !project.PathList->FIsChanged) return true;
    const QString question = interfaceSettings.text(QStringLiteral("SaveProject?"));
    const TSaveAnswer answer = FProjectDialogs.AskSaveChanges ? FProjectDialogs.AskSaveChanges(question)
                                                              : TSaveAnswer::Cancel;
    if (answer == TSaveAnswer::Cancel) return false;
    const bool result = answer == TSaveAnswer::Yes ? saveProjectToFile() : true;
    if (result) deleteAutosaveFile();
    return result;
}

// ------------------------------------------------------------------- reading

// A file that is no project, with aNotAProjectFails: the message is then not shown, and nothing after the read runs.
// Reads a project into the window; false with the message in aFailure when the read failed (and, with
// aNotAProjectFails, when the file is no project). Records left out are named in a message, or, with
// aSkipped, handed to the caller there.
bool TfrmKorv::readProjectInto(const QString& aFileName, QString* aFailure, bool aNotAProjectFails,
                               QStringList* aSkipped) {
    ui.sbSelect->setChecked(true);
    showMemoText(QString());
    clearDocument();
    clearBackdrops();
    resetBackdropDisplay();
    // The emptied canvas shows before the read.
    repaintCanvas();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    TBusyCursor busy;

    TProjectReadContext context;
    context.CurrentColor = newShapeStyle.FCurrentColor;
    context.CurrentThickness = newShapeStyle.FCurrentThickness;
    context.CurrentDash = newShapeStyle.FCurrentDash;
    context.Pallets = &newShapeStyle.FPalletList;
    context.PrickingIronGroups = &project.FPrickingIronGroups;
    // The shapes read are no shapes being dragged: they get their records now.
    context.FirstBackdropTopLeft = TPointF(-canvas.FOffset.X / canvas.FScale.X, -canvas.FOffset.Y / canvas.FScale.Y);
    context.OpenPdfBackdrop = [this](const QString& pdfFileName, const TBackdropList& existing) {
        return makeBackdropsFromPdf(pdfFileName, ::getRightmostBackdropEdge(existing));
    };
    context.Prefetch = session.FCommandLinePrefetch.get();
    TProjectReadResult r = readProjectFile(aFileName, *project.PathList, *project.FIntersections, context);

    // Only a file read as a project names the document; anything else leaves
    // it untitled, so that no save or autosave writes over that file.
    project.FFilename = r.FileName;
    updateWindowCaption(project.FFilename);
    auto takeBackdrops = [&] {
        for (auto& b : r.Backdrops) appendBackdrop(std::move(b));
        r.Backdrops.clear();
        // Records that gave no trace image go back into the file at the next save.
        project.FKeptBackdropRecords = std::move(r.UnreadBackdropRecords);
    };
    // New shapes go to the first layer, as the rebuilt layer list selects it.
    if (!project.PathList->Layers().empty()) editing.FActiveLayer = project.PathList->Layers().front();
    const bool notAProject = r.Status == TProjectReadStatus::NotAProject;
    if (r.Status == TProjectReadStatus::Failed || (notAProject && aNotAProjectFails)) {
        takeBackdrops();
        refreshLayerList();
        repaintCanvas();
        updateSelectionInfo();
        if (aFailure)
            *aFailure = notAProject ? interfaceSettings.text(QStringLiteral("NotKVCFile")) +
                                          QStringLiteral(" (") + r.ErrorText + QLatin1Char(')')
                                    : r.ErrorText;
        return false;
    }
    if (notAProject)
        showProjectError(interfaceSettings.text(QStringLiteral("NotKVCFile")) + QLatin1Char('\n') +
                         QDir::toNativeSeparators(aFileName) + QLatin1Char('\n') + r.ErrorText);

    showMemoText(project.PathList->FMemo);
    takeBackdrops();
    for (const TProjectMessage& m : r.Messages)
        showProjectError((m.Key.isEmpty() ? QString() : interfaceSettings.text(m.Key)) + m.Text);
    // Numbers out of range or repeated were given new ones: said once.
    if (r.ShapeIdsTooLarge + r.LayersRenumbered + r.GroupsRenumbered + r.MandalasRenumbered > 0)
        showProjectError(formatCounts(*interfaceSettings.FMultiLang, interfaceSettings.FLangID,
                                      QStringLiteral("ProjectIdsRenumbered"),
                                      {{QStringLiteral("ProjectIdsRenumbered_shapes"), r.ShapeIdsTooLarge},
                                       {QStringLiteral("ProjectIdsRenumbered_layers"), r.LayersRenumbered},
                                       {QStringLiteral("ProjectIdsRenumbered_groups"),
                                        r.GroupsRenumbered + r.MandalasRenumbered}}));
    // Texts past what one opening outlines keep their text without letters: said once.
    if (r.TextOutlinesLeftOut > 0)
        showProjectError(formatPlural(*interfaceSettings.FMultiLang, interfaceSettings.FLangID,
                                      QStringLiteral("TextOutlinesLeftOut"), r.TextOutlinesLeftOut,
                                      {r.TextOutlinesLeftOut}));
    // Records left out: named in one message, and the file is not written
    // over without the user's word.
    project.FProtectedProjectFile.clear();
    if (aSkipped) *aSkipped = r.SkippedRecords;
    if (!r.SkippedRecords.isEmpty()) {
        project.FProtectedProjectFile = project.FFilename;
        if (!aSkipped)
            showProjectError(formatPlural(*interfaceSettings.FMultiLang, interfaceSettings.FLangID,
                                          QStringLiteral("ProjectRecordsSkipped"), r.SkippedRecords.size(),
                                          {int(r.SkippedRecords.size()), QDir::toNativeSeparators(aFileName),
                                           listedParts(r.SkippedRecords)}));
    }
    actResetViewExecute();
    drawingClicks.FIsRotationCenterSpecified = false;
    drawingClicks.FIsSnapPointManuallySet = false;
    canvas.FIsPrintAreaAvailable = false;
    clearUndoList();
    repaintCanvas();
    refreshLayerList();
    saveUndoSnapshot(QStringLiteral("L37100"));
    setModified(false);
    zeroProjectTimes(*project.PathList);
    if (deleteDuplicateShapes(true) > 0) session.FDuplicatesRemovedOnLoad = deleteDuplicateShapes(false);
    if (r.CrossingsRefusal.Refused) {
        // Copies heaped on one another are gone now: what is left may well fit.
        TIntersectionRefusal refusal = r.CrossingsRefusal;
        if (session.FDuplicatesRemovedOnLoad > 0) {
            refusal = recalcDocumentIntersections(*project.PathList, *project.FIntersections);
            // The drawing as opened, copies gone and crossings found, is where undo starts.
            if (!refusal.Refused) {
                clearUndoList();
                saveUndoSnapshot(QStringLiteral("L37100"));
            }
        }
        if (refusal.Refused) showProjectError(intersectionRefusalText(refusal));
    }
    TIntersectionUpkeepState upkeep;
    upkeep.IsShapeDragging = dragging.FIsShapeDragging;
    upkeep.Deferred = &dragging.FDeferredUpkeep;
    rebuildStaleBezierPaths(*project.PathList, *project.FIntersections, upkeep);
    refreshLintWarnings();
    repaintCanvas();
    updateSelectionInfo();
    // What the reading threads freed goes back to the system once the first
    // frames are out (a large drawing leaves tens of megabytes in their arenas).
    QTimer::singleShot(1000, this, [] { releaseFreeHeap(); });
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
    showProjectError(
        projectNotReadMessage(*interfaceSettings.FMultiLang, interfaceSettings.FLangID, aFileName, failure));
    return false;
}

// ------------------------------------------------------------------ commands

void TfrmKorv::actNewProjectExecute() {
    // A text still being typed counts as a change to be saved.
    finishTextEditing();
    if (!confirmSaveChanges()) return;
    showMemoText(QString());
    cancelTextEditing(false);
    ui.pnlOpenDemoAtStartup->hide();
    ui.sbSelect->setChecked(true);
    clearUndoList();
    deselectAllShapes();
    clearDocument();
    clearBackdrops();
    resetBackdropDisplay();
    canvas.FIsPrintAreaAvailable = false;
    drawingClicks.FIsRotationCenterSpecified = false;
    drawingClicks.FIsSnapPointManuallySet = false;
    project.FFilename.clear();
    project.FProtectedProjectFile.clear();
    setAllPalettesVisible();
    updateWindowCaption(QString());
    editing.FActiveLayer = 0;
    refreshLayerList();
    saveUndoSnapshot(QStringLiteral("L5494"));
    setModified(false);
    actResetViewExecute();
    ui.chkHighlightActiveLayer->setChecked(false);
    ui.Expander1->setExpanded(false);
    repaintCanvas();
}

void TfrmKorv::actLoadProjectExecute() {
    finishTextEditing();
    if (!confirmSaveChanges()) return;
    const QString startFolder = project.FFilename.isEmpty() ? QString() : QFileInfo(project.FFilename).absolutePath();
    const QString file = FProjectDialogs.AskOpenFileName ? FProjectDialogs.AskOpenFileName(startFolder) : QString();
    if (file.isEmpty()) return;
    cancelTextEditing(false);
    ui.pnlOpenDemoAtStartup->hide();
    ui.chkHighlightActiveLayer->setChecked(false);
    project.PathList->clearPrintPagesInfo();
    setAllPalettesVisible();
    loadProject(file);
    ui.Expander1->setExpanded(!project.PathList->FMemo.isEmpty());
}

// ------------------------------------------------------------------ autosave

QString TfrmKorv::getAutosaveFileName() const { return autosaveFilePath(dataFolders.FAppDataPath, session.FRandomStr); }

void TfrmKorv::deleteAutosaveFile() {
    const QString path = getAutosaveFileName();
    if (QFileInfo::exists(path)) QFile::remove(path);
    // Saved or discarded by the user: the recovered copy has done its work too.
    releaseRecoveredAutosave();
}

// The recovered file is replaced: deleted, its lock released.
void TfrmKorv::releaseRecoveredAutosave() {
    if (FRecoveredAutosave.isEmpty()) return;
    QFile::remove(FRecoveredAutosave);
    FRecoveredAutosave.clear();
    FRecoveredAutosaveLock.reset();
}

void TfrmKorv::TimerAutoSaveTimer() {
    saveUserFilesWhenChanged();
    if (!project.PathList || !isAutosaveDue(*project.PathList, currentTime())) return;
    const QString remembered = project.FFilename;
    const bool toAutosaveFile = !interfaceSettings.FOptions->FUseAutoSave || project.FFilename.isEmpty() ||
                                project.FFilename == project.FProtectedProjectFile;
    if (toAutosaveFile) project.FFilename = getAutosaveFileName();
    QString error;
    const bool saved = writeProjectFile(&error);
    if (toAutosaveFile) project.FFilename = remembered;
    bool keptInAutosaveFile = saved && toAutosaveFile;
    QString fellBackTo;
    if (!saved && !toAutosaveFile) {
        // The project's folder refuses it: the drawing goes to this copy's
        // autosave file in the data folder, which the next start recovers.
        project.FFilename = getAutosaveFileName();
        QString fallbackError;
        if (writeProjectFile(&fallbackError)) {
            keptInAutosaveFile = true;
            fellBackTo = QDir::toNativeSeparators(project.FFilename);
        }
        project.FFilename = remembered;
    }
    // The recovered drawing is on disk again, newer: its old copy can go.
    if (keptInAutosaveFile) releaseRecoveredAutosave();
    // An autosave never makes the document count as saved: the user is still asked.
    project.PathList->FIsChanged = true;
    updateWindowCaption(project.FFilename);
    // The timer retries every second while the write fails; a dialog each
    // second would lock the user out, so the status line tells it.
    if (!saved && !fellBackTo.isEmpty())
        ui.lblStatus->setText(interfaceSettings.format(QStringLiteral("statusAutosaveFellBack"), {error, fellBackTo}));
    else if (!saved)
        ui.lblStatus->setText(interfaceSettings.format(QStringLiteral("statusAutosaveFailed"), {error}));
}

bool TfrmKorv::restoreAutosave() {
    const QString own = getAutosaveFileName();
    for (const QString& path : listAutosaveFiles(dataFolders.FAppDataPath)) {
        if (path == own || !QFileInfo::exists(path)) continue;
        // A file whose lock another running copy holds is that copy's own.
        std::unique_ptr<TLockFile> lock = tryLockAutosaveFile(path);
        if (!lock) continue;
        QString failure;
        // Read where it lies, under its own name and lock: until a newer
        // autosave of this drawing is on disk it is the only copy, and a crash
        // meanwhile must leave it for the next start to find. A file that is
        // no project (a torn write, another format) counts as unread: it may
        // be the only copy of the lost work.
        QStringList skipped;
        bool read = readProjectInto(path, &failure, true, &skipped);
        // A damaged file of which no shape could be read holds no drawing to
        // recover: it is kept aside like one that did not load, and the next is tried.
        if (read && !skipped.isEmpty() && project.PathList->count() == 0) {
            read = false;
            failure = QStringLiteral("no shape of it could be read (%1)").arg(listedParts(skipped));
        }
        if (!read) {
            // Kept aside under a dated name (the lock still keeps other copies
            // off it); start-up goes on from an empty document.
            const QString kept = keepUnrecoveredAutosave(path);
            lock.reset();
            showProjectError(interfaceSettings.format(QStringLiteral("autosaveDataError"),
                {interfaceSettings.format(QStringLiteral("AutosaveKeptAs"),
                                               {failure, QDir::toNativeSeparators(kept)})}));
            clearDocument();
            clearBackdrops();
            project.FFilename.clear();
            updateWindowCaption(QString());
            clearUndoList();
            continue;
        }
        // Records left out of it: its bytes are kept aside before it is replaced.
        project.FProtectedProjectFile.clear();
        if (!skipped.isEmpty())
            showProjectError(interfaceSettings.format(QStringLiteral("autosaveDataError"),
                {interfaceSettings.format(QStringLiteral("AutosavePartlyRecovered"),
                                               {listedParts(skipped), QDir::toNativeSeparators(keepCopyOfFile(path))})}));
        FRecoveredAutosave = path;
        FRecoveredAutosaveLock = std::move(lock);
        ui.Expander1->setExpanded(!project.PathList->FMemo.isEmpty());
        project.FFilename.clear();
        updateWindowCaption(QString());
        setModified(true);
        return true;
    }
    return false;
}

QString TfrmKorv::commandLineProjectFile() const {
    if (session.FCommandLine.isEmpty()) return QString();
    const QString first = session.FCommandLine.first();
    if (first.compare(QStringLiteral("--instance-id"), Qt::CaseInsensitive) == 0) return QString();
    return first;
}

bool TfrmKorv::openCommandLineProject() {
    if (session.FCommandLine.isEmpty()) return false;
    const QString first = session.FCommandLine.first();
    // "--instance-id" starts a second window, with no file.
    if (first != commandLineProjectFile()) return true;
    QString failure;
    const bool read = readProjectInto(first, &failure);
    session.FCommandLinePrefetch.reset();
    if (!read) {
        // The window still comes up: with an empty document and the error
        // shown, and no autosave recovery in place of the file asked for.
        showProjectError(
            projectNotReadMessage(*interfaceSettings.FMultiLang, interfaceSettings.FLangID, first, failure));
        clearDocument();
        clearBackdrops();
        project.FFilename.clear();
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
        ::unzipDemoProjects(dataFolders.FAppDataPath);
    } catch (const std::exception& e) {
        // The demo command then reports the file as missing.
        ui.lblStatus->setText(interfaceSettings.format(QStringLiteral("statusDemoNotUnpacked"),
                                                         {QString::fromUtf8(e.what())}));
    }
}

void TfrmKorv::actOpenDemoProjectExecute() {
    const QString file = demoProjectFilePath(dataFolders.FAppDataPath, interfaceSettings.FLangID);
    if (!confirmSaveChanges()) return;
    if (!QFileInfo::exists(file)) unzipDemoProjects();
    setAllPalettesVisible();
    if (!QFileInfo::exists(file)) {
        showProjectError(
            interfaceSettings.format(QStringLiteral("demoFileNotFound"), {QDir::toNativeSeparators(file)}));
        return;
    }
    ui.chkHighlightActiveLayer->setChecked(true);
    if (!loadProject(file)) return;
    regularizeAllShapes();
    canvas.FShow_intersections = false;
    updateLintAnimTimer();
    setModified(false);
    repaintCanvas();
    ui.pnlOpenDemoAtStartup->show();
    placeDemoPanel();
    ui.Expander1->setExpanded(false);
}

void TfrmKorv::sbCloseDemoPanelClick() { ui.pnlOpenDemoAtStartup->hide(); }
