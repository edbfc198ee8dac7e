// The main window's thread commands: "Change thread for stitching
// simulator..." with the thread picker and its live preview, the list of
// threads in use drawn over the canvas while the leather simulator is on, and
// the menu of a series' shops. The targets, backup and preview are
// uThreadChange's, the list's rows and drawing uThreadListOverlay's.
#include "mainwindow/fKV_CAD_Main.h"

#include "widgets/fPaintBox.h"
#include "stitching/UKorvel_threads.h"
#include "stitching/fThreadPicker.h"
#include "stitching/uThreadChange.h"
#include "stitching/uThreadListOverlay.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>
#include <QUrl>

namespace {

const QString kTagChangeThread = QStringLiteral("L61030");

TThreadPickerChoice choiceOf(const TThreadPickerForm& picker) {
    return {picker.SelectedCode(), picker.SelectedDiameter(), picker.SelectedCycleMm(), picker.SelectedLeatherMm(),
            picker.SelectedStartPhase()};
}

} // namespace

// ---- Changing the thread -------------------------------------------------------------------------

void TfrmKorv::setHideStrokeLinesChecked(bool aChecked) {
    if (!ui.FChkHideStrokes) return;
    if (ui.FChkHideStrokes->isChecked() == aChecked)
        updateHideStrokeLines();
    else
        ui.FChkHideStrokes->setChecked(aChecked);  // its change handler updates the lines
}

void TfrmKorv::actChangeThreadColorExecute() {
    if (!project.PathList || !interfaceSettings.FOptions) return;
    // 1. The canvas shows the leather simulator.
    if (ui.sbLeatherSimulator && !ui.sbLeatherSimulator->isChecked()) {
        ui.sbLeatherSimulator->setChecked(true);
        sbLeatherSimulatorClick();
    }
    // 2.-4.
    const std::vector<TKV_Path*> targets =
        collectThreadChangeTargets(*project.PathList, getSelectedShapes(true, false));
    if (targets.empty()) return;
    const TInitialThread initial = initialThreadChoice(targets, *interfaceSettings.FOptions);
    const TThreadChangeBackup backup = backupThreads(targets, *interfaceSettings.FOptions);
    const auto syncShowStitches = [this] {
        if (!ui.chkShowStitchPattern) return;
        // Only the box follows: the option is already set, and relinking here
        // would change holes the backup does not hold.
        const QSignalBlocker block(ui.chkShowStitchPattern);
        ui.chkShowStitchPattern->setChecked(interfaceSettings.FOptions->FShowStitchPattern);
    };

    // 5.-6.
    TThreadPickerForm picker(this, interfaceSettings.FMultiLang.get(), interfaceSettings.FLangID,
                             canvas.FHideStrokeLines);
    picker.FOnPreview = [this, &picker, &targets, &syncShowStitches] {
        applyThreadPreview(targets, choiceOf(picker), *interfaceSettings.FOptions);
        syncShowStitches();
        placeChangeThreadButton();
        repaintCanvas();
    };
    picker.FOnHideStrokeLines = [this](bool checked) { setHideStrokeLinesChecked(checked); };
    picker.FOnOpenUrl = [this](const QString& url) { openThreadSiteUrl(url); };
    picker.SetInitial(initial.Code, initial.Diameter, initial.CycleMm, initial.LeatherThicknessMm, initial.StartPhase);
    FThreadDialogOpen = true;
    repaintCanvas();
    const int result = FStitchingDialogs.ExecThreadPicker ? FStitchingDialogs.ExecThreadPicker(picker)
                                                          : int(QDialog::Rejected);

    // 7.-8.
    const bool accepted = result == QDialog::Accepted;
    if (accepted) {
        acceptThreadChoice(choiceOf(picker), *interfaceSettings.FOptions);
    } else {
        restoreThreads(targets, backup, *interfaceSettings.FOptions);
        syncShowStitches();
        repaintCanvas();
    }
    FThreadDialogOpen = false;
    placeChangeThreadButton();
    repaintCanvas();
    // 9. The holes' threads are the document's; the simulator settings are options.
    if (accepted && threadsChanged(targets, backup)) saveUndoSnapshot(kTagChangeThread);
}

