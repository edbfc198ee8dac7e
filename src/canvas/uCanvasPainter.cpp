#include "canvas/uCanvasPainter.h"

#include "canvas/uScreenSilhouette.h"
#include "canvas/uSteadyStroke.h"
#include "platform/ParallelRanges.h"
#include "platform/StrokePen.h"

#include "model/UKorvel_document.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// Outline points closer than this (in canvas pixels, |dx| + |dy|) to the
// previous point drawn are left out of the screen path.
constexpr double kMinScreenStep = 0.6;
// Shapes whose extent is this many device pixels across, or more, are drawn
// again in a mended picture only where their trail meets the damage.
constexpr int kTrailTestPixels = 64;
// Polylines of fewer points are stroked whole even where a clip would allow less.
constexpr size_t kMinCutPoints = 16;
// Outlines with curves of fewer pieces are stroked whole.
constexpr size_t kMinCutCurvePieces = 3;
// Small shapes are kept as pictures up to this side (device pixels) and
// this much memory in all.
constexpr double kMaxSpriteSide = 256.0;
constexpr qsizetype kMaxSpriteBytes = qsizetype(64) << 20;
// The kept picture of the shapes is given up above this many device pixels.
constexpr double kMaxShapeLayerPixels = 16.0 * 1024 * 1024;
// A picture is mended where at most this many shapes and markers changed
// (counting the old and the new state of each); beyond, it is drawn anew.
constexpr int kMaxMendedChanges = 400;
// Of the overlay's changes (markers), this many count as one.
constexpr size_t kOverChangesPerChange = 16;
// Outlines of more points than this are mended by their box, not piece by piece.
constexpr size_t kMaxTrailPieces = 1500;
// Straight stretches of a trail are cut into pieces of about this many
// canvas pixels (|dx| + |dy|), at most this many pieces each.
constexpr double kTrailStepPixels = 24.0;
constexpr int kMaxTrailSteps = 256;
// The extent of a shape whose painter's reach is not known.
const QRect kEverywhere(-(1 << 28), -(1 << 28), 1 << 29, 1 << 29);

// Pictures of shapes and dots are copies of pixels: right on a screen or an
// image, wrong on paper, where a printer or PDF page must get the outlines.
bool paintsOnPixels(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    if (!device) return false;
    const int type = device->devType();
    return type == QInternal::Image || type == QInternal::Pixmap || type == QInternal::Widget;
}
// How far ahead the fingerprint's pass fetches shapes and their outlines.
constexpr size_t kFetchShapeAhead = 8;
constexpr size_t kFetchOutlineAhead = 4;
// Strokes up to this width are drawn as hairlines (see strokePen).
constexpr float kMaxHairlineWidth = 1.1f;

QColor qcolor(TAlphaColor c) { return QColor::fromRgba(c); }

