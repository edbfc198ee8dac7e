// Project file: writer, reader and the repairs a load applies.
#include "io/uProjectFile.h"
#include "io/uProjectSalvage.h"
#include "platform/SafeFileWrite.h"
#include "platform/JsonDeferredArray.h"
#include "platform/Tolerances.h"

#include "editing/uDocumentRepairs.h"
#include "geometry/uDrawingRepairs.h"
#include "geometry/uIntersectionGrowth.h"
#include "geometry/uShapeConversions.h"
#include "settings/uOptions.h"
#include "model/UKorvel_geometry.h"
#include "platform/NumberText.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <thread>
#include <tuple>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

// A stitching hole this far out is a leftover of a broken edit; it is put
// where the user can see and delete it.
constexpr float kFarOffLimit = 1000000.0f;

// The error of one element names it, so the user learns where the file is damaged.
class EElementError : public std::runtime_error {
public:
    EElementError(const std::string& where, const std::exception& cause)
        : std::runtime_error(where + ": " + cause.what()) {}
};

template <typename Fn>
void forElement(const char* kind, std::size_t index, Fn&& fn) {
    try {
        fn();
    } catch (const EElementError&) {
        throw;
    } catch (const std::exception& e) {
        throw EElementError(std::string(kind) + " " + std::to_string(index), e);
    }
}

// The ten-millimetre square at the origin a far-off hole is shown as.
void moveHoleToOrigin(TKV_Path& hole) {
    hole.setField(hole.FCenter, TPointF(0.0f, 0.0f));
    hole.setField(hole.FStartPt, TPointF(0.0f, 0.0f));
    hole.setField(hole.FEndPt, TPointF(0.0f, 0.0f));
    hole.FData.clear();
    hole.FData.moveTo({0.0f, 0.0f});
    hole.FData.lineTo({10.0f, 0.0f});
    hole.FData.lineTo({10.0f, 10.0f});
    hole.FData.lineTo({0.0f, 10.0f});
    hole.FData.closePath();
    hole.resetBoundary();
}

// A record the salvage of a damaged file could not read stands in its list as
// a placeholder that says why: it is left out and named where it stood.
void throwIfDamagedRecord(const TJson& element) {
    if (auto reason = salvagePlaceholderReason(element)) throw EJsonReadError(*reason);
}

// What a shape record gives on its own, without the document or the window:
// built for all records at once, on several threads for a large drawing,
// then taken in document order by the reader.
struct TBuiltShape {
    std::unique_ptr<TKV_Path> Shape;  // the record read (no iron yet)
    bool IronRead = false;            // the record names an iron ("pr"), read as IronLetter and IronPitch
    QString IronLetter;
    float IronPitch = 0.0f;
    int ValuesBounded = 0;            // boundReadShapeValues
    std::exception_ptr Error;         // why the record could not be read (then Shape is empty)
    // The ids of the record that the shape cannot keep as read (beyond
    // kLargestReadId, a layer's below 0), as their texts; empty for the others.
    struct TIdKeys {
        std::string Id, Layer, Group, Mandala, PrevStitch, NextStitch;
    } IdKeys;
};

// The texts of the ids a record's shape cannot keep, so that renumbering
// tells apart ids that folding made one.
void readIdKeys(const TJson& element, const TKV_Path& shape, TBuiltShape::TIdKeys& keys) {
    auto keyOf = [&](const char* name, bool unusable, std::string& key) {
        if (!unusable) return;
        if (const TJson* value = jsonio::findMember(element, name)) key = readIdKey(*value, name);
    };
    keyOf("id", shape.FID > kLargestReadId, keys.Id);
    keyOf("layer", shape.FLayerID < 0 || shape.FLayerID > kLargestReadId, keys.Layer);
    keyOf("gid", shape.FGroupID > kLargestReadId, keys.Group);
    keyOf("manid", shape.FMandalaID > kLargestReadId, keys.Mandala);
    keyOf("PrevStId", shape.FPrevStitchID > kLargestReadId, keys.PrevStitch);
    keyOf("NextStId", shape.FNextStitchID > kLargestReadId, keys.NextStitch);
}

// Below this many shape records per thread the records are built on the calling thread alone.
constexpr std::size_t kReadRecordsPerThread = 250;

// threads: as TProjectReadContext::Threads.
unsigned recordThreads(std::size_t records, unsigned threads) {
    if (threads == 0) threads = TIntersectionGrowth::threadCount();
    return unsigned(std::max<std::size_t>(1, std::min<std::size_t>(threads, records / kReadRecordsPerThread)));
}

