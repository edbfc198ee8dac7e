// The main window's backdrops: adding pictures and PDF pages, the backdrop
// tab (choice, typed placement, opacity, deletion), the backdrop tool's mouse
// work and its own placement undo, and the drawing under the shapes. The
// geometry and painting are uBackdropTool's, the picture file uKV_Backdrop's
// and the PDF pages uPdfBackdrops' and fPDFViewer's; these methods gather the
// window's state, call them and apply the result.
#include "editing/uCanvasToolState.h"
#include "mainwindow/uToolTable.h"
#include "widgets/fFormParts.h"
#include "mainwindow/fKV_CAD_Main.h"

#include "io/fPDFViewer.h"
#include "io/uBackdropTool.h"
#include "io/uPdfBackdrops.h"
#include "widgets/fNumberBox.h"
#include "widgets/fPaintBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The normal cursor over a dialog shown while a busy cursor is up (a project being read).
class TDialogCursor {
public:
    TDialogCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~TDialogCursor() { QApplication::restoreOverrideCursor(); }
    TDialogCursor(const TDialogCursor&) = delete;
    TDialogCursor& operator=(const TDialogCursor&) = delete;
};

// Press and release at the same point, compared to two decimals.
bool samePoint2(TPointF a, TPointF b) {
    return std::round(double(a.X) * 100.0) == std::round(double(b.X) * 100.0) &&
           std::round(double(a.Y) * 100.0) == std::round(double(b.Y) * 100.0);
}

} // namespace

// ---- Set-up ----------------------------------------------------------------------------------

// FormCreate: the tab's handlers, the commands and the tool button.
void TfrmKorv::setupBackdrops() {
    FBackdropAlpha = 0.8f;
    FBackdropDialogs.AskOpenFileName = [this] {
        return rememberFileDialogChoice(QFileDialog::getOpenFileName(
            this, QString(), fileDialogPath(), QStringLiteral("Image Files (*.jpg *.jpeg *.png *.pdf)")));
    };
    FBackdropDialogs.ExecPDFViewer = [](TfrmPDFViewer& viewer) { return viewer.exec(); };
    FBackdropDialogs.ShowError = [this](const QString& text) {
        QMessageBox::critical(this, productCaption(), text, QMessageBox::Ok);
    };

    auto bind = [this](const char* name, auto slot) {
        QAction* a = action(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        a->setEnabled(true);
    };
    bind("actAddBackdrop", [this] { actAddBackdropExecute(); });
    bind("actShowHideTracings", [this] { actShowHideTracingsExecute(); });
    connect(ui.btnAddBackdrop, &QPushButton::clicked, this, [this] { actAddBackdropExecute(); });
    connect(ui.btnDeleteBackdrop, &QPushButton::clicked, this, [this] { btnDeleteBackdropClick(); });
    connect(ui.cmbBackdrop, &QComboBox::currentIndexChanged, this, [this] { cmbBackdropChange(); });
    connect(ui.tbOpacity, &QSlider::valueChanged, this, [this] { tbOpacityChange(); });
    connect(ui.chkOpacity, &QCheckBox::toggled, this, [this] { chkOpacityChange(); });
    for (TNumberBox* box : {ui.nbBackdropX1, ui.nbBackdropY1, ui.nbBackdropAngle, ui.nbBackdropDpi}) {
        // The picture follows the typing, not only Return: each run of edits
        // of one kind is still one undo step.
        box->setKeyboardTracking(true);
        // Switching units rewrites the boxes with updates off: that is no typing.
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, box] {
            if (box->updatesEnabled()) applyBackdropBoxes();
        });
        box->setEnabled(false);
    }
    ui.btnDeleteBackdrop->setEnabled(false);
    if (QToolButton* b = toolButton(TToolKind::Backdrop)) b->setEnabled(true);
}

// ---- Adding pictures and PDF pages ---------------------------------------------------------

void TfrmKorv::actAddBackdropExecute() {
    const QString file = FBackdropDialogs.AskOpenFileName ? FBackdropDialogs.AskOpenFileName() : QString();
    if (file.isEmpty()) return;
    if (addBackdropFromFile(QString(), file)) saveUndoSnapshot(QStringLiteral("L2527"));
    repaintCanvas();
    // Enabled with a backdrop to delete, never for nothing.
    ui.btnDeleteBackdrop->setEnabled(!project.FBackdrops.empty());
}

