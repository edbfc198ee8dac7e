/*
 * Turns the settings of a finger-jointed box into flat cut, score and engrave outlines, and those
 * into shapes for a drawing. generateBoxJoint first brings the settings into range, derives inner
 * sizes and finger counts from them, then has drawJointEdge append one panel side after another at
 * the places getPanelOrigin gives, and last adds the parts of a loose or sliding lid. The preview
 * labels work out the same places from the settings again, so they match an outline only when both
 * calls get the same settings. makeBoxJointShapes takes finished outlines and leaves them
 * unchanged.
 */
#include "generators/uBoxJoint.h"

#include "geometry/UPathConnection.h"
#include "model/UKorvel_document.h"
#include "texts/uMultiLang.h"

#include <algorithm>
#include <cmath>

namespace {

float within(float value, float lo, float hi, float fallback) {
    // Infinity takes the fallback too, not the nearer bound. The test has to come before the
    // clamp, because NaN compares false with both bounds.
    if (!std::isfinite(value)) return fallback;
    return std::clamp(value, lo, hi);
}

// Relative drawing as the edge recipes are written: a pen that remembers
// where it is in double precision, so long runs of relative steps do not
// gather single-precision error.
class TPen {
public:
    explicit TPen(TPathData& path) : FPath(path) {}
    void moveTo(double x, double y) { FX = x; FY = y; FPath.moveTo(pt()); }
    void moveRel(double dx, double dy) { moveTo(FX + dx, FY + dy); }
    void lineTo(double x, double y) { FX = x; FY = y; FPath.lineTo(pt()); }
    void lineRel(double dx, double dy) { lineTo(FX + dx, FY + dy); }

private:
    // Rounding to float happens on the way out, while FX and FY keep full precision, so the next
    // relative step does not start from a rounded point.
    TPointF pt() const { return {static_cast<float>(FX), static_cast<float>(FY)}; }
    // Held by reference, so a pen must not outlive its path. A new pen stands at (0, 0), not at
    // the path's last point; a figure therefore has to begin with an absolute move.
    TPathData& FPath;
    double FX = 0.0, FY = 0.0;
};

struct TVec {
    double X, Y;
};
TVec operator*(double k, TVec v) { return {k * v.X, k * v.Y}; }
TVec operator+(TVec a, TVec b) { return {a.X + b.X, a.Y + b.Y}; }
TVec operator-(TVec a, TVec b) { return {a.X - b.X, a.Y - b.Y}; }
TVec vec(TPointF p) { return {p.X, p.Y}; }

// The rectangle recipe of the lids: a move, then +x, +y, -x, -y.
void rectangle(TPathData& path, double x, double y, double w, double h) {
    TPen pen(path);
    pen.moveTo(x, y);
    pen.lineRel(w, 0);
    pen.lineRel(0, h);
    pen.lineRel(-w, 0);
    // The fourth side is drawn back to the first corner as an ordinary line; no close command is
    // added.
    pen.lineRel(0, -h);
}

// The score cross of the lids: two 4 mm diagonals through c.
void scoreCross(TPathData& path, double cx, double cy) {
    TPen pen(path);
    pen.moveTo(cx - 2, cy - 2);
    pen.lineTo(cx + 2, cy + 2);
    pen.moveTo(cx + 2, cy - 2);
    pen.lineTo(cx - 2, cy + 2);
}

} // namespace

// ---- Settings ------------------------------------------------------------------------

