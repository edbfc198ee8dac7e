/*
 * Builds and maintains shapes repeated around a centre, one member per equal section of the full
 * turn. The makers find the section a template lies in, turn its points back into section 0 and
 * from there forward into each section; the members of one group share a mandala id and differ in
 * section number, 0 to N - 1. New shapes go into the context's document, and their intersection
 * records follow unless the context skips them. When one member changes, the others are rebuilt
 * from it, using the centre and section count stored in that member. Mirroring reflects a member
 * within its section and feeds the result to the same makers.
 */
#include "editing/uMandala.h"

#include "geometry/uNotchMirror.h"
#include "model/UKorvel_geometry.h"
#include "platform/NumberText.h"
#include "platform/TGUID.h"

#include <QStringList>

#include <cmath>
#include <numbers>

namespace {

// The width of one section in degrees: 45 for N = 8. The 0 for N below 1 avoids a division by
// zero.
double sectionStep(int N) { return N > 0 ? 360.0 / double(N) : 0.0; }

TPointF unitAt(double aDegrees) {
    const double r = aDegrees * std::numbers::pi / 180.0;
    return {float(std::cos(r)), float(std::sin(r))};
}

// The section a template drawn at aReference lies in, and the map of its
// points back into section 0.
struct TTemplateMap {
    // Held by reference, so the settings must outlive the map.
    const TMandalaSettings& M;
    int Section = 0;
    TTemplateMap(const TMandalaSettings& aMandala, TPointF aReference) : M(aMandala) {
        // Only the section number is wanted here; the returned point is dropped. The reference
        // point alone decides it, and the template's other points are turned back by the same
        // number even where they lie in another section, so the template keeps its form.
        mapToFirstMandalaSection(M, aReference, Section);
    }
    TPointF first(TPointF p) const {
        return Section == 0 ? p : rotateBackByMandalaSections(M.NumSections, Section, M.Center, p);
    }
    TPointF at(int i, TPointF p0) const { return rotateByMandalaSections(M.NumSections, i, M.Center, p0); }
};

// Stores the settings in the shape itself, so that later updates and mirroring work from the
// member even after the current settings have changed.
void setMembership(TKV_Path& s, int aMandalaID, int aSection, const TMandalaSettings& M) {
    s.setField(s.FMandalaID, aMandalaID);
    s.setField(s.FMandalaCenter, M.Center);
    s.setField(s.FMandalaSectionID, aSection);
    s.setField(s.FNumMandalaSections, M.NumSections);
    s.setField(s.FMandalaRotation, M.Rotation);
}

TKV_Path* addCopy(const TMandalaContext& c, std::unique_ptr<TKV_Path> aShape, bool aSelect) {
    // Ownership passes to the document with add, whose result is the index for items; the returned
    // pointer does not own the shape. Callers finish the geometry and membership first, because
    // the records are computed here from both.
    aShape->SetSelected(aSelect);
    TKV_Path* s = c.Document.items(c.Document.add(std::move(aShape), c.ActiveLayer));
    if (!c.SkipIntersections) calcIntersectionsOfPath(c.Document, c.Intersections, *s, c.Upkeep);
    return s;
}

std::unique_ptr<TKV_Path> styledShape(const TMandalaContext& c, const TShapeStyle& st) {
    return std::make_unique<TKV_Path>(st.PalletIndex, st.Color, st.Thickness, st.Dash, c.Document.getNextID());
}

// A copy of a template with its own id and GUID.
std::unique_ptr<TKV_Path> freshCopy(TShapeList& aDocument, const TKV_Path& aTemplate) {
    std::unique_ptr<TKV_Path> copy = aTemplate.createCopy();
    copy->updateId(aDocument.getNextID());
    copy->setField(copy->FGUID, newGUID());
    return copy;
}

// Lines of one group: the segments given in section 0 (one group per segment).
std::vector<TKV_Path*> addLineGroups(const TMandalaContext& c, const std::vector<std::pair<TPointF, TPointF>>& aSegs0,
                                     int aSelectSection, const TShapeStyle& aStyle, bool aNoSelect) {
    std::vector<TKV_Path*> added;
    const TMandalaSettings& M = c.Mandala;
    if (M.NumSections < 1) return added;
    std::vector<int> ids;
    // The ids are drawn ahead of the section loop so that segment j gets ids[j] in every section.
    // A rectangle in 6 sections has 4 segments, hence 4 ids and 24 lines, 6 under each id.
    for (size_t j = 0; j < aSegs0.size(); ++j) ids.push_back(c.Document.getNextID());
    for (int i = 0; i < M.NumSections; ++i)
        for (size_t j = 0; j < aSegs0.size(); ++j) {
            auto line = styledShape(c, aStyle);
            line->drawLinePath(rotateByMandalaSections(M.NumSections, i, M.Center, aSegs0[j].first),
                               rotateByMandalaSections(M.NumSections, i, M.Center, aSegs0[j].second));
            setMembership(*line, ids[j], i, M);
            added.push_back(addCopy(c, std::move(line), !aNoSelect && i == aSelectSection));
        }
    return added;
}

bool isShapeType(const TKV_Path& s, const QString& t) { return s.FShapeType == t; }

} // namespace

