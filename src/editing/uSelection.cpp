// The selection and the commands that work on it (see the header).
#include "editing/uSelection.h"

#include "geometry/UPathConnection.h"
#include "geometry/uIntersectionUpkeep.h"
#include "platform/ParallelRanges.h"
#include "platform/TAlphaColorText.h"
#include "platform/Tolerances.h"
#include "texts/uMultiLang.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

namespace {

bool isType(const TKV_Path& s, const QString& type) { return s.FShapeType == type; }

QString q(const std::string& s) { return QString::fromStdString(s); }

// A text of the table, or the English word when there is no table.
QString tableText(const TMultiLang* ml, const QString& lang, const char* key, const char* english) {
    // The English word also stands in when the table has an empty text for the key, so a label
    // never vanishes because of a missing translation.
    if (ml) {
        const QString t = ml->getTranslation(lang, QString::fromLatin1(key));
        if (!t.isEmpty()) return t;
    }
    return QString::fromUtf8(english);
}

TPointF plus(TPointF a, TPointF d) { return {a.X + d.X, a.Y + d.Y}; }

} // namespace

// ---- Listing and counting ---------------------------------------------------------------

int countSelectedShapes(const TShapeList& aDocument, bool aWithoutDots, bool aWithoutHoles) {
    int n = 0;
    for (const TKV_Path* s : getAllSelectedShapes(aDocument)) {
        // The two exclusions are independent: with 5 lines, 2 dots and 3 holes selected, leaving
        // out dots gives 8, and leaving out both gives 5.
        if (aWithoutDots && isType(*s, ShapeTypes::Dot)) continue;
        if (aWithoutHoles && isType(*s, ShapeTypes::StitchHole)) continue;
        ++n;
    }
    return n;
}

int countSelectedOfType(const TShapeList& aDocument, const QString& aType) {
    int n = 0;
    for (const TKV_Path* s : getAllSelectedShapes(aDocument))
        if (s->FShapeType == aType) ++n;
    return n;
}

// ---- Selecting ------------------------------------------------------------------------------

std::vector<TKV_Path*> selectAllOnLayer(const TShapeList& aDocument, int aActiveLayer,
                                        const std::function<bool(const TKV_Path&)>& aStyleVisible) {
    std::vector<TKV_Path*> selected;
    // Visibility is a matter of the whole layer, so one test before the loop is enough. A hidden
    // active layer gives an empty list and changes no flag.
    if (!aDocument.GetlayerVisible(aActiveLayer)) return selected;
    for (TKV_Path* s : aDocument) {
        if (s->FLayerID != aActiveLayer) continue;
        // An empty function lets every style through. Shapes that were already selected on this
        // layer are returned as well, while selections on other layers are neither cleared nor
        // listed.
        if (aStyleVisible && !aStyleVisible(*s)) continue;
        s->SetSelected(true);
        selected.push_back(s);
    }
    return selected;
}

// ---- Command states and info texts ----------------------------------------------------------

std::optional<bool> TSelectionInfo::actionEnabled(const QString& aName) const {
    // No value means that no state was computed for the command, which differs from disabled. That
    // happens for actSimulateWithLeatherPicture when nothing is listed, so callers must handle all
    // three outcomes.
    for (const auto& [name, enabled] : Actions)
        if (name == aName) return enabled;
    return std::nullopt;
}

