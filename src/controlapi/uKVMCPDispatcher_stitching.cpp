// The stitching routes: holes along the route between two points over the
// existing outlines, holes round a closed outline, the hosts of the holes,
// the automatic stitch order and the thread of the holes. Placement itself is
// the stitching core's; the routes read their options, check them before
// anything changes, hand the window's iron, layer and settings to it and
// report the holes made.
#include "controlapi/uKVMCPDispatcher.h"

#include "controlapi/uKVMCPRequest.h"
#include "geometry/UPathConnection.h"
#include "geometry/uIntersectionUpkeep.h"
#include "stitching/uStitchCorners.h"
#include "stitching/uStitchLoops.h"
#include "stitching/uStitchOrder.h"
#include "stitching/uStitchRoute.h"
#include "stitching/UKorvel_threads.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <unordered_set>

namespace {

constexpr const char* kInvalidBody = "invalid JSON body";

std::string okFalse(const char* aText) { return "{\"ok\":false,\"error\":" + mcpJsonString(aText) + "}"; }

std::string idList(const std::vector<int>& aIds) {
    std::string s = "[";
    for (std::size_t i = 0; i < aIds.size(); ++i) {
        if (i > 0) s += ',';
        s += std::to_string(aIds[i]);
    }
    return s + "]";
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The stitch options of a placing route, read and checked before anything changes.
struct TStitchRequestOptions {
    std::string Mode = "auto";
    float PitchMm = 4.0f;
    int HoleCount = 10;
    std::optional<int> CornerMode;
    QString BladeType = QStringLiteral("D");
    int Layer = 0;
};

// The blade letter of the window's iron for the length of one request.
class TBladeLetter {
public:
    TBladeLetter(const std::shared_ptr<TPrickingIron>& aIron, const QString& aLetter) : FIron(aIron) {
        if (!FIron) return;
        FOld = FIron->FBladeType;
        FIron->FBladeType = aLetter;
    }
    ~TBladeLetter() {
        if (FIron) FIron->FBladeType = FOld;
    }
    TBladeLetter(const TBladeLetter&) = delete;
    TBladeLetter& operator=(const TBladeLetter&) = delete;

private:
    std::shared_ptr<TPrickingIron> FIron;
    QString FOld;
};

} // namespace

// ---- The window's stitch state without a window ------------------------------------------------

TStitchSettings TKVMCPWindow::stitchSettings() {
    TStitchSettings s;
    takeSearchOptions(s, options());
    return s;
}

TStitchContext TKVMCPWindow::stitchContext() {
    TStitchContext c;
    const TKVMCPHoleStyle style = holeStyle();
    c.ActiveLayer = activeLayer();
    c.Iron = style.Iron;
    c.Inverted = style.Inverted;
    c.ToolStyle = toolHoleStyle(style.Color);
    const TPalletList& palette = this->palette();
    if (palette.size() > std::size_t(kPalletStitchingHole) && palette[std::size_t(kPalletStitchingHole)])
        c.PaletteStyle = paletteHoleStyle(*palette[std::size_t(kPalletStitchingHole)]);
    c.PickRadius = pickRadiusMm(view().FScale.X);
    c.PalletVisible = palletVisibility(palette);
    return c;
}

std::vector<TKV_Path*> TKVMCPWindow::applyHolePlacement(THolePlacement& aPlacement) {
    std::vector<TKV_Path*> added = ::applyHolePlacement(document(), aPlacement, stitchLinks());
    for (TKV_Path* s : added)
        if (s->FShapeType != ShapeTypes::StitchHole) calcIntersectionsOfPath(*s);
    return added;
}

namespace {

// The options shared by the two placing routes. Counts and pitches that
// would drive the walks without end are refused here.
std::optional<std::string> readStitchOptions(const TJson& aBody, TStitchRequestOptions& aOptions) {
    aOptions.Mode = lower(mcpreq::optionalString(aBody, "mode", "auto"));
    aOptions.PitchMm = mcpreq::optionalFloat(aBody, "pitchMm", 4.0f);
    if (const TJson* m = mcpreq::member(aBody, "holeCount")) aOptions.HoleCount = mcpreq::numberAsInt(*m, "member \"holeCount\"");
    if (const TJson* m = mcpreq::member(aBody, "cornerMode")) aOptions.CornerMode = mcpreq::numberAsInt(*m, "member \"cornerMode\"");
    const std::string type = lower(mcpreq::optionalString(aBody, "stitchType", "diamond"));
    aOptions.BladeType = type == "french" ? QStringLiteral("F")
                         : type == "flat" ? QStringLiteral("L")
                         : type == "round" ? QStringLiteral("R")
                                           : QStringLiteral("D");
    if (!(aOptions.PitchMm > 0.0f)) return mcpErrorReply("pitchMm must be greater than 0");
    if (aOptions.HoleCount > kMaxStitchPositions)
        return mcpErrorReply("holeCount must not exceed " + std::to_string(kMaxStitchPositions));
    return std::nullopt;
}

// Whether a walk's pitch is the one asked for: a walk that reaches the end
// divides the route evenly, which moves its pitch by at most half a pitch
// over the holes; the automatic search moves it by its steps more.
bool pitchAsAsked(float aWalked, float aAsked, bool aSearched, const TKV_Options& aOptions) {
    double reach = 0.5 * aAsked;
    if (aSearched)
        reach += double(std::clamp(aOptions.FAutoPitchSteps, 0, kMaxPitchSearchSteps)) *
                 std::fabs(double(aOptions.FAutoPitchPrecision));
    return std::fabs(double(aWalked) - aAsked) <= reach;
}

// What a refused hole count is told of the counts the walk can lay.
std::string nearbyCountsText(const std::vector<int>& aCounts) {
    if (aCounts.size() != 2) return {};
    return "; the nearest counts it can lay are " + std::to_string(aCounts[0]) + " and " + std::to_string(aCounts[1]);
}

// Ids of the shapes in the list that are holes.
std::vector<int> holeIds(const std::vector<TKV_Path*>& aShapes) {
    std::vector<int> ids;
    for (const TKV_Path* s : aShapes)
        if (s->FShapeType == ShapeTypes::StitchHole) ids.push_back(s->FID);
    return ids;
}

} // namespace

// ---- Along a route ----------------------------------------------------------------------------------

std::string TKVMCPDispatcher::mcpStitchAlongPath(std::string_view, const std::string& aBody) {
    const auto body = mcpreq::parseObject(aBody);
    if (!body) return mcpErrorReply(kInvalidBody);
    const TJson* startMember = mcpreq::member(*body, "startPoint");
    const TJson* endMember = mcpreq::member(*body, "endPoint");
    if (!startMember || !endMember || !startMember->is_object() || !endMember->is_object())
        return mcpErrorReply("startPoint and endPoint are required");
    const TPointF start = mcpreq::requirePoint(*startMember, "member \"startPoint\"");
    const TPointF end = mcpreq::requirePoint(*endMember, "member \"endPoint\"");
    TStitchRequestOptions opt;
    if (const auto refused = readStitchOptions(*body, opt)) return *refused;
    const int cornerMode = opt.CornerMode.value_or(2);
    opt.Layer = mcpReadLayerId(*body, FWindow.activeLayer());

    TShapeList& doc = FWindow.document();
    TStitchContext ctx = FWindow.stitchContext();
    ctx.ActiveLayer = opt.Layer;
    const TBladeLetter blade(ctx.Iron, opt.BladeType);
    if (!ctx.Iron) throw EMCPStateError("no pricking iron is selected");

    TVertexNetwork network(doc, FWindow.intersections());
    if (!network.dpConnect(start, end)) return okFalse("no route found between startPoint and endPoint");
    const TRouteVertex* endVertex = network.GetVertex(end);
    if (!endVertex) return okFalse("destination vertex not found in network");
    const TRouteStitchRequest route = makeRouteStitchRequest(network, *endVertex, end, start, start);
    std::vector<TKV_Path*> pieces;
    for (const auto& piece : route.Route) pieces.push_back(piece.get());

    // Corner modes: the route as one chain from the start, holes at its corners or per shape.
    const bool count = opt.Mode == "count";
    if (count && opt.HoleCount <= 1) return okFalse("cannot compute pitch: no route or holeCount <= 1");
    if (cornerMode <= 1 && !pieces.empty()) {
        std::vector<TKV_Path*> chain;
        std::vector<std::unique_ptr<TKV_Path>> copies;
        sortIntoChain(pieces, chain, copies, start);
        if (!chain.empty()) {
            const float threshold = FWindow.options().FCornerAngleThreshold;
            float pitch = opt.PitchMm;
            // A wanted count holds with corners too: the pitch at which the
            // runs between them take exactly that many holes.
            if (count) {
                THolePlacer counter(doc, ctx, FWindow.stitchLinks());
                const std::optional<float> fitted =
                    cornerPitchForCount(counter, cornerMode == 0, threshold, chain, false, opt.HoleCount, pitch);
                if (!fitted) return okFalse("the corners allow no placement of holeCount holes along this route");
                pitch = *fitted;
            }
            THolePlacer placer(doc, ctx, FWindow.stitchLinks());
            const TCornerPlacementResult r = cornerMode == 0
                                                 ? placeHolesBetweenCorners(placer, pitch, threshold, chain, false, false)
                                                 : placeHolesPerShape(placer, pitch, chain, false, false);
            THolePlacement placement = placer.takePlacement();
            if (placement.newHoleCount() > 0) {
                const std::vector<int> ids = holeIds(FWindow.applyHolePlacement(placement));
                FWindow.saveUndoSnapshot(QStringLiteral("L43377"));
                FWindow.repaintCanvas();
                // The pitch as laid: the holes' mean spacing along the route.
                const float laid = meanSpacing(r.Positions, false);
                return "{\"ok\":true,\"holeCount\":" + std::to_string(ids.size()) +
                       ",\"actualPitchMm\":" + mcpUpTo3(laid > 0.0f ? laid : pitch) +
                       ",\"cornerMode\":" + std::to_string(cornerMode) + ",\"createdIds\":" + idList(ids) + "}";
            }
        }
    }

    // The walk: the start pitch, then (auto and count) the pitch at which the
    // walk ends exactly on the end point.
    float startPitch = opt.PitchMm;
    if (count) startPitch = endVertex->FMinDist / float(opt.HoleCount - 1);
    TStitchSettings search = FWindow.stitchSettings();
    search.PitchMode = count ? TPitchMode::HoleCount : opt.Mode == "auto" ? TPitchMode::AutoPitch : TPitchMode::FixedPitch;
    search.FixedPitch = opt.PitchMm;
    search.WantedHoleCount = opt.HoleCount;
    search.AutoPitchSteps = std::clamp(search.AutoPitchSteps, 0, kMaxPitchSearchSteps);
    THolePlacer placer(doc, ctx, FWindow.stitchLinks());
    TRouteWalker walker(doc, pieces, placer);
    TRouteTrial trial;
    trial.StartPoint = start;
    trial.EndPoint = end;
    trial.HintPoint = route.HintPoint;
    trial.TrialPitch = startPitch;
    float base = startPitch;
    std::vector<int> nearby;
    if (startPitch > 0.0f) searchRoutePitch(walker, trial, search, base, &nearby);
    const TKV_Options& options = FWindow.options();

    // A walk that found no way along the route, or laid something other than
    // what was asked (it stops where the next step finds no point, and then
    // takes the end point for the next hole), lays nothing.
    if (trial.BestCount == 0 || trial.BestPoints.empty()) {
        if (trial.EndlessLoopTrials > 0) return okFalse("the walk did not reach endPoint within 5000 mm");
        if (trial.TooManyPositions) return okFalse("the walk needs more holes than the limit allows");
        return okFalse("no holes could be laid along the route");
    }
    if (count && static_cast<int>(trial.BestPoints.size()) != opt.HoleCount)
        return okFalse(("the walk cannot lay holeCount holes along this route" + nearbyCountsText(nearby)).c_str());
    if (!count && !pitchAsAsked(trial.BestPitch, opt.PitchMm, opt.Mode == "auto", options))
        return okFalse("the walk cannot lay holes at pitchMm along this route");

    // The best trial's holes in the style of palette entry 36, not linked.
    for (std::size_t i = 0; i < trial.BestPoints.size(); ++i) {
        float angle = 0.0f;
        const TPointF direction = i < trial.BestDirections.size() ? trial.BestDirections[i] : TPointF(1.0f, 0.0f);
        calcDirectionAndAngle(TPointF(0.0f, 0.0f), direction, angle);
        placer.lay(placer.makeHole(ctx.PaletteStyle, trial.BestPoints[i], angle));
    }
    THolePlacement placement = placer.takePlacement();
    // The links of the stitch tool stay as they were: these holes are no stitch of it.
    placement.Links = FWindow.stitchLinks();
    std::vector<int> ids;
    if (placement.newHoleCount() > 0) {
        ids = holeIds(FWindow.applyHolePlacement(placement));
        // Never linked: not even by the order repair while the simulation shows (after POST /thread).
        FWindow.saveUndoSnapshotKeepingLinks(QStringLiteral("L43458"));
        FWindow.repaintCanvas();
    }
    // The pitch as laid: the holes' mean spacing along the route.
    const float laid = meanSpacing(trial.BestPoints, false);
    return "{\"ok\":true,\"holeCount\":" + std::to_string(ids.size()) + ",\"actualPitchMm\":" +
           mcpUpTo3(laid > 0.0f ? laid : trial.BestPitch) + ",\"createdIds\":" + idList(ids) + "}";
}

// ---- Round a loop -----------------------------------------------------------------------------------

std::string TKVMCPDispatcher::mcpStitchLoop(std::string_view, const std::string& aBody) {
    const auto body = mcpreq::parseObject(aBody);
    if (!body) return mcpErrorReply(kInvalidBody);
    const TJson* pointMember = mcpreq::member(*body, "pointOnLoop");
    if (!pointMember || !pointMember->is_object()) return mcpErrorReply("pointOnLoop is required");
    const TPointF point = mcpreq::requirePoint(*pointMember, "member \"pointOnLoop\"");
    TStitchRequestOptions opt;
    if (const auto refused = readStitchOptions(*body, opt)) return *refused;
    opt.Layer = mcpReadLayerId(*body, FWindow.activeLayer());

    TShapeList& doc = FWindow.document();
    const std::vector<TKV_Path*> hits = pickShapesAtPoint(FWindow.geometryToolContext(), point, false, true, false, false);
    if (hits.empty()) return okFalse("no shape found near pointOnLoop");
    const TLoopStitchRequest loop = loopStitchRequestForShape(doc, *hits.front());
    if (loop.Shapes.empty()) return okFalse("shape at pointOnLoop is not part of a closed loop");

    std::unordered_set<int> existing;
    for (const TKV_Path* s : doc) existing.insert(s->FID);
    // The pricking tab as the request sets it, for this placement only.
    TStitchSettings settings = FWindow.stitchSettings();
    settings.FixedPitch = opt.PitchMm;
    if (opt.Mode == "count") {
        settings.PitchMode = TPitchMode::HoleCount;
        settings.WantedHoleCount = opt.HoleCount;
    } else if (opt.Mode == "fixed") {
        settings.PitchMode = TPitchMode::FixedPitch;
    } else {
        settings.PitchMode = TPitchMode::AutoPitch;
    }
    if (opt.CornerMode) settings.CornerMode = *opt.CornerMode;
    TStitchContext ctx = FWindow.stitchContext();
    ctx.ActiveLayer = opt.Layer;
    const TBladeLetter blade(ctx.Iron, opt.BladeType);
    THolePlacement placement = computeHolesAlongChain(doc, loop.Shapes, loop.StartPoint, settings, ctx, FWindow.stitchLinks());
    const int holes = std::max(placement.Count, 0);
    const float pitch = placement.Pitch;
    // A placement that lays nothing changes nothing: no step, and no success.
    const bool changes = placement.Error == TStitchError::None && placement.Count >= 0 && placement.changesDocument();
    if (placement.Error == TStitchError::CountNotLaid)
        return okFalse(("the walk cannot lay holeCount holes round the loop" + nearbyCountsText(placement.NearbyCounts)).c_str());
    if (!changes) return okFalse("no holes could be laid round the loop");
    FWindow.applyHolePlacement(placement);
    FWindow.saveUndoSnapshot(QStringLiteral("L42027"));
    FWindow.repaintCanvas();
    std::vector<int> created;
    for (const TKV_Path* s : doc)
        if (s->FShapeType == ShapeTypes::StitchHole && !existing.contains(s->FID)) created.push_back(s->FID);
    return "{\"ok\":true,\"holeCount\":" + std::to_string(holes) + ",\"actualPitchMm\":" + mcpUpTo3(pitch) +
           ",\"createdIds\":" + idList(created) + "}";
}

// ---- Order, hosts and thread ------------------------------------------------------------------------

std::string TKVMCPDispatcher::mcpStitchHosts(std::string_view, const std::string&) {
    std::string s = "{\"ok\":true,\"holes\":[";
    bool first = true;
    for (const TStitchHostEntry& e : listStitchHosts(FWindow.document())) {
        if (!first) s += ',';
        first = false;
        s += "{\"id\":" + std::to_string(e.HoleID) + ",\"host\":" + std::to_string(e.HostID);
        if (e.HostID >= 0) s += ",\"param\":" + mcpFixed(e.Param, 4);
        s += '}';
    }
    return s + "]}";
}

std::string TKVMCPDispatcher::mcpFixStitchOrder(std::string_view, const std::string&) {
    TShapeList& doc = FWindow.document();
    std::vector<TKV_Path*> holes;
    for (TKV_Path* s : doc)
        if (s->FShapeType == ShapeTypes::StitchHole) holes.push_back(s);
    // Holes already in order keep their records: that is no step.
    std::vector<TJson> records;
    records.reserve(holes.size());
    for (const TKV_Path* h : holes) records.push_back(h->toJson());
    const int reordered = reorderStitchesAlongShapes(doc, holes);
    bool relinked = false;
    for (std::size_t i = 0; i < holes.size() && !relinked; ++i) relinked = holes[i]->toJson() != records[i];
    if (relinked) {
        FWindow.saveUndoSnapshot(QStringLiteral("L41458"));
        FWindow.repaintCanvas();
    }
    return "{\"ok\":true,\"reordered\":" + std::to_string(reordered) + "}";
}

std::string TKVMCPDispatcher::mcpSetThread(std::string_view, const std::string& aBody) {
    const auto body = mcpreq::parseObject(aBody);
    if (!body) return mcpErrorReply(kInvalidBody);
    // Everything is read and checked before anything changes.
    TKV_Options& options = FWindow.options();
    const float cycle = mcpreq::optionalFloat(*body, "cycleMm", options.FThreadCycleMm);
    const float leather = mcpreq::optionalFloat(*body, "leatherMm", options.FLeatherThicknessMm);
    const float phase = mcpreq::optionalFloat(*body, "startPhase", options.FThreadStartPhase);
    const TJson* codeMember = mcpreq::member(*body, "code");
    const std::string code = mcpreq::optionalString(*body, "code", "");
    const TJson* diameterMember = mcpreq::member(*body, "diameterMm");
    const float diameter = mcpreq::optionalFloat(*body, "diameterMm", 0.0f);
    std::optional<std::unordered_set<int>> listed;
    if (const TJson* ids = mcpreq::member(*body, "shapeIds")) {
        if (!ids->is_array()) throw EMCPRequestError("member \"shapeIds\" must be an array");
        listed.emplace();
        for (const TJson& v : *ids) listed->insert(mcpreq::numberAsInt(v, "an element of member \"shapeIds\""));
    }
    // The simulator divides by the cycle and draws the thread's width from the diameter.
    if (!(cycle > 0.0f)) return mcpErrorReply("cycleMm must be greater than 0");
    if (leather < 0.0f) return mcpErrorReply("leatherMm must not be negative");
    if (diameter < 0.0f) return mcpErrorReply("diameterMm must not be negative");

    options.FThreadCycleMm = cycle;
    options.FLeatherThicknessMm = leather;
    options.FThreadStartPhase = phase;
    int applied = 0;
    bool changed = false;
    if (codeMember || diameterMember) {
        const QString threadCode = QString::fromStdString(code);
        for (TKV_Path* s : FWindow.document()) {
            if (s->FShapeType != ShapeTypes::StitchHole || (listed && !listed->contains(s->FID))) continue;
            if (codeMember && s->FThreadCode != threadCode) {
                s->setField(s->FThreadCode, threadCode);
                changed = true;
            }
            if (diameterMember && s->FThreadDiameter != diameter) {
                s->setField(s->FThreadDiameter, diameter);
                changed = true;
            }
            ++applied;
        }
    }
    FWindow.showStitchPattern();
    FWindow.repaintCanvas();
    // The options are no part of the drawing: a step only when a hole changed.
    if (changed) FWindow.saveUndoSnapshot(QStringLiteral("L41534"));
    return "{\"ok\":true,\"applied\":" + std::to_string(applied) + ",\"cycleMm\":" + mcpFixed(options.FThreadCycleMm, 1) +
           ",\"leatherMm\":" + mcpFixed(options.FLeatherThicknessMm, 2) +
           ",\"startPhase\":" + mcpFixed(options.FThreadStartPhase, 2) + "}";
}

// ---- The thread catalog ---------------------------------------------------------------------

namespace {

std::string text(const QString& s) { return mcpJsonString(s.toStdString()); }

const char* twistName(TThreadTwist aTwist) {
    switch (aTwist) {
        case twS: return "twS";
        case twBraid: return "twBraid";
        case twZ: break;
    }
    return "twZ";
}

const char* kindName(TThreadKind aKind) {
    switch (aKind) {
        case tkGradient: return "gradient";
        case tkSequence: return "sequence";
        case tkSolid: break;
    }
    return "solid";
}

// "#RRGGBB", alpha dropped.
std::string hexColour(TAlphaColor aColor) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", unsigned(aColor & 0xFFFFFFu));
    return buf;
}

} // namespace

