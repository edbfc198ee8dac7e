/*
 * Turns the shapes of a drawing into the text of an SVG or DXF file and saves it if wanted.
 * Candidates are picked from the live document, copied, and split into lists by group; each list
 * is then emptied shape by shape, touching strokes following one another in the direction they run
 * on. The lists hold raw pointers into the vector that owns the copies, so they are valid only
 * while it lives. An SVG chain gathers its path text over several passes of the loop and is
 * appended when no next piece is found, while DXF pieces are written one at a time.
 */
#include "io/uShapeExport.h"
#include "platform/SafeFileWrite.h"

#include "geometry/UPathConnection.h"
#include "io/uDXFR14Writer.h"
#include "io/uDXFShapeExport.h"
#include "io/uSVGExport.h"
#include "settings/uOptions.h"
#include "model/UKorvel_geometry.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// Ends closer than this join into one chain.
constexpr float kChainJoinDistance = 0.2f;
// Ends this close are one point in the written text (three decimals).
constexpr float kChainSamePointMm = 0.001f;

// Both chain walks and the writing loop rely on this one test, so a text or a stitching hole never
// becomes part of a chain.
bool isChainType(const TKV_Path& shape) {
    return shape.FShapeType == ShapeTypes::Line || shape.FShapeType == ShapeTypes::Bezier ||
           shape.FShapeType == ShapeTypes::Arc;
}

