// The leather simulator's commands on shapes (see the header).
#include "catalog/uLeatherSimulator.h"

#include "geometry/UPathConnection.h"
#include "geometry/uTrimToClose.h"
#include "model/UKorvel_geometry.h"
#include "platform/NumberText.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

namespace {

// Carries out the leather commands on shapes and prepares what the leather panel and editor show
// or store. Giving a leather first tries the closed free paths of the selection; failing those, it
// gathers closed loops, trims copies of open outlines until they close, and has
// createRegionFromShapes turn all of it into one new path. That function also serves the command
// that makes a path of each loop, and may hand its path to a mandala callback instead of the
// document. Shape fields are changed through setField. The remaining functions turn, scale and
// crop pictures, build panel texts and take over editor values.
bool contains(const std::vector<TKV_Path*>& list, const TKV_Path* shape) {
    return std::find(list.begin(), list.end(), shape) != list.end();
}

// The types whose loops can bound a region. Free paths are left out: applyLeatherToShapes deals
// with them in its first step.
bool isOutlineType(const TKV_Path& s) {
    const QString& t = s.FShapeType;
    return t == ShapeTypes::Line || t == ShapeTypes::Bezier || t == ShapeTypes::Arc || t == ShapeTypes::Ellipse;
}

// Ellipses are missing because loopOf gives each of them a loop, so they do not end up among the
// open outlines.
bool isTrimmableType(const TKV_Path& s) {
    const QString& t = s.FShapeType;
    return t == ShapeTypes::Line || t == ShapeTypes::Arc || t == ShapeTypes::Bezier;
}

// The closed loop through a shape. An ellipse is closed by itself: the loop
// search follows line, arc and curve ends only, so an ellipse that is not
// part of a loop is its own.
std::vector<TKV_Path*> loopOf(const TShapeList& document, TKV_Path* shape) {
    std::vector<TKV_Path*> loop = getClosedLoopOfShape(document, shape);
    if (shape->FShapeType == ShapeTypes::Ellipse && !contains(loop, shape)) loop.push_back(shape);
    return loop;
}

// A figure that comes back within 0.2 of its start is closed, as the chains
// of several pieces are: a lone ellipse's flattened outline, or a single
// piece that returns to where it began, would otherwise stay open.
void closeReturningFigures(TPathData& path) {
    // The result is built apart and replaces the path only at the end, so the early return for a
    // truncated curve leaves the caller's data untouched.
    TPathData closed;
    bool figureOpen = false;
    TPointF figureStart;
    auto finishFigure = [&] {
        // figureOpen is set by a line or curve, so a lone MoveTo is not closed and a closed figure
        // is not closed twice. An end at (0.1, 0.1) from its start is 0.14 away and closes; one at
        // (0.2, 0.1) is 0.22 away and stays open.
        if (figureOpen && calcDistance(closed.lastPoint(), figureStart) < 0.2f) closed.closePath();
        figureOpen = false;
    };
    const std::vector<TPathPoint>& pts = path.points();
    for (size_t i = 0; i < pts.size(); ++i) {
        switch (pts[i].Kind) {
        case TPathPointKind::MoveTo:
            finishFigure();
            closed.moveTo(pts[i].Point);
            figureStart = pts[i].Point;
            break;
        case TPathPointKind::LineTo:
            closed.lineTo(pts[i].Point);
            figureOpen = true;
            break;
        case TPathPointKind::CurveTo:
            if (i + 2 >= pts.size()) return;  // a truncated curve: leave the path as it was
            closed.curveTo(pts[i].Point, pts[i + 1].Point, pts[i + 2].Point);
            // A curve takes three points; with the loop's own step, the index moves past all of
            // them.
            i += 2;
            figureOpen = true;
            break;
        case TPathPointKind::Close:
            closed.closePath();
            figureOpen = false;
            break;
        }
    }
    // The last figure has no MoveTo after it to finish it.
    finishFigure();
    path = std::move(closed);
}

} // namespace

