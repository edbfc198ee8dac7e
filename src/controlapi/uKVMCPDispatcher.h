// The request dispatcher of the local HTTP control interface: the route table
// and its matching rules, the JSON conventions shared by every route (reading
// request members, the shape description, reply layouts, error texts) and the
// routes themselves. Pure: it works on the document and a small interface of
// window operations (TKVMCPWindow), so a test drives it without a socket or a
// window. The main window runs routeMcpRequest on the GUI thread for every
// request the server hands over.
#pragma once

#include "controlapi/uKVMCPSharing.h"
#include "controlapi/uKVMCPShapeListTexts.h"
#include "geometry/uDrawingChecks.h"
#include "geometry/uGeometryToolContext.h"
#include "geometry/uShapeConversions.h"
#include "settings/UKV_Pallet.h"
#include "canvas/uCanvasView.h"
#include "settings/uOptions.h"
#include "editing/uShapePicking.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"
#include "platform/JsonIO.h"
#include "stitching/uStitchHoles.h"

#include <QString>

#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace jsonio {
class TJsonTextWriter;
}

// The content type of every reply.
inline constexpr const char* kMCPContentType = "application/json; charset=utf-8";

// A request member that is missing, of the wrong JSON type or out of range:
// the client's fault, so the request ends with status 400 and the message
// (a client may retry a 5xx; the same body would only fail again).
class EMCPRequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The window's state does not let the request run (no pricking iron
// selected, no line style current): status 409 and the message. Neither the
// client's body nor the server is at fault; the user can change the state.
class EMCPStateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Status of a request whose route raised: 400 for bad request values, 409
// for a state that does not allow it, 500 for any other failure.
inline constexpr int kMCPBadRequestStatus = 400;
inline constexpr int kMCPStateConflictStatus = 409;

// The style and iron a stitching hole made by the interface takes from the window.
struct TKVMCPHoleStyle {
    TAlphaColor Color = 0xFFFFFFFFu;
    TStrokeDash Dash = TStrokeDash::Solid;
    float Thickness = 1.0f;
    std::shared_ptr<TPrickingIron> Iron;   // the selected pricking iron; never null
    bool Inverted = false;                 // the window's inverted-stitch mode
};

// What the routes need of the main window. Every method runs on the GUI thread.
class TKVMCPWindow {
public:
    virtual ~TKVMCPWindow() = default;

    virtual TShapeList& document() = 0;
    virtual TIntersections& intersections() = 0;
    virtual const TPalletList& palette() const = 0;
    // Index of the current line style, -1 when none is current.
    virtual int currentPaletteIndex() const = 0;
    virtual int activeLayer() const = 0;
    virtual TKVMCPHoleStyle holeStyle() const = 0;

    // The window's intersection upkeep for one shape (suspended while dragging).
    virtual void calcIntersectionsOfPath(TKV_Path& aShape) = 0;
    // The shapes are about to be freed: nothing of the window may keep referring to them.
    virtual void letGoOfShapes(const std::vector<TKV_Path*>& aShapes) = 0;
    virtual void saveUndoSnapshot(const QString& aTag) = 0;
    // A step whose new holes stay unlinked: the window's repair of the stitch
    // order (which runs while the simulation shows) is left out of it.
    virtual void saveUndoSnapshotKeepingLinks(const QString& aTag) { saveUndoSnapshot(aTag); }
    virtual void repaintCanvas() = 0;

    // Undo and redo as the menu commands run them.
    virtual int undoDepth() const = 0;
    virtual int redoDepth() const = 0;
    virtual void actUndoExecute() = 0;
    virtual void actRedoExecute() = 0;
    // Empties the document like the new-project command without asking to
    // save: a fresh history whose first step is the empty document, the view fitted.
    virtual void newDocument() = 0;

    // The view: fitting it to the drawing like the reset-view command, and
    // reading and setting scale and offset; the canvas size in pixels.
    virtual void actResetViewExecute() = 0;
    virtual TCanvasView view() const = 0;
    virtual void setView(const TCanvasView& aView) = 0;
    virtual TPointF canvasSize() const = 0;

    // ---- Marking tools (defaults in uKVMCPDispatcher_marking.cpp: the
    //      current palette entry's style, a mark 3 mm long) -------------------
    // The centre lines as the centre-line tool adds them (one snapshot for all).
    virtual std::vector<TKV_Path*> addCenterLines(TPointF aP1, TPointF aP2, int aDivisions, bool aWithEnds,
                                                  float aLength);
    // One distance mark across aRefShape at aPoint; none when it has no straight segment there.
    virtual TKV_Path* createDistanceMark(TKV_Path& aRefShape, TPointF aPoint);
    // ---- Geometry operations, drawing checks and stitching. Each default runs
    //      korvel_core's operation on the document alone; the main window runs
    //      its own commands (status line, messages, its stitch state).

