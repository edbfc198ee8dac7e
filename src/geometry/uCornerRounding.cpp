// Corner rounding and meeting lines (see the header).
#include "geometry/uCornerRounding.h"

#include "geometry/uTrimTool.h"
#include "model/uShapeSelection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace {

constexpr double kPi = 3.14159265358979323846;

const QString kRadiusTooLargeKey = QStringLiteral("BevelRadiusTooLarge");

bool isLine(const TKV_Path& s) { return s.FShapeType == ShapeTypes::Line; }

struct DPoint {
    double X = 0.0;
    double Y = 0.0;
};
DPoint widen(TPointF p) { return {p.X, p.Y}; }
TPointF narrow(DPoint p) { return {static_cast<float>(p.X), static_cast<float>(p.Y)}; }
double dist(DPoint a, DPoint b) { return std::hypot(a.X - b.X, a.Y - b.Y); }
DPoint unitFrom(DPoint from, DPoint to) {
    const double d = dist(from, to);
    if (d == 0.0) return {};
    return {(to.X - from.X) / d, (to.Y - from.Y) / d};
}

bool sameDirectionOrOpposite(const TKV_Path& a, const TKV_Path& b) {
    const TPointF ua = calcUnitVector(a.FStartPt, a.FEndPt);
    const TPointF ub = calcUnitVector(b.FStartPt, b.FEndPt);
    return isSamePoint(ua, ub, 0.0f) || isSamePoint(ua, -ub, 0.0f);
}

bool hasEndAt(const TKV_Path& s, TPointF p) { return isSamePoint(s.FStartPt, p, 0.0f) || isSamePoint(s.FEndPt, p, 0.0f); }

// y = a x + b of a line that is not vertical, formed in double from its ends;
// a line flagged horizontal keeps the height of its start.
void lineParameters(const TKV_Path& line, double& a, double& b) {
    if (line.FIsHorizontalLine) {
        a = 0.0;
        b = line.FStartPt.Y;
        return;
    }
    a = (double(line.FStartPt.Y) - line.FEndPt.Y) / (double(line.FStartPt.X) - line.FEndPt.X);
    b = double(line.FStartPt.Y) - a * line.FStartPt.X;
}

// A line gets new end points but keeps its free-angle flag.
void redrawLine(TKV_Path& line, TPointF start, TPointF end) {
    const bool freeAngle = line.FIsFreeAngle;
    line.drawLinePath(start, end);
    line.setField(line.FIsFreeAngle, freeAngle);
}

struct TouchCircle {
    DPoint Centre;
    DPoint T1;
    DPoint T2;
};

// A line of the document by id, none when it went.
TKV_Path* lineByID(const TShapeList& doc, int id) {
    TKV_Path* s = doc.findShapeByID(id);
    return (s != nullptr && isLine(*s)) ? s : nullptr;
}

} // namespace

void unselectShapesOfList(const TShapeList& aList) {
    for (TKV_Path* s : aList) s->SetSelected(false);
}

bool areLinesParallel(const TKV_Path& aLine1, const TKV_Path& aLine2) {
    return isLine(aLine1) && isLine(aLine2) && sameDirectionOrOpposite(aLine1, aLine2);
}

bool areLinesJoinedAtAngle(const TKV_Path& aLine1, const TKV_Path& aLine2) {
    if (aLine1.isIdentical(aLine2)) return false;
    const bool shareEnd = hasEndAt(aLine2, aLine1.FStartPt) || hasEndAt(aLine2, aLine1.FEndPt);
    return shareEnd && !sameDirectionOrOpposite(aLine1, aLine2);
}