// Gives the new path, owned by the document and selected, or null when nothing was added to the
// document. Null does not always mean that nothing happened: with a mandala callback it is the
// normal result, and aReplicated tells whether copies were added.
TKV_Path* createRegionFromShapes(TShapeList& aDocument, const std::vector<TKV_Path*>& aShapes,
                                 const TLeatherRegionContext& aContext, bool* aReplicated) {
    if (aReplicated) *aReplicated = false;
    if (aShapes.empty()) return nullptr;
    // convertShapesToPath reorders (and may turn) the shapes it writes; the
    // caller's list stays as it was.
    std::vector<TKV_Path*> shapes = aShapes;
    std::unique_ptr<TKV_Path> path = convertShapesToPath(shapes, aDocument, aContext.Style);
    if (!path) return nullptr;
    closeReturningFigures(path->FData);
    // Closing has just replaced the path's data, so the boundary is reset and worked out after
    // that step, not before it.
    path->resetBoundary();
    path->getBoundary(true);
    if (aContext.ReplicateForMandala) {
        // The path still belongs to this function and is destroyed on return, so the callback must
        // not keep a reference to it.
        const bool added = aContext.ReplicateForMandala(*path);
        if (aReplicated) *aReplicated = added;
        return nullptr;
    }
    // Taken before the move, which leaves the unique_ptr empty.
    TKV_Path* made = path.get();
    aDocument.add(std::move(path), aContext.ActiveLayer);
    made->SetSelected(true);
    return made;
}

TLeatherApplyResult applyLeatherToShapes(TShapeList& aDocument, const std::vector<TKV_Path*>& aSelection,
                                         const TGUID& aLeatherGUID, const TLeatherRegionContext& aContext) {
    TLeatherApplyResult result;

    // 1. Closed free paths take the leather.
    for (TKV_Path* s : aSelection) {
        // A path that already has this leather keeps its rotation and scale and does not count as
        // a change. If the selection holds nothing else, the command ends without a change and
        // without a message.
        if (s->FShapeType != ShapeTypes::Other || !s->fillPath() || s->FCatalogGUID == aLeatherGUID) continue;
        s->setField(s->FCatalogGUID, aLeatherGUID);
        s->setField(s->FCatalogRotation, 0.0f);
        s->setField(s->FCatalogScale, TPointF(1.0f, 1.0f));
        result.Changed = true;
    }
    // In a mixed selection the free paths win: as soon as one has taken the leather, the outlines
    // are left alone.
    if (result.Changed) return result;

    // 2. Otherwise one closed free path of the selected outlines.
    std::vector<TKV_Path*> processed;
    // Outlines without a loop in the document, each once, waiting for the trimming step.
    std::vector<TKV_Path*> openShapes;
    std::vector<TKV_Path*> region;
    bool openSeen = false;
    for (TKV_Path* s : aSelection) {
        if (!isOutlineType(*s) || contains(processed, s)) continue;
        // The search covers the document, so a loop can bring in shapes that are not selected.
        const std::vector<TKV_Path*> loop = loopOf(aDocument, s);
        if (loop.empty()) {
            if (!contains(openShapes, s)) openShapes.push_back(s);
            openSeen = true;
            continue;
        }
        for (TKV_Path* member : loop) {
            // Loops can share members; each shape enters the region once.
            if (contains(processed, member)) continue;
            processed.push_back(member);
            if (!contains(region, member)) region.push_back(member);
        }
    }

    // Open outlines: copies of them are trimmed, bridged and closed among
    // themselves; the copies stay out of the document and go at the end.
    std::vector<std::unique_ptr<TKV_Path>> copies;
    // Both owners live at function level because region keeps raw pointers to the copies until the
    // members are deselected near the end; inside the block below they would be destroyed too
    // early.
    std::vector<std::unique_ptr<TKV_Path>> closingLines;
    if (!openShapes.empty()) {
        std::vector<TKV_Path*> list;
        for (TKV_Path* s : openShapes) {
            if (!isTrimmableType(*s)) continue;
            std::unique_ptr<TKV_Path> copy = s->createCopy();
            // The copy gets its own ID, no mandala and no selection, so that it is not taken for
            // the outline it came from while it is trimmed.
            copy->updateId(aDocument.getNextID());
            copy->setField(copy->FMandalaID, 0);
            copy->SetSelected(false);
            // The raw pointer is stored first, as the next line empties the unique_ptr.
            list.push_back(copy.get());
            copies.push_back(std::move(copy));
        }
        if (!list.empty()) {
            closeOutlineByTrimming(list, aDocument, closingLines);
            std::vector<TKV_Path*> handled;
            for (TKV_Path* copy : list) {
                if (contains(handled, copy)) continue;
                // Only the list is searched here, so the copies close among themselves and not
                // with the document's shapes.
                const std::vector<TKV_Path*> loop = getClosedLoopInList(list, copy);
                if (loop.empty()) {
                    // An outline that still has no loop is dropped; the others can form the region
                    // without it.
                    handled.push_back(copy);
                    continue;
                }
                for (TKV_Path* member : loop) {
                    if (contains(handled, member)) continue;
                    handled.push_back(member);
                    region.push_back(member);
                }
            }
        }
    }

    // Loops found in the document and loops made of copies go together into a single path.
    if (!region.empty()) {
        bool replicated = false;
        TKV_Path* path = createRegionFromShapes(aDocument, region, aContext, &replicated);
        if (path) {
            path->setField(path->FCatalogGUID, aLeatherGUID);
            path->setField(path->FCatalogRotation, 0.0f);
            // Leaves the new path selected in place of the outlines it was made from.
            for (TKV_Path* member : region) member->SetSelected(false);
            result.Changed = true;
            result.Region = path;
        } else if (replicated) {
            // The mandala copies changed the document even though they carry no leather.
            result.Changed = true;
        }
    }
    // The message is for a selection with an open outline that led to no change at all; if another
    // loop made a region, the open one is passed over silently.
    result.ShowNotClosedMessage = !result.Changed && openSeen;
    return result;
}

