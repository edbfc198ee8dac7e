// The document TShapeList: its shapes, layers, print areas and id counter.
#include "model/UKorvel_document.h"

#include "texts/uMultiLang.h"

#include <algorithm>
#include <string>

// addLayer reads the text table and the language, so both are set by the initialisers before the
// body runs. With id -1 the empty name is ignored and the first layer gets id 0.
TShapeList::TShapeList(const TMultiLang* AMultilang, const QString& ALangID)
    : FLangID(ALangID), FMultiLang(AMultilang) {
    addLayer(-1, QString(), true);
    raiseSelectionSerial();
}

// The serial is raised while the shapes still exist; FItems frees them after the body.
TShapeList::~TShapeList() { raiseSelectionSerial(); }

// ---- The shapes ------------------------------------------------------------------

std::vector<TKV_Path*> TShapeList::shapes() const {
    std::vector<TKV_Path*> result;
    result.reserve(FItems.size());
    for (const auto& s : FItems) result.push_back(s.get());
    return result;
}

int TShapeList::add(std::unique_ptr<TKV_Path> shape, int layer) {
    if (!shape) throw std::invalid_argument("TShapeList::add: no shape");
    shape->setField(shape->FLayerID, layer);
    FItems.push_back(std::move(shape));
    raiseSelectionSerial();
    return count() - 1;
}

void TShapeList::addAll(std::vector<std::unique_ptr<TKV_Path>> shapes) {
    // All entries are checked before any is taken, so a null one leaves the document as it was.
    for (const auto& shape : shapes)
        if (!shape) throw std::invalid_argument("TShapeList::addAll: no shape");
    if (FItems.empty()) {
        // An empty document takes over the whole vector instead of moving the shapes one by one.
        FItems.swap(shapes);
    } else {
        FItems.reserve(FItems.size() + shapes.size());
        for (auto& shape : shapes) FItems.push_back(std::move(shape));
    }
    raiseSelectionSerial();
}

void TShapeList::insert(int index, std::unique_ptr<TKV_Path> shape) {
    if (!shape) throw std::invalid_argument("TShapeList::insert: no shape");
    // An index equal to count() is allowed and appends.
    if (index < 0 || index > count()) throw std::out_of_range("TShapeList::insert: index out of range");
    FItems.insert(FItems.begin() + index, std::move(shape));
    raiseSelectionSerial();
}

std::unique_ptr<TKV_Path> TShapeList::extract(int index) {
    if (index < 0 || index >= count()) throw std::out_of_range("TShapeList::extract: index out of range");
    std::unique_ptr<TKV_Path> result = std::move(FItems[static_cast<std::size_t>(index)]);
    // The slot is null after the move and must go at once, because loops such as findShapeByID
    // dereference every entry. Later shapes move down one index.
    FItems.erase(FItems.begin() + index);
    raiseSelectionSerial();
    return result;
}

std::unique_ptr<TKV_Path> TShapeList::extract(const TKV_Path* shape) {
    // A null or foreign pointer gives -1, since add, addAll and insert refuse null shapes.
    const int index = indexOf(shape);
    if (index < 0) return nullptr;
    return extract(index);
}

std::vector<std::unique_ptr<TKV_Path>> TShapeList::extractAll() {
    Storage all;
    all.swap(FItems);
    raiseSelectionSerial();
    return all;
}

// Goes through extract for its range check and serial; the shape is freed only after it has left
// the list.
void TShapeList::deleteAt(int index) { extract(index).reset(); }

void TShapeList::exchange(int index1, int index2) {
    if (index1 < 0 || index1 >= count() || index2 < 0 || index2 >= count())
        throw std::out_of_range("TShapeList::exchange: index out of range");
    std::swap(FItems[static_cast<std::size_t>(index1)], FItems[static_cast<std::size_t>(index2)]);
    raiseSelectionSerial();
}

int TShapeList::indexOf(const TKV_Path* shape) const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == shape) return static_cast<int>(i);
    return -1;
}

TKV_Path* TShapeList::findShapeByID(int id) const {
    for (const auto& s : FItems)
        if (s->FID == id) return s.get();
    return nullptr;
}

// ---- Layers ----------------------------------------------------------------------

void TShapeList::requireLayer(int id, const char* operation) const {
    if (!hasLayer(id))
        throw ELayerError(std::string(operation) + ": no layer with id " + std::to_string(id));
}

int TShapeList::addLayer(int layerId, const QString& name, bool visible) {
    int id = layerId;
    QString layerName = name;
    bool layerVisible = visible;
    if (layerId < 0) {
        // Ids 0 and 3 give id 4, named with the number 5: gaps are not filled. Starting at -1
        // makes the first id 0. Only present layers count, so deleting the largest id makes it
        // available again, and shapes still carrying it then belong to the new layer.
        int largest = -1;
        for (int existing : FLayers) largest = std::max(largest, existing);
        id = largest + 1;
        const QString caption = FMultiLang ? FMultiLang->getTranslation(FLangID, QStringLiteral("lblLayerCaption"))
                                           : QStringLiteral("Layer");
        layerName = caption + QLatin1Char(' ') + QString::number(id + 1);
        layerVisible = true;
    }
    // Checked before anything changes, so a refused id cannot leave the order
    // and the maps describing different sets of layers.
    // The order and the maps hold the same ids (only addLayer and deleteLayer
    // change either), so the map's lookup answers for both.
    if (hasLayer(id))
        throw ELayerError("addLayer: the document already has a layer with id " + std::to_string(id));
    FLayers.push_back(id);
    FLayerDict[id] = layerName;
    FLayerVisible[id] = layerVisible;
    FIsIndependentLayer[id] = false;
    return id;
}

