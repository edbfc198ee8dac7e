// Mandala mode in the main window: the mandala tab and its handlers, the
// mode switch and the mandala tool, the window's side of making and keeping
// mandala groups (the routines the drawing tools and other commands call),
// mirroring within a section, the section guides on the canvas and the
// replicas of the sticky snap point.
#include "editing/uCanvasToolState.h"
#include "mainwindow/uToolTable.h"
#include "widgets/fFormParts.h"
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uMandala.h"
#include "editing/uSelection.h"
#include "geometry/uIntersectionUpkeep.h"
#include "widgets/fNumberBox.h"
#include "canvas/uCanvasOverlays.h"
#include "canvas/uCanvasPainter.h"

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace {

// The tab is narrow: a long caption takes a smaller font (the whole text stays in the tool tip).
// The tools that make no sense repeated around a centre.
constexpr TToolKind kToolsOffInMandala[] = {TToolKind::Text,       TToolKind::Stitch,       TToolKind::Mentori,
                                            TToolKind::CenterLine, TToolKind::DistMarkLine, TToolKind::DimensionLine};

} // namespace

// ---- The tab ------------------------------------------------------------------------------------------

void TfrmKorv::buildMandalaPanel() {
    // The page comes from the form, not from here. Without it none of the widgets is made, which
    // is why the readers and handlers further down test a widget for null before they use it.
    QWidget* page = ui.tabRight ? ui.tabRight->findChild<QWidget*>(QStringLiteral("tabTop_Mandara")) : nullptr;
    if (!page) return;
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(4, 4, 4, 4);
    l->setSpacing(4);
    auto label = [](const char* name, const char* text) {
        return named(new QLabel(QString::fromUtf8(text)), name);
    };
    // The stretch at the end of each row takes up the spare width, so the two widgets stay side by
    // side at the left instead of being pulled apart.
    auto row = [l](QWidget* a, QWidget* b) {
        auto* r = new QHBoxLayout;
        r->setSpacing(4);
        r->addWidget(a);
        r->addWidget(b);
        r->addStretch(1);
        l->addLayout(r);
    };
    ui.swMandalaMode = named(new QCheckBox, "swMandalaMode");
    row(label("lblMandalaMode", "Mandala Mode:"), ui.swMandalaMode);
    l->addWidget(label("lblMandala_Num_Sections", "Number of sections:"));
    ui.nbMandala_NumSections = named(new TNumberBox, "nbMandala_NumSections");
    ui.nbMandala_NumSections->setDecimals(0);
    // A spin box clamps a value to the range in force, so the range is set before the value here
    // and for the other number boxes.
    ui.nbMandala_NumSections->setRange(2, kMaxMandalaSections);
    ui.nbMandala_NumSections->setValue(6);
    ui.nbMandala_NumSections->setFixedWidth(70);
    l->addWidget(ui.nbMandala_NumSections);
    l->addWidget(label("lblMandala_rotation", "Angle:"));
    ui.nbMandala_Rotation = named(new TNumberBox, "nbMandala_Rotation");
    ui.nbMandala_Rotation->setDecimals(1);
    ui.nbMandala_Rotation->setRange(-180, 180);
    ui.nbMandala_Rotation->setValue(0);
    ui.nbMandala_Rotation->setFixedWidth(70);
    l->addWidget(ui.nbMandala_Rotation);
    l->addWidget(label("lblMandala_ratio", "Circle Guide:"));
    ui.edMandala_circle_template =
        named(new QLineEdit(QStringLiteral("5 10 10 15 20 30")), "edMandala_circle_template");
    l->addWidget(ui.edMandala_circle_template);
    ui.nbMandala_circle_factor = named(new TNumberBox, "nbMandala_circle_factor");
    ui.nbMandala_circle_factor->setDecimals(2);
    ui.nbMandala_circle_factor->setRange(0.1, 1000);
    ui.nbMandala_circle_factor->setValue(1);
    ui.nbMandala_circle_factor->setHorzIncrement(0.1f);
    ui.nbMandala_circle_factor->setVertIncrement(0.1f);
    ui.nbMandala_circle_factor->setFixedWidth(70);
    row(label("lblMandala_Circle_factor", "Multiplier:"), ui.nbMandala_circle_factor);
    ui.chkMandala_RelativeDiameter =
        named(new QCheckBox(QStringLiteral("Relative Diameter")), "chkMandala_RelativeDiameter");
    ui.chkMandala_RelativeDiameter->setChecked(true);
    l->addWidget(ui.chkMandala_RelativeDiameter);
    ui.btnSetNewMandalaCenter =
        named(new QPushButton(QStringLiteral("Change Mandala center")), "btnSetNewMandalaCenter");
    l->addWidget(ui.btnSetNewMandalaCenter);
    ui.btnMirrorMandalaItem = named(new QToolButton, "btnMirrorMandalaItem");
    ui.btnMirrorMandalaItem->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ui.btnMirrorMandalaItem->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    l->addWidget(ui.btnMirrorMandalaItem);
    l->addSpacing(8);
    ui.chkMandala_NoIntersectionCalc =
        named(new QCheckBox(QStringLiteral("Skip Intersection Calculation")), "chkMandala_NoIntersectionCalc");
    l->addWidget(ui.chkMandala_NoIntersectionCalc);
    ui.btnMandala_ClearIntersections =
        named(new QPushButton(QStringLiteral("Clear Intersections")), "btnMandala_ClearIntersections");
    l->addWidget(ui.btnMandala_ClearIntersections);
    ui.btnMandala_CalcIntersections =
        named(new QPushButton(QStringLiteral("Recalc Intersections")), "btnMandala_CalcIntersections");
    l->addWidget(ui.btnMandala_CalcIntersections);
    l->addStretch(1);
    for (QWidget* w : page->findChildren<QWidget*>()) w->setFocusPolicy(w == ui.edMandala_circle_template ||
                                                                          qobject_cast<TNumberBox*>(w)
                                                                          ? Qt::StrongFocus
                                                                          : Qt::NoFocus);
}