// A backdrop from a picture file (a ".pdf" goes through the PDF pages),
// appended and chosen; none (and a message) when nothing was made.
TBackdrop* TfrmKorv::addBackdropFromFile(const QString& aProjectFileName, const QString& aFileName) {
    TBackdropFileResult r =
        loadBackdropFromPictureFile(aProjectFileName, aFileName, project.FBackdrops, screenXYToReal(false, 0.0f, 0.0f));
    auto error = [this](const char* key, const QString& path) {
        if (FBackdropDialogs.ShowError)
            FBackdropDialogs.ShowError(interfaceSettings.text(QString::fromLatin1(key)) + path);
    };
    switch (r.Status) {
    case TBackdropFileStatus::Loaded:
        return appendBackdrop(std::move(r.Backdrop));
    case TBackdropFileStatus::IsPdf:
        return addBackdropsFromPdf(r.Path);
    case TBackdropFileStatus::NotFound:
        error("FileNotFound", r.Path);
        return nullptr;
    case TBackdropFileStatus::NotAnImage:
        error("NotAPictureFile", r.Path);
        return nullptr;
    }
    return nullptr;
}

// The picked pages of a PDF file appended and chosen; the last, or none.
TBackdrop* TfrmKorv::addBackdropsFromPdf(const QString& aFileName) {
    TBackdropList pages = makeBackdropsFromPdf(aFileName, getRightmostBackdropEdge());
    TBackdrop* last = nullptr;
    for (auto& page : pages) last = appendBackdrop(std::move(page));
    return last;
}

// The picker and the rendering without touching the list: the picked
// pages placed right of aRightmostEdge (the project reader's route).
TBackdropList TfrmKorv::makeBackdropsFromPdf(const QString& aFileName, float aRightmostEdge) {
    auto error = [this](const char* key, const QString& path) {
        if (FBackdropDialogs.ShowError)
            FBackdropDialogs.ShowError(interfaceSettings.text(QString::fromLatin1(key)) + path);
    };
    // 1.
    if (!ui.frmPDFViewer) ui.frmPDFViewer = new TfrmPDFViewer(this);
    if (!QFileInfo::exists(aFileName)) {
        error("FileNotFound", aFileName);
        return {};
    }
    // 2.
    TfrmPDFViewer& viewer = *ui.frmPDFViewer;
    if (FBackdropDialogs.AskPassword) viewer.AskPassword = FBackdropDialogs.AskPassword;
    localizeForm(&viewer);
    std::optional<TDialogCursor> dialogCursor(std::in_place);
    switch (viewer.setPDF(aFileName)) {
    case TPdfOpenStatus::Opened:
        break;
    case TPdfOpenStatus::NotAFile:
    case TPdfOpenStatus::NotAPdf:
        error("NotAPDFFile", aFileName);
        return {};
    case TPdfOpenStatus::WrongPassword:
        error("PDFWrongPassword", aFileName);
        return {};
    case TPdfOpenStatus::Cancelled:
        return {};
    }
    const int result = FBackdropDialogs.ExecPDFViewer ? FBackdropDialogs.ExecPDFViewer(viewer) : int(QDialog::Rejected);
    dialogCursor.reset();
    if (result != QDialog::Accepted) {
        viewer.closeDocument();
        return {};
    }
    // 3.-6.
    TBackdropList pages;
    {
        TBusyCursor busy;
        const QString base = pdfBackdropBaseName(aFileName);
        const int count = viewer.pageCount();
        float edge = aRightmostEdge;
        for (int i = 0; i < count; ++i) {
            if (!viewer.isPageChecked(i)) continue;
            float dpi = 0.0f;
            QImage picture = viewer.renderPage(i, dpi);
            if (picture.isNull()) {
                error("NotAPDFFile", aFileName + QStringLiteral(" (page ") + QString::number(i + 1) +
                                          QStringLiteral(")"));
                continue;
            }
            auto page = makePdfPageBackdrop(std::move(picture), dpi, pdfPageBackdropName(base, i, count), edge);
            edge = std::max(edge, page->FLeftTop.X + page->FWidth);
            pages.push_back(std::move(page));
        }
    }
    viewer.closeDocument();
    return pages;
}