// Builds every record of the text's "shapes": the iron's blade letter and
// pitch, then the record itself (TKV_Path::loadJson) from the context's
// style, and bounds its values. A record's failure is kept with it.
std::vector<TBuiltShape> buildShapeRecords(jsonio::TDeferredArrayText& text, const TProjectReadContext& context) {
    std::vector<TBuiltShape> built(text.deferredSize());
    text.takeAllDeferred(recordThreads(built.size(), context.Threads), [&](std::size_t i, TJson&& element) {
        TBuiltShape& record = built[i];
        try {
            throwIfDamagedRecord(element);
            if (const TJson* pr = jsonio::findMember(element, "pr")) {
                record.IronLetter = QString::fromStdString(jsonio::readText(*pr, "bt"));
                record.IronPitch = jsonio::readFloat(*pr, "p");
                record.IronRead = true;
            }
            auto shape = std::make_unique<TKV_Path>(-1, context.CurrentColor, context.CurrentThickness,
                                                    context.CurrentDash, -1);
            shape->loadJson(element, nullptr);
            readIdKeys(element, *shape, record.IdKeys);
            record.ValuesBounded = boundReadShapeValues(*shape);
            record.Shape = std::move(shape);
        } catch (const std::exception&) {
            record.Error = std::current_exception();
        }
    });
    return built;
}

// Reads one project into an emptied document. Kept as a class so that a
// failure midway still leaves the partial read consistent (finishIds).
class ProjectReader {
public:
    // built: the shape records built ahead from the text (with the context's style), or none.
    ProjectReader(TShapeList& document, TIntersections& intersections, const TProjectReadContext& context,
                  const QString& projectFileName, TProjectReadResult& result, std::size_t /*bytes*/,
                  std::vector<TBuiltShape>* built = nullptr)
        : FDoc(document), FIntersections(intersections), FContext(context), FProjectFileName(projectFileName),
          FResult(result), FUpkeep(document, intersections, context.UpkeepState),
          FBuiltAhead(built) {}

    // The shape records come from `text`; root() holds the rest.
    void read(jsonio::TDeferredArrayText& text) {
        const TJson& root = text.root();
        readMeta(root);
        readLayers(root);
        if (FDoc.Layers().empty()) FDoc.addLayer(-1, QString(), true);
        readShapes(root, text);
        finishIds();
        readBackdrops(root);
        readPrintAreas(root);
        repairPrintScalePositions(FDoc);
    }

    // The id counter brought up to the read ids, then a new id for every
    // shape that had none, repeated an earlier one or had one too large, in
    // the order met (and new layer, group and mandala ids for those too large).
    void finishIds() {
        if (FIdsFinished) return;
        FIdsFinished = true;
        // Each shape's records with the shapes read before it, worked out
        // for all together (on several threads for a large drawing).
        FUpkeep.shapesAdded(FAdded, FContext.Threads);
        FAdded.clear();
        const TReadIdRepairs repaired = repairReadIds(FDoc, FRenumber);
        FResult.LayersRenumbered = repaired.Layers + addRepeatedLayers();
        FResult.GroupsRenumbered = repaired.Groups;
        FResult.MandalasRenumbered = repaired.Mandalas;
        FRenumber.clear();
        for (const TKV_Path* s : FUpkeep.leftOut()) FResult.CrossingsLeftOut.push_back(s->FID);
        FResult.CrossingsRefusal = FUpkeep.refusal();
    }

private:
    void readMeta(const TJson& root) {
        const TJson* meta = jsonio::findMember(root, "meta");
        if (!meta || !meta->is_object()) return;
        if (const auto memo = jsonio::readOptionalText(*meta, "memo")) FDoc.FMemo = QString::fromStdString(*memo);
    }

    // A record that cannot be read costs only itself: it is named and left out.
    template <typename Fn>
    void readOrSkip(const char* kind, std::size_t index, Fn&& fn) {
        try {
            forElement(kind, index, std::forward<Fn>(fn));
        } catch (const std::exception& e) {
            FResult.SkippedRecords << QString::fromUtf8(e.what());
        }
    }

    struct TLayerRecord {
        QString Name;
        bool Visible = true;
        std::optional<bool> Independent;
    };

    void readLayers(const TJson& root) {
        const TJson* layers = jsonio::findMember(root, "layers");
        if (!layers || !layers->is_array()) return;
        FLayerIds.clear();
        for (int id : FDoc.Layers()) FLayerIds.insert(id);
        for (std::size_t i = 0; i < layers->size(); ++i) {
            readOrSkip("layer", i, [&] {
                const TJson& element = (*layers)[i];
                throwIfDamagedRecord(element);
                const TJson& idValue = jsonio::requireMember(element, "id");
                int id = readIdValue(idValue, "key \"id\"");
                if (id < 0 || id > kLargestReadId) id = readIdStandIn(FLayerKeys, readIdKey(idValue, "key \"id\""));
                TLayerRecord layer{QString::fromStdString(jsonio::readText(element, "nam")),
                                   jsonio::readBool(element, "chk"), jsonio::readOptionalBool(element, "indp")};
                // A repeated id gets a new one once every id is known (finishIds);
                // the shapes on that id stay with the first layer that had it.
                if (!FLayerIds.insert(id).second) {
                    FRepeatedLayers.push_back(std::move(layer));
                    return;
                }
                const int added = FDoc.addLayer(id, layer.Name, layer.Visible);
                if (layer.Independent) FDoc.SetIsIndependentLayer(added, *layer.Independent);
            });
        }
    }

