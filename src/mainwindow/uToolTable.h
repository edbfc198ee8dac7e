// The table of the canvas's tools: what each tool does when it is chosen,
// at a left click and at a click on no shape. Each tool registers its entry
// beside its own code (a register… function in the tool's unit); the window
// looks the current tool up here and never names a tool in its dispatch.
// Adding a tool: its register function and one line in toolTable().
#pragma once

#include "editing/uCanvasTools.h"
#include "editing/uDrawingTools.h"
#include "platform/TPointF.h"

#include <Qt>

#include <array>
#include <optional>
#include <vector>

class TfrmKorv;
class QTabWidget;
class QString;
class TKV_Path;
struct TKorvWidgets;
struct TCanvasViewState;
struct TCanvasDragState;
struct TDrawingClicksState;
struct TToolModes;
struct TMarkingToolState;

// A left click the window hands to the chosen tool.
struct TToolClick {
    TPointF Point;                 // the tool point: the sticky point, else the plain drawing point
    Qt::KeyboardModifiers Shift;   // the modifiers at the release
    float X = 0.0f;                // the release on the canvas, in pixels
    float Y = 0.0f;
};

// What a tool's entry may touch: the window's parts that set-ups and clicks
// change, named as the window names them, and the few window routines they
// call (each tool's own click routine, picking, the repaint).
class TToolContext {
public:
    explicit TToolContext(TfrmKorv& aWindow);

    TKorvWidgets& ui;
    TCanvasViewState& canvas;
    TCanvasDragState& dragging;
    TDrawingClicksState& drawingClicks;
    TToolModes& toolModes;
    TMarkingToolState& markingTool;

    void repaintCanvas();
    void deselectAllShapes();
    void updateSelectionInfo();
    void showToolPage(TToolKind aTool);
    void setMentoriMode(bool aOn);
    void saveUndoSnapshot(const QString& aTag);
    TPointF screenXYToReal(bool aSnap, float x, float y) const;
    // The tools' own routines.
    TKV_Path* lineToolClick(TPointF aPoint, bool aIsRect, Qt::KeyboardModifiers aShift, bool aNoConstraints,
                            bool aSnapshot, bool aSelect, bool aRepaint);
    TKV_Path* bezierToolClick(TPointF aPoint, bool aSnapshot, bool aSelect, bool aRepaint);
    std::vector<TKV_Path*> ellipseToolClick(TPointF aPoint, Qt::KeyboardModifiers aShift, bool aSelect, bool aRepaint);
    TKV_Path* arcToolClick(TPointF aPoint, bool aSelect);
    void dotToolClick(TPointF aPoint, bool aSelect);
    void startNewText();
    bool dimensionToolClick(TPointF aPoint);
    bool centerLineToolClick(TPointF aPoint);
    TKV_Path* placeDistanceMarking(TPointF aPoint);
    bool trimmingToolClick(TPointF aPoint);
    void mandalaToolChosen();

private:
    TfrmKorv& FWindow;
};

using TToolChosenHandler = void (*)(TToolContext& aTool, TToolKind aKind);
using TToolClickHandler = void (*)(TToolContext& aTool, const TToolClick& aClick);

struct TToolEntry {
    // Set-up when the tool is chosen, after the window dropped what the last
    // tool was doing (its page, deselection, modes). None: nothing to set up.
    TToolChosenHandler Chosen = nullptr;
    // A left release without Alt, before a drag's end is handled (the
    // distance-marking tool places its mark here, on an outline or off it).
    TToolClickHandler Release = nullptr;
    // Every click without Alt, before mandala mode and before a click on the
    // last clicked point is told apart (the trimming tool).
    TToolClickHandler EveryClick = nullptr;
    // A click without Alt, on a new point, that mandala mode did not take.
    // Sets FShapeCreated when the click made something (the shapes under it
    // are then not picked).
    TToolClickHandler Click = nullptr;
    // A click that picked no shape.
    TToolClickHandler EmptyClick = nullptr;
    // Whether the crossings are shown while the tool is chosen.
    bool ShowsIntersections = true;
    // Whether the right-hand tab is shown with the tool, and the page it turns to.
    bool UsesRightPanel = false;
    const char* RightPanelPage = nullptr;
    // The drawing tool whose preview follows the mouse once a point is clicked.
    std::optional<TDrawingTool> Preview = std::nullopt;
    // The cursor ring and the snap-target highlights follow the mouse with the tool.
    bool CursorRing = false;
    // The tool collects clicked points; while it holds some, every move repaints the canvas.
    bool CollectsPoints = false;
};

class TToolTable {
public:
    void add(TToolKind aTool, const TToolEntry& aEntry) { FEntries[index(aTool)] = aEntry; }
    // The tool's entry; an empty entry for a tool that registered none.
    const TToolEntry& entry(TToolKind aTool) const { return FEntries[index(aTool)]; }

private:
    static constexpr std::size_t kCount = std::size_t(TToolKind::LeatherSimulator) + 1;
    static std::size_t index(TToolKind aTool) { return std::size_t(aTool) < kCount ? std::size_t(aTool) : 0; }
    std::array<TToolEntry, kCount> FEntries{};
};

// The table, built at first use from every tool's registration.
const TToolTable& toolTable();

// Set-ups that several tools share.
void toolChosenShowPage(TToolContext& aTool, TToolKind aKind);
void toolChosenDeselectAndShowPage(TToolContext& aTool, TToolKind aKind);
// A click on no shape without Ctrl deselects everything and hides the crossings.
void toolEmptyClickDeselects(TToolContext& aTool, const TToolClick& aClick);

// The registrations, each defined in its tool's unit.
void registerSelectTool(TToolTable& aTable);          // mainwindow/fKV_CAD_Main_selection.cpp
void registerDrawingTools(TToolTable& aTable);        // mainwindow/fKV_CAD_Main_drawing.cpp
void registerTextTool(TToolTable& aTable);            // mainwindow/fKV_CAD_Main_texttool.cpp
void registerMarkingTools(TToolTable& aTable);        // mainwindow/fKV_CAD_Main_marking.cpp
void registerDimensionTool(TToolTable& aTable);       // mainwindow/fKV_CAD_Main_dimension.cpp
void registerMandalaTool(TToolTable& aTable);         // mainwindow/fKV_CAD_Main_mandala.cpp
void registerGeometryTools(TToolTable& aTable);       // mainwindow/fKV_CAD_Main_geometry.cpp
void registerStitchTool(TToolTable& aTable);          // mainwindow/fKV_CAD_Main_stitchtool.cpp
void registerBackdropTool(TToolTable& aTable);        // mainwindow/fKV_CAD_Main_backdrops.cpp
void registerLeatherSimulatorTool(TToolTable& aTable); // mainwindow/fKV_CAD_Main_leathersim.cpp
