/*
 * Paints what lies over the drawing: crossing and warning markers, tool previews, cursor marks and
 * the stack of message banners. Most functions take model points, turn them into canvas pixels
 * with view.realToScreen and draw them at a fixed pixel size, so marks do not grow with the zoom.
 * TMarkerItems keeps the screen places of the intersection markers together with a grid index of
 * them; its update must have run for the current view and list before drawIntersectionMarkers uses
 * it or changesSince is asked. Round markers are copied from two static maps of small pictures
 * when the painter allows it and drawn as ellipses otherwise. Banners go in two steps:
 * collectBanners turns state into texts and colours, drawBanners stacks them.
 */
#include "canvas/uCanvasOverlays.h"

#include "canvas/uCanvasPainter.h"
#include "model/UKorvel_geometry.h"
#include "texts/uMultiLang.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>

namespace {

QColor qcolor(TAlphaColor c) { return QColor::fromRgba(c); }

QPointF q(TPointF p) { return {p.X, p.Y}; }

void setStroke(QPainter& painter, TAlphaColor color, float width, TStrokeDash dash) {
    painter.setPen(strokePen(color, width, dash));
}

// Without an outline the disc fills just the given rectangle. Afterwards the pen is off, the brush
// empty and the opacity 1, whatever they were before, so a caller that goes on to draw lines has
// to set its stroke again.
void fillCircle(QPainter& painter, const QRectF& r, TAlphaColor color, float opacity = 1.0f) {
    painter.setOpacity(opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(qcolor(color));
    painter.drawEllipse(r);
    painter.setBrush(Qt::NoBrush);
    painter.setOpacity(1.0);
}

// Only the pen and brush are set here; the opacity stays as the caller left it. The stroke is
// centred on the edge of r, so a ring of radius 12 and width 3 covers the radii 10.5 to 13.5.
void ring(QPainter& painter, const QRectF& r, TAlphaColor color, float width, TStrokeDash dash = TStrokeDash::Solid) {
    setStroke(painter, color, width, dash);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(r);
}

TAlphaColor lintColor(TLintKind kind) {
    switch (kind) {
    case lkGap: return 0xFFFFA500u;
    case lkAxis: return 0xFFFFFF00u;
    case lkOverlap: return 0xFF800080u;
    case lkTGap: return 0xFF00FFFFu;
    }
    return 0xFFFFA500u;
}

// Differs from lintColor for lkAxis and lkTGap, where darker shades stand in for yellow and cyan:
// drawBanners writes white text on this colour, which bright yellow or cyan would swallow.
TAlphaColor lintBannerColor(TLintKind kind) {
    switch (kind) {
    case lkGap: return 0xFFFFA500u;
    case lkAxis: return 0xFFB8860Bu;
    case lkOverlap: return 0xFF800080u;
    case lkTGap: return 0xFF008080u;
    }
    return 0xFFFFA500u;
}

// The layer is asked first, then the style. A null record counts as visible, and so does a record
// with a negative palette index or one for which no style is found, so missing information never
// hides a marker.
bool recordHidden(const TKV_Path* s, const TShapeList& document, const TPalletList& palette) {
    if (!s) return false;
    if (!document.GetlayerVisible(s->FLayerID)) return true;
    if (s->FPalletIndex >= 0) {
        const TDrawPallet* style = getPaletteOfShape(palette, *s);
        if (style && !style->FIsVisible) return true;
    }
    return false;
}

QString lengthText(double mm, const TLengthFormatSettings& settings) {
    return QString::fromStdString(formatLength(mm, settings, true, false));
}

// Replaces the pen the caller had set for its lines, so set the stroke again before drawing the
// next line. The opacity ends at 1 even when the text was drawn fainter.
void label(QPainter& painter, TRulerLabelCache& labels, TPointF at, const QString& text, bool centred,
           TAlphaColor color, float opacity = 1.0f) {
    painter.setPen(qcolor(color));
    drawLabelText(painter, labels, at, text, 20, centred, opacity, false);
    painter.setOpacity(1.0);
}

} // namespace

// The radius is in canvas pixels and is applied after the conversion, which keeps marks the same
// size at every zoom. A point that lands on (50, 20) with px = 3 gives the rectangle from (47,
// 17), 6 wide and 6 high.
QRectF overlayCircleRect(const TCanvasView& view, TPointF p, float px) {
    const TPointF s = view.realToScreen(p);
    return {s.X - px, s.Y - px, 2.0 * px, 2.0 * px};
}

namespace {

// The picture of a filled marker of `radius` device pixels whose centre lies
// quarterX / 4, quarterY / 4 pixels right of and below a pixel corner:
// thousands of markers of a large pattern are copies of a few of them.
const QImage& markerSprite(TAlphaColor color, double radius, int quarterX, int quarterY, double deviceScale) {
    using Key = std::tuple<TAlphaColor, double, double, int, int>;
    // Shared by all calls. The reference handed out lasts only until a later call empties the map,
    // so callers draw with it at once and do not keep it.
    static std::map<Key, QImage> sprites;
    const Key key{color, radius, deviceScale, quarterX, quarterY};
    auto found = sprites.find(key);
    if (found != sprites.end()) return found->second;
    // Each new zoom of the device or new radius adds keys, so the map is emptied once it holds 257
    // pictures. The clearing comes before the emplace, so the picture about to be returned
    // survives it.
    if (sprites.size() > 256) sprites.clear();
    return sprites.emplace(key, makeDotSprite(color, radius, quarterX, quarterY, deviceScale)).first->second;
}

} // namespace

// With a kept marker list the cost follows what is visible: positions come from the list and a
// record is looked at only when its marker is near. Without one, every intersection is converted
// and tested. Both ways draw through the same lambda in list order, so overlapping discs come out
// alike.
void drawIntersectionMarkers(QPainter& painter, const TCanvasView& view, const TIntersections& intersections,
                             const TShapeList& document, const TPalletList& palette, const TMarkerItems* markers) {
    constexpr float kRadiusPx = 3.0f;
    const QTransform device = painter.deviceTransform();
    // A copied picture matches a drawn disc only under antialiasing and a transform that moves and
    // scales equally in both directions. A rotated, mirrored or unevenly scaled painter takes the
    // ellipse path instead.
    const bool sprites = painter.testRenderHint(QPainter::Antialiasing) && device.type() <= QTransform::TxScale &&
                         device.m11() > 0.0 && device.m11() == device.m22() && painter.device();
    // Markers off the canvas cost nothing.
    QRectF visible = sprites ? device.inverted().mapRect(QRectF(QPointF(0, 0), QSizeF(painter.device()->width(),
                                                                                    painter.device()->height())))
                                   .adjusted(-kRadiusPx - 1, -kRadiusPx - 1, kRadiusPx + 1, kRadiusPx + 1)
                             : QRectF();
    // Nor do those outside the clip (a mended part of a kept picture).
    if (sprites && painter.hasClipping())
        visible &= painter.clipBoundingRect().adjusted(-kRadiusPx - 1, -kRadiusPx - 1, kRadiusPx + 1, kRadiusPx + 1);
    if (sprites) {
        // drawImage obeys the painter's opacity, and the sprite path does not go through
        // fillCircle, which would set it.
        painter.setOpacity(1.0);
    }
    auto draw = [&](const TIntersection* i) {
        const TPointF at = view.realToScreen(i->FPoint);
        // Where it is first (a multiply-add), then the shapes' styles.
        if (sprites && !visible.contains(QPointF(at.X, at.Y))) return;
        // One hidden record of the two is enough to drop the marker.
        if (recordHidden(i->FPath1, document, palette) || recordHidden(i->FPath2, document, palette)) return;
        const TAlphaColor color = i->FIsCrossing ? 0xFFFF0000u : 0xFF0000FFu;
        const QRectF r = overlayCircleRect(view, i->FPoint, kRadiusPx);
        if (!sprites) {
            fillCircle(painter, r, color);
            return;
        }
        // The same pixels drawEllipse gives, to a quarter pixel of position.
        const double z = device.m11();
        const QPointF c = device.map(r.center());
        // The centre is split into a whole pixel and a fraction in quarters. For c.x() = 100.6 the
        // whole part is 100 and 0.6 * 4 = 2.4 rounds to 2, so the disc is centred on 100.5. A
        // fraction of 0.9 rounds to 4, a full pixel, so the quarters run from 0 to 4 and not to 3.
        const double ix = std::floor(c.x()), iy = std::floor(c.y());
        const int qx = int(std::lround((c.x() - ix) * 4.0));
        const int qy = int(std::lround((c.y() - iy) * 4.0));
        const double radius = kRadiusPx * z;
        // Room for the disc plus a pixel of soft edge. It is also the distance from the picture's
        // corner to the centre's whole pixel, so it has to agree with the way makeDotSprite places
        // the disc.
        const double margin = std::ceil(radius) + 1.0;
        // The corner is a whole device pixel mapped back to painter coordinates. The picture then
        // lands pixel on pixel; a fractional corner would blur it by resampling.
        painter.drawImage(device.inverted().map(QPointF(ix - margin, iy - margin)),
                          markerSprite(color, radius, qx, qy, z));
    };
    // The kept markers lie side by side: a pass over them waits on no record.
    const bool kept = sprites && markers && markers->markers().size() == std::size_t(intersections.count());
    if (!kept) {
        for (const TIntersection* i : intersections) draw(i);
        return;
    }
    // Clipped to pieces (a mended trail): only the markers near them, in
    // list order as a whole pass draws them (overlapping discs).
    if (painter.hasClipping()) {
        std::vector<QRectF> pieces;
        // The clip region is in painter coordinates, like the marker positions. Pieces that miss
        // the visible area become empty rectangles, which markersNear skips.
        for (const QRect& r : painter.clipRegion()) pieces.push_back(QRectF(r) & visible);
        std::vector<int> near;
        // A marker farther than its disc and a pixel of rounding from every
        // piece leaves the clip's pixels as they are.
        if (markers->markersNear(pieces, kRadiusPx + 2.0 + 4.0 / device.m11(), near)) {
            for (int k : near) draw(intersections.items(k));
            return;
        }
    }
    const std::vector<TMarkerItems::TMarker>& all = markers->markers();
    // Also the way taken when markersNear gives up on too many cells; it adds nothing to its
    // result in that case, so no marker is drawn twice.
    for (std::size_t k = 0; k < all.size(); ++k)
        if (visible.contains(QPointF(all[k].X, all[k].Y))) draw(intersections.items(int(k)));
}

namespace {

// A cell of the marker index: its column and row, 32 bits each.
constexpr double kCellLimit = double(std::int64_t(1) << 30);

// Floor rather than truncation keeps the cells on both sides of zero apart: with a cell of 50, v =
// -1 gives -1 and v = 1 gives 0. Far coordinates are clamped and share the outermost cell, which
// costs time but loses no marker.
std::int64_t cellIndex(double v, double cell) {
    return std::int64_t(std::clamp(std::floor(v / cell), -kCellLimit, kCellLimit));
}

// The cast to 32 bits wraps negative numbers but keeps different cells different: column -1, row 2
// becomes 0xFFFFFFFF00000002. Keys therefore sort in unsigned order, which is enough for grouping
// equal ones.
std::uint64_t cellKey(std::int64_t cx, std::int64_t cy) {
    return std::uint64_t(std::uint32_t(cx)) << 32 | std::uint64_t(std::uint32_t(cy));
}

// Compares a marker with a bare serial for lower_bound, which relies on FItems being in rising
// serial order.
bool markerLess(const TMarkerItems::TMarker& m, std::uint64_t serial) { return m.Serial < serial; }

} // namespace

std::uint64_t TMarkerItems::cellOf(double x, double y) {
    return cellKey(cellIndex(x, kCellPx), cellIndex(y, kCellPx));
}

// A marker whose centre is no number is never drawn, nor indexed.
void TMarkerItems::index(const TMarker& m) {
    if (std::isfinite(m.X) && std::isfinite(m.Y)) FCells[cellOf(m.X, m.Y)].push_back(m);
}

// Needs the marker with the position it was indexed under, since that position selects the cell. A
// marker that is not in the index is ignored.
void TMarkerItems::unindex(const TMarker& m) {
    if (!std::isfinite(m.X) || !std::isfinite(m.Y)) return;
    const auto it = FCells.find(cellOf(m.X, m.Y));
    if (it == FCells.end()) return;
    std::vector<TMarker>& markers = it->second;
    const auto at =
        std::find_if(markers.begin(), markers.end(), [&](const TMarker& k) { return k.Serial == m.Serial; });
    // The last marker of the cell fills the gap, so removal moves only one element. The order
    // inside a cell is therefore arbitrary, and markersNear sorts what it finds.
    if (at != markers.end()) {
        *at = markers.back();
        markers.pop_back();
    }
    // Cells without markers are dropped, because markersNear takes the size of FCells as the
    // number of cells that hold markers.
    if (markers.empty()) FCells.erase(it);
}

// Brings the kept positions in line with the list. With the same view and list and a known history
// it takes out the removed serials and appends the new ones; otherwise it converts everything
// anew. On the way it notes the areas touched, for changesSince.
void TMarkerItems::update(const TCanvasView& view, const TIntersections& intersections) {
    std::vector<std::uint64_t> removed;
    // The kept positions are screen pixels, so a change of zoom or shift makes all of them stale
    // and forces the full rebuild.
    const bool sameView = view.FScale.identicalTo(FScale) && view.FOffset.identicalTo(FOffset);
    const bool sameList = FValid && sameView && FListIdentity == intersections.identity();
    const quint64 key = intersectionMarkersKey(intersections);
    // (Called more than once a frame: the change of the first call stays.)
    if (sameList && key == FKeyNow) return;
    const bool known = sameList && intersections.removedSince(FListRevision, removed);
    // The previous key moves back only after the early return above, so a repeated call without
    // changes cannot overwrite the step that changesSince describes.
    FKeyBefore = FKeyNow;
    FKeyNow = key;
    FChangeKnown = known;
    FChanged.clear();
    int from = 0;
    if (known) {
        if (!removed.empty()) {
            // Both the search below and the merging pass after it need the serials in rising
            // order.
            std::sort(removed.begin(), removed.end());
            // Those gone leave the index; the rest move up from the first gone.
            std::size_t first = FItems.size();
            for (const std::uint64_t serial : removed) {
                const auto at = std::lower_bound(FItems.begin(), FItems.end(), serial, markerLess);
                if (at == FItems.end() || at->Serial != serial) continue;  // came and went since
                first = std::min(first, std::size_t(at - FItems.begin()));
                // Has to happen while the marker is still in FItems, as its position finds the
                // cell and its extent tells where the old picture must be mended.
                unindex(*at);
                FChanged.push_back(extentOf(*at));
            }
            if (first < FItems.size()) {
                // Two rising sequences are walked side by side, so the removal is one pass. With
                // kept serials 1, 2, 4, 7, 9 and removed 4, 9 it starts at 4, drops it, moves on
                // to 9 while looking at 7, keeps 7 and drops 9. The position is captured by
                // reference so that copies of the predicate share it.
                auto gone = removed.begin();
                const auto end = std::remove_if(FItems.begin() + std::ptrdiff_t(first), FItems.end(),
                                                [&](const TMarker& m) {
                                                    while (gone != removed.end() && *gone < m.Serial) ++gone;
                                                    return gone != removed.end() && *gone == m.Serial;
                                                });
                FItems.erase(end, FItems.end());
            }
        }
        // Only entries newer than the highest serial seen so far are added: after serial 7 the
        // loop below starts at the first entry with 8 or more. This relies on new entries getting
        // higher serials than old ones.
        from = intersections.lowerBoundSerial(FLastSerial + 1);
    } else {
        // The history is unknown or the view moved, so list and index are emptied together and
        // refilled from entry 0. FChanged stays empty, and FChangeKnown being false tells
        // changesSince not to trust that.
        FItems.clear();
        FItems.reserve(std::size_t(intersections.count()));
        FCells.clear();
    }
    for (int i = from; i < intersections.count(); ++i) {
        const TPointF at = view.realToScreen(intersections.items(i)->FPoint);
        FItems.push_back({intersections.serialAt(i), at.X, at.Y});
        index(FItems.back());
        if (known) FChanged.push_back(extentOf(FItems.back()));
    }
    FValid = true;
    FListIdentity = intersections.identity();
    FListRevision = intersections.revision();
    // The maximum keeps the mark from falling back when the newest entries were removed: if 9 is
    // gone and 7 is now the last, it stays at 9.
    if (!intersections.isEmpty()) FLastSerial = std::max(FLastSerial, intersections.serialAt(intersections.count() - 1));
    FScale = view.FScale;
    FOffset = view.FOffset;
}

// Appends to out, in rising order, the list positions of the markers whose centre lies within
// margin of a rectangle; empty rectangles are skipped. False means the search would be too large;
// out is then untouched, and the caller has to go through all markers itself.
bool TMarkerItems::markersNear(const std::vector<QRectF>& rects, double margin, std::vector<int>& out) const {
    // Each cell with the rectangles that reach into it, so that a marker is
    // held against those only.
    constexpr std::size_t kMostLooks = std::size_t(1) << 20;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> reach;
    // The bounds start inside out, so the first rectangle that is not empty sets all four.
    std::int64_t left = std::numeric_limits<std::int64_t>::max(), top = left, right = -left, bottom = -left;
    for (std::size_t k = 0; k < rects.size(); ++k) {
        const QRectF& r = rects[k];
        if (r.isEmpty()) continue;
        const std::int64_t x0 = cellIndex(r.left() - margin, kCellPx), x1 = cellIndex(r.right() + margin, kCellPx);
        const std::int64_t y0 = cellIndex(r.top() - margin, kCellPx), y1 = cellIndex(r.bottom() + margin, kCellPx);
        // Checked before the cells are listed, and in double so that the product of two large
        // spans cannot overflow. A span of 2000 by 1000 cells already exceeds the limit of
        // 1048576.
        if (double(x1 - x0 + 1) * double(y1 - y0 + 1) + double(reach.size()) > double(kMostLooks)) return false;
        left = std::min(left, x0), right = std::max(right, x1), top = std::min(top, y0), bottom = std::max(bottom, y1);
        for (std::int64_t cx = x0; cx <= x1; ++cx)
            for (std::int64_t cy = y0; cy <= y1; ++cy) reach.emplace_back(cellKey(cx, cy), std::uint32_t(k));
    }
    // Brings the entries of one cell together, so each cell becomes a run whose second parts name
    // the rectangles to test.
    std::sort(reach.begin(), reach.end());
    auto near = [&](const TMarker& m, std::size_t from, std::size_t to) {
        const QPointF c(m.X, m.Y);
        for (std::size_t k = from; k < to; ++k)
            if (rects[reach[k].second].adjusted(-margin, -margin, margin, margin).contains(c)) return true;
        return false;
    };
    std::size_t cells = 0;
    // Counts the distinct cells, as a cell reached by several rectangles appears once for each.
    // The smaller of this count and the number of occupied cells decides which way is cheaper.
    for (std::size_t i = 0; i < reach.size(); ++i) cells += i == 0 || reach[i].first != reach[i - 1].first;
    if (cells <= FCells.size()) {
        // Fewer cells reached than hold markers: the markers of those cells.
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < reach.size();) {
            std::size_t j = i + 1;
            while (j < reach.size() && reach[j].first == reach[i].first) ++j;
            const auto it = FCells.find(reach[i].first);
            if (it != FCells.end())
                for (const TMarker& m : it->second) {
                    if (!near(m, i, j)) continue;
                    // The index holds copies of markers without their list position, because
                    // removals shift the positions. The serial leads back to it.
                    const auto at = std::lower_bound(FItems.begin(), FItems.end(), m.Serial, markerLess);
                    if (at != FItems.end() && at->Serial == m.Serial) found.push_back(std::size_t(at - FItems.begin()));
                }
            i = j;
        }
        // In list order, as a whole pass meets them (each lies in one cell).
        std::sort(found.begin(), found.end());
        for (const std::size_t k : found) out.push_back(int(k));
        return true;
    }
    // Damage all over: one pass over the markers in list order, a map of
    // the cells reached telling at once those far from every rectangle.
    if (reach.empty()) return true;
    // The map covers the box around all reached cells, row by row. Two small rectangles far apart
    // can still span a huge box, hence the second check against the limit.
    const std::int64_t columns = right - left + 1, rows = bottom - top + 1;
    if (double(columns) * double(rows) > double(kMostLooks)) return false;
    std::vector<char> reached(std::size_t(columns * rows), 0);
    for (std::int64_t cx = left; cx <= right; ++cx)
        for (std::int64_t cy = top; cy <= bottom; ++cy) {
            const std::uint64_t key = cellKey(cx, cy);
            const auto it = std::lower_bound(reach.begin(), reach.end(), key,
                                             [](const auto& e, std::uint64_t k) { return e.first < k; });
            // With left = 10, top = 5 and 4 columns, the cell (12, 6) is entry (6 - 5) * 4 + (12 -
            // 10) = 6. The lookup in the marker pass below must use the same formula.
            reached[std::size_t((cy - top) * columns + (cx - left))] = it != reach.end() && it->first == key;
        }
    for (std::size_t k = 0; k < FItems.size(); ++k) {
        const TMarker& m = FItems[k];
        if (!std::isfinite(m.X) || !std::isfinite(m.Y)) continue;
        const std::int64_t cx = cellIndex(m.X, kCellPx), cy = cellIndex(m.Y, kCellPx);
        // The bounds are tested first, since a cell outside the box would index beyond the map.
        if (cx < left || cx > right || cy < top || cy > bottom ||
            !reached[std::size_t((cy - top) * columns + (cx - left))])
            continue;
        const std::uint64_t key = cellKey(cx, cy);
        const auto from = std::lower_bound(reach.begin(), reach.end(), key,
                                           [](const auto& e, std::uint64_t v) { return e.first < v; });
        auto to = from;
        while (to != reach.end() && to->first == key) ++to;
        if (near(m, std::size_t(from - reach.begin()), std::size_t(to - reach.begin()))) out.push_back(int(k));
    }
    return true;
}