TSelectionInfo computeSelectionInfo(const TShapeList& aDocument, const TSelectionInfoContext& aContext) {
    TSelectionInfo info;
    const std::vector<TKV_Path*> all = getAllSelectedShapes(aDocument);
    info.SelectionCount = int(all.size());
    // Two lists are in use from here on: the selection count and the tallies of arcs, free paths
    // and holes come from the full selection, while the remaining selection counts, the lengths
    // and the texts come from S. A new condition has to pick the right one.
    const std::vector<TKV_Path*> S = listedOfSelected(all, false, false);
    const bool any = !S.empty();
    auto set = [&info](const char* name, bool enabled) { info.Actions.emplace_back(QString::fromLatin1(name), enabled); };

    for (const char* name : {"actConvertToPath", "actCountNumOfStitchingHolesOnSelectedPaths", "actCopyToClipboard",
                             "actCutToClipboard", "actFlipHorizontally", "actFlipVertically",
                             "actDeleteSelectedShapes"})
        set(name, any);
    set("actPasteFromClipboard", true);
    set("actDeleteStitchingHolesOnSelectedPaths", true);
    for (const char* name : {"actAlignLeft", "actAlignRight", "actAlignTop", "actAlignBottom", "actAlignMiddleH",
                             "actAlignMiddleV"})
        set(name, S.size() > 1);
    // countSelectedOfType of three types in one walk: this runs after every step.
    int arcs = 0, freePaths = 0, holes = 0;
    for (const TKV_Path* s : all) {
        if (isType(*s, ShapeTypes::Arc)) ++arcs;
        else if (isType(*s, ShapeTypes::Other)) ++freePaths;
        else if (isType(*s, ShapeTypes::StitchHole)) ++holes;
    }
    set("actConvertArcToBezier", arcs > 0);
    set("actSeparateTemplateIntoShapes", freePaths > 0);
    set("actChangeStitchingHoleShape", holes > 0 || aContext.PrickingIronTabShown);
    set("actSelectNextStitchingHole", holes == 1);
    set("actEndsStitchHere", holes == 1);
    set("actUndo", aContext.UndoEnabled);
    set("actRedo", aContext.RedoEnabled);
    // Needs a shape besides the selection's first, hence the count of the whole document and not
    // of the selection.
    info.LineSymmetryEnabled = any && aDocument.count() > 1;

    // One walk over the listed selection.
    int mandalaMembers = 0, beziers = 0, lines = 0, measured = 0, ungrouped = 0, leatherFilled = 0;
    long double totalLength = 0.0L;
    std::vector<int> groupIDs;
    bool anyGrouped = false;
    for (const TKV_Path* s : S) {
        if (s->FMandalaID > 0) ++mandalaMembers;
        if (isType(*s, ShapeTypes::Bezier)) ++beziers;
        if (isType(*s, ShapeTypes::Line)) ++lines;
        // Only these four types have a length that counts towards the total; dots, texts, holes
        // and free paths leave both the sum and the measured count alone.
        if (isType(*s, ShapeTypes::Bezier) || isType(*s, ShapeTypes::Line) || isType(*s, ShapeTypes::Ellipse) ||
            isType(*s, ShapeTypes::Arc)) {
            ++measured;
            totalLength += static_cast<long double>(s->calcTotalLength());
        }
        if (s->FGroupID > 0) {
            anyGrouped = true;
            // Each group id is kept once, so the size of the list is the number of different
            // groups and not of grouped shapes.
            if (std::find(groupIDs.begin(), groupIDs.end(), s->FGroupID) == groupIDs.end())
                groupIDs.push_back(s->FGroupID);
        }
        if (s->FGroupID < 1) ++ungrouped;
        if (!s->FCatalogGUID.isEmpty()) ++leatherFilled;
    }
    // Creating a group needs at least two separate things to join: two ungrouped shapes, two
    // groups, or one of each. Group ids 4, 4 and 0 give one group and one ungrouped shape, so the
    // command is enabled; 4 and 4 alone give one group and nothing to add, so it is not.
    const int distinctGroups = static_cast<int>(groupIDs.size());

    set("actUngroup", anyGrouped);
    set("actCreateGroup", ungrouped > 1 || distinctGroups > 1 || (distinctGroups >= 1 && ungrouped >= 1));
    for (const char* name : {"actLeatherSim_RotateImage", "actSim_ZoomIn1pct", "actSim_ZoomIn5pct",
                             "actSim_ZoomOut1pct", "actSim_ZoomOut5pct", "actSim_ResetZoom"})
        set(name, leatherFilled > 0);
    set("actShowHideBeizerOffsetSupportLInes", beziers > 0);
    // Both counts are needed: the size rules out a third shape of another type, the line count
    // rules out a pair such as a line and an arc.
    const bool twoLines = S.size() == 2 && lines == 2;
    set("actExtendOrTrimLines", twoLines);
    set("actEditLineAngle", twoLines);
    set("actMirrorMandalaItem", mandalaMembers > 0);
    set("actLayer_ActivateLayerOfSelectedShape", aContext.OtherLayerShapeUnderMouse);
    set("actLayer_MoveSelectedShapesToTheLayerBelow", any && aContext.LayerBelowExists);
    set("actLayer_DuplicateSelectedShapesOnBelowLayer", any && aContext.LayerBelowExists);
    // The guard also protects S.front(), which must not be called on an empty list. Only the first
    // listed shape decides whether a closed loop exists.
    if (any) set("actSimulateWithLeatherPicture", !getClosedLoopOfShape(aDocument, S.front()).empty());

    // The sum is shown only for two or more measured shapes. With exactly one, only the total is
    // emptied here and the other texts are not assigned; with none, all of them are emptied and
    // the range may then describe the last listed shape.
    if (measured > 1) {
        info.TotalLength = tableText(aContext.Texts, aContext.LangID, "infoTotalLength", "Total Length=") +
                           q(formatLength(static_cast<double>(totalLength), aContext.LengthFormat, true, false)) +
                           QStringLiteral("  ");
    } else if (measured == 1) {
        info.TotalLength = QString();
    } else {
        info.ID = QString();
        info.Length = QString();
        info.Range = QString();
        info.NumOfStitches = QString();
        info.TotalLength = QString();
        // A negative palette index leaves the range empty. The number shown counts from 1, so
        // index 0 reads as palette 1.
        if (any && S.back()->FPalletIndex >= 0) {
            const TKV_Path& last = *S.back();
            info.Range = QStringLiteral("ID=") + QString::number(last.FID) + QStringLiteral("; ") +
                         tableText(aContext.Texts, aContext.LangID, "infoPalette", "Palette=") +
                         QString::number(last.FPalletIndex + 1) + QStringLiteral("; ") +
                         tableText(aContext.Texts, aContext.LangID, "infoColor", "Color=") +
                         q(alphaColorToHex(last.FColor)) + QStringLiteral("; ");
        }
    }
    return info;
}