    // The layers whose id repeated an earlier one, at the end of the layer
    // order with ids above every layer id in use. Returns how many.
    int addRepeatedLayers() {
        int largest = -1;
        for (int id : FDoc.Layers()) largest = std::max(largest, id);
        for (const TKV_Path* s : FDoc) largest = std::max(largest, s->FLayerID);
        for (const TLayerRecord& layer : FRepeatedLayers) {
            const int added = FDoc.addLayer(++largest, layer.Name, layer.Visible);
            if (layer.Independent) FDoc.SetIsIndependentLayer(added, *layer.Independent);
        }
        return int(std::exchange(FRepeatedLayers, {}).size());
    }

    void readShapes(const TJson& root, jsonio::TDeferredArrayText& text) {
        const TJson* shapes = jsonio::findMember(root, "shapes");
        if (!shapes || !shapes->is_array()) return;
        std::vector<TBuiltShape> built = FBuiltAhead ? std::move(*FBuiltAhead) : buildShapeRecords(text, FContext);
        for (std::size_t i = 0; i < built.size(); ++i)
            readOrSkip("shape", i, [&] { readShape(built[i]); });
    }

    // The iron of a record that names one, looked up when the record is
    // taken, as the toolbox stands then.
    std::shared_ptr<TPrickingIron> ironOfRecord(const TBuiltShape& record) {
        static const TPrickingIronGroupList kNoGroups;
        bool standAlone = false;
        auto iron = prickingIronForRecord(FContext.PrickingIronGroups ? *FContext.PrickingIronGroups : kNoGroups,
                                          record.IronLetter, record.IronPitch, &standAlone);
        if (standAlone) ++FResult.StandAloneIrons;
        return iron;
    }

    // One stand-in id for each id text read, above every id a read keeps, so
    // that the renumbering of finishIds (repairReadIds) gives each id read one
    // new id and every reference follows it; ids folded alike stay apart.
    int readIdStandIn(std::unordered_map<std::string, int>& ids, const std::string& key) {
        const auto [it, added] = ids.try_emplace(key, FNextStandIn);
        if (added) {
            // More ids than the stand-in range holds cannot come from a file a read accepts.
            if (FNextStandIn == std::numeric_limits<int>::max()) throw EJsonReadError("too many ids beyond the range");
            ++FNextStandIn;
        }
        return it->second;
    }

    // The ids of a record read as their texts take their stand-ins; a negative
    // group or mandala id is none (the program numbers both from 1).
    void applyIdKeys(TKV_Path& shape, const TBuiltShape::TIdKeys& keys) {
        if (!keys.Id.empty()) shape.setField(shape.FID, readIdStandIn(FShapeKeys, keys.Id));
        if (!keys.Layer.empty()) shape.setField(shape.FLayerID, readIdStandIn(FLayerKeys, keys.Layer));
        if (shape.FGroupID < 0) shape.setField(shape.FGroupID, 0);
        if (!keys.Group.empty()) shape.setField(shape.FGroupID, readIdStandIn(FGroupKeys, keys.Group));
        if (shape.FMandalaID < 0) shape.setField(shape.FMandalaID, 0);
        if (!keys.Mandala.empty()) shape.setField(shape.FMandalaID, readIdStandIn(FMandalaKeys, keys.Mandala));
        if (!keys.PrevStitch.empty()) shape.setField(shape.FPrevStitchID, readIdStandIn(FShapeKeys, keys.PrevStitch));
        if (!keys.NextStitch.empty()) shape.setField(shape.FNextStitchID, readIdStandIn(FShapeKeys, keys.NextStitch));
    }

