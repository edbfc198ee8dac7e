// The main window's wiring of the editing commands, offscreen with HOME in a
// temporary folder: copy and paste through the clipboard file, the layer
// list and layer actions, the size and move-or-copy dialogs (driven through
// their widgets, their modal run replaced), and the transform actions with
// their undo steps.
#include "mainwindow/fKV_CAD_Main.h"

#include "EditCommandsFixtures.h"
#include "WindowFixtures.h"
#include "common/TestSupport.h"
#include "editing/fChangeShapeSize.h"
#include "editing/fMoveOrCopy.h"
#include "editing/uCanvasToolState.h"
#include "editing/uLayerCommands.h"
#include "widgets/fNumberBox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>

#include <functional>
#include <memory>
#include <set>
#include <string>

using namespace editing_test;

namespace {

// Exercises the editing commands of TfrmKorv through its actions and Execute methods, then checks
// the document, the layer list and the undo depth. A TemporaryHome comes before the window, so the
// clipboard file lands in a temporary folder. The hooks in FEditDialogs stand in for message boxes
// and modal runs. SetSelected does not refresh the actions, so tests call updateSelectionInfo
// before they ask whether an action is enabled. A paste starts a drag that no mouse release ends
// here, so tests clear FIsShapeDragging by hand.
QByteArray fileBytes(const QString& name) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Every id in the document once.
bool idsAreUnique(const TfrmKorv& w) {
    // insert reports in its second value whether the id was new, so the loop stops at the first
    // repeated id. An empty document counts as unique.
    std::set<int> ids;
    for (const TKV_Path* s : *w.project.PathList)
        if (!ids.insert(s->FID).second) return false;
    return true;
}

// Types into the expression editor laid over a box of the dialog, or into
// the box when no editor is open, as a user would.
void typeInto(TNumberBox* box, const QString& text) {
    // The expression editor is shared through TGlobalEdit, so it is used only when it lies over
    // this very box. Otherwise the text goes into the box's own field and is evaluated at once,
    // which turns "80/2" into a value before the dialog is accepted.
    QLineEdit* overlay = TGlobalEdit::instance().edit();
    if (overlay && TGlobalEdit::instance().numberBox() == box) {
        overlay->setText(text);
        return;
    }
    box->textEdit()->setText(text);
    // A failed ASSERT returns from this helper alone. The calling test runs on, though it is
    // marked as failed.
    ASSERT_TRUE(box->evaluateExpression()) << text.toStdString();
}

// Runs aAction once the size dialog has laid its expression editor over a
// box (it does so just after it is shown).
void whenEditorOpen(std::function<void(QLineEdit*)> aAction) {
    // The timer has no parent and outlives this call, so it deletes itself after its last tick.
    // The counter is shared for the same reason: the callback still needs it after the function
    // has returned.
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, aAction] {
        QLineEdit* overlay = TGlobalEdit::instance().edit();
        // Gives the editor 200 ticks of 5 ms, about a second. On the 200th tick the callback goes
        // on without an editor and fails at the assertion below.
        if (!overlay && ++*tries < 200) return;
        // Stopped before aAction runs, because the action may close the dialog and must not be
        // started again by another tick.
        poll->stop();
        poll->deleteLater();
        ASSERT_NE(overlay, nullptr) << "the editor never opened";
        aAction(overlay);
    });
    // Ticks arrive only while an event loop runs. Callers therefore start the poll first and then
    // call exec, whose loop delivers them.
    poll->start(5);
}

} // namespace

// ---- Copy and paste -----------------------------------------------------------------------

TEST(EditCommandsWindow, CopyThenPasteMakesCopiesWithNewIdsInOneUndoStep) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* a = addToWindow(w, line({0, 0}, {10, 4}, 0));
    a->SetSelected(true);
    w.updateSelectionInfo();
    ASSERT_TRUE(w.action("actCopyToClipboard")->isEnabled());
    w.action("actCopyToClipboard")->trigger();
    EXPECT_TRUE(QFile::exists(QDir(home.path()).filePath("korvel/copied_shapes.json")));
    EXPECT_EQ(w.project.PathList->count(), 1) << "copying changes nothing";

    const int steps = w.editing.FUndoHistory.undoDepth();
    // The last mouse position is kept in screen coordinates, so the wanted drawing point is
    // converted first. The copied line has its middle at (5, 2). Bringing that to (100, 50) moves
    // it by (95, 48), which is where its start is expected.
    w.paintCache.FLastMousePos = w.canvas.view().realToScreen({100, 50});
    w.action("actPasteFromClipboard")->trigger();
    ASSERT_EQ(w.project.PathList->count(), 2);
    TKV_Path* pasted = w.project.PathList->items(1);
    EXPECT_NE(pasted->FID, a->FID);
    EXPECT_TRUE(pasted->FSelected);
    EXPECT_FALSE(a->FSelected);
    EXPECT_TRUE(near(pasted->FStartPt, {95, 48}, 1e-3f)) << "centred on the mouse";
    // Adding the copy and moving the selection over to it count as a single step.
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps + 1);
    EXPECT_TRUE(w.dragging.FIsPasted);
    EXPECT_TRUE(w.dragging.FIsShapeDragging) << "the canvas input carries the pasted shapes";
    // Puts the pasted shapes down by hand before the next paste.
    w.dragging.FIsShapeDragging = false;

    w.paintCache.FLastMousePos = w.canvas.view().realToScreen({0, 100});
    w.action("actPasteFromClipboard")->trigger();
    EXPECT_EQ(w.project.PathList->count(), 3);
    EXPECT_TRUE(idsAreUnique(w));
    w.dragging.FIsShapeDragging = false;
    // Undo takes back the second paste alone and leaves the first copy in place, so two pastes are
    // two steps.
    w.action("actUndo")->trigger();
    EXPECT_EQ(w.project.PathList->count(), 2);
}

