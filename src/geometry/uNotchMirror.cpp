// Notch and mirror (see the header).
#include "geometry/uNotchMirror.h"

#include "platform/TGUID.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Builds V-shaped notches from two clicks and reflects shapes across a line, working on the shared
// document and its intersection list. makeNotch keeps its progress in the caller's point list:
// while that is empty a base is sought, afterwards the computed geometry goes to the preview or to
// createNotchLines. That function adds full-length lines, reads from the intersection list what
// they cross, then shortens them. mirrorSymmetryTargets collects the flagged shapes for
// mirrorShapes, which settles the axis, adds the copies and relinks stitching holes last. When a
// listed line changes, its old intersection records go before new ones are calculated.
constexpr double kPi = 3.14159265358979323846;
// The notch lines reach this far past the tip, in depths.
constexpr float kNotchReach = 1.5f;
constexpr TAlphaColor kNotchAxisColor = 0xFF0000FFu;
constexpr TAlphaColor kNotchSideColor = 0xFFFFFF00u;

bool isType(const TKV_Path& s, const QString& type) { return s.FShapeType == type; }

// The notch line's crossings that count: not with the other notch line, not
// at the base point, and ahead of the tip along a notch direction.
std::vector<TIntersection*> notchCrossings(const TGeometryToolContext& ctx, const TKV_Path& line,
                                           const TKV_Path& otherLine, const TNotchGeometry& notch) {
    // These point at the list's own records, so they hold only until the line's intersections are
    // removed.
    std::vector<TIntersection*> kept;
    for (TIntersection* r : getIntersectionsOfShape(ctx.Intersections, &line)) {
        const TKV_Path* partner = r->FPath1 == &line ? r->FPath2 : r->FPath1;
        if (partner == &otherLine) continue;
        if (isSamePoint(r->FPoint, notch.Base, 0.0f)) continue;
        // A crossing behind the tip gives the opposite unit vector and is dropped. Both directions
        // are accepted because the function is not told which of the two lines it was given.
        const TPointF u = calcUnitVector(notch.Tip, r->FPoint);
        if (!isSamePoint(u, notch.Dir1, 0.0f) && !isSamePoint(u, notch.Dir2, 0.0f)) continue;
        kept.push_back(r);
    }
    return kept;
}

// Compares addresses, so line must be the listed shape itself and not a copy. For a record that
// does not involve line the result is FPath1.
TKV_Path* partnerOf(const TIntersection& r, const TKV_Path& line) { return r.FPath1 == &line ? r.FPath2 : r.FPath1; }

// Which crossing a notch line ends at, none when it crosses nothing that counts.
TIntersection* chooseNotchCrossing(const std::vector<TIntersection*>& crossings, const TKV_Path& line,
                                   const std::vector<TKV_Path*>& underBase, const TNotchGeometry& notch) {
    // Each crossed shape once, however often the line crosses it, so that the size counts shapes
    // and not crossings.
    std::vector<TKV_Path*> crossed;
    for (TIntersection* r : crossings) {
        TKV_Path* partner = partnerOf(*r, line);
        if (std::find(crossed.begin(), crossed.end(), partner) == crossed.end()) crossed.push_back(partner);
    }
    std::vector<TKV_Path*> candidates;
    if (crossed.size() == 1) {
        candidates = crossed;
    } else {
        // With several shapes crossed, colour decides: only those sharing the colour of a shape
        // under the base stay candidates.
        for (TKV_Path* c : crossed)
            for (TKV_Path* h : underBase)
                if (c->FColor == h->FColor) candidates.push_back(c);
    }
    // If the line crosses the single candidate more than once, the first record in list order is
    // taken.
    if (candidates.size() == 1) {
        for (TIntersection* r : crossings)
            if (partnerOf(*r, line) == candidates.front()) return r;
        return nullptr;
    }
    // The crossing lying most behind the base point as seen toward the tip:
    // the outline the notch was started on, rather than a shape inside it.
    TIntersection* best = nullptr;
    // Both vectors are unit vectors from the base, so the dot product runs from 1 (toward the tip)
    // to -1 (straight behind) and distance plays no part. With the tip to the right, a crossing to
    // the left scores -1 and beats one straight above, which scores 0. On a tie the earlier one
    // stays; without crossings the result is null.
    double bestDot = 0.0;
    const TPointF toTip = calcUnitVector(notch.Base, notch.Tip);
    for (TIntersection* r : crossings) {
        const TPointF toPoint = calcUnitVector(notch.Base, r->FPoint);
        const double dot = double(toPoint.X) * toTip.X + double(toPoint.Y) * toTip.Y;
        if (best == nullptr || dot < bestDot) {
            best = r;
            bestDot = dot;
        }
    }
    return best;
}