// Call this after buildMandalaPanel, and once only: a widget that does not exist yet is skipped
// and stays unconnected, while a second call would hang a second set of handlers on a new context
// object and run each of them twice per change.
void TfrmKorv::connectMandalaCommands() {
    // Every handler hangs on this object, which goes with the window.
    ui.FMandalaEvents = new QObject(this);
    QObject* const ctx = ui.FMandalaEvents;
    // The signal is toggled and not clicked, so a change made by code, as in setMandalaMode, runs
    // the handler just like a click of the user.
    if (ui.swMandalaMode) connect(ui.swMandalaMode, &QCheckBox::toggled, ctx, [this] { chkMandalaModeChange(); });
    if (ui.nbMandala_NumSections)
        connect(ui.nbMandala_NumSections, &QDoubleSpinBox::valueChanged, ctx,
                [this] { nbMandala_NumSectionsChange(); });
    if (ui.nbMandala_Rotation)
        connect(ui.nbMandala_Rotation, &QDoubleSpinBox::valueChanged, ctx, [this] { nbMandala_RotationChange(); });
    if (ui.edMandala_circle_template)
        connect(ui.edMandala_circle_template, &QLineEdit::textChanged, ctx,
                [this] { edMandala_circle_templateChange(); });
    if (ui.nbMandala_circle_factor)
        connect(ui.nbMandala_circle_factor, &QDoubleSpinBox::valueChanged, ctx,
                [this] { edMandala_circle_templateChange(); });
    if (ui.chkMandala_RelativeDiameter)
        connect(ui.chkMandala_RelativeDiameter, &QCheckBox::toggled, ctx,
                [this] { edMandala_circle_templateChange(); });
    if (ui.btnSetNewMandalaCenter)
        connect(ui.btnSetNewMandalaCenter, &QPushButton::clicked, ctx, [this] { btnSetNewMandalaCenterClick(); });
    if (ui.chkMandala_NoIntersectionCalc)
        connect(ui.chkMandala_NoIntersectionCalc, &QCheckBox::toggled, ctx,
                [this] { chkMandala_NoIntersectionCalcChange(); });
    if (ui.btnMandala_ClearIntersections)
        connect(ui.btnMandala_ClearIntersections, &QPushButton::clicked, ctx,
                [this] { btnMandala_ClearIntersectionsClick(); });
    if (ui.btnMandala_CalcIntersections)
        connect(ui.btnMandala_CalcIntersections, &QPushButton::clicked, ctx,
                [this] { btnMandala_CalcIntersectionsClick(); });
    if (QAction* a = action(QStringLiteral("actMirrorMandalaItem"))) {
        // The selection decides its state (updateSelectionInfo).
        connect(a, &QAction::triggered, ctx, [this] { actMirrorMandalaItemExecute(); });
        // With a default action the button takes its caption and enabled state from the action,
        // and a click triggers the action. That is why the panel gives this button no text and why
        // it needs no connection of its own.
        if (ui.btnMirrorMandalaItem) ui.btnMirrorMandalaItem->setDefaultAction(a);
    }
    if (QToolButton* b = toolButton(TToolKind::Mandala)) b->setEnabled(true);
    fitMandalaCaptions();
    // The panel set its starting values before anything was connected, so no signal has carried
    // them over. This call parses the circle template once, and the guides are right before the
    // first edit.
    edMandala_circle_templateChange();
}