TShapeInfoTexts shapeInfoTexts(const TKV_Path& aShape, int aSelectionCount, const TLengthFormatSettings& aFormat,
                               const TMultiLang* aMultiLang, const QString& aLangID) {
    TShapeInfoTexts t;
    auto len = [&aFormat](double mm) { return q(formatLength(mm, aFormat, true, false)); };
    TLengthFormatSettings rangeFormat = aFormat;
    // Coordinates are formatted with decimal inches whatever inch display is set, while lengths
    // keep the caller's setting. The change is made on a copy, so aFormat stays as it was.
    rangeFormat.InchDisplayMode = idmDecimal;
    auto coord = [&rangeFormat](double mm) { return q(formatLength(mm, rangeFormat, false, true)); };

    // The number shown is one above the argument: a count of 2 gives "(Sel=3) ", and a count of 0
    // gives no prefix at all.
    const QString prefix =
        aSelectionCount > 0 ? QStringLiteral("(") + tableText(aMultiLang, aLangID, "infoSelected", "Sel=") +
                                  QString::number(aSelectionCount + 1) + QStringLiteral(") ")
                            : QString();
    t.ID = prefix + QStringLiteral("ID=") + QString::number(aShape.FID) + QStringLiteral("; ");

    const QString circumference = tableText(aMultiLang, aLangID, "rounddist", "Circumference=");
    if (!isType(aShape, ShapeTypes::Ellipse)) {
        t.Range = tableText(aMultiLang, aLangID, "infoRange", "Range=") + QStringLiteral("(") +
                  coord(aShape.FStartPt.X) + QStringLiteral(", ") + coord(aShape.FStartPt.Y) + QStringLiteral(")-(") + coord(aShape.FEndPt.X) + QStringLiteral(", ") +
                  coord(aShape.FEndPt.Y) + QStringLiteral("); ");
        if (isType(aShape, ShapeTypes::Arc)) {
            char sweep[64];
            // The sign of the sweep only tells the direction, so it is dropped: -90 is shown as
            // "90.0deg". The radius in the same text is FWidth itself, since for an arc that field
            // is not a diameter.
            std::snprintf(sweep, sizeof sweep, "%.1f", std::fabs(static_cast<double>(aShape.FSweepAngle)));
            t.Length = QStringLiteral("R=") + len(aShape.FWidth) + QStringLiteral(", ") + QString::fromLatin1(sweep) +
                       QStringLiteral("deg, ") + circumference + len(aShape.calcTotalLength()) + QStringLiteral(" ");
        } else {
            t.Length = tableText(aMultiLang, aLangID, "infoLength", "Length=") + len(aShape.calcTotalLength()) +
                       QStringLiteral("; ");
        }
    } else {
        // Axes that differ by no more than the tolerance are treated as a circle with a single
        // diameter; otherwise both axes are written out as dx and dy.
        const QString size = std::fabs(aShape.FWidth - aShape.FHeight) <= kCircleAxesMmF
                                 ? len(aShape.FWidth)
                                 : QStringLiteral("dx=") + len(aShape.FWidth) + QStringLiteral(";dy=") +
                                       len(aShape.FHeight) + QStringLiteral("; ");
        t.Length = tableText(aMultiLang, aLangID, "diameter", "Diameter=") + size + QStringLiteral("; ") +
                   circumference + len(aShape.calcTotalLength()) + QStringLiteral(" ");
        t.Range.clear();
    }
    // Appended for every type, so this has to follow the branches above, which assign or clear the
    // range. An ellipse therefore shows only its palette and colour here.
    t.Range += QStringLiteral(" ") + tableText(aMultiLang, aLangID, "infoPalette", "Palette=") +
               QString::number(aShape.FPalletIndex + 1) + QStringLiteral("; ") +
               tableText(aMultiLang, aLangID, "infoColor", "Color=") + q(alphaColorToHex(aShape.FColor)) +
               QStringLiteral("; ");
    return t;
}