TEST(EditCommandsWindow, CopyWithNothingSelectedLeavesTheFileAndPastePastesItsContent) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* a = addToWindow(w, circle({5, 5}, 4, 0));
    a->SetSelected(true);
    w.updateSelectionInfo();
    w.action("actCopyToClipboard")->trigger();
    const QByteArray before = fileBytes(w.getClipboardFileName());
    ASSERT_FALSE(before.isEmpty());
    w.deselectAllShapes();
    // An unselected line makes the source of the paste visible: an ellipse as the third shape can
    // only have come from the file written earlier.
    addToWindow(w, line({0, 0}, {1, 1}, 0));
    // Called directly rather than through the action, so the command itself has to cope with an
    // empty selection, whatever the state of its action.
    w.actCopyToClipboardExecute();
    EXPECT_EQ(fileBytes(w.getClipboardFileName()), before);
    w.actPasteFromClipboardExecute();
    ASSERT_EQ(w.project.PathList->count(), 3);
    EXPECT_EQ(w.project.PathList->items(2)->FShapeType, ShapeTypes::Ellipse);
    w.dragging.FIsShapeDragging = false;
}

TEST(EditCommandsWindow, PasteWithoutAClipboardFileSaysWhyAndChangesNothing) {
    TemporaryHome home;
    TfrmKorv w;
    QString error;
    // Replaces the message box, which would wait for a user, and keeps the text for the check.
    w.FEditDialogs.ShowError = [&](const QString& text) { error = text; };
    const int steps = w.editing.FUndoHistory.undoDepth();
    w.actPasteFromClipboardExecute();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(w.project.PathList->count(), 0);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps);
    // A failed paste must not leave the canvas in drag mode with nothing to carry.
    EXPECT_FALSE(w.dragging.FIsShapeDragging);
}

TEST(EditCommandsWindow, AClipboardFileThatIsNoneIsKeptAsideNamedOnceAndCopyThenWritesAFreshOne) {
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut off while written", QByteArray("\xEF\xBB\xBF{\"meta\":{\"file_type\":\"Korvel_Copied_Shapes\"},\"shapes\":[{\"id\":\"1")},
        {"a list at the top", QByteArray("[{\"id\":1}]")},
        {"no list of shapes", QByteArray("{\"meta\":{}}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new home and window for each case, so the count of kept files and of messages starts
        // at zero.
        TemporaryHome home;
        TfrmKorv w;
        QStringList errors;
        w.FEditDialogs.ShowError = [&](const QString& text) { errors << text; };
        const QString file = w.getClipboardFileName();
        {
            // The inner block closes the file before the paste reads it. QFile creates a file but
            // not its folder, so the folder has to exist once the window is built.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        const int steps = w.editing.FUndoHistory.undoDepth();
        w.actPasteFromClipboardExecute();
        EXPECT_EQ(w.project.PathList->count(), 0);
        EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps);
        // The pattern leaves the middle of the name open, since the test depends only on the
        // original name in front and .bak at the end.
        const QStringList kept = QDir(home.path() + "/korvel").entryList({"copied_shapes.json.*.bak"}, QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(fileBytes(home.path() + "/korvel/" + kept.first()), c.bytes) << "kept byte for byte";
        ASSERT_EQ(errors.size(), 1);
        // The message names both files: the one that could not be used and the copy it was set
        // aside as.
        EXPECT_TRUE(errors.first().contains("copied_shapes.json")) << errors.first().toStdString();
        EXPECT_TRUE(errors.first().contains(kept.first())) << errors.first().toStdString();

        // The next copy writes a clipboard file again, and pasting it works.
        addToWindow(w, circle({5, 5}, 4, 0))->SetSelected(true);
        w.updateSelectionInfo();
        w.actCopyToClipboardExecute();
        w.actPasteFromClipboardExecute();
        EXPECT_EQ(w.project.PathList->count(), 2);
        // Still the one message from the first paste, so pasting the fresh file reported nothing.
        EXPECT_EQ(errors.size(), 1);
        w.dragging.FIsShapeDragging = false;
    }
}

TEST(EditCommandsWindow, PastedTextsStoredWithoutOutlineArriveVisibleAndDamagedRecordsAreNamed) {
    TemporaryHome home;
    TfrmKorv w;
    QStringList errors;
    w.FEditDialogs.ShowError = [&](const QString& text) { errors << text; };
    // A label and a seam line as another program puts them on the clipboard:
    // the text without its outline, one record damaged.
    TShapeBuffer buffer;
    // FData is left empty on purpose. The text, font, size and position are what the paste has to
    // build the outline from.
    auto label = newShape(1);
    label->FShapeType = ShapeTypes::Text;
    label->FText = QStringLiteral("Card holder");
    label->FFontFamily = QStringLiteral("Liberation Sans");
    label->FFontSize = 6.0f;
    label->FStartPt = TPointF(10.0f, 10.0f);
    buffer.push_back(std::move(label));
    buffer.push_back(line({0, 20}, {60, 20}, 2));
    std::string text = clipboardFileText(buffer);
    const std::string good = "{\"id\":\"2\"";
    // Puts a record holding nothing but an id in front of the second shape. If the writer's format
    // changed and the searched text were missing, find would return npos and insert would throw,
    // so this depends on the exact spelling of the id field.
    text.insert(text.find(good), "{\"id\":\"9\"},");
    {
        QFile f(w.getClipboardFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), qint64(text.size()));
    }
    w.actPasteFromClipboardExecute();
    w.dragging.FIsShapeDragging = false;
    // The damaged record is left out while its two neighbours still arrive.
    ASSERT_EQ(w.project.PathList->count(), 2);
    const TKV_Path* pasted = w.project.PathList->items(0);
    EXPECT_EQ(pasted->FShapeType, ShapeTypes::Text);
    EXPECT_FALSE(pasted->FData.isEmpty()) << "the text is drawn from its characters";
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("copied_shapes.json")) << errors.first().toStdString();
    // The message begins with the number of damaged records, here one.
    EXPECT_TRUE(errors.first().startsWith("1 ")) << errors.first().toStdString();
}

TEST(EditCommandsWindow, CutTakesTheSelectionInOneUndoStep) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* a = addToWindow(w, line({0, 0}, {10, 0}, 0));
    addToWindow(w, line({5, -5}, {5, 5}, 0));
    // The lines cross at (5, 0), which gives one record. Cutting either line must remove that
    // record too, or it would describe a crossing that is gone.
    ASSERT_EQ(w.project.FIntersections->count(), 1);
    a->SetSelected(true);
    // Points at the shape about to be cut. The command has to reset it to null, because the shape
    // leaves the document.
    w.editing.FFirstSelection = a;
    const int steps = w.editing.FUndoHistory.undoDepth();
    w.actCutToClipboardExecute();
    EXPECT_EQ(w.project.PathList->count(), 1);
    EXPECT_EQ(w.project.FIntersections->count(), 0);
    EXPECT_EQ(w.editing.FFirstSelection, nullptr);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps + 1);
    EXPECT_EQ(w.editing.FCopyBuffer.size(), 1u);
}