// Appends a backdrop with its combo entry and chooses it.
TBackdrop* TfrmKorv::appendBackdrop(std::unique_ptr<TBackdrop> aBackdrop) {
    TBackdrop* added = aBackdrop.get();
    project.FBackdrops.push_back(std::move(aBackdrop));
    {
        // The entry is chosen below, which runs the change handler once.
        const QSignalBlocker quiet(ui.cmbBackdrop);
        ui.cmbBackdrop->addItem(backdropDisplayName(added->FFullPath));
        ui.cmbBackdrop->setCurrentIndex(ui.cmbBackdrop->count() - 1);
    }
    cmbBackdropChange();
    ui.btnDeleteBackdrop->setEnabled(true);
    return added;
}

// ---- The tab --------------------------------------------------------------------------------

void TfrmKorv::cmbBackdropChange() {
    // 1.
    flushPendingSnapshots();
    // 2.
    backdropTool.FBackdropSelectionChanging = true;
    deselectAllBackdrops();
    // 3.
    const int index = ui.cmbBackdrop->currentIndex();
    const bool chosen = index >= 0 && ui.cmbBackdrop->count() == int(project.FBackdrops.size());
    for (TNumberBox* box : {ui.nbBackdropX1, ui.nbBackdropY1, ui.nbBackdropAngle, ui.nbBackdropDpi})
        box->setEnabled(chosen);
    if (chosen) {
        TBackdrop& b = *project.FBackdrops[size_t(index)];
        b.FIsSelected = true;
        ui.cmbBackdrop->setToolTip(b.FFullPath);
        setLengthValue(ui.nbBackdropX1, interfaceSettings.FOptions->FLengthFormatSettings, b.FLeftTop.X);
        setLengthValue(ui.nbBackdropY1, interfaceSettings.FOptions->FLengthFormatSettings, b.FLeftTop.Y);
        ui.nbBackdropAngle->setValue(b.FAngle);
        ui.nbBackdropDpi->setValue(b.FDpi);
    } else {
        ui.cmbBackdrop->setToolTip(QString());
    }
    // 4.
    backdropTool.FBackdropSelectionChanging = false;
    readBackdropBoxes();
    repaintCanvas();
}

void TfrmKorv::readBackdropBoxes() {
    const std::optional<float> x = parseBackdropBoxText(ui.nbBackdropX1->numberText());
    const std::optional<float> y = parseBackdropBoxText(ui.nbBackdropY1->numberText());
    const std::optional<float> angle = parseBackdropBoxText(ui.nbBackdropAngle->numberText());
    const std::optional<float> dpi = parseBackdropBoxText(ui.nbBackdropDpi->numberText());
    backdropTool.FBackdropBoxValid = x && y && angle && dpi;
    if (!backdropTool.FBackdropBoxValid) return;
    const float unit = interfaceSettings.FOptions->FUnitMode == umIN ? 25.4f : 1.0f;
    backdropTool.FBackdropBoxLeftTop = TPointF(*x * unit, *y * unit);
    backdropTool.FBackdropBoxAngle = *angle;
    backdropTool.FBackdropBoxDpi = *dpi;
}

void TfrmKorv::applyBackdropBoxes() {
    // 1.
    const int index = ui.cmbBackdrop->currentIndex();
    if (backdropTool.FBackdropSelectionChanging || index < 0 || index >= int(project.FBackdrops.size())) return;
    const std::optional<float> x = parseBackdropBoxText(ui.nbBackdropX1->numberText());
    const std::optional<float> y = parseBackdropBoxText(ui.nbBackdropY1->numberText());
    const std::optional<float> angle = parseBackdropBoxText(ui.nbBackdropAngle->numberText());
    const std::optional<float> dpi = parseBackdropBoxText(ui.nbBackdropDpi->numberText());
    if (!x || !y || !angle || !dpi) return;
    // 2.
    TBackdrop& b = *project.FBackdrops[size_t(index)];
    const float unit = interfaceSettings.FOptions->FUnitMode == umIN ? 25.4f : 1.0f;
    const TBackdropBoxValues typed{TPointF(*x * unit, *y * unit), *angle, *dpi};
    // 3.
    const TBackdropBoxValues previous =
        backdropTool.FBackdropBoxValid
            ? TBackdropBoxValues{backdropTool.FBackdropBoxLeftTop, backdropTool.FBackdropBoxAngle,
                                 backdropTool.FBackdropBoxDpi}
            : TBackdropBoxValues{b.FLeftTop, b.FAngle, b.FDpi};
    const TBackdropChangeKind kind = backdropChangeKind(previous, typed);
    // 4. Each run of edits of one kind on one backdrop is one undo step.
    if (kind != bckNone && backdropTool.FRequireSnapshotBackdrop &&
        (backdropTool.FRequireSnapshotBackdrop != &b || backdropTool.FRequireSnapshotBackdropKind != int(kind)))
        flushPendingSnapshots();
    // 5.-6.
    applyBackdropBoxValues(b, previous, typed);
    if (kind == bckResolution) {
        backdropTool.FBackdropSelectionChanging = true;
        setLengthValue(ui.nbBackdropX1, interfaceSettings.FOptions->FLengthFormatSettings, b.FLeftTop.X);
        setLengthValue(ui.nbBackdropY1, interfaceSettings.FOptions->FLengthFormatSettings, b.FLeftTop.Y);
        backdropTool.FBackdropSelectionChanging = false;
    }
    // 7.
    if (kind != bckNone) {
        backdropTool.FRequireSnapshotBackdrop = &b;
        backdropTool.FRequireSnapshotBackdropKind = int(kind);
        setModified(true);
        updateStatusPosition(paintCache.FLastMousePos.X, paintCache.FLastMousePos.Y);
    }
    // 8.
    readBackdropBoxes();
    repaintCanvas();
}