// ---- Moving ---------------------------------------------------------------------------------

bool moveShapeBy(TKV_Path& aShape, TPointF aDelta, bool aMoveMandalaCentre) {
    // Most types are rebuilt by their own draw routine from shifted points, while texts and free
    // paths have their finished outline shifted. The result tells only whether the mandala centre
    // moved along; an ordinary successful move returns false, so it must not be read as an error.
    const QString& type = aShape.FShapeType;
    if (type == ShapeTypes::Line) {
        // The flag is carried across the redraw so that a move cannot change whether the line's
        // angle is free.
        const bool freeAngle = aShape.FIsFreeAngle;
        aShape.drawLinePath(plus(aShape.FStartPt, aDelta), plus(aShape.FEndPt, aDelta));
        aShape.FIsFreeAngle = freeAngle;
    } else if (type == ShapeTypes::Bezier) {
        aShape.drawBezierPath(plus(aShape.FStartPt, aDelta), plus(aShape.FBezierCp1, aDelta),
                              plus(aShape.FBezierCp2, aDelta), plus(aShape.FEndPt, aDelta));
        aShape.resetBoundary();
    } else if (type == ShapeTypes::Ellipse) {
        aShape.drawEllipsePath(plus(aShape.FCenter, aDelta), aShape.FWidth, aShape.FHeight);
    } else if (type == ShapeTypes::Dot) {
        // The builder takes half the width, so passing FWidth undivided would make the dot grow
        // with each move.
        aShape.drawDotPath(plus(aShape.FStartPt, aDelta), aShape.FWidth / 2.0f);
    } else if (type == ShapeTypes::Arc) {
        // Centre, start and end must shift by the same delta, or the ends would no longer lie on
        // the arc. Radii and sweep are passed on unchanged.
        aShape.drawArcPath(plus(aShape.FCenter, aDelta), TPointF(aShape.FWidth, aShape.FHeight),
                           plus(aShape.FStartPt, aDelta), plus(aShape.FEndPt, aDelta), aShape.FSweepAngle);
    } else if (type == ShapeTypes::StitchHole) {
        // Copied first: the builder sets the iron from its argument.
        const std::shared_ptr<TPrickingIron> iron = aShape.FPrickingIron;
        aShape.createStichPath(plus(aShape.FStartPt, aDelta), aShape.FStitchInversed, iron, aShape.FRotation, 0.0f);
    } else if (type == ShapeTypes::Text) {
        // The outline is shifted as it stands instead of being laid out again, so the outline and
        // the three points below must all get the same delta to stay in step.
        aShape.FData.translate(aDelta.X, aDelta.Y);
        aShape.FStartPt = plus(aShape.FStartPt, aDelta);
        aShape.FEndPt = plus(aShape.FEndPt, aDelta);
        // A text keeps its centre as a field (its outline's middle): it goes along,
        // or turning and snapping would still use the place it was laid out.
        aShape.FCenter = plus(aShape.FCenter, aDelta);
        aShape.resetBoundary();
    } else if (type == ShapeTypes::Other) {
        aShape.FData.translate(aDelta.X, aDelta.Y);
        aShape.resetBoundary();
        // Asked for again straight after the reset, so that the boundary matches the shifted
        // outline.
        aShape.getBoundary(true);
    } else {
        // An unknown type leaves before the mandala step, so the centre does not wander off from a
        // shape that stayed in place.
        return false;
    }
    // An id of 0 or less means the shape is in no mandala. Moving a whole group needs the centre
    // to go along, because the sections are turned about it: centre (50,50) with delta (5,-2)
    // becomes (55,48). When the centre is to stay, the caller passes false.
    if (aMoveMandalaCentre && aShape.FMandalaID > 0) {
        aShape.FMandalaCenter = plus(aShape.FMandalaCenter, aDelta);
        return true;
    }
    return false;
}

