// Shapes to path text and back, elliptic arcs to Bezier shapes, mandala
// copies of free paths.
#include "geometry/uShapeConversions.h"

#include "geometry/UPathConnection.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_geometry.h"
#include "platform/NumberText.h"
#include "platform/Tolerances.h"
#include "platform/TVec2D.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace {

using Vec = TVec2D;

// Turns the frame (u, v) of P(t) = C + u cos t + v sin t on by angle.
void advanceFrame(Vec& u, Vec& v, double angle) {
    // Follows from the addition formulas for cos(t + angle) and sin(t + angle). A quarter turn
    // makes u the old v and v the old -u. Both results are computed before either is stored, as
    // each needs the old pair.
    const double c = std::cos(angle), s = std::sin(angle);
    const Vec nu = u * c + v * s;
    const Vec nv = v * c - u * s;
    u = nu;
    v = nv;
}

} // namespace

// Cuts the arc into equal pieces of at most a quarter turn and writes each as one cubic. The frame
// (u, v) is turned along with the pieces, so that c + u is the current point and v the direction
// of travel there. An affine map takes cubics to cubics, so u and v may differ in length and need
// not be perpendicular.
std::vector<std::unique_ptr<TKV_Path>> ellipseArcToBeziers(TPointF aCenter, TPointF aAxisPoint1, TPointF aAxisPoint2,
                                                           float aStartParam, float aSweep, const TShapeStyle& style,
                                                           TShapeList* idSource) {
    std::vector<std::unique_ptr<TKV_Path>> result;
    // A zero sweep leaves nothing to draw, and NaN would spread into the computed points.
    if (aSweep == 0.0f || !std::isfinite(aSweep) || !std::isfinite(aStartParam)) return result;

    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    constexpr double kQuarter = std::numbers::pi / 2.0;
    const Vec c = toVec2D(aCenter);
    Vec u = toVec2D(aAxisPoint1) - c;
    Vec v = toVec2D(aAxisPoint2) - c;
    // Turns the frame to the start of the arc, so that the arc begins at t = 0 and its first point
    // is simply c + u.
    if (aStartParam != 0.0f) advanceFrame(u, v, aStartParam);

    double sweep = aSweep;
    if (sweep < 0.0) {
        sweep = -sweep;
        // Flipping v turns P(t) into P(-t), so the rest can work with a positive sweep.
        v = v * -1.0;
    }
    // One full turn already covers the ellipse; more would draw over it again.
    if (sweep > kTwoPi) sweep = kTwoPi;

    int n = 1;
    // A sweep of 100 degrees gives ceil(1.11) = 2 pieces of 50 degrees each. A sweep within 0.001
    // of a full turn takes exactly four, whatever the rounding of the quotient.
    if (sweep > kQuarter) n = std::fabs(sweep - kTwoPi) <= 0.001 ? 4 : static_cast<int>(std::ceil(sweep / kQuarter));
    const double s = sweep / n;
    // Handle length as a fraction of v that makes a cubic follow an arc of angle s; for a quarter
    // turn it is about 0.5523.
    const double k = 4.0 / 3.0 * std::tan(s / 4.0);

    Vec start = c + u;
    for (int i = 0; i < n; ++i) {
        const Vec handle1 = start + v * k;
        // Has to stand between the two handles: the first uses the tangent at the start of the
        // piece, the second the tangent at its end.
        advanceFrame(u, v, s);
        const Vec end = c + u;
        const Vec handle2 = end - v * k;
        const int id = idSource ? idSource->getNextID() : -1;
        auto shape = std::make_unique<TKV_Path>(style.PalletIndex, style.Color, style.Thickness, style.Dash, id);
        shape->drawBezierPath(toPointF(start), toPointF(handle1), toPointF(handle2), toPointF(end));
        result.push_back(std::move(shape));
        // The next piece starts from the very same point, so rounding leaves no gap between
        // pieces.
        start = end;
    }
    return result;
}