void TfrmKorv::showBackdropValues(TBackdrop* aBackdrop) {
    if (!aBackdrop) return;
    backdropTool.FBackdropSelectionChanging = true;
    setLengthValue(ui.nbBackdropX1, interfaceSettings.FOptions->FLengthFormatSettings, aBackdrop->FLeftTop.X);
    setLengthValue(ui.nbBackdropY1, interfaceSettings.FOptions->FLengthFormatSettings, aBackdrop->FLeftTop.Y);
    ui.nbBackdropAngle->setValue(aBackdrop->FAngle);
    ui.nbBackdropDpi->setValue(aBackdrop->FDpi);
    backdropTool.FBackdropSelectionChanging = false;
    readBackdropBoxes();
}

// The boxes rewritten from the chosen backdrop (after a change of unit),
// so that what they show is what the next edit compares with.
void TfrmKorv::refreshBackdropBoxes() {
    const int index = ui.cmbBackdrop ? ui.cmbBackdrop->currentIndex() : -1;
    if (index >= 0 && index < int(project.FBackdrops.size()))
        showBackdropValues(project.FBackdrops[size_t(index)].get());
    else
        readBackdropBoxes();
}

void TfrmKorv::tbOpacityChange() {
    FBackdropAlpha = float(ui.tbOpacity->value()) / 100.0f;
    repaintCanvas();
}

void TfrmKorv::chkOpacityChange() { repaintCanvas(); }

void TfrmKorv::actShowHideTracingsExecute() { ui.chkOpacity->toggle(); }

void TfrmKorv::btnDeleteBackdropClick() {
    const int index = ui.cmbBackdrop->currentIndex();
    if (index < 0 || index >= int(project.FBackdrops.size())) return;
    TBackdrop* going = project.FBackdrops[size_t(index)].get();
    if (backdropTool.FRequireSnapshotBackdrop == going) {
        backdropTool.FRequireSnapshotBackdrop = nullptr;
        backdropTool.FRequireSnapshotBackdropKind = 0;
    }
    if (backdropTool.FDraggingBackdrop == going) backdropTool.FDraggingBackdrop = nullptr;
    if (backdropTool.FDraggingPivot == going) backdropTool.FDraggingPivot = nullptr;
    project.FBackdrops.erase(project.FBackdrops.begin() + index);
    {
        const QSignalBlocker quiet(ui.cmbBackdrop);
        ui.cmbBackdrop->removeItem(index);
        if (!project.FBackdrops.empty()) ui.cmbBackdrop->setCurrentIndex(0);
    }
    cmbBackdropChange();
    ui.btnDeleteBackdrop->setEnabled(!project.FBackdrops.empty());
    // The project's pictures changed: a save must not be skipped.
    setModified(true);
    repaintCanvas();
}

void TfrmKorv::clearBackdrops() {
    backdropTool.FRequireSnapshotBackdrop = nullptr;
    backdropTool.FRequireSnapshotBackdropKind = 0;
    backdropTool.transient() = {};
    if (ui.cmbBackdrop) {
        const QSignalBlocker quiet(ui.cmbBackdrop);
        ui.cmbBackdrop->clear();
        ui.cmbBackdrop->setToolTip(QString());
    }
    project.FBackdrops.clear();
    project.FKeptBackdropRecords.clear();
    if (ui.btnDeleteBackdrop) ui.btnDeleteBackdrop->setEnabled(false);
    for (TNumberBox* box : {ui.nbBackdropX1, ui.nbBackdropY1, ui.nbBackdropAngle, ui.nbBackdropDpi})
        if (box) box->setEnabled(false);
}