TBoxJointSettings TBoxJointSettings::validated() const {
    using namespace BoxJointBounds;
    const TBoxJointSettings d = Default();
    TBoxJointSettings s = *this;
    s.BoxWidth = within(BoxWidth, kSizeMin, kSizeMax, d.BoxWidth);
    s.BoxHeight = within(BoxHeight, kSizeMin, kSizeMax, d.BoxHeight);
    s.BoxDepth = within(BoxDepth, kSizeMin, kSizeMax, d.BoxDepth);
    s.PinWidth = within(PinWidth, kSizeMin, kSizeMax, d.PinWidth);
    // The overhang box has no bounds of its own; only a value that is not a
    // number is refused.
    s.PinOverhang = std::isfinite(PinOverhang) ? PinOverhang : d.PinOverhang;
    s.BottomOffset = within(BottomOffset, kBottomOffsetMin, kBottomOffsetMax, d.BottomOffset);
    for (std::size_t i = 0; i < 6; ++i)
        s.PanelThickness[i] = within(PanelThickness[i], kThicknessMin, kThicknessMax, d.PanelThickness[i]);
    // Comes after the clamping loop, so the value copied to all six panels is already in range.
    if (s.SameThickness) s.PanelThickness.fill(s.PanelThickness[0]);
    s.Kerf = within(Kerf, kKerfMin, kKerfMax, d.Kerf);
    s.GrooveOffset = within(GrooveOffset, kGrooveMin, kGrooveMax, d.GrooveOffset);
    s.GrooveDepth = within(GrooveDepth, kGrooveMin, kGrooveMax, d.GrooveDepth);
    return s;
}

// ---- Edge model --------------------------------------------------------------------------

bool TBJ_EdgeInfo::includesPanel(int panel) const {
    // The size checks let an edge without panels, as a default-made one is, answer false instead
    // of reading past the vector.
    return (FPanelIndices.size() > 0 && FPanelIndices[0] == panel) ||
           (FPanelIndices.size() > 1 && FPanelIndices[1] == panel);
}

// Builds the twelve edges from a fixed table. Joint entries hold edge numbers from 1, while the
// array counts from 0: {4, false} in the first row means that edge 1 starts where edge 4 ends, and
// edge 4 is edges[3]. Joints are recorded from both sides, so a changed row needs the matching
// change in the rows it names; here edge 4 lists {1, true} among its end joints. FPins stays
// empty.
std::array<TBJ_EdgeInfo, 12> setupBoxEdges() {
    struct TRow {
        int panel1, panel2;
        TBJ_JointInfo start1, start2, end1, end2;
    };
    // Edges 1-4 run round the bottom, 5-8 up the corners, 9-12 round the top.
    static constexpr TRow rows[12] = {
        {bjpBottom, bjpBack, {4, false}, {8, true}, {2, true}, {5, true}},
        {bjpBottom, bjpRight, {1, false}, {5, true}, {3, true}, {6, true}},
        {bjpBottom, bjpFront, {2, false}, {6, true}, {7, true}, {4, true}},
        {bjpBottom, bjpLeft, {3, false}, {7, true}, {8, true}, {1, true}},
        {bjpBack, bjpRight, {1, false}, {2, true}, {9, true}, {12, false}},
        {bjpRight, bjpFront, {2, false}, {3, true}, {9, false}, {10, true}},
        {bjpFront, bjpLeft, {3, false}, {4, true}, {10, false}, {11, true}},
        {bjpLeft, bjpBack, {4, false}, {1, true}, {11, false}, {12, true}},
        {bjpRight, bjpTop, {5, false}, {12, false}, {6, false}, {10, true}},
        {bjpFront, bjpTop, {6, false}, {9, false}, {7, false}, {11, true}},
        {bjpLeft, bjpTop, {10, false}, {7, false}, {8, false}, {12, true}},
        {bjpBack, bjpTop, {8, false}, {11, false}, {5, false}, {9, true}},
    };
    std::array<TBJ_EdgeInfo, 12> edges;
    for (std::size_t i = 0; i < 12; ++i) {
        const TRow& r = rows[i];
        TBJ_EdgeInfo& e = edges[i];
        e.FPanelIndices = {r.panel1, r.panel2};
        e.addStartJoint(r.start1.JointedEdge, r.start1.IsJointedStartPos);
        e.addStartJoint(r.start2.JointedEdge, r.start2.IsJointedStartPos);
        e.addEndJoint(r.end1.JointedEdge, r.end1.IsJointedStartPos);
        e.addEndJoint(r.end2.JointedEdge, r.end2.IsJointedStartPos);
    }
    return edges;
}

// ---- Dimensions --------------------------------------------------------------------------

int calcPinCount(float a, float b, float c, float d, float L, float P) {
    const double n = std::trunc((static_cast<double>(L) - a - c - b - d - P) / (2.0 * P));
    // A count that is not a number or absurdly large (a pin width near 0)
    // is no use either; the bounds of the boxes keep it away in practice.
    if (!(n >= 1.0)) return 1;
    // Capped before the cast, since converting a double beyond the range of int is undefined.
    return n > 1e6 ? 1000000 : static_cast<int>(n);
}

