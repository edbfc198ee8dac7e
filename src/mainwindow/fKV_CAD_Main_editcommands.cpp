// The main window's editing commands that are neither tools, transforms nor
// layer commands (drawing order, templates, arcs to Bezier curves, extending
// or trimming two lines, moving or copying by a distance, the rotation
// centre, the boundary), the state every command of the block shares, and
// the wiring of the block's actions and controls.
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/fChangeShapeSize.h"
#include "editing/fMoveOrCopy.h"
#include "editing/uCanvasToolState.h"
#include "editing/uSelection.h"
#include "geometry/UPathConnection.h"
#include "geometry/uCornerRounding.h"
#include "geometry/uGeometryToolState.h"
#include "geometry/uIntersectionGrowth.h"
#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>

#include <cmath>


// ---- Shared state of the block -----------------------------------------------------------

TEditContext TfrmKorv::editContext() {
    // The context carries raw pointers to the shape list, the intersections and the deferred
    // upkeep, plus callbacks that capture this window. The dragging and mandala flags are copied
    // as they are now. Ask for a new context per command: one kept across a change of mode or a
    // replaced document would hold stale flags or pointers.
    TEditContext c;
    c.Document = project.PathList.get();
    c.Intersections = project.FIntersections.get();
    c.UpkeepState.IsShapeDragging = dragging.FIsShapeDragging;
    c.UpkeepState.Deferred = &dragging.FDeferredUpkeep;
    c.MandalaMode = mandala.FIsMandalaMode;
    c.MoveShape = [this](TKV_Path& s, TPointF d, bool updateMandala) { moveShapeBy(&s, d, updateMandala); };
    c.UpdateMandalaReplicas = [this](TKV_Path& s, bool calc) { updateMandalaReplicas(&s, calc); };
    return c;
}

// currentMandalaSettings, currentMandalaJoin: with mandala mode (fKV_CAD_Main_mandala.cpp).

void TfrmKorv::recalcAllIntersectionsStep() {
    // The whole list computed afresh by the upkeep's own rule, so that what
    // it finds is what editing keeps.
    // Shapes on the move get theirs again where the move ends.
    TIntersectionRefusal refusal;
    {
        // The inner block ends the busy cursor before a refusal is reported, so the message does
        // not appear under it; refusal is declared outside because it is read after the block.
        TBusyCursor busy;
        refusal = recalcDocumentIntersections(*project.PathList, *project.FIntersections);
    }
    // A refusal is reported but does not end the command: the display is still switched on, the
    // canvas repainted and the undo step saved.
    if (refusal.Refused) showProjectError(intersectionRefusalText(refusal));
    canvas.FShow_intersections = true;
    repaintCanvas();
    saveUndoSnapshot(QStringLiteral("L11250"));
}

// ---- Drawing order --------------------------------------------------------------------------

void TfrmKorv::actOrder_BringToFrontExecute() {
    // A false result means the order was not touched, for instance for want of a selection, so
    // neither an undo step nor a repaint follows.
    if (!bringShapesToFront(*project.PathList, getSelectedShapes(false, true))) return;
    // Shapes already in front keep their places: no step.
    saveUndoSnapshotIfChanged(QStringLiteral("L5809"));
    repaintCanvas();
}

// Mirror image of bringing to front, with the same selection flags. The snapshot depends on a real
// change, so repeating the command on shapes already at the back does not fill the undo list with
// equal steps.
void TfrmKorv::actOrder_SendToBackExecute() {
    if (!sendShapesToBack(*project.PathList, getSelectedShapes(false, true))) return;
    saveUndoSnapshotIfChanged(QStringLiteral("L5848"));
    repaintCanvas();
}

// ---- Templates ------------------------------------------------------------------------------

