// The editing commands that are neither tools, transforms nor layer commands:
// drawing order, the conversion of shapes into one template path (a free
// path, "OTHER") and of templates back into lines and Bezier curves, arcs
// into Bezier curves, and the boundary rectangle around the drawing. Pure work on the document; the
// main window's action handlers gather the selection and the style of new
// shapes, call these, repaint and record the undo step.
#pragma once

#include "editing/uTransformCommands.h"
#include "geometry/uShapeConversions.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <functional>
#include <memory>
#include <vector>

// The hand-over to the window before shapes are freed, so that nothing keeps
// pointing at them.
using TBeforeRemoval = std::function<void(const std::vector<TKV_Path*>&)>;

// ---- Drawing order ------------------------------------------------------------------------

// Each listed shape (a mandala member with its whole group, in document
// order) moves to the end of the document, drawn over everything else; the
// moved shapes keep their relative order. False when the order did not
// change (an empty list, or shapes already last).
bool bringShapesToFront(TShapeList& aDocument, const std::vector<TKV_Path*>& aShapes);
// Each listed shape (a mandala member with its group) is taken out and put at
// the front, one after the other, so the moved shapes end up first in
// reverse order. False when the order did not change.
bool sendShapesToBack(TShapeList& aDocument, const std::vector<TKV_Path*>& aShapes);

// ---- Templates ------------------------------------------------------------------------------

// The mandala that new members join in mandala mode; its section finder
// (the window's getMandalaSection) decides a new member's section.
struct TMandalaJoin {
    bool MandalaMode = false;
    TPointF Center;
    float Rotation = 0.0f;
    int NumSections = 6;
    std::function<int(TPointF)> SectionOf;
};

struct TConvertToPathResult {
    // The new template: in the document (selected, on the active layer), or
    // none when nothing could be converted or its mandala copies took its place.
    TKV_Path* Template = nullptr;
    // Its copies in mandala mode.
    std::vector<TKV_Path*> MandalaCopies;
    bool Converted = false;
};

// The shapes chained into one free path in aStyle (group by group, chain by
// chain; chains whose ends meet closed). Unless aKeepShapes, the shapes that
// went into the path leave the document (mandala members with their whole
// group); free paths and dimension lines, which the path leaves out, stay.
// The path is added on aActiveLayer and selected, or in mandala mode copied
// into every section instead.
TConvertToPathResult convertSelectionToPath(TShapeList& aDocument, TIntersections& aIntersections,
                                            const std::vector<TKV_Path*>& aShapes, const TShapeStyle& aStyle,
                                            bool aKeepShapes, int aActiveLayer, const TMandalaJoin& aMandala,
                                            const TBeforeRemoval& aBeforeRemoval = {});

// Each free path of the list is split into "LINE" and "BEZIER" shapes in its
// own style and leaves the document (a mandala member's whole group goes).
// The new shapes are added on aActiveLayer, selected, with their records;
// in mandala mode each becomes a member of a new group in the section its
// start lies in, its copies made through aContext. Returns the number of
// templates split.
int separateTemplatesIntoShapes(TShapeList& aDocument, const std::vector<TKV_Path*>& aShapes, int aActiveLayer,
                                const TMandalaJoin& aMandala, const TEditContext& aContext,
                                const TBeforeRemoval& aBeforeRemoval = {});

// ---- Arcs, lines and the boundary --------------------------------------------------------------

// Every "ARC" of the list becomes cubic Bezier curves: beyond 90 degrees it
// is cut into equal pieces of at most 90 degrees first, the arc itself
// becoming the last piece and the others new shapes with new ids on
// aActiveLayer, all with their records computed anew; a smaller arc is
// converted in place and keeps its records. Returns the number of arcs.
int convertArcsToBezier(TShapeList& aDocument, const std::vector<TKV_Path*>& aShapes, int aActiveLayer,
                        const TEditContext& aContext);

// Four new "LINE" shapes in aStyle around aBounds grown by aMargin on every
// side (top, right, bottom, left, joined corner to corner), each with a new
// id, unselected, added on aActiveLayer without records.
std::vector<TKV_Path*> addBoundaryLines(TShapeList& aDocument, const TRectF& aBounds, float aMargin,
                                        const TShapeStyle& aStyle, int aActiveLayer);
