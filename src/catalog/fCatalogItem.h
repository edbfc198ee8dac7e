// The leather editor ("Catalog Item"): the leather's name, address, category,
// price and memo, and its picture prepared from a photo: the photo is
// imported, turned if needed, its resolution calibrated with a ruler cross
// laid over a ruler photographed beside the leather, and the area to keep
// framed. The leather panel fills the dialog, shows it and, after OK, reads
// the fields and the framed part of the turned photo back. Made once at
// start and reused; fields the panel does not set keep their last values.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class TNumberBox;
class TfrmCatalogItem;

// The work area inside the scroll box: the (turned) photo at one image unit
// per photo pixel, shown at the view scale, with the area frame and the two
// ruler lines over it. Positions and sizes are kept in image units.
class TCatalogItemImage : public QWidget {
    Q_OBJECT
public:
    explicit TCatalogItemImage(TfrmCatalogItem& aOwner);

    QImage FPicture;            // what is shown (the photo after its turn, or grey)
    double FViewScale = 1.0;    // screen pixels per image unit
    QRectF FSelection{8, 9, 400, 400};
    QPointF FRulerCentre{208, 209};
    double FRulerArm = 118.11;  // arm length in image units
    bool FRulerHighlighted = false;

    // The screen size for the picture at the view scale.
    void updateSize();
    // Image units of a point on this widget, and back.
    QPointF toImage(QPointF aWidgetPoint) const { return aWidgetPoint / FViewScale; }
    QPointF toWidget(QPointF aImagePoint) const { return aImagePoint * FViewScale; }
    // The line thickness in image units: 5 (7 highlighted) screen pixels.
    double lineThickness() const { return (FRulerHighlighted ? 7.0 : 5.0) / FViewScale; }
    QRectF lineHRect() const;
    QRectF lineVRect() const;
    // The cross's box: from lineH's left to its right end, lineV's top to its bottom end.
    QRectF rulerBox() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Which part of the frame lies under a widget point: 0 none, 1 inside,
    // 2.. the eight grips.
    int frameHit(QPointF aWidgetPoint) const;
    TfrmCatalogItem& FOwner;
    int FFrameDrag = 0;
    QPointF FFrameDragStart;
    QRectF FFrameAtDragStart;
};

class TfrmCatalogItem : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCatalogItem(QWidget* parent = nullptr);
    ~TfrmCatalogItem() override;

    // Replaceable steps, so tests never wait for a click: a message box with
    // OK, and the open dialog of the Import button (empty when cancelled).
    std::function<void(const QString& aText)> ShowMessage;
    // The text of a table key in the interface language (placeholders kept); empty for the English one.
    std::function<QString(const char* aKey)> Translate;
    std::function<QString()> AskImageFileName;

    // OK 1, Cancel 2, none 0; the dialog closes only once a button set it.
    int FPressedButton = 0;
    void resetModalResult() { FPressedButton = 0; }

    // The photo (none: the image turns grey, keeping its size) and its dpi;
    // the turn starts again at 0 and the ruler cross follows the dpi.
    void setImage(const QImage* aPhoto, double aDPI);
    // A photo was given by setImage or imported.
    bool hasPhoto() const { return !FOrgBitmap.isNull(); }
    // The shown picture: the photo after its turn.
    const QImage& currentPicture() const;
    // The area frame in image units; shown or hidden.
    QRectF selectionRect() const;
    void setSelectionRect(const QRectF& aRect);
    void setSelectionVisible(bool aVisible);
    bool selectionVisible() const;
    // The ruler lines in image units.
    QRectF lineHRect() const;
    QRectF lineVRect() const;
    double rulerArmLength() const;
    QSize imageSize() const;
    // The scroll box's visible part of the image, in image units.
    QRectF visibleImageRect() const;

    // Handlers.
    void Button1Click();
    void Button2Click();
    void btnCatalogItemImportImageClick();
    void nbCatalogItemImageRotationChange();
    void nbCatalogItemScaleChange();
    void nbCatalogItemDPIChange();
    void btnCatalogItemMaxClick();
    void btnCatalogItemSquareClick();
    void btnCatalogItemResetClick();
    void btnBringToViewClick();

    // Panning of the scroll box and dragging of the ruler, as the work area reports them.
    void beginPan(QPointF aContentPoint);
    void panTo(QPointF aContentPoint);
    void beginRulerDrag(QPointF aImagePoint);
    void dragRulerTo(QPointF aImagePoint);
    void endDrags();
    bool isPanning() const { return FIsMouseDown; }
    bool isRulerDragging() const { return FIsRulerDragging; }
    // A point of the work area in scroll-content coordinates.
    QPointF toScrollContentPoint(QPointF aImageWidgetPoint) const;

    QLabel* lblCatalogItemName = nullptr;
    QLineEdit* edName = nullptr;
    QLabel* lblCatalogItemURL = nullptr;
    QLineEdit* edURL = nullptr;
    QLabel* lblCatalogItemCategory = nullptr;
    QComboBox* cmbCatalogItemCategory = nullptr;
    QLabel* lblCatalogItemUnitPrice = nullptr;
    TNumberBox* nbCatalogItemUnitPrice = nullptr;
    QLineEdit* edCatalogItemUnit = nullptr;
    QLabel* lblCatalogItemMemo = nullptr;
    QPlainTextEdit* memoMemo = nullptr;
    QLabel* lblImage = nullptr;
    QPushButton* btnCatalogItemImportImage = nullptr;
    QLabel* lblCI_Scale = nullptr;
    TNumberBox* nbCatalogItemScale = nullptr;
    QLabel* lblCI_DPI = nullptr;
    TNumberBox* nbCatalogItemDPI = nullptr;
    QLabel* lblCI_Rotation = nullptr;
    TNumberBox* nbCatalogItemImageRotation = nullptr;
    QLabel* lblCI_RulerLength = nullptr;
    TNumberBox* nbCatalogItemRulerLen = nullptr;
    QLabel* lblCI_AreaSelection = nullptr;
    QPushButton* btnCatalogItemMax = nullptr;
    QPushButton* btnCatalogItemSquare = nullptr;
    QPushButton* btnBringToView = nullptr;
    QPushButton* btnCatalogItemReset = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    TCatalogItemImage* imgCatalogItem = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    friend class TCatalogItemImage;
    void showMessage(const QString& aText);
    QString text(const char* aKey, const char* aEnglish) const;

    QImage FOrgBitmap;  // the photo as loaded, before its turn
    bool FImageUpdating = false;
    bool FSelectionShown = true;
    bool FIsMouseDown = false;
    bool FIsRulerDragging = false;
    QPointF FRulerMouseDownPos;
    QPointF FRulerOrigin;
    QPointF FPanLastContentPt;
    QPointF FPanVp;
};