// ---- Settings of new groups ------------------------------------------------------------------------------

int TfrmKorv::mandalaNumSections() const {
    // The box holds a double; rounding keeps a value a hair under 6 from being cut to 5. Without
    // the box the answer is 6, the number the panel starts with.
    return ui.nbMandala_NumSections ? int(std::lround(ui.nbMandala_NumSections->value())) : 6;
}

float TfrmKorv::mandalaRotation() const { return ui.nbMandala_Rotation ? float(ui.nbMandala_Rotation->value()) : 0.0f; }

// The centre is kept in the window's mandala state, while count and angle are read from the tab at
// each call. A change in the boxes therefore counts for the next group without any handler storing
// it; a group made earlier carries its own centre, count and angle in its shapes.
TMandalaSettings TfrmKorv::currentMandalaSettings() const {
    TMandalaSettings m;
    m.Center = mandala.FLastMandalaCenter;
    m.NumSections = mandalaNumSections();
    m.Rotation = mandalaRotation();
    return m;
}

TMandalaJoin TfrmKorv::currentMandalaJoin() const {
    const TMandalaSettings m = currentMandalaSettings();
    TMandalaJoin j;
    j.MandalaMode = mandala.FIsMandalaMode;
    j.Center = m.Center;
    j.Rotation = m.Rotation;
    j.NumSections = m.NumSections;
    // The settings are captured by value, so this function keeps dividing the plane as it was at
    // the time of the call, even if the user changes the boxes while the result is still in use.
    j.SectionOf = [m](TPointF p) { return ::getMandalaSection(m.NumSections, m.Center, p, m.Rotation); };
    return j;
}

// Both the path list and the intersections are dereferenced here without a test, so a caller must
// have an open project. The context refers to them and points at the window's deferred upkeep:
// build it afresh for each operation, as the methods below do, and don't store it.
TMandalaContext TfrmKorv::mandalaContext() {
    TMandalaContext c(*project.PathList, *project.FIntersections);
    c.ActiveLayer = editing.FActiveLayer;
    c.SkipIntersections = mandala.FSkipMandalaIntersections;
    c.Upkeep.IsShapeDragging = dragging.FIsShapeDragging;
    c.Upkeep.Deferred = &dragging.FDeferredUpkeep;
    c.Mandala = currentMandalaSettings();
    return c;
}

// The mandala routines the geometry tools call.
TMandalaRoutines TfrmKorv::mandalaRoutines() {
    // The routines capture this window and must not outlive it. The adding ones pass false for the
    // snapshot and true for no selection, so a geometry tool can replace several groups and then
    // record one undo step of its own.
    TMandalaRoutines r;
    r.deleteMandalaGroup = [this](int id) {
        // The members are looked up and let go while they are still in the list; after the
        // deletion the id would no longer find them.
        letGoOfShapes(::getMandalaShapes(*project.PathList, id));
        ::deleteMandalaGroup(*project.PathList, *project.FIntersections, id);
    };
    r.updateMandalaReplicas = [this](TKV_Path& s, bool calc) { updateMandalaReplicas(&s, calc); };
    // Replacement groups take their look from the shape they stand in for, not from the style set
    // for new shapes. The adding lambdas capture this helper by value because it is a local that
    // ends when this method returns.
    auto style = [](const TKV_Path& p) {
        TShapeStyle st;
        st.PalletIndex = p.FPalletIndex;
        st.Color = p.FColor;
        st.Thickness = p.FThickness;
        st.Dash = p.FDash;
        return st;
    };
    r.addMandalaLine = [this, style](const TKV_Path& p) {
        const TShapeStyle st = style(p);
        addMandalaLine(p.FStartPt, p.FEndPt, false, st.PalletIndex, st.Color, st.Thickness, st.Dash, true);
    };
    // An arc is handed over as a whole shape, so it needs no separate style as the line and the
    // curve do.
    r.addMandalaArc = [this](const TKV_Path& p) { addMandalaArc(p, false, true); };
    r.addMandalaBezier = [this, style](const TKV_Path& p) {
        const TShapeStyle st = style(p);
        // Here the thickness comes before the palette index, while addMandalaLine takes it after
        // the colour. An int and a float convert to each other silently, so a mix-up would
        // compile.
        addMandalaBezier(p.FStartPt, p.FBezierCp1, p.FBezierCp2, p.FEndPt, false, st.Thickness, st.PalletIndex,
                         st.Color, st.Dash, true);
    };
    return r;
}

// N and the mapped point come from one reading of the settings, so a caller that turns the result
// back through the sections works with the same count that was used for the mapping. Both int
// arguments are outputs; what they held before does not matter.
TPointF TfrmKorv::mapToFirstMandalaSection(int& N, int& k, TPointF aPoint) const {
    const TMandalaSettings m = currentMandalaSettings();
    N = m.NumSections;
    return ::mapToFirstMandalaSection(m, aPoint, k);
}