TEST(EditCommandsWindow, CopyInATextFieldCopiesItsTextAndLeavesTheShapeClipboardAlone) {
    TemporaryHome home;
    TfrmKorv w;
    addToWindow(w, line({0, 0}, {10, 0}, 0))->SetSelected(true);
    w.updateSelectionInfo();
    // The window is the field's parent and deletes it, so the test does not.
    auto* field = new QLineEdit(QStringLiteral("leather"), &w);
    w.show();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    field->show();
    field->setFocus();
    field->selectAll();
    QApplication::processEvents();
    // Copy goes by the widget that has the keyboard focus. Where the platform gives none, the test
    // cannot say anything and is skipped.
    if (QApplication::focusWidget() != field) GTEST_SKIP() << "the platform gives no keyboard focus";
    w.action("actCopyToClipboard")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("leather"));
    // A line is selected as well, so a missing file shows that the focused field took the command
    // instead of the shapes.
    EXPECT_FALSE(QFile::exists(w.getClipboardFileName()));
}

// ---- Layers -------------------------------------------------------------------------------

TEST(EditCommandsWindow, AddAndDeleteLayersThroughTheActions) {
    TemporaryHome home;
    TfrmKorv w;
    ASSERT_EQ(w.ui.lbLayers->count(), 1);
    EXPECT_FALSE(w.action("actLayer_DeleteLayer")->isEnabled()) << "the only layer";
    TKV_Path* onFirst = addToWindow(w, line({0, 0}, {10, 0}, 0));
    const int steps = w.editing.FUndoHistory.undoDepth();

    w.action("actLayer_AddNewLayer")->trigger();
    ASSERT_EQ(w.ui.lbLayers->count(), 2);
    EXPECT_EQ(w.ui.lbLayers->item(1)->text(), QStringLiteral("Layer 2"));
    EXPECT_EQ(w.ui.lbLayers->currentRow(), 0) << "the active layer stays";
    EXPECT_EQ(w.editing.FActiveLayer, 0);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps + 1);
    EXPECT_TRUE(w.action("actLayer_DeleteLayer")->isEnabled());

    bool asked = false;
    // Stands in for the question box. Returning false is the answer No, after which the layer and
    // its line must still be there.
    w.FEditDialogs.Confirm = [&](const QString& q) {
        asked = true;
        EXPECT_TRUE(q.startsWith(QStringLiteral("Deleting this layer")));
        return false;
    };
    w.action("actLayer_DeleteLayer")->trigger();
    EXPECT_TRUE(asked);
    EXPECT_EQ(w.ui.lbLayers->count(), 2) << "No keeps everything";
    EXPECT_EQ(w.project.PathList->count(), 1);

    w.FEditDialogs.Confirm = [](const QString&) { return true; };
    w.action("actLayer_DeleteLayer")->trigger();
    EXPECT_EQ(w.ui.lbLayers->count(), 1);
    EXPECT_EQ(w.project.PathList->count(), 0);
    // FActiveLayer holds a layer's id, not its row. After layer 0 is gone, the remaining layer
    // stands in row 0 but keeps its id 1.
    EXPECT_EQ(w.editing.FActiveLayer, 1) << "the layer in its place";
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps + 2);

    w.action("actUndo")->trigger();
    EXPECT_EQ(w.ui.lbLayers->count(), 2) << "undo rebuilds the list";
    EXPECT_EQ(w.project.PathList->count(), 1);
    EXPECT_EQ(w.editing.FActiveLayer, 1) << "the active layer is kept while it exists";
    (void)onFirst;
}

// The layer list after undo and redo shows the restored layers: their
// names, visibility and independence (red) change with the steps, and a step
// that changed only shapes leaves the list's items as they were.
TEST(EditCommandsWindow, LayerListShowsTheLayersOfTheRestoredStep) {
    TemporaryHome home;
    TfrmKorv w;
    const int second = w.project.PathList->addLayer(-1, QString(), true);
    w.refreshLayerList();
    // Records the state with two layers as the starting point that the last undo returns to.
    w.saveUndoSnapshot(QStringLiteral("test"));
    // Compares the widget with what layerListItems derives from the document, not with fixed
    // texts, so the same check serves for each undo and redo step.
    auto expectShown = [&](const std::string& when) {
        const std::vector<TLayerListItem> layers = layerListItems(*w.project.PathList);
        ASSERT_EQ(w.ui.lbLayers->count(), int(layers.size())) << when;
        for (int row = 0; row < w.ui.lbLayers->count(); ++row) {
            const QListWidgetItem* item = w.ui.lbLayers->item(row);
            const TLayerListItem& layer = layers[std::size_t(row)];
            EXPECT_EQ(item->text(), layer.Text) << when << ", row " << row;
            EXPECT_EQ(item->checkState() == Qt::Checked, layer.Visible) << when << ", row " << row;
            // The item carries a foreground colour only for an independent layer. For the others
            // the role must be unset, not merely set to another colour.
            EXPECT_EQ(item->data(Qt::ForegroundRole).isValid(), layer.Independent) << when << ", row " << row;
        }
    };
    // The last two entries switch independence on and off again, so undo and redo must both bring
    // the red back and take it away.
    const std::vector<std::function<void()>> changes = {
        [&] { w.project.PathList->SetLayerName(second, QStringLiteral("Lining")); },
        [&] { w.project.PathList->SetlayerVisible(second, false); },
        [&] { w.project.PathList->SetIsIndependentLayer(second, true); },
        [&] { w.project.PathList->SetIsIndependentLayer(second, false); },
    };
    for (const auto& change : changes) {
        change();
        w.refreshLayerList();
        // One snapshot for each change, so as many undo calls as there are changes lead back to
        // the start, and as many redo calls lead forward again.
        w.saveUndoSnapshot(QStringLiteral("test"));
        expectShown("after a change");
    }
    for (std::size_t i = 0; i < changes.size(); ++i) {
        w.actUndoExecute();
        expectShown("undo " + std::to_string(i + 1));
    }
    for (std::size_t i = 0; i < changes.size(); ++i) {
        w.actRedoExecute();
        expectShown("redo " + std::to_string(i + 1));
    }

    addToWindow(w, line({0, 0}, {10, 0}, 0));
    w.saveUndoSnapshot(QStringLiteral("test"));
    // Keeps the item's address. Getting the same pointer after the undo shows that the list was
    // not refilled, which a comparison of texts could not show.
    const QListWidgetItem* first = w.ui.lbLayers->item(0);
    w.actUndoExecute();
    EXPECT_EQ(w.ui.lbLayers->item(0), first) << "the layers did not change: the list stays";
    expectShown("undo of a shape");
}

