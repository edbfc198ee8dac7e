// The text tool: a click on empty canvas starts a new text, the edit box
// commits what is typed into a "TEXT" shape, the tab's options redraw the
// edited text at once, and a click on a text opens it for editing.
#include "editing/uCanvasToolState.h"
#include "editing/uTextToolState.h"
#include "mainwindow/uToolTable.h"
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uDimensionLines.h"
#include "geometry/uIntersectionUpkeep.h"
#include "widgets/fNumberBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <cmath>

namespace {

// Focus and key events of the edit box go to the window's handlers.
class TTextBoxFilter : public QObject {
public:
    explicit TTextBoxFilter(TfrmKorv* aWindow) : QObject(aWindow), FWindow(aWindow) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn: FWindow->edTextEnter(); break;
        case QEvent::FocusOut: FWindow->edTextExit(); break;
        case QEvent::KeyPress: FWindow->edTextKeyDown(static_cast<QKeyEvent*>(event)->key()); break;
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(event);
            FWindow->edTextKeyUp(k->key(), k->modifiers());
            break;
        }
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TfrmKorv* FWindow;
};

} // namespace

float TfrmKorv::getSignedTextRadius() const {
    const float r = static_cast<float>(
        readLengthMm(ui.nbTextRadius1, interfaceSettings.FOptions && interfaceSettings.FOptions->FUnitMode == umIN));
    return ui.chkTextCCW && ui.chkTextCCW->isChecked() ? -r : r;
}

TPointF TfrmKorv::measureTextSize(const QString& aText, const QString& aFontFamily, float aFontSize) const {
    return ::measureTextSize(aText, aFontFamily, aFontSize);
}

void TfrmKorv::startNewText() {
    // 1.
    const TPointF p = dragging.FStickyExists ? dragging.FStickyPoint : screenToReal(paintCache.FLastMousePos, true);
    editing.FEditingText = nullptr;
    FPendingText.reset();
    {
        const QSignalBlocker quiet(ui.edText);
        ui.edText->clear();
    }
    textTool.FTextEditPosRp = p;
    // 2. Nothing is edited while the boxes are reset, so their handlers do nothing.
    ui.nbTextTracking->setValue(1.0);
    if (interfaceSettings.FOptions)
        setLengthValue(ui.nbTextRadius1, interfaceSettings.FOptions->FLengthFormatSettings, 0.0);
    ui.chkTextCCW->setChecked(false);
    // 3.
    ui.edText->setEnabled(true);
    ui.btnCancelTextEditing->setEnabled(true);
    ui.edText->setFocus(Qt::OtherFocusReason);
    enableKanjiInput();
    repaintCanvas();
    // 4. The new shape stays outside the document until it gets its first text.
    FPendingText = std::make_unique<TKV_Path>(newShapeStyle.currentPaletteIndex(), newShapeStyle.FCurrentColor,
                                              newShapeStyle.FCurrentThickness, newShapeStyle.FCurrentDash,
                                              project.PathList->getNextID());
    FPendingText->setField(FPendingText->FStartPt, p);
    FPendingText->setField(FPendingText->FTextFill, ui.chkTextFill->isChecked());
    FPendingText->setField(FPendingText->FLayerID, editing.FActiveLayer);
    editing.FEditingText = FPendingText.get();
}

// Ends editing: a new text that never got text is dropped, a "TEXT" keeps its text in the box, which loses the
// focus. The shape stays the edited one; cancelTextEditing forgets it.
void TfrmKorv::finishTextEditing() {
    if (editing.FEditingText) {
        if (editing.FEditingText->FShapeType != ShapeTypes::Text) {
            cancelTextEditing(true);
        } else {
            FInTextCommit = true;
            ui.edText->setText(editing.FEditingText->FText);
            resetFocusIfFocused(ui.edText);
            FInTextCommit = false;
        }
    }
    disableKanjiInput(true);
}

void TfrmKorv::cancelTextEditing(bool aFreeShape) {
    TKV_Path* s = editing.FEditingText;
    editing.FEditingText = nullptr;
    // Only the new text outside the document is ours to free; a document
    // shape belongs to the document whatever the caller asks.
    if (FPendingText && (aFreeShape || s == FPendingText.get() || !s)) FPendingText.reset();
    if (!ui.edText) return;
    FInTextCommit = true;
    ui.edText->clear();
    resetFocusIfFocused(ui.edText);
    FInTextCommit = false;
    textTool.transient() = {};
    ui.edText->setEnabled(false);
    if (ui.btnCancelTextEditing) ui.btnCancelTextEditing->setEnabled(false);
}