void TfrmKorv::convertSelectionToTemplate(bool aKeepShapes) {
    // The pointers are collected before deselectAllShapes, because afterwards the selection could
    // no longer tell which shapes to convert. With an empty list the method leaves before anything
    // is deselected.
    const std::vector<TKV_Path*> shapes = getSelectedShapes(false, true);
    if (shapes.empty()) return;
    deselectAllShapes();
    TShapeStyle style;
    // A negative index is raised to 0, so a current index of -1 would give the template the first
    // palette entry, while colour, thickness and dash still come from the current drawing style.
    style.PalletIndex = std::max(0, newShapeStyle.currentPaletteIndex());
    style.Color = newShapeStyle.FCurrentColor;
    style.Thickness = newShapeStyle.FCurrentThickness;
    style.Dash = newShapeStyle.FCurrentDash;
    // The callback hands the shapes listed in going to letGoOfShapes, so the window can drop what
    // it holds on them. The pointers in shapes are not used after this call, and code added below
    // should not rely on them either, as the conversion may have taken those shapes out of the
    // list.
    const TConvertToPathResult r = convertSelectionToPath(
        *project.PathList, *project.FIntersections, shapes, style, aKeepShapes, editing.FActiveLayer,
        currentMandalaJoin(), [this](const std::vector<TKV_Path*>& going) { letGoOfShapes(going); });
    if (!r.Converted) return;
    updateSelectionInfo();
    repaintCanvas();
    saveUndoSnapshot(QStringLiteral("L3331"));
}

// The Shift state remembered from the last input decides the variant: with Shift the source shapes
// are kept, without it they are replaced. The debounce key is shared with the copying command
// below, which runs through here, so either one called within the 400 interval of the other is
// dropped.
void TfrmKorv::actConvertToPathExecute() {
    if (debounceByKey(QStringLiteral("F9"), 400)) return;
    convertSelectionToTemplate(dragging.FLastShiftState.testFlag(Qt::ShiftModifier));
}

void TfrmKorv::actConvertACopyToPathExecute() {
    // The F9 command with Shift held; the keyboard's own memory is given back afterwards.
    const Qt::KeyboardModifiers before = dragging.FLastShiftState;
    // The modifier is replaced rather than added to, so convertSelectionToTemplate receives true
    // whatever keys were held before.
    dragging.FLastShiftState = Qt::ShiftModifier;
    actConvertToPathExecute();
    // This also runs when the debounce dropped the call, since that is an ordinary return inside
    // actConvertToPathExecute; without it later commands would believe Shift is still down.
    dragging.FLastShiftState = before;
}

// Has its own debounce key, so it does not block the conversion command, nor is it blocked by it.
void TfrmKorv::actSeparateTemplateIntoShapesExecute() {
    if (debounceByKey(QStringLiteral("F8"), 400)) return;
    // Returns how many templates were split. With 0 the drawing is as before, so the method ends
    // without an undo step; a selection of three shapes with one template among them would give 1
    // and one step.
    const int split = separateTemplatesIntoShapes(
        *project.PathList, getSelectedShapes(true, true), editing.FActiveLayer, currentMandalaJoin(), editContext(),
        [this](const std::vector<TKV_Path*>& going) { letGoOfShapes(going); });
    if (split == 0) return;
    updateSelectionInfo();
    repaintCanvas();
    saveUndoSnapshot(QStringLiteral("L6888"));
}

// ---- Arcs and lines ---------------------------------------------------------------------------

void TfrmKorv::actConvertArcToBezierExecute() {
    // The result counts the converted arcs. Selected shapes of other kinds do not stop the
    // command, but if no arc was converted there is no undo step.
    if (convertArcsToBezier(*project.PathList, getSelectedShapes(true, true), editing.FActiveLayer, editContext()) == 0)
        return;
    updateSelectionInfo();
    repaintCanvas();
    saveUndoSnapshot(QStringLiteral("L3268"));
}

void TfrmKorv::actExtendOrTrimLinesExecute() {
    const std::vector<TKV_Path*> S = getSelectedShapes(true, true);
    // Exactly two shapes are required and both must be lines. The size is tested first, so S[0]
    // and S[1] are not read from a shorter list; a selection of two lines and an arc is turned
    // down as a whole.
    if (S.size() != 2 || S[0]->FShapeType != ShapeTypes::Line || S[1]->FShapeType != ShapeTypes::Line) return;
    TPointF meeting;
    // The leading :: names the free function that does the geometry. It changes the two lines in
    // place and returns false when it has not done so; the meeting point it hands back is not
    // needed here.
    if (!::extendOrTrimLines(geometryToolContext(), *S[0], *S[1], meeting, true)) return;
    saveUndoSnapshot(QStringLiteral("L4424"));
    repaintCanvas();
}