// Takes the settings as they are, so they should have gone through validated() first. Inner sizes
// can still come out negative: a width of 45 with side walls of 30 gives -15, and the pin count is
// then 1.
TBoxJointDimensions calcBoxJointDimensions(const TBoxJointSettings& settings) {
    TBoxJointDimensions dim;
    for (int panel = 1; panel <= 6; ++panel) {
        const std::size_t i = static_cast<std::size_t>(panel - 1);
        dim.FPanelUse[i] = panel != bjpTop || settings.ClosedBox;
        // The Top of an open box counts as 0 thick, which gives its height to the inside and
        // leaves more length for fingers up the corners.
        dim.FActualThickness[i] = dim.FPanelUse[i] ? settings.thickness(panel) : 0.0f;
    }
    const float W = settings.BoxWidth, H = settings.BoxHeight, D = settings.BoxDepth, P = settings.PinWidth;
    dim.FInnerWidth = W - dim.actual(bjpLeft) - dim.actual(bjpRight);
    dim.FInnerHeight = H - dim.actual(bjpBottom) - dim.actual(bjpTop);
    dim.FInnerDepth = D - dim.actual(bjpFront) - dim.actual(bjpBack);
    // With the default sizes the width gives (45 - 3 - 3 - 5) / 10 = 3.4, so 3 fingers, the depth
    // 4.9, so 4, and the height 3.9, so 3. Unless the count was raised to 1, this leaves at least
    // one pin width free at both ends of the inner edge.
    dim.PinCountW = calcPinCount(dim.actual(bjpLeft), dim.actual(bjpRight), 0, 0, W, P);
    dim.PinCountD = calcPinCount(dim.actual(bjpFront), dim.actual(bjpBack), 0, 0, D, P);
    dim.PinCountH = calcPinCount(dim.actual(bjpBottom), dim.actual(bjpTop), 0, 0, H, P);
    return dim;
}

// Lays the panels out as a cross: Back above Bottom, Front below it, Left and Right beside it, and
// Top to the right of Right. Pins reach O beyond a panel's rectangle, so O is part of g and the
// gap stays clear of them. With the default sizes g is 5, Bottom lies at (55, 55), Right at (105,
// 55), Front at (55, 120) and Top at (160, 55).
TPointF getPanelOrigin(const TBoxJointSettings& settings, int place, float gap) {
    const float g = settings.PinOverhang + gap;
    const float W = settings.BoxWidth, H = settings.BoxHeight, D = settings.BoxDepth;
    switch (place) {
    case 1: return {H + g, H + g};
    case 2: return {W + H + 2 * g, H + g};
    case 3: return {H + g, D + H + 2 * g};
    case 4: return {H + g, 0.0f};
    case 5: return {0.0f, H + g};
    case 6: return {W + 2 * H + 3 * g, H + g};
    default: return {};
    }
}

// ---- One jointed edge ------------------------------------------------------------------------