// ---- Geometry ---------------------------------------------------------------------------------------

float mandalaSectionAngle(int N, int k, float aRotation) {
    // Eight sections, k = 3 and a rotation of 10 give 3 * 45 + 10 = 145 degrees. The result is not
    // reduced to below 360.
    return float(sectionStep(N) * double(k) + double(aRotation));
}

TPointF rotateByMandalaSections(int N, int k, TPointF aCenter, TPointF aPoint) {
    // Section 0 gives back the very same point, free of rounding from a rotation by zero.
    if (k == 0 || N < 1) return aPoint;
    return calcRotatedPoint(aPoint, aCenter, float(sectionStep(N) * double(k)));
}

// The exact opposite turn of rotateByMandalaSections: for N = 8 and k = 3 it turns by -135
// degrees.
TPointF rotateBackByMandalaSections(int N, int k, TPointF aCenter, TPointF aPoint) {
    if (k == 0 || N < 1) return aPoint;
    return calcRotatedPoint(aPoint, aCenter, float(-sectionStep(N) * double(k)));
}

int getMandalaSection(int N, TPointF aCenter, TPointF aPoint, float aRotation) {
    if (N < 2) return 0;
    const TPointF v = aPoint - aCenter;
    const float width = float(sectionStep(N));
    // A point belongs to the section when it is no further than one section width from both
    // boundary directions. With four sections and no rotation, a point at 100 degrees fails
    // section 0 (100 from its first boundary, width 90) and passes section 1 (10 and 80). The
    // lower number wins where two sections pass, and the last section is not tested: it takes
    // whatever fitted none before it.
    for (int i = 0; i <= N - 2; ++i) {
        const TPointF b0 = unitAt(mandalaSectionAngle(N, i, aRotation));
        const TPointF b1 = unitAt(mandalaSectionAngle(N, i + 1, aRotation));
        if (calcAngleBetweenVectors(v, b0) <= width && calcAngleBetweenVectors(v, b1) <= width) return i;
    }
    return N - 1;
}

TPointF mapToFirstMandalaSection(const TMandalaSettings& aMandala, TPointF aPoint, int& aSection) {
    aSection = getMandalaSection(aMandala.NumSections, aMandala.Center, aPoint, aMandala.Rotation);
    return rotateBackByMandalaSections(aMandala.NumSections, aSection, aMandala.Center, aPoint);
}

void getMandalaSectionBounds(int N, int k, float aRotation, TPointF& aDir0, TPointF& aDir1) {
    aDir0 = unitAt(mandalaSectionAngle(N, k, aRotation));
    // The last section ends on the boundary where section 0 begins. Wrapping to 0 computes both
    // from the same angle, so they agree exactly instead of differing by the rounding of a full
    // turn.
    aDir1 = unitAt(mandalaSectionAngle(N, k + 1 >= N ? 0 : k + 1, aRotation));
}

// ---- Guide circles -----------------------------------------------------------------------------------