void TfrmKorv::edTextChange() {
    // 1.
    if (!editing.FEditingText || FInTextCommit || !project.PathList) return;
    FInTextCommit = true;
    disableKanjiInput(true);
    resetFocusIfFocused(ui.edText);
    FInTextCommit = false;
    TKV_Path* s = editing.FEditingText;
    const bool inDocument = project.PathList->indexOf(s) >= 0;
    // 2.
    const QString text = ui.edText->text().trimmed();
    // The same text committed again changes nothing and records nothing.
    if (inDocument && s->FShapeType == ShapeTypes::Text && text == s->FText) return;
    // 3.
    if (!text.isEmpty()) {
        const QString family = ui.cmbFontNames->currentIndex() >= 0 ? ui.cmbFontNames->currentText() : s->FFontFamily;
        s->drawTextPath(text, s->FStartPt, static_cast<float>(ui.nbFontSize->value()),
                        static_cast<float>(ui.nbTextRotation->value()), family, getSignedTextRadius(),
                        static_cast<float>(ui.nbTextTracking->value()));
        s->setField(s->FTextFill, ui.chkTextFill->isChecked());
    }
    if (text.isEmpty() || s->FData.count() == 0) {
        // 4.
        removeIntersectionsOfPath(*project.FIntersections, s);
        if (inDocument) {
            editing.FEditingText = nullptr;
            letGoOfShapes({s});
            deleteShapeWithIntersections(*project.PathList, *project.FIntersections, s);
            saveUndoSnapshot(QStringLiteral("L21935"));
            cancelTextEditing(false);
        }
    } else if (!inDocument) {
        // 5.
        std::unique_ptr<TKV_Path> owned = std::move(FPendingText);
        if (owned.get() != s) return;  // not ours: nothing to add
        project.PathList->add(std::move(owned), editing.FActiveLayer);
        s->setField(s->FLayerID, editing.FActiveLayer);
        calcIntersectionsOfPath(*project.PathList, *project.FIntersections, s);
        saveUndoSnapshot(QStringLiteral("L21942"));
        s->SetSelected(true);
        updateSelectionBoundary();
    } else {
        saveUndoSnapshot(QStringLiteral("L21946"));
    }
    // 6.
    repaintCanvas();
}

void TfrmKorv::edTextEnter() {
    // Their shortcuts reach the edit box meanwhile.
    for (const char* name : {"actCopyToClipboard", "actCutToClipboard", "actPasteFromClipboard"})
        if (QAction* a = action(QString::fromLatin1(name))) a->setEnabled(false);
    enableKanjiInput();
}

void TfrmKorv::edTextExit() {
    if (QAction* a = action(QStringLiteral("actPasteFromClipboard"))) a->setEnabled(true);
    // Copy and cut follow the selection again.
    if (project.PathList) updateSelectionInfo();
    disableKanjiInput(true);
}

void TfrmKorv::edTextKeyDown(int aKey) { textTool.FLastTextEditKey = aKey; }

void TfrmKorv::edTextKeyUp(int aKey, Qt::KeyboardModifiers aShift) {
    if ((aKey == Qt::Key_Return || aKey == Qt::Key_Enter) && aShift.testFlag(Qt::ControlModifier))
        disableKanjiInput(true);
}

void TfrmKorv::btnCancelTextEditingClick() {
    finishTextEditing();
    repaintCanvas();
}

void TfrmKorv::nbFontSizeChange() {
    TKV_Path* s = editing.FEditingText;
    if (!s) return;
    const QString family = ui.cmbFontNames->currentIndex() >= 0 ? ui.cmbFontNames->currentText() : s->FFontFamily;
    const float size = static_cast<float>(ui.nbFontSize->value());
    const float rotation = static_cast<float>(ui.nbTextRotation->value());
    const float stretch = static_cast<float>(ui.nbTextTracking->value());
    const float radius = getSignedTextRadius();
    const bool fill = ui.chkTextFill->isChecked();
    if (s->FFontSize == size && s->FRotation == rotation && s->FFontFamily == family && s->FTextStretch == stretch &&
        s->FTextRadius == radius && s->FTextFill == fill)
        return;
    // A new text without its first text has no outline to redraw yet: it
    // only takes the fill, and the options apply at its first commit.
    if (s->FShapeType == ShapeTypes::Text)
        s->drawTextPath(s->FText, s->FStartPt, size, rotation, family, radius, stretch);
    s->setField(s->FTextFill, fill);
    if (project.PathList->indexOf(s) < 0) {
        repaintCanvas();
        return;
    }
    const bool first = editing.FUndoHistory.FRequireSnapshotText == 0;
    editing.FUndoHistory.noteTextChange();
    if (first) updateSelectionInfo();
    updateStatusPosition(paintCache.FLastMousePos.X, paintCache.FLastMousePos.Y);
    repaintCanvas();
}