void drawJointEdge(TPathData& path, const TBoxJointEdge& edge, float pinWidth, float overhang, float kerf) {
    const bool pins = edge.Kind == TBoxJointEdgeKind::Pins;
    const int n = edge.Count;
    const double P = pinWidth, k = kerf, L = edge.Length, f = edge.Offset, e = edge.Shortening;
    const TVec S = vec(edge.Start), u = vec(edge.U), v = vec(edge.V);
    // n fingers and the n - 1 stretches between them, all P wide before kerf. What remains of L is
    // halved into the margins m: for L = 39, n = 3 and P = 5, T is 25 and m is 7.
    const double T = n >= 1 ? (2.0 * n - 1.0) * P : 0.0;
    const double m = (L - T) / 2.0;
    const double d = pins ? static_cast<double>(edge.Depth) + overhang : edge.Depth;
    // V points out of the panel for pins but into it for sockets, so it is turned round for
    // sockets. Kerf shifts by k * b then push either kind of edge away from the material.
    const TVec b = pins ? v : -1.0 * v;  // always outward

    TPen pen(path);
    auto moveTo = [&](TVec p) { pen.moveTo(p.X, p.Y); };
    auto moveRel = [&](TVec p) { pen.moveRel(p.X, p.Y); };
    auto lineRel = [&](TVec p) { pen.lineRel(p.X, p.Y); };

    if (n < 1) {
        // A plain edge; the shortening lowers it by e.
        moveTo(S - k * u + k * b - TVec{0.0, e});
        // No fingers, so Depth plays no part here.
        lineRel((L + 2 * k) * u);
        return;
    }
    // Starts k before S and k outward. An unslotted edge with a positive margin and no shortening
    // ends k past its far end, L + 2k in all, so neighbouring edges meet at the widened corner.
    moveTo(S - k * u + k * b);
    if (f > 0) {
        // A slotted edge stays straight; the sockets become closed slots f above it.
        lineRel((L + 2 * k) * u);
        // For sockets this stands k inside the edge's start, f into the panel and still k on the
        // outward side; the move over the margin then takes it 2k inward, to the corner of the
        // first slot.
        moveTo(pins ? S - k * u + k * b + f * v : S + k * u + k * b + f * v);
    }
    if (m > 0) {
        // Slots are separate figures, so the margin is skipped with the pen up; on an open edge it
        // is part of the cut line.
        if (f != 0)
            moveRel(m * u - 2 * k * b);
        else
            lineRel((pins ? m : m + 2 * k) * u);
    }
    // The cut takes k from both flanks, so pins are drawn wider and sockets narrower. Along and
    // gap still add up to 2P, which keeps the pitch: for P = 5 and k = 0.1 a pin is 5.2 with a gap
    // of 4.8, a socket 4.8 with a gap of 5.2.
    const double along = pins ? P + 2 * k : P - 2 * k;  // a finger's width
    const double gap = pins ? P - 2 * k : P + 2 * k;    // the stretch between fingers
    for (int j = 0; j < n; ++j) {
        if (pins || f == 0) {
            // Out, along and back for a pin; for a socket V points inward, so the same three steps
            // cut a notch open at the edge.
            lineRel(d * v);
            lineRel(along * u);
            lineRel(-d * v);
        } else {
            // With b = -v this is (d - 2k) into the panel. The slot thus runs from f + k to f + d
            // - k, k smaller on both sides; for f = 4, d = 3 and k = 0.1 that is 4.1 to 6.9.
            lineRel(d * v + 2 * k * b);
            lineRel(along * u);
            lineRel(-1.0 * (d * v + 2 * k * b));
        }
        // Draws the fourth side to close the slot, then returns without cutting to where the step
        // to the next finger is measured from.
        if (f > 0) {
            lineRel(-along * u);
            moveRel(along * u);
        }
        if (j < n - 1) {
            if (f != 0)
                moveRel(gap * u);
            else
                lineRel(gap * u);
        }
    }
    // The shortening comes off the last margin, so the finger positions do not move. For H = 50
    // with 4 fingers of 5 the margin is 7.5; with e = 5 the last stretch is 2.5 and the edge ends
    // at 45, where the lowered plain edge lies.
    if (m > 0 && f == 0) lineRel((pins ? m : m - e + 2 * k) * u);
}

// ---- The whole box ----------------------------------------------------------------------------