// ---- Making and keeping groups ------------------------------------------------------------------------

void TfrmKorv::finishMandalaGroup(const std::vector<TKV_Path*>& aAdded, bool aSnapshot, const char* aTag) {
    // The common end of the adding methods. The snapshot comes last so that it records the
    // finished group, and an empty group leaves no undo step even when one was asked for.
    for (TKV_Path* s : aAdded) showShapeInfo(s);
    repaintCanvas();
    if (aSnapshot && !aAdded.empty()) saveUndoSnapshot(QString::fromLatin1(aTag));
}

// Adds one line per section and, through finishMandalaGroup, shows and optionally records the
// group. The end points are taken by value, so a caller may pass them straight from the clicked
// points, which are emptied before the group is built.
std::vector<TKV_Path*> TfrmKorv::addMandalaLine(TPointF aStart, TPointF aEnd, bool aSnapshot, int aPalletIndex,
                                                TAlphaColor aColor, float aThickness, TStrokeDash aDash,
                                                bool aNoSelect) {
    const TShapeStyle st{aPalletIndex, aColor, aThickness, aDash};
    drawingClicks.Clicked_Points.clear();
    const std::vector<TKV_Path*> added = ::addMandalaLine(mandalaContext(), aStart, aEnd, st, aNoSelect);
    finishMandalaGroup(added, aSnapshot, "L37867");
    return added;
}

std::vector<TKV_Path*> TfrmKorv::addMandalaBezier(TPointF aStart, TPointF aCp1, TPointF aCp2, TPointF aEnd,
                                                  bool aSnapshot, float aThickness, int aPalletIndex,
                                                  TAlphaColor aColor, TStrokeDash aDash, bool aNoSelect) {
    // The braces fill TShapeStyle in its declared order of palette, colour, thickness and dash,
    // which differs from the order of this method's parameters.
    const TShapeStyle st{aPalletIndex, aColor, aThickness, aDash};
    drawingClicks.Clicked_Points.clear();
    const std::vector<TKV_Path*> added = ::addMandalaBezier(mandalaContext(), aStart, aCp1, aCp2, aEnd, st, aNoSelect);
    finishMandalaGroup(added, aSnapshot, "L37774");
    return added;
}

std::vector<TKV_Path*> TfrmKorv::addMandalaRectangle(TPointF aFirst, TPointF aSecond, bool aSnapshot,
                                                     bool aNoSelect) {
    // Unlike the line and the curve, a rectangle has no style parameters: it is drawn in the style
    // that is current at the moment of the call.
    const TShapeStyle st = newShapeStyle.currentStyle();
    drawingClicks.Clicked_Points.clear();
    const std::vector<TKV_Path*> added = ::addMandalaRectangle(mandalaContext(), aFirst, aSecond, st, aNoSelect);
    finishMandalaGroup(added, aSnapshot, "L37989");
    return added;
}

// The given arc is only a pattern: its geometry is read to build the group, and the shapes
// returned are those the core routine reports as added.
std::vector<TKV_Path*> TfrmKorv::addMandalaArc(const TKV_Path& aShape, bool aSnapshot, bool aNoSelect) {
    drawingClicks.Clicked_Points.clear();
    const std::vector<TKV_Path*> added = ::addMandalaArc(mandalaContext(), aShape, aNoSelect);
    finishMandalaGroup(added, aSnapshot, "L37733");
    return added;
}

std::vector<TKV_Path*> TfrmKorv::addMandalaEllipse(const TKV_Path& aShape, bool aSnapshot, bool aNoSelect) {
    drawingClicks.Clicked_Points.clear();
    const std::vector<TKV_Path*> added = ::addMandalaEllipse(mandalaContext(), aShape, aNoSelect);
    // A circle about the centre became arcs: its undo step is the arcs' one.
    const bool arcs = !added.empty() && added.front()->FShapeType == ShapeTypes::Arc;
    finishMandalaGroup(added, aSnapshot, arcs ? "L37733" : "L37831");
    return added;
}

// A shape outside a mandala has an id of 0 or less and is passed over, so this can be called for a
// shape without asking first whether it is a member. Neither a repaint nor an undo step happens
// here; both are left to the caller.
void TfrmKorv::updateMandalaReplicas(TKV_Path* aShape, bool aCalcIntersections) {
    if (!aShape || aShape->FMandalaID <= 0 || !project.PathList) return;
    ::updateMandalaReplicas(mandalaContext(), *aShape, aCalcIntersections);
}

