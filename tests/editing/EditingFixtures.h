// Small drawings for the editing tests: shapes made with their builders, a
// document with its intersection list.
#pragma once

#include "geometry/uIntersectionUpkeep.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <memory>

namespace editing_test {

using ShapePtr = std::unique_ptr<TKV_Path>;

inline ShapePtr newShape(int id) {
    return std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, id);
}

inline ShapePtr line(TPointF a, TPointF b, int id) {
    auto s = newShape(id);
    s->drawLinePath(a, b);
    return s;
}

inline ShapePtr circle(TPointF c, float diameter, int id) {
    auto s = newShape(id);
    s->drawEllipsePath(c, diameter, diameter);
    return s;
}

inline ShapePtr dot(TPointF c, int id) {
    auto s = newShape(id);
    s->drawDotPath(c, 0.45f);
    return s;
}

// A document (layer 0 only) with its intersection list. Shapes added with
// add() take ids from the document's counter when their id is 0.
struct Drawing {
    TShapeList doc{nullptr, QStringLiteral("en")};
    TIntersections list;

    TKV_Path* add(ShapePtr s, int layer = 0) {
        if (s->FID == 0) s->updateId(doc.getNextID());
        else if (s->FID > doc.FLastID) doc.FLastID = s->FID;
        return doc.items(doc.add(std::move(s), layer));
    }
    TKV_Path* addLine(TPointF a, TPointF b, int layer = 0) { return add(line(a, b, 0), layer); }
    // Adds the shape and its records, as the drawing tools do.
    TKV_Path* addWithRecords(ShapePtr s, int layer = 0) {
        TKV_Path* p = add(std::move(s), layer);
        calcIntersectionsOfPath(doc, list, *p);
        return p;
    }
};

} // namespace editing_test