quint64 mixHash(quint64 h, quint64 v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

quint64 floatBits(float f) {
    quint32 b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

bool isParameterDrawn(const QString& type) {
    return type == ShapeTypes::Dot || type == ShapeTypes::StitchHole || type == ShapeTypes::Bezier ||
           type == ShapeTypes::Line || type == ShapeTypes::Ellipse || type == ShapeTypes::Arc;
}

bool takesDirectionArrow(const QString& type) {
    return type == ShapeTypes::Line || type == ShapeTypes::Bezier || type == ShapeTypes::Ellipse ||
           type == ShapeTypes::Arc;
}

bool isKnownType(const QString& type) {
    return isParameterDrawn(type) || type == ShapeTypes::Text || type == ShapeTypes::Other;
}

// A path of one figure made of straight lines only: drawn as a polyline.
bool isPlainPolyline(const TPathData& path) {
    const auto& pts = path.points();
    if (pts.size() < 2 || pts.front().Kind != TPathPointKind::MoveTo) return false;
    for (size_t i = 1; i < pts.size(); ++i)
        if (pts[i].Kind != TPathPointKind::LineTo) return false;
    return true;
}

} // namespace

// ---- Colour scheme ---------------------------------------------------------------------

TStrokeDefs strokeDefsFor(bool blackBackground) {
    TStrokeDefs d;
    d.RulerColor = blackBackground ? 0xFFFFA500u : 0xFFFF8C00u;
    d.RulerTextColor = blackBackground ? 0xFFFFFFFFu : 0xFF333333u;
    d.SelectionColor = 0xFFFF5500u;
    d.SelectionThickness = 2.0f;
    d.DotRadius = 0.45f;
    d.RulerThickness = 1.0f;
    d.RulerPathColor = 0xFF0000FFu;
    d.OffsetTempColor = blackBackground ? 0xFFFF00FFu : 0xFFBB00BBu;
    return d;
}

TCanvasColors canvasColorsFor(bool blackBackground, const TPalletList& palette) {
    TCanvasColors c;
    c.FMandalaSectionColor = blackBackground ? 0xFFFFFFFFu : 0xFFA9A9A9u;
    c.FMandalaSectionColor2 = 0xFFFF0000u;
    c.FHandleColor = blackBackground ? 0xFFFFFFFFu : 0xFF666666u;
    c.FColor_Drawing = blackBackground ? 0xFF00FFFFu : 0xFF00BBBBu;
    c.FColor_Centerline = blackBackground ? 0xFFFFC0CBu : 0xFFFF4500u;
    if (palette.size() > size_t(kPalletStitchingHole)) {
        const TDrawPallet& hole = *palette[size_t(kPalletStitchingHole)];
        c.FColor_StitchingHole = blackBackground ? hole.FColor_BlackMode : hole.FColor_WhiteMode;
    } else {
        const TDefaultPalletRow& row = defaultPalletRow(kPalletStitchingHole);
        c.FColor_StitchingHole = blackBackground ? row.BlackMode : row.WhiteMode;
    }
    return c;
}

double dotRadiusPx(float scaleX, bool patternSized) {
    const double L = std::log10(double(scaleX));
    return patternSized ? (L - 1.0) / 10.0 + 2.0 : L + 2.0;
}

float patternOutlineWidth(float holeWidth, float scaleX) {
    return std::max(0.3f, std::min(1.0f, 0.15f * holeWidth * scaleX));
}

TAlphaColor canvasBackgroundColor(bool printing, bool blackBackground, TAlphaColor whiteBGColor) {
    if (printing) return 0xFFFFFFFFu;
    return blackBackground ? 0xFF000000u : whiteBGColor;
}

QPen strokePen(TAlphaColor color, float thickness, TStrokeDash dash) {
    if (!(thickness > 0.0f)) return QPen(Qt::NoPen);
    QPen pen(qcolor(color));
    if (thickness <= kMaxHairlineWidth) {
        // Lines about a pixel wide go through Qt's hairline stroker, many
        // times faster than outlining them; a thinner line is drawn one pixel
        // wide at the strength of its coverage.
        pen.setCosmetic(true);
        pen.setWidthF(1.0);
        if (thickness < 1.0f) {
            QColor c = pen.color();
            c.setAlphaF(c.alphaF() * thickness);
            pen.setColor(c);
        }
    } else {
        pen.setWidthF(thickness);
    }
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setStyle(penStyleOf(dash));
    return pen;
}

QPen strokePen(const TCanvasStroke& stroke) { return strokePen(stroke.Color, stroke.Thickness, stroke.Dash); }

// ---- Context and shape list ------------------------------------------------------------------

void TCanvasPainter::setContext(const TCanvasPaintState& state, const TPalletList& palette, TShapeList* document) {
    FState = &state;
    FPalette = &palette;
    FDocument = document;
}

const TDrawPallet* TCanvasPainter::lineStyleOf(const TKV_Path& shape) const {
    const TPalletList& list = *FPalette;
    if (shape.FPalletIndex >= 0 && size_t(shape.FPalletIndex) < list.size()) return list[size_t(shape.FPalletIndex)].get();
    return findPaletteByColor(list, shape.FColor, shape.FDash);
}

bool TCanvasPainter::isShapeShown(const TKV_Path& shape, const TDrawPallet* style) const {
    const TCanvasPaintState& s = *FState;
    const bool isHole = shape.FShapeType == ShapeTypes::StitchHole;
    const bool hasLeather = !shape.FCatalogGUID.isEmpty();
    if (s.HideStrokeLines && !isHole && !hasLeather) return false;
    const bool patternHole = isHole && (s.ShowStitchPattern || shape.FAlwaysShowStitchSimulator);
    if (!(patternHole || !style || style->FIsVisible || (hasLeather && s.LeatherFillShown))) return false;
    return !FDocument || FDocument->GetlayerVisible(shape.FLayerID);
}

void TCanvasPainter::paintShapes(QPainter& painter) { paintShapes(painter, TLayerPart{}, TLayerPart{}); }

void TCanvasPainter::paintShapes(QPainter& painter, const TLayerPart& under, const TLayerPart& over) {
    FLayer.Reused = false;
    FLayer.Mended = false;
    const bool keptUnder = under.Draw && under.Key.has_value();
    const bool keptOver = over.Draw && over.Key.has_value();
    if (under.Draw && !keptUnder) under.Draw(painter);
    // The parts drawn straight onto the canvas, where the picture is not kept.
    auto drawDirect = [&] {
        if (keptUnder) under.Draw(painter);
        drawShapesDirect(painter);
        if (over.Draw) over.Draw(painter);
    };
    if (!FDocument) {
        clearHoleBatch();
        if (keptUnder) under.Draw(painter);
        if (over.Draw) over.Draw(painter);
        return;
    }
    // Holes after everything else, so no outline ever covers a hole.
    // (Each shape's type and id are read in ranges at once.)
    enum : char { kHole = 1, kWithoutId = 2 };
    const std::vector<char> marks = flagEachInParallel(size_t(FDocument->count()), kMinItemsPerRange, [&](size_t i) {
        const TKV_Path& shape = *FDocument->items(int(i));
        // Most shapes share the type constant's text: told without reading characters.
        const QString& t = shape.FShapeType;
        const bool hole = t.size() == ShapeTypes::StitchHole.size() &&
                          (t.constData() == ShapeTypes::StitchHole.constData() || t == ShapeTypes::StitchHole);
        return (hole ? kHole : 0) | (shape.FID < 0 ? kWithoutId : 0);
    });
    FPaintOrder.clear();
    FPaintOrder.reserve(marks.size());
    bool withoutIds = false;
    for (char hole : {char(0), char(kHole)})
        for (size_t i = 0; i < marks.size(); ++i)
            if ((marks[i] & kHole) == hole) {
                FPaintOrder.push_back(FDocument->items(int(i)));
                withoutIds = withoutIds || (marks[i] & kWithoutId);
            }
    if (withoutIds)
        for (TKV_Path* shape : FPaintOrder)
            if (shape->FID < 0) shape->updateId(FDocument->getNextID());

    std::optional<quint64> key = shapeLayerKey(painter);
    // A picture with a part in it is another picture than one without.
    quint64 stateKey = 0;
    if (key) {
        const quint64 parts = quint64(keptUnder) | quint64(keptOver) << 1;
        stateKey = mixHash(mixHash(FStateKeyNow, parts), keptUnder ? *under.Key : 0);
        key = mixHash(mixHash(*key, parts), keptUnder ? *under.Key : 0);
        if (keptOver) key = mixHash(*key, *over.Key);
    }
    // Kept from the second frame on whose view, styles and switches are
    // those of the frame before: while they change (a pan, a zoom), every
    // frame is drawn straight onto the canvas, costing no more than without.
    const bool sameAsBefore = key && FLayer.LastKeyValid && FLayer.LastKey == stateKey;
    FLayer.LastKey = stateKey;
    FLayer.LastKeyValid = key.has_value();
    const bool samePicture = key && FLayer.Valid && FLayer.Key == *key;
    // A few shapes or markers changed and nothing else: the picture is
    // redrawn where they are, and kept.
    const bool mended = key && !samePicture && FLayer.Valid && FLayer.StateKey == stateKey &&
                        FLayer.HasOver == keptOver && mendShapeLayer(painter, under, over);
    if (mended) {
        FLayer.Key = *key;
        FLayer.Mended = true;
    } else if (!sameAsBefore) {
        // The picture changes (or may not be kept): drawn straight onto the canvas.
        FLayer.Valid = false;
        drawDirect();
        FPaintOrder.clear();
        return;
    }

    const QTransform device = painter.deviceTransform();
    const double z = device.m11();
    if (!mended && !samePicture) {
        // The second frame alike: the shapes go into the kept picture, which
        // covers the device from its origin, so that every painter below
        // (small-shape pictures included) sees the same device coordinates.
        const int width = int(std::ceil(device.dx() + double(FState->CanvasWidth) * z));
        const int height = int(std::ceil(device.dy() + double(FState->CanvasHeight) * z));
        // Opaque pixels are copied without blending.
        const QImage::Format format = keptUnder ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
        if (FLayer.Image.width() != width || FLayer.Image.height() != height || FLayer.Image.format() != format)
            FLayer.Image = QImage(width, height, format);
        // Painted at one pixel per device pixel; the ratio is set for the copy.
        FLayer.Image.setDevicePixelRatio(1.0);
        // The underlay covers the canvas; black where a device pixel is only partly on it.
        FLayer.Image.fill(keptUnder ? Qt::black : Qt::transparent);
        {
            QPainter layer(&FLayer.Image);
            layer.setRenderHints(painter.renderHints());
            layer.setFont(painter.font());
            layer.setPen(painter.pen());
            layer.setBrush(painter.brush());
            layer.setOpacity(painter.opacity());
            layer.setTransform(device);
            if (keptUnder) under.Draw(layer);
            drawShapesDirect(layer);
            if (keptOver) over.Draw(layer);
        }
        // What the picture was drawn from, for mending it later.
        for (TKeptShape& kept : FKeptNow) {
            kept.Extent = shapeExtent(*const_cast<TKV_Path*>(kept.Shape), device, &kept.Reach);
            kept.LineTrail = lineTrailOf(*kept.Shape, kept.LineSt, kept.LineEd);
            recordBatchRole(kept, *kept.Shape, device);
        }
        planHoleBatches(FKeptNow);
        FLayer.Shapes.swap(FKeptNow);
        FLayer.StateKey = stateKey;
        FLayer.HasOver = keptOver;
        FLayer.OverKey = keptOver ? *over.Key : 0;
        FLayer.Key = *key;
        FLayer.Valid = true;
        FLayer.StrokeAfter = FStroke;
    } else if (!mended) {
        FStroke = FLayer.StrokeAfter;
        FLayer.Reused = true;
    }
    FPaintOrder.clear();
    // One copy of the canvas's device pixels, unscaled.
    FLayer.Image.setDevicePixelRatio(z);
    const QRectF pixels(device.dx(), device.dy(), FLayer.Image.width() - device.dx(),
                        FLayer.Image.height() - device.dy());
    painter.save();
    painter.setOpacity(1.0);
    painter.drawImage(device.inverted().mapRect(pixels), FLayer.Image, pixels);
    painter.restore();
    if (over.Draw && !keptOver) over.Draw(painter);
}

namespace {

// Two lists of kept things in drawing order, matched from both ends: the
// things between the common head and tail are new or gone; those matched
// by identity whose fingerprint differs changed.
template <typename Kept, typename Id>
void matchKeptLists(const std::vector<Kept>& before, const std::vector<Kept>& now, Id id, size_t& head,
                    size_t& tail) {
    head = 0;
    while (head < before.size() && head < now.size() && id(before[head]) == id(now[head])) ++head;
    tail = 0;
    while (tail < before.size() - head && tail < now.size() - head &&
           id(before[before.size() - 1 - tail]) == id(now[now.size() - 1 - tail]))
        ++tail;
}

} // namespace

bool TCanvasPainter::mendShapeLayer(QPainter& painter, const TLayerPart& under, const TLayerPart& over) {
    const QTransform device = painter.deviceTransform();
    const QRect bounds = FLayer.Image.rect();
    const std::vector<TKeptShape>& before = FLayer.Shapes;
    std::vector<TKeptShape>& now = FKeptNow;
    if (now.size() != FPaintOrder.size()) return false;
    QRegion damage;
    int changes = 0;
    auto damaged = [&](const QRect& extent) {
        if (extent == kEverywhere) return false;
        damage += extent.intersected(bounds);
        return ++changes <= kMaxMendedChanges;
    };
    // Where a kept shape was drawn: a plain line along its trail, others their box.
    auto damagedWas = [&](const TKeptShape& was) {
        QRegion trail;
        if (was.LineTrail && was.Extent != kEverywhere && addLineTrail(was.LineSt, was.LineEd, device, was.Reach, trail)) {
            damage += trail.intersected(bounds);
            return ++changes <= kMaxMendedChanges;
        }
        return damaged(was.Extent);
    };
    std::vector<size_t> changed;
    size_t head = 0, tail = 0;
    matchKeptLists(before, now, [](const TKeptShape& k) { return k.Shape; }, head, tail);
    // The shape each kept one was when the picture was drawn (none: new).
    constexpr size_t kNone = std::numeric_limits<size_t>::max();
    std::vector<size_t>& beforeOf = FBeforeOf;
    beforeOf.assign(now.size(), kNone);
    const TRectF visible = FState->View.getVisibleRealRect(FState->CanvasWidth, FState->CanvasHeight);
    // Shapes changed only in how they are drawn (selected, restyled): along
    // their outline and handles rather than their whole box.
    std::vector<size_t> restyled;
    auto takeOver = [&](size_t from, size_t to) -> bool {
        if (before[from].Hash == now[to].Hash) {
            // Unchanged: drawn as before, in the same batch role.
            beforeOf[to] = from;
            now[to].Extent = before[from].Extent;
            now[to].Reach = before[from].Reach;
            now[to].LineTrail = before[from].LineTrail;
            now[to].LineSt = before[from].LineSt;
            now[to].LineEd = before[from].LineEd;
            now[to].Drawn = before[from].Drawn;
            now[to].Batch = before[from].Batch;
            now[to].Look = before[from].Look;
            now[to].Ink = before[from].Ink;
            return true;
        }
        changed.push_back(to);
        if (before[from].Geometry == now[to].Geometry && before[from].Extent != kEverywhere) {
            now[to].Extent = before[from].Extent;
            now[to].Reach = before[from].Reach;
            restyled.push_back(to);
            return ++changes <= kMaxMendedChanges;
        }
        return damagedWas(before[from]);
    };
    // The unchanged shapes of the common head and tail (nearly all of them)
    // are taken over in ranges at once; the others in order below.
    auto pairOf = [&](size_t k) {
        return k < head ? std::pair(k, k) : std::pair(before.size() - 1 - (k - head), now.size() - 1 - (k - head));
    };
    const std::vector<char> kept = flagEachInParallel(head + tail, kMinItemsPerRange, [&](size_t k) {
        const auto [from, to] = pairOf(k);
        return before[from].Hash == now[to].Hash && takeOver(from, to);
    });
    // Whether every shape that came, went or changed is other than a batched
    // or lone dot, now and before: then the dots' batches are those of the
    // picture, each ending at the same shape as before.
    bool dotsStay = true;
    for (size_t k = 0; k < head + tail; ++k)
        if (!kept[k]) {
            const auto [from, to] = pairOf(k);
            dotsStay = dotsStay && before[from].Batch == TBatchRole::None;
            if (!takeOver(from, to)) return false;
        }
    for (size_t k = head; k < before.size() - tail; ++k) {
        dotsStay = dotsStay && before[k].Batch == TBatchRole::None;
        if (!damagedWas(before[k])) return false;
    }
    for (size_t k = head; k < now.size() - tail; ++k) changed.push_back(k);
    for (size_t k : changed) {
        TKV_Path& shape = *FPaintOrder[k];
        // (For a restyled shape, what the picture was drawn with.)
        const QRect extentBefore = now[k].Extent;
        const double reachBefore = now[k].Reach;
        now[k].Extent = shapeExtent(shape, device, &now[k].Reach);
        now[k].LineTrail = lineTrailOf(shape, now[k].LineSt, now[k].LineEd);
        now[k].Drawn = shape.inRange(visible.topLeft(), visible.bottomRight(), true) &&
                       isShapeShown(shape, lineStyleOf(shape));
        recordBatchRole(now[k], shape, device);
        dotsStay = dotsStay && now[k].Batch == TBatchRole::None;
        if (std::find(restyled.begin(), restyled.end(), k) != restyled.end()) {
            QRegion trail;
            if (now[k].Extent != kEverywhere &&
                addShapeTrail(shape, device, std::max(reachBefore, now[k].Reach), trail)) {
                damage += trail.intersected(bounds);
                continue;
            }
            if (!damaged(extentBefore)) return false;
        }
        // Drawn now along its trail where that is known.
        QRegion trail;
        if (now[k].Extent != kEverywhere && addShapeTrail(shape, device, now[k].Reach, trail)) {
            damage += trail.intersected(bounds);
            if (++changes > kMaxMendedChanges) return false;
            continue;
        }
        if (!damaged(now[k].Extent)) return false;
    }

    // Dots whose batch now ends elsewhere, where that puts them above or below
    // a shape that is not redrawn for its own change.
    if (dotsStay) {
        // (Each batched dot was taken over: its batch's end stands where it stood.)
        std::atomic<bool> lost{false};
        forEachRangeInParallel(now.size(), kMinItemsPerRange, [&](size_t from, size_t to) {
            for (size_t k = from; k < to; ++k) {
                if (now[k].Batch != TBatchRole::Batched) continue;
                if (beforeOf[k] == kNone) {
                    lost = true;
                    continue;
                }
                const size_t end = before[beforeOf[k]].BatchEnd;
                if (end >= before.size()) now[k].BatchEnd = now.size();
                else if (end < head) now[k].BatchEnd = end;
                else if (end >= before.size() - tail) now[k].BatchEnd = end - before.size() + now.size();
                else lost = true;
            }
        });
        dotsStay = !lost;
    }
    if (!dotsStay) {
        planHoleBatches(now);
        if (!damageMovedBatches(before, now, beforeOf, head, tail, damaged)) return false;
    }

    // The overlay's changes, where its key changed.
    const bool keptOver = over.Draw && over.Key.has_value();
    if (keptOver && *over.Key != FLayer.OverKey) {
        FOverChanges.clear();
        if (!over.Changes || !over.Changes(FLayer.OverKey, FOverChanges)) return false;
        // Markers come and go in runs along the shapes that changed (an edit
        // adds or takes away dozens): so many of them count as one change.
        changes += int((FOverChanges.size() + kOverChangesPerChange - 1) / kOverChangesPerChange);
        if (changes > kMaxMendedChanges) return false;
        QRegion overDamage;
        for (const QRectF& extent : FOverChanges)
            overDamage += device.mapRect(extent).toAlignedRect().adjusted(-1, -1, 1, 1);
        damage += overDamage.intersected(bounds);
    }

    // The stroke the painters leave behind is the last shape drawn's: that
    // one is drawn again (clipped) whether it changed or not.
    size_t last = now.size();
    for (size_t k = now.size(); k-- > 0;)
        if (now[k].Drawn) {
            last = k;
            break;
        }
    if (!damage.isEmpty() || last < now.size()) {
        // Qt cuts a wide straight line to the bounds of the clip and rounds
        // from the cut: such lines are drawn with the picture's two corners
        // added to the clip, whose bounds are then the picture's own, as when
        // it was drawn whole (see strokeLine); the corners keep their pixels.
        const QPoint corners[2] = {bounds.topLeft(), bounds.bottomRight()};
        TMendClip clip{damage, damage, {}, device};
        const QTransform toCanvas = device.inverted();
        for (const QRect& r : damage) clip.Canvas.push_back(toCanvas.mapRect(QRectF(r)));
        // (Both formats of the picture hold 32 bits a pixel, read and written as they are.)
        auto pixelAt = [this](QPoint p) -> quint32& {
            return reinterpret_cast<quint32*>(FLayer.Image.scanLine(p.y()))[p.x()];
        };
        std::vector<std::pair<QPoint, quint32>> kept;
        for (const QPoint& corner : corners)
            if (!damage.contains(corner)) {
                clip.ForLines += QRect(corner, QSize(1, 1));
                kept.emplace_back(corner, pixelAt(corner));
            }
        FMendClip = &clip;
        struct MendEnd {
            TCanvasPainter* painter;
            const std::vector<std::pair<QPoint, quint32>>& kept;
            const std::function<quint32&(QPoint)> pixelAt;
            ~MendEnd() {
                painter->FMendClip = nullptr;
                for (const auto& [corner, pixel] : kept) pixelAt(corner) = pixel;
            }
        } mendEnd{this, kept, pixelAt};
        QPainter layer(&FLayer.Image);
        layer.setClipRegion(clip.Damage);
        layer.setRenderHints(painter.renderHints());
        layer.setFont(painter.font());
        layer.setPen(painter.pen());
        layer.setBrush(painter.brush());
        layer.setOpacity(painter.opacity());
        if (under.Draw && under.Key) {
            layer.setTransform(device);
            under.Draw(layer);
        } else {
            layer.setCompositionMode(QPainter::CompositionMode_Source);
            layer.fillRect(damage.boundingRect(), Qt::transparent);
            layer.setCompositionMode(QPainter::CompositionMode_SourceOver);
            layer.setTransform(device);
        }
        const QRect box = damage.boundingRect();
        // The shapes whose box meets the damage, looked for in ranges at once;
        // a batched dot by its ink alone (its box reaches as far as its
        // handles would).
        const std::vector<char> meets = flagEachInParallel(now.size(), kMinItemsPerRange, [&](size_t k) {
            const QRect& e = now[k].Batch == TBatchRole::Batched ? now[k].Ink : now[k].Extent;
            return k == last || (e.intersects(box) && damage.intersects(e));
        });
        std::vector<size_t> candidates;
        for (size_t k = 0; k < meets.size(); ++k)
            if (meets[k]) candidates.push_back(k);
        drawShapesWhere(layer, [&](size_t k) {
            const QRect& e = now[k].Batch == TBatchRole::Batched ? now[k].Ink : now[k].Extent;
            if (k == last) return true;
            // A line, arc, curve or circle large on the canvas whose box meets
            // the damage may still pass it by (a dense drawing's boxes overlap
            // everywhere): only those whose trail meets it are drawn again.
            // A small one costs less to draw than to follow.
            if (e.width() < kTrailTestPixels && e.height() < kTrailTestPixels) return true;
            return shapeTrailMeets(*FPaintOrder[k], device, now[k].Reach, damage);
        }, &candidates);
        if (keptOver) over.Draw(layer);
    }
    FLayer.Shapes.swap(FKeptNow);
    if (keptOver) FLayer.OverKey = *over.Key;
    FLayer.StrokeAfter = FStroke;
    return true;
}

QRect TCanvasPainter::shapeExtent(const TKV_Path& constShape, const QTransform& device, double* reach) const {
    TKV_Path& shape = const_cast<TKV_Path&>(constShape);
    const QString& type = shape.FShapeType;
    const bool dot = type == ShapeTypes::Dot || type == ShapeTypes::StitchHole;
    // A text is its glyph outlines, with handles at their box and its radius.
    const bool text = type == ShapeTypes::Text;
    const bool known = dot || text || type == ShapeTypes::Line || type == ShapeTypes::Arc ||
                       type == ShapeTypes::Ellipse || type == ShapeTypes::Bezier;
    // Labels and fills whose reach is not plain from the shape.
    if (!known || shape.FIsDimensionLine || !shape.FCatalogGUID.isEmpty()) return kEverywhere;
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    auto take = [&](TPointF p) {
        x0 = std::min(x0, p.X);
        y0 = std::min(y0, p.Y);
        x1 = std::max(x1, p.X);
        y1 = std::max(y1, p.Y);
    };
    auto takeAround = [&](TPointF c, float rx, float ry) {
        take(c - TPointF(rx, ry));
        take(c + TPointF(rx, ry));
    };
    const TRectF box = shape.getBoundary(false);
    take(box.topLeft());
    take(box.bottomRight());
    if (!shape.FData.isEmpty()) {
        const TRectF outline = shape.FData.pointBounds();
        take(outline.topLeft());
        take(outline.bottomRight());
    }
    // (A dot's end point is not drawn: it may lie anywhere, the origin even;
    // nor is a curve's stored centre, which a file may leave at the origin
    // too, nor a text's centre and end point, which its builder never sets.)
    take(shape.FStartPt);
    if (type != ShapeTypes::Bezier && !text) take(shape.FCenter);
    if (!dot && !text) take(shape.FEndPt);
    if (type == ShapeTypes::Bezier) {
        take(shape.FBezierCp1);
        take(shape.FBezierCp2);
    } else if (type == ShapeTypes::Ellipse) {
        takeAround(shape.FCenter, std::fabs(shape.FWidth) / 2.0f, std::fabs(shape.FHeight) / 2.0f);
    } else if (type == ShapeTypes::Arc) {
        const float r = std::max(calcDistance(shape.FStartPt, shape.FCenter), calcDistance(shape.FEndPt, shape.FCenter));
        takeAround(shape.FCenter, r, r);
    }
    if (!dot && (shape.FShowArrowSt || shape.FShowArrowEd)) {
        const float a = std::fabs(shape.FArrowLen);
        takeAround(shape.FStartPt, a, a);
        takeAround(shape.FEndPt, a, a);
    }
    if (shape.FTemp_OnPath) {
        const float v = 5.0f * std::hypot(shape.FTemp_vector.X, shape.FTemp_vector.Y);
        takeAround(shape.FCenter, v, v);
    }
    if (text && shape.FTextRadius != 0.0f) take(shape.FStartPt + TPointF(std::fabs(shape.FTextRadius), 0.0f));
    if (!(x0 <= x1 && y0 <= y1) || !std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) ||
        !std::isfinite(y1))
        return kEverywhere;
    // Canvas pixels: strokes (mitred), handles, direction arrows and dots reach beyond the points.
    const TCanvasPaintState& s = *FState;
    const double width = std::max({double(std::fabs(shape.FThickness)) + std::fabs(std::log10(double(s.View.FScale.X))) +
                                       1.0,
                                   double(s.StrokeDefs.SelectionThickness), 2.5});
    double margin = 6.0 + 2.0 * width + (s.ShowPathDirec ? 12.0 : 0.0);
    if (dot) margin += 2.0 * dotRadiusPx(s.View.FScale.X, false) + 2.0 * dotRadiusPx(s.View.FScale.X, true);
    if (reach) *reach = margin;
    const QRectF canvas(toScreen({x0, y0}), toScreen({x1, y1}));
    const QRectF pixels = device.mapRect(canvas.normalized().adjusted(-margin, -margin, margin, margin));
    if (!(pixels.width() < 1e7 && pixels.height() < 1e7)) return kEverywhere;
    return pixels.toAlignedRect().adjusted(-2, -2, 2, 2);
}

