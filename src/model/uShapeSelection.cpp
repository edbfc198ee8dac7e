// The selected shapes and the removal of shapes (see the header).
#include "model/uShapeSelection.h"

#include "platform/ParallelRanges.h"

#include <cstdint>
#include <memory>
#include <unordered_set>

namespace {

bool isType(const TKV_Path& s, const QString& type) { return s.FShapeType == type; }

} // namespace

std::vector<TKV_Path*> getSelectedShapes(const TShapeList& aDocument, bool aWithoutDots, bool aWithoutHoles,
                                         int* aSelectionCount) {
    const std::vector<TKV_Path*> all = getAllSelectedShapes(aDocument);
    if (aSelectionCount) *aSelectionCount = int(all.size());
    return listedOfSelected(all, aWithoutDots, aWithoutHoles);
}

std::vector<TKV_Path*> listedOfSelected(const std::vector<TKV_Path*>& aAllSelected, bool aWithoutDots,
                                        bool aWithoutHoles) {
    std::vector<TKV_Path*> result;
    std::unordered_set<int> listedMandalas;
    for (TKV_Path* s : aAllSelected) {
        if (s->FMandalaID != 0 && listedMandalas.count(s->FMandalaID)) continue;
        if (aWithoutDots && isType(*s, ShapeTypes::Dot)) continue;
        if (aWithoutHoles && isType(*s, ShapeTypes::StitchHole)) continue;
        result.push_back(s);
        if (s->FMandalaID > 0) listedMandalas.insert(s->FMandalaID);
    }
    return result;
}

std::vector<TKV_Path*> getAllSelectedShapes(const TShapeList& aDocument) {
    // Asked for several times a frame: the last answer holds while no shape's
    // flag changed and no list gained, lost or reordered shapes.
    struct Last {
        const TShapeList* Document = nullptr;
        std::uint64_t Serial = 0;
        std::vector<TKV_Path*> Shapes;
    };
    thread_local Last last;
    const std::uint64_t serial = selectionSerial();
    if (last.Document == &aDocument && last.Serial == serial) return last.Shapes;
    // Every shape's flag is read in ranges at once (the walk waits on memory).
    const std::vector<char> selected = flagEachInParallel(
        std::size_t(aDocument.count()), 8192, [&](std::size_t i) { return bool(aDocument.items(int(i))->FSelected); });
    std::vector<TKV_Path*> result;
    for (std::size_t i = 0; i < selected.size(); ++i)
        if (selected[i]) result.push_back(aDocument.items(int(i)));
    last = {&aDocument, serial, result};
    return result;
}

bool deselectAllShapes(const TShapeList& aDocument, const TKV_Path* aEditingText) {
    bool editedWasSelected = false;
    for (TKV_Path* s : aDocument) {
        s->FIsManuallyClicked = false;
        if (!s->FSelected) continue;
        s->SetSelected(false);
        s->clearTempParams();
        if (s == aEditingText) editedWasSelected = true;
    }
    return editedWasSelected;
}

int removeShapes(TShapeList& aDocument, TIntersections& aIntersections, const std::vector<TKV_Path*>& aShapes) {
    if (aShapes.empty()) return 0;
    const std::unordered_set<const TKV_Path*> doomed(aShapes.begin(), aShapes.end());
    aIntersections.removeIf([&doomed](const TIntersection& ict) {
        return doomed.count(ict.FPath1) != 0 || doomed.count(ict.FPath2) != 0;
    });
    // Taken off the back one by one (no gaps to close), the keepers put back
    // in their order: one pass however many go.
    std::vector<std::unique_ptr<TKV_Path>> all;
    all.reserve(static_cast<std::size_t>(aDocument.count()));
    while (!aDocument.isEmpty()) all.push_back(aDocument.extract(aDocument.count() - 1));
    int removed = 0;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (doomed.count(it->get())) {
            it->reset();
            ++removed;
            continue;
        }
        const int layer = (*it)->FLayerID;
        aDocument.add(std::move(*it), layer);
    }
    return removed;
}

int deleteMandalaGroup(TShapeList& aDocument, TIntersections& aIntersections, int aMandalaID) {
    std::vector<TKV_Path*> members;
    for (TKV_Path* s : aDocument)
        if (s->FMandalaID == aMandalaID) members.push_back(s);
    return removeShapes(aDocument, aIntersections, members);
}
