// The main window's layers: the layer list of the side bar (one checkable
// item per layer, the selected item being the active layer), its events,
// and the layer commands. The document keeps the layers; uLayerCommands
// changes them; this file keeps the list and the active layer in step.
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uCanvasToolState.h"
#include "editing/uLayerCommands.h"
#include "editing/uSelection.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace {

constexpr int kLayerIdRole = Qt::UserRole;

// Hands the events of one object to a function of the window.
class TEventHook : public QObject {
public:
    TEventHook(QObject* parent, std::function<bool(QEvent*)> hook) : QObject(parent), FHook(std::move(hook)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (FHook(event)) return true;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QEvent*)> FHook;
};

int layerIdOf(const QListWidgetItem* item) { return item ? item->data(kLayerIdRole).toInt() : -1; }

} // namespace

// ---- The list ------------------------------------------------------------------------------

void TfrmKorv::refreshLayerList() {
    if (!ui.lbLayers || !project.PathList) return;
    editing.FActiveLayer = resolveActiveLayer(*project.PathList, editing.FActiveLayer);
    editing.FOldActiveLayer = editing.FActiveLayer;
    const std::vector<TLayerListItem> layers = layerListItems(*project.PathList);
    // Undo, redo and most commands leave the layers as they were: a list that
    // already shows them stays (rebuilding it costs more than the command).
    const auto shows = [&](int row, const TLayerListItem& layer) {
        const QListWidgetItem* item = ui.lbLayers->item(row);
        const QVariant foreground = item->data(Qt::ForegroundRole);
        return item->text() == layer.Text && layerIdOf(item) == layer.ID &&
               item->checkState() == (layer.Visible ? Qt::Checked : Qt::Unchecked) &&
               foreground.isValid() == layer.Independent &&
               (!layer.Independent || item->foreground().color() == QColor(255, 0, 0));
    };
    bool same = ui.lbLayers->count() == int(layers.size());
    int shownRow = -1;
    for (int row = 0; same && row < int(layers.size()); ++row) {
        same = shows(row, layers[std::size_t(row)]);
        if (layers[std::size_t(row)].ID == editing.FActiveLayer) shownRow = row;
    }
    if (same && ui.lbLayers->currentRow() == shownRow) {
        updateLayerActions();
        return;
    }
    FLayerListUpdating = true;
    ui.lbLayers->clear();
    int activeRow = -1;
    for (const TLayerListItem& layer : layers) {
        auto* item = new QListWidgetItem(layer.Text);
        item->setData(kLayerIdRole, layer.ID);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(layer.Visible ? Qt::Checked : Qt::Unchecked);
        if (layer.Independent) item->setForeground(QColor(255, 0, 0));
        ui.lbLayers->addItem(item);
        if (layer.ID == editing.FActiveLayer) activeRow = ui.lbLayers->count() - 1;
    }
    ui.lbLayers->setCurrentRow(activeRow);
    FLayerListUpdating = false;
    updateLayerActions();
}

void TfrmKorv::selectLayerInList(int aLayerID) {
    for (int row = 0; row < ui.lbLayers->count(); ++row)
        if (layerIdOf(ui.lbLayers->item(row)) == aLayerID) {
            ui.lbLayers->setCurrentRow(row);
            return;
        }
}

void TfrmKorv::updateLayerActions() {
    if (!ui.lbLayers) return;
    const TLayerActionStates s = layerActionStates(ui.lbLayers->count(), ui.lbLayers->currentRow());
    const std::pair<const char*, bool> states[] = {
        {"actLayer_MoveUp", s.MoveUp},         {"actLayer_MoveDown", s.MoveDown},
        {"actLayer_MergeIntoBelow", s.MergeIntoBelow}, {"actLayer_FlattenAllLayers", s.Flatten},
        {"actLayer_DeleteLayer", s.Delete},    {"actLayer_HideOtherLayers", s.HideOthers},
        {"actLayer_ShowAllLayers", s.ShowAll},
    };
    for (const auto& [name, enabled] : states)
        if (QAction* a = action(QString::fromLatin1(name))) a->setEnabled(enabled);
}

int TfrmKorv::countShapesOnLayer(int aLayerID) const { return ::countShapesOnLayer(*project.PathList, aLayerID); }