// One copy of the free path per section (the path stays the caller's).
std::vector<TKV_Path*> TfrmKorv::replicatePathForMandala(TKV_Path& aPath, bool aSnapshot, bool aNoSelect) {
    // The path's centre decides which section the path counts as lying in. Only that section
    // number is kept from the mapping below; the mapped point itself is dropped. An empty result
    // means that nothing was added, and the leather code's mandala hook reports it as a failure.
    const TMandalaSettings m = currentMandalaSettings();
    TMandalaPlacement placement;
    placement.NumSections = m.NumSections;
    placement.Center = m.Center;
    placement.Rotation = m.Rotation;
    ::mapToFirstMandalaSection(m, aPath.GetCenter(), placement.Section);
    drawingClicks.Clicked_Points.clear();
    const std::vector<TKV_Path*> added =
        ::replicatePathForMandala(aPath, *project.PathList, placement, editing.FActiveLayer, aNoSelect);
    finishMandalaGroup(added, aSnapshot, "L37915");
    return added;
}

// Returns true when at least one shape was added. It does not repaint or record, so that a command
// over several shapes can do both once at its end.
bool TfrmKorv::mirrorMandalaItem(TKV_Path* aShape) {
    if (!aShape) return false;
    const std::vector<TKV_Path*> added = ::mirrorMandalaItem(mandalaContext(), *aShape);
    for (TKV_Path* s : added) showShapeInfo(s);
    return !added.empty();
}

void TfrmKorv::actMirrorMandalaItemExecute() {
    if (!project.PathList) return;
    // The members are gathered first because mirroring adds shapes to the same list, and growing a
    // list while looping over it can invalidate the loop. It also keeps the new mirror images from
    // being mirrored in turn.
    std::vector<TKV_Path*> members;
    for (TKV_Path* s : *project.PathList)
        if (s->FSelected && s->FMandalaID > 0 && s->FShapeType != ShapeTypes::StitchHole) members.push_back(s);
    bool made = false;
    {
        TBusyCursor busy;
        // The call stands to the left of the || on purpose. With made first, a success on the
        // first of three shapes would short-circuit the rest and leave the other two unmirrored.
        for (TKV_Path* s : members) made = mirrorMandalaItem(s) || made;
    }
    repaintCanvas();
    // All mirrored shapes share this one undo step, and a command that added nothing leaves the
    // history alone.
    if (made) {
        updateSelectionInfo();
        saveUndoSnapshot(QStringLiteral("L5430"));
    }
}

// ---- The tools in mandala mode ------------------------------------------------------------------------