void mergeParallelLine(const TGeometryToolContext& aContext, TKV_Path& aLine, TKV_Path& aOther) {
    if (!areLinesParallel(aLine, aOther)) return;
    removeIntersectionsOfPath(aContext.Intersections, &aOther);
    removeIntersectionsOfPath(aContext.Intersections, &aLine);
    std::unique_ptr<TKV_Path> other = aContext.Document.extract(&aOther);

    // The joined line spans both: it runs, in aLine's direction, from the
    // rearmost to the foremost of the four ends. Ends that meet only nearly
    // (within the contact reach, not at 0.01) must not decide which end goes.
    const DPoint u = unitFrom(widen(aLine.FStartPt), widen(aLine.FEndPt));
    const auto along = [&u](TPointF q) { return u.X * q.X + u.Y * q.Y; };
    TPointF start = aLine.FStartPt;
    TPointF end = aLine.FEndPt;
    for (TPointF q : {aOther.FStartPt, aOther.FEndPt}) {
        if (along(q) < along(start)) start = q;
        if (along(q) > along(end)) end = q;
    }
    aLine.drawLinePath(start, end);
    other.reset();
    calcIntersectionsOfPath(aContext.Document, aContext.Intersections, aLine, aContext.Upkeep);
}

bool mergeTouchingParallelLines(const TGeometryToolContext& aContext, TKV_Path& aLine) {
    bool merged = false;
    while (true) {
        std::vector<TKV_Path*> touching;
        collectIntersectingShapes(aContext.Intersections, &aLine, touching, false);
        TKV_Path* partner = nullptr;
        for (TKV_Path* t : touching) {
            if (t == &aLine) continue;
            if (!aContext.Document.GetlayerVisible(t->FLayerID) || t->FLayerID != aLine.FLayerID) continue;
            if (!areLinesParallel(aLine, *t)) continue;
            partner = t;
            break;
        }
        if (partner == nullptr) return merged;
        mergeParallelLine(aContext, aLine, *partner);
        merged = true;
    }
}

bool extendOrTrimLines(const TGeometryToolContext& aContext, TKV_Path& aLine1, TKV_Path& aLine2, TPointF& aPoint,
                       bool aRecalc) {
    const TIntersectionList crossings = calcPathIntersections(aLine1, aLine2, nullptr, true);
    if (crossings.size() != 1) return false;
    const TPointF p = crossings.front()->FPoint;
    aPoint = p;
    if (hasEndAt(aLine1, p) && hasEndAt(aLine2, p)) return false;

    for (TKV_Path* line : {&aLine1, &aLine2}) {
        TPointF start = line->FStartPt;
        TPointF end = line->FEndPt;
        if (calcDistance(start, p) < calcDistance(end, p))
            start = p;
        else
            end = p;
        line->drawLinePath(start, end);
    }
    if (aRecalc) {
        for (TKV_Path* line : {&aLine1, &aLine2}) {
            removeIntersectionsOfPath(aContext.Intersections, line);
            calcIntersectionsOfPath(aContext.Document, aContext.Intersections, *line, aContext.Upkeep);
        }
    }
    return true;
}

