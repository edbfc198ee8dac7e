// The main window's parts repository: unpacking the built-in parts and
// loading the repository at start, the repository window, placing a part
// into the drawing, saving selected shapes as a new part and importing part
// files from another folder.
#include "mainwindow/fKV_CAD_Main.h"

#include "catalog/fPartsRepository.h"
#include "catalog/uPartsRepository.h"
#include "catalog/uRepositoryTree.h"

#include <QAction>
#include <QTreeWidget>

namespace {

// A part read from the repository names its irons and takes the style of new shapes.
TRepositoryReadContext readContext(const TProjectState& aProject, const TNewShapeStyle& aStyle) {
    TRepositoryReadContext c;
    c.PrickingIrons = &aProject.FPrickingIronGroups;
    c.CurrentColor = aStyle.FCurrentColor;
    c.CurrentThickness = aStyle.FCurrentThickness;
    c.CurrentDash = aStyle.FCurrentDash;
    c.Pallets = &aStyle.FPalletList;
    return c;
}

} // namespace

void TfrmKorv::setupPartsRepository() {
    catalogs.FRepository = std::make_shared<TPartsRepositoryStore>(dataFolders.FRepositoryPath);
    QString error;
    if (!catalogs.FRepository->extractSystemRepository(dataFolders.FAppDataPath, &error))
        session.FPendingStartupErrors << interfaceSettings.format(QStringLiteral("builtinPartsNotUnpacked"), {error});
    std::vector<TUnreadableFile> unreadable;
    catalogs.FRepository->loadRepositoryIndex(readContext(project, newShapeStyle), &unreadable);
    catalogs.FRepository->loadRepositoryTree(&unreadable);
    reportUnreadableFiles(unreadable);

    ui.frmRepository = new TfrmRepository(this);
    ui.frmRepository->InputQuery = [this](const QString& caption, const QString& prompt,
                                       const QString& preset) -> std::optional<QString> {
        return FLeatherDialogs.InputQuery ? FLeatherDialogs.InputQuery(caption, prompt, preset) : std::nullopt;
    };
    ui.frmRepository->Confirm = [this](const QString& text) {
        return FLeatherDialogs.Confirm && FLeatherDialogs.Confirm(text);
    };
}

void TfrmKorv::btnOpenRepositoryClick() {
    if (!catalogs.FRepository || !ui.frmRepository) return;
    TfrmRepository& w = *ui.frmRepository;
    localizeForm(&w);
    w.clearMoveStatus();
    w.FStore = catalogs.FRepository.get();
    w.FAddPartProc = [this](TKV_Path* part, TPointF position, TPointF direction) {
        return addPartToCanvas(part, position, direction);
    };
    w.FsavePartProc = [this](TKV_Path* part) { saveRepositoryItem(part); };
    w.setRepositoryTree(nullptr, catalogs.FRepository->FRootRepositoryTreeItem.get());
    w.FRepositoryPath = dataFolders.FRepositoryPath;
    w.setMultiLang(interfaceSettings.FMultiLang.get(), interfaceSettings.FLangID);
    w.translateFolder(interfaceSettings.FLangID);
    w.updateButtonStatus();
    w.show();
    w.raise();
    if (w.FIndexChanged) {
        QString error;
        std::vector<TUnreadableFile> unreadable;
        if (!catalogs.FRepository->saveRepositoryIndex(&error, &unreadable) && FLeatherDialogs.ShowError)
            FLeatherDialogs.ShowError(interfaceSettings.format(QStringLiteral("partsIndexNotSaved"), {error}));
        reportUnreadableFiles(unreadable);
    }
}

// Places a copy of the part (Add: position (-1, -1), the box's top-left at
// the drawing point under screen point (50, 50)); one undo step.
TKV_Path* TfrmKorv::addPartToCanvas(TKV_Path* aPart, TPointF aPosition, TPointF aDirection) {
    if (!aPart || !project.PathList) return nullptr;
    const bool atCorner = aPosition.X == -1.0f && aPosition.Y == -1.0f;
    const TPointF corner = screenToReal(TPointF(50.0f, 50.0f), false);
    std::unique_ptr<TKV_Path> copy =
        placePartCopy(*aPart, project.PathList->getNextID(), atCorner ? &corner : nullptr, aPosition, aDirection);
    TKV_Path* placed = copy.get();
    project.PathList->add(std::move(copy), editing.FActiveLayer);
    // Free paths take no part in intersections; other part types do.
    calcIntersectionsOfPath(*project.PathList, *project.FIntersections, placed);
    repaintCanvas();
    saveUndoSnapshot(QString::fromLatin1(kUndoTagPartPlaced));
    return placed;
}