    void readShape(TBuiltShape& record) {
        // A record that could not be read fails here, in document order, after
        // the records before it were taken; it takes no iron.
        if (record.Error) std::rethrow_exception(record.Error);
        std::shared_ptr<TPrickingIron> iron = record.IronRead ? ironOfRecord(record) : nullptr;
        std::unique_ptr<TKV_Path> shape = std::move(record.Shape);
        applyIdKeys(*shape, record.IdKeys);
        shape->setField(shape->FPrickingIron, std::move(iron));
        FResult.ValuesBounded += record.ValuesBounded;
        if (rebuildEmptyTextOutline(*shape, &FTextOutlines)) ++FResult.TextOutlinesMade;
        FResult.TextOutlinesLeftOut = FTextOutlines.LeftOut;

        if (shape->FPalletIndex < 0) {
            const int index = FContext.Pallets ? paletteIndexOf(*FContext.Pallets, getPaletteOfShape(*FContext.Pallets, *shape)) : -1;
            shape->setField(shape->FPalletIndex, index >= 0 ? index : 0);
        }
        if (shape->FShapeType == ShapeTypes::StitchHole) {
            shape->setField(shape->FPalletIndex, kPalletStitchingHole);
            if (std::fabs(shape->GetCenter().X) > kFarOffLimit || std::fabs(shape->FStartPt.X) > kFarOffLimit) {
                moveHoleToOrigin(*shape);
                ++FResult.HolesMovedToOrigin;
            }
        }

        const bool renumber = isUnusableReadId(shape->FID) || FMetIds.count(shape->FID) != 0;
        if (!renumber) FMetIds.insert(shape->FID);
        const bool idTooLarge = shape->FID > kLargestReadId;

        if (shape->FShapeType == ShapeTypes::Line && isSamePoint(shape->FStartPt, shape->FEndPt, 0.0f)) {
            ++FResult.LinesDropped;
            return;
        }
        if (shape->FShapeType == ShapeTypes::Ellipse &&
            std::fabs(double(shape->FWidth) - double(shape->FHeight)) > kCircleAxesMm) {
            replaceEllipse(*shape);
            ++FResult.EllipsesConverted;
            return;
        }
        roundLineEndpoints(*shape);
        TKV_Path* added = shape.get();
        FDoc.add(std::move(shape), added->FLayerID);
        FAdded.push_back(added);
        if (renumber) {
            FRenumber.push_back(added);
            ++FResult.ShapesRenumbered;
            if (idTooLarge) ++FResult.ShapeIdsTooLarge;
        }
    }

    // An oval becomes four Bezier curves tracing its outline, turned by its
    // rotation, in its own layer, style and group; their ids come after the
    // read ids (finishIds), so no id of a later shape is taken from it.
    void replaceEllipse(TKV_Path& ellipse) {
        const TPointF c = ellipse.GetCenter();
        const float a = ellipse.FWidth / 2.0f;
        const float b = ellipse.FHeight / 2.0f;
        const TPointF axis1 = calcRotatedPoint(c + TPointF(0.0f, b), c, ellipse.FRotation);
        const TPointF axis2 = calcRotatedPoint(c + TPointF(a, 0.0f), c, ellipse.FRotation);
        const TShapeStyle style{ellipse.FPalletIndex, ellipse.FColor, ellipse.FThickness, ellipse.FDash};
        auto pieces = ellipseArcToBeziers(c, axis1, axis2, 0.0f, static_cast<float>(2.0 * std::numbers::pi), style,
                                          nullptr);
        for (auto& piece : pieces) {
            piece->SetSelected(ellipse.FSelected);
            piece->setField(piece->FGroupID, ellipse.FGroupID);
            TKV_Path* added = piece.get();
            FDoc.add(std::move(piece), ellipse.FLayerID);
            FAdded.push_back(added);
            FRenumber.push_back(added);
        }
    }

    void readBackdrops(const TJson& root) {
        const TJson* backdrops = jsonio::findMember(root, "backdrops");
        if (!backdrops || !backdrops->is_array()) return;
        for (std::size_t i = 0; i < backdrops->size(); ++i) {
            const TJson& element = (*backdrops)[i];
            // One damaged trace image costs only itself, not the project, and
            // its record goes back into the file at the next save.
            try {
                readBackdrop(element);
            } catch (const std::exception& e) {
                FResult.UnreadBackdropRecords.push_back(element);
                FResult.Messages.push_back(
                    {QString(), QStringLiteral("Trace image %1 was skipped: %2").arg(i + 1).arg(QString::fromUtf8(e.what()))});
            }
        }
    }

