// The stitch simulator (see the header).
#include "stitching/uStitchSimulator.h"

#include "settings/uOptions.h"
#include "model/UKorvel_geometry.h"
#include "platform/NumberText.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

bool isHole(const TKV_Path* s) { return s && s->FShapeType == ShapeTypes::StitchHole; }

TKV_Path* lookup(const std::unordered_map<int, TKV_Path*>& map, int id) {
    // A negative id means no link, so it is answered without a look at the map.
    if (id < 0) return nullptr;
    const auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
}

// Catalog answers per thread id, looked up once per drawing.
class TThreadLookups {
public:
    struct Colour {
        // Stays false for a code the catalog does not have; that answer is kept too, so an unknown
        // code is searched for once.
        bool Known = false;
        TThreadColorInfo Info;
    };
    const Colour& colour(const QString& code) {
        auto it = FColours.find(code);
        if (it == FColours.end()) {
            Colour c;
            c.Known = findThreadColor(code, c.Info);
            // The reference handed out stays valid while later codes are added, because an
            // unordered_map does not move its elements when it grows.
            it = FColours.emplace(code, std::move(c)).first;
        }
        return it->second;
    }

private:
    std::unordered_map<QString, Colour> FColours;
};

// Walks the runs of linked holes; one instance per drawing.
class TRunCollector {
public:
    TRunCollector(const TShapeList& aDocument, const TStitchSimulationState& aState)
        : FDocument(aDocument), FState(aState) {}

    // Gathers the linked holes that are to be shown, then takes them in document order: finds the
    // head of each one's run, lets drawChain follow the run from there, and goes on with the next
    // hole not yet removed. The segments are moved out at the end, so an instance serves one call.
    std::vector<TStitchSegment> run() {
        // The first shape with an id wins, and shapes of every type go in, so a link can also lead
        // to a shape that is not itself pending.
        for (TKV_Path* s : FDocument) FAllById.try_emplace(s->FID, s);
        for (TKV_Path* s : FDocument) {
            if (!isHole(s)) continue;
            if (!(FState.ShowStitchPattern || s->FAlwaysShowStitchSimulator)) continue;
            if (s->FPrevStitchID < 0 && s->FNextStitchID < 0) continue;
            FPending.push_back(s);
            FRemainingById.try_emplace(s->FID, s);
        }
        std::size_t cursor = 0;
        while (cursor < FPending.size()) {
            TKV_Path* e = FPending[cursor];
            // The cursor moves on here alone; each pass below ends with e removed, so the next
            // pass steps over it.
            if (FRemoved.count(e)) {
                ++cursor;
                continue;
            }
            // The head of e's run: back along mutual links of pending holes.
            TKV_Path* start = e;
            TKV_Path* h = lookup(FRemainingById, start->FPrevStitchID);
            std::unordered_set<const TKV_Path*> walked{e};
            // The test h != e ends the walk on a closed ring. With mutual links 1-2-3-1 and e = 1
            // it goes back over 3 to 2 and stops there, so the run starts at 2 and its three
            // segments are 2-3, 3-1 and 1-2. The walked set ends walks that circle without coming
            // back to e.
            while (h && h != e && h->FNextStitchID == start->FID && walked.insert(h).second) {
                start = h;
                h = lookup(FRemainingById, start->FPrevStitchID);
            }
            TKV_Path* before = lookup(FAllById, start->FPrevStitchID);
            // A predecessor is kept when the link is one-sided: the head names it, but its own
            // next link leads elsewhere. In the ring above, hole 1 links to head 2 in both
            // directions, so it is dropped here and 1-2 is drawn once, as the last segment.
            if (before && before->FNextStitchID == start->FID) before = nullptr;
            drawChain(start, before);
            // Holes that share an id can break a run's walk; e leaves the
            // pending list all the same, so that every drawing ends.
            if (!FRemoved.count(e)) remove(e);
        }
        return std::move(FSegments);
    }

private:
    bool isPendingHole(const TKV_Path* aHole) const {
        // Compares the pointer and not just the id, so a second hole with the same id does not
        // count as pending.
        return aHole && lookup(FRemainingById, aHole->FID) == aHole;
    }