// Tells the holder of a picture drawn under the key kept what to repaint. An equal key needs
// nothing; the key just before the current one yields the extents of the last step. Anything
// older, or a step that was a full rebuild, gives false, and the whole picture has to be drawn
// again.
bool TMarkerItems::changesSince(quint64 kept, std::vector<QRectF>& extents) const {
    if (kept == FKeyNow) return true;
    if (!FChangeKnown || kept != FKeyBefore) return false;
    extents.insert(extents.end(), FChanged.begin(), FChanged.end());
    return true;
}

// Folds count, identity and revision of the list into one number; unsigned overflow is intended
// and wraps. The view is not part of it, so whoever compares keys has to compare the view
// separately.
quint64 intersectionMarkersKey(const TIntersections& intersections) {
    auto mix = [](quint64 h, quint64 v) { return h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2)); };
    return mix(mix(quint64(intersections.count()), intersections.identity()), intersections.revision());
}

namespace {

// The picture of a ring of `radius` device pixels and `width` wide whose
// centre lies quarterX / 4, quarterY / 4 pixels right of and below a pixel
// corner: the warning markers of a dense drawing are copies of a few.
const QImage& ringSprite(TAlphaColor color, double radius, double width, int quarterX, int quarterY,
                         double deviceScale) {
    using Key = std::tuple<TAlphaColor, double, double, double, int, int>;
    static std::map<Key, QImage> sprites;
    const Key key{color, radius, width, deviceScale, quarterX, quarterY};
    auto found = sprites.find(key);
    if (found != sprites.end()) return found->second;
    if (sprites.size() > 256) sprites.clear();
    // Half the stroke lies outside the radius, so adding the full width leaves spare room. Radius
    // 12 and width 3 give a margin of 16 and a size of 34; a centre at most at 17 puts the outer
    // edge at 30.5.
    const double margin = std::ceil(radius + width) + 1.0;
    const int size = int(2.0 * margin) + 2;
    QImage sprite(size, size, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    {
        // Painted in plain device pixels, before the pixel ratio is set. The inner block ends the
        // painter before the picture is changed and moved into the map.
        QPainter p(&sprite);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(strokePen(color, float(width), TStrokeDash::Solid));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(margin + quarterX / 4.0, margin + quarterY / 4.0), radius, radius);
    }
    // The ratio makes the picture count as size / deviceScale painter units, so the painter's own
    // scale brings it back to one picture pixel per device pixel.
    sprite.setDevicePixelRatio(deviceScale);
    return sprites.emplace(key, std::move(sprite)).first->second;
}

} // namespace