// A click of a drawing tool in mandala mode; false when the tool's own routine takes it.
bool TfrmKorv::mandalaToolClick(TToolKind aTool, TPointF aPoint, Qt::KeyboardModifiers aShift) {
    if (!mandala.FIsMandalaMode) return false;
    const bool shift = aShift.testFlag(Qt::ShiftModifier);
    // This counts the points clicked before the present one, and aPoint is the next. A curve needs
    // four points, so it is finished here when 3 are stored; with 0, 1 or 2 the answer is false
    // and the tool's own routine handles the click.
    const size_t n = drawingClicks.Clicked_Points.size();
    const int palette = newShapeStyle.currentPaletteIndex();
    switch (aTool) {
    case TToolKind::Bezier: {
        if (n != 3) return false;
        TBusyCursor busy;
        const std::vector<TPointF> p = drawingClicks.Clicked_Points;
        addMandalaBezier(p[0], p[1], p[2], aPoint, true, newShapeStyle.FCurrentThickness, palette,
                         newShapeStyle.FCurrentColor, newShapeStyle.FCurrentDash, false);
        return true;
    }
    case TToolKind::Line: {
        if (n != 1) return false;
        TBusyCursor busy;
        // The line tab's options and Shift shape the drawn line once; its
        // copies are its exact turns.
        const TToolStep step = drawingToolStep(TDrawingTool::Line, drawingClicks.Clicked_Points, aPoint, shift,
                                               drawingToolSettings(), drawingToolEnv(false), TToolPass::Preview);
        const TPointF first = drawingClicks.Clicked_Points.front();
        // The preview's end point already has the tab's options and Shift applied, so the group
        // matches what the user saw. When the preview shows nothing, the raw click is used.
        addMandalaLine(first, step.Preview.Shown ? step.Preview.Mouse : aPoint, true, palette,
                       newShapeStyle.FCurrentColor, newShapeStyle.FCurrentThickness, newShapeStyle.FCurrentDash, false);
        // addMandalaLine empties the clicked points but not the snap points, which belong to the
        // finished line and would otherwise stay for the next one.
        drawingClicks.FSnapPoints.clear();
        return true;
    }
    case TToolKind::Rect: {
        if (n != 1) return false;
        TBusyCursor busy;
        const TToolStep step = drawingToolStep(TDrawingTool::Rect, drawingClicks.Clicked_Points, aPoint, shift,
                                               drawingToolSettings(), drawingToolEnv(false), TToolPass::Preview);
        const TPointF first = drawingClicks.Clicked_Points.front();
        // As with the line, the corner comes from the preview when it has a rectangle, and from
        // the click itself when it has none.
        addMandalaRectangle(first, step.Preview.HasRect ? step.Preview.RectTo : aPoint, true, false);
        drawingClicks.FSnapPoints.clear();
        return true;
    }
    case TToolKind::Circle: {
        if (n != 1) return false;
        // The tool's shapes, made but not added: each becomes a group.
        TToolStep step = drawingToolStep(TDrawingTool::Ellipse, drawingClicks.Clicked_Points, aPoint, shift,
                                         drawingToolSettings(), drawingToolEnv(false), TToolPass::Commit);
        // Emptied here and not left to the adding methods, so the circle's click sequence ends
        // even when the tool returned no shape.
        drawingClicks.Clicked_Points.clear();
        TBusyCursor busy;
        for (const auto& s : step.Shapes) {
            s->SetSelected(false);
            if (s->FShapeType == ShapeTypes::Ellipse)
                addMandalaEllipse(*s, true, false);
            else
                addMandalaBezier(s->FStartPt, s->FBezierCp1, s->FBezierCp2, s->FEndPt, false, s->FThickness,
                                 s->FPalletIndex, s->FColor, s->FDash, false);
        }
        // Curves are added above without a snapshot of their own. If the tool gives four of them,
        // four groups are made, and this one step covers them all.
        if (step.Shapes.size() > 1) saveUndoSnapshot(QStringLiteral("mouseup:mandala1"));
        return true;
    }
    case TToolKind::Arc: {
        if (n != 2) return false;
        // Shift is passed as false, so it has no influence on an arc drawn in mandala mode.
        TToolStep step = drawingToolStep(TDrawingTool::Arc, drawingClicks.Clicked_Points, aPoint, false,
                                         drawingToolSettings(), drawingToolEnv(false), TToolPass::Commit);
        // The tool step decides which clicked points remain. If it made no arc, the click still
        // counts as handled, so true is returned and the tool's ordinary routine does not process
        // it a second time.
        drawingClicks.Clicked_Points = step.ClickedPoints;
        if (step.Shapes.empty()) return true;
        TBusyCursor busy;
        addMandalaArc(*step.Shapes.front(), true, false);
        return true;
    }
    // The remaining tools work in mandala mode as they do outside it.
    default:
        return false;
    }
}

// ---- Mode, centre and view -----------------------------------------------------------------------------

void TfrmKorv::chkMandalaModeChange() {
    // Without the switch the mode counts as off.
    const bool on = ui.swMandalaMode && ui.swMandalaMode->isChecked();
    mandala.FIsMandalaMode = on;
    if (on) {
        const TRectF visible = getVisibleRealRect();
        const TPointF c = mandala.FLastMandalaCenter;
        // The sides are put in order first, so the test below holds whichever way round the
        // rectangle gives them. The view jumps only when the centre is out of sight; a centre
        // exactly on the edge counts as visible.
        const float left = std::min(visible.Left, visible.Right), right = std::max(visible.Left, visible.Right);
        const float top = std::min(visible.Top, visible.Bottom), bottom = std::max(visible.Top, visible.Bottom);
        if (c.X < left || c.X > right || c.Y < top || c.Y > bottom) centerViewOnMandala();
        mandala.FToolsOffInMandala.clear();
        for (TToolKind t : kToolsOffInMandala)
            if (QToolButton* b = toolButton(t); b && b->isEnabled()) {
                b->setEnabled(false);
                mandala.FToolsOffInMandala.push_back(t);
            }
    } else {
        mandala.transient() = {};
        // Only the buttons this mode turned off come back.
        for (TToolKind t : mandala.FToolsOffInMandala)
            if (QToolButton* b = toolButton(t)) b->setEnabled(true);
        mandala.FToolsOffInMandala.clear();
        // setChecked does not emit clicked, so the tool change is run by hand after it. When the
        // select tool is already chosen, there is nothing to switch.
        if (ui.sbSelect && !ui.sbSelect->isChecked()) {
            ui.sbSelect->setChecked(true);
            sbToolsClick(ui.sbSelect);
        }
        if (ui.tabRight && ui.tabRight->isVisible() && currentTool() != TToolKind::Stitch)
            ui.tabRight->setVisible(false);
    }
    // Both ways through end here, which refreshes the guides and repaints the canvas with or
    // without them.
    edMandala_circle_templateChange();
}