    // The document, intersections, active layer and view as the geometry tools take them.
    virtual TGeometryToolContext geometryToolContext();
    // Recomputes the window's drawing-check warnings and returns them.
    virtual std::vector<TLintWarning> calcLintWarnings();
    // Fixes the shape's drawing-check issues: one undo snapshot and a repaint
    // when anything changed.
    virtual bool resolveShapeIssues(TKV_Path& aShape);
    // Regularises the whole drawing (one snapshot when anything changed); the number of edits.
    virtual int regularizeAllShapes();
    // The trim tool's click at a drawing point: one snapshot when a shape was trimmed.
    virtual bool trimAtPoint(TPointF aPoint);
    // Splits a line, arc or circle at the point; no snapshot.
    virtual bool splitShapeAtPoint(TKV_Path& aShape, TPointF aPoint);
    // Mirrored copies of the shapes across the line; no snapshot.
    virtual bool mirrorShapes(const std::vector<TKV_Path*>& aShapes, TKV_Path& aAxis);
    // Rounds the corner of two crossing lines: one snapshot, everything
    // unselected, a repaint; the arc (in the document).
    virtual TKV_Path* roundCorner(TKV_Path& aLine1, TKV_Path& aLine2, TPointF aCorner, float aRadius);
    virtual int snapArcAndBezierEndsToLines();
    // The pricking tab's settings, the context of a placement (iron, layer,
    // styles) and the stitch tool's hole references.
    virtual TStitchSettings stitchSettings();
    virtual TStitchContext stitchContext();
    virtual TStitchLinks& stitchLinks() { return FDefaultLinks; }
    // Adds a placement's shapes to the document (the links follow); the shapes added.
    virtual std::vector<TKV_Path*> applyHolePlacement(THolePlacement& aPlacement);
    // The options the stitch simulator and the pitch search read.
    virtual TKV_Options& options() { return FDefaultOptions; }
    // The stitch simulation is shown.
    virtual void showStitchPattern() { options().FShowStitchPattern = true; }

    // ---- The pointer: probes and replayed clicks.

    // How the window picks shapes: view, active layer, palette, snapping.
    virtual TPickContext pickContext();
    // The select tool's test on a press: the top-most selected shape under the canvas point.
    virtual bool getSelectedShapeAt(TKV_Path*& aShape, TPointF aScreenPoint);
    // The window's sticky snap point is set.
    virtual bool stickyExists() const { return false; }
    // A left-button press and release at the canvas point, as the user's click
    // into the active tool. Without a window there is no tool to click into.
    virtual void replayClick(TPointF /*aScreenPoint*/, Qt::KeyboardModifiers /*aModifiers*/) {}
    // The selected shapes as the window last counted them.
    virtual int selectionCount();

protected:
    TStitchLinks FDefaultLinks;
    TKV_Options FDefaultOptions;
};

// A reply: status and JSON body.
struct TKVMCPReply {
    int Status = 200;
    std::string Body;
};

// ---- JSON conventions -------------------------------------------------------------

// The text as a JSON string: quotes, backslashes and control characters
// escaped, other characters kept as UTF-8 (bytes that are not valid UTF-8
// become U+FFFD).
std::string mcpJsonString(std::string_view aUtf8);
// {"error": text}.
std::string mcpErrorReply(std::string_view aText);
// A formatted number with fixed decimals ("%.Nf"), "." as separator.
std::string mcpFixed(double aValue, int aDecimals);
// At most three decimals without trailing zeros ("0.###"): 2.5, 10, 0.125.
std::string mcpUpTo3(double aValue);

// The distance (mm) from a drawing point to a shape's outline segments; a dot
// or hole by its centre; the largest single for an outline of under two points.
float mcpHitDistance(TKV_Path& aShape, TPointF aProbe);
// The integer after the last "/" of the path; -1 when it is not one.
int idFromPath(std::string_view aPath);
// Outline element kind as a letter: move "M", line "L", curve "C", close "Z".
const char* pathPointKindLetter(TPathPointKind aKind);
// {"x": X, "y": Y}, the singles widened to double.
TJson mcpPointToJson(TPointF aPoint);
// The full shape description, members in their fixed order. Like the menus'
// info it computes the centre, box and length, which may refresh the shape's caches.
TJson shapeToJson(TKV_Path& aShape);
// The lighter entry of the shape list, written straight into the reply's
// text: the list of a large drawing would otherwise build a value (and its
// allocations) for every outline point.
void writeShapeEntry(jsonio::TJsonTextWriter& aOut, TKV_Path& aShape);
// The same with the "data" member given as its text (outlineEntryText).
void writeShapeEntry(jsonio::TJsonTextWriter& aOut, TKV_Path& aShape, std::string_view aDataText);
// The same with the end points and the centre given (FStartPt and FEndPt as
// they were before derivedCenter, which may move them, and what it gave):
// reads the shape and nothing else, so it serves a stored shape on any thread.
void writeShapeEntry(jsonio::TJsonTextWriter& aOut, const TKV_Path& aShape, TPointF aStart, TPointF aEnd,
                     TPointF aCenter, std::string_view aDataText);