void drawLintMarkers(QPainter& painter, const TCanvasView& view, const std::vector<TLintWarning>& warnings,
                     float animPhase) {
    // Makes the rings blink: they show while the whole part of the phase is even. A phase of 2.7
    // draws them, 3.1 does not.
    if (int(std::floor(animPhase)) % 2 != 0) return;
    constexpr float kRadiusPx = 12.0f, kWidthPx = 3.0f;
    const QTransform device = painter.deviceTransform();
    const bool sprites = painter.testRenderHint(QPainter::Antialiasing) && device.type() <= QTransform::TxScale &&
                         device.m11() > 0.0 && device.m11() == device.m22() && painter.device() &&
                         painter.opacity() == 1.0 && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    if (!sprites) {
        for (const TLintWarning& w : warnings)
            ring(painter, overlayCircleRect(view, w.Point, kRadiusPx), lintColor(w.Kind), kWidthPx);
        return;
    }
    // Rings off the canvas cost nothing; the others are copies of a few pictures.
    const double reach = kRadiusPx + kWidthPx + 1.0;
    QRectF visible = device.inverted()
                         .mapRect(QRectF(QPointF(0, 0), QSizeF(painter.device()->width(), painter.device()->height())))
                         .adjusted(-reach, -reach, reach, reach);
    // When only part of the canvas is repainted, rings that merely touch that part are still
    // drawn, because the clip is widened by the reach of a ring.
    if (painter.hasClipping()) visible &= painter.clipBoundingRect().adjusted(-reach, -reach, reach, reach);
    const double z = device.m11();
    for (const TLintWarning& w : warnings) {
        const TPointF at = view.realToScreen(w.Point);
        if (!visible.contains(QPointF(at.X, at.Y))) continue;
        const QPointF c = device.map(QPointF(at.X, at.Y));
        const double ix = std::floor(c.x()), iy = std::floor(c.y());
        const int qx = int(std::lround((c.x() - ix) * 4.0));
        const int qy = int(std::lround((c.y() - iy) * 4.0));
        // Must be the same sum as in ringSprite, or the rings would sit beside their points. At z
        // = 1.5 both give ceil(18 + 4.5) + 1 = 24.
        const double margin = std::ceil(kRadiusPx * z + kWidthPx * z) + 1.0;
        painter.drawImage(device.inverted().map(QPointF(ix - margin, iy - margin)),
                          ringSprite(lintColor(w.Kind), kRadiusPx * z, kWidthPx * z, qx, qy, z));
    }
}

