// The one list of the tools' registrations, and the set-ups they share.
#include "editing/uToolTable.h"

#include "mainwindow/fKV_CAD_Main.h"

const TToolTable& toolTable() {
    // Built on first use, so no registration depends on the order in which
    // static objects of other units are made.
    static const TToolTable table = [] {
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

void toolChosenShowPage(TfrmKorv& aWindow, TToolKind aTool) { aWindow.showToolPage(aTool); }

void toolChosenDeselectAndShowPage(TfrmKorv& aWindow, TToolKind aTool) {
    aWindow.deselectAllShapes();
    aWindow.showToolPage(aTool);
}

void toolEmptyClickDeselects(TfrmKorv& aWindow, const TToolClick& aClick) {
    if (aClick.Shift.testFlag(Qt::ControlModifier)) return;
    aWindow.deselectAllShapes();
    aWindow.canvas.FShow_intersections = false;
    aWindow.repaintCanvas();
}