// The way for code to turn the mode on or off. Without a switch on the form only the flag changes:
// no buttons, view or panel follow.
void TfrmKorv::setMandalaMode(bool aOn) {
    if (!ui.swMandalaMode) {
        mandala.FIsMandalaMode = aOn;
        return;
    }
    // setChecked emits toggled only on a real change. With the switch already in the wanted
    // position the handler is therefore called directly; otherwise the signal calls it. Either way
    // it runs once.
    if (ui.swMandalaMode->isChecked() == aOn)
        chkMandalaModeChange();
    else
        ui.swMandalaMode->setChecked(aOn);
}

// The tab's captions fitted to its width (after a change of language too).
void TfrmKorv::fitMandalaCaptions() {
    // The narrow page breaks long captions into two lines.
    if (QWidget* page = ui.tabRight ? ui.tabRight->findChild<QWidget*>(QStringLiteral("tabTop_Mandara")) : nullptr)
        wrapCaptionsToWidth(page, ui.tabRight->width() - 6, 2);
}

// Choosing the tool turns the mode on, drops the selection and brings the mandala tab to the
// front, in a panel that may have been hidden.
void TfrmKorv::mandalaToolChosen() {
    fitMandalaCaptions();
    // Only the first use moves the view to the centre unasked; later uses keep the user's zoom and
    // position as long as the centre is in sight. This stands before the mode switch, whose own
    // test then finds the centre visible.
    if (!mandala.FMandalaToolUsed) {
        mandala.FMandalaToolUsed = true;
        centerViewOnMandala();
    }
    setMandalaMode(true);
    deselectAllShapes();
    if (ui.tabRight) {
        ui.tabRight->setVisible(true);
        if (QWidget* page = ui.tabRight->findChild<QWidget*>(QStringLiteral("tabTop_Mandara")))
            ui.tabRight->setCurrentWidget(page);
    }
}

// Only the guides change at once. Groups already drawn keep the count they were made with, and the
// next group reads the new one from the box.
void TfrmKorv::nbMandala_NumSectionsChange() { repaintCanvas(); }

void TfrmKorv::nbMandala_RotationChange() { repaintCanvas(); }

// Serves the template text, the multiplier and the diameter check box alike. The multiplier is
// stored beside the parsed guides and not worked into them; drawMandalaGuides applies it. Missing
// widgets stand for the panel's starting values: 1, relative, and the same template text.
void TfrmKorv::edMandala_circle_templateChange() {
    mandala.FMandala_Circle_Factor = ui.nbMandala_circle_factor ? float(ui.nbMandala_circle_factor->value()) : 1.0f;
    const bool relative = !ui.chkMandala_RelativeDiameter || ui.chkMandala_RelativeDiameter->isChecked();
    mandala.FMandala_Circle_Guides = parseMandalaCircleTemplate(
        ui.edMandala_circle_template ? ui.edMandala_circle_template->text() : QStringLiteral("5 10 10 15 20 30"),
        relative);
    repaintCanvas();
}

// This only raises the flag; the centre itself stays where it is for now.
void TfrmKorv::btnSetNewMandalaCenterClick() { mandala.FIsMandalaCenterChangeMode = true; }

// Sets a fixed zoom of 3 and picks the offset so that the centre lands mid-canvas. On a canvas of
// 900 by 600 with the centre at (100, 50), the offset is 450 - 300 = 150 and 300 - 150 = 150,
// which puts the centre at (450, 300) on screen. The factor in the offset must stay equal to the
// scale.
void TfrmKorv::centerViewOnMandala() {
    const float w = ui.pbox ? float(ui.pbox->width()) : 0.0f;
    const float h = ui.pbox ? float(ui.pbox->height()) : 0.0f;
    canvas.FScale = {3.0f, 3.0f};
    canvas.FOffset = {w / 2.0f - mandala.FLastMandalaCenter.X * 3.0f, h / 2.0f - mandala.FLastMandalaCenter.Y * 3.0f};
    repaintCanvas();
}

// A clicked member's mandala becomes the one new shapes join.
void TfrmKorv::takeMandalaOfShape(const TKV_Path& aShape) {
    if (aShape.FMandalaID <= 0) return;
    mandala.FLastMandalaCenter = aShape.FMandalaCenter;
    // Each setValue would otherwise run its change handler and repaint. QSignalBlocker accepts a
    // null pointer, so it may stand before the tests of the boxes.
    const QSignalBlocker a(ui.nbMandala_NumSections), b(ui.nbMandala_Rotation);
    // A member without a valid section count leaves the box as it is.
    if (ui.nbMandala_NumSections && aShape.FNumMandalaSections > 0)
        ui.nbMandala_NumSections->setValue(aShape.FNumMandalaSections);
    if (ui.nbMandala_Rotation) ui.nbMandala_Rotation->setValue(aShape.FMandalaRotation);
}