TBoxJointOutlines generateBoxJoint(const TBoxJointSettings& input) {
    // Everything below reads s, not input; mixing them would let values out of range into the
    // drawing.
    const TBoxJointSettings s = input.validated();
    TBoxJointOutlines out;
    out.Dimensions = calcBoxJointDimensions(s);
    const TBoxJointDimensions& dim = out.Dimensions;

    const float W = s.BoxWidth, H = s.BoxHeight, D = s.BoxDepth;
    const float IW = dim.FInnerWidth, ID = dim.FInnerDepth;
    const float P = s.PinWidth, O = s.PinOverhang, k = s.Kerf, B = s.BottomOffset;
    const float GO = s.GrooveOffset, GD = s.GrooveDepth;
    const bool closed = s.ClosedBox;
    const bool lid = !closed && s.Lid == TBoxJointLid::WithLid;
    const bool sliding = !closed && s.Lid == TBoxJointLid::WithSlidingLid;
    const int nW = dim.PinCountW, nD = dim.PinCountD, nH = dim.PinCountH;
    // t is the thickness as set, a is 0 for a Top that is not in use. Lids need t(bjpTop), because
    // a(bjpTop) is 0 in any open box.
    auto t = [&](int panel) { return s.thickness(panel); };
    auto a = [&](int panel) { return dim.actual(panel); };
    // How far the Front is cut down so that the lid can slide over it: its upper edge ends level
    // with the underside of the lid. With GO = 2 and a Top of 3 this is 5.
    const float e = sliding ? GO + t(bjpTop) : 0.0f;

    out.ShownInnerHeight = dim.FInnerHeight;
    out.PinWiderThanAnEdge = dim.FInnerWidth < P || dim.FInnerHeight < P || dim.FInnerDepth < P;
    // FInnerHeight counted the open box's Top as 0, so a lid's share comes off here. For the
    // default sizes 50 - 3 = 47 becomes 44 with a loose lid and 42 with a sliding one.
    if (lid) out.ShownInnerHeight -= t(bjpTop);
    if (sliding) out.ShownInnerHeight -= t(bjpTop) + GO;

    const TPointF px{1, 0}, py{0, 1}, nx{-1, 0}, ny{0, -1};
    constexpr auto pinsKind = TBoxJointEdgeKind::Pins;
    constexpr auto socketsKind = TBoxJointEdgeKind::Sockets;
    // Start points are given within the panel's own rectangle; the panel's place on the sheet is
    // added here.
    auto edge = [&](int panel, TPointF start, TPointF u, TPointF v, TBoxJointEdgeKind kind, float L, float d, float f,
                    float shortening, int n) {
        const TPointF origin = getPanelOrigin(s, panel);
        drawJointEdge(out.FEdgePath, {origin + start, u, v, kind, L, d, f, shortening, n}, P, O, k);
    };

    // Bottom: an inner plate with tenons on all four sides.
    edge(bjpBottom, {a(bjpLeft), a(bjpBack)}, px, ny, pinsKind, IW, t(bjpBack), 0, 0, nW);
    // Starts and lengths follow the inner plate, and the pins then reach out through the walls by
    // their thickness. The count nW is shared with the sockets of Front and Back, which is what
    // makes the fingers meet.
    edge(bjpBottom, {a(bjpLeft), D - a(bjpFront)}, px, py, pinsKind, IW, t(bjpFront), 0, 0, nW);
    edge(bjpBottom, {W - a(bjpRight), a(bjpBack)}, py, px, pinsKind, ID, t(bjpRight), 0, 0, nD);
    edge(bjpBottom, {a(bjpLeft), a(bjpBack)}, py, nx, pinsKind, ID, t(bjpLeft), 0, 0, nD);
    // Right wall: spans ID between Front and Back, pins into them.
    edge(bjpRight, {0, a(bjpBack)}, px, ny, pinsKind, H, t(bjpBack), 0, 0, nH);
    // This wall lies on its side: x runs up the height, from 0 at the bottom to H at the top, and
    // y runs along the depth from the back.
    edge(bjpRight, {0, D - a(bjpFront)}, px, py, pinsKind, H, t(bjpFront), 0, 0, nH);
    // A count of 0 draws the rim of an open box as a plain edge.
    edge(bjpRight, {H, a(bjpBack)}, py, nx, socketsKind, ID, t(bjpTop), 0, 0, closed ? nD : 0);
    // With B above 0 these sockets become closed slots B above the wall's lower edge, so the
    // bottom plate sits raised.
    edge(bjpRight, {0, a(bjpBack)}, py, px, socketsKind, ID, t(bjpBottom), B, 0, nD);
    // Front wall: full width, sockets; lowered by e under a sliding lid.
    edge(bjpFront, {0, 0}, px, py, socketsKind, W, t(bjpBottom), B, 0, nW);
    // The Front lies upside down below Bottom, with its upper edge at y = H, which is why the
    // shortening is taken off y.
    edge(bjpFront, {0, H}, px, ny, socketsKind, W, t(bjpTop), 0, e, closed ? nW : 0);
    // Both side edges need the same e as the upper edge, or the outline would not meet at the
    // lowered corners.
    edge(bjpFront, {W, 0}, py, nx, socketsKind, H, t(bjpRight), 0, e, nH);
    edge(bjpFront, {0, 0}, py, px, socketsKind, H, t(bjpLeft), 0, e, nH);
    // Back wall.
    edge(bjpBack, {0, 0}, px, py, socketsKind, W, t(bjpTop), 0, 0, closed ? nW : 0);
    edge(bjpBack, {0, H}, px, ny, socketsKind, W, t(bjpBottom), B, 0, nW);
    edge(bjpBack, {W, 0}, py, nx, socketsKind, H, t(bjpRight), 0, 0, nH);
    edge(bjpBack, {0, 0}, py, px, socketsKind, H, t(bjpLeft), 0, 0, nH);
    // Left wall.
    edge(bjpLeft, {0, a(bjpBack)}, px, ny, pinsKind, H, t(bjpBack), 0, 0, nH);
    // Mirrored against Right: here x = 0 is the top of the wall and x = H its lower edge, next to
    // Bottom.
    edge(bjpLeft, {0, D - a(bjpFront)}, px, py, pinsKind, H, t(bjpFront), 0, 0, nH);
    edge(bjpLeft, {H, a(bjpBack)}, py, nx, socketsKind, ID, t(bjpBottom), B, 0, nD);
    edge(bjpLeft, {0, a(bjpBack)}, py, px, socketsKind, ID, t(bjpTop), 0, 0, closed ? nD : 0);
    // Top, mirrored (Right on the left), only for a closed box.
    if (closed) {
        // Because of the mirroring, the left side starts at Right's thickness, and the depths on
        // the two upright sides are swapped against Bottom's.
        edge(bjpTop, {a(bjpRight), a(bjpBack)}, px, ny, pinsKind, IW, t(bjpBack), 0, 0, nW);
        edge(bjpTop, {a(bjpRight), D - a(bjpFront)}, px, py, pinsKind, IW, t(bjpFront), 0, 0, nW);
        edge(bjpTop, {W - a(bjpLeft), a(bjpBack)}, py, px, pinsKind, ID, t(bjpLeft), 0, 0, nD);
        edge(bjpTop, {a(bjpRight), a(bjpBack)}, py, nx, pinsKind, ID, t(bjpRight), 0, 0, nD);
    }

    // Place 6 holds the Top of a closed box or the lid of an open one; the conditions exclude each
    // other, so they do not overlap.
    const TPointF p6 = getPanelOrigin(s, 6);
    if (lid) {
        // The loose lid, its score marks, and the locating plate under it.
        rectangle(out.FEdgePath, p6.X - k, p6.Y - k, W + 2 * k, D + 2 * k);
        // Marks where the locating plate goes, inset by the walls. Being a mark and not a cut, it
        // does not grow by 2k as the plate does.
        rectangle(out.FScorePath, p6.X - k + t(bjpRight), p6.Y - k + t(bjpBack), IW, ID);
        scoreCross(out.FScorePath, p6.X - k + W / 2, p6.Y - k + D / 2);
        // The plate gets a W by D frame of its own, 5 mm below the lid's, and is inset in it by
        // the same thicknesses.
        const double qx = p6.X, qy = static_cast<double>(p6.Y) + D + 5;
        rectangle(out.FEdgePath, qx - k + t(bjpRight), qy - k + t(bjpBack), IW + 2 * k, ID + 2 * k);
        // Measured in the W by D frame, not from the middle of the plate, so it falls on the lid's
        // cross once the plate lies on its score marks even when the walls differ in thickness.
        scoreCross(out.FScorePath, qx - k + W / 2, qy - k + D / 2);
    }
    if (sliding) {
        // The lid: a full-width front strip and a body IW + 2 GD wide that
        // runs GD into the side and back grooves.
        TPen pen(out.FEdgePath);
        // Starts at the lower right corner and runs clockwise round the lid, with the strip over
        // the Front at the bottom of the figure.
        const double sx = static_cast<double>(p6.X) + W + 2 * k, sy = static_cast<double>(p6.Y) + D + 2 * k;
        pen.moveTo(sx, sy);
        pen.lineRel(-(W + 2 * k), 0);
        pen.lineRel(0, -(t(bjpFront) + 2 * k));
        pen.lineRel(t(bjpLeft) - GD, 0);
        // Goes up to GD inside the Back's share of the depth. With the default sizes it is 3 - 60
        // + 3 - 1.4 = -55.4, from y = 57 to 1.6 within the lid's place.
        pen.lineRel(0, static_cast<double>(t(bjpFront)) - D + t(bjpBack) - GD);
        pen.lineRel(static_cast<double>(IW) + 2 * k + 2 * GD, 0);
        pen.lineRel(0, static_cast<double>(GD) + ID - k);
        pen.lineRel(t(bjpRight) - GD, 0);
        pen.lineRel(0, t(bjpFront) + 2 * k);
        // With a kerf the recipe stops k short of its first corner; the last
        // side is carried on to it so the lid is one closed cut.
        if (k != 0.0f) pen.lineTo(sx, sy);
        // The filler strip.
        pen.moveTo(p6.X, static_cast<double>(p6.Y) + D + 5);
        pen.lineRel(W + 2 * k, 0);
        pen.lineRel(0, GO + 2 * k);
        pen.lineRel(-(W + 2 * k), 0);
        pen.lineRel(0, -(GO + 2 * k));

        // The grooves, 0.1 mm clearance on every side.
        const double tTop = static_cast<double>(t(bjpTop)) + 0.2;
        const TPointF back = getPanelOrigin(s, bjpBack);
        // The Back's upper edge is at y = 0, so the groove starts GO below it. With the default
        // sizes and a sliding lid it is 42 long and covers 1.9 to 5.1 below the edge, for a lid 3
        // thick.
        rectangle(out.FEngravePath, static_cast<double>(back.X) + t(bjpLeft) - GD - 0.1,
                  static_cast<double>(back.Y) + GO - 0.1, static_cast<double>(IW) + 2 * GD + 0.2, tTop);
        TPen groove(out.FEngravePath);
        const TPointF right = getPanelOrigin(s, bjpRight);
        // The top of Right is at x = H, so this groove is measured back from there and drawn
        // towards smaller x: 48.1 to 44.9 for H = 50, the same 1.9 to 5.1 below the edge as in the
        // Back. All three grooves have to keep this distance for the lid to run level.
        groove.moveTo(static_cast<double>(right.X) + H - GO + 0.1, static_cast<double>(right.Y) + t(bjpBack));
        groove.lineRel(0, ID);
        groove.lineRel(-tTop, 0);
        groove.lineRel(0, -static_cast<double>(ID));
        groove.lineRel(tTop, 0);
        const TPointF left = getPanelOrigin(s, bjpLeft);
        // On Left the top is at x = 0, so the same distances count up from the origin.
        groove.moveTo(static_cast<double>(left.X) + GO - 0.1, static_cast<double>(left.Y) + t(bjpBack));
        groove.lineRel(0, ID);
        groove.lineRel(tTop, 0);
        groove.lineRel(0, -static_cast<double>(ID));
        groove.lineRel(-tTop, 0);
    }
    return out;
}