std::vector<float> parseMandalaCircleTemplate(const QString& aText, bool aRelative) {
    std::vector<float> radii;
    QString text = aText;
    // A comma separates values just as a space does, so "2,5" is read as the two radii 2 and 5,
    // not as a fraction.
    text.replace(QLatin1Char(','), QLatin1Char(' '));
    float sum = 0.0f;
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const float value = numtext::parseFloat(part.trimmed().toStdString()).value_or(0.0f);
        // Written as a negated comparison so that NaN is dropped too; text that does not parse has
        // become 0 and goes the same way. Skipped parts add nothing to the sum.
        if (!(value > 0.0f) || !std::isfinite(value)) continue;
        sum += value;
        // Relative values are distances from the circle before: "10 20 5" gives 10, 30, 35, while
        // as absolute radii it stays 10, 20, 5.
        radii.push_back(aRelative ? sum : value);
    }
    return radii;
}

// ---- Making groups ---------------------------------------------------------------------------------------

std::vector<TKV_Path*> addMandalaLine(const TMandalaContext& c, TPointF aStart, TPointF aEnd,
                                      const TShapeStyle& aStyle, bool aNoSelect) {
    // The start point decides the section, and with it which copy is selected: the one lying where
    // the line was drawn.
    const TTemplateMap map(c.Mandala, aStart);
    return addLineGroups(c, {{map.first(aStart), map.first(aEnd)}}, map.Section, aStyle, aNoSelect);
}

std::vector<TKV_Path*> addMandalaRectangle(const TMandalaContext& c, TPointF aFirst, TPointF aSecond,
                                           const TShapeStyle& aStyle, bool aNoSelect) {
    // The edges as seen from the first corner, then all turned into section 0 alike.
    const TTemplateMap map(c.Mandala, aFirst);
    // The corners in drawing order a, b, d, e: from (0, 0) to (4, 2) they are (0, 0), (4, 0), (4,
    // 2), (0, 2). Each edge starts where the one before it ends.
    const TPointF a = aFirst, b{aSecond.X, aFirst.Y}, d = aSecond, e{aFirst.X, aSecond.Y};
    const std::vector<std::pair<TPointF, TPointF>> edges = {{map.first(a), map.first(b)},
                                                            {map.first(b), map.first(d)},
                                                            {map.first(d), map.first(e)},
                                                            {map.first(e), map.first(a)}};
    return addLineGroups(c, edges, map.Section, aStyle, aNoSelect);
}

std::vector<TKV_Path*> addMandalaBezier(const TMandalaContext& c, TPointF aStart, TPointF aCp1, TPointF aCp2,
                                        TPointF aEnd, const TShapeStyle& aStyle, bool aNoSelect) {
    std::vector<TKV_Path*> added;
    const TMandalaSettings& M = c.Mandala;
    if (M.NumSections < 1) return added;
    const TTemplateMap map(M, aStart);
    const TPointF s0 = map.first(aStart), c10 = map.first(aCp1), c20 = map.first(aCp2), e0 = map.first(aEnd);
    // One id for the whole curve, drawn after the section check so that a call making nothing uses
    // none up.
    const int id = c.Document.getNextID();
    for (int i = 0; i < M.NumSections; ++i) {
        auto curve = styledShape(c, aStyle);
        curve->drawBezierPath(map.at(i, s0), map.at(i, c10), map.at(i, c20), map.at(i, e0));
        setMembership(*curve, id, i, M);
        added.push_back(addCopy(c, std::move(curve), !aNoSelect && i == map.Section));
    }
    return added;
}

std::vector<TKV_Path*> addMandalaArc(const TMandalaContext& c, const TKV_Path& aTemplate, bool aNoSelect) {
    std::vector<TKV_Path*> added;
    const TMandalaSettings& M = c.Mandala;
    if (M.NumSections < 1) return added;
    const TTemplateMap map(M, aTemplate.FStartPt);
    const TPointF q0 = map.first(aTemplate.FCenter), s0 = map.first(aTemplate.FStartPt),
                  e0 = map.first(aTemplate.FEndPt);
    const int id = c.Document.getNextID();
    for (int i = 0; i < M.NumSections; ++i) {
        auto arc = freshCopy(c.Document, aTemplate);
        // The points turn with the section, while the sweep is passed on as it is, sign included,
        // since a rotation does not change an arc's direction.
        arc->drawArcPath(map.at(i, q0), {aTemplate.FWidth, aTemplate.FHeight}, map.at(i, s0), map.at(i, e0),
                         aTemplate.FSweepAngle);
        setMembership(*arc, id, i, M);
        added.push_back(addCopy(c, std::move(arc), !aNoSelect && i == map.Section));
    }
    return added;
}