    void readBackdrop(const TJson& element) {
        if (!element.is_object()) throw EJsonReadError("not an object");
        const TJson* fullPath = jsonio::findMember(element, "fullpath");
        if (!fullPath) {
            FResult.UnreadBackdropRecords.push_back(element);
            return;
        }
        const QString path = QString::fromStdString(jsonio::valueToText(*fullPath, "key \"fullpath\""));

        if (jsonio::findMember(element, "zipbmp")) {
            auto backdrop = std::make_unique<TBackdrop>();
            backdrop->FFullPath = backdropDisplayName(path);
            backdrop->loadJson(element);
            backdrop->addCurrentStateToUndo();
            FResult.Backdrops.push_back(std::move(backdrop));
            return;
        }

        TBackdropFileResult file =
            loadBackdropFromPictureFile(FProjectFileName, path, FResult.Backdrops, FContext.FirstBackdropTopLeft);
        std::unique_ptr<TBackdrop> backdrop;
        switch (file.Status) {
        case TBackdropFileStatus::Loaded:
            backdrop = std::move(file.Backdrop);
            break;
        case TBackdropFileStatus::NotFound:
            FResult.UnreadBackdropRecords.push_back(element);
            FResult.Messages.push_back({QStringLiteral("FileNotFound"), file.Path});
            return;
        case TBackdropFileStatus::NotAnImage:
            FResult.UnreadBackdropRecords.push_back(element);
            FResult.Messages.push_back({QString(), QStringLiteral("Not a picture file: %1 (%2)").arg(file.Path, file.Error)});
            return;
        case TBackdropFileStatus::IsPdf: {
            if (!FContext.OpenPdfBackdrop) {
                FResult.UnreadBackdropRecords.push_back(element);
                FResult.Messages.push_back({QString(), QStringLiteral("A PDF trace can't be opened here: %1").arg(file.Path)});
                return;
            }
            TBackdropList pages = FContext.OpenPdfBackdrop(file.Path, FResult.Backdrops);
            if (pages.empty()) {
                FResult.UnreadBackdropRecords.push_back(element);
                return;
            }
            backdrop = std::move(pages.back());
            pages.pop_back();
            for (auto& page : pages) FResult.Backdrops.push_back(std::move(page));
            break;
        }
        }
        backdrop->loadJson(element);
        backdrop->addCurrentStateToUndo();
        FResult.Backdrops.push_back(std::move(backdrop));
    }

    // Read whole before the document's lists change, so a bad element
    // leaves the default print area rather than none.
    void readPrintAreas(const TJson& root) {
        const TJson* areas = jsonio::findMember(root, "printareas");
        if (!areas || !areas->is_array()) return;
        std::vector<TPointF> offsets;
        std::vector<bool> targets;
        std::vector<int> scalePositions;
        for (std::size_t i = 0; i < areas->size(); ++i) {
            readOrSkip("print area", i, [&] {
                const TJson& element = (*areas)[i];
                throwIfDamagedRecord(element);
                const TPointF offset = jsonToPointF(jsonio::requireMember(element, "offset"), "key \"offset\"");
                const bool target = jsonio::readBool(element, "target");
                const int scalePos = jsonio::readInt(element, "scalepos");
                offsets.push_back(offset);
                targets.push_back(target);
                scalePositions.push_back(scalePos);
            });
        }
        if (offsets.empty()) {
            FDoc.clearPrintPagesInfo();
            return;
        }
        FDoc.FPrintOffset = std::move(offsets);
        FDoc.FPrintTarget = std::move(targets);
        FDoc.FPrintScalePos = std::move(scalePositions);
    }

    TShapeList& FDoc;
    TIntersections& FIntersections;
    const TProjectReadContext& FContext;
    const QString FProjectFileName;
    TProjectReadResult& FResult;
    // Each shape's records with the shapes read before it.
    TIntersectionGrowth FUpkeep;
    std::vector<TKV_Path*> FAdded;  // the shapes read, in document order, waiting for their records
    std::unordered_set<int> FMetIds;
    // The stand-ins of ids read beyond what a shape keeps, by id text, one map per kind of id.
    std::unordered_map<std::string, int> FShapeKeys, FLayerKeys, FGroupKeys, FMandalaKeys;
    int FNextStandIn = kLargestReadId + 1;
    std::vector<TKV_Path*> FRenumber;
    std::vector<TLayerRecord> FRepeatedLayers;
    bool FIdsFinished = false;
    std::vector<TBuiltShape>* FBuiltAhead;
    std::unordered_set<int> FLayerIds;  // the layer ids read so far
    // What outlining the texts stored without one may cost this read.
    TTextOutlineBudget FTextOutlines;
};

// The repairs every completed read (a project or the empty document of a
// file that was none) ends with.
void afterRead(TShapeList& document) {
    repairStitchLinks(document);
    document.restoreLayers();
    document.countNumOfAlwaysShowStitchSimulator();
}

} // namespace

// ---- Writing -------------------------------------------------------------------------

