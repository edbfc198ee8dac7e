// The tangent tool on the canvas: the floating panel with its options, the
// scene built from the selected circles and LINEs (two or three of them), the
// hand-over of the canvas's mouse and paint to that scene, and the shapes made
// from the result the scene reports on mouse-up.
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uCanvasToolState.h"
#include "editing/uSelection.h"
#include "geometry/uGeometryToolState.h"
#include "geometry/uTangentTool.h"
#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"
#include "widgets/fPaintBox.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace uGeomTangentCommon;
using uGeomTangentScene::TGeomTangentScene;
using uGeomTangentScene3::TGeomTangentScene3;
using uGeomTangentTools3::TGeomResolvedTangentCircle;

namespace {

// Passes the panel's own mouse events (not those of its controls) to the
// window's drag handlers, in the panel's coordinates.
class TangentPanelDrag : public QObject {
public:
    // The filter is a child of the panel, so Qt deletes it together with the panel and FPanel
    // stays valid for as long as the filter runs. The four callbacks decide what a drag means;
    // this class just translates events.
    TangentPanelDrag(QWidget* aPanel, std::function<void(Qt::MouseButton, float, float)> aDown,
                     std::function<void(float, float)> aMove, std::function<void()> aUp,
                     std::function<void()> aLeave)
        : QObject(aPanel), FPanel(aPanel), FDown(std::move(aDown)), FMove(std::move(aMove)), FUp(std::move(aUp)),
          FLeave(std::move(aLeave)) {}

protected:
    // One filter serves several widgets. Press, move and release return true, so the watched
    // widget does not handle them itself; other events return false and take their normal course.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w) return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(event);
            // The callbacks expect one coordinate system whichever widget was hit. A press at (20,
            // 10) in a child whose corner lies at (10, 34) in the panel is reported as (30, 44).
            // Without the mapping, the panel would jump when grabbed by a child.
            const QPointF p = w == FPanel ? me->position() : QPointF(w->mapTo(FPanel, me->position().toPoint()));
            if (event->type() == QEvent::MouseButtonPress) FDown(me->button(), float(p.x()), float(p.y()));
            else if (event->type() == QEvent::MouseMove) FMove(float(p.x()), float(p.y()));
            else FUp();
            return true;
        }
        // A Leave from a child just means the pointer moved on to another part of the panel, so it
        // must not end the drag. The event still goes on to the widget.
        case QEvent::Leave:
            if (w == FPanel) FLeave();
            return false;
        default:
            return false;
        }
    }

private:
    QWidget* FPanel;
    std::function<void(Qt::MouseButton, float, float)> FDown;
    std::function<void(float, float)> FMove;
    std::function<void()> FUp;
    std::function<void()> FLeave;
};

} // namespace

// ---- the tool ------------------------------------------------------------------------------------

bool TfrmKorv::isTangentCircleMode() const { return ui.chkTangentCircleMode && ui.chkTangentCircleMode->isChecked(); }

