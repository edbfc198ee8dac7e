// The print preview: the drawing at a scale that fits the window with the
// printer pages over it, their buttons (page setup, pages, tiles) and the
// choices that printing reads (line thickness, holes as dots, colour, ruler
// inside, selected shapes only, printing into the margins). The page
// arithmetic is TPrintLayout's and the frames are painted by uPrintJob; this
// dialog moves control values into the layout and mouse events onto it.
#pragma once

#include "io/uPrintJob.h"
#include "io/uPrintLayout.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <vector>

class QCheckBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QPrinter;
class QPushButton;
class QResizeEvent;
class TNumberBox;
class TPaintBox;

// The resolutions a printer offers, as (x, y) dpi. Qt's PDF output takes any
// resolution but lists only 72 dpi; it is offered 300 dpi, as a printer would be.
std::vector<TPointF> printerResolutions(const QPrinter& printer);

class TfrmPreview : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPreview(QWidget* parent = nullptr);

    // Pages, paper, margins and resolutions (FProject, FDPI, FBoundary,
    // FPrintAreaRect, FMargin, FPageWidth, FCalibrationRatio …).
    TPrintLayout FLayout;
    // Paints the document at a view for the preview's picture.
    TDocumentPainter FPaintEvent;
    // The picture of the drawing at the preview scale.
    QImage FCache;

    void FormCreate();
    void setPaintEvent(TDocumentPainter paintEvent) { FPaintEvent = std::move(paintEvent); }
    // The printer whose page layout the page setup edits, and the routine that
    // shows the page setup for it modally (true when confirmed).
    void setPageSetupDialog(QPrinter* printer, std::function<bool(QPrinter&)> execPageSetup);

    // Shows the page setup; when confirmed applies it. Returns whether confirmed.
    bool pageSetup();
    void btnPageSetupClick();
    // Paper, margins and the printer's resolution from the printer's page layout.
    void applyPageSetup(QPrinter& printer);

    // The tool panels laid out for the window's width: their controls in one
    // row each where they fit, else in more (after a resize and a new language).
    void fitToolRows();

    // Lays the pages out for the paint box's size and renders the picture.
    void pbPreviewResize();
    void chkShowNotForPrintLinesChange();
    void nbPreview_TileXChange();
    bool nbPrintLineThickFactorKeyDown(TNumberBox* box, QKeyEvent* event);
    void pbPreviewPaint(QPainter& canvas);
    void btnAddPageClick();
    void btnRemovePageClick();

    TPointF getOffsetRealPt(int page) const { return FLayout.getOffsetRealPt(page); }
    float getPrintThicknessFactor() const;
    void resetTile();
    int getNumTileX() const;
    // The choices printing reads, with the given calibration factors.
    TPrintSettings printSettings() const;

    // Controls.
    QFrame* pnlTools = nullptr;
    QFrame* pnlTools2 = nullptr;  // the lower tool panel: pages and tiles
    TPaintBox* pbPreview = nullptr;
    QPushButton* btnExecutePrint = nullptr;
    QPushButton* btnClosePrintPreview = nullptr;
    QPushButton* btnPageSetup = nullptr;
    QCheckBox* chkPrintStitchingHoleAsDot = nullptr;
    QLabel* lblPPV_LineThickness = nullptr;
    TNumberBox* nbPrintLineThickFactor = nullptr;
    QCheckBox* chkShowNotForPrintLines = nullptr;
    QCheckBox* chkPreview_RulerInside = nullptr;
    QCheckBox* chkPrintIntoMergin = nullptr;
    QCheckBox* chkPrintSelectedShapesOnly = nullptr;
    QPushButton* btnAddPage = nullptr;
    QPushButton* btnRemovePage = nullptr;
    QCheckBox* chkTilePrint = nullptr;
    QLabel* lblNumTilesX = nullptr;
    TNumberBox* nbPreview_TileX = nullptr;
    QLabel* lblTilesOverlap = nullptr;
    TNumberBox* nbTileOverlapLen = nullptr;
    QCheckBox* chkPrintInColor = nullptr;
    QLabel* lblDPI = nullptr;
    QLabel* lblActiveDPI = nullptr;
    QLabel* lblPrintCalibration = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void syncLayoutControls();
    void activateLayout();
    void updateRemovePageButton();

    QPrinter* FPrinter = nullptr;
    std::function<bool(QPrinter&)> FExecPageSetup;
};