// ---- Shapes to path text ---------------------------------------------------------------

namespace {

bool isType(const TKV_Path& s, const QString& type) { return s.FShapeType == type; }

double dist(TPointF a, TPointF b) { return std::hypot(double(a.X) - b.X, double(a.Y) - b.Y); }

// Appends "%.4f" of each coordinate, joined by a comma.
void appendCoords(std::string& text, TPointF p) {
    text += numtext::formatFixed(p.X, 4);
    text += ',';
    text += numtext::formatFixed(p.Y, 4);
}

// One element: its letter and its points, each point followed by a blank.
std::string element(char letter, std::initializer_list<TPointF> points) {
    // element('L', {(1, 2.5)}) gives "L1.0000,2.5000 ". The closing blank lets elements be strung
    // together without a separator.
    std::string text(1, letter);
    bool first = true;
    for (const TPointF p : points) {
        if (!first) text += ' ';
        appendCoords(text, p);
        first = false;
    }
    text += ' ';
    return text;
}

std::string moveElement(TPointF p) { return element('M', {p}); }
std::string lineElement(TPointF p) { return element('L', {p}); }
std::string cubicElement(TPointF cp1, TPointF cp2, TPointF end) { return element('C', {cp1, cp2, end}); }
// Leaves out the start point, so the text before it must already have brought the pen there.
std::string cubicElementOf(const TKV_Path& b) { return cubicElement(b.FBezierCp1, b.FBezierCp2, b.FEndPt); }
std::string moveAndCubicOf(const TKV_Path& b) { return moveElement(b.FStartPt) + cubicElementOf(b); }

bool isCircle(const TKV_Path& s) {
    // Ellipses whose axes differ by more than the tolerance are not converted to quarters; their
    // stored path data is used instead.
    return isType(s, ShapeTypes::Ellipse) && std::fabs(double(s.FWidth) - s.FHeight) <= kCircleAxesMm;
}

// Pieces that can join a chain. Dimension lines are annotations: they often
// end on the outline's corners they measure, and must not become part of it.
bool isChainable(const TKV_Path& s) {
    return (isType(s, ShapeTypes::Line) || isType(s, ShapeTypes::Bezier) || isType(s, ShapeTypes::Arc)) &&
           !s.FIsDimensionLine;
}

// The arc as cubic "BEZIER" shapes of at most 90 degrees each, from a copy.
std::vector<std::unique_ptr<TKV_Path>> arcAsCubics(const TKV_Path& arc) {
    std::unique_ptr<TKV_Path> copy = arc.createCopy();
    std::vector<std::unique_ptr<TKV_Path>> pieces = copy->splitArc();
    // The order counts: shapeToPathText takes the start of the first piece and strings the others
    // after it, so the copy, which holds what splitArc leaves, goes to the end.
    pieces.push_back(std::move(copy));
    for (auto& piece : pieces) piece->convertArcToBezier();
    return pieces;
}

// The circle as four quarter cubics from its leftmost point, each drawn as a
// 90-degree arc and converted as arcs are.
std::vector<std::unique_ptr<TKV_Path>> circleAsCubics(const TKV_Path& circle) {
    const TPointF c = circle.FCenter;
    const TPointF radii(circle.FWidth / 2.0f, circle.FHeight / 2.0f);
    std::vector<std::unique_ptr<TKV_Path>> quarters;
    // For a centre of (5, 5) and a width of 4 the quarters begin at (3, 5) and pass (7, 5)
    // halfway.
    TPointF start(c.X - radii.X, c.Y);
    for (int i = 0; i < 4; ++i) {
        const TPointF end = rotatePointAroundCenter(start, c, 90.0f);
        // The id is -1 because the quarters serve only to produce text and never enter a document.
        auto quarter = std::make_unique<TKV_Path>(circle.FPalletIndex, circle.FColor, circle.FThickness, circle.FDash, -1);
        quarter->drawArcPath(c, radii, start, end, 90.0f);
        quarter->convertArcToBezier();
        quarters.push_back(std::move(quarter));
        start = end;
    }
    return quarters;
}

std::string joinStrings(const std::vector<std::string>& strings) {
    std::string text;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (i > 0) text += ' ';
        text += strings[i];
    }
    return text;
}