void drawOffsetPreview(QPainter& painter, const TCanvasView& view, const std::vector<TOffsetToolItem>& items,
                       float thickness) {
    painter.setBrush(Qt::NoBrush);
    painter.setOpacity(1.0);
    for (const TOffsetToolItem& item : items) {
        if (!item.Shape) continue;
        // A copy, because pathDataToScreen converts in place and the shape has to keep its model
        // coordinates.
        TPathData outline = item.Shape->FData;
        view.pathDataToScreen(outline, view.FOffset);
        setStroke(painter, item.StrokeColor, thickness, TStrokeDash::Solid);
        painter.drawPath(outline.toQPainterPath());
        if (!item.ShowHandles) continue;
        const TKV_Path& s = *item.Shape;
        const TPointF a = view.realToScreen(s.FStartPt);
        const TPointF h1 = view.realToScreen(s.FBezierCp1);
        const TPointF h2 = view.realToScreen(s.FBezierCp2);
        const TPointF b = view.realToScreen(s.FEndPt);
        // The outline's colour differs per item, so the handle stroke is set after it and the next
        // item sets its own again. Each handle is a 4 px square centred on its control point,
        // joined to the nearer end of the curve.
        setStroke(painter, kOffsetHandleColor, thickness, TStrokeDash::Solid);
        painter.drawLine(q(a), q(h1));
        painter.drawLine(q(b), q(h2));
        for (TPointF h : {h1, h2}) painter.drawRect(QRectF(h.X - 2.0, h.Y - 2.0, 4.0, 4.0));
    }
}