// Rebuilds the tool from the current selection and the panel's options; a live scene is replaced,
// not updated. Two primitives give the two-shape scene, three give the three-shape scene, and any
// other count leaves a hint text and no scene. It runs again after each change of option, fixed
// diameter or Ctrl-click selection.
void TfrmKorv::setupTangentScene() {
    if (!project.PathList) return;
    // Marks every scene made before this point as outdated. tangentToolMouseUp compares this
    // counter around the scene's MouseUp to learn whether its scene may go back into place.
    ++tangentTool.FTangentToolGeneration;
    // 1.
    if (ui.lblTG_Caption && interfaceSettings.FMultiLang) {
        // An empty translation leaves the caption that is already there.
        const QString caption = interfaceSettings.text(QStringLiteral("chkTangentCircleMode"));
        if (!caption.isEmpty()) ui.lblTG_Caption->setText(caption);
    }
    // Points gathered by earlier clicks are dropped, so the rebuilt tool does not start with them.
    drawingClicks.Clicked_Points.clear();
    // 2.
    const uTangentTool::TTangentSelection sel = uTangentTool::collectTangentPrimitives(*project.PathList);
    // 3.
    const bool twoCircles = sel.twoCirclesOnly();
    // Disabling a box does not untick it. With a LINE in the selection a tick from an earlier pair
    // of circles can remain, which is why the scene setup below tests isEnabled() as well as
    // isChecked().
    ui.chkTG_ArcMode->setEnabled(twoCircles);
    ui.chkTG_SymmetryMode->setEnabled(twoCircles);
    // The inscribed/circumscribed choice, arc mode and symmetry sit in this one container, so it
    // is hidden as a whole for common tangents.
    ui.LayoutTangentCircle2->setVisible(ui.rbTG_TangentCircle->isChecked());
    // Both converters ask the canvas for its view at each call, so the scene follows a zoom or pan
    // without being rebuilt.
    auto toScreen = [this](const TPointF& p) { return canvas.view().realToScreen(p); };
    auto toReal = [this](const TPointF& p, bool sticky, bool ignoreHoles) {
        TPointF snapped;
        // Snapping needs the scene's request and a released Ctrl key. If no snap point is found,
        // the plain conversion below is used.
        if (sticky && !isCtrlHeld() && findSnapPoint(false, snapped, ignoreHoles, p.X, p.Y, 5.0f)) return snapped;
        return canvas.view().screenToReal(p);
    };
    if (sel.Count == 2) {
        // 4.
        tangentTool.FGeomMessage.clear();
        // The mouse and paint handlers look at the two-shape scene first and the three-shape scene
        // second, so the unused one is freed to keep at most one alive.
        tangentTool.FGeomTangentScene3.reset();
        auto scene = std::make_unique<TGeomTangentScene>();
        scene->FOnGetVirtualPos = toScreen;
        scene->FOnGetRealPos = toReal;
        // This callback runs inside the scene's own MouseUp and ends up closing the tool, so the
        // caller of MouseUp has to keep the scene alive.
        scene->FOnResolved = [this](TGeomTangentScene* s, const TGeomResolvedResult& r) { onTangentResolved(s, r); };
        scene->SetMode(ui.rbTG_TangentCircle->isChecked() ? gmTangentCircle : gmCommonTangent);
        scene->FUseSticky = true;
        scene->FIsSymmetryMode = ui.chkTG_SymmetryMode->isChecked() && ui.chkTG_SymmetryMode->isEnabled();
        scene->FDrawBaseCircles = false;
        scene->FDrawEnabled = true;
        scene->FHighlightArc = ui.chkTG_ArcMode->isChecked() && ui.chkTG_ArcMode->isEnabled();
        scene->FHighlightThicknessScale = 1.6f;
        scene->FArcThicknessScale = 1.25f;
        // The check box is looked up by object name; if it is not found, the fixed radius is
        // simply off.
        const auto* fixed =
            ui.tabConTop ? ui.tabConTop->findChild<QAbstractButton*>(QStringLiteral("chkEllipseXlen")) : nullptr;
        // The radius below is filled in whether or not this flag is set. Since the box holds a
        // diameter, a length of 30 read from it becomes a radius of 15.
        scene->FUseFixedRadius = fixed && fixed->isChecked();
        // The box holds a diameter, in the unit shown.
        scene->FFixedRadius = readLengthMm(ui.nbEllipseXlen1, interfaceSettings.FOptions &&
                                                                  interfaceSettings.FOptions->FUnitMode == umIN) /
                              2.0;
        // Neither of the first two buttons being on counts as "both", so the filter has a value in
        // every case.
        scene->SetCircleFilter(ui.rbTG_InscribedCircles->isChecked()       ? tcfInternalOnly
                               : ui.rbTG_CircumscribedCircles->isChecked() ? tcfExternalOnly
                                                                        : tcfAll);
        // The primitives come after the callbacks and options and before the first MouseMove,
        // which needs all of them in place.
        scene->SetPrimitives(sel.Primitives[0], sel.Primitives[1]);
        // Replaying the last mouse position lets the preview match the new options at once,
        // without waiting for the user to move the mouse.
        scene->MouseMove(paintCache.FLastMousePos);
        tangentTool.FGeomTangentScene2 = std::move(scene);
    } else if (sel.Count == 3) {
        // 5.
        tangentTool.FGeomMessage.clear();
        tangentTool.FGeomTangentScene2.reset();
        auto scene = std::make_unique<TGeomTangentScene3>();
        scene->FOnGetVirtualPos = toScreen;
        scene->FOnGetRealPos = toReal;
        scene->FOnResolved = [this](TGeomTangentScene3* s, const TGeomResolvedTangentCircle& c) {
            onTangentResolved3(s, c);
        };
        scene->FUseSticky = true;
        // Symmetry and arc highlighting are fixed off here, and the fixed diameter and the
        // inscribed/circumscribed filter are not handed over. Changing those options with three
        // primitives selected rebuilds the scene with the same settings.
        scene->FIsSymmetryMode = false;
        scene->FDrawEnabled = true;
        scene->FDrawBaseCircles = false;
        scene->FHighlightArc = false;
        scene->FHighlightThicknessScale = 1.6f;
        scene->FArcThicknessScale = 1.25f;
        scene->SetThreePrimitives(sel.Primitives[0], sel.Primitives[1], sel.Primitives[2]);
        scene->MouseMove(paintCache.FLastMousePos);
        tangentTool.FGeomTangentScene3 = std::move(scene);
    } else {
        // 6.
        tangentTool.FGeomTangentScene2.reset();
        tangentTool.FGeomTangentScene3.reset();
        // With no usable pair or triple, the message takes the place of a scene. It is empty when
        // the count has no hint key or no language table is loaded.
        const QString key = uTangentTool::tangentHintKey(sel.Count);
        tangentTool.FGeomMessage =
            key.isEmpty() || !interfaceSettings.FMultiLang ? QString() : interfaceSettings.text(key);
    }
    // 7.
    repaintCanvas();
}