// A new free path from path text; none when the text does not read as a path.
std::unique_ptr<TKV_Path> freePathFromText(const std::string& text, const TShapeStyle& style, int id) {
    auto shape = std::make_unique<TKV_Path>(style.PalletIndex, style.Color, style.Thickness, style.Dash, id);
    if (!shape->FData.fromSvgText(text)) return nullptr;
    // The data was filled in directly and not by a draw method, so the type and the boundary have
    // to be brought into line here.
    shape->setField(shape->FShapeType, ShapeTypes::Other);
    shape->resetBoundary();
    shape->cleanPathData();
    return shape;
}

} // namespace

// With aContinue the opening move is left out and the shape runs on in the same subpath. The
// caller must see to it that the text so far ends where this shape starts.
std::string shapeToPathText(const TKV_Path& aShape, bool aContinue) {
    std::string text;
    if (isType(aShape, ShapeTypes::Bezier)) {
        if (!aContinue) text += moveElement(aShape.FStartPt);
        text += cubicElementOf(aShape);
    } else if (isType(aShape, ShapeTypes::Arc)) {
        const auto pieces = arcAsCubics(aShape);
        if (!aContinue) text += moveElement(pieces.front()->FStartPt);
        for (const auto& piece : pieces) text += cubicElementOf(*piece);
    } else if (isCircle(aShape)) {
        const auto quarters = circleAsCubics(aShape);
        if (!aContinue) text += moveElement(quarters.front()->FStartPt);
        for (const auto& quarter : quarters) text += cubicElementOf(*quarter);
        // The last quarter ends where the first began, and the z makes the outline a closed one.
        text += "z ";
    } else if (isType(aShape, ShapeTypes::Line)) {
        if (!aContinue) text += moveElement(aShape.FStartPt);
        text += lineElement(aShape.FEndPt);
    } else {
        // Stored path data brings its own moves, so aContinue has no effect here.
        text = aShape.FData.toSvgText();
    }
    return text;
}

// Equality is exact. The palette index is not compared, so shapes of equal colour match even when
// their indices differ.
bool isSameStrokeStyle(const TKV_Path& a, const TKV_Path& b) {
    return a.FColor == b.FColor && a.FThickness == b.FThickness && a.FDash == b.FDash;
}

// Walks backwards from aShape, each time to a shape that touches the current start, until there is
// none. visited must hold aShape on entry, and it also stops the walk on a closed outline: in a
// square entered at side A, it passes D and C and returns B. Shapes met the wrong way round are
// reversed in place, not in a copy.
TKV_Path* findChainStart(TKV_Path* aShape, const std::vector<TKV_Path*>& group, std::vector<TKV_Path*>& visited) {
    TKV_Path* current = aShape;
    if (!isChainable(*current)) return current;
    for (;;) {
        TKV_Path* found = nullptr;
        const TPointF start = current->FStartPt;
        for (TKV_Path* p : group) {
            if (!isChainable(*p) || std::find(visited.begin(), visited.end(), p) != visited.end()) continue;
            // Compared with the shape the walk began at, so that one style holds for the whole way
            // back.
            if (!isSameStrokeStyle(*p, *aShape)) continue;
            if (dist(p->FStartPt, start) < 0.2 || dist(p->FEndPt, start) < 0.2) {
                found = p;
                break;
            }
        }
        if (!found) return current;
        // Turned when its start is the nearer end, so that its end meets the start of the current
        // shape.
        if (dist(found->FEndPt, start) > dist(found->FStartPt, start)) found->reversePath();
        visited.push_back(found);
        current = found;
    }
}