std::string TKVMCPDispatcher::mcpListThreads(std::string_view, const std::string&) {
    initThreadCatalog();
    std::string out = "{\"ok\":true,\"series\":[";
    const int count = getThreadSeriesCount();
    for (int i = 0; i < count; ++i) {
        const TThreadSeriesInfo s = getThreadSeries(i);
        if (i > 0) out += ',';
        out += "{\"key\":" + text(s.Key) + ",\"brand\":" + text(s.Brand) + ",\"brandJa\":" + text(s.BrandJa) +
               ",\"series\":" + text(s.Series) + ",\"seriesJa\":" + text(s.SeriesJa) +
               ",\"material\":" + text(s.Material) + ",\"materialJa\":" + text(s.MaterialJa) +
               ",\"twist\":\"" + twistName(s.Twist) + "\",\"strands\":" + std::to_string(s.Strands) +
               ",\"sizes\":[";
        for (std::size_t k = 0; k < s.Sizes.size(); ++k) {
            if (k > 0) out += ',';
            out += "{\"mm\":" + mcpFixed(s.Sizes[k].Diameter, 2) + ",\"name\":" + text(s.Sizes[k].Name) + "}";
        }
        out += "],\"colors\":[";
        for (std::size_t k = 0; k < s.Colors.size(); ++k) {
            const TThreadColorInfo& c = s.Colors[k];
            if (k > 0) out += ',';
            out += "{\"code\":" + text(c.Code) + ",\"name\":" + text(c.Name) + ",\"hex\":\"" +
                   hexColour(c.Color) + "\",\"kind\":\"" + kindName(c.Kind) + "\"}";
        }
        out += "]}";
    }
    return out + "]}";
}