std::vector<TKV_Path*> addMandalaEllipse(const TMandalaContext& c, const TKV_Path& aTemplate, bool aNoSelect) {
    const TMandalaSettings& M = c.Mandala;
    if (M.NumSections < 1) return {};
    if (calcDistance(aTemplate.FCenter, M.Center) < 0.1f) {
        // Copies of a circle about the centre would all lie on each other: one arc per section instead.
        TKV_Path arc(aTemplate.FPalletIndex, aTemplate.FColor, aTemplate.FThickness, aTemplate.FDash, -1);
        // The constructor does not take opacity and layer, so they are carried over by hand. This
        // arc is only a template: its id -1 does not reach the document, as addMandalaArc adds
        // copies with ids of their own.
        arc.setField(arc.FOpacity, aTemplate.FOpacity);
        arc.setField(arc.FLayerID, aTemplate.FLayerID);
        // Half the width is the radius. A circle of width 10 in 6 sections with no rotation
        // becomes arcs of radius 5, the first running from 0 to 60 degrees.
        const float r = aTemplate.FWidth / 2.0f;
        const TPointF start = M.Center + unitAt(mandalaSectionAngle(M.NumSections, 0, M.Rotation)) * r;
        const TPointF end = M.Center + unitAt(mandalaSectionAngle(M.NumSections, 1, M.Rotation)) * r;
        arc.drawArcPath(M.Center, {r, r}, start, end, float(sectionStep(M.NumSections)));
        return addMandalaArc(c, arc, aNoSelect);
    }
    std::vector<TKV_Path*> added;
    // An ellipse has no start point to go by, so its centre decides the section.
    const TTemplateMap map(M, aTemplate.FCenter);
    const TPointF q0 = map.first(aTemplate.FCenter);
    const int id = c.Document.getNextID();
    for (int i = 0; i < M.NumSections; ++i) {
        auto ellipse = freshCopy(c.Document, aTemplate);
        ellipse->drawEllipsePath(map.at(i, q0), aTemplate.FWidth, aTemplate.FHeight);
        setMembership(*ellipse, id, i, M);
        added.push_back(addCopy(c, std::move(ellipse), !aNoSelect && i == map.Section));
    }
    return added;
}

// ---- Keeping groups --------------------------------------------------------------------------------------

std::vector<TKV_Path*> getMandalaShapes(const std::vector<TKV_Path*>& aList, int aMandalaID) {
    std::vector<TKV_Path*> result;
    // Null entries are passed over here; the overload for a document expects none.
    for (TKV_Path* s : aList)
        if (s && s->FMandalaID == aMandalaID) result.push_back(s);
    return result;
}

std::vector<TKV_Path*> getMandalaShapes(const TShapeList& aDocument, int aMandalaID) {
    std::vector<TKV_Path*> result;
    for (TKV_Path* s : aDocument)
        if (s->FMandalaID == aMandalaID) result.push_back(s);
    return result;
}

TKV_Path* findMandalaMember(const std::vector<TKV_Path*>& aList, int aSectionID) {
    // The first match wins, and the mandala id is not looked at, so the list should hold the
    // members of one mandala only.
    for (TKV_Path* s : aList)
        if (s && s->FMandalaSectionID == aSectionID) return s;
    return nullptr;
}