// ---- Thread list --------------------------------------------------------------------------------------

void TfrmKorv::drawThreadListOverlay(QPainter& aCanvas) {
    paintCache.FThreadListRows.clear();
    paintCache.FThreadListKeys.clear();
    if (!project.PathList || !interfaceSettings.FOptions) return;
    const std::vector<TThreadListEntry> entries = collectThreadListEntries(
        *project.PathList, interfaceSettings.FOptions->FLastThreadCode, interfaceSettings.FOptions->FThreadDiameterMm);
    if (entries.empty()) return;
    std::vector<TThreadListRow> rows;
    rows.reserve(entries.size());
    for (const TThreadListEntry& e : entries) {
        rows.push_back(threadListRow(e, interfaceSettings.FLangID));
        paintCache.FThreadListKeys.push_back(rows.back().Key);
    }
    paintCache.FThreadListRows = drawThreadList(aCanvas, rows, paintCache.FPaintState.CanvasHeight,
                                                canvas.FIsBlackBackgroundMode, paintCache.FThreadListHover);
}

bool TfrmKorv::getThreadListKeyAt(QString& aKey, float aX, float aY) const {
    aKey.clear();
    const int row = threadListRowAt(paintCache.FThreadListRows, paintCache.FThreadListKeys, aX, aY, false);
    if (row < 0) return false;
    if (row < int(paintCache.FThreadListKeys.size())) aKey = paintCache.FThreadListKeys[std::size_t(row)];
    return true;
}

void TfrmKorv::updateThreadListHover(float aX, float aY) {
    const int row = threadListRowAt(paintCache.FThreadListRows, paintCache.FThreadListKeys, aX, aY, true);
    if (row == paintCache.FThreadListHover) return;
    paintCache.FThreadListHover = row;
    if (ui.pbox) {
        if (row >= 0)
            ui.pbox->setCursor(Qt::PointingHandCursor);
        else
            ui.pbox->unsetCursor();
    }
    repaintCanvas();
}

void TfrmKorv::showThreadSiteMenu(const QString& aKey) {
    if (aKey.isEmpty()) return;
    const int index = findThreadSeriesIndex(aKey);
    if (index < 0) return;
    const TThreadSeriesInfo series = getThreadSeries(index);
    if (series.Sites.empty()) return;
    delete ui.FThreadSiteMenu;
    ui.FThreadSiteMenu = new QMenu(this);
    ui.FThreadSiteMenu->setObjectName(QStringLiteral("FThreadSiteMenu"));
    paintCache.FThreadSiteURLs.clear();
    for (std::size_t i = 0; i < series.Sites.size(); ++i) {
        paintCache.FThreadSiteURLs.push_back(series.Sites[i].URL);
        QAction* item = ui.FThreadSiteMenu->addAction(getThreadSiteLabel(series.Sites[i], interfaceSettings.FLangID));
        item->setData(int(i));
        // A shop without a web address of ours shows, but opens nothing.
        item->setEnabled(isThreadSiteUrlOpenable(series.Sites[i].URL));
        connect(item, &QAction::triggered, this, [this, item] { threadSiteMenuItemClick(item); });
    }
    if (FStitchingDialogs.PopupMenu) FStitchingDialogs.PopupMenu(*ui.FThreadSiteMenu);
}

void TfrmKorv::threadSiteMenuItemClick(QAction* aSender) {
    if (!aSender) return;
    bool ok = false;
    const int index = aSender->data().toInt(&ok);
    if (!ok || index < 0 || index >= int(paintCache.FThreadSiteURLs.size())) return;
    openThreadSiteUrl(paintCache.FThreadSiteURLs[std::size_t(index)]);
}

// Opens a shop page in the browser (FServiceHooks.OpenUrl) when it is an
// http or https address with a host.
bool TfrmKorv::openThreadSiteUrl(const QString& aUrl) {
    // The address goes to the browser as one argument, and only when it is a web page.
    if (!isThreadSiteUrlOpenable(aUrl) || !services.FServiceHooks.OpenUrl) return false;
    return services.FServiceHooks.OpenUrl(QUrl(aUrl, QUrl::StrictMode));
}