namespace {

// Below this many shape records per thread the text is written on the calling thread alone.
constexpr int kRecordsPerThread = 1000;

// The top-level members but "shapes", each as projectToJson holds it.
TJson metaToJson(const TShapeList& document) {
    TJson meta = TJson::object();
    meta["file_type"] = "Korvel";
    meta["version"] = kAppVersion;
    meta["memo"] = document.FMemo.toStdString();
    return meta;
}

TJson layersToJson(const TShapeList& document) {
    TJson layers = TJson::array();
    for (int id : document.Layers()) {
        TJson layer = TJson::object();
        layer["id"] = id;
        layer["chk"] = numtext::formatBool(document.GetlayerVisible(id));
        layer["nam"] = document.GetLayerName(id).toStdString();
        layer["indp"] = numtext::formatBool(document.GetIsIndependentLayer(id));
        layers.push_back(std::move(layer));
    }
    return layers;
}

TJson backdropsToJson(TBackdropList& backdrops, const TJsonRecords& keptBackdropRecords) {
    TJson records = TJson::array();
    for (auto& backdrop : backdrops) records.push_back(backdrop->ToJson());
    for (const TJson& record : keptBackdropRecords) records.push_back(record);
    return records;
}

TJson printAreasToJson(const TShapeList& document) {
    TJson areas = TJson::array();
    for (std::size_t i = 0; i < document.FPrintOffset.size(); ++i) {
        TJson area = TJson::object();
        area["offset"] = pointFToJson(document.FPrintOffset[i]);
        area["target"] = i < document.FPrintTarget.size() ? bool(document.FPrintTarget[i]) : true;
        area["scalepos"] = i < document.FPrintScalePos.size() ? document.FPrintScalePos[i] : 0;
        areas.push_back(std::move(area));
    }
    return areas;
}

} // namespace

TJson projectToJson(const TShapeList& document, TBackdropList& backdrops, const TJsonRecords& keptBackdropRecords) {
    TJson root = TJson::object();
    root["meta"] = metaToJson(document);
    root["layers"] = layersToJson(document);
    TJson shapes = TJson::array();
    shapes.get_ref<TJson::array_t&>().reserve(static_cast<std::size_t>(document.count()));
    for (const TKV_Path* shape : document) shapes.push_back(shape->toJson());
    root["shapes"] = std::move(shapes);
    root["backdrops"] = backdropsToJson(backdrops, keptBackdropRecords);
    root["printareas"] = printAreasToJson(document);
    return root;
}

