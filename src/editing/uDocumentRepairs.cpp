// Stitch-link repair, removal of duplicate shapes, and the repairs of records
// read from a file.
#include "editing/uDocumentRepairs.h"

#include "editing/uMandala.h"
#include "editing/uSelection.h"
#include "settings/UKV_Pallet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

bool isType(const TKV_Path& s, const QString& type) { return s.FShapeType == type; }

} // namespace

namespace {

// Earlier shapes of one layer and type, found near a point. Two shapes can
// be identical only when their key points (below) lie within a fraction of
// a millimetre: the grid hands out the shapes of the 3 x 3 cells around a
// point, and shapes without a usable key point are tried with every shape.
class TDuplicateCandidates {
public:
    template <typename Fn>
    bool anyNear(const TKV_Path& b, Fn&& matches) const {
        for (const TKV_Path* a : FUnkeyed)
            if (matches(a)) return true;
        std::int64_t cx = 0, cy = 0;
        if (!cellOf(b, cx, cy)) {
            for (const auto& [key, cell] : FCells)
                for (const TKV_Path* a : cell)
                    if (matches(a)) return true;
            return false;
        }
        for (std::int64_t x = cx - 1; x <= cx + 1; ++x)
            for (std::int64_t y = cy - 1; y <= cy + 1; ++y) {
                const auto it = FCells.find(key(x, y));
                if (it == FCells.end()) continue;
                for (const TKV_Path* a : it->second)
                    if (matches(a)) return true;
            }
        return false;
    }
    void add(const TKV_Path* a) {
        std::int64_t cx = 0, cy = 0;
        if (cellOf(*a, cx, cy))
            FCells[key(cx, cy)].push_back(a);
        else
            FUnkeyed.push_back(a);
    }

private:
    // Identical shapes' key points differ by less than 0.02 (points equal
    // after rounding to 0.01) or by the relative tolerance of point equality
    // (at most 0.18 within the keyed range): well inside one cell.
    static constexpr float kKeyedRange = 100000.0f;
    static bool keyPoint(const TKV_Path& s, TPointF& p) {
        if (s.FShapeType == ShapeTypes::Line || s.FShapeType == ShapeTypes::Bezier)
            p = TPointF((s.FStartPt.X + s.FEndPt.X) / 2.0f, (s.FStartPt.Y + s.FEndPt.Y) / 2.0f);
        else if (s.FShapeType == ShapeTypes::StitchHole || s.FShapeType == ShapeTypes::Text)
            p = s.FStartPt;  // a text's anchor is part of what it is
        else if (s.FShapeType == ShapeTypes::Arc || s.FShapeType == ShapeTypes::Dot || s.FShapeType == ShapeTypes::Ellipse)
            p = s.FCenter;
        else
            return false;
        return std::isfinite(p.X) && std::isfinite(p.Y) && std::fabs(p.X) <= kKeyedRange &&
               std::fabs(p.Y) <= kKeyedRange;
    }
    static bool cellOf(const TKV_Path& s, std::int64_t& cx, std::int64_t& cy) {
        TPointF p;
        if (!keyPoint(s, p)) return false;
        cx = static_cast<std::int64_t>(std::floor(p.X));
        cy = static_cast<std::int64_t>(std::floor(p.Y));
        return true;
    }
    static std::uint64_t key(std::int64_t x, std::int64_t y) {
        return (static_cast<std::uint64_t>(x) << 32) ^ (static_cast<std::uint64_t>(y) & 0xFFFFFFFFu);
    }
    std::unordered_map<std::uint64_t, std::vector<const TKV_Path*>> FCells;
    std::vector<const TKV_Path*> FUnkeyed;
};

} // namespace