bool TfrmKorv::findShapeOnOtherLayerAt(TKV_Path*& aShape, float x, float y) {
    aShape = nullptr;
    if (!project.PathList || !project.FIntersections) return false;
    // Every visible layer, the wide radius; free paths count inside their box
    // only when nothing else was hit.
    const std::vector<TKV_Path*> hits = getShapesAtPointOrInsideFreePaths(*project.PathList, pickContext(), true,
                                                                          screenXYToReal(false, x, y), false, true);
    for (TKV_Path* s : hits)
        if (s->FLayerID != editing.FActiveLayer) {
            aShape = s;
            return true;
        }
    return false;
}

// ---- List events -------------------------------------------------------------------------------

void TfrmKorv::lbLayersClick() { editing.FLayerItemClicked = true; }

void TfrmKorv::lbLayersChange() {
    if (FLayerListUpdating) return;
    const int id = layerIdOf(ui.lbLayers->currentItem());
    if (id < 0 || id == editing.FActiveLayer) {
        editing.FLayerItemClicked = false;
        return;
    }
    if (toolModes.FIsLayerMoveMode) {
        moveSelectionToLayer(id);
        toolModes.FIsLayerMoveMode = false;
    }
    editing.FActiveLayer = id;
    // The list never changes its selection for a check box (its indicator is
    // handled apart), so the layer chosen is always the one to return to.
    editing.FOldActiveLayer = id;
    editing.FLayerItemClicked = false;
    deselectAllShapes();
    updateLayerActions();
    repaintCanvas();
}

void TfrmKorv::lbLayersChangeCheck(QListWidgetItem* aItem) {
    if (FLayerListUpdating || !aItem) return;
    const int id = layerIdOf(aItem);
    const bool visible = aItem->checkState() == Qt::Checked;
    if (project.PathList->GetlayerVisible(id) != visible && layerPosition(*project.PathList, id) >= 0) {
        project.PathList->SetlayerVisible(id, visible);
        saveUndoSnapshot(QStringLiteral("L36247"));
    }
    // Toggling a box never changes the active layer.
    editing.FActiveLayer = editing.FOldActiveLayer;
    FLayerListUpdating = true;
    selectLayerInList(editing.FActiveLayer);
    FLayerListUpdating = false;
    repaintCanvas();
}

void TfrmKorv::lbLayersDblClick(QListWidgetItem* aItem) {
    if (!aItem) return;
    const std::vector<bool> before = layerVisibilities(*project.PathList);
    showOnlyLayerOnDoubleClick(*project.PathList, layerIdOf(aItem));
    refreshLayerList();
    repaintCanvas();
    saveLayerVisibilityStep(before);
}

// One undo step when the layers' visibility differs from aBefore (layerVisibilities).
void TfrmKorv::saveLayerVisibilityStep(const std::vector<bool>& aBefore) {
    // Visibility is saved with the project: a change is a step like the
    // check box's; a command that found every layer as it wanted takes none.
    if (layerVisibilities(*project.PathList) != aBefore) saveUndoSnapshot(QStringLiteral("L36247"));
}

void TfrmKorv::chkHighlightActiveLayerClick() { repaintCanvas(); }

bool TfrmKorv::layerIndicatorHit(QPoint aPos) const {
    QListWidgetItem* item = ui.lbLayers->itemAt(aPos);
    if (!item) return false;
    QStyleOptionViewItem option;
    option.initFrom(ui.lbLayers);
    option.rect = ui.lbLayers->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text();
    option.checkState = item->checkState();
    option.showDecorationSelected = true;
    const QRect indicator =
        ui.lbLayers->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, ui.lbLayers);
    // A little slack around the box, as a finger on a trackpad is not a pixel.
    return indicator.adjusted(-2, -2, 2, 2).contains(aPos);
}