namespace {

// Where the arc of a corner goes: the lines as the rounding orders them (a
// vertical one first), the corner, the arc's centre and its touching points.
struct TCornerPlan {
    TKV_Path* L1 = nullptr;
    TKV_Path* L2 = nullptr;
    TPointF Corner;
    TPointF Centre;
    TPointF T1;
    TPointF T2;
};

// Steps shared by the rounding and its fit test: lines near an axis are
// straightened, the corner is found again, a vertical line goes first, the
// circle in the clicked angle is chosen and its touching points are found.
// Changes the two lines (straightening, line parameters, clicked points) and
// nothing else.
TCornerPlan planCorner(TKV_Path* aLine1, TKV_Path* aLine2, TPointF aCorner, float aRadius) {
    TKV_Path* l1 = aLine1;
    TKV_Path* l2 = aLine2;
    TPointF p = aCorner;

    // 1. Nearly axis-parallel lines become exact, moving their end away from the corner.
    for (TKV_Path* line : {l1, l2}) {
        const bool moveStart = calcDistance(line->FStartPt, p) >= calcDistance(line->FEndPt, p);
        straightenNearAxisLine(*line, moveStart);
        line->calcLineParam();
    }
    // 2. The corner of the (possibly straightened) lines.
    calcLineIntersection(l1->FStartPt, l1->FEndPt, l2->FStartPt, l2->FEndPt, p);
    // 3. A vertical line, if any, is the first.
    if (l2->FIsVerticalLine) std::swap(l1, l2);

    // 4. The four circles of the radius that touch both lines, one per angle.
    const double r = aRadius;
    const DPoint dp = widen(p);
    std::array<TouchCircle, 4> circles{};
    const bool firstVertical = l1->FIsVerticalLine;
    if (firstVertical) {
        double a2 = 0.0, b2 = 0.0;
        lineParameters(*l2, a2, b2);
        const double x1 = l1->FStartPt.X;
        const double theta = std::atan(a2);
        const DPoint u{std::cos(theta), std::sin(theta)};
        const double m = kPi / 2.0 - theta;
        const double s = r * std::tan(m / 2.0);
        const double l = r * std::tan(kPi / 2.0 - m / 2.0);
        circles[0] = {{x1 + r, dp.Y - s}, {dp.X, dp.Y - s}, {dp.X + s * u.X, dp.Y + s * u.Y}};
        circles[1] = {{x1 - r, dp.Y + s}, {dp.X, dp.Y + s}, {dp.X - s * u.X, dp.Y - s * u.Y}};
        circles[2] = {{x1 - r, dp.Y - l}, {dp.X, dp.Y - l}, {dp.X - l * u.X, dp.Y - l * u.Y}};
        circles[3] = {{x1 + r, dp.Y + l}, {dp.X, dp.Y + l}, {dp.X + l * u.X, dp.Y + l * u.Y}};
    } else {
        double a1 = 0.0, b1 = 0.0, a2 = 0.0, b2 = 0.0;
        lineParameters(*l1, a1, b1);
        lineParameters(*l2, a2, b2);
        // The vertical shifts that move each line by the radius.
        const double k1 = r * std::sqrt(a1 * a1 + 1.0);
        const double k2 = r * std::sqrt(a2 * a2 + 1.0);
        const double den = a1 - a2;
        const std::array<std::pair<double, double>, 4> shifts{
            {{-k1, -k2}, {-k1, +k2}, {+k1, +k2}, {+k1, -k2}}};
        for (std::size_t i = 0; i < 4; ++i) {
            const double s1 = shifts[i].first, s2 = shifts[i].second;
            const double x = (b2 + s2 - b1 - s1) / den;
            circles[i].Centre = {x, a1 * x + b1 + s1};
        }
    }

    // 5. The circle in the angle the user picked: the one whose direction
    // from the corner is nearest to the bisector of the clicked points.
    const DPoint c = dp;
    for (TKV_Path* line : {l1, l2}) {
        if (isSamePoint(line->FStartPt, p, 0.0f))
            line->setField(line->FClickedPoint, (3.0f * line->FStartPt + line->FEndPt) / 4.0f);
        else if (isSamePoint(line->FEndPt, p, 0.0f))
            line->setField(line->FClickedPoint, (line->FStartPt + 3.0f * line->FEndPt) / 4.0f);
    }
    const DPoint v1 = unitFrom(c, widen(l1->FClickedPoint));
    const DPoint v2 = unitFrom(c, widen(l2->FClickedPoint));
    const DPoint e = [&] {
        const DPoint d{v1.X + v2.X, v1.Y + v2.Y};
        const double len = std::hypot(d.X, d.Y);
        if (len == 0.0) return c;
        return DPoint{c.X + d.X / len, c.Y + d.Y / len};
    }();
    std::size_t chosen = 0;
    double best = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
        const DPoint w = unitFrom(c, circles[i].Centre);
        const double d = dist({c.X + w.X, c.Y + w.Y}, e);
        if (i == 0 || d < best) {
            best = d;
            chosen = i;
        }
    }
    TouchCircle circle = circles[chosen];