TEST(EditCommandsWindow, ToggledCheckBoxHidesTheLayerAndKeepsTheActiveOne) {
    TemporaryHome home;
    TfrmKorv w;
    w.actLayer_AddNewLayerExecute();
    w.actLayer_AddNewLayerExecute();
    ASSERT_EQ(w.ui.lbLayers->count(), 3);
    const int steps = w.editing.FUndoHistory.undoDepth();
    // The layer's id is stored with the item under UserRole. It is read from there because row and
    // id can differ once layers have been deleted.
    const int hiddenId = w.ui.lbLayers->item(2)->data(Qt::UserRole).toInt();

    // A press on the item's box, as the mouse gives it.
    QListWidgetItem* item = w.ui.lbLayers->item(2);
    QStyleOptionViewItem option;
    option.initFrom(w.ui.lbLayers);
    option.rect = w.ui.lbLayers->visualItemRect(item);
    // The style reserves room for a check box only when the option says there is one. Without this
    // flag the rectangle asked for below would not lead to the box.
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text();
    const QPoint box =
        w.ui.lbLayers->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, w.ui.lbLayers).center();
    // Qt's item delegate toggles the box on the release, after a press on the same spot, so both
    // events are sent. The press must not make the row current, as the checks on the active layer
    // show.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(box), w.ui.lbLayers->viewport()->mapToGlobal(QPointF(box)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w.ui.lbLayers->viewport(), &e);
    }
    EXPECT_FALSE(w.project.PathList->GetlayerVisible(hiddenId));
    EXPECT_EQ(item->checkState(), Qt::Unchecked);
    EXPECT_EQ(w.editing.FActiveLayer, 0);
    EXPECT_EQ(w.ui.lbLayers->currentRow(), 0);
    // Hiding a layer can be undone and takes one step.
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps + 1);

    // A click on the text of an item makes it the active layer.
    const QPoint text = w.ui.lbLayers->visualItemRect(w.ui.lbLayers->item(1)).center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(text), w.ui.lbLayers->viewport()->mapToGlobal(QPointF(text)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A press is enough here, since the list changes its current row on the press and the layer
    // follows the row.
    QApplication::sendEvent(w.ui.lbLayers->viewport(), &press);
    EXPECT_EQ(w.editing.FActiveLayer, w.ui.lbLayers->item(1)->data(Qt::UserRole).toInt());
    EXPECT_TRUE(w.project.PathList->GetlayerVisible(hiddenId) == false);
}

TEST(EditCommandsWindow, MovingTheSelectionToTheLayerBelowActivatesThatLayer) {
    TemporaryHome home;
    TfrmKorv w;
    // The new layer goes below the first one and gets id 1, while layer 0 stays active. The line
    // added next therefore lies on layer 0.
    w.actLayer_AddNewLayerExecute();
    TKV_Path* a = addToWindow(w, line({0, 0}, {10, 0}, 0));
    a->SetSelected(true);
    w.updateSelectionInfo();
    ASSERT_TRUE(w.action("actLayer_MoveSelectedShapesToTheLayerBelow")->isEnabled());
    w.action("actLayer_MoveSelectedShapesToTheLayerBelow")->trigger();
    EXPECT_EQ(a->FLayerID, 1);
    EXPECT_EQ(w.editing.FActiveLayer, 1);
    EXPECT_EQ(w.ui.lbLayers->currentRow(), 1);
    EXPECT_FALSE(a->FSelected) << "activating a layer deselects all";

    // Toggling the active layer's own box leaves it active.
    w.ui.lbLayers->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(w.editing.FActiveLayer, 1);
}

TEST(EditCommandsWindow, TheLayerOfTheShapeUnderTheMouseCanBeActivated) {
    TemporaryHome home;
    TfrmKorv w;
    w.actLayer_AddNewLayerExecute();
    // The last argument puts the line on layer 1 while layer 0 is active, which is the situation
    // the command is meant for.
    addToWindow(w, line({0, 0}, {10, 0}, 0), 1);
    // The mouse is 20 away from the line, so no shape is under it and the action stays disabled.
    // At 0.2 away, further down, the line is found.
    w.paintCache.FLastMousePos = w.canvas.view().realToScreen({5, 20});
    w.updateSelectionInfo();
    EXPECT_FALSE(w.action("actLayer_ActivateLayerOfSelectedShape")->isEnabled());
    w.paintCache.FLastMousePos = w.canvas.view().realToScreen({5, 0.2f});
    w.updateSelectionInfo();
    ASSERT_TRUE(w.action("actLayer_ActivateLayerOfSelectedShape")->isEnabled());
    w.action("actLayer_ActivateLayerOfSelectedShape")->trigger();
    EXPECT_EQ(w.editing.FActiveLayer, 1);
    EXPECT_EQ(w.ui.lbLayers->currentRow(), 1);
    w.updateSelectionInfo();
    EXPECT_FALSE(w.action("actLayer_ActivateLayerOfSelectedShape")->isEnabled()) << "now on the active layer";
}

TEST(EditCommandsWindow, APastedHoleTakesTheToolboxIronOfItsBladeAndPitch) {
    TemporaryHome home;
    TfrmKorv w;
    ASSERT_FALSE(w.project.FPrickingIronGroups.empty());
    const std::shared_ptr<TPrickingIron> toolbox = w.project.FPrickingIronGroups.front()->FPrickingIron;
    // A separate object with the same blade and pitch. The paste has to find the toolbox iron by
    // these values, since the pointers differ.
    auto copy = std::make_shared<TPrickingIron>(*toolbox);
    addToWindow(w, hole({0, 0}, 0, 0, copy))->SetSelected(true);
    w.actCopyToClipboardExecute();
    w.actPasteFromClipboardExecute();
    w.dragging.FIsShapeDragging = false;
    ASSERT_EQ(w.project.PathList->count(), 2);
    // Compares pointers, not contents: the pasted hole must share the toolbox's own iron and not
    // keep one made from the file.
    EXPECT_EQ(w.project.PathList->items(1)->FPrickingIron, toolbox);
}

