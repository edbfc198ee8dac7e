// The layer commands (see the header).
#include "editing/uLayerCommands.h"

#include "editing/uSelection.h"

#include <algorithm>
#include <map>

std::vector<TLayerListItem> layerListItems(const TShapeList& aDocument) {
    std::vector<TLayerListItem> items;
    for (int id : aDocument.Layers()) {
        TLayerListItem item;
        item.ID = id;
        item.Independent = aDocument.GetIsIndependentLayer(id);
        item.Visible = aDocument.GetlayerVisible(id);
        const QString name = aDocument.GetLayerName(id);
        item.Text = item.Independent ? QStringLiteral("** ") + name + QStringLiteral(" **") : name;
        items.push_back(item);
    }
    return items;
}

int resolveActiveLayer(TShapeList& aDocument, int aActiveLayer) {
    const std::vector<int>& order = aDocument.Layers();
    if (std::find(order.begin(), order.end(), aActiveLayer) != order.end()) return aActiveLayer;
    for (int id : order)
        if (aDocument.GetlayerVisible(id)) return id;
    // Reached only when no layer is visible. If layers exist but are all hidden, the first is
    // returned still hidden; only an empty order gets a new layer, so that front() has something
    // to read.
    if (order.empty()) aDocument.addLayer(-1, QString(), true);
    return aDocument.Layers().front();
}