    // 6. Touching points: along each line from the corner, on the circle's side.
    if (!firstVertical) {
        const double t = std::sqrt(std::max(0.0, dist(circle.Centre, dp) * dist(circle.Centre, dp) - r * r));
        auto touch = [&](const TKV_Path& line) {
            const DPoint u = unitFrom(widen(line.FStartPt), widen(line.FEndPt));
            const DPoint plus{dp.X + t * u.X, dp.Y + t * u.Y};
            const DPoint minus{dp.X - t * u.X, dp.Y - t * u.Y};
            return dist(minus, circle.Centre) < dist(plus, circle.Centre) ? minus : plus;
        };
        circle.T1 = touch(*l1);
        circle.T2 = touch(*l2);
    }
    return {l1, l2, p, narrow(circle.Centre), narrow(circle.T1), narrow(circle.T2)};
}

// The end a line keeps when it is cut back to its touching point t: its
// start when t lies no farther from the start than the corner, else its end.
bool cutKeepsStart(const TKV_Path& aLine, TPointF aTouch, TPointF aCorner) {
    return !(calcDistance(aTouch, aLine.FStartPt) > calcDistance(aCorner, aLine.FStartPt));
}

// The arc touches the line within the part that stays: between the corner
// and the kept end (that end itself included, where the line then ends with
// no length and goes). A touching point beyond the kept end, or on the other
// side of the corner, would stretch the line past its own end.
bool touchesWithinLine(const TKV_Path& aLine, TPointF aTouch, TPointF aCorner) {
    const TPointF kept = cutKeepsStart(aLine, aTouch, aCorner) ? aLine.FStartPt : aLine.FEndPt;
    if (isSamePoint(aTouch, kept, 0.0f)) return true;
    const DPoint toTouch{double(aTouch.X) - aCorner.X, double(aTouch.Y) - aCorner.Y};
    const DPoint toKept{double(kept.X) - aCorner.X, double(kept.Y) - aCorner.Y};
    if (toTouch.X * toKept.X + toTouch.Y * toKept.Y < 0.0) return false;
    return std::hypot(toTouch.X, toTouch.Y) <= std::hypot(toKept.X, toKept.Y);
}

} // namespace

bool cornerRadiusFits(const TKV_Path& aLine1, const TKV_Path& aLine2, TPointF aCorner, float aRadius) {
    if (!(aRadius > 0.0f) || !std::isfinite(aRadius)) return false;
    const std::unique_ptr<TKV_Path> l1 = aLine1.createCopy();
    const std::unique_ptr<TKV_Path> l2 = aLine2.createCopy();
    const TCornerPlan plan = planCorner(l1.get(), l2.get(), aCorner, aRadius);
    const auto finite = [](TPointF q) { return std::isfinite(q.X) && std::isfinite(q.Y); };
    if (!finite(plan.Centre) || !finite(plan.T1) || !finite(plan.T2)) return false;
    return touchesWithinLine(*plan.L1, plan.T1, plan.Corner) && touchesWithinLine(*plan.L2, plan.T2, plan.Corner);
}

TKV_Path* roundCorner(const TGeometryToolContext& aContext, TKV_Path* aLine1, TKV_Path* aLine2, TPointF aCorner,
                      float aRadius) {
    TShapeList& doc = aContext.Document;
    const TCornerPlan plan = planCorner(aLine1, aLine2, aCorner, aRadius);
    TKV_Path* const l1 = plan.L1;
    TKV_Path* const l2 = plan.L2;
    const TPointF p = plan.Corner;
    const TPointF centre = plan.Centre;
    const TPointF t1 = plan.T1;
    const TPointF t2 = plan.T2;

    // 7. The arc, the short way from T1 to T2.
    std::unique_ptr<TKV_Path> arc = newPieceOf(*l1, doc);
    arc->drawArcPath(centre, {aRadius, aRadius}, t1, t2, calcSignedAngle(centre, t1, t2, false, 0.0f));
    TKV_Path* arcShape = arc.get();
    doc.add(std::move(arc), aContext.ActiveLayer);

    // 8. Each line cut back to its touching point.
    for (auto [line, t] : {std::pair{l1, t1}, std::pair{l2, t2}}) {
        if (cutKeepsStart(*line, t, p))
            redrawLine(*line, line->FStartPt, t);
        else
            redrawLine(*line, t, line->FEndPt);
    }

    // 9. Records anew; a line with nothing left goes.
    for (TKV_Path* line : {l1, l2}) {
        removeIntersectionsOfPath(aContext.Intersections, line);
        if (isSamePoint(line->FStartPt, line->FEndPt, 0.0f))
            deleteShapeWithIntersections(doc, aContext.Intersections, line);
        else
            calcIntersectionsOfPath(doc, aContext.Intersections, *line, aContext.Upkeep);
    }
    calcIntersectionsOfPath(doc, aContext.Intersections, *arcShape, aContext.Upkeep);

    // 10. The corner is done: the next one starts with a new pair.
    deselectAllShapes(doc, nullptr);
    return arcShape;
}