// The forward step of the chain. It keeps no visited list, because convertShapesToPathText erases
// each shape from the group once it is written. Like the backward walk, it reverses the found
// shape itself where needed.
TKV_Path* findNextInChain(const TKV_Path* aShape, const std::vector<TKV_Path*>& group) {
    if (!isChainable(*aShape)) return nullptr;
    const TPointF end = aShape->FEndPt;
    for (TKV_Path* r : group) {
        // aShape is still in the group at this point and could otherwise follow itself when its
        // ends are close together.
        if (r == aShape || !isChainable(*r)) continue;
        if (dist(r->FStartPt, end) < 0.2 || dist(r->FEndPt, end) < 0.2) {
            if (dist(r->FStartPt, end) > dist(r->FEndPt, end)) r->reversePath();
            return r;
        }
    }
    return nullptr;
}

// Chains are built within one group at a time and never across groups. aShapes is rewritten: on
// return it holds the shapes that went into the text, in the order they were written, without the
// free paths and dimension lines that were passed over.
std::string convertShapesToPathText(std::vector<TKV_Path*>& aShapes, const TShapeList& document) {
    std::vector<TKV_Path*> work = aShapes;
    std::vector<std::vector<TKV_Path*>> groups;
    for (const int id : getGroupIDs(document)) {
        std::vector<TKV_Path*> group;
        // The predicate does two jobs: it collects the shapes of this group and has them removed
        // from work, so that no shape lands in two groups.
        std::erase_if(work, [&](TKV_Path* s) {
            if (s->FGroupID != id) return false;
            group.push_back(s);
            return true;
        });
        if (!group.empty()) groups.push_back(std::move(group));
    }
    // What is left belongs to none of the listed groups and is chained together as a last one.
    if (!work.empty()) groups.push_back(std::move(work));
    aShapes.clear();

    std::vector<std::string> strings;
    for (std::vector<TKV_Path*>& group : groups) {
        // State of the open chain: previous is set once its first shape has been written, and
        // successor carries the next shape over to the following turn.
        TKV_Path* previous = nullptr;
        TKV_Path* successor = nullptr;
        std::string chain;
        TPointF chainStart;
        while (!group.empty()) {
            TKV_Path* current = successor;
            if (!current) {
                current = group.front();
                // Testing chain heads is enough, as findNextInChain returns neither kind. The
                // erase before continue keeps the loop moving.
                if (isType(*current, ShapeTypes::Other) || current->FIsDimensionLine) {
                    group.erase(group.begin());
                    continue;
                }
                std::vector<TKV_Path*> visited{current};
                current = findChainStart(current, group, visited);
                chainStart = current->FStartPt;
            }
            // Looked up before current is erased, since it decides whether current opens,
            // continues or ends a chain.
            successor = findNextInChain(current, group);

            const bool convertible = isType(*current, ShapeTypes::Line) || isType(*current, ShapeTypes::Bezier) ||
                                     isType(*current, ShapeTypes::Ellipse) || isType(*current, ShapeTypes::Arc);
            // A shape with no neighbour on either side becomes a path of its own. Ellipses always
            // come this way, because they cannot be part of a chain.
            if ((!previous && !successor) || !convertible) {
                strings.push_back(shapeToPathText(*current, false));
            } else {
                // Only the first shape of a chain writes a move. Three sides of a square give one
                // M followed by three L elements.
                chain += shapeToPathText(*current, previous != nullptr);
                if (successor) {
                    previous = current;
                } else {
                    // The end has come back to within 0.2 of where the chain began, so the outline
                    // is closed.
                    if (dist(chainStart, current->FEndPt) < 0.2) chain += "z";
                    strings.push_back(std::move(chain));
                    // A moved-from string may hold anything, so it is emptied before the next
                    // chain.
                    chain.clear();
                    previous = nullptr;
                }
            }
            // One shape leaves the group on each turn, which ends the loop and keeps a written
            // shape from being found again.
            group.erase(std::find(group.begin(), group.end(), current));
            aShapes.push_back(current);
        }
    }
    return joinStrings(strings);
}