// ---- Intersections of the members ---------------------------------------------------------------------

void TfrmKorv::chkMandala_NoIntersectionCalcChange() {
    // The flag is passed on through mandalaContext, so it acts on later operations. Intersections
    // already found stay until they are cleared with the button.
    mandala.FSkipMandalaIntersections =
        ui.chkMandala_NoIntersectionCalc && ui.chkMandala_NoIntersectionCalc->isChecked();
}

void TfrmKorv::btnMandala_ClearIntersectionsClick() {
    clearMandalaIntersections(*project.PathList, *project.FIntersections);
    repaintCanvas();
}

void TfrmKorv::btnMandala_CalcIntersectionsClick() {
    {
        // The inner block ends the busy cursor before the repaint is asked for.
        TBusyCursor busy;
        TIntersectionUpkeepState state;
        state.IsShapeDragging = dragging.FIsShapeDragging;
        state.Deferred = &dragging.FDeferredUpkeep;
        recalcMandalaIntersections(*project.PathList, *project.FIntersections, state);
    }
    repaintCanvas();
}

// ---- Canvas ------------------------------------------------------------------------------------------------

void TfrmKorv::drawMandalaGuides(QPainter& aCanvas) {
    const TCanvasView view = canvas.view();
    const int N = mandalaNumSections();
    const float rotation = mandalaRotation();
    // There are twice as many spokes as sections: 6 sections give 12 lines, the even ones in
    // FMandalaSectionColor and the odd ones in FMandalaSectionColor2.
    const int M = 2 * N;
    const TPointF c = view.realToScreen(mandala.FLastMandalaCenter);
    // Opacity, brush and pen are changed below; the matching restore keeps them from leaking into
    // whatever is painted next.
    aCanvas.save();
    aCanvas.setOpacity(0.6);
    aCanvas.setBrush(Qt::NoBrush);
    for (int j = 0; j < M; ++j) {
        const double a = double(::mandalaSectionAngle(M, j, rotation)) * std::numbers::pi / 180.0;
        // The far end is worked out in drawing units and only then converted, so the spokes grow
        // and shrink with the zoom.
        const TPointF end =
            view.realToScreen(mandala.FLastMandalaCenter +
                              TPointF(float(std::cos(a)), float(std::sin(a))) * mandala.FLastMandalaSectionLength);
        aCanvas.setPen(strokePen(j % 2 == 0 ? mandala.FMandalaSectionColor : mandala.FMandalaSectionColor2, 0.75f,
                                 TStrokeDash::Solid));
        aCanvas.drawLine(QPointF(c.X, c.Y), QPointF(end.X, end.Y));
    }
    aCanvas.setPen(strokePen(mandala.FMandalaSectionColor, 0.75f, TStrokeDash::Solid));
    for (float g : mandala.FMandala_Circle_Guides) {
        // The radius is converted by hand, as drawEllipse works in screen units here: a guide of
        // 10 with a multiplier of 1.5 at a scale of 3 gives 45. Only the X scale is used, so the
        // guides stay round.
        const double r = double(g) * mandala.FMandala_Circle_Factor * view.FScale.X;
        aCanvas.drawEllipse(QPointF(c.X, c.Y), r, r);
    }
    aCanvas.restore();
}

void TfrmKorv::drawMandalaStickyMarkers(QPainter& aCanvas, TPointF aPoint) {
    // The snap point is first brought into the first section and then turned into each section in
    // its turn, so the set of markers is the same whichever section the pointer is in.
    const TMandalaSettings m = currentMandalaSettings();
    int s = 0;
    const TPointF base = ::mapToFirstMandalaSection(m, aPoint, s);
    const TCanvasView view = canvas.view();
    // The marker in the first section gets the handle colour and the replicas the centre-line
    // colour, even when the actual snap point lies in another section.
    for (int i = 0; i < m.NumSections; ++i)
        drawStickyMarker(aCanvas, view, rotateByMandalaSections(m.NumSections, i, m.Center, base),
                         i == 0 ? canvas.FHandleColor : canvas.FColor_Centerline);
}

// ---- The mandala tool in the table of tools ---------------------------------------------------

// Its clicks are the drawing tools' in mandala mode (mandalaToolClick).
void registerMandalaTool(TToolTable& aTable) {
    // The lambda captures nothing and reaches the window through the context it is given, so the
    // table holds no pointer to a window. UsesRightPanel goes with mandalaToolChosen, which opens
    // the mandala tab in that panel.
    aTable.add(TToolKind::Mandala,
               {.Chosen = [](TToolContext& w, TToolKind) { w.mandalaToolChosen(); }, .UsesRightPanel = true});
}
