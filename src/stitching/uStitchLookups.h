// Look-ups the stitch placements repeat over a fixed list of shapes: where a
// probe shape (the search line of the box stitch) crosses them, and which
// straight segment of them lies under a point (the stitch order). Both give
// exactly the answers of the intersection upkeep and of
// findSegmentDirectionAtPoint over the whole list, but look only at the shapes
// whose boxes lie near, so the work stays linear in the shapes met.
#pragma once

#include "model/UKorvel_document.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TShapeLookup {
public:
    // One crossing of the probe with a shape of the list.
    struct TCrossing {
        TPointF Point;
        TKV_Path* Shape = nullptr;
    };

    // Over aShapes (not owned; they must outlive the look-up and keep their
    // geometry). The document decides layer visibility and independence as
    // the intersection upkeep does; the shapes need not belong to it.
    TShapeLookup(const TShapeList& aDocument, std::vector<TKV_Path*> aShapes);

    const std::vector<TKV_Path*>& shapes() const { return FShapes; }

    // The records calcIntersectionsOfPath would append for aProbe against the
    // list (as if the list were the document): per eligible partner, in list
    // order, the crossing finder's points and then the contact pass's, each
    // new pair-and-point once; with the partner each lies on.
    // Cost: the grid query of the probe's box, then FindShapeIntersections and the
    // contact pass for each nearby shape only.
    std::vector<TCrossing> crossingsWith(TKV_Path& aProbe) const;

    // findSegmentDirectionAtPoint over the list.
    bool segmentDirectionAt(TPointF aPoint, TPointF& aDirection, TKV_Path*& aShape) const;

    // Indices (ascending) of the shapes whose boxes (grown by 0.2) may meet
    // the rectangle: every shape that does is among them.
    std::vector<int> candidates(const TRectF& aBox) const { return FShapeGrid.query(aBox); }

private:
    // Boxes filed by square cells; a query gives every box that may meet a
    // rectangle, as ascending indices.
    class Grid {
    public:
        void build(const std::vector<TRectF>& aBoxes, float aMargin);
        std::vector<int> query(const TRectF& aBox) const;

    private:
        std::int64_t cellKey(int ix, int iy) const { return (std::int64_t(ix) << 32) ^ std::uint32_t(iy); }
        int cellOf(float v) const;
        int FCount = 0;
        float FCell = 1.0f;
        std::unordered_map<std::int64_t, std::vector<int>> FCells;
        // Boxes that would fill too many cells (or are not finite); always given.
        std::vector<int> FLarge;
    };

    const TShapeList& FDocument;
    std::vector<TKV_Path*> FShapes;
    std::vector<TRectF> FBoxes;
    Grid FShapeGrid;
    // The segment search runs over pieces of at most a few segments each, so
    // that a long outline is not searched whole: a short shape is its own
    // piece; a long one is cut into copies of runs of its segments (owned
    // here), in outline order, each remembering its shape.
    std::vector<TKV_Path*> FPieces;
    std::vector<TKV_Path*> FPieceOwner;
    std::vector<std::unique_ptr<TKV_Path>> FPieceCopies;
    Grid FPieceGrid;
};