TEST(EditCommandsWindow, DuplicatingOntoTheLayerBelowMarksItIndependent) {
    TemporaryHome home;
    TfrmKorv w;
    w.actLayer_AddNewLayerExecute();
    TKV_Path* a = addToWindow(w, line({0, 0}, {10, 0}, 0));
    a->SetSelected(true);
    w.updateSelectionInfo();
    w.action("actLayer_DuplicateSelectedShapesOnBelowLayer")->trigger();
    EXPECT_EQ(w.project.PathList->count(), 2);
    // The duplicate stands beside its original in the same document, so it needs an id of its own.
    EXPECT_TRUE(idsAreUnique(w));
    // An independent layer is shown with asterisks around its name and in red.
    EXPECT_EQ(w.ui.lbLayers->item(1)->text(), QStringLiteral("** Layer 2 **"));
    EXPECT_EQ(w.ui.lbLayers->item(1)->foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(w.editing.FActiveLayer, 1);
}

// ---- Size and move-or-copy dialogs ------------------------------------------------------------

TEST(EditCommandsWindow, TheSizeDialogAppliesItsLengthToEverySelectedLine) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* a = addToWindow(w, line({0, 0}, {30, 0}, 0));
    // This line is 50 long and the first one 30. The dialog opens with the 30 of the first, so an
    // OK without a change must not shorten this line to 30.
    TKV_Path* b = addToWindow(w, line({0, 10}, {0, 60}, 0));
    a->SetSelected(true);
    b->SetSelected(true);
    const int steps = w.editing.FUndoHistory.undoDepth();

    double shown = 0;
    w.FEditDialogs.Exec = [&](QDialog& d) {
        // A cast to a reference throws when the dialog is of another type, so a wrong dialog fails
        // the test at this point.
        auto& dlg = dynamic_cast<TfrmChangeShapeSize&>(d);
        EXPECT_EQ(dlg.currentPage(), TfrmChangeShapeSize::pgLineLength);
        shown = dlg.nbLineLength->value();
        return int(QDialog::Accepted);  // OK without a change
    };
    w.action("actEditShapeSize")->trigger();
    EXPECT_DOUBLE_EQ(shown, 30.0);
    EXPECT_TRUE(near(b->FEndPt, {0, 60}));
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps) << "nothing changed, no step";

    w.FEditDialogs.Exec = [&](QDialog& d) {
        // The expression gives 40, which goes to both lines. Changing two shapes is still one undo
        // step.
        typeInto(dynamic_cast<TfrmChangeShapeSize&>(d).nbLineLength, QStringLiteral("80/2"));
        return int(QDialog::Accepted);
    };
    w.action("actEditShapeSize")->trigger();
    EXPECT_FLOAT_EQ(calcDistance(a->FStartPt, a->FEndPt), 40);
    EXPECT_FLOAT_EQ(calcDistance(b->FStartPt, b->FEndPt), 40);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps + 1);
}

TEST(EditCommandsWindow, InInchModeAnArcRadiusOfOneBecomesTwentyFivePointFourMillimetres) {
    TemporaryHome home;
    TfrmKorv w;
    w.interfaceSettings.FOptions->applyUnitMode(umIN);
    TKV_Path* a = addToWindow(w, arc({0, 0}, 10, {10, 0}, 90, 0));
    a->SetSelected(true);
    w.FEditDialogs.Exec = [&](QDialog& d) {
        auto& dlg = dynamic_cast<TfrmChangeShapeSize&>(d);
        EXPECT_EQ(dlg.currentPage(), TfrmChangeShapeSize::pgArc);
        EXPECT_EQ(dlg.lblArcRadiusUnit->text(), QStringLiteral("in"));
        // The box takes inches while the shape stays in millimetres: 1 becomes 25.4 in FWidth,
        // which for an arc is the radius. The sweep of 90 degrees is not affected.
        typeInto(dlg.nbArcRadius, QStringLiteral("1"));
        return int(QDialog::Accepted);
    };
    w.action("actEditShapeSize")->trigger();
    EXPECT_NEAR(a->FWidth, 25.4f, 1e-4);
    EXPECT_FLOAT_EQ(a->FSweepAngle, 90);
}

TEST(EditCommandsWindow, EscapeClosesTheSizeDialogWithCancelWhileABoxIsBeingTyped) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* a = addToWindow(w, circle({0, 0}, 10, 0));
    a->SetSelected(true);
    // Starts at a value that is neither Accepted nor Rejected, so the check below cannot pass
    // unless the dialog really ran.
    int result = -1;
    w.FEditDialogs.Exec = [&](QDialog& d) {
        // Arranged before exec, which blocks until the dialog closes; the poll then runs inside
        // the dialog's own event loop. The key goes to the editor, not to the dialog, and still
        // has to close the dialog and drop the typed 20.
        whenEditorOpen([](QLineEdit* overlay) {
            overlay->setText(QStringLiteral("20"));
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(overlay, &esc);
        });
        result = d.exec();
        return result;
    };
    w.action("actEditShapeSize")->trigger();
    EXPECT_EQ(result, int(QDialog::Rejected));
    EXPECT_FLOAT_EQ(a->FWidth, 10);
}

TEST(EditCommandsWindow, ReturnInTheSizeDialogTakesTheTypedValueAndClosesWithOK) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* a = addToWindow(w, circle({0, 0}, 10, 0));
    a->SetSelected(true);
    w.FEditDialogs.Exec = [&](QDialog& d) {
        whenEditorOpen([](QLineEdit* overlay) {
            overlay->setText(QStringLiteral("4*3"));
            // One Return does two things: it evaluates 4*3 to 12 and accepts the dialog. The
            // circle grows about its centre, which stays at (0, 0).
            QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(overlay, &ret);
        });
        return d.exec();
    };
    w.action("actEditShapeSize")->trigger();
    EXPECT_FLOAT_EQ(a->FWidth, 12);
    EXPECT_TRUE(near(a->FCenter, {0, 0}));
}