std::unique_ptr<TKV_Path> convertShapesToPath(std::vector<TKV_Path*>& aShapes, TShapeList& document,
                                              const TShapeStyle& style) {
    const std::string text = convertShapesToPathText(aShapes, document);
    // Happens when there was nothing to write, for example with free paths alone. aShapes has been
    // rewritten by then and is empty.
    if (text.empty()) return nullptr;
    auto shape = freePathFromText(text, style, document.getNextID());
    if (shape) shape->getBoundary(true);
    return shape;
}

// Shapes are not chained here: each cubic gets its own move, so an arc cut into three pieces gives
// three subpaths. Free paths are taken in with their stored data, and the list stays as it was.
std::string combineShapesToPathText(const std::vector<TKV_Path*>& aShapes) {
    std::vector<std::string> strings;
    for (const TKV_Path* s : aShapes) {
        if (isType(*s, ShapeTypes::Bezier)) {
            strings.push_back(moveAndCubicOf(*s));
        } else if (isType(*s, ShapeTypes::Arc)) {
            for (const auto& piece : arcAsCubics(*s)) strings.push_back(moveAndCubicOf(*piece));
        } else if (isCircle(*s)) {
            for (const auto& quarter : circleAsCubics(*s)) strings.push_back(moveAndCubicOf(*quarter));
        } else {
            strings.push_back(s->FData.toSvgText());
        }
    }
    return joinStrings(strings);
}

std::unique_ptr<TKV_Path> combineShapesToPath(const std::vector<TKV_Path*>& aShapes, const TShapeStyle& style,
                                              TShapeList* idSource, bool aMoveToOrigin) {
    const std::string text = combineShapesToPathText(aShapes);
    if (text.empty()) return nullptr;
    auto shape = freePathFromText(text, style, idSource ? idSource->getNextID() : -1);
    if (!shape) return nullptr;
    if (aMoveToOrigin) {
        const TRectF box = shape->getBoundary(false);
        // Brings the top left corner of the box to (0, 0): a box at Left 10 and Top 20 shifts the
        // data by (-10, -20). The boundary just measured is then out of date and is reset.
        shape->FData.translate(-box.Left, -box.Top);
        shape->resetBoundary();
    }
    shape->getBoundary(true);
    return shape;
}

// ---- Path to shapes ----------------------------------------------------------------------

void pathDataToShapes(const TPathData& aPathData, std::vector<std::unique_ptr<TKV_Path>>& aList, int aGroupID,
                      float aScale, const TShapeStyle& style, TShapeList* idSource, bool aCloseRuns) {
    // Shapes get ids from idSource, or -1 when there is none, and all join the group aGroupID.
    auto newShape = [&]() {
        auto shape = std::make_unique<TKV_Path>(style.PalletIndex, style.Color, style.Thickness, style.Dash,
                                                idSource ? idSource->getNextID() : -1);
        shape->setField(shape->FGroupID, aGroupID);
        return shape;
    };
    const std::vector<TPathPoint>& pts = aPathData.points();
    TPointF current, start;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const TPointF p = pts[i].Point * aScale;
        switch (pts[i].Kind) {
        case TPathPointKind::MoveTo:
            // Draws nothing; start is kept for a later Close.
            current = start = p;
            break;
        case TPathPointKind::LineTo: {
            auto line = newShape();
            line->drawLinePath(current, p);
            aList.push_back(std::move(line));
            current = p;
            break;
        }
        case TPathPointKind::CurveTo: {
            // A curve takes three entries. If the list ends too early the conversion stops here,
            // and the shapes already added stay in aList.
            if (i + 2 >= pts.size()) return;
            const TPointF cp2 = pts[i + 1].Point * aScale;
            const TPointF end = pts[i + 2].Point * aScale;
            auto curve = newShape();
            curve->drawBezierPath(current, p, cp2, end);
            aList.push_back(std::move(curve));
            current = end;
            // Together with the ++i of the loop this skips the second handle and the end: a curve
            // at 4 uses 4, 5 and 6, and reading goes on at 7.
            i += 2;
            break;
        }
        case TPathPointKind::Close:
            // Without aCloseRuns the run stays open, and current remains at its last point.
            if (!aCloseRuns) break;
            // A run that already ends exactly at its start needs no closing line, which would have
            // no length.
            if (!current.identicalTo(start)) {
                auto line = newShape();
                line->drawLinePath(current, start);
                aList.push_back(std::move(line));
            }
            // Segments that follow a Close without a move start from here, as in SVG path data.
            current = start;
            break;
        }
    }
}

