// The one list of the tools' registrations, and the set-ups they share.
#include "mainwindow/uToolTable.h"

#include "mainwindow/fKV_CAD_Main.h"

// Builds the table of tool handlers and gives those handlers their way back into the window. One
// table is passed through every register function and then kept for the rest of the run. A handler
// receives a TToolContext, whose references name the window's own parts and whose methods pass
// each call on to the same window. The shared set-ups at the end work through that context alone.
const TToolTable& toolTable() {
    // Built on first use, so no registration depends on the order in which
    // static objects of other units are made.
    static const TToolTable table = [] {
        // A kind that no registration adds keeps its default entry with null handlers, so a
        // handler must be tested before it is called. add() overwrites, so for a kind added twice
        // the later call would win. A register function must not call toolTable() itself, as that
        // would re-enter this initialisation.
        TToolTable t;
        registerSelectTool(t);
        registerDrawingTools(t);
        registerTextTool(t);
        registerMarkingTools(t);
        registerDimensionTool(t);
        registerMandalaTool(t);
        registerGeometryTools(t);
        registerStitchTool(t);
        registerBackdropTool(t);
        registerLeatherSimulatorTool(t);
        return t;
    }();
    return table;
}

// Binds references and copies nothing, so a context must not outlive its window.
TToolContext::TToolContext(TfrmKorv& aWindow)
    : ui(aWindow.ui), canvas(aWindow.canvas), dragging(aWindow.dragging), drawingClicks(aWindow.drawingClicks),
      toolModes(aWindow.toolModes), markingTool(aWindow.markingTool), FWindow(aWindow) {}

void TToolContext::repaintCanvas() { FWindow.repaintCanvas(); }
void TToolContext::deselectAllShapes() { FWindow.deselectAllShapes(); }
void TToolContext::updateSelectionInfo() { FWindow.updateSelectionInfo(); }
void TToolContext::showToolPage(TToolKind aTool) { FWindow.showToolPage(aTool); }
void TToolContext::setMentoriMode(bool aOn) { FWindow.setMentoriMode(aOn); }
void TToolContext::saveUndoSnapshot(const QString& aTag) { FWindow.saveUndoSnapshot(aTag); }
TPointF TToolContext::screenXYToReal(bool aSnap, float x, float y) const { return FWindow.screenXYToReal(aSnap, x, y); }
TKV_Path* TToolContext::lineToolClick(TPointF aPoint, bool aIsRect, Qt::KeyboardModifiers aShift, bool aNoConstraints,
                                      bool aSnapshot, bool aSelect, bool aRepaint) {
    return FWindow.lineToolClick(aPoint, aIsRect, aShift, aNoConstraints, aSnapshot, aSelect, aRepaint);
}
TKV_Path* TToolContext::bezierToolClick(TPointF aPoint, bool aSnapshot, bool aSelect, bool aRepaint) {
    return FWindow.bezierToolClick(aPoint, aSnapshot, aSelect, aRepaint);
}
std::vector<TKV_Path*> TToolContext::ellipseToolClick(TPointF aPoint, Qt::KeyboardModifiers aShift, bool aSelect,
                                                      bool aRepaint) {
    return FWindow.ellipseToolClick(aPoint, aShift, aSelect, aRepaint);
}
TKV_Path* TToolContext::arcToolClick(TPointF aPoint, bool aSelect) { return FWindow.arcToolClick(aPoint, aSelect); }
void TToolContext::dotToolClick(TPointF aPoint, bool aSelect) { FWindow.dotToolClick(aPoint, aSelect); }
void TToolContext::startNewText() { FWindow.startNewText(); }
bool TToolContext::dimensionToolClick(TPointF aPoint) { return FWindow.dimensionToolClick(aPoint); }
bool TToolContext::centerLineToolClick(TPointF aPoint) { return FWindow.centerLineToolClick(aPoint); }
TKV_Path* TToolContext::placeDistanceMarking(TPointF aPoint) {
    // The last two arguments are fixed here; a tool's entry supplies only the point.
    return FWindow.placeDistanceMarking(aPoint, false, nullptr);
}
bool TToolContext::trimmingToolClick(TPointF aPoint) { return FWindow.trimmingToolClick(aPoint); }
void TToolContext::mandalaToolChosen() { FWindow.mandalaToolChosen(); }

void toolChosenShowPage(TToolContext& aTool, TToolKind aKind) { aTool.showToolPage(aKind); }

void toolChosenDeselectAndShowPage(TToolContext& aTool, TToolKind aKind) {
    aTool.deselectAllShapes();
    aTool.showToolPage(aKind);
}

void toolEmptyClickDeselects(TToolContext& aTool, const TToolClick& aClick) {
    // With Ctrl held nothing changes: the selection and the crossings stay, and no repaint is
    // asked for.
    if (aClick.Shift.testFlag(Qt::ControlModifier)) return;
    aTool.deselectAllShapes();
    // Cleared before the repaint is requested, so that the repaint already finds the crossings
    // off.
    aTool.canvas.FShow_intersections = false;
    aTool.repaintCanvas();
}