// The image of a point across the axis through axisStart along d (n = d
// turned by 90 degrees): the foot of the perpendicular, then through it.
TPointF mirrorImage(TPointF x, TPointF axisStart, TPointF d, TPointF n) {
    // Starts as x because a failed intersection leaves it untouched: x is then reflected through
    // itself and stays in place. Normally, for an axis through the origin along (1, 0), the point
    // (3, 2) has its foot at (3, 0) and its image at (3, -2).
    TPointF foot = x;
    intersectInfiniteLines(axisStart, d, n, x, foot);
    return reflectPointThrough(x, foot);
}

// The reflection across the line through a along the unit vector d.
TPathMatrix reflectionAcross(TPointF a, TPointF d) {
    // d is a unit vector only to single precision; dividing by its length again keeps the matrix
    // from scaling the path slightly. d must not be zero.
    const double len = std::hypot(double(d.X), double(d.Y));
    const double dx = d.X / len, dy = d.Y / len;
    TPathMatrix m;
    m.M11 = dx * dx - dy * dy;
    m.M12 = 2.0 * dx * dy;
    m.M21 = 2.0 * dx * dy;
    m.M22 = dy * dy - dx * dx;
    // The shift is chosen so that a maps onto itself. For a horizontal axis at y = 5, M22 is -1
    // and DY is 10, so y = 2 goes to 8.
    m.DX = a.X - (a.X * m.M11 + a.Y * m.M21);
    m.DY = a.Y - (a.X * m.M12 + a.Y * m.M22);
    return m;
}

// The axis direction's signed angle from the nearest coordinate axis, in
// degrees (-45 .. 45]: 0 for a horizontal or vertical axis.
double axisSlant(TPointF d) {
    // Subtracts the nearest multiple of 90, with halves rounded down: 100 gives 10, while 45 and
    // -45 both give 45. Reversing the axis leaves the slant unchanged.
    const double phi = std::atan2(double(d.Y), double(d.X)) * 180.0 / kPi;
    return phi - 90.0 * std::ceil(phi / 90.0 - 0.5);
}

} // namespace

TNotchGeometry computeNotchGeometry(TPointF aBase, TPointF aPoint, float aDepth, float aAngleDeg) {
    TNotchGeometry g;
    g.Base = aBase;
    TPointF u = calcUnitVector(aPoint, aBase);
    if (isSamePoint(u, TPointF(0.0f, 0.0f), 0.0f)) u = TPointF(-1.0f, 0.0f);
    g.Dir1 = rotateVector(u, aAngleDeg / 2.0f);
    g.Dir2 = rotateVector(u, -aAngleDeg / 2.0f);
    // u points from the second click to the base, so subtracting it puts the tip on the clicked
    // side. Base (0, 0), click (10, 0) and depth 5 give the tip (5, 0).
    g.Tip = aBase - aDepth * u;
    // Measured back along the axis the ends lie 1.5 x cos(half angle) depths from the tip. They
    // pass the level of the base only while the angle stays below about 96 degrees; a wider notch
    // stops short of a straight outline there.
    g.End1 = g.Tip + (kNotchReach * aDepth) * g.Dir1;
    g.End2 = g.Tip + (kNotchReach * aDepth) * g.Dir2;
    return g;
}

