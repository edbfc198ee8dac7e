// Mandala mode: the plane around a centre cut into N equal sections, shapes
// made once per section (each copy turned by whole section angles) as a
// mandala group, groups kept in step when one member changes, and a member
// mirrored within its section. Also the guide circles read from the tab's
// template text. Pure: the main window gathers its tab and fields into
// TMandalaSettings / TMandalaContext, adds nothing itself, and shows the
// shapes it gets back (shape information, repaint, undo step).
#pragma once

#include "editing/uCanvasTools.h"
#include "geometry/uIntersectionUpkeep.h"
#include "geometry/uShapeConversions.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"
#include "platform/TAlphaColor.h"
#include "platform/TPointF.h"

#include <QString>

#include <vector>

// The section box offers 2 ... this many sections; a group with more was not
// made by this program, and replicating it would run away.
inline constexpr int kMaxMandalaSections = 36;

// The mandala new groups join: the window's FLastMandalaCenter, the section
// box (rounded) and the rotation box (degrees).
struct TMandalaSettings {
    TPointF Center;          // FLastMandalaCenter
    float Rotation = 0.0f;   // the rotation box, degrees
    int NumSections = 6;     // the section box, rounded
};

// ---- Geometry of the sections (degrees) ----------------------------------------------------

// 360 / N x k + aRotation.
float mandalaSectionAngle(int N, int k, float aRotation);
// aPoint turned about aCenter by k sections (360 / N each); back: by -k sections.
TPointF rotateByMandalaSections(int N, int k, TPointF aCenter, TPointF aPoint);
TPointF rotateBackByMandalaSections(int N, int k, TPointF aCenter, TPointF aPoint);
// The section 0 .. N-1 of aPoint: the first i (0 .. N-2) whose two boundary
// rays both lie within one section angle of the point's direction; N-1 when
// none does (with N = 2 every point is in section 0).
int getMandalaSection(int N, TPointF aCenter, TPointF aPoint, float aRotation);
// aPoint turned back into section 0 of the mandala; aSection receives its section.
TPointF mapToFirstMandalaSection(const TMandalaSettings& aMandala, TPointF aPoint, int& aSection);
// Unit directions of the two boundary rays of section k (the second of
// section N-1 is the first of section 0).
void getMandalaSectionBounds(int N, int k, float aRotation, TPointF& aDir0, TPointF& aDir1);

// ---- Guide circles ---------------------------------------------------------------------------

// The guide radii of the template text: commas count as blanks; every
// positive number is taken (unreadable parts count as 0 and are skipped),
// with aRelative as running sums. "5 10 10 15 20 30" gives 5 15 25 40 60 90
// relative, the values themselves otherwise.
std::vector<float> parseMandalaCircleTemplate(const QString& aText, bool aRelative);

// ---- Making groups ------------------------------------------------------------------------------

// What the add routines need of the window.
struct TMandalaContext {
    TMandalaContext(TShapeList& aDocument, TIntersections& aIntersections)
        : Document(aDocument), Intersections(aIntersections) {}
    TShapeList& Document;
    TIntersections& Intersections;
    int ActiveLayer = 0;
    // FSkipMandalaIntersections: new and updated members get no records.
    bool SkipIntersections = false;
    TIntersectionUpkeepState Upkeep{};
    TMandalaSettings Mandala;
};

// Each routine turns the template back into section 0 (its reference point
// decides the section it lies in), takes one new mandala id (the rectangle
// four, one per edge) and adds one copy per section on the active layer,
// with its records unless skipped. The copies in the section the template
// was drawn in are selected unless aNoSelect. Returns the shapes added, in
// order of making (the window shows them, repaints, takes the undo step).
std::vector<TKV_Path*> addMandalaLine(const TMandalaContext& aContext, TPointF aStart, TPointF aEnd,
                                      const TShapeStyle& aStyle, bool aNoSelect);
std::vector<TKV_Path*> addMandalaBezier(const TMandalaContext& aContext, TPointF aStart, TPointF aCp1, TPointF aCp2,
                                        TPointF aEnd, const TShapeStyle& aStyle, bool aNoSelect);
// The four edges of the rectangle from aFirst to aSecond as four groups.
std::vector<TKV_Path*> addMandalaRectangle(const TMandalaContext& aContext, TPointF aFirst, TPointF aSecond,
                                           const TShapeStyle& aStyle, bool aNoSelect);
// The template ("ARC") stays the caller's; the copies take its style.
std::vector<TKV_Path*> addMandalaArc(const TMandalaContext& aContext, const TKV_Path& aTemplate, bool aNoSelect);
// The template ("ELLIPSE") stays the caller's. An ellipse centred on the
// mandala centre (within 0.1 mm) becomes one arc per section instead.
std::vector<TKV_Path*> addMandalaEllipse(const TMandalaContext& aContext, const TKV_Path& aTemplate, bool aNoSelect);

// ---- Keeping groups ------------------------------------------------------------------------------

// The shapes of the list with that mandala id, in list order (not owned).
std::vector<TKV_Path*> getMandalaShapes(const std::vector<TKV_Path*>& aList, int aMandalaID);
std::vector<TKV_Path*> getMandalaShapes(const TShapeList& aDocument, int aMandalaID);
// The first shape of the list with that section, or none.
TKV_Path* findMandalaMember(const std::vector<TKV_Path*>& aList, int aSectionID);

// Rebuilds the other members of aShape's group from aShape (style, layer,
// geometry turned by whole sections about the group's centre); a missing
// section gets a new copy of aShape (deselected, on aContext.ActiveLayer).
// The other members' records are removed; with aCalcIntersections (and not
// skipped) every member's records, aShape's too, are computed afresh. Nothing for a shape outside a group.
// Returns the members made anew.
std::vector<TKV_Path*> updateMandalaReplicas(const TMandalaContext& aContext, TKV_Path& aShape,
                                             bool aCalcIntersections);

// A new group holding the mirror image of aShape (a member) within its
// section, about the section's middle line through the group's centre, with
// the group's centre, section count and rotation, copies selected where the
// mirrored template lies. Types without a rule (dot, text, hole, free path)
// make nothing. Returns the shapes added.
std::vector<TKV_Path*> mirrorMandalaItem(const TMandalaContext& aContext, const TKV_Path& aShape);

// ---- Mandala mode as the main window keeps it -------------------------------------------

// The mode, the mandala new groups join and the guides: stays until the user changes it.
struct TMandalaPersistent {
    bool FIsMandalaMode = false;
    TPointF FLastMandalaCenter{0.0f, 0.0f};
    float FLastMandalaSectionLength = 1000.0f;
    TAlphaColor FMandalaSectionColor = 0xFFFFFFFFu;
    TAlphaColor FMandalaSectionColor2 = 0xFFFF0000u;
    float FMandala_Circle_Factor = 1.0f;
    std::vector<float> FMandala_Circle_Guides;
    bool FSkipMandalaIntersections = false;
    // The mandala tool has been used once (its first use centres the view).
    bool FMandalaToolUsed = false;
    // The tool buttons mandala mode turned off, given back when it ends.
    std::vector<TToolKind> FToolsOffInMandala;
};

// A new centre being picked with the mouse.
struct TMandalaTransient {
    bool FIsMandalaCenterChangeMode = false;
};

struct TMandalaState : TMandalaPersistent, TMandalaTransient {
    TMandalaTransient& transient() { return *this; }
};