void drawNotchPreview(QPainter& painter, const TCanvasView& view, const TNotchPreview& preview) {
    painter.setOpacity(1.0);
    for (const TNotchPreviewLine& line : preview.Lines) {
        setStroke(painter, line.Color, 1.0f, TStrokeDash::Solid);
        painter.drawLine(q(view.realToScreen(line.From)), q(view.realToScreen(line.To)));
    }
}

// The ring is 2 px wide at radius 4 and so covers radii 3 to 5, starting just where the blue disc
// ends.
void drawSnapTargets(QPainter& painter, const TCanvasView& view, const std::vector<TPointF>& points) {
    for (TPointF p : points) {
        fillCircle(painter, overlayCircleRect(view, p, 3.0f), 0xFF0000FFu);
        ring(painter, overlayCircleRect(view, p, 4.0f), 0xFFFF0000u, 2.0f);
    }
}

void drawStickyMarker(QPainter& painter, const TCanvasView& view, TPointF point, TAlphaColor color) {
    fillCircle(painter, overlayCircleRect(view, point, 4.0f), color, 0.8f);
}

void drawClickedPoints(QPainter& painter, const TCanvasView& view, const std::vector<TPointF>& points) {
    for (TPointF p : points) ring(painter, overlayCircleRect(view, p, 1.0f), 0xFFFFFF00u, 1.0f);
}