void TfrmKorv::actSplitIntoNExecute() {
    // Gathers what a split would work on; splitting itself is not offered.
    double total = 0.0;
    for (const TKV_Path* s : getSelectedShapes(true, true))
        if (s->FShapeType == ShapeTypes::Line || s->FShapeType == ShapeTypes::Bezier || s->FShapeType == ShapeTypes::Arc)
            total += s->calcTotalLength();
    Q_UNUSED(total)
}

// ---- Move or copy by a distance -----------------------------------------------------------------

void TfrmKorv::actMoveOrCopyWithSetDistanceExecute() {
    // Without a selection there is nothing to move, and a paste would bring
    // back whatever the clipboard held from before.
    if (countSelectedShapes(false, false) == 0) return;
    // Made on first use and kept, with the window as Qt parent and therefore as owner. Language
    // and unit are applied again on each call below, because either may have changed since the
    // dialog was last shown.
    if (!ui.frmMoveOrCopy) ui.frmMoveOrCopy = new TfrmMoveOrCopy(this);
    localizeForm(ui.frmMoveOrCopy);
    ui.frmMoveOrCopy->setUnitMode(*interfaceSettings.FOptions);
    if (FEditDialogs.Exec(*ui.frmMoveOrCopy) != QDialog::Accepted) return;
    // Counted a second time because the dialog runs between the two tests, and the rest of the
    // method relies on a selection being there.
    if (countSelectedShapes(false, false) == 0) return;

    const bool inch = interfaceSettings.FOptions->FUnitMode == umIN;
    // Both distances are taken in millimetres, the unit the rest of the method works in; the inch
    // flag tells readLengthMm how the typed numbers are meant.
    const TPointF distance(static_cast<float>(readLengthMm(ui.frmMoveOrCopy->nbDistanceX, inch)),
                           static_cast<float>(readLengthMm(ui.frmMoveOrCopy->nbDistanceY, inch)));
    // Set ahead of the branch so that moving and copying both end with the intersections visible.
    canvas.FShow_intersections = true;
    if (!ui.frmMoveOrCopy->chkCopyInsteadOfMove->isChecked()) {
        // A move keeps the shapes themselves: their ids, groups, mandala
        // members and the stitch links of holes stay as they are.
        if (!moveSelectionBy(distance)) return;
        // The boundary belongs to the old position until it is worked out again, so this comes
        // before the repaint. The undo step is saved last and holds the finished move.
        updateSelectionBoundary();
        repaintCanvas();
        saveUndoSnapshot(QStringLiteral("moveByDistance"));
        return;
    }

    // The copy: one undo step however it ends; the mouse paste mode comes back too.
    struct TGroupGuard {
        // A reference to the window and the paste mode as it was before the command. The value is
        // captured when guard is built, before the mode is switched off below, which is what makes
        // the restore correct.
        TfrmKorv& w;
        bool mousePaste;
        // Runs on leaving the method, by return or by exception, so neither the paste mode nor the
        // open undo group can be left behind.
        ~TGroupGuard() {
            w.editing.FUseMousePasteMode = mousePaste;
            w.endUndoGroup();
        }
    } guard{*this, editing.FUseMousePasteMode};
    // Opened before the copy, so that steps saved by copying and pasting count as a single one for
    // the user.
    beginUndoGroup();
    // The command's shape part: a text field that had the focus before the
    // dialog must not take the copy instead.
    copySelectionToClipboard();
    // Switched off for this paste so that the shapes land at the given distance instead of being
    // placed with the mouse; the guard puts the user's setting back.
    editing.FUseMousePasteMode = false;
    pasteShapes(distance, true);
}

// ---- Rotation centre and boundary ---------------------------------------------------------------

void TfrmKorv::actSetAsRotationCenterExecute() {
    // A sticky point, if there is one, wins over the bare cursor. Otherwise the last mouse
    // position is converted from screen to drawing coordinates, since the centre is kept in the
    // drawing and must not shift with zoom or scrolling.
    drawingClicks.FRotationCenter =
        dragging.FStickyExists ? dragging.FStickyPoint : screenToReal(paintCache.FLastMousePos, false);
    // Both flags are set together because the one point serves as rotation centre and as hand-set
    // snap point; the snap point command runs this same method.
    drawingClicks.FIsRotationCenterSpecified = true;
    drawingClicks.FIsSnapPointManuallySet = true;
}