// Switches the tool off from any state and may be called when it is already off. It is reached
// from the close button, from the box being unticked and from both result handlers.
void TfrmKorv::closeTangentTool() {
    // When the box is still ticked, the nested call raises the counter a second time, for example
    // from 4 to 6. That is harmless, because the counter is compared for equality with an earlier
    // value and nothing depends on the step.
    ++tangentTool.FTangentToolGeneration;
    tangentTool.FGeomMessage.clear();
    if (ui.LayoutTangent) ui.LayoutTangent->setVisible(false);
    tangentTool.FLayoutTG_Dragging = false;
    // Unchecking calls back here through the box's handler; the scenes go either way.
    if (ui.chkTangentCircleMode && ui.chkTangentCircleMode->isChecked()) ui.chkTangentCircleMode->setChecked(false);
    // During a result handler the running scene is not among the things cleared here, because
    // tangentToolMouseUp has moved it into a local variable.
    tangentTool.transient() = {};
    repaintCanvas();
}

// A release with Ctrl edits the selection and does not reach the scene; a release without Ctrl is
// passed to the scene, which may then report a result.
void TfrmKorv::tangentToolMouseUp(Qt::KeyboardModifiers aShift, float X, float Y) {
    if (!project.PathList) return;
    if (aShift.testFlag(Qt::ControlModifier)) {
        bool flipped = false;
        // Every ellipse and line under the point is toggled, so overlapping shapes flip together.
        // Other shape types are skipped, as the tool cannot use them.
        for (TKV_Path* s : getShapesAtScreenPoint(true, false, false, false, X, Y)) {
            if (s->FShapeType != ShapeTypes::Ellipse && s->FShapeType != ShapeTypes::Line) continue;
            s->SetSelected(!s->FSelected);
            flipped = true;
        }
        if (flipped) {
            repaintCanvas();
            // The new selection can change the kind of scene: with two circles selected,
            // Ctrl-clicking a third moves from the two-shape to the three-shape scene.
            setupTangentScene();
        }
        return;
    }
    // The scene's handler may close or rebuild the tool while the scene still
    // runs; it is kept alive here and put back only when nothing replaced it.
    const int generation = tangentTool.FTangentToolGeneration;
    if (tangentTool.FGeomTangentScene2) {
        // While MouseUp runs, the member is empty, so a paint or mouse event arriving in between
        // finds no two-shape scene to call.
        std::unique_ptr<TGeomTangentScene> scene = std::move(tangentTool.FGeomTangentScene2);
        scene->MouseUp({X, Y});
        // If the click resolved nothing, the counter is unchanged and the scene returns to its
        // place. If the result closed the tool, the counter went from, say, 4 to 6, and the old
        // scene is destroyed at the end of this block.
        if (generation == tangentTool.FTangentToolGeneration && !tangentTool.FGeomTangentScene2)
            tangentTool.FGeomTangentScene2 = std::move(scene);
    } else if (tangentTool.FGeomTangentScene3) {
        std::unique_ptr<TGeomTangentScene3> scene = std::move(tangentTool.FGeomTangentScene3);
        scene->MouseUp({X, Y});
        if (generation == tangentTool.FTangentToolGeneration && !tangentTool.FGeomTangentScene3)
            tangentTool.FGeomTangentScene3 = std::move(scene);
    }
}