bool TCanvasPainter::addShapeTrail(const TKV_Path& shape, const QTransform& device, double reach,
                                   QRegion& region) const {
    std::vector<QRect> rects;
    if (!shapeTrailRects(shape, device, reach, rects)) return false;
    // United pairwise, so each union stays small.
    std::vector<QRegion> parts(rects.begin(), rects.end());
    for (size_t width = 1; width < parts.size(); width *= 2)
        for (size_t i = 0; i + width < parts.size(); i += 2 * width) parts[i] += parts[i + width];
    if (!parts.empty()) region += parts.front();
    return true;
}

bool TCanvasPainter::shapeTrailMeets(const TKV_Path& shape, const QTransform& device, double reach,
                                     const QRegion& region) const {
    const QRect box = region.boundingRect();
    bool meets = false;
    const bool known = forEachTrailPiece(shape, device, reach, [&](const QRect& r) {
        meets = r.intersects(box) && region.intersects(r);
        return meets;  // the first piece that meets settles it
    });
    return !known || meets;
}

bool TCanvasPainter::shapeTrailRects(const TKV_Path& shape, const QTransform& device, double reach,
                                     std::vector<QRect>& rects) const {
    rects.reserve(shape.FData.points().size() + 12);
    return forEachTrailPiece(shape, device, reach, [&rects](const QRect& r) {
        rects.push_back(r);
        return false;
    });
}

// Pieces of a trail: rectangles around a few drawing points, widened by
// the reach, handed to take until it returns true.
template <class Piece>
struct TCanvasPainter::TTrailWalk {
    const TCanvasPainter& Painter;
    const QTransform& Device;
    double Reach;
    Piece& Take;
    bool Stopped = false;
    bool Finite = true;

    TTrailWalk(const TCanvasPainter& painter, const QTransform& device, double reach, Piece& take)
        : Painter(painter), Device(device), Reach(reach), Take(take) {}
    void piece(std::initializer_list<TPointF> points) {
        if (Stopped) return;
        float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
        for (TPointF p : points) {
            x0 = std::min(x0, p.X);
            y0 = std::min(y0, p.Y);
            x1 = std::max(x1, p.X);
            y1 = std::max(y1, p.Y);
        }
        Finite = Finite && std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
        const QRectF canvas = QRectF(Painter.toScreen({x0, y0}), Painter.toScreen({x1, y1})).normalized();
        Stopped = Take(Device.mapRect(canvas.adjusted(-Reach, -Reach, Reach, Reach)).toAlignedRect().adjusted(-2, -2, 2, 2));
    }
    // A straight stretch in pieces of a few pixels, so that a sloped one is
    // a narrow band, not its whole box.
    void segment(TPointF a, TPointF b) {
        const QPointF d = Painter.toScreen(b) - Painter.toScreen(a);
        const double pixels = std::fabs(d.x()) + std::fabs(d.y());
        const int n = pixels < kTrailStepPixels || !std::isfinite(pixels)
                          ? 1
                          : int(std::min(std::ceil(pixels / kTrailStepPixels), double(kMaxTrailSteps)));
        TPointF from = a;
        for (int j = 1; j <= n && !Stopped; ++j) {
            const TPointF to = j == n ? b : a + (b - a) * (float(j) / float(n));
            piece({from, to});
            from = to;
        }
    }
};

template <class Piece>
bool TCanvasPainter::forEachTrailPiece(const TKV_Path& shape, const QTransform& device, double reach,
                                       Piece&& take) const {
    const QString& type = shape.FShapeType;
    const bool known = type == ShapeTypes::Line || type == ShapeTypes::Arc || type == ShapeTypes::Ellipse ||
                       type == ShapeTypes::Bezier;
    if (!known || shape.FIsDimensionLine || !shape.FCatalogGUID.isEmpty()) return false;
    const auto& pts = shape.FData.points();
    if (pts.size() > kMaxTrailPieces) return false;
    TTrailWalk walk(*this, device, reach, take);
    auto piece = [&walk](std::initializer_list<TPointF> points) { walk.piece(points); };
    auto segment = [&walk](TPointF a, TPointF b) { walk.segment(a, b); };
    // The outline, a piece per segment (a curve lies within its control points).
    TPointF start{0.0f, 0.0f}, last{0.0f, 0.0f};
    for (size_t i = 0; i < pts.size(); ++i) {
        const TPathPoint& p = pts[i];
        switch (p.Kind) {
        case TPathPointKind::MoveTo:
            start = last = p.Point;
            piece({p.Point});
            break;
        case TPathPointKind::LineTo:
            segment(last, p.Point);
            last = p.Point;
            break;
        case TPathPointKind::CurveTo:
            if (i + 2 < pts.size()) {
                piece({last, p.Point, pts[i + 1].Point, pts[i + 2].Point});
                last = pts[i + 2].Point;
                i += 2;
            } else {
                piece({last, p.Point});
                last = p.Point;
            }
            break;
        case TPathPointKind::Close:
            segment(last, start);
            last = start;
            break;
        }
    }
    // The handles a selected shape shows, and the ends' arrows.
    const TPointF st = shape.FStartPt, ed = shape.FEndPt, c = shape.FCenter;
    piece({st});
    piece({ed});
    if (type == ShapeTypes::Line) {
        segment(st, ed);
    } else if (type == ShapeTypes::Bezier) {
        piece({st, shape.FBezierCp1});
        piece({ed, shape.FBezierCp2});
    } else if (type == ShapeTypes::Arc) {
        piece({c, st});
        piece({c, ed});
    } else if (type == ShapeTypes::Ellipse) {
        const TPointF half(std::fabs(shape.FWidth) / 2.0f, std::fabs(shape.FHeight) / 2.0f);
        const TPointF tl = c - half, br = c + half, tr{br.X, tl.Y}, bl{tl.X, br.Y};
        piece({c});
        piece({tl, tr});
        piece({tr, br});
        piece({br, bl});
        piece({bl, tl});
        // The ellipse is painted from its parameters: chords around it, each
        // piece widened by the chord's sagitta.
        constexpr int kChords = 32;
        const double sagitta = double(std::max(half.X * std::fabs(FState->View.FScale.X),
                                               half.Y * std::fabs(FState->View.FScale.Y))) *
                               (1.0 - std::cos(M_PI / kChords));
        const double chordReach = walk.Reach;
        walk.Reach += sagitta + 1.0;
        TPointF previous = c + TPointF(half.X, 0.0f);
        for (int k = 1; k <= kChords; ++k) {
            const double t = 2.0 * M_PI * k / kChords;
            const TPointF next = c + TPointF(float(half.X * std::cos(t)), float(half.Y * std::sin(t)));
            piece({previous, next});
            previous = next;
        }
        walk.Reach = chordReach;
    }
    if (shape.FShowArrowSt || shape.FShowArrowEd) {
        const TPointF a(std::fabs(shape.FArrowLen), std::fabs(shape.FArrowLen));
        piece({st - a, st + a});
        piece({ed - a, ed + a});
    }
    if (shape.FTemp_OnPath) piece({c - shape.FTemp_vector * 5.0f, c + shape.FTemp_vector * 5.0f});
    return walk.Finite;
}

bool TCanvasPainter::addLineTrail(TPointF st, TPointF ed, const QTransform& device, double reach,
                                  QRegion& region) const {
    auto take = [&region](const QRect& r) {
        region += r;
        return false;
    };
    TTrailWalk walk(*this, device, reach, take);
    walk.piece({st});
    walk.piece({ed});
    walk.segment(st, ed);
    return walk.Finite;
}

bool TCanvasPainter::lineTrailOf(const TKV_Path& shape, TPointF& st, TPointF& ed) {
    // Exactly what forEachTrailPiece walks for such a line: its ends and the
    // stretch between them, outline included.
    if (shape.FShapeType != ShapeTypes::Line || shape.FIsDimensionLine || !shape.FCatalogGUID.isEmpty() ||
        shape.FShowArrowSt || shape.FShowArrowEd || shape.FTemp_OnPath)
        return false;
    const auto& pts = shape.FData.points();
    if (pts.size() != 2 || pts[0].Kind != TPathPointKind::MoveTo || pts[1].Kind != TPathPointKind::LineTo ||
        !pts[0].Point.identicalTo(shape.FStartPt) || !pts[1].Point.identicalTo(shape.FEndPt))
        return false;
    st = shape.FStartPt;
    ed = shape.FEndPt;
    return true;
}