void TfrmKorv::btnDrawOuterOffsetEdgeClick() {
    // A selection limits the frame to those shapes. Without one the whole drawing is framed, and
    // an error is shown only if the drawing is empty too.
    std::vector<TKV_Path*> shapes = getAllSelectedShapes(*project.PathList);
    if (shapes.empty()) {
        if (project.PathList->isEmpty()) {
            FEditDialogs.ShowError(interfaceSettings.text(QStringLiteral("Require1Shape")));
            return;
        }
        shapes = project.PathList->shapes();
    }
    // Measured before the margin is asked for, from the selection or the whole list, whichever was
    // chosen above.
    const TRectF bounds = calcBoundaryOfShapes(shapes);
    const std::optional<QString> text = FEditDialogs.AskText(
        interfaceSettings.text(QStringLiteral("marginCaption")),
        interfaceSettings.text(QStringLiteral("marginPrompt")), QStringLiteral("5"));
    // An empty optional means the dialog was cancelled. Text confirmed as empty is a different
    // case and goes on to be parsed.
    if (!text) return;
    // Millimetres whatever the length unit; text that is no number counts as 0.
    const float margin = static_cast<float>(parseTypedNumber(*text));
    TShapeStyle style;
    // The boundary has a palette entry of its own, so the current drawing style is not used. The
    // index is checked first; with a palette too short for it the lines get the default
    // TShapeStyle. The size is cast to int so that both sides of the comparison are signed.
    if (kPalletBoundary < static_cast<int>(newShapeStyle.FPalletList.size())) {
        const TDrawPallet& entry = *newShapeStyle.FPalletList[kPalletBoundary];
        style.PalletIndex = kPalletBoundary;
        style.Color = entry.getColor();
        style.Thickness = entry.FThickness;
        style.Dash = entry.FDash;
    }
    // The frame lines become ordinary entries of the shape list on the active layer, which is why
    // an undo step follows.
    addBoundaryLines(*project.PathList, bounds, margin, style, editing.FActiveLayer);
    repaintCanvas();
    saveUndoSnapshot(QStringLiteral("L11896"));
}

// ---- Wiring -------------------------------------------------------------------------------------