bool createNotchLines(const TGeometryToolContext& aContext, const TNotchGeometry& aNotch, const TShapeStyle& aStyle) {
    // Picked before anything is added: a miss leaves the document unchanged, and the new lines
    // cannot be among the hits.
    const std::vector<TKV_Path*> underBase = pickShapesAtPoint(aContext, aNotch.Base, false, false, false, false);
    if (underBase.empty()) return false;

    TShapeList& doc = aContext.Document;
    TIntersections& list = aContext.Intersections;
    TKV_Path* lines[2] = {nullptr, nullptr};
    const TPointF ends[2] = {aNotch.End1, aNotch.End2};
    for (int i = 0; i < 2; ++i) {
        auto line = std::make_unique<TKV_Path>(aStyle.PalletIndex, aStyle.Color, aStyle.Thickness, aStyle.Dash,
                                               doc.getNextID());
        line->drawLinePath(aNotch.Tip, ends[i]);
        // The document takes ownership on the next line; this plain pointer serves the later
        // steps.
        lines[i] = line.get();
        doc.add(std::move(line), aContext.ActiveLayer);
    }
    // Calculated at full length first, since these crossings decide where each line is cut.
    for (TKV_Path* line : lines) calcIntersectionsOfPath(doc, list, *line, aContext.Upkeep);

    for (int i = 0; i < 2; ++i) {
        TKV_Path& line = *lines[i];
        const std::vector<TIntersection*> crossings = notchCrossings(aContext, line, *lines[1 - i], aNotch);
        const TIntersection* chosen = chooseNotchCrossing(crossings, line, underBase, aNotch);
        // A line with no crossing that counts keeps its full length and the style it was created
        // with.
        if (chosen == nullptr) continue;
        // The end point and the partner must be read out before the removal below.
        const TPointF end = chosen->FPoint;
        TKV_Path* crossedShape = partnerOf(*chosen, line);
        removeIntersectionsOfPath(list, &line);  // frees the chosen record
        line.drawLinePath(aNotch.Tip, end);
        // Calculated anew because the shortened line has lost whatever it crossed beyond its new
        // end.
        calcIntersectionsOfPath(doc, list, line, aContext.Upkeep);
        if (crossedShape != nullptr) line.copyPalletValuesFrom(*crossedShape);
    }
    return true;
}

TToolOutcome makeNotch(const TGeometryToolContext& aContext, std::vector<TPointF>& aClickedPoints, TPointF aPoint,
                       const TNotchSettings& aSettings, TNotchPreview* aPreview) {
    TToolOutcome outcome;
    if (aClickedPoints.empty()) {
        // Before there is a base point nothing can be previewed, and the caller's preview keeps
        // its old content.
        if (aPreview != nullptr) return outcome;
        const std::vector<TKV_Path*> hits = pickShapesAtPoint(aContext, aPoint, false, true, false, false);
        int segment = 0;
        // Only the first hit is tested. If the point is not on its path nothing is stored, and the
        // next click tries for a base again.
        if (!hits.empty() && hits.front()->isOnPath(aPoint, segment, 0.06f)) {
            aClickedPoints.push_back(aPoint);
            outcome.Result = true;
        }
        return outcome;
    }

    // Preview and commit share this geometry, but the preview shows the side lines before they are
    // cut at the outline.
    const TNotchGeometry notch =
        computeNotchGeometry(aClickedPoints.front(), aPoint, aSettings.Depth, aSettings.AngleDeg);
    if (aPreview != nullptr) {
        aPreview->Lines = {{notch.Base, notch.Tip, kNotchAxisColor},
                           {notch.End1, notch.Tip, kNotchSideColor},
                           {notch.End2, notch.Tip, kNotchSideColor}};
        return outcome;
    }
    const bool created = createNotchLines(aContext, notch, aSettings.Style);
    aClickedPoints.clear();
    outcome.Result = created;
    outcome.TakeSnapshot = created;
    return outcome;
}

TPointF reflectPointThrough(TPointF aPoint, TPointF aCentre) { return 2.0f * aCentre - aPoint; }

bool intersectInfiniteLines(TPointF aPoint1, TPointF aDir1, TPointF aDir2, TPointF aPoint2, TPointF& aResult) {
    bool found = false;
    // The short reach goes first because single precision gets coarser with size: near 1000
    // neighbouring values lie about 0.00006 apart, near 100000 about 0.008. The longer ones serve
    // crossings farther away. The reach is in multiples of the direction vectors, so these should
    // be unit vectors.
    for (float reach : {1000.0f, 10000.0f, 100000.0f}) {
        found = calcLineIntersection(aPoint1 - reach * aDir1, aPoint1 + reach * aDir1, aPoint2 - reach * aDir2,
                                     aPoint2 + reach * aDir2, aResult);
        if (found) break;
    }
    return found;
}