// ---- Preview -----------------------------------------------------------------------------------

TPathMatrix boxJointPreviewMatrix(const TRectF& cutBounds, float paintWidth, float paintHeight) {
    const double w = cutBounds.width(), h = cutBounds.height();
    // Written as a negated test so that a NaN size also ends here, before the division.
    if (!(w > 0) || !(h > 0)) return TPathMatrix::identity();
    // The smaller ratio lets the whole outline fit, and 0.85 leaves a border. An outline of 200 by
    // 100 in a 400 by 400 box gives 0.85 * min(2, 4) = 1.7.
    const double scale = 0.85 * std::min(paintWidth / w, paintHeight / h);
    // The order matters: the shift by half the size is in millimetres and must precede the
    // scaling, the shift to the middle is in pixels and must follow it. Only the size of the
    // bounds is used, so an outline that starts at (0, 0) comes out centred.
    return TPathMatrix::translation(-w / 2, -h / 2)
        .then(TPathMatrix::scaling(scale, scale))
        .then(TPathMatrix::translation(paintWidth / 2.0, paintHeight / 2.0));
}

// Validates the settings as generateBoxJoint does and uses the same default gap, so the rectangles
// lie on the drawn panels. The side walls lie on their sides and are H wide and D high.
std::vector<TBoxJointPanelLabel> boxJointPanelLabels(const TBoxJointSettings& input) {
    const TBoxJointSettings s = input.validated();
    const float W = s.BoxWidth, H = s.BoxHeight, D = s.BoxDepth;
    auto at = [&](int place, float w, float h) {
        const TPointF o = getPanelOrigin(s, place);
        return TRectF(o.X, o.Y, o.X + w, o.Y + h);
    };
    std::vector<TBoxJointPanelLabel> labels = {
        {QStringLiteral("lblBJ_Front"), at(bjpFront, W, H)},   {QStringLiteral("lblBJ_Back"), at(bjpBack, W, H)},
        {QStringLiteral("lblBJ_Left"), at(bjpLeft, H, D)},     {QStringLiteral("lblBJ_Right"), at(bjpRight, H, D)},
        {QStringLiteral("lblBJ_Bottom"), at(bjpBottom, W, D)},
    };
    if (s.ClosedBox || s.Lid != TBoxJointLid::NoLid) labels.push_back({QStringLiteral("lblBJ_Top"), at(bjpTop, W, D)});
    return labels;
}