// Draws the parts that the preview holds, mostly independent of the tool. Lengths are computed
// from model coordinates and only the places of shapes and labels from screen pixels, so the
// figures do not depend on the zoom.
void drawToolPreview(QPainter& painter, TRulerLabelCache& labels, const TCanvasView& view, TDrawingTool tool,
                     const TToolPreview& pv, const TToolPreviewLook& look) {
    if (!pv.Shown) return;
    const float width = 1.5f * look.Thickness;
    setStroke(painter, look.DrawingColor, width, TStrokeDash::Dot);
    painter.setBrush(Qt::NoBrush);
    auto drawTemp = [&](const TKV_Path& shape) {
        TPathData outline = shape.FData;
        view.pathDataToScreen(outline, view.FOffset);
        painter.drawPath(outline.toQPainterPath());
    };
    if (pv.AngleArc) drawTemp(*pv.AngleArc);
    if (tool == TDrawingTool::Arc) {
        // While the chord is still open the arcs have the drawing colour; once it is fixed they
        // change to the centreline colour.
        setStroke(painter, pv.ArcChordFixed ? look.CenterlineColor : look.DrawingColor, width, TStrokeDash::Dot);
        for (const auto& a : pv.Arcs) drawTemp(*a);
    }
    if (pv.HasRect) {
        const TPointF R0 = view.realToScreen(pv.RectFrom);
        const TPointF M = view.realToScreen(pv.RectTo);
        // The two corners may come in any order, as the mouse can move either way from the first
        // one; normalized makes width and height positive.
        painter.drawRect(QRectF(q(M), q(R0)).normalized());
        const float w = std::fabs(pv.RectTo.X - pv.RectFrom.X);
        const float h = std::fabs(pv.RectTo.Y - pv.RectFrom.Y);
        const QString wt = lengthText(w, look.LengthFormat);
        const QString ht = lengthText(h, look.LengthFormat);
        const float midX = (R0.X + M.X) / 2.0f, midY = (R0.Y + M.Y) / 2.0f;
        // The width is written at the top and bottom edge, the height at the left and right one.
        // The minimum and maximum find these edges whichever way the rectangle was drawn.
        label(painter, labels, {midX, std::min(R0.Y, M.Y)}, wt, true, look.LabelColor);
        label(painter, labels, {midX, std::max(R0.Y, M.Y)}, wt, true, look.LabelColor);
        label(painter, labels, {std::min(R0.X, M.X), midY}, ht, false, look.LabelColor);
        label(painter, labels, {std::max(R0.X, M.X), midY}, ht, false, look.LabelColor);
    }
    if (tool == TDrawingTool::Arc && pv.HasArcLabel) {
        const TPointF mid = view.realToScreen(pv.ArcChordMiddle);
        label(painter, labels, mid, look.DistanceText + lengthText(pv.ArcChord, look.LengthFormat), true,
              look.LabelColor, 0.8f);
        label(painter, labels, mid - TPointF(0.0f, 30.0f),
              QStringLiteral("R = ") + lengthText(pv.ArcRadius, look.LengthFormat), true, look.LabelColor, 0.8f);
    }
    if (pv.HasEllipse) {
        const TPointF R0 = view.realToScreen(pv.EllipseCentre);
        const TPointF C = view.realToScreen(pv.EllipseCorner);
        // The corner is mirrored through the centre to get the opposite one: with the centre at x
        // = 100 and the corner at 130 the box runs from 70 to 130. For the same reason the width
        // and height below are doubled.
        painter.drawEllipse(QRectF(q(R0 - (C - R0)), q(C)).normalized());
        const float w = 2.0f * std::fabs(pv.EllipseCorner.X - pv.EllipseCentre.X);
        const float h = 2.0f * std::fabs(pv.EllipseCorner.Y - pv.EllipseCentre.Y);
        label(painter, labels, R0 - TPointF(0.0f, 30.0f), look.WidthText + lengthText(w, look.LengthFormat), true,
              look.LabelColor);
        label(painter, labels, R0, look.HeightText + lengthText(h, look.LengthFormat), true, look.LabelColor);
        fillCircle(painter, QRectF(R0.X - 3.0, R0.Y - 3.0, 6.0, 6.0), look.LabelColor);
    }
    // Line and Bezier: from the mouse back through the clicked points; the
    // segment at the mouse in the drawing colour, the earlier ones in the label colour.
    for (size_t i = 0; i + 1 < pv.Polyline.size(); ++i) {
        const TPointF P = pv.Polyline[i];
        const TPointF Q = pv.Polyline[i + 1];
        painter.drawLine(q(view.realToScreen(P)), q(view.realToScreen(Q)));
        label(painter, labels, view.realToScreen(P) + TPointF(20.0f, 0.0f),
              lengthText(calcDistance(P, Q), look.LengthFormat), false, look.LabelColor);
        // Set after the label, which has put its own pen in place, so that the next segment is
        // dotted again.
        setStroke(painter, look.LabelColor, width, TStrokeDash::Dot);
    }
}