void rotateTextPath(TKV_Path& aShape, TPointF aCentre, float aAngle) {
    if (!isType(aShape, ShapeTypes::Other) && !isType(aShape, ShapeTypes::Text)) return;
    // The rotation turns about the origin, so the centre is moved there first and back afterwards.
    aShape.FData.translate(-aCentre.X, -aCentre.Y);
    aShape.FData.rotate(double(aAngle) * kPi / 180.0);
    aShape.FData.translate(aCentre.X, aCentre.Y);
    // Must come before the box is read, so that the box belongs to the turned outline.
    aShape.resetBoundary();
    const TRectF box = aShape.getBoundary(false);
    aShape.setField(aShape.FStartPt, box.topLeft());
    aShape.setField(aShape.FEndPt, box.bottomRight());
    aShape.setField(aShape.FCenter, box.centerPoint());
}

bool isUsableMirrorAxis(const TKV_Path& aAxis) {
    return aAxis.FShapeType == ShapeTypes::Line && double(calcDistance(aAxis.FStartPt, aAxis.FEndPt)) >= kShortestMirrorAxisMm;
}

bool mirrorShapes(const TGeometryToolContext& aContext, const std::vector<TKV_Path*>& aShapes, TKV_Path& aAxis) {
    TShapeList& doc = aContext.Document;
    TIntersections& list = aContext.Intersections;
    // An axis without a direction would mirror about an arbitrary line; with
    // nothing but the axis to mirror, straightening it would change the
    // drawing for no copy.
    if (!isUsableMirrorAxis(aAxis)) return false;
    // An empty list ends here as well. Selection and target flags are cleared even though no copy
    // is made.
    if (std::none_of(aShapes.begin(), aShapes.end(), [&aAxis](const TKV_Path* s) { return s != &aAxis; })) {
        for (TKV_Path* s : aShapes) {
            s->SetSelected(false);
            s->setField(s->FIsSymmetryTarget, false);
        }
        return false;
    }
    // Must come before the direction and start point are read below, as every image is computed
    // from them.
    if (straightenNearAxisLine(aAxis, true)) {
        removeIntersectionsOfPath(list, &aAxis);
        calcIntersectionsOfPath(doc, list, aAxis, aContext.Upkeep);
    }
    TPointF d = calcUnitVector(aAxis.FStartPt, aAxis.FEndPt);
    // Snaps a nearly vertical direction to exactly vertical. One pointing the other way may be
    // flipped, since reflecting across d and -d is the same.
    if (std::fabs(d.X) < 0.00001f && std::fabs(d.Y) > 0.99999f) d = TPointF(0.0f, 1.0f);
    const TPointF n = rotateVector(d, 90.0f);
    const TPointF axisStart = aAxis.FStartPt;
    auto image = [&](TPointF x) { return mirrorImage(x, axisStart, d, n); };
    const double slant = axisSlant(d);

    // From each source shape's id to its copy's id, filled during the loop and needed for the
    // stitching links after it.
    std::map<int, int> copyIdOf;
    std::vector<TKV_Path*> copies;
    for (TKV_Path* s : aShapes) {
        // Cleared before createCopy, so that a copy cannot take over the target flag; the axis is
        // cleared too before it is skipped.
        s->SetSelected(false);
        s->setField(s->FIsSymmetryTarget, false);
        if (s == &aAxis) continue;

        const TPointF start = image(s->FStartPt);
        const TPointF end = image(s->FEndPt);
        const TPointF centre = image(s->GetCenter());
        std::unique_ptr<TKV_Path> copy = s->createCopy();
        copy->updateId(doc.getNextID());
        copy->setField(copy->FGUID, newGUID());

        if (isType(*s, ShapeTypes::Line)) {
            copy->drawLinePath(start, end);
        } else if (isType(*s, ShapeTypes::Bezier)) {
            // Mirroring the four control points mirrors the whole curve exactly.
            copy->drawBezierPath(start, image(s->FBezierCp1), image(s->FBezierCp2), end);
        } else if (isType(*s, ShapeTypes::Ellipse)) {
            copy->drawEllipsePath(centre, s->FWidth, s->FHeight);
        } else if (isType(*s, ShapeTypes::Arc)) {
            // A reflection reverses the sense of turning: a sweep of 90 becomes -90 between the
            // mirrored ends.
            copy->drawArcPath(centre, {s->FWidth, s->FHeight}, start, end, -s->FSweepAngle);
        } else if (isType(*s, ShapeTypes::Text)) {
            copy->setField(copy->FStartPt, start);
            // The text is drawn again from its string at the mirrored start, instead of having its
            // outline reflected.
            copy->drawTextPath(s->FText, start, s->FFontSize, s->FRotation - 180.0f, s->FFontFamily, s->FTextRadius,
                               s->FTextStretch);
            copy->setField(copy->FTextFill, s->FTextFill);
        } else if (isType(*s, ShapeTypes::StitchHole)) {
            // Turned with the mirrored line: 180 - r across a horizontal or
            // vertical axis, and twice the axis's slant more across a slanted one.
            const float rotation = static_cast<float>(180.0 - double(s->FRotation) + 2.0 * slant);
            // For example, a hole at 30 degrees mirrored across an axis slanted by 10 is turned to
            // 180 - 30 + 20 = 170.
            copy->createStichPath(centre, s->FStitchInversed, s->FPrickingIron, rotation, 0.0f);
        } else if (isType(*s, ShapeTypes::Dot)) {
            copy->drawDotPath(centre, s->FWidth / 2.0f);
        } else if (isType(*s, ShapeTypes::Other)) {
            // A free path is mirrored point by point (curve handles included).
            copy->FData.applyMatrix(reflectionAcross(axisStart, d));
            copy->resetBoundary();
            copy->getBoundary(true);
        }

        copy->SetSelected(true);
        copyIdOf[s->FID] = copy->FID;
        // Taken before the move, after which copy is empty.
        TKV_Path* added = copy.get();
        doc.add(std::move(copy), aContext.ActiveLayer);
        calcIntersectionsOfPath(doc, list, *added, aContext.Upkeep);
        if (added->FMandalaID >= 1) {
            // The number comes from the document's id counter, and each copy draws its own, so
            // copies of two members of one group end up in separate groups.
            added->setField(added->FMandalaID, doc.getNextID());
            if (aContext.Mandala.updateMandalaReplicas) aContext.Mandala.updateMandalaReplicas(*added, true);
        }
        copies.push_back(added);
    }

    // A second pass, because a hole's neighbour may be copied later than the hole itself. If holes
    // 4 and 5 become 20 and 21 while 6 is not mirrored, 21 gets 20 as previous and -1 as next, so
    // no copy stays linked to an original.
    for (TKV_Path* c : copies) {
        if (!isType(*c, ShapeTypes::StitchHole)) continue;
        auto follow = [&copyIdOf](int id) {
            const auto it = copyIdOf.find(id);
            return it == copyIdOf.end() ? -1 : it->second;
        };
        c->setField(c->FPrevStitchID, follow(c->FPrevStitchID));
        c->setField(c->FNextStitchID, follow(c->FNextStitchID));
    }
    return !copies.empty();
}

TToolOutcome mirrorSymmetryTargets(const TGeometryToolContext& aContext, TKV_Path& aAxis) {
    if (!isUsableMirrorAxis(aAxis)) {
        // The targets stay marked: the user may click another line.
        TToolOutcome refused;
        refused.MessageKeys.push_back(QStringLiteral("MirrorAxisTooShort"));
        return refused;
    }
    // Collected completely before mirroring, because mirrorShapes adds shapes to the document this
    // loop walks through. The axis may be among the targets; mirrorShapes skips it.
    std::vector<TKV_Path*> targets;
    for (TKV_Path* s : aContext.Document)
        if (s->FIsSymmetryTarget) {
            s->setField(s->FIsSymmetryTarget, false);
            targets.push_back(s);
        }
    TToolOutcome outcome;
    outcome.Result = mirrorShapes(aContext, targets, aAxis);
    outcome.TakeSnapshot = outcome.Result;
    return outcome;
}
