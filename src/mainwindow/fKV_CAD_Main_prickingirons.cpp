// The main window's side of the pricking irons: the iron stitching starts
// with, writing the toolbox file at close, the iron tree of the side panel
// (a click on a blade count makes that iron and count the current ones), the
// reverse switch, and the toolbox dialog with what follows its closing.
// Loading and merging the built-in sets run in FormCreate through
// uPrickingIronGroups.
#include "mainwindow/fKV_CAD_Main.h"

#include "widgets/fNumberBox.h"
#include "mainwindow/uInterfaceLanguage.h"
#include "stitching/fChangePrickingIron.h"
#include "stitching/uStitchToolState.h"

#include <QCheckBox>
#include <QTreeWidget>

namespace {

const QString kTagToolboxHoles = QStringLiteral("L61110");

// The tree items carry their group and blade count (0 on the group's own item).
constexpr int kGroupRole = Qt::UserRole;
constexpr int kCountRole = Qt::UserRole + 1;

TPrickingIronGroup* groupOfItem(const QTreeWidgetItem* item) {
    return item ? static_cast<TPrickingIronGroup*>(item->data(0, kGroupRole).value<void*>()) : nullptr;
}

int countOfItem(const QTreeWidgetItem* item) { return item ? item->data(0, kCountRole).toInt() : 0; }

QString countItemText(const TPrickingIron& iron, int count) {
    return iron.FName + QLatin1Char('(') + QString::number(count) + QLatin1Char(')');
}

// The first child of the item that stands for this group and count.
QTreeWidgetItem* findTreeChildItem(QTreeWidgetItem* item, const TPrickingIronGroup* group, int count) {
    if (!item) return nullptr;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (groupOfItem(child) == group && countOfItem(child) == count) return child;
    }
    return nullptr;
}

} // namespace

void TfrmKorv::selectDefaultPrickingIron() {
    const TPrickingIronSelection selection = ::selectDefaultPrickingIron(project.FPrickingIronGroups);
    if (!selection.Iron) return;
    session.FSelectedPrickingIron = selection.Iron;
    FSelectedNumOfBlades = selection.NumOfBlades;
    // At start-up every number box still works in millimetres.
    ui.nbFixedPitchLen1->setValue(selection.Iron->FPitch);
    if (!ui.tvPrickingIrons) return;
    for (int i = 0; i < ui.tvPrickingIrons->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = ui.tvPrickingIrons->topLevelItem(i);
        if (QTreeWidgetItem* child = findTreeChildItem(top, selection.Group, selection.NumOfBlades)) {
            top->setExpanded(true);
            ui.tvPrickingIrons->setCurrentItem(child);
        }
    }
}

// Start-up: the irons file, else the built-in sets (true when they were
// just installed); an unreadable file is moved aside and named in one message.
bool TfrmKorv::loadPrickingIronGroupsAtStart() {
    const QString path = prickingIronsFilePath(dataFolders.FAppDataPath);
    TPrickingIronsFileRead read;
    const bool builtInsInstalled = loadOrInstallPrickingIronGroups(
        path, project.FPrickingIronGroups, interfaceSettings.FLangID, &project.FPrickingIronsFile, &read);
    if (!read.Unreadable.isEmpty()) {
        // Moved aside before anything could be written over it.
        const TUserFileReport report = reportUnreadableFile(path, read.Unreadable);
        project.FPrickingIronsFile.Writable = !report.LeftInPlace;
        reportUserFileProblem(report);
    } else {
        reportUserFileProblem(reportPartlyReadFile(path, read.Skipped));
    }
    return builtInsInstalled;
}

// Writes what this copy changed in the irons into the irons file as it is
// now; false (and the reason in errorText) when it could not be written.
bool TfrmKorv::savePrickingIronGroups(QString* errorText) {
    TUserFileReport unreadable;
    const bool saved =
        saveSharedPrickingIronGroups(prickingIronsFilePath(dataFolders.FAppDataPath), project.FPrickingIronGroups,
                                     project.FPrickingIronsFile, errorText, &unreadable);
    reportUserFileProblem(unreadable);
    return saved;
}

// ---- The tree -------------------------------------------------------------------------------------------

void TfrmKorv::fillPrickingIronTree(QTreeWidget* aTree) {
    if (!aTree) return;
    const QSignalBlocker block(aTree);
    aTree->clear();
    for (const auto& g : project.FPrickingIronGroups) {
        auto* top = new QTreeWidgetItem(aTree, QStringList{g->FPrickingIron->FName});
        top->setData(0, kGroupRole, QVariant::fromValue(static_cast<void*>(g.get())));
        top->setData(0, kCountRole, 0);
        for (int n : g->FAvailableBlades) {
            auto* child = new QTreeWidgetItem(top, QStringList{countItemText(*g->FPrickingIron, n)});
            child->setData(0, kGroupRole, QVariant::fromValue(static_cast<void*>(g.get())));
            child->setData(0, kCountRole, n);
        }
    }
}