// Unlike applyLeatherToShapes, this makes one path for each closed loop, gives no leather and does
// not try to close open outlines.
std::vector<TKV_Path*> makeRegionsOfSelectedLoops(TShapeList& aDocument, const std::vector<TKV_Path*>& aSelection,
                                                  const TLeatherRegionContext& aContext) {
    std::vector<TKV_Path*> made;
    std::vector<TKV_Path*> used;
    for (TKV_Path* s : aSelection) {
        // Each shape of the selection is deselected, even one that yields no path, so that the new
        // paths, selected by createRegionFromShapes, stand out.
        s->SetSelected(false);
        if (s->FShapeType == ShapeTypes::Other || contains(used, s)) continue;
        if (!isOutlineType(*s)) continue;
        const std::vector<TKV_Path*> loop = loopOf(aDocument, s);
        if (loop.empty()) continue;
        if (TKV_Path* path = createRegionFromShapes(aDocument, loop, aContext)) {
            made.push_back(path);
            // The whole loop is marked, so its other selected members do not make the same path
            // again.
            used.insert(used.end(), loop.begin(), loop.end());
        }
    }
    return made;
}

int rotateLeatherPictures(const std::vector<TKV_Path*>& aShapes) {
    int changed = 0;
    for (TKV_Path* s : aShapes) {
        if (s->FCatalogGUID.isEmpty()) continue;
        s->setField(s->FCatalogRotation, s->FCatalogRotation + 90.0f);
        // 270 + 90 = 360 wraps to 0. The painter compares the rotation with exactly 90, 180 and
        // 270, so a value that went on growing would be drawn unturned.
        if (s->FCatalogRotation >= 360.0f) s->setField(s->FCatalogRotation, s->FCatalogRotation - 360.0f);
        ++changed;
    }
    return changed;
}

int scaleLeatherPictures(const std::vector<TKV_Path*>& aShapes, int aStep) {
    // The step is in hundredths: 10 adds 0.1, so 1.0 becomes 1.1, and -10 makes it 0.9. A step of
    // 0 sets both factors back to 1.
    const float d = float(aStep) / 100.0f;
    // A factor that zooming out would take below the bound stops at it (one
    // already below stays): added steps would reach 0 and then mirror the picture.
    const auto stepped = [d](float f) {
        const float next = f + d;
        return d < 0.0f && next < kMinLeatherPictureScale ? std::min(f, kMinLeatherPictureScale) : next;
    };
    int changed = 0;
    for (TKV_Path* s : aShapes) {
        if (s->FCatalogGUID.isEmpty()) continue;
        const TPointF scale =
            aStep == 0 ? TPointF(1.0f, 1.0f) : TPointF(stepped(s->FCatalogScale.X), stepped(s->FCatalogScale.Y));
        // A shape already at the bound, or at 1 on a reset, is neither written nor counted, so a
        // result of 0 means that nothing changed.
        if (scale.identicalTo(s->FCatalogScale)) continue;
        s->setField(s->FCatalogScale, scale);
        ++changed;
    }
    return changed;
}