void TfrmKorv::connectLayerList() {
    ui.lbLayers->setEnabled(true);
    ui.chkHighlightActiveLayer->setEnabled(true);
    connect(ui.chkHighlightActiveLayer, &QCheckBox::toggled, this, [this] { chkHighlightActiveLayerClick(); });
    bindToAction(ui.btnAddLayer, action(QStringLiteral("actLayer_AddNewLayer")));
    bindToAction(ui.btnDeleteLayer, action(QStringLiteral("actLayer_DeleteLayer")));

    ui.lbLayers->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui.lbLayers, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ui.pmnLayerList->popup(ui.lbLayers->viewport()->mapToGlobal(pos)); });
    connect(ui.lbLayers, &QListWidget::currentRowChanged, this, [this] { lbLayersChange(); });
    connect(ui.lbLayers, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { lbLayersChangeCheck(item); });
    connect(ui.lbLayers, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { lbLayersDblClick(item); });

    // A press on an item's box toggles the layer's visibility and leaves the
    // selection alone; a press anywhere else on an item is a click on it.
    ui.FLayerListEvents = new TEventHook(this, [this](QEvent* event) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            QListWidgetItem* item = ui.lbLayers->itemAt(pos);
            if (!item) return false;
            if (layerIndicatorHit(pos)) {
                item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
                FLayerIndicatorPressed = true;
                return true;
            }
            if (event->type() == QEvent::MouseButtonPress) lbLayersClick();
            return false;
        }
        case QEvent::MouseButtonRelease:
            if (!FLayerIndicatorPressed) return false;
            FLayerIndicatorPressed = false;
            return true;
        default:
            return false;
        }
    });
    ui.lbLayers->viewport()->installEventFilter(ui.FLayerListEvents);
}

// ---- Moving and duplicating the selection ------------------------------------------------------

void TfrmKorv::moveSelectionToLayer(int aLayerID) {
    const std::vector<TKV_Path*> shapes = getSelectedShapes(false, false);
    // Shapes already on that layer do not move.
    if (layerPosition(*project.PathList, aLayerID) < 0 ||
        std::none_of(shapes.begin(), shapes.end(), [aLayerID](const TKV_Path* s) { return s->FLayerID != aLayerID; }))
        return;
    moveShapesToLayer(editContext(), shapes, aLayerID);
    saveUndoSnapshot(QStringLiteral("L38352"));
}

void TfrmKorv::duplicateSelectionToLayer(int aLayerID) {
    const std::vector<TKV_Path*> shapes = getSelectedShapes(false, false);
    // Nothing to duplicate leaves the layer as it was (not made independent).
    if (shapes.empty()) return;
    duplicateShapesToLayer(*project.PathList, shapes, aLayerID, editContext());
    refreshLayerList();
    // The recalculation repaints and records the undo step.
    recalcAllIntersectionsStep();
}

// ---- Commands ----------------------------------------------------------------------------------

void TfrmKorv::actLayer_AddNewLayerExecute() {
    addLayerAfter(*project.PathList, editing.FActiveLayer);
    refreshLayerList();
    saveUndoSnapshot(QStringLiteral("L4963"));
}

void TfrmKorv::actLayer_DeleteLayerExecute() {
    if (project.PathList->Layers().size() < 2) return;
    if (countShapesOnLayer(editing.FActiveLayer) > 0 &&
        !FEditDialogs.Confirm(interfaceSettings.text(QStringLiteral("confirmDeleteLayer"))))
        return;
    const std::optional<int> next =
        deleteLayerWithShapes(*project.PathList, *project.FIntersections, editing.FActiveLayer,
                              [this](const std::vector<TKV_Path*>& going) { letGoOfShapes(going); });
    if (!next) return;
    editing.FActiveLayer = editing.FOldActiveLayer = *next;
    editing.FGroupBoundary.clear();
    repairStitchLinks();
    refreshLayerList();
    updateSelectionInfo();
    repaintCanvas();
    saveUndoSnapshot(QStringLiteral("L5021"));
}

void TfrmKorv::actLayer_ChangeNameExecute() {
    const QString old = project.PathList->GetLayerName(editing.FActiveLayer);
    const std::optional<QString> name =
        FEditDialogs.AskText(interfaceSettings.text(QStringLiteral("CaptionLayerChangeName")),
                             interfaceSettings.text(QStringLiteral("QLayerChangeName")), old);
    // Cancel, an empty name or the same name: nothing to record.
    if (!name || name->isEmpty() || *name == old || layerPosition(*project.PathList, editing.FActiveLayer) < 0) return;
    project.PathList->SetLayerName(editing.FActiveLayer, *name);
    refreshLayerList();
    saveUndoSnapshot(QStringLiteral("L4979"));
}

