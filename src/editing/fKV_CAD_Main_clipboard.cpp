// The main window's Copy, Cut and Paste: text fields first (through the
// system clipboard), else shapes through the shape clipboard file of the
// data folder (uClipboard). Paste hands the new shapes to the canvas input,
// which keeps them at the mouse until the next release.
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uSelection.h"
#include "mainwindow/fFormParts.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

template <class Edit>
void runClipboardOp(Edit* e, int aOp) {
    switch (aOp) {
    case 0: e->copy(); break;
    case 1: e->cut(); break;
    default: e->paste(); break;
    }
}

} // namespace

QString TfrmKorv::getClipboardFileName() const { return clipboardFilePath(FAppDataPath); }

bool TfrmKorv::editBoxClipboard(int aOp) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    if (auto* e = qobject_cast<QLineEdit*>(focus)) {
        runClipboardOp(e, aOp);
        return true;
    }
    if (auto* e = qobject_cast<QPlainTextEdit*>(focus)) {
        runClipboardOp(e, aOp);
        return true;
    }
    if (auto* e = qobject_cast<QTextEdit*>(focus)) {
        runClipboardOp(e, aOp);
        return true;
    }
    // A number box is an edit box with arrows: its text field takes the operation.
    if (auto* box = qobject_cast<QAbstractSpinBox*>(focus))
        if (auto* e = box->findChild<QLineEdit*>()) {
            runClipboardOp(e, aOp);
            return true;
        }
    return false;
}

void TfrmKorv::copyShapesToClipboardFile() {
    QString error;
    if (!writeClipboardFile(getClipboardFileName(), FCopyBuffer, &error)) FEditDialogs.ShowError(error);
}

void TfrmKorv::pasteFromClipboardFile(TShapeBuffer& aBuffer) {
    TClipboardReadStyle style;
    style.Color = FCurrentColor;
    style.Thickness = FCurrentThickness;
    style.Dash = FCurrentDash;
    QString error;
    int skipped = 0;
    const QString file = QDir::toNativeSeparators(getClipboardFileName());
    // The file is only ever replaced by the next Copy or Cut, so what could
    // not be read stays in it.
    if (!readClipboardFile(getClipboardFileName(), &FPrickingIronGroups, style, aBuffer, &error, &skipped))
        FEditDialogs.ShowError(FMultiLang->formatTranslation(FLangID, QStringLiteral("UserFileNotRead"), {file, error}));
    else if (skipped > 0)
        FEditDialogs.ShowError(FMultiLang->formatTranslation(
            FLangID, QStringLiteral("UserFilePartlyReadNoCopy"),
            {file, QStringLiteral("%1 of the copied shapes").arg(skipped)}));
}

void TfrmKorv::copySelectionToClipboard() {
    if (countSelectedShapes(false, false) == 0) return;
    copySelectionToBuffer(*PathList, FCopyBuffer);
    copyShapesToClipboardFile();
    updateSelectionInfo();
}

void TfrmKorv::cutSelectionToClipboard() {
    if (countSelectedShapes(false, false) == 0) return;
    const int removed = cutSelectionToBuffer(*PathList, *FIntersections, FCopyBuffer,
                                             [this](const std::vector<TKV_Path*>& going) {
                                                 invalidateGroupBoundsOf(going);
                                                 letGoOfShapes(going);
                                             });
    copyShapesToClipboardFile();
    updateSelectionInfo();
    if (removed > 0) {
        repaintCanvas();
        saveUndoSnapshot(QStringLiteral("L3473"));
    }
    updateSelectionInfo();
}

void TfrmKorv::actCopyToClipboardExecute() {
    if (editBoxClipboard(0)) return;
    copySelectionToClipboard();
}

void TfrmKorv::actCutToClipboardExecute() {
    if (editBoxClipboard(1)) return;
    cutSelectionToClipboard();
}

void TfrmKorv::actPasteFromClipboardExecute() {
    if (editBoxClipboard(2)) return;
    pasteFromClipboardFile(FCopyBuffer);
    if (FCopyBuffer.empty()) return;
    pasteShapes(TPointF(0.0f, 0.0f), false);
    // The pasted shapes ride on the mouse until the next release, which also
    // computes their records (the canvas input's drag).
    FIsShapeDragging = true;
    FDragSnapValid = false;
    FIsPasted = true;
    FShow_intersections = true;
}

void TfrmKorv::pasteShapes(TPointF aOffset, bool aCalcIntersections) {
    if (FCopyBuffer.empty()) return;
    TBusyCursor busy;
    deselectAllShapes();
    backToSelectMode();
    TPasteSettings settings;
    settings.Offset =
        FUseMousePasteMode ? mousePasteOffset(FCopyBuffer, screenToReal(FLastMousePos, false)) : aOffset;
    settings.ActiveLayer = FActiveLayer;
    settings.CalcIntersections = aCalcIntersections;
    settings.MandalaMode = FIsMandalaMode;
    settings.Mandala = currentMandalaSettings();
    pasteBufferShapes(*PathList, FCopyBuffer, settings, editContext());
    updateSelectionInfo();
    repaintCanvas();
    saveUndoSnapshot(QStringLiteral("L10950"));
}