    void remove(TKV_Path* aHole) {
        FRemoved.insert(aHole);
        // Without this test, removing a hole that shares its id would drop the other hole's entry.
        if (isPendingHole(aHole)) FRemainingById.erase(aHole->FID);
    }

    // Follows one run from its head and adds a segment for each shown gap. aBefore, when given,
    // supplies the first segment into the head. Each hole reached is taken off the pending list,
    // which also stops the walk when a ring closes.
    void drawChain(TKV_Path* aStart, TKV_Path* aBefore) {
        // A head without a next link is followed through its previous link instead.
        const int dir = aStart->FNextStitchID < 0 ? -1 : +1;
        int i = 0;
        float acc = 0.0f;
        TKV_Path* cur = aBefore ? aBefore : aStart;
        std::unordered_set<const TKV_Path*> visited;
        while (cur) {
            const bool fromBefore = cur == aBefore;
            TKV_Path* out = nullptr;
            if (fromBefore)
                out = aStart;
            else
                out = lookup(FAllById, dir > 0 ? cur->FNextStitchID : cur->FPrevStitchID);
            // The segment into the head from aBefore was drawn first; a run
            // followed backward would otherwise draw it once more.
            if (!fromBefore && aBefore && out == aBefore) out = nullptr;
            // Hidden segments take a number too, so odd and even depend on the place in the run
            // and not on what is shown.
            ++i;
            const bool odd = i % 2 == 1;
            // The layer of the hole the segment leaves decides; the layer of the hole it enters is
            // not asked.
            if (out && FDocument.GetlayerVisible(cur->FLayerID) &&
                ((odd && FState.ShowOdd) || (!odd && FState.ShowEven)))
                addSegment(i, *cur, *out, odd, acc);
            // aBefore is not part of this run, so if it is pending it stays so and gets its own
            // turn.
            if (!fromBefore) remove(cur);
            if (!visited.insert(cur).second) break;
            if (!out) break;
            // After aBefore the run goes on with its head, which is pending.
            const bool linksBack = fromBefore || (dir > 0 ? out->FPrevStitchID == cur->FID
                                                          : out->FNextStitchID == cur->FID);
            // The test comes after the segment is added: where 1 leads to 2 but 2 names 5 as its
            // previous hole, 1-2 is still drawn and the run ends there.
            if (!linksBack || !isPendingHole(out)) break;
            cur = out;
        }
    }

    void addSegment(int aNumber, const TKV_Path& cur, const TKV_Path& out, bool aOdd, float& acc) {
        TStitchSegment seg;
        seg.Number = aNumber;
        // From and To point into the document, so the segments must not outlive its shapes.
        seg.From = &cur;
        seg.To = &out;
        stitchSegmentEnds(cur, out, seg.FromPt, seg.ToPt);

        const QString code = cur.FThreadCode.isEmpty() ? FState.LastThreadCode : cur.FThreadCode;
        // The hole's own colour stands when there is no thread code or the catalog does not know
        // it.
        seg.Color = cur.FThreadColor;
        if (!code.isEmpty()) {
            const TThreadLookups::Colour& c = FLookups.colour(code);
            if (c.Known) {
                const float s = aOdd ? 1.0f : -1.0f;
                const float cycle = getThreadCycleMm(code, FState.ThreadCycleMm);
                // Odd segments move up the colour cycle and even ones down, from the same start.
                // With a cycle of 100 mm, phase 0.25 and acc 5.5, an odd segment takes its colour
                // at 30.5 mm and an even one at 19.5 mm.
                const float pos = cycle * FState.ThreadStartPhase + s * acc;
                seg.Color = calcThreadColorAt(c.Info, pos, cycle);
            }
        }
        const float D = cur.FThreadDiameter > 0.0f ? cur.FThreadDiameter : FState.ThreadDiameterMm;
        // A diameter is in millimetres and follows the zoom, but stays at least one pixel: 0.8 mm
        // at scale 10 gives 8, at scale 1 it gives 1. Without a diameter, StitchThickness is used
        // as pixels, unscaled.
        seg.WidthPx = D > 0.0f ? std::max(D * FState.View.FScale.X, 1.0f) : FState.StitchThickness;
        if (!getThreadStructure(code, D, seg.Twist, seg.Strands)) {
            seg.Twist = twZ;
            seg.Strands = 0;
        }
        seg.Halo = cur.FSelected;
        // Added after the colour is worked out, so the first segment starts at the phase itself. A
        // stitch of 4 mm through 1.5 mm leather moves the next one on by 5.5 mm.
        acc += calcDistance(seg.FromPt, seg.ToPt) + FState.LeatherThicknessMm;
        FSegments.push_back(seg);
    }