TEST(EditCommandsWindow, TheAngleCommandNeedsTwoJoinedLinesAndTurnsOne) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* a = addToWindow(w, line({10, 0}, {0, 0}, 0));
    // Both lines end at (0, 0), which is the joint. They leave it along X and along Y, so the
    // dialog opens with 90 degrees.
    TKV_Path* b = addToWindow(w, line({0, 10}, {0, 0}, 0));
    a->SetSelected(true);
    QString notice;
    w.FEditDialogs.ShowNotice = [&](const QString& text) { notice = text; };
    // With one line selected there is no angle to set, so the command shows its notice instead of
    // the dialog.
    w.actEditLineAngleExecute();
    EXPECT_EQ(notice, QStringLiteral("To specify angle, please select two lines jointed at an end."));

    b->SetSelected(true);
    w.FEditDialogs.Exec = [&](QDialog& d) {
        auto& dlg = dynamic_cast<TfrmChangeShapeSize&>(d);
        EXPECT_EQ(dlg.currentPage(), TfrmChangeShapeSize::pgLineAngle);
        EXPECT_DOUBLE_EQ(dlg.nbLineAngle->value(), 90.0);
        typeInto(dlg.nbLineAngle, QStringLiteral("60"));
        return int(QDialog::Accepted);
    };
    const int steps = w.editing.FUndoHistory.undoDepth();
    w.actEditLineAngleExecute();
    // The line ended at the joint before and starts there now. Its length of 10 is kept, so at 60
    // degrees the far end is (10 * 0.5, 10 * 0.866) = (5, 8.66).
    EXPECT_TRUE(near(b->FStartPt, {0, 0}));
    EXPECT_TRUE(near(b->FEndPt, {5, 8.660254f}));
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps + 1);
}

TEST(EditCommandsWindow, MoveOrCopyByADistanceIsOneUndoStep) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* a = addToWindow(w, line({0, 0}, {10, 0}, 0));
    a->SetSelected(true);
    const int steps = w.editing.FUndoHistory.undoDepth();
    w.FEditDialogs.Exec = [&](QDialog& d) {
        auto& dlg = dynamic_cast<TfrmMoveOrCopy&>(d);
        typeInto(dlg.nbDistanceX, QStringLiteral("10"));
        typeInto(dlg.nbDistanceY, QStringLiteral("-2"));
        dlg.chkCopyInsteadOfMove->setChecked(true);
        return int(QDialog::Accepted);
    };
    w.action("actMoveOrCopyWithSetDistance")->trigger();
    ASSERT_EQ(w.project.PathList->count(), 2);
    EXPECT_TRUE(near(w.project.PathList->items(1)->FStartPt, {10, -2}));
    // The paste here goes by the typed distance and not by the mouse. The flag has to be on again
    // afterwards, or later pastes would no longer follow the mouse.
    EXPECT_TRUE(w.editing.FUseMousePasteMode) << "given back after the paste";
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps + 1);

    // Moving: the original goes, its copy comes, as one step again.
    w.FEditDialogs.Exec = [&](QDialog& d) {
        dynamic_cast<TfrmMoveOrCopy&>(d).chkCopyInsteadOfMove->setChecked(false);
        return int(QDialog::Accepted);
    };
    w.action("actMoveOrCopyWithSetDistance")->trigger();
    ASSERT_EQ(w.project.PathList->count(), 2);
    // The distances were not typed again, so the dialog kept 10 and -2. The selected shape is the
    // earlier copy, not the original, and it goes from (10, -2) to (20, -4).
    EXPECT_TRUE(near(w.project.PathList->items(1)->FStartPt, {20, -4}));
    // Removing the old shape and pasting the moved one are joined in one step, so a single undo
    // brings the shape back to where it was.
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps + 2);
    w.action("actUndo")->trigger();
    EXPECT_TRUE(near(w.project.PathList->items(1)->FStartPt, {10, -2}));
}

TEST(EditCommandsWindow, MovingWithNothingSelectedLeavesTheCopyBufferAlone) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* a = addToWindow(w, line({0, 0}, {10, 0}, 0));
    a->SetSelected(true);
    // Fills the copy buffer first. A move works through that buffer, so with an empty selection it
    // could otherwise paste this older copy.
    w.actCopyToClipboardExecute();
    w.deselectAllShapes();
    const int steps = w.editing.FUndoHistory.undoDepth();
    w.FEditDialogs.Exec = [&](QDialog& d) {
        auto& dlg = dynamic_cast<TfrmMoveOrCopy&>(d);
        // Clears the distances first, so that the typed 10 is the only one set.
        dlg.btnMOC_reset_valuesClick();
        typeInto(dlg.nbDistanceX, QStringLiteral("10"));
        return int(QDialog::Accepted);
    };
    w.actMoveOrCopyWithSetDistanceExecute();
    ASSERT_EQ(w.project.PathList->count(), 1) << "nothing is pasted from the earlier copy";
    EXPECT_TRUE(near(a->FStartPt, {0, 0}));
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps);
}

// ---- Transforms -------------------------------------------------------------------------------

TEST(EditCommandsWindow, TheRightClickedLineTurnsTheWholeSelectionHorizontal) {
    TemporaryHome home;
    TfrmKorv w;
    // The line is 10 long and rises at 30 degrees. Turning it must bring both ends to the same Y
    // and keep the 10.
    TKV_Path* l = addToWindow(w, line({0, 0}, {8.660254f, 5}, 0));
    TKV_Path* c = addToWindow(w, circle({20, 0}, 4, 0));
    l->SetSelected(true);
    c->SetSelected(true);
    w.action("actMakeSelectedLineHorizontal")->trigger();
    EXPECT_TRUE(near(l->FEndPt, {8.660254f, 5})) << "no right-clicked line: nothing";
    // The command takes its angle from the line last clicked with the right button. A selection
    // alone does not tell it which shape to level.
    w.dragging.FLastRightClickMousePosItem = l;
    const int steps = w.editing.FUndoHistory.undoDepth();
    w.action("actMakeSelectedLineHorizontal")->trigger();
    EXPECT_NEAR(l->FEndPt.Y, l->FStartPt.Y, 1e-4);
    EXPECT_NEAR(calcDistance(l->FStartPt, l->FEndPt), 10, 1e-4);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps + 1);
    w.action("actMakeSelectedLineVertical")->trigger();
    EXPECT_NEAR(l->FEndPt.X, l->FStartPt.X, 1e-4);
}