void TfrmKorv::nbFontSizeClick(TNumberBox* aSender) {
    if (aSender) aSender->selectAll();
}

// A text shape the click selected opens for editing; one it deselected ends it.
void TfrmKorv::openTextForEditing(TKV_Path* aShape) {
    if (!aShape || aShape->FShapeType != ShapeTypes::Text) return;
    if (aShape->FSelected) {
        if (ui.edText->hasFocus()) edTextChange();
        editing.FEditingText = nullptr;
        FPendingText.reset();
        {
            const QSignalBlocker quiet(ui.edText);
            ui.edText->setText(aShape->FText);
        }
        if (const int i = ui.cmbFontNames->findText(aShape->FFontFamily); i >= 0) ui.cmbFontNames->setCurrentIndex(i);
        ui.nbFontSize->setValue(aShape->FFontSize);
        ui.nbTextRotation->setValue(aShape->FRotation);
        ui.nbTextTracking->setValue(aShape->FTextStretch);
        ui.chkTextFill->setChecked(aShape->FTextFill);
        ui.chkTextCCW->setChecked(aShape->FTextRadius < 0.0f);
        if (interfaceSettings.FOptions)
            setLengthValue(ui.nbTextRadius1, interfaceSettings.FOptions->FLengthFormatSettings,
                           std::fabs(aShape->FTextRadius));
        if (QWidget* page = ui.tabConTop->findChild<QWidget*>(QStringLiteral("tabTop_Text")))
            ui.tabConTop->setCurrentWidget(page);
        ui.edText->setEnabled(true);
        ui.btnCancelTextEditing->setEnabled(true);
        textTool.FTextEditPosRp = aShape->FStartPt;
        editing.FEditingText = aShape;
    } else if (aShape == editing.FEditingText) {
        editing.FEditingText = nullptr;
        const QSignalBlocker quiet(ui.edText);
        ui.edText->clear();
        ui.nbTextRotation->setValue(0.0);
        ui.edText->setEnabled(false);
    }
}

void TfrmKorv::connectTextTool() {
    connect(ui.edText, &QLineEdit::editingFinished, this, [this] { edTextChange(); });
    ui.edText->installEventFilter(new TTextBoxFilter(this));
    connect(ui.btnCancelTextEditing, &QPushButton::clicked, this, [this] { btnCancelTextEditingClick(); });
    for (TNumberBox* box : {ui.nbFontSize, ui.nbTextRotation, ui.nbTextTracking, ui.nbTextRadius1}) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { nbFontSizeChange(); });
        box->OnClick = [this](TNumberBox* b) { nbFontSizeClick(b); };
    }
    connect(ui.cmbFontNames, &QComboBox::currentIndexChanged, this, [this] { nbFontSizeChange(); });
    connect(ui.chkTextFill, &QCheckBox::toggled, this, [this] { nbFontSizeChange(); });
    connect(ui.chkTextCCW, &QCheckBox::toggled, this, [this] { nbFontSizeChange(); });
}

// ---- The text tool in the table of tools ------------------------------------------------------

void registerTextTool(TToolTable& aTable) {
    // A click on no shape starts a new text there, with the focus in the text box.
    aTable.add(TToolKind::Text,
               {.Chosen = toolChosenDeselectAndShowPage,
                .EmptyClick =
                    [](TToolContext& w, const TToolClick&) {
                        w.startNewText();
                        QWidget* page = w.ui.tabConTop->findChild<QWidget*>(QStringLiteral("tabTop_Text"));
                        if (page && w.ui.tabConTop->currentWidget() != page) {
                            w.ui.tabConTop->setCurrentWidget(page);
                            w.ui.edText->setFocus(Qt::OtherFocusReason);
                        }
                        w.repaintCanvas();
                    },
                .ShowsIntersections = false});
}