TDuplicateShapes findDuplicateShapes(const TShapeList& aDocument) {
    TDuplicateShapes result;
    std::unordered_set<const TKV_Path*> doomedShapes;
    std::unordered_set<int> doomedGroups;
    auto isGoing = [&](const TKV_Path* s) {
        return doomedShapes.count(s) != 0 || (s->FMandalaID > 0 && doomedGroups.count(s->FMandalaID) != 0);
    };
    // Only shapes of one layer and one type, lying close together, can be
    // identical: compare within those buckets. Which earlier shape matches
    // does not matter, only whether one does.
    std::unordered_map<int, std::unordered_map<QString, TDuplicateCandidates>> buckets;
    for (const TKV_Path* b : aDocument) {
        TDuplicateCandidates& earlier = buckets[b->FLayerID][b->FShapeType];
        if (!isGoing(b)) {
            const bool repeats = earlier.anyNear(*b, [&](const TKV_Path* a) {
                if (isGoing(a)) return false;
                if (b->FMandalaID > 0 && a->FMandalaID == b->FMandalaID) return false;
                return a->isIdentical(*b);
            });
            if (repeats) {
                if (b->FMandalaID > 0) {
                    doomedGroups.insert(b->FMandalaID);
                    result.MandalaIDs.push_back(b->FMandalaID);
                } else {
                    doomedShapes.insert(b);
                    result.Shapes.push_back(const_cast<TKV_Path*>(b));
                }
            }
        }
        earlier.add(b);
    }
    return result;
}

int deleteDuplicateShapes(TShapeList& aDocument, TIntersections& aIntersections, bool aCountOnly) {
    const TDuplicateShapes found = findDuplicateShapes(aDocument);
    if (!aCountOnly) {
        removeShapes(aDocument, aIntersections, found.Shapes);
        for (int id : found.MandalaIDs) deleteMandalaGroup(aDocument, aIntersections, id);
    }
    return found.count();
}


// ---- Records read from a file ---------------------------------------------------------------

bool rebuildEmptyTextOutline(TKV_Path& aShape, TTextOutlineBudget* aBudget) {
    if (aShape.FShapeType != ShapeTypes::Text || !aShape.FData.isEmpty() || aShape.FText.trimmed().isEmpty())
        return false;
    if (aBudget) {
        if (aBudget->Texts <= 0 || aShape.FText.size() > aBudget->Characters) {
            ++aBudget->LeftOut;
            return false;
        }
        --aBudget->Texts;
        aBudget->Characters -= aShape.FText.size();
    }
    aShape.drawTextPath(aShape.FText, aShape.FStartPt, aShape.FFontSize, aShape.FRotation, aShape.FFontFamily,
                        aShape.FTextRadius, aShape.FTextStretch);
    return !aShape.FData.isEmpty();
}

int boundReadShapeValues(TKV_Path& aShape) {
    int changed = 0;
    if (aShape.FPalletIndex >= kPalletCount) {
        aShape.setField(aShape.FPalletIndex, -1);
        ++changed;
    }
    if (aShape.FMandalaID > 0 && aShape.FNumMandalaSections > kMaxMandalaSections) {
        aShape.setField(aShape.FMandalaID, 0);
        ++changed;
    }
    return changed;
}

namespace {

bool isUsableLayerId(int id) { return id >= 0 && id <= kLargestReadId; }

// Layer ids out of range get new ones above the largest usable one, in layer
// order first, then in document order for ids only shapes name.
int repairReadLayerIds(TShapeList& aDocument) {
    int largest = -1;
    for (int id : aDocument.Layers())
        if (isUsableLayerId(id)) largest = std::max(largest, id);
    for (const TKV_Path* s : aDocument)
        if (isUsableLayerId(s->FLayerID)) largest = std::max(largest, s->FLayerID);

    std::map<int, int> newIds;
    auto newIdOf = [&](int old) {
        auto it = newIds.find(old);
        if (it == newIds.end()) it = newIds.emplace(old, ++largest).first;
        return it->second;
    };
    for (int id : aDocument.Layers())
        if (!isUsableLayerId(id)) newIdOf(id);
    for (TKV_Path* s : aDocument)
        if (!isUsableLayerId(s->FLayerID)) s->setField(s->FLayerID, newIdOf(s->FLayerID));
    if (newIds.empty()) return 0;

    // The layer list is rebuilt in its order, each layer with its name and flags.
    struct TLayerEntry {
        int Id;
        QString Name;
        bool Visible;
        bool Independent;
    };
    std::vector<TLayerEntry> entries;
    const std::vector<int> old = aDocument.Layers();
    for (int id : old)
        entries.push_back({isUsableLayerId(id) ? id : newIds.at(id), aDocument.GetLayerName(id),
                           aDocument.GetlayerVisible(id), aDocument.GetIsIndependentLayer(id)});
    for (int id : old) aDocument.deleteLayer(id);
    for (const TLayerEntry& e : entries) {
        aDocument.addLayer(e.Id, e.Name, e.Visible);
        aDocument.SetIsIndependentLayer(e.Id, e.Independent);
    }
    return static_cast<int>(newIds.size());
}

} // namespace