void TShapeList::deleteLayer(int layerId) {
    FLayerVisible.erase(layerId);
    FIsIndependentLayer.erase(layerId);
    FLayerDict.erase(layerId);
    FLayers.erase(std::remove(FLayers.begin(), FLayers.end(), layerId), FLayers.end());
}

void TShapeList::restoreLayers() {
    for (const auto& s : FItems) {
        const int id = s->FLayerID;
        // Ids appended below are found again for later shapes, so two shapes on the same lacking
        // layer add it once. Id 4 yields the name "Layer 5".
        if (std::find(FLayers.begin(), FLayers.end(), id) != FLayers.end()) continue;
        FLayers.push_back(id);
        FLayerVisible[id] = true;
        FLayerDict[id] = QStringLiteral("Layer ") + QString::number(id + 1);
        FIsIndependentLayer[id] = false;
    }
}

void TShapeList::copyLayersFrom(const TShapeList& AShapeList) {
    if (&AShapeList == this) return;
    // The shapes are not touched: their FLayerID may name a layer absent from the copied set,
    // which restoreLayers can add.
    FLayers = AShapeList.FLayers;
    FLayerDict = AShapeList.FLayerDict;
    FLayerVisible = AShapeList.FLayerVisible;
    FIsIndependentLayer = AShapeList.FIsIndependentLayer;
}

bool TShapeList::GetlayerVisible(int id) const {
    // Uses find because operator[] would add an unknown id to the map and is not available on a
    // const one.
    const auto it = FLayerVisible.find(id);
    return it != FLayerVisible.end() && it->second;
}

bool TShapeList::GetIsIndependentLayer(int id) const {
    const auto it = FIsIndependentLayer.find(id);
    return it != FIsIndependentLayer.end() && it->second;
}

QString TShapeList::GetLayerName(int id) const {
    if (!hasLayer(id)) return QString();
    const auto it = FLayerDict.find(id);
    return it != FLayerDict.end() ? it->second : QString();
}

void TShapeList::SetlayerVisible(int id, bool Value) {
    // Checked first because operator[] would insert an unknown id into this one map and leave the
    // four containers describing different layers.
    requireLayer(id, "SetlayerVisible");
    FLayerVisible[id] = Value;
}

void TShapeList::SetIsIndependentLayer(int id, bool Value) {
    requireLayer(id, "SetIsIndependentLayer");
    FIsIndependentLayer[id] = Value;
}

void TShapeList::SetLayerName(int id, const QString& Value) {
    requireLayer(id, "SetLayerName");
    FLayerDict[id] = Value;
}

// ---- Document as a whole -----------------------------------------------------------

void TShapeList::clearAll() {
    FMemo.clear();
    FItems.clear();
    raiseSelectionSerial();
    FLayers.clear();
    FLayerDict.clear();
    FLayerVisible.clear();
    FIsIndependentLayer.clear();
    // Comes after the containers are emptied, so the new layer gets id 0 again and not the old
    // largest id + 1.
    addLayer(-1, QString(), true);
    clearPrintPagesInfo();
    FIsChanged = false;
    FLastChangeTime = 0.0;
    FLastSavedTime = 0.0;
    FLastOperatedTime = 0.0;
    FNumAlwaysShowStitchSimulator = 0;
}

void TShapeList::clearPrintPagesInfo() {
    // assign replaces the whole content, so all three vectors end with length one and stay
    // parallel.
    FPrintScalePos.assign(1, 0);
    FPrintTarget.assign(1, true);
    FPrintOffset.assign(1, TPointF(0.0f, 0.0f));
}

void TShapeList::countNumOfAlwaysShowStitchSimulator() {
    int n = 0;
    for (const auto& s : FItems)
        if (s->FAlwaysShowStitchSimulator) ++n;
    FNumAlwaysShowStitchSimulator = n;
}

// Sets the counter outright, possibly lower than it stood: a largest FID of 7 and a largest group
// id of 9 make the next getNextID return 10. Starting at 0 keeps negative ids out.
void TShapeList::updateLastID() {
    int last = 0;
    for (const auto& s : FItems) last = std::max({last, s->FID, s->FGroupID});
    FLastID = last;
}

// ---- Unit routine ------------------------------------------------------------------

namespace {

// Serves both overloads because the iterator of TShapeList yields plain TKV_Path pointers, as the
// vector's does; none may be null. The linear search keeps the order of first occurrence: groups
// 5, 0, 2, 5 give 5, 2.
template <typename Range>
std::vector<int> collectGroupIDs(const Range& list) {
    std::vector<int> result;
    for (const TKV_Path* s : list) {
        if (s->FGroupID > 0 && std::find(result.begin(), result.end(), s->FGroupID) == result.end())
            result.push_back(s->FGroupID);
    }
    return result;
}

} // namespace

std::vector<int> getGroupIDs(const TShapeList& list) { return collectGroupIDs(list); }

std::vector<int> getGroupIDs(const std::vector<TKV_Path*>& list) { return collectGroupIDs(list); }