    const TShapeList& FDocument;
    const TStitchSimulationState& FState;
    std::unordered_map<int, TKV_Path*> FAllById;
    std::unordered_map<int, TKV_Path*> FRemainingById;
    std::vector<TKV_Path*> FPending;
    std::unordered_set<const TKV_Path*> FRemoved;
    std::vector<TStitchSegment> FSegments;
    TThreadLookups FLookups;
};

QPen roundPen(TAlphaColor color, float width) {
    QPen pen(QColor::fromRgba(color));
    pen.setWidthF(double(width));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setStyle(Qt::SolidLine);
    return pen;
}

void strokeLine(QPainter& p, const QPen& pen, QPointF a, QPointF b, float opacity) {
    p.setOpacity(double(opacity));
    p.setPen(pen);
    p.drawLine(a, b);
}

QPointF q(TPointF p) { return {double(p.X), double(p.Y)}; }

} // namespace

// ShowOdd, ShowEven, ThreadDialogOpen, HandleColor and SelectNextStitchingHoleMode do not come
// from the options and keep the state's initial values here.
TStitchSimulationState stitchSimulationStateFromOptions(const TKV_Options& aOptions, const TCanvasView& aView) {
    TStitchSimulationState s;
    s.View = aView;
    s.ShowStitchPattern = aOptions.FShowStitchPattern;
    s.StitchThickness = aOptions.FStitchThickness;
    s.StitchOpacity = aOptions.FStitchOpacity;
    s.ThreadCycleMm = aOptions.FThreadCycleMm;
    s.LeatherThicknessMm = aOptions.FLeatherThicknessMm;
    s.ThreadStartPhase = aOptions.FThreadStartPhase;
    s.ThreadDiameterMm = aOptions.FThreadDiameterMm;
    s.LastThreadCode = aOptions.FLastThreadCode;
    return s;
}

std::vector<TStitchSegment> collectStitchSegments(const TShapeList& aDocument, const TStitchSimulationState& aState) {
    return TRunCollector(aDocument, aState).run();
}

// Takes the closest of the four pairings of the two holes' ends. With aCur in at 1 and out at 0,
// and aOut in at 3 and out at 4 on one line, in to in wins with a distance of 2.
void stitchSegmentEnds(const TKV_Path& aCur, const TKV_Path& aOut, TPointF& aFrom, TPointF& aTo) {
    const std::pair<TPointF, TPointF> pairs[4] = {{aCur.FStitchOut, aOut.FStitchIn},
                                                  {aCur.FStitchIn, aOut.FStitchOut},
                                                  {aCur.FStitchIn, aOut.FStitchIn},
                                                  {aCur.FStitchOut, aOut.FStitchOut}};
    int best = 0;
    float bestDist = calcDistance(pairs[0].first, pairs[0].second);
    for (int k = 1; k < 4; ++k) {
        const float d = calcDistance(pairs[k].first, pairs[k].second);
        // Strictly less, so on a tie the earlier pairing stays, with out to in first.
        if (d < bestDist) {
            bestDist = d;
            best = k;
        }
    }
    aFrom = pairs[best].first;
    aTo = pairs[best].second;
}