TToolOutcome roundCornerOfTwoSelectedLines(const TGeometryToolContext& aContext, float aRadius) {
    TToolOutcome outcome;
    TShapeList& doc = aContext.Document;
    std::vector<TKV_Path*> lines;
    for (TKV_Path* s : doc) {
        if (s->FSelected && isLine(*s) && s->FGroupID == 0) lines.push_back(s);
        if (lines.size() == 2) break;
    }
    if (lines.size() < 2) return outcome;
    const int id1 = lines[0]->FID;
    const int id2 = lines[1]->FID;
    for (TKV_Path* line : lines) line->calcLineParam();

    // Joining may take the other selected line in, so both are looked up anew.
    bool merged = false;
    if (TKV_Path* l = lineByID(doc, id1)) merged |= mergeTouchingParallelLines(aContext, *l);
    if (TKV_Path* l = lineByID(doc, id2)) merged |= mergeTouchingParallelLines(aContext, *l);
    outcome.TakeSnapshot = merged;
    TKV_Path* l1 = lineByID(doc, id1);
    TKV_Path* l2 = lineByID(doc, id2);
    if (l1 == nullptr || l2 == nullptr) return outcome;

    bool extended = false;
    if (!l1->doesItIntersectWith(*l2)) {
        TPointF meeting;
        extended = extendOrTrimLines(aContext, *l1, *l2, meeting, false);
    }

    TPointF corner;
    const TIntersectionList crossings = calcPathIntersections(*l1, *l2, nullptr, true);
    if (!crossings.empty() && l1->calcCrossPointWith(*l2, corner)) {
        if (!cornerRadiusFits(*l1, *l2, corner, aRadius)) {
            // What a join or an extension changed stays with its records up to
            // date, as when the lines do not cross; the command as a whole
            // refuses beforehand (roundCornersOfSelectedLines).
            if (extended) {
                for (TKV_Path* line : {l1, l2}) {
                    removeIntersectionsOfPath(aContext.Intersections, line);
                    calcIntersectionsOfPath(doc, aContext.Intersections, *line, aContext.Upkeep);
                }
                outcome.TakeSnapshot = true;
            }
            outcome.MessageKeys.push_back(kRadiusTooLargeKey);
            return outcome;
        }
        roundCorner(aContext, l1, l2, corner, aRadius);
        outcome.TakeSnapshot = true;
        return outcome;
    }
    if (extended) {
        // The extension stays: its records are brought up to date and it is one undo step.
        for (TKV_Path* line : {l1, l2}) {
            removeIntersectionsOfPath(aContext.Intersections, line);
            calcIntersectionsOfPath(doc, aContext.Intersections, *line, aContext.Upkeep);
        }
        outcome.TakeSnapshot = true;
    }
    outcome.MessageKeys.push_back(QStringLiteral("CantMentori"));
    return outcome;
}