// While the repository window is open with a part chosen, places that part centred on the drawing point, turned to
// the direction.
// For the dot and distance-marking tools: places the repository window's chosen part at the drawing point and
// returns true; false otherwise (the tool then makes its own mark).
bool TfrmKorv::placeRepositoryPartAt(TPointF aPoint, TPointF aDirection) {
    if (!ui.frmRepository || !ui.frmRepository->isVisible()) return false;
    TKV_Path* part = ui.frmRepository->getSelectedTemplate();
    if (!part) return false;
    return addPartToCanvas(part, aPoint, aDirection) != nullptr;
}

void TfrmKorv::miToPartsClick() {
    if (!catalogs.FRepository || !project.PathList) return;
    if (ui.frmRepository) ui.frmRepository->hide();
    const auto text = [this](const char* key) { return interfaceSettings.text(QString::fromLatin1(key)); };
    // Asking for a name first would end in silence after the user typed one.
    if (getSelectedShapes(false, false).empty()) {
        if (FLeatherDialogs.ShowMessage) FLeatherDialogs.ShowMessage(text("ToPartsSelectFirst"));
        return;
    }
    const std::optional<QString> name = FLeatherDialogs.InputQuery
                                            ? FLeatherDialogs.InputQuery(text("regSelPartsToRepo"),
                                                                         text("regSelPartsToRepoBody"), QString())
                                            : std::nullopt;
    if (!name || name->isEmpty()) return;
    const std::vector<TKV_Path*> shapes = getSelectedShapes(false, false);
    if (shapes.empty()) return;
    deselectAllShapes();
    const TShapeStyle style = newShapeStyle.currentStyle();
    TKV_Path* part = addShapesAsPart(*catalogs.FRepository, shapes, *name, style);
    if (!part) return;
    saveRepositoryItem(part);
    QString error;
    std::vector<TUnreadableFile> unreadable;
    if (!catalogs.FRepository->saveRepositoryIndex(&error, &unreadable) && FLeatherDialogs.ShowError)
        FLeatherDialogs.ShowError(interfaceSettings.format(QStringLiteral("partsIndexNotSaved"), {error}));
    reportUnreadableFiles(unreadable);
    if (FLeatherDialogs.ShowMessage)
        FLeatherDialogs.ShowMessage(QStringLiteral("\"") + *name + QStringLiteral("\"") + text("templatereg"));
    repaintCanvas();
}

void TfrmKorv::actImportRepositoryExecute() {
    if (!catalogs.FRepository) return;
    if (ui.frmRepository) ui.frmRepository->hide();
    const QString folder = FLeatherDialogs.AskFolder ? FLeatherDialogs.AskFolder(QStringLiteral("Select Folder"))
                                                     : QString();
    if (folder.isEmpty()) return;
    const TRepositoryImportResult result =
        catalogs.FRepository->importRepositoryFolder(folder, readContext(project, newShapeStyle));
    const QString message = repositoryImportMessage(result, *interfaceSettings.FMultiLang, interfaceSettings.FLangID);
    if (!result.Errors.isEmpty() && FLeatherDialogs.ShowError)
        FLeatherDialogs.ShowError(
            interfaceSettings.format(QStringLiteral("filesNotCopied"), {result.Errors.join(QStringLiteral(", "))}));
    reportUnreadableFiles(result.Unreadable);
    if (!message.isEmpty() && FLeatherDialogs.ShowMessage) FLeatherDialogs.ShowMessage(message);
}

void TfrmKorv::saveRepositoryItem(TKV_Path* aPart) {
    if (!aPart || !catalogs.FRepository) return;
    QString error;
    if (!catalogs.FRepository->saveRepositoryItem(*aPart, &error) && FLeatherDialogs.ShowError)
        FLeatherDialogs.ShowError(interfaceSettings.format(QStringLiteral("partNotSaved"), {error}));
}