// ---- The leather panel's texts ---------------------------------------------------------------

QString leatherPriceText(const TKV_Catalog& aLeather) {
    // Without a price above 0 the leather's address takes the place of the price; the negated test
    // sends NaN the same way.
    if (!(aLeather.FUnitPrice > 0.0f)) return aLeather.FURL;
    // The price was typed as a decimal and stored as a single: its shortest
    // text gives back what was typed ("12.3", not "12.3000001907349").
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, aLeather.FUnitPrice);
    double value = aLeather.FUnitPrice;
    // Parsing the shortest text gives the double nearest to the typed decimal; should either
    // conversion fail, the widened single is used.
    if (ec == std::errc()) {
        if (const auto parsed = numtext::parseDouble(std::string_view(buffer, size_t(end - buffer)))) value = *parsed;
    }
    return QString::fromStdString(numtext::formatGeneral(value, 15)) + QStringLiteral(" ") + aLeather.FUnitStr;
}

TLeatherDetails leatherDetails(const TKV_CatalogShop& aShop, const TKV_CatalogGroup& aBrand,
                               const TKV_Catalog& aLeather) {
    TLeatherDetails d;
    d.ShopURL = aShop.FURL;
    d.ShopHint = aShop.FMemo;
    d.BrandURL = aBrand.FURL;
    d.BrandHint = aBrand.FMemo;
    d.PriceText = leatherPriceText(aLeather);
    d.LeatherURL = aLeather.FURL;
    // The most specific memo wins: the leather's own, then the brand's, then the shop's, which may
    // be empty as well.
    d.Memo = !aLeather.FMemo.isEmpty() ? aLeather.FMemo : (!aBrand.FMemo.isEmpty() ? aBrand.FMemo : aShop.FMemo);
    return d;
}

std::unique_ptr<TKV_Catalog> makeNoLeatherItem() {
    auto item = std::make_unique<TKV_Catalog>();
    item->FName = QStringLiteral("-");
    // An empty GUID is what fillShapeWithLeather and the picture commands take as no leather, so
    // applying this item removes one.
    item->FGUID = TGUID::empty();
    QImage picture(50, 50, QImage::Format_ARGB32);
    picture.fill(QColor::fromRgba(0xFF808080u));
    {
        // The inner block ends the painter before the image is handed to both bitmaps.
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(QPointF(0, 0), QPointF(50, 50));
        p.drawLine(QPointF(50, 0), QPointF(0, 50));
    }
    item->FBitmap = picture;
    item->FBrushBitmap = picture;
    return item;
}

QImage cropLeatherPicture(const QImage& aPicture, const QRectF& aArea) {
    if (aPicture.isNull()) return {};
    const int left = int(rounding::roundTiesToEven(aArea.left()));
    const int top = int(rounding::roundTiesToEven(aArea.top()));
    const int right = int(rounding::roundTiesToEven(aArea.right()));
    const int bottom = int(rounding::roundTiesToEven(aArea.bottom()));
    // A QRect built from two points includes its last pixel, hence the - 1: edges 10 and 20 give
    // pixels 10 to 19, ten wide. The intersection cuts off what lies outside the picture.
    const QRect area = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(aPicture.rect());
    if (area.isEmpty()) return {};
    return aPicture.copy(area);
}

void applyLeatherEditorValues(TKV_Catalog& aLeather, const TLeatherEditorValues& aValues) {
    const QString name = aValues.Name.trimmed();
    // A name of blanks only counts as empty, so a leather is not stored without a name.
    aLeather.FName = name.isEmpty() ? QStringLiteral("No name") : name;
    aLeather.FURL = aValues.URL.trimmed();
    aLeather.FMemo = aValues.Memo;
    aLeather.FUnitPrice = float(aValues.UnitPrice);
    aLeather.FUnitStr = aValues.UnitStr.trimmed();
    aLeather.FCategory = aValues.Category;
    aLeather.FImageDPI = float(aValues.DPI);
    // A null picture means that none was chosen, and the leather keeps the one it has.
    if (!aValues.Picture.isNull()) aLeather.setPicture(aValues.Picture);
}