// ---- Deleting --------------------------------------------------------------------------------

std::vector<TKV_Path*> collectSelectionForDeletion(const TShapeList& aDocument, int aActiveLayer) {
    // The ids are gathered from every layer, but the second walk returns only shapes on the active
    // one. A selected member elsewhere thus brings in its group's members on the active layer
    // without being returned itself.
    std::unordered_set<int> mandalas;
    for (const TKV_Path* s : aDocument)
        if (s->FSelected && s->FMandalaID > 0) mandalas.insert(s->FMandalaID);
    std::vector<TKV_Path*> result;
    // This needs a walk of its own, since a member may stand earlier in the document than the
    // selected one. With three members on the active layer and only the second selected, all three
    // are returned. Nothing is removed here; the pointers still belong to the document.
    for (TKV_Path* s : aDocument) {
        if (s->FLayerID != aActiveLayer) continue;
        if (s->FSelected || (s->FMandalaID > 0 && mandalas.count(s->FMandalaID))) result.push_back(s);
    }
    return result;
}

void clearAllShapes(TShapeList& aDocument, TIntersections& aIntersections) {
    // The records go first, while the shapes they were computed for still exist.
    clearIntersectionList(aIntersections);
    // clearAll resets the whole document; only shapes and layers are meant here.
    const std::vector<int> printScalePos = aDocument.FPrintScalePos;
    // These have to be copies and not references, because the call to clearAll below resets the
    // fields themselves. A document field added later that should survive this command must be
    // saved and restored here too.
    const std::vector<bool> printTarget = aDocument.FPrintTarget;
    const std::vector<TPointF> printOffset = aDocument.FPrintOffset;
    const QString memo = aDocument.FMemo;
    const bool changed = aDocument.FIsChanged;
    const TDateTime changeTime = aDocument.FLastChangeTime;
    const TDateTime savedTime = aDocument.FLastSavedTime;
    const TDateTime operatedTime = aDocument.FLastOperatedTime;
    aDocument.clearAll();
    aDocument.FPrintScalePos = printScalePos;
    aDocument.FPrintTarget = printTarget;
    aDocument.FPrintOffset = printOffset;
    aDocument.FMemo = memo;
    // The changed flag and the times end up as they were before the call, whatever clearAll does
    // to them. A caller that wants the clearing to count as a change has to mark the document
    // itself.
    aDocument.FIsChanged = changed;
    aDocument.FLastChangeTime = changeTime;
    aDocument.FLastSavedTime = savedTime;
    aDocument.FLastOperatedTime = operatedTime;
}