// Unlike most functions here it takes canvas pixels, not model points, and does no conversion. The
// corners may be given in any order.
void drawRubberBand(QPainter& painter, TPointF first, TPointF last, TAlphaColor color) {
    painter.setOpacity(0.9);
    setStroke(painter, color, 1.5f, TStrokeDash::Dot);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(q(first), q(last)).normalized());
    painter.setOpacity(1.0);
}

void drawTextInsertionCross(QPainter& painter, const TCanvasView& view, TPointF point, TAlphaColor color,
                            float thickness) {
    const TPointF P = view.realToScreen(point);
    setStroke(painter, color, thickness, TStrokeDash::Dot);
    painter.drawLine(q(P - TPointF(10, 10)), q(P + TPointF(10, 10)));
    // The second diagonal: subtracting (10, -10) starts it 10 px left of and below the point, and
    // adding it ends 10 px right and above.
    painter.drawLine(q(P - TPointF(10, -10)), q(P + TPointF(10, -10)));
}

void drawSymmetryHint(QPainter& painter, const QString& text, TAlphaColor color, float canvasWidth) {
    QFont f = painter.font();
    f.setPixelSize(16);
    painter.setFont(f);
    const QFontMetricsF fm(f);
    painter.setPen(qcolor(color));
    painter.drawText(QRectF(5.0, 5.0, canvasWidth - 5.0, fm.height()), Qt::AlignLeft | Qt::AlignTop, text);
}

void drawCursorRing(QPainter& painter, const TCanvasView& view, TPointF point) {
    ring(painter, overlayCircleRect(view, point, 10.0f), 0xFF0000FFu, 3.0f);
}

void drawControlPointHighlights(QPainter& painter, const TCanvasView& view, const std::vector<TPointF>& points,
                                TPointF cursor, bool blackBackground) {
    for (TPointF p : points) {
        // The point matched to the cursor stands out from the green ones, in yellow on a black
        // background and in orange on a light one, where yellow would hardly show.
        const TAlphaColor c = isSamePoint(p, cursor, 0.0f) ? (blackBackground ? 0xFFFFFF00u : 0xFFFFA500u)
                                                           : 0xFF008000u;
        ring(painter, overlayCircleRect(view, p, 7.0f), c, 2.0f);
    }
}