// Connects the commands of this block to their actions and controls.
void TfrmKorv::connectEditCommands() {
    // The block's dialogs are reached through these function objects, so a command's logic can be
    // run with other answers by replacing them. They are set here before any action is connected.
    FEditDialogs.Exec = [](QDialog& d) { return d.exec(); };
    FEditDialogs.Confirm = [this](const QString& q) {
        return QMessageBox::question(this, productCaption(), q, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    FEditDialogs.AskText = [this](const QString& title, const QString& prompt,
                                  const QString& preset) -> std::optional<QString> {
        // The ok flag separates a cancelled prompt from one confirmed with empty text: the first
        // becomes nullopt, the second an empty string.
        bool ok = false;
        const QString text = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, preset, &ok);
        if (!ok) return std::nullopt;
        return text;
    };
    FEditDialogs.ShowError = [this](const QString& text) {
        QMessageBox::critical(this, productCaption(), text, QMessageBox::Ok);
    };
    FEditDialogs.ShowNotice = [this](const QString& text) {
        QMessageBox::question(this, productCaption(), text, QMessageBox::StandardButtons(QMessageBox::Yes));
    };

    // Created at once, unlike frmMoveOrCopy, which waits for its first use.
    ui.frmChangeShapeSize = new TfrmChangeShapeSize(this);

    // Looks an action up by name, connects it and returns it. The name must be one that action()
    // knows, because the result is used without a test. Passing false for alwaysEnabled does not
    // disable the action, it leaves its state to the code that tracks the selection or the layers.
    // With this as context object, Qt drops the connections when the window goes.
    auto bind = [this](const char* name, auto slot, bool alwaysEnabled = true) {
        QAction* a = action(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        if (alwaysEnabled) a->setEnabled(true);
        return a;
    };
    // States decided by the selection (updateSelectionInfo) or the layer list (updateLayerActions).
    constexpr bool bySelection = false;

    // The commands are wrapped in lambdas without parameters, so the checked flag that triggered
    // carries is not handed on to them.
    bind("actCopyToClipboard", [this] { actCopyToClipboardExecute(); }, bySelection);
    bind("actCutToClipboard", [this] { actCutToClipboardExecute(); }, bySelection);
    bind("actPasteFromClipboard", [this] { actPasteFromClipboardExecute(); }, bySelection);

    bind("actOrder_BringToFront", [this] { actOrder_BringToFrontExecute(); });
    bind("actOrder_SendToBack", [this] { actOrder_SendToBackExecute(); });
    bind("actConvertToPath", [this] { actConvertToPathExecute(); }, bySelection);
    // Stays enabled without a selection, unlike the plain conversion above;
    // convertSelectionToTemplate returns early on an empty list.
    bind("actConvertACopyToPath", [this] { actConvertACopyToPathExecute(); });
    bind("actSeparateTemplateIntoShapes", [this] { actSeparateTemplateIntoShapesExecute(); }, bySelection);
    bind("actConvertArcToBezier", [this] { actConvertArcToBezierExecute(); }, bySelection);
    bind("actExtendOrTrimLines", [this] { actExtendOrTrimLinesExecute(); }, bySelection);
    bind("actMoveOrCopyWithSetDistance", [this] { actMoveOrCopyWithSetDistanceExecute(); });
    bind("actSetAsRotationCenter", [this] { actSetAsRotationCenterExecute(); });
    bind("actDrawBoundary", [this] { btnDrawOuterOffsetEdgeClick(); });
    bind("actSplitIntoN", [this] { actSplitIntoNExecute(); });

    bind("actEditShapeSize", [this] { actEditShapeSizeExecute(); });
    bind("actEditLineAngle", [this] { actEditLineAngleExecute(); }, bySelection);

    // Degrees with the sign giving the direction: positive is clockwise, so the CCW actions pass
    // -1 and -5 to the same method.
    bind("actRotateCW1Deg", [this] { rotateSelection(true, 1); });
    bind("actRotateCW5Deg", [this] { rotateSelection(true, 5); });
    bind("actRotateCCW1Deg", [this] { rotateSelection(true, -1); });
    bind("actRotateCCW5Deg", [this] { rotateSelection(true, -5); });
    bind("actSpecifyRotationAngle", [this] { actSpecifyRotationAngleExecute(); });
    bind("actMakeSelectedLineHorizontal", [this] { actMakeSelectedLineHorizontalExecute(); });
    bind("actMakeSelectedLineVertical", [this] { actMakeSelectedLineVerticalExecute(); });
    // The factors multiply the present size, so up and down are not exact opposites: 1.01 times
    // 0.99 leaves 0.9999 of the original size, and 1.05 times 0.95 leaves 0.9975.
    bind("actScaleUp1", [this] { scaleSelectedShapes(true, 1.01f, 1.01f); });
    bind("actScaleUp5", [this] { scaleSelectedShapes(true, 1.05f, 1.05f); });
    bind("actScaleDown1", [this] { scaleSelectedShapes(true, 0.99f, 0.99f); });
    bind("actScaleDown5", [this] { scaleSelectedShapes(true, 0.95f, 0.95f); });
    bind("actSpecifyScaleRatio", [this] { actSpecifyScaleRatioExecute(); });
    bind("actSpecifyScaleRatioHorizontally", [this] { actSpecifyScaleRatioHorizontallyExecute(); });
    bind("actSpecifyScaleRatioVertically", [this] { actSpecifyScaleRatioVerticallyExecute(); });
    // One method serves both flips; true stands for horizontal and false for vertical.
    bind("actFlipHorizontally", [this] { actFlipSelectedPathsExecute(true); }, bySelection);
    bind("actFlipVertically", [this] { actFlipSelectedPathsExecute(false); }, bySelection);
    bind("actAlignLeft", [this] { alignSelectedShapes(TAlignKind::Left); }, bySelection);
    bind("actAlignRight", [this] { alignSelectedShapes(TAlignKind::Right); }, bySelection);
    bind("actAlignTop", [this] { alignSelectedShapes(TAlignKind::Top); }, bySelection);
    bind("actAlignBottom", [this] { alignSelectedShapes(TAlignKind::Bottom); }, bySelection);
    bind("actAlignMiddleH", [this] { alignSelectedShapes(TAlignKind::MiddleH); }, bySelection);
    bind("actAlignMiddleV", [this] { alignSelectedShapes(TAlignKind::MiddleV); }, bySelection);
    bind("actLineSymmetry", [this] { actLineSymmetryExecute(); }, bySelection);
    bind("actReversePath", [this] { actReversePathExecute(); });

    // Among the layer commands, those bound with bySelection have limits that depend on the layer
    // list or the selection, so their state is not forced on here.
    bind("actLayer_AddNewLayer", [this] { actLayer_AddNewLayerExecute(); });
    bind("actLayer_DeleteLayer", [this] { actLayer_DeleteLayerExecute(); }, bySelection);
    bind("actLayer_ChangeName", [this] { actLayer_ChangeNameExecute(); });
    bind("actLayer_MoveUp", [this] { actLayer_MoveUpExecute(); }, bySelection);
    bind("actLayer_MoveDown", [this] { actLayer_MoveDownExecute(); }, bySelection);
    bind("actLayer_ToggleIndependentLayer", [this] { actLayer_ToggleIndependentLayerExecute(); });
    bind("actLayer_HideOtherLayers", [this] { actLayer_HideOtherLayersExecute(); }, bySelection);
    bind("actLayer_ShowAllLayers", [this] { actLayer_ShowAllLayersExecute(); }, bySelection);
    bind("actLayer_IgnoreLayer", [this] { actLayer_IgnoreLayerExecute(); });
    bind("actLayer_HighlightShapesOnCurrentLayer", [this] { actLayer_HighlightShapesOnCurrentLayerExecute(); });
    bind("actLayer_MergeIntoBelow", [this] { actLayer_MergeIntoBelowExecute(); }, bySelection);
    bind("actLayer_FlattenAllLayers", [this] { actLayer_FlattenAllLayersExecute(); }, bySelection);
    bind("actLayer_MoveSelectedShapesToTheLayerBelow",
         [this] { actLayer_MoveSelectedShapesToTheLayerBelowExecute(); }, bySelection);
    bind("actLayer_DuplicateSelectedShapesOnBelowLayer",
         [this] { actLayer_DuplicateSelectedShapesOnBelowLayerExecute(); }, bySelection);
    bind("actLayer_MoveToAnotherLayer", [this] { actLayer_MoveToAnotherLayerExecute(); });
    bind("actLayer_ActivateLayerOfSelectedShape", [this] { actLayer_ActivateLayerOfSelectedShapeExecute(); },
         bySelection);

    // The layer list's context menu, as the Layer menu without its head.
    ui.pmnLayerList = new QMenu(this);
    ui.pmnLayerList->setObjectName(QStringLiteral("pmnLayerList"));
    // A nullptr marks a separator. The four of them divide the menu into five groups, and the
    // order of the array is the order shown.
    const char* entries[] = {"actLayer_AddNewLayer", "actLayer_DeleteLayer", nullptr, "actLayer_ChangeName",
                             "actLayer_MoveUp", "actLayer_MoveDown", "actLayer_ToggleIndependentLayer", nullptr,
                             "actLayer_HideOtherLayers", "actLayer_ShowAllLayers", "actLayer_IgnoreLayer",
                             "actLayer_HighlightShapesOnCurrentLayer", nullptr, "actLayer_MergeIntoBelow",
                             "actLayer_FlattenAllLayers", nullptr, "actLayer_MoveSelectedShapesToTheLayerBelow",
                             "actLayer_DuplicateSelectedShapesOnBelowLayer", "actLayer_MoveToAnotherLayer"};
    for (const char* name : entries) {
        // The menu receives the same QAction objects that were bound above, so a state set on an
        // action shows here as well as in other places that use it. A new entry needs its bind
        // call too, or choosing it does nothing through this block.
        if (name)
            ui.pmnLayerList->addAction(action(QString::fromLatin1(name)));
        else
            ui.pmnLayerList->addSeparator();
    }

    // These three come last because the actions and the menu must exist by then. The refreshes
    // give the actions bound with bySelection their first state, which bind left alone.
    connectLayerList();
    refreshLayerList();
    updateSelectionInfo();
}