QString boxJointPanelName(const QString& caption) {
    // Colons go first, then blanks, so "Avant :" becomes "Avant". The order is fixed: a blank
    // after the colon stops the first loop, and "Avant: " would keep its colon.
    QString name = caption;
    while (!name.isEmpty() && name.back() == QLatin1Char(':')) name.chop(1);
    while (!name.isEmpty() && name.back().isSpace()) name.chop(1);
    return name;
}

QString boxJointInnerDimensionText(const TMultiLang& texts, const QString& langID, const TBoxJointOutlines& outlines,
                                   const TLengthFormatSettings& format) {
    auto len = [&](float mm) { return QString::fromStdString(formatLength(mm, format, true, false)); };
    auto tr = [&](const char* key) { return texts.getTranslation(langID, QString::fromLatin1(key)); };
    const TBoxJointDimensions& dim = outlines.Dimensions;
    // The height is ShownInnerHeight, not the FInnerHeight of the dimensions, because a lid takes
    // part of it.
    return tr("BJ_STR_INNER_DIM") + QStringLiteral(" ") + tr("Width=") + len(dim.FInnerWidth) +
           QStringLiteral(" / ") + tr("Height=") + len(outlines.ShownInnerHeight) + QStringLiteral(" / ") +
           tr("Depth=") + len(dim.FInnerDepth);
}