// ---- Banners ----------------------------------------------------------------------------------

std::vector<TOverlayBanner> collectBanners(const TBannerState& st, const TMultiLang* texts, const QString& langID) {
    auto text = [&](const char* key) {
        const QString k = QString::fromLatin1(key);
        return texts ? texts->getTranslation(langID, k) : k;
    };
    std::vector<TOverlayBanner> b;
    auto add = [&b](const QString& t, TAlphaColor c) { b.push_back({t, c, false}); };
    // The only banner with First set, which drawBanners spaces a little differently; the others go
    // through add, which leaves it false.
    if (st.SelectNextStitchingHoleMode) b.push_back({text("selectNextStitchingHoleMode"), 0xFFFF0000u, true});
    if (st.SelectedPaletteInvisible) add(text("palletIsNotVisible"), 0xFFFF0000u);
    if (st.HideStrokeLines) add(text("hideStrokeLinesWarning"), 0xFFA349A4u);
    if (st.DblClickLineTypeChangeWarning) add(text("DblClickLineTypeChangeDisabled"), 0xFFFF0000u);
    if (st.SplitNotSelectedWarning) add(text("splitSelectFirst"), 0xFFFF0000u);
    if (!st.BusyMessage.isEmpty()) add(st.BusyMessage, 0xFFFF0000u);
    if (st.LintShown && st.LintCount > 0)
        add(text("lintWarningBanner") + QStringLiteral(" [") + QString::number(st.LintCount) + QStringLiteral("]"),
            0xFFFF0000u);
    if (st.DuplicatesRemovedOnLoad > 0)
        add(duplicatesDeletedMessage(st.DuplicatesRemovedOnLoad, texts, langID), 0xFF4682B4u);
    // The hint needs a hovered warning as well as shown warnings and a count above 0, so a hover
    // left over from before cannot bring it up alone.
    if (st.LintShown && st.LintCount > 0 && st.LintHovered) {
        const QString hint = texts ? lintHintText(st.HoveredKind, *texts, langID) : lintKindName(st.HoveredKind);
        add(hint + QStringLiteral("  ") + st.HoveredInfo, lintBannerColor(st.HoveredKind));
    }
    if (st.ActiveLayerHidden) add(text("LayerIsNotVisible"), 0xFFFF0000u);
    if (st.IgnoreLayer)
        add(text("LayerIgnored") + QStringLiteral("(") + text("Cancel_LayerIgnored_mac") + QStringLiteral(")"),
            0xFFFF0000u);
    if (st.TangentGuide) add(text("TangentOperationGuide"), 0xFFFF0000u);
    if (st.TangentMode && !st.GeomMessage.isEmpty()) add(st.GeomMessage, 0xFFFF0000u);
    if (st.LayerMoveMode) add(text("LayerMoveModeOn"), 0xFFFFA500u);
    if (st.IndependentLayer)
        add(QStringLiteral("** ") + text("IndependentLayer") + QStringLiteral(" **"), 0xFF008000u);
    return b;
}

// Stacks the banners from the top left corner and returns the height used, including the gap after
// the last one; an empty list gives 0. The painter keeps the 15 px font and the white pen.
float drawBanners(QPainter& painter, const std::vector<TOverlayBanner>& banners) {
    QFont f = painter.font();
    f.setPixelSize(15);
    painter.setFont(f);
    const QFontMetricsF fm(f);
    double y = 0.0;
    painter.setOpacity(1.0);
    for (const TOverlayBanner& b : banners) {
        const double w = fm.horizontalAdvance(b.Text);
        const double h = fm.height();
        painter.fillRect(QRectF(0.0, y, w + 4.0, h + 4.0), qcolor(b.Color));
        painter.setPen(QColor(Qt::white));
        const QRectF textRect = b.First ? QRectF(2.0, y + 2.0, w, h) : QRectF(2.0, y, w, h + 2.0);
        painter.drawText(textRect, Qt::AlignCenter | Qt::TextDontClip, b.Text);
        // Each background is h + 4 high, so a gap of 1 px follows the first kind and 2 px the
        // others. With h = 18 the next banner starts 23 or 24 px further down.
        y += b.First ? h + 5.0 : h + 6.0;
    }
    return float(y);
}

namespace {

// A text of the table, or the English word when there is no table.
QString tableText(const TMultiLang* ml, const QString& lang, const char* key, const char* english) {
    if (ml) {
        const QString t = ml->getTranslation(lang, QString::fromLatin1(key));
        // An empty translation counts as missing and falls through to the English text, as does a
        // null table.
        if (!t.isEmpty()) return t;
    }
    return QString::fromUtf8(english);
}

} // namespace

// The number follows the text after a space, so without a table a count of 3 reads "Number of
// deleted duplicates: 3". A count of 0 is written as well; collectBanners leaves it out before
// calling.
QString duplicatesDeletedMessage(int aCount, const TMultiLang* aMultiLang, const QString& aLangID) {
    return tableText(aMultiLang, aLangID, "duplicates_deleted", "Number of deleted duplicates:") +
           QStringLiteral(" ") + QString::number(aCount);
}