void TCanvasPainter::recordBatchRole(TKeptShape& kept, const TKV_Path& shape, const QTransform& device) const {
    kept.Batch = TBatchRole::None;
    const bool dot = shape.FShapeType == ShapeTypes::Dot || shape.FShapeType == ShapeTypes::StitchHole;
    if (!kept.Drawn || !dot || (shape.FIsDimensionLine && !FState->ShowDimensionShapes)) return;
    const TDotLook look = dotLook(shape, shapeStroke(shape));
    if (!look.Batchable) {
        kept.Batch = TBatchRole::Alone;
        return;
    }
    kept.Batch = TBatchRole::Batched;
    kept.Look = {look.Stroke.Color, look.Stroke.Thickness,  look.Stroke.Dash,
                 look.Stroke.FillColor, look.OutlineOpacity, look.DotOpacity};
    // Its outline (stroked, and filled as a shadow) and its centre dot, drawn
    // from a picture reaching a pixel beyond the dot.
    const double z = std::sqrt(std::fabs(device.determinant()));
    const double reach = strokeReach(strokePen(look.Stroke), z);
    const TRectF box = shape.FData.pointBounds();
    const TCanvasView& v = FState->View;
    const QRectF outline(QPointF(double(box.Left) * v.FScale.X + look.Offset.X, double(box.Top) * v.FScale.Y + look.Offset.Y),
                         QPointF(double(box.Right) * v.FScale.X + look.Offset.X,
                                 double(box.Bottom) * v.FScale.Y + look.Offset.Y));
    const QRect ink = device.mapRect(outline.normalized().adjusted(-reach, -reach, reach, reach)).toAlignedRect();
    const QRect centre = device.mapRect(look.DotRect).toAlignedRect().adjusted(-2, -2, 2, 2);
    kept.Ink = (shape.FData.isEmpty() ? centre : ink | centre).adjusted(-1, -1, 1, 1);
}

void TCanvasPainter::planHoleBatches(std::vector<TKeptShape>& list) {
    size_t first = 0;  // the first dot of the open batch
    bool open = false;
    auto end = [&](size_t at) {
        if (!open) return;
        for (size_t k = first; k < at; ++k)
            if (list[k].Batch == TBatchRole::Batched) list[k].BatchEnd = at;
        open = false;
    };
    for (size_t k = 0; k < list.size(); ++k) {
        const TKeptShape& kept = list[k];
        if (kept.Batch == TBatchRole::Alone) {
            end(k);
        } else if (kept.Batch == TBatchRole::Batched) {
            if (open && !(kept.Look == list[first].Look)) end(k);
            if (!open) {
                open = true;
                first = k;
            }
        }
    }
    end(list.size());
}

bool TCanvasPainter::damageMovedBatches(const std::vector<TKeptShape>& before, const std::vector<TKeptShape>& now,
                                        const std::vector<size_t>& beforeOf, size_t head, size_t tail,
                                        const std::function<bool(const QRect&)>& damaged) const {
    // Where a shape of the picture (or its end) stands in the list now; none
    // for a shape since removed.
    constexpr size_t kNone = std::numeric_limits<size_t>::max();
    auto nowIndexOf = [&](size_t i) {
        if (i >= before.size()) return now.size();
        if (i < head) return i;
        if (i >= before.size() - tail) return i - before.size() + now.size();
        return kNone;
    };
    // Unchanged batched dots whose batch ends at another shape than before, by
    // the two ends: the dots of one such group keep their order among
    // themselves, and change it the same way against everything else.
    // (Each dot is looked at in ranges at once; the few found are grouped in order.)
    const std::vector<char> endsElsewhere = flagEachInParallel(now.size(), kMinItemsPerRange, [&](size_t k) {
        return beforeOf[k] != kNone && now[k].Batch == TBatchRole::Batched &&
               nowIndexOf(before[beforeOf[k]].BatchEnd) != now[k].BatchEnd;
    });
    std::map<std::pair<size_t, size_t>, std::vector<size_t>> groups;
    for (size_t k = 0; k < now.size(); ++k)
        if (endsElsewhere[k]) groups[{before[beforeOf[k]].BatchEnd, now[k].BatchEnd}].push_back(k);
    if (groups.empty()) return true;
    constexpr size_t kMaxGroups = 16;
    if (groups.size() > kMaxGroups) {
        for (const auto& [ends, members] : groups)
            for (size_t k : members)
                if (!damaged(now[k].Ink)) return false;
        return true;
    }
    auto sign = [](size_t a, size_t b) { return a < b ? -1 : a > b ? 1 : 0; };
    std::vector<char> hit(now.size(), 0);
    for (const auto& [ends, members] : groups) {
        const auto [wasEnd, nowEnd] = ends;
        QRect box;
        for (size_t k : members) box |= now[k].Ink;
        // The members by the cells of a coarse grid they cover, so each shape
        // meets only the members near it.
        constexpr int kCell = 64;
        auto cellsOf = [&](const QRect& r) {
            const QRect c = r.intersected(box);
            return QRect(QPoint(c.left() / kCell - (c.left() < 0), c.top() / kCell - (c.top() < 0)),
                         QPoint(c.right() / kCell - (c.right() < 0), c.bottom() / kCell - (c.bottom() < 0)));
        };
        std::unordered_map<quint64, std::vector<size_t>> grid;
        auto cellKey = [](int x, int y) { return quint64(quint32(x)) << 32 | quint32(y); };
        for (size_t k : members) {
            const QRect c = cellsOf(now[k].Ink);
            for (int y = c.top(); y <= c.bottom(); ++y)
                for (int x = c.left(); x <= c.right(); ++x) grid[cellKey(x, y)].push_back(k);
        }
        for (size_t e = 0; e < now.size(); ++e) {
            const TKeptShape& other = now[e];
            if (beforeOf[e] == kNone || !other.Drawn) continue;  // (changed: redrawn where it was and is)
            const bool batched = other.Batch == TBatchRole::Batched;
            const QRect& reach = batched ? other.Ink : other.Extent;
            if (!reach.intersects(box)) continue;
            // Whether the group went from above to below it, or the reverse
            // (or, for a batched dot, out of or into its batch).
            const TKeptShape& otherWas = before[beforeOf[e]];
            const bool turned = batched ? sign(wasEnd, otherWas.BatchEnd) != sign(nowEnd, other.BatchEnd)
                                        : (wasEnd <= beforeOf[e]) != (nowEnd <= e);
            if (!turned) continue;
            const QRect c = cellsOf(reach);
            for (int y = c.top(); y <= c.bottom(); ++y)
                for (int x = c.left(); x <= c.right(); ++x) {
                    const auto found = grid.find(cellKey(x, y));
                    if (found == grid.end()) continue;
                    for (size_t k : found->second) {
                        if (hit[k] || k == e || !now[k].Ink.intersects(reach)) continue;
                        hit[k] = 1;
                        if (!damaged(now[k].Ink)) return false;
                    }
                }
        }
    }
    return true;
}

void TCanvasPainter::drawShapesDirect(QPainter& painter) { drawShapesWhere(painter, nullptr); }

void TCanvasPainter::drawShapesWhere(QPainter& painter, const std::function<bool(size_t)>& draw,
                                     const std::vector<size_t>* candidates) {
    const TCanvasPaintState& s = *FState;
    clearHoleBatch();
    beginSpriteFrame(painter);
    // The frame ends however the painting ends.
    struct FrameEnd {
        TCanvasPainter* painter;
        ~FrameEnd() { painter->endSpriteFrame(); }
    } frameEnd{this};
    const TRectF visible = s.View.getVisibleRealRect(s.CanvasWidth, s.CanvasHeight);
    const TPointF topLeft = visible.topLeft();
    const TPointF bottomRight = visible.bottomRight();
    const bool selectedOnly = (s.IsPrinting || s.IsPrintPreviewing) && s.PrintSelectedShapesOnly;
    // Whether each shape showed is kept with the picture.
    const bool record = FKeptNow.size() == FPaintOrder.size();

    size_t nextCandidate = 0;
    constexpr size_t kNone = std::numeric_limits<size_t>::max();
    size_t lastBatched = kNone;  // the last batched dot drawn
    for (size_t k = 0; k < FPaintOrder.size(); ++k) {
        TKV_Path* shape = FPaintOrder[k];
        bool candidate = true;
        if (candidates && record) {
            while (nextCandidate < candidates->size() && (*candidates)[nextCandidate] < k) ++nextCandidate;
            candidate = nextCandidate < candidates->size() && (*candidates)[nextCandidate] == k;
            if (!candidate) {
                const size_t next =
                    nextCandidate < candidates->size() ? (*candidates)[nextCandidate] : FPaintOrder.size();
                // Passed over up to the next candidate, or to the shape that
                // ends the open batch when it comes first (looked at below).
                size_t to = next;
                if (FHoleBatchValid) {
                    const size_t end = lastBatched == kNone ? k : FKeptNow[lastBatched].BatchEnd;
                    if (end < k) to = k;  // (a batch the plan does not know: each shape is looked at)
                    else if (end < next) to = end;
                }
                if (to > k) {
                    k = to - 1;
                    continue;
                }
            }
        }
        if (!candidate || (draw && !draw(k))) {
            // A dot left out still ends the batch before it, as on a whole frame:
            // the dots batched so far go under the shapes that follow.
            if (record && FHoleBatchValid) {
                const TKeptShape& kept = FKeptNow[k];
                if (kept.Batch == TBatchRole::Alone || (kept.Batch == TBatchRole::Batched && !(kept.Look == openBatchLook())))
                    flushHoleBatch(painter);
            }
            continue;
        }
        if (record) FKeptNow[k].Drawn = false;
        if (selectedOnly && !shape->FSelected) continue;
        if (!s.IsPrinting && !shape->inRange(topLeft, bottomRight, true)) continue;
        if (!isShapeShown(*shape, lineStyleOf(*shape))) continue;
        if (record) FKeptNow[k].Drawn = true;
        if (record && FKeptNow[k].Batch == TBatchRole::Batched) lastBatched = k;
        FStroke.Dash = TStrokeDash::Solid;
        try {
            drawShape(painter, *shape);
        } catch (const std::exception& e) {
            if (Hooks.logPaintError) Hooks.logPaintError(e, shape);
        } catch (...) {
            if (Hooks.logPaintError) Hooks.logPaintError(std::runtime_error("unknown exception"), shape);
        }
    }
    flushHoleBatch(painter);
}

// ---- Stroke style and opacity -------------------------------------------------------------------

float TCanvasPainter::getLayerOpacity(const TKV_Path& shape) const {
    const TCanvasPaintState& s = *FState;
    if (s.IsPrinting || s.IsPrintPreviewing || s.NoLayerHighlight) return 1.0f;
    if (s.IgnoreLayer || shape.FLayerID == s.ActiveLayer) return 1.0f;
    return 0.5f;
}

bool TCanvasPainter::matchesNotForPrintPalette(const TKV_Path& shape) const {
    return ::matchesNotForPrintPalette(*FPalette, shape);
}

void TCanvasPainter::applyShapeStrokeStyle(const TKV_Path& shape) { FStroke = shapeStroke(shape); }

TCanvasStroke TCanvasPainter::shapeStroke(const TKV_Path& shape) const {
    const TCanvasPaintState& s = *FState;
    const TPalletList& list = *FPalette;
    TAlphaColor entryColor = shape.FColor;
    TStrokeDash entryDash = shape.FDash;
    if (shape.FPalletIndex >= 0 && size_t(shape.FPalletIndex) < list.size()) {
        const TDrawPallet& e = *list[size_t(shape.FPalletIndex)];
        entryColor = e.getColor();
        entryDash = e.FDash;
    }
    TCanvasStroke stroke;
    if (s.IsPrinting) {
        const TAlphaColor c = s.PrintInColor ? entryColor : 0xFF000000u;
        stroke.Color = c;
        stroke.FillColor = c;
        stroke.Thickness = shape.FThickness * s.PrintLineFactor;
        if (matchesNotForPrintPalette(shape) && !(s.IsPrintPreviewing && s.ShowShapesIgnoredInPrinting))
            stroke.Thickness = 0.0f;
        stroke.Dash = shape.FDash;
        return stroke;
    }
    stroke.FillColor = entryColor;
    if (shape.FIsSymmetryTarget) {
        stroke.Color = s.Colors.FColor_Centerline;
        stroke.Thickness = 2.5f;
        stroke.Dash = TStrokeDash::Dot;
        return stroke;
    }
    stroke.Color = shape.FSelected ? s.StrokeDefs.SelectionColor : entryColor;
    // Lines grow slowly with the zoom; at 10 px/mm a shape has its own thickness.
    stroke.Thickness = shape.FThickness - 0.5f + std::log10(s.View.FScale.X) / 2.0f;
    stroke.Dash = entryDash;
    return stroke;
}

// ---- Drawing primitives ----------------------------------------------------------------------------

QPointF TCanvasPainter::toScreen(TPointF mm) const {
    const TCanvasView& v = FState->View;
    return {double(mm.X) * v.FScale.X + v.FOffset.X, double(mm.Y) * v.FScale.Y + v.FOffset.Y};
}