// Opacity 0.8, the slider at 80 and the pictures shown (new document, load).
void TfrmKorv::resetBackdropDisplay() {
    FBackdropAlpha = 0.8f;
    if (ui.tbOpacity) ui.tbOpacity->setValue(80);
    if (ui.chkOpacity) ui.chkOpacity->setChecked(true);
}

void TfrmKorv::deselectAllBackdrops() {
    for (auto& b : project.FBackdrops) b->FIsSelected = false;
}

// ---- Hit tests ------------------------------------------------------------------------------

TBackdrop* TfrmKorv::findBackdropAt(TPointF aPoint) const { return ::findBackdropAt(project.FBackdrops, aPoint); }

// The chosen backdrop while the backdrop tool is down, else none.
TBackdrop* TfrmKorv::getSelectedBackdrop() const {
    if (!toolIsDown(TToolKind::Backdrop) || !ui.cmbBackdrop) return nullptr;
    const int index = ui.cmbBackdrop->currentIndex();
    if (index < 0 || index >= int(project.FBackdrops.size())) return nullptr;
    return project.FBackdrops[size_t(index)].get();
}

bool TfrmKorv::isOverBackdropPivot(TPointF aScreenPt) const {
    const TBackdrop* b = getSelectedBackdrop();
    return b && isNearBackdropPivot(*b, canvas.view(), aScreenPt);
}

// ---- Painting -------------------------------------------------------------------------------

void TfrmKorv::drawBackdrops(QPainter& aCanvas) {
    if (project.FBackdrops.empty() || !ui.chkOpacity || !ui.chkOpacity->isChecked()) return;
    for (const auto& b : project.FBackdrops) drawBackdrop(aCanvas, *b);
}

void TfrmKorv::drawBackdrop(QPainter& aCanvas, const TBackdrop& aBackdrop) {
    TBackdropFrameStyle frame;
    // The frame marks the tool's choice on screen; paper never gets it.
    frame.Show = aBackdrop.FIsSelected && toolIsDown(TToolKind::Backdrop) && !printing.FIsPrinting &&
                 !printing.FIsPrintPreviewing;
    frame.Color = canvas.FStrokeDefs.SelectionColor;
    frame.Thickness = canvas.FStrokeDefs.SelectionThickness;
    drawBackdropImage(aCanvas, aBackdrop, canvas.view(), FBackdropAlpha, frame);
}

void TfrmKorv::drawBackdropPivot(QPainter& aCanvas) {
    const TBackdrop* b = getSelectedBackdrop();
    if (!b) return;
    ::drawBackdropPivot(aCanvas, canvas.view().realToScreen(getBackdropPivot(*b)),
                        backdropTool.FPivotHover || backdropTool.FDraggingPivot != nullptr,
                        canvas.FStrokeDefs.SelectionColor);
}

// ---- The canvas's calls ---------------------------------------------------------------------

void TfrmKorv::backdropMouseDown(float X, float Y) {
    if (isOverBackdropPivot({X, Y})) {
        backdropTool.FDraggingPivot = getSelectedBackdrop();
        return;
    }
    backdropTool.FDraggingBackdrop = findBackdropAt(screenXYToReal(false, X, Y));
    if (!backdropTool.FDraggingBackdrop) return;
    backdropTool.FBackDropOrgTopLeft = backdropTool.FDraggingBackdrop->FLeftTop;
    for (size_t i = 0; i < project.FBackdrops.size(); ++i)
        if (project.FBackdrops[i].get() == backdropTool.FDraggingBackdrop && ui.cmbBackdrop->currentIndex() != int(i))
            ui.cmbBackdrop->setCurrentIndex(int(i));
}

bool TfrmKorv::backdropMouseMove(float X, float Y, bool& aRepaint) {
    if (!backdropTool.FDraggingPivot) {
        const bool over = isOverBackdropPivot({X, Y});
        if (over != backdropTool.FPivotHover) {
            backdropTool.FPivotHover = over;
            if (over)
                ui.pbox->setCursor(Qt::SizeAllCursor);
            else
                ui.pbox->unsetCursor();
            aRepaint = true;
        }
    }
    // Only a held button drags (the press of a double-click may have picked a picture up).
    if (!dragging.FIsMouseDown) return false;
    if (backdropTool.FDraggingPivot) {
        moveBackdropPivotTo(*backdropTool.FDraggingPivot, screenXYToReal(false, X, Y));
        aRepaint = true;
        return true;
    }
    if (backdropTool.FDraggingBackdrop) {
        moveDraggedBackdrop(screenXYToReal(false, X, Y) - screenToReal(dragging.FFirstMousePos, false));
        aRepaint = true;
        return true;
    }
    return false;
}

