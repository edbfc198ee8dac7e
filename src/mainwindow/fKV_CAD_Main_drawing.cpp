// The main window's drawing tools: reads the option boxes of the tools' tabs,
// lets drawingToolStep make the shapes of a click, and adds them to the
// document with the intersection upkeep and the tool's undo step. Also the
// Enter commands of the size boxes and the tabs' change tracking.
#include "editing/uCanvasToolState.h"
#include "mainwindow/uToolTable.h"
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uDrawingTools.h"
#include "widgets/fNumberBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>

namespace {

// Finds a control at any depth by object name and type. The result is null when the pages are
// missing or nothing matches, so callers test it before use.
template <class T>
T* pageControl(QWidget* pages, const char* name) {
    return pages ? pages->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// QAbstractButton covers check boxes and radio buttons alike. A control that is not found counts
// as unchecked.
bool checked(QWidget* pages, const char* name) {
    const auto* b = pageControl<QAbstractButton>(pages, name);
    return b && b->isChecked();
}

} // namespace

// Collects the settings for drawingToolStep on each preview and each click, so an edited option
// needs no notification to take effect. Whatever no control supplies keeps the default of
// TDrawingToolSettings.
TDrawingToolSettings TfrmKorv::drawingToolSettings() const {
    TDrawingToolSettings s;
    const bool inch = interfaceSettings.FOptions && interfaceSettings.FOptions->FUnitMode == umIN;
    // Callers pass the field's own current value as the fallback, so a missing box leaves the
    // default untouched.
    auto mm = [inch](const TNumberBox* box, float fallback) {
        return box ? float(readLengthMm(box, inch)) : fallback;
    };
    QWidget* pages = ui.tabConTop;
    // With neither of the two radio buttons checked the default angle mode stays; the arc mode
    // below works the same way.
    if (checked(pages, "rbLineRelativeAngle"))
        s.LineAngleMode = TLineAngleMode::Relative;
    else if (checked(pages, "rbLineHorizontal"))
        s.LineAngleMode = TLineAngleMode::HorizontalVertical;
    if (const auto* angle = pageControl<TNumberBox>(pages, "nbLineAngle")) s.LineAngle = float(angle->value());
    s.FixedLineLength = checked(pages, "chkLineLength");
    s.LineLength = mm(ui.nbLineLength1, s.LineLength);
    s.FixedRectWidth = checked(pages, "chkRectWidth");
    s.RectWidth = mm(ui.nbRectWidth1, s.RectWidth);
    s.FixedRectHeight = checked(pages, "chkRectHeight");
    s.RectHeight = mm(ui.nbRectHeight1, s.RectHeight);
    s.FixedEllipseX = checked(pages, "chkEllipseXlen");
    s.EllipseX = mm(ui.nbEllipseXlen1, s.EllipseX);
    // The second size counts only together with the first. With only chkEllipseYlen checked both
    // flags are false and the click is not held to a size, unlike the Enter command in
    // nbLineLength1KeyDown.
    s.FixedEllipseY = s.FixedEllipseX && checked(pages, "chkEllipseYlen");
    s.EllipseY = mm(ui.nbEllipseYlen1, s.EllipseY);
    if (checked(pages, "rbArc_R"))
        s.ArcMode = TArcMode::Radius;
    else if (checked(pages, "rbArc_HalfMoonRatio"))
        s.ArcMode = TArcMode::HalfMoon;
    s.ArcRadius = mm(ui.nbRforArc1, s.ArcRadius);
    if (const auto* ratio = pageControl<TNumberBox>(pages, "nbArc_HalfMoonRatio")) s.HalfMoonRatio = float(ratio->value());
    s.DotRadius = canvas.FStrokeDefs.DotRadius;
    return s;
}

// The pointers are borrowed from the project, so the result is meant for one drawingToolStep call
// and must not be kept. Only a commit gets an ID source; preview shapes never enter the document.
TDrawingToolEnv TfrmKorv::drawingToolEnv(bool aCommit) {
    TDrawingToolEnv env;
    env.Document = project.PathList.get();
    env.Intersections = project.FIntersections.get();
    env.Style = newShapeStyle.currentStyle();
    env.IdSource = aCommit ? project.PathList.get() : nullptr;
    return env;
}

// Uses the sticky point when there is one, and the plain mouse point when there is none or Ctrl is
// held. The step is only returned: its points are not written back, so a preview leaves the
// collected clicks as they are.
TToolStep TfrmKorv::drawingToolPreview(TDrawingTool aTool) {
    const TPointF mouse = (!dragging.FStickyExists || isCtrlHeld()) ? screenToReal(paintCache.FLastMousePos, false)
                                                                    : dragging.FStickyPoint;
    return drawingToolStep(aTool, drawingClicks.Clicked_Points, mouse,
                           dragging.FLastShiftState.testFlag(Qt::ShiftModifier), drawingToolSettings(),
                           drawingToolEnv(false), TToolPass::Preview);
}

// The common last stage of the tools' clicks: the document takes ownership of the shape. No undo
// step is saved here, because a click can add several shapes; that is left to the callers.
void TfrmKorv::addToolShape(std::unique_ptr<TKV_Path> aShape, bool aSelect, bool aIntersections) {
    aShape->SetSelected(aSelect);
    // add gives the position in the list, and items turns it into the pointer used from here on,
    // as aShape is empty after the move.
    TKV_Path* s = project.PathList->items(project.PathList->add(std::move(aShape), editing.FActiveLayer));
    showShapeInfo(s);
    if (aIntersections) calcIntersectionsOfPath(*project.PathList, *project.FIntersections, s);
}

// Handles both the line and the rectangle. Returns the last shape added, or null when the click
// only collected a point. The flags let a caller leave out the undo step, the selection or the
// repaint.
TKV_Path* TfrmKorv::lineToolClick(TPointF aPoint, bool aIsRect, Qt::KeyboardModifiers aShift, bool aNoConstraints,
                                  bool aSnapshot, bool aSelect, bool aRepaint) {
    TDrawingToolSettings settings = drawingToolSettings();
    settings.NoConstraints = aNoConstraints;
    TToolStep step =
        drawingToolStep(aIsRect ? TDrawingTool::Rect : TDrawingTool::Line, drawingClicks.Clicked_Points, aPoint,
                        aShift.testFlag(Qt::ShiftModifier), settings, drawingToolEnv(true), TToolPass::Commit);
    // Written back before the test for shapes, because a click that makes none must still be
    // remembered for the next one.
    drawingClicks.Clicked_Points = step.ClickedPoints;
    // The first point offers the tangent points to circles as snap targets.
    drawingClicks.FSnapPoints.insert(drawingClicks.FSnapPoints.end(), step.NewSnapPoints.begin(),
                                     step.NewSnapPoints.end());
    if (step.Shapes.empty()) return nullptr;
    TKV_Path* last = nullptr;
    // Records are left out only when both mandala flags are set; mandala mode alone still computes
    // them.
    const bool intersections = !(mandala.FIsMandalaMode && mandala.FSkipMandalaIntersections);
    for (auto& shape : step.Shapes) {
        // Taken before the move empties the owner; the object stays at its address when ownership
        // passes on.
        last = shape.get();
        addToolShape(std::move(shape), aSelect, intersections);
    }
    // Saved once after the loop, so all shapes of the click are undone together.
    if (aSnapshot) saveUndoSnapshot(QStringLiteral("L8485"));
    drawingClicks.Clicked_Points.clear();
    // The tangent points belonged to the first point of the finished shape and would be wrong
    // targets for the next one.
    drawingClicks.FSnapPoints.clear();
    if (aRepaint) repaintCanvas();
    return last;
}

// Appends without looking for duplicates, so repeated calls add up until a finished line or
// freeEdgeDragInfos empties the list.
void TfrmKorv::addTangentSnapPoints(TPointF aPoint) {
    const std::vector<TPointF> points = tangentSnapPoints(*project.PathList, aPoint);
    drawingClicks.FSnapPoints.insert(drawingClicks.FSnapPoints.end(), points.begin(), points.end());
}

// Shift has no part in this tool, so false is passed for it. Returns null while points are still
// being collected; drawingToolStep decides which click completes the curve.
TKV_Path* TfrmKorv::bezierToolClick(TPointF aPoint, bool aSnapshot, bool aSelect, bool aRepaint) {
    TToolStep step = drawingToolStep(TDrawingTool::Bezier, drawingClicks.Clicked_Points, aPoint, false,
                                     drawingToolSettings(), drawingToolEnv(true), TToolPass::Commit);
    drawingClicks.Clicked_Points = step.ClickedPoints;
    if (step.Shapes.empty()) return nullptr;
    TKV_Path* made = step.Shapes.front().get();
    addToolShape(std::move(step.Shapes.front()), aSelect, true);
    drawingClicks.Clicked_Points.clear();
    if (aSnapshot) saveUndoSnapshot(QStringLiteral("L12705"));
    if (aRepaint) repaintCanvas();
    return made;
}

// Saves no undo step, unlike the line, arc and Bezier clicks: the caller does that when the
// returned list is not empty. An empty list means that the click only collected a point.
std::vector<TKV_Path*> TfrmKorv::ellipseToolClick(TPointF aPoint, Qt::KeyboardModifiers aShift, bool aSelect,
                                                  bool aRepaint) {
    TToolStep step = drawingToolStep(TDrawingTool::Ellipse, drawingClicks.Clicked_Points, aPoint,
                                     aShift.testFlag(Qt::ShiftModifier), drawingToolSettings(), drawingToolEnv(true),
                                     TToolPass::Commit);
    drawingClicks.Clicked_Points = step.ClickedPoints;
    std::vector<TKV_Path*> made;
    for (auto& shape : step.Shapes) {
        made.push_back(shape.get());
        addToolShape(std::move(shape), aSelect, true);
    }
    if (!made.empty()) {
        drawingClicks.Clicked_Points.clear();
        if (aRepaint) repaintCanvas();
    }
    return made;
}

// Always saves its own undo step and repaints once an arc is made; there are no flags to prevent
// it.
TKV_Path* TfrmKorv::arcToolClick(TPointF aPoint, bool aSelect) {
    TToolStep step = drawingToolStep(TDrawingTool::Arc, drawingClicks.Clicked_Points, aPoint, false,
                                     drawingToolSettings(), drawingToolEnv(true), TToolPass::Commit);
    drawingClicks.Clicked_Points = step.ClickedPoints;
    // Stands before the return below, so a click that makes no arc can still report its value. The
    // translated text comes first, the value directly after it.
    if (!step.StatusKey.isEmpty() && ui.lblStatus)
        ui.lblStatus->setText(interfaceSettings.text(step.StatusKey) + step.StatusValue);
    if (step.Shapes.empty()) return nullptr;
    TKV_Path* made = step.Shapes.front().get();
    addToolShape(std::move(step.Shapes.front()), aSelect, true);
    saveUndoSnapshot(QStringLiteral("L7535"));
    drawingClicks.Clicked_Points.clear();
    repaintCanvas();
    return made;
}

void TfrmKorv::dotToolClick(TPointF aPoint, bool aSelect) {
    // With the parts repository open and a part chosen, the part is placed instead.
    if (placeRepositoryPartAt(aPoint, TPointF(1.0f, 0.0f))) return;
    // A dot is complete with one click, so the step gets an empty point list and Clicked_Points is
    // neither read nor changed.
    TToolStep step = drawingToolStep(TDrawingTool::Dot, {}, aPoint, false, drawingToolSettings(),
                                     drawingToolEnv(true), TToolPass::Commit);
    if (step.Shapes.empty()) return;
    TKV_Path* dot = step.Shapes.front().get();
    // Added unselected and without intersection records. The undo snapshot follows at once, and
    // aSelect is applied only after it, so the snapshot is taken while the dot is still
    // unselected.
    addToolShape(std::move(step.Shapes.front()), false, false);
    saveUndoSnapshot(QStringLiteral("L8244"));
    dot->SetSelected(aSelect);
    // Shown a second time because the selection has changed since addToolShape showed it.
    showShapeInfo(dot);
    repaintCanvas();
}

// The first collected point is the fixed corner; before it exists the point comes back unchanged.
// The leading :: is required, since the member name would otherwise hide the free function.
TPointF TfrmKorv::applyFixedRectSize(TPointF aPoint) const {
    if (drawingClicks.Clicked_Points.empty()) return aPoint;
    return ::applyFixedRectSize(drawingClicks.Clicked_Points.front(), aPoint, drawingToolSettings());
}

// The centre comes from the caller, so this works without any collected point.
TPointF TfrmKorv::applyFixedEllipseSize(TPointF aCentre, TPointF aPoint) const {
    return ::applyFixedEllipseSize(aCentre, aPoint, drawingToolSettings());
}

// When the free function returns false there is neither a repaint nor an undo step, so Enter in
// the size box leaves no empty step behind.
void TfrmKorv::setSelectedLinesLength(float aLength) {
    if (!::setSelectedLinesLength(*project.PathList, aLength)) return;
    repaintCanvas();
    saveUndoSnapshot(QStringLiteral("L34060"));
}

// Follows the same pattern as setSelectedLinesLength: all selected ellipses share one undo step.
void TfrmKorv::setSelectedEllipsesSize(float aWidth, float aHeight) {
    if (!::setSelectedEllipsesSize(*project.PathList, aWidth, aHeight)) return;
    repaintCanvas();
    saveUndoSnapshot(QStringLiteral("L34176"));
}

// The shift that makes the lone dragged circle touch a line; none when none is near.
std::optional<TPointF> TfrmKorv::snapCircleTangentToLine(const TKV_Path& aCircle) const {
    // Passed as a callback to the step of dragSelectedShapes. The Found flag becomes an empty
    // optional, so a caller cannot mistake an unset shift for a real one.
    const TCircleTangentSnap snap = ::snapCircleTangentToLine(aCircle, *project.PathList, canvas.view());
    if (!snap.Found) return std::nullopt;
    return snap.RealShift;
}

// One handler serves several boxes and tells them apart by pointer; a box it does not know does
// nothing. Unlike the drawing tools, it changes the shapes already selected.
void TfrmKorv::nbLineLength1KeyDown(TNumberBox* aBox) {
    if (!project.PathList || !aBox) return;
    const bool inch = interfaceSettings.FOptions && interfaceSettings.FOptions->FUnitMode == umIN;
    if (aBox == ui.nbLineLength1) {
        setSelectedLinesLength(float(readLengthMm(ui.nbLineLength1, inch)));
    } else if (aBox == ui.nbEllipseXlen1 || aBox == ui.nbEllipseYlen1) {
        // With 30 in the first box and 20 in the second, both checks give 30 by 20, the first
        // alone 30 by 30, the second alone 20 by 20. With none checked nothing changes.
        const bool xOn = checked(ui.tabConTop, "chkEllipseXlen");
        const bool yOn = checked(ui.tabConTop, "chkEllipseYlen");
        const float x = float(readLengthMm(ui.nbEllipseXlen1, inch));
        const float y = float(readLengthMm(ui.nbEllipseYlen1, inch));
        // Only the height checked makes circles of that height.
        if (xOn && yOn)
            setSelectedEllipsesSize(x, y);
        else if (xOn)
            setSelectedEllipsesSize(x, x);
        else if (yOn)
            setSelectedEllipsesSize(y, y);
    }
}

// ---- The drawing tools in the table of tools ------------------------------------------------

void registerDrawingTools(TToolTable& aTable) {
    // Chosen, Click and Preview are the tool's hooks in the table. The preview names the same
    // TDrawingTool that the click commits, so both run through the same drawingToolStep.
    aTable.add(TToolKind::Line,
               {.Chosen = toolChosenShowPage,
                .Click = [](TToolContext& w, const TToolClick& c) {
                    w.lineToolClick(c.Point, false, c.Shift, false, true, true, true);
                    // Set after each click, also when the click only collected the first point.
                    w.dragging.FShapeCreated = true;
                },
                .Preview = TDrawingTool::Line,
                .CursorRing = true,
                .CollectsPoints = true});
    aTable.add(TToolKind::Rect,
               {.Chosen = toolChosenShowPage,
                .Click = [](TToolContext& w, const TToolClick& c) {
                    w.lineToolClick(c.Point, true, c.Shift, false, true, true, true);
                    // lineToolClick repaints only when it made a shape; this call also covers the
                    // click that sets the first corner.
                    w.repaintCanvas();
                    w.dragging.FShapeCreated = true;
                },
                .Preview = TDrawingTool::Rect,
                .CursorRing = true,
                .CollectsPoints = true});
    aTable.add(TToolKind::Circle,
               {.Chosen = toolChosenShowPage,
                .Click = [](TToolContext& w, const TToolClick& c) {
                    const std::vector<TKV_Path*> made = w.ellipseToolClick(c.Point, c.Shift, true, true);
                    // ellipseToolClick leaves the undo step to its caller. The test keeps the
                    // click that only sets a point from saving one.
                    if (!made.empty()) w.saveUndoSnapshot(QStringLiteral("mouseup:mandala2"));
                    w.repaintCanvas();
                    w.dragging.FShapeCreated = true;
                },
                .Preview = TDrawingTool::Ellipse,
                .CursorRing = true,
                .CollectsPoints = true});
    aTable.add(TToolKind::Arc,
               {.Chosen = toolChosenShowPage,
                .Click = [](TToolContext& w, const TToolClick& c) {
                    // arcToolClick takes no modifiers and saves its own undo step, so nothing is
                    // saved here.
                    w.arcToolClick(c.Point, true);
                    w.dragging.FShapeCreated = true;
                },
                .Preview = TDrawingTool::Arc,
                .CursorRing = true,
                .CollectsPoints = true});
    aTable.add(TToolKind::Bezier,
               {.Click = [](TToolContext& w, const TToolClick& c) {
                    // The three flags ask for the undo step, the selection and the repaint, all of
                    // which apply only to the click that completes the curve.
                    w.bezierToolClick(c.Point, true, true, true);
                    w.dragging.FShapeCreated = true;
                },
                .Preview = TDrawingTool::Bezier,
                .CursorRing = true,
                .CollectsPoints = true});
    // Has no Preview and does not collect points, as each click is complete in itself.
    // FShapeCreated is set even when dotToolClick placed a repository part instead of a dot.
    aTable.add(TToolKind::Dot,
               {.Click = [](TToolContext& w, const TToolClick& c) {
                    w.dotToolClick(c.Point, true);
                    w.dragging.FShapeCreated = true;
                },
                .CursorRing = true});
}