namespace {

// The bevel command itself (see roundCornersOfSelectedLines).
TToolOutcome roundSelectedCorners(const TGeometryToolContext& aContext, float aRadius) {
    TToolOutcome outcome;
    TShapeList& doc = aContext.Document;
    std::vector<TKV_Path*> lines;
    for (TKV_Path* s : getSelectedShapes(doc, true, true))
        if (isLine(*s)) lines.push_back(s);
    for (TKV_Path* line : lines)
        if (!line->FIsManuallyClicked) line->setField(line->FClickedPoint, line->GetCenter());

    auto absorb = [&outcome](const TToolOutcome& step) {
        outcome.TakeSnapshot |= step.TakeSnapshot;
        outcome.MessageKeys.insert(outcome.MessageKeys.end(), step.MessageKeys.begin(), step.MessageKeys.end());
    };

    if (lines.size() == 2) {
        unselectShapesOfList(doc);
        lines[0]->SetSelected(true);
        lines[1]->SetSelected(true);
        absorb(roundCornerOfTwoSelectedLines(aContext, aRadius));
    } else if (lines.size() > 2) {
        // Pairs by id: a rounding may free lines, and a freed line's address
        // may come back as a new shape.
        std::vector<std::pair<int, int>> pairs;
        for (std::size_t i = 0; i < lines.size(); ++i)
            for (std::size_t j = i + 1; j < lines.size(); ++j)
                if (areLinesJoinedAtAngle(*lines[i], *lines[j])) pairs.emplace_back(lines[i]->FID, lines[j]->FID);
        unselectShapesOfList(doc);
        for (const auto& [id1, id2] : pairs) {
            TKV_Path* a = lineByID(doc, id1);
            TKV_Path* b = lineByID(doc, id2);
            if (a == nullptr || b == nullptr) continue;
            a->SetSelected(true);
            b->SetSelected(true);
            absorb(roundCornerOfTwoSelectedLines(aContext, aRadius));
            for (int id : {id1, id2})
                if (TKV_Path* l = lineByID(doc, id)) l->SetSelected(false);
        }
    }
    outcome.Result = lines.size() >= 2;
    return outcome;
}

// A copy of the document with its records, to try a command on first.
struct TTrialDrawing {
    explicit TTrialDrawing(const TGeometryToolContext& aSource)
        : Document(aSource.Document.multiLang(), aSource.Document.FLangID), Context(Document, Intersections) {
        const TShapeList& source = aSource.Document;
        Document.copyLayersFrom(source);
        Document.FLastID = source.FLastID;
        std::unordered_map<const TKV_Path*, TKV_Path*> copyOf;
        for (const TKV_Path* s : source) {
            std::unique_ptr<TKV_Path> c = s->createCopy();
            c->FIsManuallyClicked = s->FIsManuallyClicked;
            copyOf[s] = c.get();
            Document.add(std::move(c), s->FLayerID);
        }
        for (const TIntersection* r : aSource.Intersections) {
            const auto p1 = copyOf.find(r->FPath1);
            const auto p2 = copyOf.find(r->FPath2);
            if (p1 == copyOf.end() || p2 == copyOf.end()) continue;
            std::unique_ptr<TIntersection> c = r->createCopy();
            c->FPath1 = p1->second;
            c->FPath2 = p2->second;
            Intersections.Add(c);
        }
        Context.Upkeep = aSource.Upkeep;
        Context.ActiveLayer = aSource.ActiveLayer;
        Context.View = aSource.View;
        Context.IsStyleVisible = aSource.IsStyleVisible;
    }

    TShapeList Document;
    TIntersections Intersections;
    TGeometryToolContext Context;
};

bool refusesForRadius(const TToolOutcome& aOutcome) {
    return std::find(aOutcome.MessageKeys.begin(), aOutcome.MessageKeys.end(), kRadiusTooLargeKey) !=
           aOutcome.MessageKeys.end();
}

} // namespace

TToolOutcome roundCornersOfSelectedLines(const TGeometryToolContext& aContext, float aRadius) {
    int lines = 0;
    for (const TKV_Path* s : getSelectedShapes(aContext.Document, true, true))
        if (isLine(*s)) ++lines;
    if (lines >= 2) {
        // Rounding one corner shortens the lines the next one needs, and the
        // joins come first: whether the radius fits every corner shows only
        // on a trial run. A radius that does not fit leaves the drawing as it was.
        TTrialDrawing trial(aContext);
        if (refusesForRadius(roundSelectedCorners(trial.Context, aRadius))) {
            TToolOutcome refused;
            refused.MessageKeys.push_back(kRadiusTooLargeKey);
            return refused;
        }
    }
    return roundSelectedCorners(aContext, aRadius);
}