TReadIdRepairs repairReadIds(TShapeList& aDocument, const std::vector<TKV_Path*>& aRenumber) {
    TReadIdRepairs done;
    done.Layers = repairReadLayerIds(aDocument);

    // Ids about to be replaced must not raise the counter.
    std::vector<int> oldIds;
    oldIds.reserve(aRenumber.size());
    for (TKV_Path* s : aRenumber) {
        oldIds.push_back(s->FID);
        s->updateId(-1);
    }
    std::vector<std::pair<TKV_Path*, int>> groups;
    std::vector<std::pair<TKV_Path*, int>> mandalas;
    for (TKV_Path* s : aDocument) {
        if (s->FGroupID > kLargestReadId) {
            groups.emplace_back(s, s->FGroupID);
            s->setField(s->FGroupID, 0);
        }
        if (s->FMandalaID > kLargestReadId) {
            mandalas.emplace_back(s, s->FMandalaID);
            s->setField(s->FMandalaID, 0);
        }
    }
    aDocument.updateLastID();
    // Mandala ids come from the same counter: a new mandala must not take the
    // id of one that was read.
    for (const TKV_Path* s : aDocument) aDocument.FLastID = std::max(aDocument.FLastID, s->FMandalaID);

    std::unordered_map<int, int> replacedHoleIds;
    for (std::size_t i = 0; i < aRenumber.size(); ++i) {
        TKV_Path* s = aRenumber[i];
        s->updateId(aDocument.getNextID());
        if (oldIds[i] > kLargestReadId && s->FShapeType == ShapeTypes::StitchHole)
            replacedHoleIds.emplace(oldIds[i], s->FID);
    }
    auto giveNewIds = [&aDocument](std::vector<std::pair<TKV_Path*, int>>& members, int TKV_Path::*field) {
        std::unordered_map<int, int> newIds;
        for (auto& [shape, old] : members) {
            auto it = newIds.find(old);
            if (it == newIds.end()) it = newIds.emplace(old, aDocument.getNextID()).first;
            shape->setField(shape->*field, it->second);
        }
        return static_cast<int>(newIds.size());
    };
    done.Groups = giveNewIds(groups, &TKV_Path::FGroupID);
    done.Mandalas = giveNewIds(mandalas, &TKV_Path::FMandalaID);

    // A link to an id no hole kept names no hole: it may not name whatever
    // shape the new numbering gave that number.
    auto follow = [&replacedHoleIds](TKV_Path& hole, int& link) {
        if (link <= kLargestReadId) return;
        const auto it = replacedHoleIds.find(link);
        hole.setField(link, it != replacedHoleIds.end() ? it->second : -1);
    };
    for (TKV_Path* s : aDocument) {
        if (s->FShapeType != ShapeTypes::StitchHole) continue;
        follow(*s, s->FPrevStitchID);
        follow(*s, s->FNextStitchID);
    }
    return done;
}

int repairPrintScalePositions(TShapeList& aDocument) {
    int changed = 0;
    for (int& place : aDocument.FPrintScalePos)
        if (place < 0 || place > 4) {
            place = 0;
            ++changed;
        }
    return changed;
}