int layerPosition(const TShapeList& aDocument, int aLayerID) {
    const std::vector<int>& order = aDocument.Layers();
    const auto it = std::find(order.begin(), order.end(), aLayerID);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

std::optional<int> layerBelow(const TShapeList& aDocument, int aLayerID) {
    const int p = layerPosition(aDocument, aLayerID);
    // An unknown layer gives p = -1, and p + 1 would then name the first layer, so it is refused
    // before the bounds test.
    if (p < 0 || p + 1 >= static_cast<int>(aDocument.Layers().size())) return std::nullopt;
    return aDocument.Layers()[static_cast<std::size_t>(p + 1)];
}

TLayerActionStates layerActionStates(int aCount, int aSelectedIndex) {
    TLayerActionStates s;
    const bool several = aCount > 1;
    // Index 0 is the top of the list. Of the two moves, three items allow only down at index 0,
    // both at index 1 and only up at index 2. Merging needs a layer underneath, just as moving
    // down does.
    s.MoveUp = aSelectedIndex >= 1 && several;
    s.MoveDown = aSelectedIndex < aCount - 1 && several;
    s.MergeIntoBelow = s.MoveDown;
    s.Flatten = s.Delete = s.HideOthers = s.ShowAll = several;
    return s;
}

int countShapesOnLayer(const TShapeList& aDocument, int aLayerID) {
    return static_cast<int>(
        std::count_if(aDocument.begin(), aDocument.end(), [aLayerID](const TKV_Path* s) { return s->FLayerID == aLayerID; }));
}

int addLayerAfter(TShapeList& aDocument, int aActiveLayer) {
    const int p = layerPosition(aDocument, aActiveLayer);
    const int id = aDocument.addLayer(-1, QString(), true);
    std::vector<int>& order = aDocument.Layers();
    // Relies on addLayer having put the new id last. The size already counts it, hence the - 1:
    // with {4, 7, 9}, active 4 and new id 12, p is 0 and 1 < 3 holds, so 12 is taken off the end
    // and inserted at 1, giving {4, 12, 7, 9}.
    if (p >= 0 && p + 1 < static_cast<int>(order.size()) - 1) {
        order.pop_back();
        order.insert(order.begin() + p + 1, id);
    }
    return id;
}

std::optional<int> deleteLayerWithShapes(TShapeList& aDocument, TIntersections& aIntersections, int aLayerID,
                                         const std::function<void(const std::vector<TKV_Path*>&)>& aBeforeRemoval) {
    const int p = layerPosition(aDocument, aLayerID);
    if (p < 0 || aDocument.Layers().size() < 2) return std::nullopt;
    std::vector<TKV_Path*> going;
    for (TKV_Path* s : aDocument)
        if (s->FLayerID == aLayerID) going.push_back(s);
    // Called while the shapes are still in the document, so their pointers can be read; skipped
    // for an empty layer.
    if (aBeforeRemoval && !going.empty()) aBeforeRemoval(going);
    removeShapes(aDocument, aIntersections, going);
    aDocument.deleteLayer(aLayerID);
    const std::vector<int>& order = aDocument.Layers();
    // The next layer has slid into position p. Deleting the last of three has p = 2 with two
    // layers left, so the index is clamped to 1.
    return order[static_cast<std::size_t>(std::min(p, static_cast<int>(order.size()) - 1))];
}

bool moveLayerInOrder(TShapeList& aDocument, int aLayerID, bool aUp) {
    const int p = layerPosition(aDocument, aLayerID);
    const int q = aUp ? p - 1 : p + 1;
    std::vector<int>& order = aDocument.Layers();
    // p is tested too, since an unknown layer moved down gives p = -1 and q = 0, which can pass
    // both tests on q.
    if (p < 0 || q < 0 || q >= static_cast<int>(order.size())) return false;
    std::swap(order[static_cast<std::size_t>(p)], order[static_cast<std::size_t>(q)]);
    return true;
}

std::vector<bool> layerVisibilities(const TShapeList& aDocument) {
    std::vector<bool> visible;
    for (int id : aDocument.Layers()) visible.push_back(aDocument.GetlayerVisible(id));
    return visible;
}

void hideOtherLayers(TShapeList& aDocument, int aLayerID) {
    for (int id : aDocument.Layers()) aDocument.SetlayerVisible(id, id == aLayerID);
}

void showAllLayers(TShapeList& aDocument) {
    for (int id : aDocument.Layers()) aDocument.SetlayerVisible(id, true);
}

void showOnlyLayerOnDoubleClick(TShapeList& aDocument, int aLayerID) {
    const std::vector<int>& order = aDocument.Layers();
    const bool allVisible =
        std::all_of(order.begin(), order.end(), [&aDocument](int id) { return aDocument.GetlayerVisible(id); });
    if (!allVisible) hideOtherLayers(aDocument, aLayerID);
    if (layerPosition(aDocument, aLayerID) >= 0) aDocument.SetlayerVisible(aLayerID, true);
}

void moveShapeToLayer(const TEditContext& aContext, TKV_Path& aShape, int aLayerID) {
    aContext.removeRecords(aShape);
    aShape.setField(aShape.FLayerID, aLayerID);
    aContext.calcRecords(aShape);
}

bool mergeLayerBelowInto(const TEditContext& aContext, TShapeList& aDocument, int aActiveLayer) {
    const std::optional<int> below = layerBelow(aDocument, aActiveLayer);
    if (!below) return false;
    // All moved first, then their records made anew together: each one's
    // pairs with the others moved are judged on the layer they now share.
    std::vector<TKV_Path*> moved;
    for (TKV_Path* s : aDocument.shapes())
        if (s->FLayerID == *below) {
            s->setField(s->FLayerID, aActiveLayer);
            moved.push_back(s);
        }
    aContext.recalcRecords(moved);
    aDocument.deleteLayer(*below);
    return true;
}

int flattenAllLayers(const TEditContext& aContext, TShapeList& aDocument) {
    // front() needs at least one layer. This one survives because the loop at the end takes layers
    // off the back until one is left.
    const int first = aDocument.Layers().front();
    std::vector<TKV_Path*> moved;
    for (TKV_Path* s : aDocument.shapes())
        if (s->FLayerID != first) {
            s->setField(s->FLayerID, first);
            moved.push_back(s);
        }
    aContext.recalcRecords(moved);
    while (aDocument.Layers().size() > 1) aDocument.deleteLayer(aDocument.Layers().back());
    return first;
}

void moveShapesToLayer(const TEditContext& aContext, const std::vector<TKV_Path*>& aShapes, int aLayerID) {
    // Two passes: each shape has its new layer before any records are computed. In a single pass
    // the first shape's records would be worked out against shapes still on their old layers.
    for (TKV_Path* s : aShapes) {
        s->setField(s->FLayerID, aLayerID);
        aContext.updateMandala(*s, false);
    }
    for (TKV_Path* s : aShapes) {
        aContext.removeRecords(*s);
        aContext.calcRecords(*s);
    }
}

std::vector<TKV_Path*> duplicateShapesToLayer(TShapeList& aDocument, const std::vector<TKV_Path*>& aShapes,
                                              int aLayerID, const TEditContext& aContext) {
    aDocument.SetIsIndependentLayer(aLayerID, true);
    std::map<int, int> groupMap;
    std::vector<int> mandalasDone;
    std::vector<TKV_Path*> copies;
    for (const TKV_Path* s : aShapes) {
        int group = s->FGroupID;
        // Two shapes of group 3 and one of group 5 draw two new ids: the second shape of group 3
        // finds the entry made by the first. The copies thus form groups apart from the originals,
        // and 0 stays 0.
        if (group > 0) {
            auto it = groupMap.find(group);
            if (it == groupMap.end()) it = groupMap.emplace(group, aDocument.getNextID()).first;
            group = it->second;
        }
        if (s->FMandalaID > 0) {
            // The first member met stands for its mandala; the others are skipped, as
            // updateMandala makes the remaining sections from the copy.
            if (std::find(mandalasDone.begin(), mandalasDone.end(), s->FMandalaID) != mandalasDone.end()) continue;
            mandalasDone.push_back(s->FMandalaID);
        }
        std::unique_ptr<TKV_Path> copy = s->createCopy();
        // Every copy is a shape of its own: two shapes never share an id.
        copy->updateId(aDocument.getNextID());
        copy->setField(copy->FGroupID, group);
        // Set before updateMandala runs: members are found by this id, so keeping the old one
        // would tie the copy to the source's mandala.
        if (copy->FMandalaID > 0) copy->setField(copy->FMandalaID, aDocument.getNextID());
        TKV_Path* added = aDocument.items(aDocument.add(std::move(copy), aLayerID));
        aContext.updateMandala(*added, false);
        // Only the copied member is listed, not mandala members that updateMandala adds.
        copies.push_back(added);
    }
    return copies;
}