void TfrmKorv::actLayer_MoveUpExecute() {
    if (!moveLayerInOrder(*project.PathList, editing.FActiveLayer, true)) return;
    refreshLayerList();
    saveUndoSnapshot(QStringLiteral("L5172"));
}

void TfrmKorv::actLayer_MoveDownExecute() {
    if (!moveLayerInOrder(*project.PathList, editing.FActiveLayer, false)) return;
    refreshLayerList();
    saveUndoSnapshot(QStringLiteral("L5141"));
}

void TfrmKorv::actLayer_ToggleIndependentLayerExecute() {
    const int id = ui.lbLayers->currentItem() ? layerIdOf(ui.lbLayers->currentItem()) : editing.FActiveLayer;
    if (layerPosition(*project.PathList, id) < 0) return;
    // Independence decides which shapes meet: every record is computed anew.
    // The change and the new records are one step.
    beginUndoGroup();
    project.PathList->SetIsIndependentLayer(id, !project.PathList->GetIsIndependentLayer(id));
    refreshLayerList();
    recalcAllIntersectionsStep();
    repaintCanvas();
    saveUndoSnapshot(QStringLiteral("L5220"));
    endUndoGroup();
}

void TfrmKorv::actLayer_HideOtherLayersExecute() {
    const std::vector<bool> before = layerVisibilities(*project.PathList);
    hideOtherLayers(*project.PathList, editing.FActiveLayer);
    refreshLayerList();
    repaintCanvas();
    saveLayerVisibilityStep(before);
}

void TfrmKorv::actLayer_ShowAllLayersExecute() {
    const std::vector<bool> before = layerVisibilities(*project.PathList);
    showAllLayers(*project.PathList);
    refreshLayerList();
    repaintCanvas();
    saveLayerVisibilityStep(before);
}

void TfrmKorv::actLayer_IgnoreLayerExecute() {
    editing.FIgnoreLayer = !editing.FIgnoreLayer;
    repaintCanvas();
}

void TfrmKorv::actLayer_HighlightShapesOnCurrentLayerExecute() {
    // The box's own handler repaints.
    ui.chkHighlightActiveLayer->toggle();
}

void TfrmKorv::actLayer_MergeIntoBelowExecute() {
    if (!mergeLayerBelowInto(editContext(), *project.PathList, editing.FActiveLayer)) return;
    editing.FOldActiveLayer = editing.FActiveLayer;
    refreshLayerList();
    repaintCanvas();
    saveUndoSnapshot(QStringLiteral("L5129"));
}

void TfrmKorv::actLayer_FlattenAllLayersExecute() {
    if (project.PathList->Layers().size() < 2) return;
    editing.FActiveLayer = editing.FOldActiveLayer = flattenAllLayers(editContext(), *project.PathList);
    refreshLayerList();
    repaintCanvas();
    saveUndoSnapshot(QStringLiteral("L5063"));
}

void TfrmKorv::actLayer_MoveSelectedShapesToTheLayerBelowExecute() {
    const std::optional<int> below = layerBelow(*project.PathList, editing.FActiveLayer);
    if (!below) return;
    moveSelectionToLayer(*below);
    // Choosing the layer in the list activates it (and deselects all).
    selectLayerInList(*below);
    repaintCanvas();
}

void TfrmKorv::actLayer_DuplicateSelectedShapesOnBelowLayerExecute() {
    const std::optional<int> below = layerBelow(*project.PathList, editing.FActiveLayer);
    if (!below) return;
    duplicateSelectionToLayer(*below);
    selectLayerInList(*below);
    repaintCanvas();
}

void TfrmKorv::actLayer_MoveToAnotherLayerExecute() {
    toolModes.FIsLayerMoveMode = true;
    repaintCanvas();
}

void TfrmKorv::actLayer_ActivateLayerOfSelectedShapeExecute() {
    TKV_Path* shape = nullptr;
    if (findShapeOnOtherLayerAt(shape, paintCache.FLastMousePos.X, paintCache.FLastMousePos.Y))
        selectLayerInList(shape->FLayerID);
}