void TCanvasPainter::appendScreenPath(QPainterPath& path, const TPathData& outline, TPointF offset) const {
    const double sx = FState->View.FScale.X;
    const double sy = FState->View.FScale.Y;
    const double ox = offset.X;
    const double oy = offset.Y;
    auto map = [&](TPointF p) { return QPointF(p.X * sx + ox, p.Y * sy + oy); };
    const auto& pts = outline.points();
    bool afterClose = false;
    QPointF start;
    for (size_t i = 0; i < pts.size(); ++i) {
        const TPathPoint& p = pts[i];
        if (afterClose && p.Kind != TPathPointKind::MoveTo && p.Kind != TPathPointKind::Close) path.moveTo(start);
        afterClose = false;
        switch (p.Kind) {
        case TPathPointKind::MoveTo:
            start = map(p.Point);
            path.moveTo(start);
            break;
        case TPathPointKind::LineTo: {
            // Flattened curves far out of zoom hold many points per pixel:
            // points closer than a fraction of a pixel to the last one drawn
            // add nothing to the picture but stroking time. A run's last
            // point always stays.
            const QPointF q = map(p.Point);
            const bool lastOfRun = i + 1 >= pts.size() || pts[i + 1].Kind != TPathPointKind::LineTo;
            if (!lastOfRun && path.elementCount() > 0) {
                const QPainterPath::Element e = path.elementAt(path.elementCount() - 1);
                if (std::fabs(q.x() - e.x) + std::fabs(q.y() - e.y) < kMinScreenStep) break;
            }
            path.lineTo(q);
            break;
        }
        case TPathPointKind::Close:
            path.closeSubpath();
            afterClose = true;
            break;
        case TPathPointKind::CurveTo:
            if (i + 2 < pts.size() && pts[i + 1].Kind == TPathPointKind::CurveTo &&
                pts[i + 2].Kind == TPathPointKind::CurveTo) {
                path.cubicTo(map(p.Point), map(pts[i + 1].Point), map(pts[i + 2].Point));
                i += 2;
            } else {
                path.lineTo(map(p.Point));
            }
            break;
        }
    }
}

QPainterPath TCanvasPainter::screenPath(const TPathData& outline, TPointF offset) const {
    QPainterPath path;
    path.reserve(outline.count());
    appendScreenPath(path, outline, offset);
    return path;
}

QRectF TCanvasPainter::steadyCanvas() const {
    const TCanvasPaintState& s = *FState;
    if (s.IsPrinting || s.IsPrintPreviewing || !(s.CanvasWidth > 0.0f && s.CanvasHeight > 0.0f)) return {};
    return {0.0, 0.0, double(s.CanvasWidth), double(s.CanvasHeight)};
}

bool TCanvasPainter::meetsCanvasEdge(const QPainter& painter, const QPen& pen, const QRectF& box, bool line) const {
    return paintsOnPixels(painter) && strokeMeetsCanvasEdge(painter, pen, box, steadyCanvas(), line);
}

void TCanvasPainter::strokeWithPen(QPainter& painter, const QPainterPath& path, const QPen& pen) {
    strokeSteady(painter, path, pen, paintsOnPixels(painter) ? steadyCanvas() : QRectF());
}

void TCanvasPainter::strokeLine(QPainter& painter, QPointF a, QPointF b, float opacity) {
    const QPen pen = strokePen(FStroke);
    if (pen.style() == Qt::NoPen) return;
    painter.setOpacity(opacity);
    if (meetsCanvasEdge(painter, pen, QRectF(a, b), true)) {
        QPainterPath line(a);
        line.lineTo(b);
        strokeWithPen(painter, line, pen);
        return;
    }
    painter.setPen(pen);
    if (FMendClip && !pen.isCosmetic()) {
        // (The clip is given on the device.)
        const QTransform world = painter.worldTransform();
        painter.resetTransform();
        painter.setClipRegion(FMendClip->ForLines);
        painter.setWorldTransform(world);
        painter.drawLine(a, b);
        painter.resetTransform();
        painter.setClipRegion(FMendClip->Damage);
        painter.setWorldTransform(world);
        return;
    }
    painter.drawLine(a, b);
}

void TCanvasPainter::strokePath(QPainter& painter, const QPainterPath& path, float opacity) {
    const QPen pen = strokePen(FStroke);
    if (pen.style() == Qt::NoPen || path.isEmpty()) return;
    painter.setOpacity(opacity);
    strokeWithPen(painter, path, pen);
}

void TCanvasPainter::strokeOutline(QPainter& painter, const TPathData& outline, TPointF offset, float opacity) {
    const QPen pen = strokePen(FStroke);
    if (pen.style() == Qt::NoPen || outline.isEmpty()) return;
    if (isPlainPolyline(outline)) {
        const double sx = FState->View.FScale.X;
        const double sy = FState->View.FScale.Y;
        FPolyline.clear();
        const auto& pts = outline.points();
        for (size_t i = 0; i < pts.size(); ++i) {
            const QPointF q(pts[i].Point.X * sx + offset.X, pts[i].Point.Y * sy + offset.Y);
            if (!FPolyline.empty() && i + 1 < pts.size() &&
                std::fabs(q.x() - FPolyline.back().x()) + std::fabs(q.y() - FPolyline.back().y()) < kMinScreenStep)
                continue;
            FPolyline.push_back(q);
        }
        painter.setOpacity(opacity);
        double x0 = FPolyline.front().x(), x1 = x0, y0 = FPolyline.front().y(), y1 = y0;
        for (const QPointF& q : FPolyline) {
            x0 = std::min(x0, q.x());
            x1 = std::max(x1, q.x());
            y0 = std::min(y0, q.y());
            y1 = std::max(y1, q.y());
        }
        if (meetsCanvasEdge(painter, pen, QRectF(QPointF(x0, y0), QPointF(x1, y1)), false)) {
            QPainterPath line(FPolyline.front());
            for (size_t i = 1; i < FPolyline.size(); ++i) line.lineTo(FPolyline[i]);
            strokeWithPen(painter, line, pen);
            return;
        }
        painter.setPen(pen);
        // Clipped to a small part of the canvas (a mended part of a kept
        // picture), a long outline is stroked only where it passes (see
        // findRunsNearClip). Dashes run from the start, so a dashed outline
        // is stroked whole.
        if (pen.style() == Qt::SolidLine && FPolyline.size() > kMinCutPoints &&
            findRunsNearClip(painter, pen, FPolyline.size() - 1, [&](size_t i) {
                return QRectF(FPolyline[i], FPolyline[i + 1]).normalized();
            })) {
            if (FRuns.empty()) return;
            if (FRuns.size() == 1) {
                const auto [from, to] = FRuns.front();
                painter.drawPolyline(FPolyline.data() + from, int(to - from + 1));
                return;
            }
            QPainterPath runs;
            for (const auto& [from, to] : FRuns) {
                runs.moveTo(FPolyline[from]);
                for (size_t k = from + 1; k <= to; ++k) runs.lineTo(FPolyline[k]);
            }
            painter.strokePath(runs, pen);
            return;
        }
        painter.drawPolyline(FPolyline.data(), int(FPolyline.size()));
        return;
    }
    painter.setOpacity(opacity);
    const QPainterPath path = screenPath(outline, offset);
    // A wide solid pen strokes an outline with curves as it stands (see
    // strokeSteady), so the runs of its pieces near a clip give the same
    // pixels there as the whole, as for a polyline above.
    if (!pen.isCosmetic() && pen.style() == Qt::SolidLine && strokeCurveRunsNearClip(painter, path, pen)) return;
    strokeWithPen(painter, path, pen);
}

bool TCanvasPainter::strokeCurveRunsNearClip(QPainter& painter, const QPainterPath& path, const QPen& pen) {
    // One open figure: a vertex where each line or curve ends.
    const int n = path.elementCount();
    if (n < 2 || path.elementAt(0).type != QPainterPath::MoveToElement) return false;
    FVertexElements.clear();
    FVertexElements.push_back(0);
    for (int k = 1; k < n; ++k) {
        const QPainterPath::ElementType type = path.elementAt(k).type;
        if (type == QPainterPath::MoveToElement) return false;
        if (type == QPainterPath::CurveToElement) {
            if (k + 2 >= n) return false;
            k += 2;
        }
        FVertexElements.push_back(k);
    }
    auto vertex = [&](size_t v) { return QPointF(path.elementAt(FVertexElements[v])); };
    // The stroker joins a figure whose ends meet as a closed one.
    if (FVertexElements.size() <= kMinCutCurvePieces || vertex(0) == vertex(FVertexElements.size() - 1)) return false;
    const bool cut = findRunsNearClip(painter, pen, FVertexElements.size() - 1, [&](size_t i) {
        // A curve lies within its control points.
        const QPainterPath::Element start = path.elementAt(FVertexElements[i]);
        double x0 = start.x, x1 = x0, y0 = start.y, y1 = y0;
        for (int k = FVertexElements[i] + 1; k <= FVertexElements[i + 1]; ++k) {
            const QPainterPath::Element e = path.elementAt(k);
            x0 = std::min(x0, e.x);
            x1 = std::max(x1, e.x);
            y0 = std::min(y0, e.y);
            y1 = std::max(y1, e.y);
        }
        return QRectF(QPointF(x0, y0), QPointF(x1, y1));
    });
    if (!cut) return false;
    for (const auto& [from, to] : FRuns)
        if (vertex(from) == vertex(to)) return false;
    if (FRuns.empty()) return true;
    QPainterPath runs;
    for (const auto& [from, to] : FRuns) {
        runs.moveTo(vertex(from));
        for (int k = FVertexElements[from] + 1; k <= FVertexElements[to]; ++k) {
            const QPainterPath::Element e = path.elementAt(k);
            if (e.type == QPainterPath::CurveToElement) {
                runs.cubicTo(e, path.elementAt(k + 1), path.elementAt(k + 2));
                k += 2;
            } else {
                runs.lineTo(e);
            }
        }
    }
    painter.strokePath(runs, pen);
    return true;
}

template <class SegmentBox>
bool TCanvasPainter::findRunsNearClip(const QPainter& painter, const QPen& pen, size_t segments, SegmentBox segmentBox) {
    // Clipped to a small part of the canvas (a mended part of a kept
    // picture), a long outline is stroked only where it passes: the runs
    // of its segments near the clip, with a segment to spare at either
    // end, give the same pixels there (the stroke of a solid pen is the
    // union of its pieces' bands, each made from the same points), and an
    // outline that passes it by gives none. Several runs are one path,
    // so that where they overlap they are one band as the whole outline
    // is.
    if (!painter.hasClipping()) return false;
    const double grow = pen.widthF() * std::max(1.0, pen.miterLimit()) + 4.0;
    const QRectF clip = painter.clipBoundingRect().adjusted(-grow, -grow, grow, grow);
    // The damage's own rectangles, where this is a mend's clip.
    const std::vector<QRectF>* parts =
        FMendClip && painter.worldTransform() == FMendClip->World ? &FMendClip->Canvas : nullptr;
    auto meets = [](const QRectF& zone, const QRectF& box) {
        return box.right() >= zone.left() && box.left() <= zone.right() && box.bottom() >= zone.top() &&
               box.top() <= zone.bottom();
    };
    auto near = [&](size_t i) {  // segment i, from vertex i to i + 1
        const QRectF box = segmentBox(i);
        if (!meets(clip, box)) return false;
        if (!parts) return true;
        for (const QRectF& r : *parts)
            if (meets(r.adjusted(-grow, -grow, grow, grow), box)) return true;
        return false;
    };
    FRuns.clear();  // [from, to] vertex ranges
    for (size_t i = 0; i < segments; ++i) {
        if (!near(i)) continue;
        const size_t from = i > 0 ? i - 1 : 0;
        const size_t to = std::min(segments, i + 2);
        if (!FRuns.empty() && from <= FRuns.back().second)
            FRuns.back().second = to;
        else
            FRuns.emplace_back(from, to);
    }
    return true;
}