bool TfrmKorv::backdropMouseUp(float X, float Y) {
    const bool moved = !samePoint2({X, Y}, dragging.FFirstMousePos);
    if (TBackdrop* b = backdropTool.FDraggingPivot) {
        backdropTool.FDraggingPivot = nullptr;
        if (moved) {
            b->addCurrentStateToUndo();
            setModified(true);
        }
        showBackdropValues(b);
        repaintCanvas();
        return true;
    }
    if (TBackdrop* b = backdropTool.FDraggingBackdrop) {
        backdropTool.FDraggingBackdrop = nullptr;
        if (moved) {
            b->addCurrentStateToUndo();
            // A moved picture is a change of the project like any other.
            setModified(true);
        }
        cmbBackdropChange();
        return true;
    }
    return false;
}

bool TfrmKorv::backdropDblClick(TPointF aScreenPt) {
    backdropTool.transient() = {};
    if (!ui.chkOpacity->isChecked()) return false;
    TBackdrop* b = findBackdropAt(screenToReal(aScreenPt, false));
    if (!b) return false;
    if (!toolIsDown(TToolKind::Backdrop)) {
        toolButton(TToolKind::Backdrop)->setChecked(true);
        sbToolsClick(nullptr);
    }
    for (size_t i = 0; i < project.FBackdrops.size(); ++i)
        if (project.FBackdrops[i].get() == b) {
            const QSignalBlocker quiet(ui.cmbBackdrop);
            ui.cmbBackdrop->setCurrentIndex(int(i));
        }
    cmbBackdropChange();
    return true;
}

// The tool switch: drags and hover end with another tool; the chosen
// backdrop is marked selected with this one.
void TfrmKorv::backdropToolChosen(bool aBackdropTool) {
    if (!aBackdropTool) {
        backdropTool.transient() = {};
        if (backdropTool.FPivotHover) {
            backdropTool.FPivotHover = false;
            if (ui.pbox) ui.pbox->unsetCursor();
        }
    }
    deselectAllBackdrops();
    if (!aBackdropTool || !ui.cmbBackdrop) return;
    const int index = ui.cmbBackdrop->currentIndex();
    if (index >= 0 && index < int(project.FBackdrops.size())) project.FBackdrops[size_t(index)]->FIsSelected = true;
    if (ui.tbOpacity) ui.tbOpacity->setValue(int(std::lround(FBackdropAlpha * 100.0f)));
}

// Undo or redo of the chosen backdrop's placement while the tool is down;
// false when the tool is not down (the document's history takes it).
bool TfrmKorv::backdropUndoRedo(bool aRedo) {
    if (!isBackdropToolActive()) return false;
    const int index = ui.cmbBackdrop->currentIndex();
    // Without a chosen picture Undo and Redo step through the drawing's
    // history as in any tool: a change made to the drawing in this tool (a
    // key, the wheel) is not out of reach.
    if (index < 0 || index >= int(project.FBackdrops.size())) return false;
    TBackdrop& b = *project.FBackdrops[size_t(index)];
    const TBackdropUndoValues applied = aRedo ? b.performRedo() : b.performUndo();
    if (!(applied.Dpi > 0.0f)) return true;
    showBackdropValues(&b);
    repaintCanvas();
    setModified(true);
    project.PathList->FLastOperatedTime = currentTime();
    return true;
}

// A pending typed placement goes into its backdrop's undo list.
void TfrmKorv::flushPendingBackdropSnapshot() {
    if (!backdropTool.FRequireSnapshotBackdrop) return;
    backdropTool.FRequireSnapshotBackdrop->addCurrentStateToUndo();
    backdropTool.FRequireSnapshotBackdrop = nullptr;
    backdropTool.FRequireSnapshotBackdropKind = 0;
}

// ---- The backdrop tool in the table of tools --------------------------------------------------

// Its presses, moves and releases reach backdropMouseDown, …Move and …Up.
void registerBackdropTool(TToolTable& aTable) {
    aTable.add(TToolKind::Backdrop, {.Chosen = toolChosenDeselectAndShowPage, .ShowsIntersections = false});
}