// Turns the two-shape result into document shapes, closes the tool and records one undo step for
// all of them. Sender must outlive the call, which tangentToolMouseUp ensures by holding it.
void TfrmKorv::onTangentResolved(TGeomTangentScene* Sender, const TGeomResolvedResult& Res) {
    if (!project.PathList || !Sender) return;
    deselectAllShapes();
    const TShapeStyle style = newShapeStyle.currentStyle();
    // The options come from the scene, not from the check boxes, so the shapes match what the
    // scene was built with.
    const uTangentTool::TTangentShapeOptions options{Sender->FHighlightArc, Sender->FIsSymmetryMode};
    std::vector<std::unique_ptr<TKV_Path>> shapes =
        uTangentTool::tangentResultShapes(Res, *Sender, options, style, project.PathList.get());
    // The plain pointers are taken before each shape is moved away, since the unique_ptr is empty
    // afterwards. They serve to pick the shape whose data is shown.
    std::vector<TKV_Path*> added;
    for (auto& s : shapes) {
        added.push_back(s.get());
        addToolShape(std::move(s), true, true);
    }
    closeTangentTool();
    // The arc mode shows its first arc; otherwise the mirrored copy when there is one.
    TKV_Path* info = added.empty() ? nullptr : (options.ArcMode && Res.Kind == grkTangentCircle ? added.front() : added.back());
    // With two shapes A and B, a tangent circle in arc mode shows A, and the other cases show B.
    // With a single shape both rules give the same one.
    if (info) showShapeInfo(info);
    repaintCanvas();
    // A result that gives no shape (an arc mode without its arc) is no change.
    if (!added.empty()) saveUndoSnapshot(QStringLiteral("L11387"));
}

// The three-primitive result gives at most one shape. Without one the tool still closes, but no
// shape data is shown and no undo step is saved.
void TfrmKorv::onTangentResolved3(TGeomTangentScene3* /*Sender*/, const TGeomResolvedTangentCircle& TangentCircle) {
    if (!project.PathList) return;
    deselectAllShapes();
    const TShapeStyle style = newShapeStyle.currentStyle();
    TKV_Path* added = nullptr;
    if (std::unique_ptr<TKV_Path> s = uTangentTool::tangentCircle3Shape(TangentCircle, style, project.PathList.get())) {
        added = s.get();
        addToolShape(std::move(s), true, true);
    }
    closeTangentTool();
    if (added) showShapeInfo(added);
    repaintCanvas();
    if (added) saveUndoSnapshot(QStringLiteral("L11426"));
}

void TfrmKorv::tangentSceneMouseDown(float X, float Y) {
    if (tangentTool.FGeomTangentScene2) tangentTool.FGeomTangentScene2->MouseDown({X, Y});
    else if (tangentTool.FGeomTangentScene3) tangentTool.FGeomTangentScene3->MouseDown({X, Y});
}

// True when a scene took the move (the canvas then repaints).
bool TfrmKorv::tangentSceneMouseMove(float X, float Y) {
    if (tangentTool.FGeomTangentScene2) tangentTool.FGeomTangentScene2->MouseMove({X, Y});
    else if (tangentTool.FGeomTangentScene3) tangentTool.FGeomTangentScene3->MouseMove({X, Y});
    else return false;
    return true;
}