void TCanvasPainter::strokeEllipse(QPainter& painter, const QRectF& rect, float opacity) {
    const QPen pen = strokePen(FStroke);
    if (pen.style() == Qt::NoPen) return;
    painter.setOpacity(opacity);
    if (meetsCanvasEdge(painter, pen, rect, false)) {
        QPainterPath ellipse;
        ellipse.addEllipse(rect.normalized());
        strokeWithPen(painter, ellipse, pen);
        return;
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(rect.normalized());
}

void TCanvasPainter::strokeRect(QPainter& painter, const QRectF& rect, float opacity) {
    const QPen pen = strokePen(FStroke);
    if (pen.style() == Qt::NoPen) return;
    painter.setOpacity(opacity);
    if (meetsCanvasEdge(painter, pen, rect, false)) {
        QPainterPath box;
        box.addRect(rect.normalized());
        strokeWithPen(painter, box, pen);
        return;
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.normalized());
}

void TCanvasPainter::fillPath(QPainter& painter, const QPainterPath& path, float opacity) {
    painter.setOpacity(opacity);
    painter.fillPath(path, qcolor(FStroke.FillColor));
}

void TCanvasPainter::fillEllipse(QPainter& painter, const QRectF& rect, float opacity) {
    painter.setOpacity(opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(qcolor(FStroke.FillColor));
    painter.drawEllipse(rect.normalized());
    painter.setBrush(Qt::NoBrush);
}

// ---- Markers and handles ---------------------------------------------------------------------------------

void TCanvasPainter::drawControlPointMarker(QPainter& painter, TPointF P) {
    QPainterPath marker;
    marker.addRect(QRectF(P.X - 3.0, P.Y - 3.0, 6.0, 6.0));
    strokePath(painter, marker, 0.7f);
}

void TCanvasPainter::drawPointCircle(QPainter& painter, TPointF P) {
    strokeEllipse(painter, QRectF(P.X - 3.0, P.Y - 3.0, 6.0, 6.0), 1.0f);
}

void TCanvasPainter::drawHandleSquare(QPainter& painter, TPointF P, float opacity) {
    strokeRect(painter, QRectF(P.X - 3.0, P.Y - 3.0, 6.0, 6.0), opacity);
}

void TCanvasPainter::drawHandleCircle(QPainter& painter, TPointF Q) {
    const QPointF c = toScreen(Q);
    strokeEllipse(painter, QRectF(c.x() - 3.0, c.y() - 3.0, 6.0, 6.0), 1.0f);
}

void TCanvasPainter::drawRadiusLine(QPainter& painter, TPointF Q, TPointF centre) {
    strokeLine(painter, toScreen(Q), toScreen(centre), 0.8f);
}

void TCanvasPainter::drawTickMark(QPainter& painter, TPointF point, TPointF direction, float angle, float length) {
    const QPointF s = toScreen(point);
    const TPointF d1 = rotateVector(direction, angle);
    const TPointF d2 = rotateVector(direction, -angle);
    strokeLine(painter, s, toScreen(point + d1 * length), 1.0f);
    strokeLine(painter, s, toScreen(point + d2 * length), 1.0f);
}

TEdgeDragPoints TCanvasPainter::edgeDragPoints(const TKV_Path& shape) const {
    if (Hooks.getEdgeDragPoints) return Hooks.getEdgeDragPoints(shape);
    TEdgeDragPoints e;
    e.St = shape.FStartPt;
    e.Ed = shape.FEndPt;
    const QPointF a = toScreen(e.St);
    const QPointF b = toScreen(e.Ed);
    e.StScreen = {float(a.x()), float(a.y())};
    e.EdScreen = {float(b.x()), float(b.y())};
    e.Sweep = shape.FSweepAngle;
    return e;
}

bool TCanvasPainter::handlesShown(const TKV_Path& shape, bool testGroup) const {
    const TCanvasPaintState& s = *FState;
    return !s.IsPrinting && !s.IsPrintPreviewing && shape.FSelected && (!testGroup || shape.FGroupID == 0);
}

// ---- The dispatcher and the painters -----------------------------------------------------------------------

void TCanvasPainter::drawShape(QPainter& painter, TKV_Path& shape) {
    const TCanvasPaintState& s = *FState;
    if (shape.FIsDimensionLine && !s.ShowDimensionShapes) return;
    const QString& type = shape.FShapeType;
    const bool pathDrawn = !isParameterDrawn(type);
    const bool arrows = s.ShowPathDirec && takesDirectionArrow(type);

    applyShapeStrokeStyle(shape);

    if (type == ShapeTypes::Dot || type == ShapeTypes::StitchHole) {
        drawDotShape(painter, shape);
    } else if (type == ShapeTypes::Bezier) {
        if (Hooks.drawBezierShape)
            Hooks.drawBezierShape(*this, painter, shape);
        else
            drawBezierShape(painter, shape);
    } else if (type == ShapeTypes::Line) {
        drawLineShape(painter, shape);
    } else if (type == ShapeTypes::Ellipse) {
        drawEllipseShape(painter, shape);
    } else if (type == ShapeTypes::Arc) {
        drawArcShape(painter, shape);
    } else if (type == ShapeTypes::Text) {
        drawTextShape(painter, shape);
    } else if (type == ShapeTypes::Other) {
        if (Hooks.fillShapeWithLeather) {
            // An outline denser than the screen is filled and stroked as its silhouette.
            QPainterPath outline = screenPath(shape.FData, s.View.FOffset);
            if (isDenserThanScreen(outline, steadyCanvas())) outline = screenSilhouette(outline, steadyCanvas());
            Hooks.fillShapeWithLeather(*this, painter, shape, outline);
        }
        else
            drawOutline(painter, shape, TOutlineMode::Stroke, getLayerOpacity(shape));
    } else if (pathDrawn && !isKnownType(type)) {
        FStroke.Color = shape.FColor;
        FStroke.Thickness = shape.FThickness * s.PrintLineFactor;
        FStroke.Dash = shape.FDash;
        strokePath(painter, screenPath(shape.FData, s.View.FOffset), 1.0f);
    }
    if (arrows) drawDirectionArrow(painter, shape);
}

void TCanvasPainter::drawLineShape(QPainter& painter, TKV_Path& shape) {
    const TEdgeDragPoints e = edgeDragPoints(shape);
    const QPointF p1(e.StScreen.X, e.StScreen.Y);
    const QPointF p2(e.EdScreen.X, e.EdScreen.Y);
    strokeLine(painter, p1, p2, getLayerOpacity(shape));
    if (handlesShown(shape, true)) {
        FStroke.Color = FState->Colors.FHandleColor;
        FStroke.Thickness = 1.0f;
        FStroke.Dash = TStrokeDash::Solid;
        drawHandleSquare(painter, e.StScreen, 1.0f);
        drawHandleSquare(painter, e.EdScreen, 1.0f);
    }
    if (shape.FShowArrowSt || shape.FShowArrowEd) {
        const TPointF u = calcUnitVector(shape.FStartPt, shape.FEndPt);
        if (shape.FShowArrowSt) drawTickMark(painter, shape.FStartPt, u, 30.0f, shape.FArrowLen);
        if (shape.FShowArrowEd) drawTickMark(painter, shape.FEndPt, -u, 30.0f, shape.FArrowLen);
    }
}

void TCanvasPainter::drawEllipseShape(QPainter& painter, TKV_Path& shape) {
    TPointF c = shape.GetCenter();
    if (Hooks.snapCircleTangentToLine)
        if (const std::optional<TPointF> shift = Hooks.snapCircleTangentToLine(shape)) c += *shift;
    const TPointF half(shape.FWidth / 2.0f, shape.FHeight / 2.0f);
    const QRectF rect(toScreen(c - half), toScreen(c + half));
    strokeEllipse(painter, rect, getLayerOpacity(shape));
    if (!handlesShown(shape, true)) return;
    FStroke.Color = FState->Colors.FHandleColor;
    FStroke.Thickness = 1.0f;
    FStroke.Dash = TStrokeDash::Solid;
    const QPointF centre = toScreen(c);
    drawHandleSquare(painter, {float(centre.x()), float(centre.y())}, 1.0f);
    const QRectF r = rect.normalized();
    for (const QPointF& corner : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()})
        drawHandleSquare(painter, {float(corner.x()), float(corner.y())}, 1.0f);
    FStroke.Dash = TStrokeDash::Dot;
    strokeRect(painter, r, 0.7f);
    if (Hooks.showShapeInfo) Hooks.showShapeInfo(shape);
}

void TCanvasPainter::drawArcShape(QPainter& painter, TKV_Path& shape) {
    const TCanvasPaintState& s = *FState;
    const TEdgeDragPoints e = edgeDragPoints(shape);
    const bool changing =
        e.Sweep != shape.FSweepAngle || !e.St.identicalTo(shape.FStartPt) || !e.Ed.identicalTo(shape.FEndPt);
    const TPointF centre = shape.FCenter;
    if (changing) {
        // The outline the builder gives for the dragged ends.
        const std::unique_ptr<TKV_Path> copy = shape.createCopy();
        copy->drawArcPath(centre, {shape.FWidth, shape.FHeight}, e.St, e.Ed, e.Sweep);
        strokeOutline(painter, copy->FData, s.View.FOffset, getLayerOpacity(shape));
    } else {
        // At rest the stored outline is the builder's outline for these very parameters.
        drawOutline(painter, shape, TOutlineMode::Stroke, getLayerOpacity(shape));
    }
    if (!handlesShown(shape, false)) return;
    FStroke.Color = s.Colors.FHandleColor;
    FStroke.Thickness = 1.0f;
    FStroke.Dash = TStrokeDash::Dot;
    drawHandleCircle(painter, centre);
    drawHandleCircle(painter, e.St);
    drawHandleCircle(painter, e.Ed);
    drawRadiusLine(painter, e.St, centre);
    drawRadiusLine(painter, e.Ed, centre);
    if (!changing) return;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f degree", std::fabs(double(e.Sweep)));
    FStroke.Dash = TStrokeDash::Solid;
    FStroke.FillColor = FStroke.Color;
    QFont font = painter.font();
    font.setPixelSize(15);
    painter.setFont(font);
    const QString label = QString::fromLatin1(text);
    const QFontMetricsF fm(font);
    const double w = fm.horizontalAdvance(label);
    const double h = fm.height();
    const QRectF box(s.LastMousePos.X - 3.0, s.LastMousePos.Y - 2.0 * h / 3.0, w, h);
    painter.setOpacity(1.0);
    painter.setPen(qcolor(FStroke.FillColor));
    painter.drawText(box, Qt::AlignCenter | Qt::TextDontClip, label);
}

void TCanvasPainter::drawBezierShape(QPainter& painter, TKV_Path& shape) {
    const TCanvasPaintState& s = *FState;
    drawOutline(painter, shape, TOutlineMode::Stroke, getLayerOpacity(shape));
    if (!handlesShown(shape, true)) return;
    FStroke.Color = s.Colors.FHandleColor;
    FStroke.Thickness = 1.0f;
    FStroke.Dash = TStrokeDash::Solid;
    strokeLine(painter, toScreen(shape.FStartPt), toScreen(shape.FBezierCp1), 0.7f);
    strokeLine(painter, toScreen(shape.FEndPt), toScreen(shape.FBezierCp2), 0.7f);
    for (TPointF cp : {shape.FStartPt, shape.FBezierCp1, shape.FBezierCp2, shape.FEndPt}) {
        const QPointF p = toScreen(cp);
        drawControlPointMarker(painter, {float(p.x()), float(p.y())});
    }
}

void TCanvasPainter::drawTextShape(QPainter& painter, TKV_Path& shape) {
    const float opacity = getLayerOpacity(shape);
    drawOutline(painter, shape, shape.FTextFill ? TOutlineMode::Fill : TOutlineMode::Stroke, opacity);
    if (!handlesShown(shape, true)) return;
    FStroke.Color = FState->Colors.FHandleColor;
    FStroke.Thickness = 1.0f;
    FStroke.Dash = TStrokeDash::Solid;
    // The box of every outline point on the canvas, curve handles included.
    const TRectF box = shape.FData.pointBounds();
    const QRectF b(toScreen(box.topLeft()), toScreen(box.bottomRight()));
    for (const QPointF& corner : {b.topLeft(), b.topRight(), b.bottomRight(), b.bottomLeft()})
        drawHandleSquare(painter, {float(corner.x()), float(corner.y())}, 1.0f);
    FStroke.Dash = TStrokeDash::Dot;
    strokeRect(painter, b, 0.7f);
    if (shape.FTextRadius != 0.0f) {
        const QPointF p = toScreen(shape.FStartPt + TPointF(std::fabs(shape.FTextRadius), 0.0f));
        drawHandleSquare(painter, {float(p.x()), float(p.y())}, 1.0f);
    }
}

TCanvasPainter::TDotLook TCanvasPainter::dotLook(const TKV_Path& shape, const TCanvasStroke& styleStroke) const {
    const TCanvasPaintState& s = *FState;
    TDotLook look;
    const QPointF S = toScreen(shape.FStartPt);
    const TEdgeDragPoints e = edgeDragPoints(shape);
    look.D = QPointF(e.StScreen.X, e.StScreen.Y);
    const QPointF displacement = look.D - S;
    look.Offset = s.View.FOffset + TPointF(float(displacement.x()), float(displacement.y()));

    const bool isHole = shape.FShapeType == ShapeTypes::StitchHole;
    look.PatternSized = isHole && (s.ShowStitchPattern || shape.FAlwaysShowStitchSimulator) &&
                        !s.SelectNextStitchingHoleMode;
    const double r = dotRadiusPx(s.View.FScale.X, look.PatternSized);
    look.DotOpacity = look.PatternSized ? 0.1f : 0.6f;
    look.DotRect = QRectF(look.D.x() - r, look.D.y() - r, 2.0 * r, 2.0 * r);

    look.PrintAsDot = s.IsPrinting && s.PrintStitchingHoleAsDot;
    look.Batchable = !shape.FSelected && !shape.FTemp_OnPath && !look.PrintAsDot;
    look.Stroke = styleStroke;
    look.Pattern = !look.PrintAsDot && look.PatternSized && !shape.FSelected;
    look.OutlineOpacity = getLayerOpacity(shape);
    if (look.Pattern) {
        look.Stroke.FillColor = 0xFF000000u;
        look.Stroke.Color = 0xFFFFFFFFu;
        look.Stroke.Dash = TStrokeDash::Solid;
        look.Stroke.Thickness = patternOutlineWidth(shape.FWidth, s.View.FScale.X);
        look.OutlineOpacity = 0.12f;
    }
    return look;
}

void TCanvasPainter::drawDotShape(QPainter& painter, TKV_Path& shape) {
    const TCanvasPaintState& s = *FState;
    const TDotLook look = dotLook(shape, FStroke);
    const QPointF D = look.D;
    if (!look.Batchable) flushHoleBatch(painter);

    if (look.PrintAsDot) {
        const TPointF c = shape.FCenter;
        strokeEllipse(painter, QRectF(toScreen(c - TPointF(0.25f, 0.25f)), toScreen(c + TPointF(0.25f, 0.25f))),
                      1.0f);
        fillEllipse(painter, look.DotRect, look.DotOpacity);
    } else {
        FStroke = look.Stroke;
        if (!look.Batchable) {
            if (look.Pattern) fillPath(painter, screenPath(shape.FData, look.Offset), 0.45f);
            strokePath(painter, screenPath(shape.FData, look.Offset), look.OutlineOpacity);
            fillEllipse(painter, look.DotRect, look.DotOpacity);
        } else {
            openHoleBatch(painter, look.OutlineOpacity, look.DotOpacity);
            if (look.Pattern) FHoleShadows.push_back(screenPath(shape.FData, look.Offset));
            FHoleOutlines.push_back(screenPath(shape.FData, look.Offset));
            FHoleDots.push_back(look.DotRect);
        }
    }

    if (handlesShown(shape, true)) {
        FStroke.Color = s.BlackBackground ? 0xFFFFFFFFu : 0xFF000000u;
        FStroke.Thickness = 1.0f;
        FStroke.Dash = TStrokeDash::Solid;
        drawHandleSquare(painter, {float(D.x()), float(D.y())}, 0.7f);
    }
    if (shape.FTemp_OnPath) {
        // The hole's direction across its host outline, also on paper.
        const TPointF v = rotateVector(shape.FTemp_vector, 90.0f);
        FStroke.Color = 0xFF0000FFu;
        FStroke.Thickness = 1.0f;
        FStroke.Dash = TStrokeDash::Solid;
        strokeLine(painter, toScreen(shape.FCenter + v * 5.0f), toScreen(shape.FCenter - v * 5.0f), 0.7f);
    }
}

void TCanvasPainter::drawDirectionArrow(QPainter& painter, const TKV_Path& shape) {
    const auto& pts = shape.FData.points();
    if (pts.size() < 2) return;
    const QPointF E = toScreen(pts[pts.size() - 1].Point);
    const QPointF F = toScreen(pts[pts.size() - 2].Point);
    const TPointF u = calcUnitVector({float(E.x()), float(E.y())}, {float(F.x()), float(F.y())});
    for (float angle : {30.0f, -30.0f}) {
        const TPointF d = rotateVector(u, angle) * 10.0f;
        strokeLine(painter, E, E + QPointF(d.X, d.Y), 1.0f);
    }
}

void TCanvasPainter::drawPrintAreas(QPainter& painter) {
    const TCanvasPaintState& s = *FState;
    if (!s.IsPrintAreaAvailable || s.IsPrinting || s.IsPrintPreviewing || !Hooks.printPageRects) return;
    const std::vector<TRectF> pages = Hooks.printPageRects();
    for (size_t i = 0; i < pages.size(); ++i) {
        FStroke.Color = 0xFF0000FFu;
        FStroke.Thickness = 1.0f;
        FStroke.Dash = TStrokeDash::DashDotDot;
        strokeRect(painter, QRectF(toScreen(pages[i].topLeft()), toScreen(pages[i].bottomRight())), 0.9f);
        if (s.TilePrint && Hooks.drawPageOverlapMarks) Hooks.drawPageOverlapMarks(painter, int(i));
    }
}

void TCanvasPainter::drawUnlinkedHoleRings(QPainter& painter) {
    const TCanvasPaintState& s = *FState;
    if (!FDocument || s.IsPrinting || s.IsPrintPreviewing) return;
    for (TKV_Path* hole : *FDocument) {
        if (hole->FShapeType != ShapeTypes::StitchHole || !hole->FSelected) continue;
        if (hole->FPrevStitchID >= 0 || hole->FNextStitchID >= 0) continue;
        if (!FDocument->GetlayerVisible(hole->FLayerID)) continue;
        const QPointF c = toScreen(hole->FCenter);
        const double R = std::max(5.0, double(hole->FHeight) * 0.5 * s.View.FScale.X + 3.0);
        const QRectF ring(c.x() - R, c.y() - R, 2.0 * R, 2.0 * R);
        FStroke = {0xFF000000u, 3.0f, TStrokeDash::Solid, FStroke.FillColor};
        strokeEllipse(painter, ring, 0.55f);
        FStroke = {s.Colors.FHandleColor, 1.5f, TStrokeDash::Solid, FStroke.FillColor};
        strokeEllipse(painter, ring, 0.95f);
    }
}

// ---- Hole batch ----------------------------------------------------------------------------------------

void TCanvasPainter::clearHoleBatch() {
    FHoleOutlines.clear();
    FHoleDots.clear();
    FHoleShadows.clear();
    FHoleBatchValid = false;
    FHoleBatchFlushes = 0;
}

TCanvasPainter::THoleLook TCanvasPainter::openBatchLook() const { return FHoleBatch; }

void TCanvasPainter::openHoleBatch(QPainter& painter, float strokeOpacity, float dotOpacity) {
    const THoleLook look{FStroke.Color, FStroke.Thickness, FStroke.Dash, FStroke.FillColor, strokeOpacity, dotOpacity};
    if (FHoleBatchValid && !(FHoleBatch == look)) flushHoleBatch(painter);
    if (FHoleBatchValid) return;
    FHoleBatchValid = true;
    FHoleBatch = look;
}

void TCanvasPainter::addHoleToBatch(QPainter& painter, const QPainterPath& outline, const QRectF& dotRect,
                                    float strokeOpacity, float dotOpacity, bool withShadow) {
    openHoleBatch(painter, strokeOpacity, dotOpacity);
    if (withShadow) FHoleShadows.push_back(outline);
    FHoleOutlines.push_back(outline);
    FHoleDots.push_back(dotRect);
}

void TCanvasPainter::flushHoleBatch(QPainter& painter) {
    if (!FHoleBatchValid) return;
    const TCanvasStroke saved = FStroke;
    // One pen, one brush and one opacity for the whole batch, but every
    // outline, shadow and dot drawn on its own: Qt rasterises one path of
    // thousands of small figures far more slowly (up to a hundredfold) than
    // the figures one by one.
    if (!FHoleShadows.empty()) {
        painter.setOpacity(0.45);
        for (const QPainterPath& shadow : FHoleShadows) painter.fillPath(shadow, QColor(0, 0, 0));
    }
    if (!FHoleOutlines.empty()) {
        const QPen pen = strokePen(FHoleBatch.Stroke, FHoleBatch.Thickness, FHoleBatch.Dash);
        if (pen.style() != Qt::NoPen) {
            painter.setOpacity(FHoleBatch.StrokeOpacity);
            if (pen.isCosmetic()) {
                // Hairlines are the exception: Qt strokes them in one go faster.
                QPainterPath all;
                for (const QPainterPath& outline : FHoleOutlines) all.addPath(outline);
                strokeWithPen(painter, all, pen);
            } else {
                for (const QPainterPath& outline : FHoleOutlines) strokeWithPen(painter, outline, pen);
            }
        }
    }
    if (!FHoleDots.empty()) {
        painter.setOpacity(FHoleBatch.DotOpacity);
        const QTransform device = painter.deviceTransform();
        if (!FState->IsPrinting && paintsOnPixels(painter) && device.type() <= QTransform::TxScale &&
            device.m11() > 0.0 && device.m11() == device.m22()) {
            // Thousands of equal dots: each is a copy of one small picture of
            // the dot, rendered once per quarter-pixel position.
            const double z = device.m11();
            for (const QRectF& dot : FHoleDots) {
                const QPointF c = device.map(dot.center());
                const double r = dot.width() / 2.0 * z;
                const double ix = std::floor(c.x());
                const double iy = std::floor(c.y());
                const int qx = int(std::lround((c.x() - ix) * 4.0));
                const int qy = int(std::lround((c.y() - iy) * 4.0));
                const QImage& sprite = dotSprite(FHoleBatch.Fill, r, qx, qy, z);
                const double margin = std::ceil(r) + 1.0;
                painter.drawImage(device.inverted().map(QPointF(ix - margin, iy - margin)), sprite);
            }
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(qcolor(FHoleBatch.Fill));
            for (const QRectF& dot : FHoleDots) painter.drawEllipse(dot);
            painter.setBrush(Qt::NoBrush);
        }
    }
    FHoleOutlines.clear();
    FHoleDots.clear();
    FHoleShadows.clear();
    FHoleBatchValid = false;
    ++FHoleBatchFlushes;
    FStroke = saved;
}

const QImage& TCanvasPainter::dotSprite(TAlphaColor color, double radius, int quarterX, int quarterY, double deviceScale) {
    const TDotSpriteKey key{color, floatBits(float(radius)), floatBits(float(deviceScale)), quarterX, quarterY};
    auto found = FDotSprites.find(key);
    if (found != FDotSprites.end()) return found->second;
    if (FDotSprites.size() > 256) FDotSprites.clear();
    return FDotSprites.emplace(key, makeDotSprite(color, radius, quarterX, quarterY, deviceScale)).first->second;
}

QImage makeDotSprite(TAlphaColor color, double radius, int quarterX, int quarterY, double deviceScale) {
    const double margin = std::ceil(radius) + 1.0;
    const int size = int(2.0 * margin) + 2;
    QImage sprite(size, size, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    {
        QPainter p(&sprite);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(qcolor(color));
        p.drawEllipse(QPointF(margin + quarterX / 4.0, margin + quarterY / 4.0), radius, radius);
    }
    sprite.setDevicePixelRatio(deviceScale);
    return sprite;
}

// ---- Pictures of small shapes -------------------------------------------------------------------

void TCanvasPainter::drawOutlineDirect(QPainter& painter, const TPathData& outline, TOutlineMode mode, float opacity) {
    const TPointF offset = FState->View.FOffset;
    if (mode == TOutlineMode::Stroke) {
        strokeOutline(painter, outline, offset, opacity);
        return;
    }
    // Glyph outlines are made for the non-zero rule.
    QPainterPath path = screenPath(outline, offset);
    path.setFillRule(Qt::WindingFill);
    fillPath(painter, path, opacity);
}

void TCanvasPainter::drawOutline(QPainter& painter, TKV_Path& shape, TOutlineMode mode, float opacity) {
    if (!FSpritesEnabled) {
        drawOutlineDirect(painter, shape.FData, mode, opacity);
        return;
    }
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() <= 0.0 || device.m11() != device.m22()) {
        drawOutlineDirect(painter, shape.FData, mode, opacity);
        return;
    }
    const double z = device.m11();

    // Everything that decides the picture's pixels, except where it lands,
    // and the outline's own box (not the shape's cached one, which a caller
    // may not have refreshed).
    quint64 fp = mixHash(quint64(mode), quint64(FStroke.Color));
    fp = mixHash(fp, floatBits(opacity));
    fp = mixHash(fp, floatBits(FStroke.Thickness));
    fp = mixHash(fp, quint64(FStroke.Dash));
    fp = mixHash(fp, quint64(FStroke.FillColor));
    fp = mixHash(fp, floatBits(FState->View.FScale.X));
    fp = mixHash(fp, floatBits(FState->View.FScale.Y));
    fp = mixHash(fp, floatBits(float(z)));
    const auto& pts = shape.FData.points();
    if (pts.empty()) return;
    float minX = pts.front().Point.X, maxX = minX, minY = pts.front().Point.Y, maxY = minY;
    for (const TPathPoint& p : pts) {
        fp = mixHash(fp, (floatBits(p.Point.X) << 32) | floatBits(p.Point.Y));
        fp = mixHash(fp, quint64(p.Kind));
        // A close's point only records where its figure began (and keeps the
        // coordinates it had before any transform): it is not drawn.
        if (p.Kind == TPathPointKind::Close) continue;
        minX = std::min(minX, p.Point.X);
        maxX = std::max(maxX, p.Point.X);
        minY = std::min(minY, p.Point.Y);
        maxY = std::max(maxY, p.Point.Y);
    }

    // The box on the device, with room for the line width and its mitred corners.
    const double margin = mode == TOutlineMode::Stroke ? strokeReach(strokePen(FStroke), z) * z + 1.0 : z / 2.0 + 2.0;
    const QPointF a = device.map(toScreen({minX, minY}));
    const QPointF b = device.map(toScreen({maxX, maxY}));
    const double left = std::floor(std::min(a.x(), b.x()) - margin);
    const double top = std::floor(std::min(a.y(), b.y()) - margin);
    const double width = std::ceil(std::max(a.x(), b.x()) + margin) - left;
    const double height = std::ceil(std::max(a.y(), b.y()) + margin) - top;
    // A picture is moved with the view; one cut at the canvas's edge (see
    // uSteadyStroke) would carry the cut along.
    const bool cut = mode == TOutlineMode::Stroke &&
                     meetsCanvasEdge(painter, strokePen(FStroke), QRectF(toScreen({minX, minY}), toScreen({maxX, maxY})), false);
    if (!(width > 0.0 && height > 0.0 && width <= kMaxSpriteSide && height <= kMaxSpriteSide) || cut) {
        drawOutlineDirect(painter, shape.FData, mode, opacity);
        return;
    }

    const TPointF offset = FState->View.FOffset;
    TShapeSprite& sprite = FSprites[&shape];
    bool usable = sprite.Fingerprint == fp && !sprite.Image.isNull();
    QPointF shift;
    if (usable) {
        // Reused only when the view moved by whole device pixels since.
        const double dx = (double(offset.X) - sprite.Offset.X) * z;
        const double dy = (double(offset.Y) - sprite.Offset.Y) * z;
        usable = dx == std::round(dx) && dy == std::round(dy);
        shift = QPointF(dx, dy);
    }
    if (!usable) {
        // A mend draws a shape only where the damage is, which a picture of
        // the whole shape would not save.
        if (FSpriteBytes > kMaxSpriteBytes || FMendClip) {
            drawOutlineDirect(painter, shape.FData, mode, opacity);
            return;
        }
        FSpriteBytes -= sprite.Image.sizeInBytes();
        QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHints(painter.renderHints());
            // The same device coordinates as on the canvas, shifted by whole pixels.
            p.setTransform(QTransform(z, 0.0, 0.0, z, device.dx() - left, device.dy() - top));
            // At its opacity: copied over the canvas it then blends exactly as
            // the outline drawn straight onto it would.
            drawOutlineDirect(p, shape.FData, mode, opacity);
        }
        image.setDevicePixelRatio(z);
        sprite.Image = std::move(image);
        sprite.Fingerprint = fp;
        sprite.Offset = offset;
        sprite.Origin = QPointF(left, top);
        FSpriteBytes += sprite.Image.sizeInBytes();
        shift = QPointF();
    }
    sprite.LastFrame = FFrame;
    painter.setOpacity(1.0);
    painter.drawImage(device.inverted().map(sprite.Origin + shift), sprite.Image);
}

