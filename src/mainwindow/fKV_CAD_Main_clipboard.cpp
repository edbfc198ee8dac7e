// The main window's Copy, Cut and Paste: text fields first (through the
// system clipboard), else shapes through the shape clipboard file of the
// data folder (uClipboard). Paste hands the new shapes to the canvas input,
// which keeps them at the mouse until the next release.
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uCanvasToolState.h"
#include "editing/uSelection.h"
#include "widgets/fFormParts.h"
#include "platform/SafeFileWrite.h"
#include "texts/uPluralForms.h"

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

QString TfrmKorv::getClipboardFileName() const { return clipboardFilePath(dataFolders.FAppDataPath); }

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
    if (!writeClipboardFile(getClipboardFileName(), editing.FCopyBuffer, &error)) FEditDialogs.ShowError(error);
}

void TfrmKorv::pasteFromClipboardFile(TShapeBuffer& aBuffer) {
    TClipboardReadStyle style;
    style.Color = newShapeStyle.FCurrentColor;
    style.Thickness = newShapeStyle.FCurrentThickness;
    style.Dash = newShapeStyle.FCurrentDash;
    const QString file = getClipboardFileName();
    QString error;
    TClipboardReadReport report;
    if (!readClipboardFile(file, &project.FPrickingIronGroups, style, aBuffer, &error, &report)) {
        if (!report.NotAClipboardFile) {
            FEditDialogs.ShowError(error);
            return;
        }
        // The next copy would write over it: it is kept aside first.
        const QString kept = keepUnreadableFile(file);
        FEditDialogs.ShowError(interfaceSettings.format(QStringLiteral("ClipboardFileKept"),
            {QDir::toNativeSeparators(file), error, QDir::toNativeSeparators(kept.isEmpty() ? file : kept)}));
        return;
    }
    if (report.Skipped > 0)
        FEditDialogs.ShowError(formatPlural(*interfaceSettings.FMultiLang, interfaceSettings.FLangID,
                                            QStringLiteral("ClipboardShapesSkipped"), report.Skipped,
                                            {report.Skipped, QDir::toNativeSeparators(file)}));
}

void TfrmKorv::copySelectionToClipboard() {
    if (countSelectedShapes(false, false) == 0) return;
    copySelectionToBuffer(*project.PathList, editing.FCopyBuffer);
    copyShapesToClipboardFile();
    updateSelectionInfo();
}

void TfrmKorv::cutSelectionToClipboard() {
    if (countSelectedShapes(false, false) == 0) return;
    // The file first: when it cannot be written the shapes stay where they are.
    TCutSelection cut = collectCutSelection(*project.PathList);
    QString error;
    if (!writeClipboardFile(getClipboardFileName(), cut.Copies, &error)) {
        FEditDialogs.ShowError(error);
        return;
    }
    editing.FCopyBuffer = std::move(cut.Copies);
    const int removed = removeCutSelection(*project.PathList, *project.FIntersections, cut,
                                           [this](const std::vector<TKV_Path*>& going) {
                                               invalidateGroupBoundsOf(going);
                                               letGoOfShapes(going);
                                           });
    updateSelectionInfo();
    if (removed > 0) {
        // Holes left behind no longer name a hole that went, as after Delete.
        repairStitchLinks();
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
    pasteFromClipboardFile(editing.FCopyBuffer);
    if (editing.FCopyBuffer.empty()) return;
    pasteShapes(TPointF(0.0f, 0.0f), false);
    // The pasted shapes ride on the mouse until the next release, which also
    // computes their records (the canvas input's drag).
    dragging.FIsShapeDragging = true;
    dragging.FDragSnapValid = false;
    dragging.FIsPasted = true;
    canvas.FShow_intersections = true;
}

void TfrmKorv::pasteShapes(TPointF aOffset, bool aCalcIntersections) {
    if (editing.FCopyBuffer.empty()) return;
    TBusyCursor busy;
    deselectAllShapes();
    backToSelectMode();
    TPasteSettings settings;
    settings.Offset = editing.FUseMousePasteMode
                          ? mousePasteOffset(editing.FCopyBuffer, screenToReal(paintCache.FLastMousePos, false))
                          : aOffset;
    settings.ActiveLayer = editing.FActiveLayer;
    settings.CalcIntersections = aCalcIntersections;
    settings.MandalaMode = mandala.FIsMandalaMode;
    settings.Mandala = currentMandalaSettings();
    pasteBufferShapes(*project.PathList, editing.FCopyBuffer, settings, editContext());
    updateSelectionInfo();
    repaintCanvas();
    saveUndoSnapshot(QStringLiteral("L10950"));
}