std::uint8_t clampColorByte(float aValue) {
    // Written as a negation so that NaN gives 0 as well; converting NaN to an integer would be
    // undefined.
    if (!(aValue > 0.0f)) return 0;
    if (aValue >= 255.0f) return 255;
    return static_cast<std::uint8_t>(rounding::roundTiesToEven(double(aValue)));
}

TAlphaColor shadeColor(TAlphaColor aColor, float aFactor) {
    const auto ch = [&](int shift) {
        return TAlphaColor(clampColorByte(float((aColor >> shift) & 0xFFu) * aFactor)) << shift;
    };
    // The result is opaque whatever alpha aColor had; transparency comes from the painter's
    // opacity. Factors above 1 saturate: 200 * 1.35 = 270 becomes 255.
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// Distance between marks along the thread, in the unit of aWidth. At width 8 a twist of 3 strands
// gives 6.72 and a braid of 16 gives about 3.14; counts below 1 fall back to those strand numbers.
float threadMarkSpacing(TThreadTwist aTwist, float aWidth, int aStrands) {
    if (aTwist == twBraid) {
        const float k = aStrands < 1 ? 16.0f : float(aStrands);
        return 2.0f * std::numbers::pi_v<float> * aWidth / k;
    }
    const float k = aStrands < 1 ? 3.0f : float(aStrands);
    return 0.28f * aWidth * k;
}

// Returns the pen of the last layer, which drawStitchSimulation reuses for the arrowhead. The
// painter's own state is restored on every way out.
QPen drawThreadSegment(QPainter& aCanvas, TPointF aFrom, TPointF aTo, TAlphaColor aColor, TThreadTwist aTwist,
                       float aWidth, float aOpacity, int aStrands) {
    aCanvas.save();
    aCanvas.setBrush(Qt::NoBrush);
    QPen last;
    if (aWidth < 3.0f) {
        last = roundPen(aColor, std::max(aWidth, 1.0f));
        strokeLine(aCanvas, last, q(aFrom), q(aTo), aOpacity);
        aCanvas.restore();
        return last;
    }
    const TPointF d = aTo - aFrom;
    const float len = std::hypot(d.X, d.Y);
    // Guards the division below; a segment without length draws nothing but still yields a pen.
    if (!(len > 0.0f)) {
        aCanvas.restore();
        return roundPen(aColor, aWidth);
    }
    const TPointF u{d.X / len, d.Y / len};
    const TPointF n{-u.Y, u.X};
    const float w = aWidth;
    // Three layers from dark to light. At width 10 the body is 7.2 wide and leaves a dark rim of
    // 1.4 on each side; the highlight, 2.6 wide and 2.2 off the axis, stays within the body.
    strokeLine(aCanvas, roundPen(shadeColor(aColor, 0.62f), w), q(aFrom), q(aTo), aOpacity);
    strokeLine(aCanvas, roundPen(aColor, 0.72f * w), q(aFrom), q(aTo), aOpacity);
    const TPointF shift = n * (0.22f * w);
    last = roundPen(shadeColor(aColor, 1.35f), 0.26f * w);
    strokeLine(aCanvas, last, q(aFrom - shift), q(aTo - shift), aOpacity);

    const float spacing = threadMarkSpacing(aTwist, w, aStrands);
    // Marks closer than 2 pixels are left out, which also keeps the loop's step above zero. A
    // braid of 16 strands gets them from a width of about 5.1.
    if (spacing >= 2.0f) {
        const QPen mark = roundPen(shadeColor(aColor, 0.78f), std::max(0.16f * w, 1.0f));
        const float sigma = aTwist == twS ? -1.0f : 1.0f;
        const TPointF across = n * (0.34f * w);
        const TPointF lean = u * (0.28f * w * sigma);
        const TPointF braid = u * (0.28f * w);
        aCanvas.setOpacity(double(0.8f * aOpacity));
        aCanvas.setPen(mark);
        // Starting half a spacing in, a length of 20 with spacing 6.72 gets marks at 3.36, 10.08
        // and 16.8.
        for (float t = spacing / 2.0f; t < len; t += spacing) {
            const TPointF C = aFrom + u * t;
            aCanvas.drawLine(q(C - across - lean), q(C + across + lean));
            // The mirrored stroke makes each mark of a braid a cross.
            if (aTwist == twBraid) aCanvas.drawLine(q(C - across + braid), q(C + across - braid));
        }
        last = mark;
    }
    aCanvas.restore();
    return last;
}

void drawStitchSimulation(QPainter& aCanvas, const TShapeList& aDocument, const TStitchSimulationState& aState) {
    const std::vector<TStitchSegment> segments = collectStitchSegments(aDocument, aState);
    if (segments.empty()) return;
    // Segments wholly off the device are left out (the colours above were
    // worked out along the whole run all the same).
    std::optional<QRectF> visible;
    if (const QPaintDevice* device = aCanvas.device()) {
        bool invertible = false;
        if (device->devType() == QInternal::Widget) {
            // A widget on a window paints into the window's backing store:
            // the device transform holds the widget's place in it, which
            // would move the visible rectangle off the widget. The widget's
            // own rectangle (logical pixels) under the painter's own transform.
            const QTransform toUser = aCanvas.combinedTransform().inverted(&invertible);
            if (invertible) visible = toUser.mapRect(QRectF(0.0, 0.0, device->width(), device->height()));
        } else {
            // Images, pixmaps and paper: their pixels under the whole transform
            // (the pixel ratio of an image included).
            const QTransform toUser = aCanvas.deviceTransform().inverted(&invertible);
            if (invertible) visible = toUser.mapRect(QRectF(0.0, 0.0, device->width(), device->height()));
        }
    }
    aCanvas.save();
    aCanvas.setBrush(Qt::NoBrush);
    const float haloOuter = aState.ThreadDialogOpen ? 0.35f : 0.55f;
    const float haloInner = aState.ThreadDialogOpen ? 0.6f : 0.95f;
    for (const TStitchSegment& seg : segments) {
        const TPointF a = aState.View.realToScreen(seg.FromPt);
        const TPointF b = aState.View.realToScreen(seg.ToPt);
        const float w = seg.WidthPx;
        if (visible) {
            // Covers the halo, which reaches w / 2 + 3.5 from the line, and gives a level or
            // upright line a box with an area; QRectF::intersects is false for a box of zero
            // height or width.
            const double margin = double(w) + 8.0;
            const QRectF box = QRectF(q(a), q(b)).normalized().adjusted(-margin, -margin, margin, margin);
            if (!box.intersects(*visible)) continue;
        }
        if (seg.Halo) {
            // Drawn before the thread so that it lies beneath; the black stroke shows 1.5 pixels
            // beyond the coloured one on each side.
            strokeLine(aCanvas, roundPen(0xFF000000u, w + 7.0f), q(a), q(b), haloOuter);
            strokeLine(aCanvas, roundPen(aState.HandleColor, w + 4.0f), q(a), q(b), haloInner);
        }
        const QPen last = drawThreadSegment(aCanvas, a, b, seg.Color, seg.Twist, w, aState.StitchOpacity, seg.Strands);
        if (aState.SelectNextStitchingHoleMode) {
            // An arrowhead at the entered hole, 1 mm long, 20 degrees to each side.
            const TPointF back = calcUnitVector(seg.ToPt, seg.FromPt);
            // A halo stroke leaves its own opacity on the painter, so it is set again here.
            aCanvas.setOpacity(1.0);
            aCanvas.setPen(last);
            for (float sign : {1.0f, -1.0f}) {
                const TPointF arm = rotateVector(back, 20.0f * sign);
                // The arm is built in real coordinates and then mapped, so the arrowhead follows
                // the zoom while its pen keeps the width of the thread's last layer.
                aCanvas.drawLine(q(b), q(aState.View.realToScreen(seg.ToPt + arm * 1.0f)));
            }
        }
    }
    aCanvas.restore();
}