// The "data" member of a shape entry: the outline's points as JSON text.
std::string outlineEntryText(const TPathData& aOutline);
// The reply of GET /doc, made alike from the live drawing and from a stored
// step: counts, the active palette entry and layer, and the box of every
// shape with extent.
struct TDocSummary {
    int ShapeCount = 0;
    int LayerCount = 0;
    int PaletteCount = 0;
    int CurrentPaletteIndex = -1;
    int ActiveLayer = 0;
    // Shapes without extent (dots, empty outlines) do not widen the box.
    void widen(const TRectF& aBox);
    std::string text() const;

private:
    bool FAny = false;
    static constexpr float kLargest = std::numeric_limits<float>::max();
    float FXMin = kLargest, FYMin = kLargest, FXMax = -kLargest, FYMax = -kLargest;
};

// ---- Routes ----------------------------------------------------------------------------

class TKVMCPDispatcher;

// How a route's path is compared with the request's.
enum class TKVMCPPathMatch {
    Exact,              // the whole path, ignoring ASCII letter case
    ShapeId,            // "/shapes/" in that case, followed by at least one character
    ShapeIdMaybeEmpty,  // "/shapes/" in that case, followed by anything
};

struct TKVMCPRoute {
    const char* Method;
    const char* Path;
    TKVMCPPathMatch Match;
    std::string (TKVMCPDispatcher::*Handler)(std::string_view aPath, const std::string& aBody);
    // The route changes the document (refused while a dialog is open).
    bool ChangesDocument;
};

class TKVMCPDispatcher {
public:
    // aListTexts: the outline texts kept from one shape list to the next by
    // whoever outlives this dispatcher (the main window makes one per
    // request); none: the dispatcher keeps its own.
    explicit TKVMCPDispatcher(TKVMCPWindow& aWindow, TKVMCPShapeListTexts* aListTexts = nullptr)
        : FWindow(aWindow), FListTexts(aListTexts ? *aListTexts : FOwnListTexts) {}

    // Runs the first route of the table that matches; 404 {"error":"unknown
    // endpoint",...} when none does; {"error": message} when the route raises,
    // with 400, 409 or 500 (see kMCPBadRequestStatus).
    TKVMCPReply routeMcpRequest(std::string_view aMethod, std::string_view aPath, const std::string& aBody);
    // The route that would answer, or none.
    static const TKVMCPRoute* findRoute(std::string_view aMethod, std::string_view aPath);
    static bool routeChangesDocument(std::string_view aMethod, std::string_view aPath);
    // Which GET requests get the same reply from the same drawing: the
    // route's path as the table spells it (fixed paths match in any letter
    // case), or the path itself for a shape id; no key for other methods and
    // for paths no route serves (their 404 repeats the path as sent).
    // Cacheable when the reply shows nothing but the drawing and the
    // window's own settings: not the thread catalog, which downloads change.
    // (The drawing check's run refreshes the window's warnings, which a run
    // at the same state has left as they would be.)
    static TKVMCPShareKey sharingKey(std::string_view aMethod, std::string_view aPath);
    // The methods served at the path, upper case, in table order; HEAD
    // follows GET (the server answers HEAD as GET without the body).
    static std::vector<std::string> methodsServedAt(std::string_view aPath);
    static const std::vector<TKVMCPRoute>& routeTable();
    // GET /: the name and the endpoints that are served, in the listing's order.
    static std::string rootListing();