TEST(EditCommandsWindow, TwoRotationStepsTurnAboutTheFirstPivot) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* l = addToWindow(w, line({0, 0}, {10, 0}, 0));
    TKV_Path* c = addToWindow(w, circle({20, 0}, 10, 0));
    l->SetSelected(true);
    c->SetSelected(true);
    const int steps = w.editing.FUndoHistory.undoDepth();
    // The first step fixes the pivot at the centre of the selection's box and the second reuses
    // it, so the two add up to one turn of 10 degrees. Working out the centre afresh from the
    // turned shapes could shift the pivot from step to step.
    w.action("actRotateCW5Deg")->trigger();
    w.action("actRotateCW5Deg")->trigger();
    // The first box: (0, -5)-(25, 5), centre (12.5, 0).
    EXPECT_TRUE(near(l->FStartPt, calcRotatedPoint({0, 0}, {12.5f, 0}, 10), 1e-3f));
    EXPECT_TRUE(near(c->FCenter, calcRotatedPoint({20, 0}, {12.5f, 0}, 10), 1e-3f));
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps + 2);
    w.deselectAllShapes();
    // A new selection needs a pivot of its own, so the stored one must not survive deselecting.
    EXPECT_FALSE(w.drawingClicks.FIsRotationCenterSpecified) << "deselecting forgets the pivot";
}

TEST(EditCommandsWindow, ScalingOnlyStitchingHolesShowsTheLimitation) {
    TemporaryHome home;
    TfrmKorv w;
    addToWindow(w, hole({5, 5}, 0, 0))->SetSelected(true);
    const int steps = w.editing.FUndoHistory.undoDepth();
    // The hole is the whole selection and is not scaled, so the command reports that in the status
    // line and takes no undo step.
    w.action("actScaleUp5")->trigger();
    EXPECT_EQ(w.ui.lblStatus->text(),
              QStringLiteral("In the current version, only certain shapes can be rotated/scaled."));
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps);
}

TEST(EditCommandsWindow, TypedRotationAnglesOutsideTheRangeDoNothing) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* l = addToWindow(w, line({0, 0}, {10, 0}, 0));
    l->SetSelected(true);
    QString answer;
    // Captures answer by reference, so one hook serves for each text the test sets before a
    // trigger.
    w.FEditDialogs.AskText = [&](const QString&, const QString&, const QString&) -> std::optional<QString> {
        return answer;
    };
    const int steps = w.editing.FUndoHistory.undoDepth();
    // 0 and 360 would turn nothing and "abc" is not a number. None of them may leave a step
    // behind.
    for (const char* text : {"0", "360", "abc"}) {
        answer = QString::fromLatin1(text);
        w.action("actSpecifyRotationAngle")->trigger();
    }
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps);
    answer = QStringLiteral("90");
    w.action("actSpecifyRotationAngle")->trigger();
    // The line turns about its middle (5, 0), so its start, 5 to the left of that, comes to (5,
    // -5).
    EXPECT_TRUE(near(l->FStartPt, {5, -5}, 1e-3f));
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps + 1);
}

TEST(EditCommandsWindow, AlignAndFlipThroughTheirActions) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* a = addToWindow(w, line({0, 0}, {10, 0}, 0));
    TKV_Path* b = addToWindow(w, line({5, 10}, {20, 10}, 0));
    a->SetSelected(true);
    w.updateSelectionInfo();
    EXPECT_FALSE(w.action("actAlignLeft")->isEnabled()) << "one shape is not enough";
    b->SetSelected(true);
    w.updateSelectionInfo();
    ASSERT_TRUE(w.action("actAlignLeft")->isEnabled());
    const int steps = w.editing.FUndoHistory.undoDepth();
    // The rightmost edge is 20, the end of the second line. The first moves by 10 to run from (10,
    // 0) to (20, 0), and the second is already in place.
    w.action("actAlignRight")->trigger();
    EXPECT_TRUE(near(a->FEndPt, {20, 0}));
    EXPECT_TRUE(near(b->FEndPt, {20, 10}));
    // The flip mirrors about the middle of the common box, Y = 5, so the lines change places
    // between Y = 0 and Y = 10 and keep their X values.
    w.action("actFlipVertically")->trigger();
    EXPECT_TRUE(near(a->FStartPt, {10, 10}));
    EXPECT_TRUE(near(b->FStartPt, {5, 0}));
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps + 2);
}

TEST(EditCommandsWindow, TheBoundaryNeedsAShapeAndDrawsOnTheBoxForAMarginThatIsNoNumber) {
    TemporaryHome home;
    TfrmKorv w;
    QString error;
    w.FEditDialogs.ShowError = [&](const QString& text) { error = text; };
    // The document is still empty, so the command stops with its message before it asks for a
    // margin.
    w.btnDrawOuterOffsetEdgeClick();
    EXPECT_EQ(error, QStringLiteral("At least one shape is required to draw boundary."));

    addToWindow(w, line({0, 0}, {10, 5}, 0));
    QString title;
    w.FEditDialogs.AskText = [&](const QString& t, const QString&, const QString& preset) -> std::optional<QString> {
        title = t;
        EXPECT_EQ(preset, QStringLiteral("5"));
        // Text that is no number counts as a margin of 0, so the boundary lies on the box of the
        // line itself.
        return QStringLiteral("abc");
    };
    w.action("actDrawBoundary")->trigger();
    EXPECT_EQ(title, QStringLiteral("Margin"));
    // The line plus four sides. The first side starts at one corner, (0, 0), and the third at the
    // opposite one, (10, 5).
    ASSERT_EQ(w.project.PathList->count(), 5);
    EXPECT_TRUE(near(w.project.PathList->items(1)->FStartPt, {0, 0}));
    EXPECT_TRUE(near(w.project.PathList->items(3)->FStartPt, {10, 5}));
    EXPECT_EQ(w.project.PathList->items(1)->FPalletIndex, 37);
}