void TCanvasPainter::beginSpriteFrame(QPainter& painter) {
    ++FFrame;
    const TPointF scale = FState->View.FScale;
    const double z = painter.deviceTransform().m11();
    // While the zoom changes every picture would be drawn twice: draw directly.
    // Paper gets outlines, never pictures: a printer or PDF page keeps them sharp.
    FSpritesEnabled =
        !FState->IsPrinting && paintsOnPixels(painter) && scale.identicalTo(FSpriteScale) && z == FSpriteDeviceScale;
    if (!FSpritesEnabled) clearSprites();
    FSpriteScale = scale;
    FSpriteDeviceScale = z;
}

void TCanvasPainter::endSpriteFrame() {
    FSpritesEnabled = false;
    for (auto it = FSprites.begin(); it != FSprites.end();) {
        if (it->second.LastFrame != FFrame) {
            FSpriteBytes -= it->second.Image.sizeInBytes();
            it = FSprites.erase(it);
        } else {
            ++it;
        }
    }
}

void TCanvasPainter::clearSprites() {
    FSprites.clear();
    FSpriteBytes = 0;
}

// ---- The kept picture of the shapes -----------------------------------------------------------------

std::optional<quint64> TCanvasPainter::shapeLayerKey(const QPainter& painter) {
    const TCanvasPaintState& s = *FState;
    auto notKept = [this] {
        FKeptNow.clear();
        return std::nullopt;
    };
    // Paper and shapes under the mouse are drawn anew every time, as are
    // those whose painters read window settings (see below).
    if (s.IsPrinting || s.IsPrintPreviewing || s.ShapesFollowMouse || !paintsOnPixels(painter)) return notKept();
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || !(device.m11() > 0.0) || device.m11() != device.m22() ||
        device.dx() < 0.0 || device.dy() < 0.0 || device.dx() != std::floor(device.dx()) ||
        device.dy() != std::floor(device.dy()))
        return notKept();
    const double pixels = (device.dx() + double(s.CanvasWidth) * device.m11()) *
                          (device.dy() + double(s.CanvasHeight) * device.m11());
    if (!(s.CanvasWidth > 0.0f && s.CanvasHeight > 0.0f) || pixels > kMaxShapeLayerPixels) return notKept();

    auto bits = [](float f) { return floatBits(f); };
    auto point = [](TPointF p) { return (floatBits(p.X) << 32) | floatBits(p.Y); };
    quint64 h = mixHash(0, quint64(std::bit_cast<quint64>(device.m11())));
    h = mixHash(h, quint64(std::bit_cast<quint64>(device.dx())));
    h = mixHash(h, quint64(std::bit_cast<quint64>(device.dy())));
    h = mixHash(h, quint64(painter.renderHints().toInt()));
    h = mixHash(h, quint64(std::bit_cast<quint64>(painter.opacity())));
    h = mixHash(h, (bits(s.CanvasWidth) << 32) | bits(s.CanvasHeight));
    h = mixHash(h, point(s.View.FScale));
    h = mixHash(h, point(s.View.FOffset));
    for (TAlphaColor c : {s.WhiteBGColor, s.Colors.FHandleColor, s.Colors.FColor_Drawing, s.Colors.FColor_Centerline,
                          s.Colors.FMandalaSectionColor, s.Colors.FMandalaSectionColor2, s.Colors.FColor_StitchingHole,
                          s.StrokeDefs.SelectionColor})
        h = mixHash(h, c);
    h = mixHash(h, (bits(s.StrokeDefs.SelectionThickness) << 32) | bits(s.PrintLineFactor));
    const quint64 switches = quint64(s.BlackBackground) | quint64(s.ShowDimensionShapes) << 1 |
                             quint64(s.ShowPathDirec) << 2 | quint64(s.HideStrokeLines) << 3 |
                             quint64(s.ShowStitchPattern) << 4 | quint64(s.NoLayerHighlight) << 5 |
                             quint64(s.IgnoreLayer) << 6 | quint64(s.SelectNextStitchingHoleMode) << 7 |
                             quint64(s.PrintSelectedShapesOnly) << 8 | quint64(s.PrintStitchingHoleAsDot) << 9 |
                             quint64(s.PrintInColor) << 10 | quint64(s.LeatherFillShown) << 11;
    h = mixHash(h, switches);
    h = mixHash(h, quint64(std::uint32_t(s.ActiveLayer)));
    for (const auto& entry : *FPalette) {
        h = mixHash(h, entry->getColor());
        h = mixHash(h, quint64(entry->FDash) << 1 | quint64(entry->FIsVisible));
    }

    // Whether a shape is culled or hidden follows from what is hashed here:
    // the view and canvas size, the switches, the palette, the layers' being
    // shown, and each shape's own fields and outline.
    for (int layer : FDocument->Layers())
        h = mixHash(h, quint64(std::uint32_t(layer)) << 1 | quint64(FDocument->GetlayerVisible(layer)));

    FStateKeyNow = h;

    // Every shape as drawn: what it is, where, in which style and state.
    const TRectF visible = s.View.getVisibleRealRect(s.CanvasWidth, s.CanvasHeight);
    const TPointF topLeft = visible.topLeft();
    const TPointF bottomRight = visible.bottomRight();
    // The pass waits on memory (each shape and its outline are allocations
    // of their own): the shapes a few steps ahead are fetched meanwhile.
    const size_t count = FPaintOrder.size();
    // The entries of an earlier frame are reused as they are: every field
    // past the fingerprints is set where the picture is drawn or mended
    // before it is read.
    FKeptNow.resize(count);
    // The shapes are fingerprinted in ranges at once (each entry is its
    // shape's alone), and the fingerprints joined in paint order afterwards.
    // A shape whose look depends on more than its fields stops the keeping;
    // whether one is shown is told in paint order below.
    std::vector<char> readsMore(count, 0);
    // (Each fingerprint also goes into a compact list, which the join reads.)
    std::vector<quint64> hashes(count);
    forEachRangeInParallel(count, kMinItemsPerRange, [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k) {
            if (k + kFetchShapeAhead < to) {
                const char* ahead = reinterpret_cast<const char*>(FPaintOrder[k + kFetchShapeAhead]);
                for (size_t line = 0; line < sizeof(TKV_Path); line += 64) __builtin_prefetch(ahead + line);
            }
            if (k + kFetchOutlineAhead < to) {
                const char* outline =
                    reinterpret_cast<const char*>(FPaintOrder[k + kFetchOutlineAhead]->FData.points().data());
                __builtin_prefetch(outline);
                __builtin_prefetch(outline + 64);
            }
            TKV_Path* shape = FPaintOrder[k];
            const TKV_Path& p = *shape;
            TKeptShape& kept = FKeptNow[k];
            const TKeptShape* before = nullptr;
            for (size_t j : {k, k - 1, k + 1})  // an edit shifts the order by one at most, mostly
                if (j < FLayer.Shapes.size() && FLayer.Shapes[j].Shape == shape) {
                    before = &FLayer.Shapes[j];
                    break;
                }
            // A closed free path is filled after switches of the leather panel
            // (and with leather pictures that may still be loading); the window's
            // curve painter adds offset ticks at the distance of its offset box.
            auto readsMoreThanItsFields = [this](const TKeptShape& e) {
                return (Hooks.fillShapeWithLeather && e.FillableFreePath) || (Hooks.drawBezierShape && e.OffsetSupport);
            };
            // Unchanged since the picture was drawn (its count and the few
            // fields the count does not stand for): the fingerprint stands.
            // The box it hashed stands too: dropping it raises the count.
            if (before && before->ChangeCount == p.changeCount() && before->TempOnPath == p.FTemp_OnPath &&
                floatBits(before->ArrowLen) == floatBits(p.FArrowLen) &&
                point(before->TempVector) == point(p.FTemp_vector)) {
                if (&kept != before) {
                    kept.Shape = shape;
                    kept.Geometry = before->Geometry;
                    kept.Hash = before->Hash;
                    kept.OutlineStamp = before->OutlineStamp;
                    kept.OutlineHash = before->OutlineHash;
                    kept.ChangeCount = before->ChangeCount;
                    kept.TempOnPath = before->TempOnPath;
                    kept.TempVector = before->TempVector;
                    kept.ArrowLen = before->ArrowLen;
                    kept.FillableFreePath = before->FillableFreePath;
                    kept.OffsetSupport = before->OffsetSupport;
                }
                readsMore[k] = readsMoreThanItsFields(kept);
                hashes[k] = kept.Hash;
                continue;
            }
            kept.ChangeCount = p.changeCount();
            kept.TempOnPath = p.FTemp_OnPath;
            kept.TempVector = p.FTemp_vector;
            kept.ArrowLen = p.FArrowLen;
            kept.FillableFreePath = p.FShapeType == ShapeTypes::Other && p.fillPath();
            kept.OffsetSupport = p.FShowBezierOffsetSupport;
            readsMore[k] = readsMoreThanItsFields(kept);
            // Where it is: its parameters and outline, in two independent lanes
            // (the hash of one shape is not one long chain).
            quint64 a = mixHash(0x243F6A8885A308D3ull, point(p.FEndPt));
            quint64 b = mixHash(0x13198A2E03707344ull, point(p.FStartPt));
            b = mixHash(b, point(p.FCenter));
            a = mixHash(a, point(p.FBezierCp1));
            b = mixHash(b, point(p.FBezierCp2));
            a = mixHash(a, point(p.FTemp_vector));
            b = mixHash(b, point(TPointF(p.FWidth, p.FHeight)));
            a = mixHash(a, point(TPointF(p.FSweepAngle, p.FTextRadius)));
            // What culling reads (kept from the outline until it is reset; made
            // here when missing, as the culling itself would).
            const TRectF box = shape->getBoundary(false);
            b = mixHash(b, point(box.topLeft()));
            a = mixHash(a, point(box.bottomRight()));
            // The outline's points: hashed again only when they may have changed
            // since the picture was drawn (an outline keeps its content stamp
            // until it changes), so a frame costs the shapes an edit touched.
            kept.OutlineStamp = p.FData.contentStamp();
            if (before && before->OutlineStamp == kept.OutlineStamp) {
                kept.OutlineHash = before->OutlineHash;
            } else {
                const auto& pts = p.FData.points();
                quint64 oa = 0x452821E638D01377ull, ob = mixHash(0xBE5466CF34E90C6Cull, quint64(pts.size()));
                const size_t n = pts.size();
                size_t i = 0;
                for (; i + 1 < n; i += 2) {
                    oa = mixHash(oa, point(pts[i].Point) ^ quint64(pts[i].Kind) << 61);
                    ob = mixHash(ob, point(pts[i + 1].Point) ^ quint64(pts[i + 1].Kind) << 61);
                }
                if (i < n) oa = mixHash(oa, point(pts[i].Point) ^ quint64(pts[i].Kind) << 61);
                kept.OutlineHash = mixHash(oa, ob);
            }
            b = mixHash(b, kept.OutlineHash);
            const quint64 geometry = mixHash(a, b);
            // What it is and how it is drawn.
            const quint64 flags = quint64(p.FSelected) << 1 | quint64(p.FTemp_OnPath) << 2 |
                                  quint64(p.FShowArrowSt) << 3 | quint64(p.FShowArrowEd) << 4 |
                                  quint64(p.FIsDimensionLine) << 5 | quint64(p.FIsSymmetryTarget) << 6 |
                                  quint64(p.FTextFill) << 7 | quint64(p.FAlwaysShowStitchSimulator) << 8 |
                                  quint64(p.FCatalogGUID.isEmpty()) << 9 | quint64(p.FGroupID == 0) << 10 |
                                  quint64(p.FShowBezierOffsetSupport) << 11 |
                                  quint64(std::uint8_t(p.FDash)) << 16 | quint64(std::uint32_t(p.FLayerID)) << 32;
            quint64 style = mixHash(quint64(reinterpret_cast<quintptr>(shape)),
                                    quint64(std::uint32_t(p.FID)) << 32 | quint64(qHash(p.FShapeType)));
            style = mixHash(style, flags);
            style = mixHash(style, quint64(p.FColor) << 32 | quint64(std::uint32_t(p.FPalletIndex)));
            style = mixHash(style, (bits(p.FThickness) << 32) | bits(p.FArrowLen));
            kept.Shape = shape;
            kept.Geometry = geometry;
            kept.Hash = mixHash(geometry, style);
            hashes[k] = kept.Hash;
        }
    });
    for (size_t k = 0; k < count; ++k) {
        if (readsMore[k]) {
            TKV_Path* shape = FPaintOrder[k];
            if (shape->inRange(topLeft, bottomRight, true) && isShapeShown(*shape, lineStyleOf(*shape)))
                return notKept();
        }
        h = mixHash(h, hashes[k]);
    }
    return h;
}