    // Queries.
    std::string mcpGetPaths(std::string_view aPath, const std::string& aBody);
    std::string mcpGetIntersections(std::string_view aPath, const std::string& aBody);
    std::string mcpGetDoc(std::string_view aPath, const std::string& aBody);
    std::string mcpGetShape(std::string_view aPath, const std::string& aBody);
    // Creating, changing and deleting shapes.
    std::string mcpAddLine(std::string_view aPath, const std::string& aBody);
    std::string mcpAddCircle(std::string_view aPath, const std::string& aBody);
    std::string mcpAddArc(std::string_view aPath, const std::string& aBody);
    std::string mcpAddBezier(std::string_view aPath, const std::string& aBody);
    std::string mcpUpdateShape(std::string_view aPath, const std::string& aBody);
    std::string mcpAddStitchHole(std::string_view aPath, const std::string& aBody);
    std::string mcpDeleteShapes(std::string_view aPath, const std::string& aBody);
    std::string mcpDeleteShape(std::string_view aPath, const std::string& aBody);
    // Undo, document and view.
    std::string mcpUndo(std::string_view aPath, const std::string& aBody);
    std::string mcpRedo(std::string_view aPath, const std::string& aBody);
    std::string mcpNewDoc(std::string_view aPath, const std::string& aBody);
    std::string mcpFitViewport(std::string_view aPath, const std::string& aBody);
    std::string mcpSetViewport(std::string_view aPath, const std::string& aBody);
    std::string mcpRootListing(std::string_view aPath, const std::string& aBody);
    // Marking tools and the route finder's diagnostic (uKVMCPDispatcher_marking.cpp).
    std::string mcpCenterLine(std::string_view aPath, const std::string& aBody);
    std::string mcpDistanceMarking(std::string_view aPath, const std::string& aBody);
    std::string mcpRuler(std::string_view aPath, const std::string& aBody);
    // Drawing checks and geometry operations.
    std::string mcpGetLint(std::string_view aPath, const std::string& aBody);
    std::string mcpResolveShape(std::string_view aPath, const std::string& aBody);
    std::string mcpSplitAtIntersection(std::string_view aPath, const std::string& aBody);
    std::string mcpChamfer(std::string_view aPath, const std::string& aBody);
    std::string mcpSmartOffset(std::string_view aPath, const std::string& aBody);
    std::string mcpTrim(std::string_view aPath, const std::string& aBody);
    std::string mcpOffset(std::string_view aPath, const std::string& aBody);
    std::string mcpRegularize(std::string_view aPath, const std::string& aBody);
    std::string mcpMirror(std::string_view aPath, const std::string& aBody);
    // Stitching.
    std::string mcpStitchAlongPath(std::string_view aPath, const std::string& aBody);
    std::string mcpStitchLoop(std::string_view aPath, const std::string& aBody);
    std::string mcpStitchHosts(std::string_view aPath, const std::string& aBody);
    std::string mcpFixStitchOrder(std::string_view aPath, const std::string& aBody);
    std::string mcpSetThread(std::string_view aPath, const std::string& aBody);
    std::string mcpListThreads(std::string_view aPath, const std::string& aBody);
    // The pointer.
    std::string mcpHitTest(std::string_view aPath, const std::string& aBody);
    std::string mcpClick(std::string_view aPath, const std::string& aBody);
    // Bezier chain smoothing (uKVMCPDispatcher_bezier.cpp).
    std::string mcpSmoothChain(std::string_view aPath, const std::string& aBody);
    std::string mcpSmoothChainG2(std::string_view aPath, const std::string& aBody);

    // The line style for a new or restyled shape: entry paletteIdx - 1 when the
    // body holds an integral "paletteIdx" within 1 … palette size, else the
    // current entry; raises when neither exists. aIndex receives its index.
    const TDrawPallet& mcpReadPalette(const TJson& aBody, int& aIndex) const;
    // "layerId" when present as a JSON number, else aDefault. An id that names
    // no layer of the document is refused (EMCPLayerError).
    int mcpReadLayerId(const TJson& aBody, int aDefault) const;

private:
    // The line style of an offset route: entry paletteIdx - 1 when the body
    // names one (1 … palette size; another value fails the request), else none.
    std::optional<int> readOffsetPaletteIndex(const TJson& aBody) const;
    // The offset style of palette entry aIndex; fails the request for an index outside the palette.
    TShapeStyle paletteShapeStyle(int aIndex) const;
    // Adds a new shape the way every creating route ends: intersections,
    // append on the layer, snapshot with the tag, repaint. Returns the reply.
    std::string addNewShape(std::unique_ptr<TKV_Path> aShape, int aLayer, const char* aTag);
    // A new shape in the style of the entry, with a new id.
    std::unique_ptr<TKV_Path> newStyledShape(const TDrawPallet& aEntry, int aIndex);
    // Removes the shapes (relinking the stitch neighbours of holes, records
    // first); returns how many went.
    int deleteShapes(const std::vector<TKV_Path*>& aShapes);
    std::string undoRedoReply(const char* aFlag, bool aDone) const;

    TKVMCPWindow& FWindow;
    TKVMCPShapeListTexts FOwnListTexts;
    TKVMCPShapeListTexts& FListTexts;
};

// A "layerId" that names no layer: answered {"error":"layer not found","layerId": id}.
class EMCPLayerError : public std::runtime_error {
public:
    explicit EMCPLayerError(int aLayerId) : std::runtime_error("layer not found"), FLayerId(aLayerId) {}
    int FLayerId;
};
