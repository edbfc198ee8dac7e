// The layer commands without a window: what the layer list shows, which
// commands the list's state allows, adding a layer after the active one,
// deleting a layer with its shapes, reordering, visibility by double-click,
// merging a layer into the one above it, flattening, and moving or duplicating
// shapes onto another layer. The document keeps the layers (order, names,
// visibility, independence); every shape carries its layer id. The main
// window's layer list and layer commands call these and do the rest (list
// items, active layer, repaint, undo step).
#pragma once

#include "editing/uTransformCommands.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// One item of the layer list.
struct TLayerListItem {
    int ID = 0;
    // The layer's name; "** " + name + " **" for an independent layer.
    QString Text;
    bool Visible = true;
    bool Independent = false;
};

// The items in layer order.
std::vector<TLayerListItem> layerListItems(const TShapeList& aDocument);

// The layer the rebuilt list activates: aActiveLayer while the document has
// it, else the first visible layer, else the first layer; a document without
// any layer first gets a new one.
int resolveActiveLayer(TShapeList& aDocument, int aActiveLayer);

// The position of the layer in the order, -1 when the document lacks it.
int layerPosition(const TShapeList& aDocument, int aLayerID);
// The layer after aLayerID in the order; none for the last or an unknown layer.
std::optional<int> layerBelow(const TShapeList& aDocument, int aLayerID);

// Which layer commands the list allows: n items, the selected one at index i.
struct TLayerActionStates {
    bool MoveUp = false;
    bool MoveDown = false;
    bool MergeIntoBelow = false;
    bool Flatten = false;
    bool Delete = false;
    bool HideOthers = false;
    bool ShowAll = false;
};
TLayerActionStates layerActionStates(int aCount, int aSelectedIndex);

int countShapesOnLayer(const TShapeList& aDocument, int aLayerID);

// A new layer ("Layer <id + 1>", visible) placed right after aActiveLayer
// (at the end when that is the last or unknown). Returns its id.
int addLayerAfter(TShapeList& aDocument, int aActiveLayer);

// Deletes a layer with every shape on it (records first) when the document
// has at least two layers. aBeforeRemoval sees the shapes about to go.
// Returns the layer that then stands at the deleted layer's position (the
// last one when it was the last); none when nothing was deleted.
std::optional<int> deleteLayerWithShapes(TShapeList& aDocument, TIntersections& aIntersections, int aLayerID,
                                         const std::function<void(const std::vector<TKV_Path*>&)>& aBeforeRemoval = {});

// Exchanges the layer with its neighbour above (aUp) or below in the order.
// False at the top (bottom) or for an unknown layer.
bool moveLayerInOrder(TShapeList& aDocument, int aLayerID, bool aUp);

// The visibility of every layer, in layer order.
std::vector<bool> layerVisibilities(const TShapeList& aDocument);

// Every other layer hidden, aLayerID shown.
void hideOtherLayers(TShapeList& aDocument, int aLayerID);
void showAllLayers(TShapeList& aDocument);
// A double-click on a layer: with every layer visible nothing changes;
// otherwise that layer alone is visible. Either way it is visible afterwards.
void showOnlyLayerOnDoubleClick(TShapeList& aDocument, int aLayerID);

// Moves one shape onto a layer with its records removed and computed anew
// (visibility and independence decide its partners).
void moveShapeToLayer(const TEditContext& aContext, TKV_Path& aShape, int aLayerID);

// Every shape of the layer below aActiveLayer moves onto aActiveLayer, and
// that layer is deleted. False (nothing changes) when aActiveLayer is last.
bool mergeLayerBelowInto(const TEditContext& aContext, TShapeList& aDocument, int aActiveLayer);

// Every shape moves onto the first layer of the order; the other layers are
// deleted from the last to the second. Returns the first layer's id.
int flattenAllLayers(const TEditContext& aContext, TShapeList& aDocument);

// The shapes take layer aLayerID (a mandala member's copies rebuilt), then
// each has its records removed and computed again.
void moveShapesToLayer(const TEditContext& aContext, const std::vector<TKV_Path*>& aShapes, int aLayerID);

// Copies of the shapes on layer aLayerID, which becomes independent: each
// with a new id, its group mapped once to a new group id; of a mandala
// member one copy per group with a new mandala id, its copies made through
// aContext. No records are computed (the caller recomputes them all).
// Returns the copies.
std::vector<TKV_Path*> duplicateShapesToLayer(TShapeList& aDocument, const std::vector<TKV_Path*>& aShapes,
                                              int aLayerID, const TEditContext& aContext);