// Shapes the options leave out by kind. They leave the list before chaining
// starts, so that a left-out dimension line can never ride along inside a
// chain of lines of the same style.
bool excludedByKind(const TKV_Path& shape, const TShapeExportSettings& settings) {
    if (shape.FShapeType == ShapeTypes::Other && !settings.FSVG_with_templates) return true;
    // A dimension line has to pass two switches to reach the file: FSVG_with_text_shapes here and
    // ShowDimensionShapes in selectExportCandidates.
    if ((shape.FShapeType == ShapeTypes::Text || shape.FIsDimensionLine) && !settings.FSVG_with_text_shapes)
        return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- names and settings

QString exportFormatText(TShapeExportFormat format) {
    return format == TShapeExportFormat::SVG ? QStringLiteral("SVG") : QStringLiteral("DXF");
}

QString exportFormatExtension(TShapeExportFormat format) { return exportFormatText(format).toLower(); }

// The key ends in the format word itself, so changing exportFormatText also changes which message
// is looked up.
QString exportDoneMessageKey(TShapeExportFormat format) {
    return QStringLiteral("ExportedAs") + exportFormatText(format);
}

void TShapeExportSettings::setDotDiameter(float diameter) {
    // std::clamp would let NaN through, since both its comparisons fail. Infinity is ignored too
    // instead of being cut to a limit; the old radius stays.
    if (!std::isfinite(diameter)) return;
    // The limits apply to the diameter, not the radius: 5 becomes 3 and stores 1.5, while 0
    // becomes 0.01 and stores 0.005.
    FSVGDotRadius = std::clamp(diameter, kMinDotDiameter, kMaxDotDiameter) / 2.0f;
}

void TShapeExportSettings::loadFromOptions(const TKV_Options& options) {
    FSVGDotRadius = options.FSVGDotRadius;
    FSVG_as_dots = options.FSVG_as_dots;
    FSVG_with_templates = options.FSVG_with_templates;
    FSVG_with_text_shapes = options.FSVG_with_text_shapes;
    FDXFExportInvertY = options.FDXFExportInvertY;
    FUseDXFR14 = options.FUseDXFR14;
}

// Mirrors loadFromOptions field by field; a stored setting added to only one of the two would not
// survive the round trip.
void TShapeExportSettings::storeToOptions(TKV_Options& options) const {
    options.FSVGDotRadius = FSVGDotRadius;
    options.FSVG_as_dots = FSVG_as_dots;
    options.FSVG_with_templates = FSVG_with_templates;
    options.FSVG_with_text_shapes = FSVG_with_text_shapes;
    options.FDXFExportInvertY = FDXFExportInvertY;
    options.FUseDXFR14 = FUseDXFR14;
}

TExportFileDialogSpec exportFileDialogSpec(TShapeExportFormat format, const QString& projectFileName) {
    TExportFileDialogSpec spec;
    const QString fmt = exportFormatText(format);
    const QString ext = exportFormatExtension(format);
    spec.Title = fmt + QStringLiteral(" Export");
    spec.Filter = fmt + QStringLiteral(" Format (*.") + ext + QStringLiteral(")");
    spec.DefaultSuffix = ext;
    if (!projectFileName.isEmpty()) {
        const QFileInfo info(projectFileName);
        // completeBaseName drops only the last suffix, so "bag.v2.abc" proposes "bag.v2". The
        // extension is left to DefaultSuffix.
        spec.ProposedPath = QDir(info.absolutePath()).filePath(info.completeBaseName());
    }
    return spec;
}

// ---------------------------------------------------------------- choice of shapes

std::vector<TKV_Path*> selectExportCandidates(const TShapeList& document, const TShapeExportSettings& settings,
                                              const TShapeExportContext& context) {
    // The setting says "leave out" and the flag says "write", hence the negation. It is set on the
    // live shapes in a pass of its own, so shapes the filters skip below get it as well.
    for (TKV_Path* shape : document) shape->FExportStrokeDashToSVG = !settings.DoNotOutputStrokeDash;
    std::vector<TKV_Path*> candidates;
    for (TKV_Path* shape : document) {
        if (shape->FIsDimensionLine && !context.ShowDimensionShapes) continue;
        if (settings.DoNotExportHiddenLineType && context.Palette) {
            const TDrawPallet* style = getPaletteOfShape(*context.Palette, *shape);
            // A shape for which no style is found is kept, just as all are when there is no
            // palette.
            if (style && !style->FIsVisible) continue;
        }
        if (!document.GetlayerVisible(shape->FLayerID)) continue;
        if (settings.ExportOnlySelected && !shape->FSelected) continue;
        candidates.push_back(shape);
    }
    return candidates;
}

std::vector<std::vector<TKV_Path*>> buildExportLists(const TShapeList& document,
                                                     const std::vector<TKV_Path*>& candidates) {
    std::vector<std::vector<TKV_Path*>> lists;
    std::vector<TKV_Path*> rest = candidates;
    // Ids come from the whole document, so a group whose shapes were all filtered out yields an
    // empty list and is dropped. Matching goes by FGroupID and not by pointer, which lets the
    // candidates be copies.
    for (int groupId : getGroupIDs(document)) {
        std::vector<TKV_Path*> group;
        // The predicate also does the moving: each match goes into the group while it is erased
        // from rest, so no shape can land in two lists.
        std::erase_if(rest, [&](TKV_Path* s) {
            if (s->FGroupID != groupId) return false;
            group.push_back(s);
            return true;
        });
        if (!group.empty()) lists.push_back(std::move(group));
    }
    if (!rest.empty()) lists.push_back(std::move(rest));
    return lists;
}

// ---------------------------------------------------------------- chaining

bool sameStrokeStyle(const TKV_Path& a, const TKV_Path& b) {
    return a.FColor == b.FColor && a.FThickness == b.FThickness && a.FDash == b.FDash;
}

// The caller must put shape itself into visited. Otherwise it would match its own start at
// distance 0 and be turned round. Pieces of list are reversed in place.
TKV_Path* findChainStart(TKV_Path* shape, const std::vector<TKV_Path*>& list, std::set<TKV_Path*>& visited) {
    // Iterative: each step adds one shape to visited, so the walk ends.
    for (;;) {
        if (!isChainType(*shape)) return shape;
        TKV_Path* found = nullptr;
        // Takes the first match in list order, not the nearest one, so at a junction of several
        // lines the order of the list decides.
        for (TKV_Path* s : list) {
            if (!isChainType(*s) || visited.count(s) || !sameStrokeStyle(*shape, *s) ||
                s->FPalletIndex != shape->FPalletIndex)
                continue;
            const float d1 = calcDistance(s->FStartPt, shape->FStartPt);
            const float d2 = calcDistance(s->FEndPt, shape->FStartPt);
            if (!(d1 < kChainJoinDistance || d2 < kChainJoinDistance)) continue;
            // The piece has to end at shape's start. With shape starting at (10,0) and a piece
            // from (10.1,0) to (20,0), d1 is 0.1 and d2 is 10, so it is reversed. Equal distances,
            // as for a closed curve, leave the direction alone.
            if (d2 > d1) s->reversePath();
            found = s;
            break;
        }
        if (!found) return shape;
        visited.insert(found);
        shape = found;
    }
}

TKV_Path* findChainNext(TKV_Path* shape, const std::vector<TKV_Path*>& list) {
    if (!isChainType(*shape)) return nullptr;
    for (TKV_Path* s : list) {
        // Without the test for shape itself, its own end would match at distance 0 and the chain
        // would never move on.
        if (s == shape || !isChainType(*s) || s->FPalletIndex != shape->FPalletIndex) continue;
        const float a = calcDistance(s->FStartPt, shape->FEndPt);
        const float c = calcDistance(s->FEndPt, shape->FEndPt);
        if (!(a < kChainJoinDistance || c < kChainJoinDistance)) continue;
        // The mirror image of the test in findChainStart: here the piece has to start where shape
        // ends, so it is turned when its end lies nearer.
        if (a > c) s->reversePath();
        return s;
    }
    return nullptr;
}

// ---------------------------------------------------------------- the export

TShapeExportResult exportShapesToText(TShapeList& document, const TShapeExportSettings& settings,
                                      const TShapeExportContext& context, TShapeExportFormat format) {
    // Chaining turns shapes round so that a path runs on: it works on copies,
    // an export never changes the drawing.
    std::vector<std::unique_ptr<TKV_Path>> copies;
    std::vector<TKV_Path*> candidates;
    for (TKV_Path* shape : selectExportCandidates(document, settings, context)) {
        copies.push_back(shape->createCopy());
        // Set explicitly so that the flag just written to the live shape holds for the copy,
        // whatever createCopy carries over.
        copies.back()->FExportStrokeDashToSVG = shape->FExportStrokeDashToSVG;
        candidates.push_back(copies.back().get());
    }
    // Measured over all candidates, before excludedByKind takes any out of the lists.
    const TRectF bounds = calcBoundaryOfShapes(candidates);
    const bool svg = format == TShapeExportFormat::SVG;

    pugi::xml_document svgDoc;
    pugi::xml_node group;
    std::unique_ptr<TDXFR14Writer> r14;
    QStringList r12;
    // Exactly one output is in use: the SVG group, r14 or r12Out. addToDXF gets both DXF pointers,
    // one of them null, and that tells it which writer to feed.
    QStringList* r12Out = nullptr;
    if (svg) {
        group = writeSvgRoot(svgDoc, bounds).append_child("g");
    } else if (settings.FUseDXFR14) {
        r14 = std::make_unique<TDXFR14Writer>();
    } else {
        writeDxfR12Header(r12);
        r12Out = &r12;
    }
    auto toDXF = [&](const TKV_Path& shape) {
        addToDXF(shape, r12Out, r14.get(), settings.FSVG_as_dots, settings.FSVGDotRadius, kDxfR12LayerName,
                 settings.FDXFExportInvertY);
    };

    int count = 0;
    for (std::vector<TKV_Path*>& list : buildExportLists(document, candidates)) {
        std::erase_if(list, [&](TKV_Path* s) { return excludedByKind(*s, settings); });
        TKV_Path* prev = nullptr;
        TKV_Path* next = nullptr;
        std::string text;
        TPointF textEnd;  // where the chain's text has got to
        while (!list.empty()) {
            // A next piece found in the last pass continues its chain; only without one is a new
            // start looked for.
            TKV_Path* shape = next;
            if (!shape) {
                shape = list.front();
                // Seeding visited also ends the walk on a closed outline. For a triangle A, B, C
                // entered at A it steps back to C, then B, and stops because A is taken; the
                // pieces are then written B, C, A.
                std::set<TKV_Path*> visited{shape};
                shape = findChainStart(shape, list, visited);
            }
            // Looked up before shape is written and erased, because whether a next piece exists
            // decides between a single element and a chain.
            next = findChainNext(shape, list);

            if ((!prev && !next) || !isChainType(*shape)) {
                if (svg) {
                    std::optional<TAlphaColor> stroke;
                    if (shape->FShapeType == ShapeTypes::StitchHole) stroke = context.StitchingHoleColor;
                    addToSVG(group, *shape, settings.FSVG_as_dots, settings.FSVGDotRadius, stroke);
                } else {
                    toDXF(*shape);
                }
                ++count;
            } else {
                // Pieces join within kChainJoinDistance, but a piece written
                // on from the last one's end would be moved by the gap: it
                // opens with its own move unless it starts where that ended.
                if (svg) {
                    const TSvgChainPiece piece = svgChainPiece(*shape);
                    // A gap of 0.1 still chains, being under 0.2, but exceeds 0.001, so that piece
                    // brings its own move. The first piece has no prev and always does.
                    const bool runsOn = prev && calcDistance(textEnd, piece.Start) <= kChainSamePointMm;
                    text += runsOn ? piece.RunningOn : piece.WithMove;
                    textEnd = piece.End;
                }
                ++count;
                // DXF gets no joined path; chaining affects only the order and direction of its
                // pieces.
                if (!svg) toDXF(*shape);
                if (next) {
                    prev = shape;
                } else {
                    if (svg) {
                        pugi::xml_node path = group.append_child("path");
                        path.append_attribute("d").set_value(text.c_str());
                        path.append_attribute("fill").set_value("none");
                        setDashArrayForSVG(path, *shape);
                        setStrokeForSVG(path, shape->FColor, shape->FThickness, false);
                    }
                    prev = nullptr;
                    text.clear();
                }
            }
            // Each pass removes exactly the shape it wrote, which ends the loop and keeps a piece
            // from being chained twice.
            list.erase(std::find(list.begin(), list.end(), shape));
        }
    }

    TShapeExportResult result;
    result.Count = count;
    // Leaves FileText empty, which makes exportShapes skip the save, so an existing file is not
    // replaced by an empty drawing.
    if (count == 0) return result;
    if (svg) {
        const std::string text = svgDocumentText(svgDoc);
        result.FileText = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    } else if (r14) {
        result.FileText = r14->fileText();
    } else {
        // The footer closes the line list, so it has to follow the last shape.
        writeDxfR12Footer(r12);
        result.FileText = dxfR12FileText(r12);
    }
    return result;
}

void saveExportText(const QString& FileName, const QByteArray& text) {
    writeFileReplacingOrThrow(FileName, text);
}

int exportShapes(TShapeList& document, const QString& FileName, const TShapeExportSettings& settings,
                 const TShapeExportContext& context, bool NoSave, TShapeExportFormat format) {
    const TShapeExportResult result = exportShapesToText(document, settings, context, format);
    if (!NoSave && result.Count > 0) saveExportText(FileName, result.FileText);
    return result.Count;
}