std::string projectFileText(const TShapeList& document, TBackdropList& backdrops,
                            const TJsonRecords& keptBackdropRecords) {
    // The same text as writing projectToJson whole with the data-file layout
    // (the compact layout is the members' texts joined), but built one shape
    // record at a time: no value of the whole drawing is held, and the text
    // grows in one buffer.
    std::string out;
    out.reserve(1024 + static_cast<std::size_t>(document.count()) * 1400);
    out += "\xEF\xBB\xBF{\"meta\":";
    out += jsonio::write(metaToJson(document));
    out += ",\"layers\":";
    out += jsonio::write(layersToJson(document));
    out += ",\"shapes\":[";
    // A large drawing's records are written by a few threads, each a run of
    // whole records, joined in document order: the same text. Writing only
    // reads the shapes, and the window waits for the save.
    const int n = document.count();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int parts = n >= kRecordsPerThread ? int(std::min<unsigned>({cores, 4u, unsigned(n / kRecordsPerThread)})) : 1;
    std::vector<std::string> runs(static_cast<std::size_t>(parts));
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(parts));
    auto writeRun = [&](int part) {
        try {
            const int from = int(std::int64_t(n) * part / parts), to = int(std::int64_t(n) * (part + 1) / parts);
            std::string& text = runs[std::size_t(part)];
            text.reserve(static_cast<std::size_t>(to - from) * 1400);
            for (int i = from; i < to; ++i) {
                if (i > 0) text += ',';
                text += jsonio::write(document.items(i)->toJson());
            }
        } catch (...) {
            failures[std::size_t(part)] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (int part = 1; part < parts; ++part) helpers.emplace_back(writeRun, part);
    writeRun(0);
    for (std::thread& t : helpers) t.join();
    for (const std::exception_ptr& e : failures)
        if (e) std::rethrow_exception(e);
    for (const std::string& run : runs) out += run;
    out += "],\"backdrops\":";
    out += jsonio::write(backdropsToJson(backdrops, keptBackdropRecords));
    out += ",\"printareas\":";
    out += jsonio::write(printAreasToJson(document));
    out += "}\n";
    return out;
}

TProjectSaveResult saveProjectFile(const QString& fileName, const TShapeList& document, TBackdropList& backdrops,
                                   const TJsonRecords& keptBackdropRecords) {
    TProjectSaveResult result;
    const std::string text = projectFileText(document, backdrops, keptBackdropRecords);
    result.Saved = writeFileReplacing(fileName, text, &result.ErrorText);
    return result;
}

// ---- Reading -------------------------------------------------------------------------

void clearProjectDocument(TShapeList& document, TIntersections& intersections) {
    clearIntersectionList(intersections);
    document.clearAll();
}

// The file's text as read, with what its reading met, and the file as it
// stood before the read (to tell whether it changed since).
struct TProjectPrefetch::TText {
    QByteArray Bytes;
    bool Failed = false;
    QString ErrorText;  // why the file could not be read (Failed)
    qint64 Size = -1;
    QDateTime Changed;
    // The text indexed (none when it is no JSON: ParseError then says why).
    std::unique_ptr<jsonio::TDeferredArrayText> Parsed;
    std::string ParseError;
    // A damaged file: the text of what could be read (Parsed indexes it) and
    // what was left out besides the records named in it.
    std::string Salvaged;
    QStringList SalvageNotes;
    // The shape records built ahead from this style (then taken from Parsed).
    std::optional<TProjectPrefetch::TRecordStyle> BuiltFrom;
    std::vector<TBuiltShape> Built;
};

namespace {

// When and how large the file is now; a folder or a missing file never matches a text read.
std::pair<qint64, QDateTime> fileStamp(const QString& fileName) {
    const QFileInfo info(fileName);
    if (!info.isFile()) return {-1, QDateTime()};
    return {info.size(), info.lastModified()};
}

// The text the records are read from: what could be read of a damaged file, else the file's own.
std::string_view sourceOf(const TProjectPrefetch::TText& text) {
    if (!text.Salvaged.empty()) return text.Salvaged;
    return std::string_view(text.Bytes.constData(), std::size_t(text.Bytes.size()));
}

// Indexes the source of the text (the file's bytes, or what could be read of them).
void indexText(TProjectPrefetch::TText& text) {
    const std::string_view source = sourceOf(text);
    const std::size_t readable = text.Salvaged.empty() ? std::size_t(text.Bytes.capacity() - text.Bytes.size())
                                                       : text.Salvaged.capacity() - text.Salvaged.size();
    text.Parsed = jsonio::TDeferredArrayText::parse(source, "shapes", &text.ParseError, readable);
}

// A text the parser refused: what can be read of it as a project, with what
// was left out; nothing changes when none of it reads as one.
void salvageText(TProjectPrefetch::TText& text) {
    std::optional<TProjectSalvage> salvage =
        salvageProjectText(std::string_view(text.Bytes.constData(), std::size_t(text.Bytes.size())));
    if (!salvage) return;
    std::string firstError = text.ParseError;
    text.Salvaged = std::move(salvage->Text);
    text.Salvaged.reserve(text.Salvaged.size() + jsonio::TDeferredArrayText::kReadAheadBytes);
    indexText(text);
    if (!text.Parsed) {
        // Not expected: the pieces each parsed. The file then counts as no project, as before.
        text.Salvaged.clear();
        text.ParseError = firstError;
        return;
    }
    text.SalvageNotes = std::move(salvage->Skipped);
}

// Reads and indexes the file (any thread; nothing but the file is touched).
std::unique_ptr<TProjectPrefetch::TText> readProjectText(const QString& fileName) {
    auto text = std::make_unique<TProjectPrefetch::TText>();
    std::tie(text->Size, text->Changed) = fileStamp(fileName);
    QFile file(fileName);
    if (QFileInfo(fileName).isDir() || !file.open(QIODevice::ReadOnly)) {
        text->Failed = true;
        text->ErrorText = QFileInfo(fileName).isDir() ? QStringLiteral("it is a folder") : file.errorString();
        return text;
    }
    // Read with room behind the text, so the parser indexes it where it stands.
    QByteArray& bytes = text->Bytes;
    const qint64 size = file.size();
    if (size > 0 && size < std::numeric_limits<int>::max() - qint64(jsonio::TDeferredArrayText::kReadAheadBytes)) {
        bytes.reserve(qsizetype(size) + qsizetype(jsonio::TDeferredArrayText::kReadAheadBytes));
        bytes.resize(qsizetype(size));
        const qint64 got = file.read(bytes.data(), size);
        bytes.resize(qsizetype(std::max<qint64>(got, 0)));
        if (got == size) bytes += file.readAll();  // a file that grew meanwhile is read to its end
    } else {
        bytes = file.readAll();
    }
    if (file.error() != QFileDevice::NoError) {
        text->Failed = true;
        text->ErrorText = file.errorString();
        return text;
    }
    // The shape records are built one at a time as they are read, so a large
    // drawing never stands in memory as one JSON value.
    text->Parsed =
        jsonio::TDeferredArrayText::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())), "shapes",
                                          &text->ParseError, std::size_t(bytes.capacity() - bytes.size()));
    if (!text->Parsed) salvageText(*text);
    return text;
}