void TfrmKorv::ClickedPrickingIron(QTreeWidgetItem* aItem) {
    TPrickingIronGroup* group = groupOfItem(aItem);
    if (!group) return;
    const int count = countOfItem(aItem);
    if (count > 0) {
        session.FSelectedPrickingIron = group->FPrickingIron;
        TLengthFormatSettings settings = interfaceSettings.FOptions->FLengthFormatSettings;
        settings.UnitMode = interfaceSettings.FOptions->FUnitMode;
        setLengthValue(ui.nbFixedPitchLen1, settings, double(group->FPrickingIron->FPitch));
        FSelectedNumOfBlades = count;
        updateIronReach();
        repaintCanvas();
        return;
    }
    if (aItem->isExpanded()) return;
    ui.tvPrickingIrons->collapseAll();
    aItem->setExpanded(true);
    if (aItem->childCount() > 0) {
        QTreeWidgetItem* first = aItem->child(0);
        ui.tvPrickingIrons->setCurrentItem(first);
        ClickedPrickingIron(first);
    }
}

// The irons' names and the tree in a language (the language switch).
void TfrmKorv::localizePrickingIronTree(const QString& aLangID) {
    for (const auto& g : project.FPrickingIronGroups)
        g->FPrickingIron->FName = swapIronNameWords(g->FPrickingIron->FName, aLangID);
    if (!ui.tvPrickingIrons) return;
    for (int i = 0; i < ui.tvPrickingIrons->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = ui.tvPrickingIrons->topLevelItem(i);
        const TPrickingIronGroup* group = groupOfItem(top);
        if (!group) continue;
        top->setText(0, group->FPrickingIron->FName);
        for (int k = 0; k < top->childCount(); ++k)
            top->child(k)->setText(0, countItemText(*group->FPrickingIron, countOfItem(top->child(k))));
    }
}

void TfrmKorv::chkInvertedChange() {
    stitchTool.FIsInvertedStitchMode = ui.chkInverted && ui.chkInverted->isChecked();
    repaintCanvas();
}

// ---- The toolbox ----------------------------------------------------------------------------------------

void TfrmKorv::actChangeStitchingHoleShapeExecute() {
    if (!project.PathList || !interfaceSettings.FOptions) return;
    TfrmChangeStitchingHoleType dialog(this);
    dialog.setMultiLang(interfaceSettings.FMultiLang.get(), interfaceSettings.FLangID);
    localizeForm(&dialog);
    dialog.setUnitMode(*interfaceSettings.FOptions);
    // The window's own list: the dialog's changes to it stay, also on Cancel.
    dialog.FPrickingIronGroups = &project.FPrickingIronGroups;
    dialog.fillList();
    const int result =
        FStitchingDialogs.ExecPrickingToolbox ? FStitchingDialogs.ExecPrickingToolbox(dialog) : int(QDialog::Rejected);
    if (result == QDialog::Accepted) {
        const bool inverted = dialog.chkPTB_Invert->isChecked();
        const TPrickingIronGroup* group = dialog.getSelectedGroup();
        for (TKV_Path* s : getSelectedShapes(false, false)) {
            if (s->FShapeType != ShapeTypes::StitchHole) continue;
            const std::shared_ptr<TPrickingIron> iron = group ? group->FPrickingIron : s->FPrickingIron;
            if (!iron) continue;
            s->createStichPath(s->FCenter, inverted, iron, s->FRotation, 0.0f);
        }
    }
    if (dialog.FIsUpdated) {
        fillPrickingIronTree(ui.tvPrickingIrons);
        rebuildAllStitchingHoles();
    }
    // Holes given the iron they already had, or irons edited without effect
    // on the drawing, are no step; edited irons that reshape holes are one,
    // together with the holes given a new iron.
    repaintCanvas();
    saveUndoSnapshotIfChanged(kTagToolboxHoles);
}

void TfrmKorv::rebuildAllStitchingHoles() {
    if (!project.PathList) return;
    for (TKV_Path* s : *project.PathList) {
        if (s->FShapeType != ShapeTypes::StitchHole || !s->FPrickingIron) continue;
        const std::shared_ptr<TPrickingIron> iron = s->FPrickingIron;
        s->createStichPath(s->FCenter, s->FStitchInversed, iron, s->FRotation, 0.0f);
    }
    repaintCanvas();
}