// The three-shape branch saves and restores the painter so that its antialiasing setting does not
// carry over to whatever is painted next.
void TfrmKorv::paintTangentScenes(QPainter& aCanvas) {
    if (tangentTool.FGeomTangentScene2) {
        tangentTool.FGeomTangentScene2->Paint(aCanvas);
    } else if (tangentTool.FGeomTangentScene3) {
        // The three-primitive scene draws onto the painter as it stands.
        aCanvas.save();
        aCanvas.setRenderHint(QPainter::Antialiasing, true);
        tangentTool.FGeomTangentScene3->Paint(aCanvas);
        aCanvas.restore();
    }
}

// Escape: frees the scene and switches the tool off; false without a scene.
bool TfrmKorv::closeTangentSceneByEscape() {
    // Without a scene, as when one circle is selected and just the hint shows, Escape is not
    // consumed and the panel stays open.
    if (!tangentTool.FGeomTangentScene2 && !tangentTool.FGeomTangentScene3) return false;
    ++tangentTool.FTangentToolGeneration;
    tangentTool.transient() = {};
    // Unticking runs chkTangentCircleModeChange, which goes on to closeTangentTool; that is what
    // hides the panel and clears the message.
    if (ui.chkTangentCircleMode) ui.chkTangentCircleMode->setChecked(false);
    repaintCanvas();
    return true;
}

// ---- the panel -----------------------------------------------------------------------------------

void TfrmKorv::chkTangentCircleModeChange() {
    // The box is the tool's master switch: the handler reads its state and either builds the tool
    // or closes it.
    const bool on = isTangentCircleMode();
    ui.LayoutTangent->setVisible(on);
    if (on) {
        // The top right corner of the canvas, clear of the drawing's origin.
        const int x = std::max(0, ui.pbox->width() - ui.LayoutTangent->width() - 8);
        // The position is set on each switch-on, so an earlier drag is not remembered. On a canvas
        // 1000 wide, the 346 wide panel lands at x = 646; on one 300 wide, the result would be -54
        // and is raised to 0.
        ui.LayoutTangent->move(x, 8);
        ui.LayoutTangent->raise();
        setupTangentScene();
    } else {
        closeTangentTool();
    }
}

void TfrmKorv::rectTG_TopMouseDown(Qt::MouseButton Button, float X, float Y) {
    if (Button != Qt::LeftButton) return;
    tangentTool.FLayoutTG_Dragging = true;
    // The grab point is kept in panel coordinates and stays the same for the whole drag.
    tangentTool.FLayoutTG_DragOffset = {X, Y};
    ui.LayoutTangent->raise();
}

void TfrmKorv::rectTG_TopMouseMove(float X, float Y) {
    if (!tangentTool.FLayoutTG_Dragging) return;
    // The mouse position is relative to the panel, which itself moves. With the panel at (100, 8),
    // grabbed at (20, 10) and the mouse now at (25, 13), it goes to (105, 11), which puts the grab
    // point back under the mouse.
    const QPoint p = ui.LayoutTangent->pos();
    ui.LayoutTangent->move(int(std::lround(p.x() + X - tangentTool.FLayoutTG_DragOffset.X)),
                        int(std::lround(p.y() + Y - tangentTool.FLayoutTG_DragOffset.Y)));
}

void TfrmKorv::rectTG_TopMouseUp() { tangentTool.FLayoutTG_Dragging = false; }

// Ends a drag that is still open when the pointer leaves, so a later move over the panel does not
// pull it along.
void TfrmKorv::LayoutTangentMouseLeave() { tangentTool.FLayoutTG_Dragging = false; }

void TfrmKorv::spdTG_CloseClick() { closeTangentTool(); }

void TfrmKorv::rbTG_TangentCircleChange() {
    // With the box off nothing needs rebuilding, because switching the tool on reads all the
    // options afresh.
    if (tangentTool.FGeomEditing || !isTangentCircleMode()) return;
    setupTangentScene();
}

void TfrmKorv::actDrawCommonTangentExecute() {
    // The tool switch unchecks the box first, so the tool is always built afresh.
    chooseTool(TToolKind::Circle, toolButton(TToolKind::Circle));
    // The circle tool may not be down after the call above, and then the box is left alone.
    // Ticking it fires the handler that shows the panel and builds the scene.
    if (toolIsDown(TToolKind::Circle)) ui.chkTangentCircleMode->setChecked(true);
}