// The document read from an indexed text (none: the text is no JSON).
TProjectReadResult readProjectFromText(jsonio::TDeferredArrayText* text, const std::string& parseError,
                                       std::size_t bytes, const QString& projectFileName, TShapeList& document,
                                       TIntersections& intersections, const TProjectReadContext& context,
                                       std::vector<TBuiltShape>* built = nullptr) {
    TProjectReadResult result;
    clearProjectDocument(document, intersections);
    // The file's layers replace the default one.
    document.deleteLayer(0);

    if (!text || !text->root().is_object()) {
        result.Status = TProjectReadStatus::NotAProject;
        result.ErrorText = text ? QStringLiteral("the text is JSON, but not an object")
                                : QStringLiteral("the text is not JSON: ") + QString::fromStdString(parseError);
        document.addLayer(-1, QString(), true);
        afterRead(document);
        return result;
    }

    ProjectReader reader(document, intersections, context, projectFileName, result, bytes, built);
    try {
        reader.read(*text);
    } catch (const std::exception& e) {
        // What was read stays, kept usable: unique ids and a layer for every
        // shape, as the editing commands and the undo history rely on both.
        reader.finishIds();
        if (document.Layers().empty()) document.addLayer(-1, QString(), true);
        document.restoreLayers();
        result.Status = TProjectReadStatus::Failed;
        result.ErrorText = QString::fromUtf8(e.what());
        return result;
    }
    afterRead(document);
    result.Status = TProjectReadStatus::Loaded;
    result.FileName = projectFileName;
    return result;
}

} // namespace

TProjectPrefetch::TProjectPrefetch(const QString& fileName, std::optional<TRecordStyle> recordStyle)
    : FFileName(fileName) {
    FThread = std::thread([this, recordStyle] {
        try {
            FText = readProjectText(FFileName);
            if (recordStyle && !FText->Failed && FText->Parsed && FText->Parsed->root().is_object()) {
                if (const TJson* shapes = jsonio::findMember(FText->Parsed->root(), "shapes");
                    shapes && shapes->is_array()) {
                    TProjectReadContext style;
                    // One core is left to the window being built meanwhile.
                    style.Threads = std::max(1u, TIntersectionGrowth::threadCount() - 1);
                    style.CurrentColor = recordStyle->Color;
                    style.CurrentThickness = recordStyle->Thickness;
                    style.CurrentDash = recordStyle->Dash;
                    FText->Built = buildShapeRecords(*FText->Parsed, style);
                    FText->BuiltFrom = recordStyle;
                }
            }
        } catch (...) {
            // Out of memory, say: the reader then reads the file itself and meets it there.
            FText.reset();
        }
    });
}

TProjectPrefetch::~TProjectPrefetch() {
    if (FThread.joinable()) FThread.join();
}

std::unique_ptr<TProjectPrefetch::TText> TProjectPrefetch::take() {
    if (FThread.joinable()) FThread.join();
    std::unique_ptr<TText> text = std::move(FText);
    // A file changed (or gone) since it was read is read again by the caller.
    if (text && fileStamp(FFileName) != std::make_pair(text->Size, text->Changed)) text.reset();
    return text;
}

TProjectReadResult readProjectFromBytes(const QByteArray& bytes, const QString& projectFileName, TShapeList& document,
                                        TIntersections& intersections, const TProjectReadContext& context) {
    TProjectPrefetch::TText text;
    text.Bytes = bytes;
    text.Parsed =
        jsonio::TDeferredArrayText::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())), "shapes",
                                          &text.ParseError, std::size_t(bytes.capacity() - bytes.size()));
    if (!text.Parsed) salvageText(text);
    TProjectReadResult result = readProjectFromText(text.Parsed.get(), text.ParseError, std::size_t(bytes.size()),
                                                    projectFileName, document, intersections, context);
    result.SkippedRecords << text.SalvageNotes;
    return result;
}

TProjectReadResult readProjectFile(const QString& fileName, TShapeList& document, TIntersections& intersections,
                                   const TProjectReadContext& context) {
    std::unique_ptr<TProjectPrefetch::TText> text;
    if (context.Prefetch && context.Prefetch->fileName() == fileName) text = context.Prefetch->take();
    if (!text) text = readProjectText(fileName);
    if (text->Failed) {
        TProjectReadResult result;
        clearProjectDocument(document, intersections);
        result.Status = TProjectReadStatus::Failed;
        result.ErrorText = text->ErrorText;
        return result;
    }
    const TProjectPrefetch::TRecordStyle style{context.CurrentColor, context.CurrentThickness, context.CurrentDash};
    if (text->BuiltFrom && *text->BuiltFrom != style) {
        // Built from another style than the reader's: built again, from a fresh index of the text.
        text->Built.clear();
        text->BuiltFrom.reset();
        indexText(*text);
    }
    TProjectReadResult result =
        readProjectFromText(text->Parsed.get(), text->ParseError, std::size_t(text->Bytes.size()), fileName, document,
                            intersections, context, text->BuiltFrom ? &text->Built : nullptr);
    result.SkippedRecords << text->SalvageNotes;
    return result;
}