// M is the pattern for every other section. The result lists only the members added for sections
// that had none, not the existing ones that were redrawn.
std::vector<TKV_Path*> updateMandalaReplicas(const TMandalaContext& c, TKV_Path& M, bool aCalcIntersections) {
    std::vector<TKV_Path*> made;
    if (M.FMandalaID <= 0) return made;
    const int N = M.FNumMandalaSections;
    const int k = M.FMandalaSectionID;
    const TPointF C = M.FMandalaCenter;
    if (N < 1) return made;
    // A free path's centre follows its outline, also when a cached box is stale.
    if (M.FShapeType == ShapeTypes::Other) M.resetBoundary();
    // M's points are taken back from section k to section 0, and the lambda at() below turns them
    // on to section i. With N = 8, k = 2 and i = 5 that is -90 and then +225, in all the 135
    // degrees between the two sections.
    const TPointF S0 = rotateBackByMandalaSections(N, k, C, M.FStartPt);
    const TPointF E0 = rotateBackByMandalaSections(N, k, C, M.FEndPt);
    const TPointF Q0 = rotateBackByMandalaSections(N, k, C, M.GetCenter());
    const TPointF H10 = rotateBackByMandalaSections(N, k, C, M.FBezierCp1);
    const TPointF H20 = rotateBackByMandalaSections(N, k, C, M.FBezierCp2);
    const std::vector<TKV_Path*> group = getMandalaShapes(c.Document, M.FMandalaID);
    const QString& type = M.FShapeType;
    const bool geometric = isShapeType(M, ShapeTypes::Line) || isShapeType(M, ShapeTypes::Arc) ||
                           isShapeType(M, ShapeTypes::Ellipse) || isShapeType(M, ShapeTypes::Bezier) ||
                           isShapeType(M, ShapeTypes::Other);
    std::vector<TKV_Path*> members;
    for (int i = 0; i < N; ++i) {
        TKV_Path* m = nullptr;
        bool fresh = false;
        if (i == k) {
            m = &M;
        } else {
            m = findMandalaMember(group, i);
            if (m == &M) m = nullptr;
            if (!m) {
                // The section has no member, for instance because M is the lone copy of a mandala
                // member under a new mandala id. The copy starts out with M's section number, so
                // it needs its own at once, or the next update would not find it under i.
                auto copy = freshCopy(c.Document, M);
                copy->setField(copy->FMandalaSectionID, i);
                copy->SetSelected(false);
                m = c.Document.items(c.Document.add(std::move(copy), c.ActiveLayer));
                made.push_back(m);
                fresh = true;
            }
        }
        members.push_back(m);
        // The changed member's records change only with the pass below.
        if (m == &M) continue;
        // Records of the old geometry go before the shape is redrawn. Without the pass at the end
        // they stay removed, and the caller has to see to new ones.
        removeIntersectionsOfPath(c.Intersections, m);
        m->setField(m->FThickness, M.FThickness);
        m->setField(m->FColor, M.FColor);
        m->setField(m->FDash, M.FDash);
        m->setField(m->FOpacity, M.FOpacity);
        // Also overrides the active layer on which a new member was added above: the whole mandala
        // lies on M's layer.
        m->setField(m->FLayerID, M.FLayerID);
        m->setField(m->FPalletIndex, M.FPalletIndex);
        auto at = [&](TPointF p0) { return rotateByMandalaSections(N, i, C, p0); };
        if (type == ShapeTypes::Line) {
            m->drawLinePath(at(S0), at(E0));
        } else if (type == ShapeTypes::Arc) {
            m->drawArcPath(at(Q0), {M.FWidth, M.FHeight}, at(S0), at(E0), M.FSweepAngle);
        } else if (type == ShapeTypes::Ellipse) {
            m->drawEllipsePath(at(Q0), M.FWidth, M.FHeight);
        } else if (type == ShapeTypes::Bezier) {
            m->drawBezierPath(at(S0), at(H10), at(H20), at(E0));
        } else if (type == ShapeTypes::Other) {
            // A free path keeps its own outline, turned so that it matches the
            // changed member turned by (i - k) sections: a new member from the
            // changed member's outline, an existing one by the rotation it lacks.
            float turn = fresh ? float(sectionStep(N) * double(i - k)) : M.FRotation - m->FRotation;
            if (fresh && m->FData.isEmpty()) turn = 0.0f;
            if (turn != 0.0f) {
                // The cached box is dropped first so that the outline turns about its present
                // centre.
                m->resetBoundary();
                rotateTextPath(*m, m->GetCenter(), turn);
            }
            // Brought level with M, so that the next update finds no difference and does not turn
            // the outline a second time.
            m->setField(m->FRotation, M.FRotation);
            const TPointF target = at(Q0);
            m->resetBoundary();
            // Measured again because turning an outline can shift the centre of its box; the
            // translation then puts that centre exactly on the target. The box is stale after the
            // move and is reset once more.
            const TPointF centre = m->GetCenter();
            m->FData.translate(target.X - centre.X, target.Y - centre.Y);
            m->resetBoundary();
            m->getBoundary(true);
        }
        if (geometric) m->setField(m->FMandalaCenter, M.FMandalaCenter);
    }
    // A pass of its own, after all members have been redrawn: inside the loop above, member 0
    // would be judged against later members still in their old shape. M's records are renewed only
    // here.
    if (aCalcIntersections && !c.SkipIntersections)
        for (TKV_Path* m : members) {
            removeIntersectionsOfPath(c.Intersections, m);
            calcIntersectionsOfPath(c.Document, c.Intersections, *m, c.Upkeep);
        }
    return made;
}