// Builds the panel's controls and wires the panel, the box and the action.
void TfrmKorv::connectTangentTool() {
    // The panel: a dark rounded card with a header to drag it by.
    ui.LayoutTangent->setFixedSize(346, 242);
    ui.LayoutTangent->setAutoFillBackground(false);
    // The selectors match object names, so the names given to the widgets below must stay in step
    // with this text.
    ui.LayoutTangent->setStyleSheet(QStringLiteral(
        "QFrame#LayoutTangent { background-color: rgba(43, 43, 43, 221); border-radius: 10px; }"
        "QFrame#rectTG_Top { background-color: #3A3A3A; border-top-left-radius: 10px;"
        " border-top-right-radius: 10px; }"
        "QLabel, QRadioButton, QCheckBox, QGroupBox { color: #EEEEEE; }"
        "QToolButton#spdTG_Close { color: #EEEEEE; border: none; }"));
    auto* shadow = new QGraphicsDropShadowEffect(ui.LayoutTangent);
    shadow->setOffset(2.1, 2.1); // distance 3 in the direction of 45 degrees
    shadow->setBlurRadius(9.0);
    shadow->setColor(QColor(0, 0, 0, 153));
    // The panel takes ownership of the effect.
    ui.LayoutTangent->setGraphicsEffect(shadow);

    auto* v = new QVBoxLayout(ui.LayoutTangent);
    v->setContentsMargins(0, 0, 0, 8);
    v->setSpacing(4);
    ui.rectTG_Top = named(new QFrame(ui.LayoutTangent), "rectTG_Top");
    ui.rectTG_Top->setFixedHeight(34);
    auto* top = new QHBoxLayout(ui.rectTG_Top);
    top->setContentsMargins(10, 0, 2, 0);
    ui.lblTG_Caption = named(new QLabel(QStringLiteral("Tangent Circle")), "lblTG_Caption");
    // The key is the one setupTangentScene looks up for this label, so both places refer to the
    // same text.
    ui.lblTG_Caption->setProperty(kTextKeyProperty, QStringLiteral("chkTangentCircleMode"));
    top->addWidget(ui.lblTG_Caption, 1);
    ui.spdTG_Close = named(new QToolButton, "spdTG_Close");
    ui.spdTG_Close->setText(QStringLiteral("X"));
    ui.spdTG_Close->setFixedSize(32, 30);
    top->addWidget(ui.spdTG_Close);
    v->addWidget(ui.rectTG_Top);

    auto* modeRow = named(new QWidget, "Layout2");
    modeRow->setFixedHeight(48);
    auto* modes = new QHBoxLayout(modeRow);
    modes->setContentsMargins(10, 0, 10, 0);
    ui.rbTG_TangentCircle = named(new QRadioButton(QStringLiteral("Tangent Circle")), "rbTG_TangentCircle");
    ui.rbTG_CommonTangent = named(new QRadioButton(QStringLiteral("Common Tangent")), "rbTG_CommonTangent");
    auto* modeGroup = new QButtonGroup(modeRow);
    modeGroup->addButton(ui.rbTG_TangentCircle);
    modeGroup->addButton(ui.rbTG_CommonTangent);
    // The defaults are set before any signal is connected, so building the panel does not trigger
    // a rebuild of the scene.
    ui.rbTG_TangentCircle->setChecked(true);
    modes->addWidget(ui.rbTG_TangentCircle);
    modes->addWidget(ui.rbTG_CommonTangent);
    v->addWidget(modeRow);

    ui.LayoutTangentCircle2 = named(new QWidget, "LayoutTangentCircle2");
    auto* circleOptions = new QVBoxLayout(ui.LayoutTangentCircle2);
    circleOptions->setContentsMargins(10, 0, 10, 0);
    ui.gbInOut = named(new QGroupBox(QStringLiteral("Inscribed / Circumscribed")), "gbInOut");
    ui.gbInOut->setFixedHeight(73);
    auto* inOut = new QHBoxLayout(ui.gbInOut);
    ui.rbTG_InscribedCircles = named(new QRadioButton(QStringLiteral("Inscribed")), "rbTG_InscribedCircles");
    ui.rbTG_CircumscribedCircles =
        named(new QRadioButton(QStringLiteral("Circumscribed")), "rbTG_CircumscribedCircles");
    ui.rbTG_BothCircles = named(new QRadioButton(QStringLiteral("Both")), "rbTG_BothCircles");
    auto* inOutGroup = new QButtonGroup(ui.gbInOut);
    for (QRadioButton* b : {ui.rbTG_InscribedCircles, ui.rbTG_CircumscribedCircles, ui.rbTG_BothCircles}) {
        inOutGroup->addButton(b);
        inOut->addWidget(b);
    }
    ui.rbTG_BothCircles->setChecked(true);
    circleOptions->addWidget(ui.gbInOut);
    ui.chkTG_ArcMode = named(new QCheckBox(QStringLiteral("Arc mode")), "chkTG_ArcMode");
    ui.chkTG_SymmetryMode = named(new QCheckBox(QStringLiteral("Symmetry Mode")), "chkTG_SymmetryMode");
    circleOptions->addWidget(ui.chkTG_ArcMode);
    circleOptions->addWidget(ui.chkTG_SymmetryMode);
    // The stretch keeps the options at the top of their area. Of the panel's height of 242, the
    // header (34), mode row (48), two gaps of 4 and the bottom margin of 8 leave 144 for it.
    circleOptions->addStretch(1);
    v->addWidget(ui.LayoutTangentCircle2, 1);

    // Dragging by the panel itself, outside its controls.
    auto* drag = new TangentPanelDrag(
        ui.LayoutTangent, [this](Qt::MouseButton b, float x, float y) { rectTG_TopMouseDown(b, x, y); },
        [this](float x, float y) { rectTG_TopMouseMove(x, y); }, [this] { rectTG_TopMouseUp(); },
        [this] { LayoutTangentMouseLeave(); });
    // Just the passive surfaces get the filter. The close button, radio buttons and check boxes
    // are left out, since the filter would swallow their clicks.
    for (QWidget* w : {static_cast<QWidget*>(ui.LayoutTangent), static_cast<QWidget*>(ui.rectTG_Top),
                       static_cast<QWidget*>(ui.lblTG_Caption), modeRow, ui.LayoutTangentCircle2,
                       static_cast<QWidget*>(ui.gbInOut)})
        w->installEventFilter(drag);

    // Every option rebuilds the tool; a radio button reports once, when it turns on.
    for (QRadioButton* b : {ui.rbTG_TangentCircle, ui.rbTG_CommonTangent, ui.rbTG_InscribedCircles,
                            ui.rbTG_CircumscribedCircles, ui.rbTG_BothCircles})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on) rbTG_TangentCircleChange();
        });
    for (QCheckBox* c : {ui.chkTG_ArcMode, ui.chkTG_SymmetryMode})
        connect(c, &QCheckBox::toggled, this, [this] { rbTG_TangentCircleChange(); });
    connect(ui.spdTG_Close, &QToolButton::clicked, this, [this] { spdTG_CloseClick(); });

    // The switch on the circle tool's page, and the fixed diameter it reads.
    ui.chkTangentCircleMode->setEnabled(true);
    // The close button, Escape and the menu action all change this box, so this one connection
    // keeps the panel and the scene in step with it.
    connect(ui.chkTangentCircleMode, &QCheckBox::toggled, this, [this] { chkTangentCircleModeChange(); });
    if (auto* fixed = ui.tabConTop->findChild<QAbstractButton*>(QStringLiteral("chkEllipseXlen")))
        connect(fixed, &QAbstractButton::toggled, this, [this] {
            if (isTangentCircleMode()) setupTangentScene();
        });
    // Each change of the value rebuilds the scene, so the preview follows the number while it is
    // being edited.
    connect(ui.nbEllipseXlen1, &QDoubleSpinBox::valueChanged, this, [this] {
        if (isTangentCircleMode()) setupTangentScene();
    });

    if (QAction* a = action(QStringLiteral("actDrawCommonTangent"))) {
        connect(a, &QAction::triggered, this, [this] { actDrawCommonTangentExecute(); });
        a->setEnabled(true);
    }
    // Localizing comes last, when all the panel's controls exist. The panel then stays hidden
    // until the box is ticked.
    localizeForm(ui.LayoutTangent);
    ui.LayoutTangent->setVisible(false);
}