QString boxJointPinWarningText(const TMultiLang& texts, const QString& langID, const TBoxJointOutlines& outlines) {
    if (!outlines.PinWiderThanAnEdge) return {};
    return texts.getTranslation(langID, QStringLiteral("BJ_STR_PIN_WIDER_THAN_EDGE"));
}

// ---- Adding the result ---------------------------------------------------------------------------

TPointF boxJointPlacement(const TShapeList& document) {
    const TRectF box = calcBoundaryOfShapes(document.shapes());
    return {box.Right + 5.0f, box.Top};
}

std::vector<TBoxJointShapeGroup> makeBoxJointShapes(const TBoxJointOutlines& outlines, TPointF placement,
                                                    const std::array<TGeneratorStyle, 3>& styles,
                                                    const TShapeIdSource& ids) {
    std::vector<TBoxJointShapeGroup> groups;
    // The order is that of the palette entries and of styles, as one index serves all three.
    const TPathData* paths[3] = {&outlines.FEdgePath, &outlines.FScorePath, &outlines.FEngravePath};
    for (int entry = 0; entry < 3; ++entry) {
        // Empty outlines give no group, so a group's place in the result is not its palette entry;
        // a closed box yields a single group with entry 0. Callers have to go by PaletteEntry.
        if (paths[entry]->isEmpty()) continue;
        // Moves a copy, so the same outlines can be placed again elsewhere.
        TPathData moved = *paths[entry];
        moved.translate(placement.X, placement.Y);
        groups.push_back({entry, outlineToShapes(moved, styles[static_cast<std::size_t>(entry)], ids, 0)});
    }
    return groups;
}