// ---- Mandala copies and centres ------------------------------------------------------------

std::vector<TKV_Path*> replicatePathForMandala(TKV_Path& aShape, TShapeList& document,
                                               const TMandalaPlacement& mandala, int activeLayer, bool aNoSelect) {
    std::vector<TKV_Path*> copies;
    const int N = mandala.NumSections;
    // Also protects the division by N below.
    if (N < 1) return copies;
    const float step = 360.0f / static_cast<float>(N);
    const TPointF centre = aShape.GetCenter();
    const int s = mandala.Section;
    // Centre of the shape turned back to section 0. With 6 sections and the shape in section 2 it
    // goes back by 120 degrees, and copy i then stands at i times 60 degrees from there.
    const TPointF centre0 =
        s == 0 ? centre : rotatePointAroundCenter(centre, mandala.Center, -step * static_cast<float>(s));
    // One id shared by all copies, which marks them as one mandala; each copy also gets an id of
    // its own.
    const int mandalaId = document.getNextID();

    for (int i = 0; i < N; ++i) {
        const TPointF target = rotatePointAroundCenter(centre0, mandala.Center, step * static_cast<float>(i));
        std::unique_ptr<TKV_Path> copy = aShape.createCopy();
        copy->updateId(document.getNextID());
        // Every copy is a shape of its own; a shared GUID would make them one.
        copy->setField(copy->FGUID, newGUID());
        copy->setField(copy->FMandalaID, mandalaId);
        copy->setField(copy->FMandalaCenter, mandala.Center);
        copy->setField(copy->FMandalaSectionID, i);
        copy->setField(copy->FNumMandalaSections, N);
        copy->setField(copy->FMandalaRotation, mandala.Rotation);
        // Turn relative to the original, in radians. With the shape in section 2 of 6, copy 0
        // turns by -120 degrees, copy 2 not at all and copy 3 by 60.
        const double turn = static_cast<double>(i - s) * 360.0 / N * std::numbers::pi / 180.0;
        // The order matters: the centre is brought to the origin, so that the copy turns about
        // itself, and only then moved to its target.
        copy->FData.translate(-centre.X, -centre.Y);
        copy->FData.rotate(turn);
        copy->FData.translate(target.X, target.Y);
        copy->resetBoundary();
        copy->getBoundary(true);
        copy->SetSelected(!aNoSelect && isSamePoint(target, centre, 0.0f));
        // Taken before the move below hands ownership to the document; the returned pointers do
        // not own the copies.
        copies.push_back(copy.get());
        document.add(std::move(copy), activeLayer);
    }
    return copies;
}

TPointF calcCenterOfShapes(const std::vector<TKV_Path*>& aShapes) {
    // Centre of the common box, not the mean of the single centres: boxes from 0 to 10 and from 20
    // to 22 give 11, not 13.
    return calcBoundaryOfShapes(aShapes).centerPoint();
}