// ---- Mirroring ------------------------------------------------------------------------------------------

std::vector<TKV_Path*> mirrorMandalaItem(const TMandalaContext& aContext, const TKV_Path& S) {
    if (S.FMandalaID <= 0 || S.FNumMandalaSections < 1) return {};
    // Works on a copy of the context that takes centre, section count and rotation from S, so the
    // mirrored group fits S's mandala whatever the current settings are. The caller's context
    // keeps its own.
    TMandalaContext c = aContext;
    c.Mandala.Center = S.FMandalaCenter;
    c.Mandala.NumSections = S.FNumMandalaSections;
    c.Mandala.Rotation = S.FMandalaRotation;
    const int N = S.FNumMandalaSections;
    // The section's middle line (for two sections the boundaries are opposite
    // rays, so the middle is taken by angle, not by the sum of the two).
    const TPointF axis = unitAt(double(mandalaSectionAngle(N, S.FMandalaSectionID, S.FMandalaRotation)) +
                                sectionStep(N) / 2.0);
    const TPointF O = S.FMandalaCenter;
    // Projects the point onto the middle line and reflects it through the foot; this needs axis to
    // have length 1. With O at (0, 0) and axis (1, 0), the point (3, 2) has its foot at (3, 0) and
    // lands on (3, -2).
    auto mirror = [&](TPointF X) {
        const TPointF v = X - O;
        const float along = v.X * axis.X + v.Y * axis.Y;
        return reflectPointThrough(X, O + axis * along);
    };
    TShapeStyle style;
    style.PalletIndex = S.FPalletIndex;
    style.Color = S.FColor;
    style.Thickness = S.FThickness;
    style.Dash = S.FDash;
    const QString& type = S.FShapeType;
    // The makers draw new mandala ids, so the mirrored shapes form a group of their own and S's
    // group stays untouched. Passing false for aNoSelect selects the new copy in the section of
    // the mirrored start point.
    if (type == ShapeTypes::Line) return addMandalaLine(c, mirror(S.FStartPt), mirror(S.FEndPt), style, false);
    if (type == ShapeTypes::Bezier)
        return addMandalaBezier(c, mirror(S.FStartPt), mirror(S.FBezierCp1), mirror(S.FBezierCp2), mirror(S.FEndPt),
                                style, false);
    if (type == ShapeTypes::Ellipse) {
        // The copy serves as the template and is not added itself; unlike the four values in
        // style, it also hands on the other properties it has from S.
        auto copy = S.createCopy();
        copy->SetSelected(false);
        copy->drawEllipsePath(mirror(S.FCenter), S.FWidth, S.FHeight);
        return addMandalaEllipse(c, *copy, false);
    }
    if (type == ShapeTypes::Arc) {
        auto copy = S.createCopy();
        copy->SetSelected(false);
        // A reflection reverses the direction of travel, so the sweep changes sign: 60 becomes
        // -60. With the old sign the arc would run the wrong way from its mirrored start.
        copy->drawArcPath(mirror(S.FCenter), {S.FWidth, S.FHeight}, mirror(S.FStartPt), mirror(S.FEndPt),
                          -S.FSweepAngle);
        return addMandalaArc(c, *copy, false);
    }
    // Free paths and other types are not mirrored; the empty result tells the caller that nothing
    // was added.
    return {};
}