TEST(EditCommandsWindow, ConvertingToATemplateTwiceWithinTheRepeatTimeConvertsOnce) {
    TemporaryHome home;
    TfrmKorv w;
    addToWindow(w, line({0, 0}, {10, 0}, 0))->SetSelected(true);
    addToWindow(w, line({0, 5}, {10, 5}, 0))->SetSelected(true);
    w.updateSelectionInfo();
    w.action("actConvertToPath")->trigger();
    ASSERT_EQ(w.project.PathList->count(), 1);
    EXPECT_EQ(w.project.PathList->items(0)->FShapeType, ShapeTypes::Other);
    EXPECT_TRUE(w.project.PathList->items(0)->FSelected);
    w.deselectAllShapes();
    addToWindow(w, line({0, 9}, {10, 9}, 0))->SetSelected(true);
    w.updateSelectionInfo();
    ASSERT_TRUE(w.action("actConvertToPath")->isEnabled());
    // Follows the first conversion at once, so it falls within the repeat time and is ignored even
    // though the action is enabled.
    w.action("actConvertToPath")->trigger();
    EXPECT_EQ(w.project.PathList->count(), 2) << "the repeated key is ignored";
    // Converting a single line would also leave two shapes, so the type is what shows that nothing
    // was converted.
    EXPECT_EQ(w.project.PathList->items(1)->FShapeType, ShapeTypes::Line);
}

TEST(EditCommandsWindow, ExtendOrTrimMeetsAtTheCrossingAndParallelLinesChangeNothing) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* a = addToWindow(w, line({0, 0}, {10, 0}, 0));
    TKV_Path* b = addToWindow(w, line({0, 5}, {10, 5}, 0));
    a->SetSelected(true);
    b->SetSelected(true);
    w.updateSelectionInfo();
    ASSERT_TRUE(w.action("actExtendOrTrimLines")->isEnabled());
    const int steps = w.editing.FUndoHistory.undoDepth();
    w.action("actExtendOrTrimLines")->trigger();
    EXPECT_TRUE(near(a->FEndPt, {10, 0}));
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps) << "parallel: nothing, no step";

    // Redrawn upright at X = 12, starting 2 above the level of the first line. The two would meet
    // at (12, 0), so the first is lengthened from 10 to 12 and this one back to Y = 0.
    b->drawLinePath({12, 2}, {12, 10});
    w.action("actExtendOrTrimLines")->trigger();
    EXPECT_TRUE(near(a->FEndPt, {12, 0}));
    EXPECT_TRUE(near(b->FStartPt, {12, 0}));
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps + 1);
    EXPECT_EQ(w.project.FIntersections->count(), 1) << "the new corner has its record";
}

TEST(EditCommandsWindow, ReversingTakesOneUndoStep) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* l = addToWindow(w, line({0, 0}, {10, 0}, 0));
    // Takes a snapshot with the line in it, so that the undo at the end has a state to return to
    // that still contains the line.
    w.saveUndoSnapshot(QStringLiteral("test"));
    l->SetSelected(true);
    const int steps = w.editing.FUndoHistory.undoDepth();
    // Cleared so that the check below shows the command setting it, not the earlier addition of
    // the line.
    w.project.PathList->FIsChanged = false;
    w.action("actReversePath")->trigger();
    EXPECT_TRUE(near(l->FStartPt, {10, 0}));
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), steps + 1);
    EXPECT_TRUE(w.project.PathList->FIsChanged);
    w.action("actUndo")->trigger();
    // Read from the list again and not through l, since the test does not count on the old pointer
    // after an undo.
    EXPECT_TRUE(near(w.project.PathList->items(0)->FStartPt, {0, 0}));
}

// ---- Looks ----------------------------------------------------------------------------------

// Pictures of the layer panel and the dialogs for a person to look at: run
// with KORVEL_SCREENSHOT_DIR set to a folder.
TEST(EditCommandsScreens, LayerPanelAndDialogs) {
    const QString folder = qEnvironmentVariable("KORVEL_SCREENSHOT_DIR");
    // Without the variable the test is skipped. With it the pictures are only written, and no
    // expectation judges them.
    if (folder.isEmpty()) GTEST_SKIP() << "KORVEL_SCREENSHOT_DIR not set";
    TemporaryHome home;
    TfrmKorv w;
    w.resize(1280, 720);
    w.show();
    w.actLayer_AddNewLayerExecute();
    w.actLayer_AddNewLayerExecute();
    w.project.PathList->SetLayerName(2, QStringLiteral("Stitching"));
    // One layer is made independent and the other hidden, so one picture shows both states beside
    // a plain layer.
    w.project.PathList->SetIsIndependentLayer(1, true);
    w.project.PathList->SetlayerVisible(2, false);
    w.refreshLayerList();
    QApplication::processEvents();
    w.grab().save(QDir(folder).filePath("window.png"));
    w.ui.pnlLayer->grab().save(QDir(folder).filePath("layer_panel.png"));
    // The narrow arrangement: the side bar stands beside the command column.
    w.resize(1000, 820);
    QApplication::processEvents();
    w.ui.pnlRight2->grab().save(QDir(folder).filePath("side_bar.png"));
    // popup returns at once, whereas exec would block until the menu closed and the picture could
    // not be taken.
    w.ui.pmnLayerList->popup(w.ui.lbLayers->mapToGlobal(QPoint(10, 10)));
    QApplication::processEvents();
    w.ui.pmnLayerList->grab().save(QDir(folder).filePath("layer_menu.png"));
    w.ui.pmnLayerList->hide();

    TKV_Path* l = addToWindow(w, line({0, 0}, {30, 0}, 0));
    l->SetSelected(true);
    TKV_Path* a = addToWindow(w, arc({50, 0}, 10, {60, 0}, 90, 0));
    w.FEditDialogs.Exec = [&](QDialog& d) {
        d.show();
        // The dialog lays its editor over a box shortly after it is shown. Up to 20 rounds of
        // events give it time to appear in the picture, and the loop goes on without it after
        // that.
        for (int i = 0; i < 20 && !TGlobalEdit::instance().edit(); ++i) QApplication::processEvents();
        QApplication::processEvents();
        const auto& dlg = dynamic_cast<TfrmChangeShapeSize&>(d);
        // The page number is part of the name, so the run for the line and the run for the arc
        // write separate files.
        d.grab().save(QDir(folder).filePath(QStringLiteral("size_page%1.png").arg(int(dlg.currentPage()))));
        d.hide();
        // Answers Cancel, so the shapes stay as they are for the pictures that follow.
        return int(QDialog::Rejected);
    };
    w.actEditShapeSizeExecute();
    l->SetSelected(false);
    a->SetSelected(true);
    w.actEditShapeSizeExecute();
    w.FEditDialogs.Exec = [&](QDialog& d) {
        d.show();
        QApplication::processEvents();
        d.grab().save(QDir(folder).filePath("move_or_copy.png"));
        d.hide();
        return int(QDialog::Rejected);
    };
    w.actMoveOrCopyWithSetDistanceExecute();
}
