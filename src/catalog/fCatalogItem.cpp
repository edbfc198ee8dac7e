// The leather editor (see the header).
#include "catalog/fCatalogItem.h"
#include "widgets/fFormParts.h"

#include "widgets/fFormParts.h"
#include "texts/uMultiLang.h"

#include "catalog/UKV_Catalog.h"
#include "widgets/fNumberBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The smallest width and height a grip drag can give the frame. Only the grips apply it; the frame
// buttons and setSelectionRect do not.
constexpr double kMinFrameSide = 100.0;  // image units
// Hit testing reaches this far to each side of a grip's centre, a 14 pixel square, while painting
// draws a square of only 7 pixels, so a grip can be caught slightly outside its drawing.
constexpr double kGripPx = 7.0;          // screen pixels
const QRgb kEmptyImage = 0xFF808080u;

// The order of the setters matters. The spin box rounds its range and value to the decimals in
// force, and its default maximum is 99.99, so a value of 300 set before the range would be cut
// down to 99.99.
TNumberBox* numberBox(const char* name, double min, double max, double step, int decimals, double value) {
    auto* b = new TNumberBox;
    b->setObjectName(QString::fromLatin1(name));
    b->setDecimals(decimals);
    b->setRange(min, max);
    b->setSingleStep(step);
    b->setVertIncrement(float(step));
    b->setHorzIncrement(float(step));
    b->setValue(value);
    return b;
}

QLabel* formLabel(const char* name, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text));
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QPushButton* button(const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // whichever had the focus. With this off, Enter goes to the one button made default, OK.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// ---- The work area ------------------------------------------------------------------------------

TCatalogItemImage::TCatalogItemImage(TfrmCatalogItem& aOwner) : FOwner(aOwner) {
    setObjectName(QStringLiteral("imgCatalogItem"));
    // Without tracking, move events arrive only while a button is held, and the hover highlight
    // and cursor shapes would not follow the mouse.
    setMouseTracking(true);
    FPicture = QImage(800, 600, QImage::Format_ARGB32);
    FPicture.fill(kEmptyImage);
    updateSize();
}

// Call this after any change of FPicture or FViewScale: the scroll box takes its scroll range from
// this fixed size. Sides are rounded up and are at least 1 pixel, so a picture 801 wide at scale
// 0.5 (400.5) gives a widget 401 wide.
void TCatalogItemImage::updateSize() {
    setFixedSize(std::max(1, int(std::ceil(FPicture.width() * FViewScale))),
                 std::max(1, int(std::ceil(FPicture.height() * FViewScale))));
    update();
}

// In image units, like the frame. The arm is centred on FRulerCentre: with the centre at x 200 and
// an arm of 118, the line runs from 141 to 259.
QRectF TCatalogItemImage::lineHRect() const {
    const double t = lineThickness();
    return {FRulerCentre.x() - FRulerArm / 2.0, FRulerCentre.y() - t / 2.0, FRulerArm, t};
}

QRectF TCatalogItemImage::lineVRect() const {
    const double t = lineThickness();
    return {FRulerCentre.x() - t / 2.0, FRulerCentre.y() - FRulerArm / 2.0, t, FRulerArm};
}

// The square spanned by both lines, one arm length on each side. A press anywhere in it takes the
// ruler, while the hover highlight asks for a line itself.
QRectF TCatalogItemImage::rulerBox() const {
    const QRectF h = lineHRect();
    const QRectF v = lineVRect();
    return QRectF(QPointF(h.left(), v.top()), QPointF(h.right(), v.bottom()));
}

// Returns 0 for a miss or a hidden frame, 1 for the inside, and 2 + row * 3 + column for a grip,
// so top left is 2 and bottom right is 2 + 6 + 2 = 10. Code 6 would be the centre and is never
// returned. The point is in widget pixels, which keeps the grips equally easy to catch at every
// zoom.
int TCatalogItemImage::frameHit(QPointF p) const {
    if (!FOwner.FSelectionShown) return 0;
    const QRectF r(toWidget(FSelection.topLeft()), toWidget(FSelection.bottomRight()));
    const double g = kGripPx;
    const double xs[3] = {r.left(), r.center().x(), r.right()};
    const double ys[3] = {r.top(), r.center().y(), r.bottom()};
    int code = 2;
    for (int iy = 0; iy < 3; ++iy)
        for (int ix = 0; ix < 3; ++ix) {
            // The centre has no grip; a press there falls through to the inside test and moves the
            // frame.
            if (ix == 1 && iy == 1) continue;
            // Grips are tried before the inside, since half of each lies within the frame. On a
            // frame shown very small they overlap, and the first in row order wins.
            if (QRectF(xs[ix] - g, ys[iy] - g, 2 * g, 2 * g).contains(p)) return code + iy * 3 + ix;
        }
    return r.contains(p) ? 1 : 0;
}

void TCatalogItemImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QRectF(0, 0, FPicture.width() * FViewScale, FPicture.height() * FViewScale), FPicture);
    p.setRenderHint(QPainter::Antialiasing, true);

    if (FOwner.FSelectionShown) {
        // The frame: red, dashed, 2 units thick, and its grips.
        const QRectF r(toWidget(FSelection.topLeft()), toWidget(FSelection.bottomRight()));
        QPen pen(QColor::fromRgba(0xFFFF0000u), std::max(1.0, 2.0 * FViewScale));
        // Dashes of a fixed screen length, so the frame reads as dashed at every zoom.
        const double width = pen.widthF();
        // Qt counts dash lengths in pen widths, hence the division. At scale 1 the pen is 2 wide
        // and the pattern {3, 2} gives 6 and 4 pixels; at scale 0.1 the pen is held at 1 and {6,
        // 4} gives the same.
        pen.setDashPattern({6.0 / width, 4.0 / width});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        p.setPen(QPen(QColor::fromRgba(0xFFFF0000u), 1.0));
        p.setBrush(Qt::white);
        const double g = kGripPx / 2.0;
        for (double x : {r.left(), r.center().x(), r.right()})
            for (double y : {r.top(), r.center().y(), r.bottom()})
                if (x != r.center().x() || y != r.center().y()) p.drawRect(QRectF(x - g, y - g, 2 * g, 2 * g));
    }

    // The ruler cross.
    const QColor colour = QColor::fromRgba(FRulerHighlighted ? 0xFFFFFF00u : 0xFFFFFFFFu);
    // The translucent dark outline sets the white or yellow lines off from a pale picture.
    p.setPen(QPen(QColor(0, 0, 0, 90), 1.0));
    p.setBrush(colour);
    for (const QRectF& line : {lineHRect(), lineVRect()})
        p.drawRect(QRectF(toWidget(line.topLeft()), toWidget(line.bottomRight())));
}

// The order decides what a press takes where things overlap: the ruler first, then the frame with
// its grips, and the view is panned only when neither is hit.
void TCatalogItemImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPointF at = event->position();
    const QPointF image = toImage(at);
    if (rulerBox().contains(image)) {
        FOwner.beginRulerDrag(image);
        return;
    }
    const int hit = frameHit(at);
    if (hit != 0) {
        FFrameDrag = hit;
        FFrameDragStart = image;
        // Moves are computed from this copy and the starting point rather than from the last move,
        // so a side held at its minimum follows the mouse again as soon as the mouse comes back.
        FFrameAtDragStart = FSelection;
        return;
    }
    FOwner.beginPan(FOwner.toScrollContentPoint(at));
}

// Pan, ruler drag and frame drag each return early, so the highlight and the cursor keep their
// state until the drag ends.
void TCatalogItemImage::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    const QPointF image = toImage(at);
    if (FOwner.isPanning()) {
        FOwner.panTo(FOwner.toScrollContentPoint(at));
        return;
    }
    if (FOwner.isRulerDragging()) {
        FOwner.dragRulerTo(image);
        return;
    }
    if (FFrameDrag == 1) {
        FSelection.moveTopLeft(FFrameAtDragStart.topLeft() + (image - FFrameDragStart));
        update();
        return;
    }
    if (FFrameDrag >= 2) {
        // Grip codes 2 + row * 3 + column: column 0 left, 2 right; row 0 top, 2 bottom.
        const int code = FFrameDrag - 2;
        const int column = code % 3, row = code / 3;
        QRectF r = FFrameAtDragStart;
        const QPointF d = image - FFrameDragStart;
        // Only the sides the grip belongs to move; a middle column or row leaves that direction
        // alone. With the frame from 0 to 400, pulling the left grip by 350 stops at 400 - 100 =
        // 300, so the sides can never cross.
        if (column == 0) r.setLeft(std::min(r.left() + d.x(), r.right() - kMinFrameSide));
        if (column == 2) r.setRight(std::max(r.right() + d.x(), r.left() + kMinFrameSide));
        if (row == 0) r.setTop(std::min(r.top() + d.y(), r.bottom() - kMinFrameSide));
        if (row == 2) r.setBottom(std::max(r.bottom() + d.y(), r.top() + kMinFrameSide));
        FSelection = r;
        update();
        return;
    }
    // Hovering over a ruler line highlights both.
    const bool over = lineHRect().contains(image) || lineVRect().contains(image);
    // Repaint only when the state flips, not on every mouse move.
    if (over != FRulerHighlighted) {
        FRulerHighlighted = over;
        update();
    }
    const int hit = frameHit(at);
    // Opposite corners share a cursor: 2 and 10 are top left and bottom right, 4 and 8 top right
    // and bottom left. Codes 3 and 9 are the top and bottom middles, 5 and 7 the left and right
    // ones.
    setCursor(over || hit == 1 ? Qt::SizeAllCursor
              : hit == 2 || hit == 10 ? Qt::SizeFDiagCursor
              : hit == 4 || hit == 8  ? Qt::SizeBDiagCursor
              : hit == 3 || hit == 9  ? Qt::SizeVerCursor
              : hit == 5 || hit == 7  ? Qt::SizeHorCursor
                                      : Qt::ArrowCursor);
}

// The release of any button ends whichever drag is running; the frame drag is kept here, the pan
// and ruler drags in the dialog.
void TCatalogItemImage::mouseReleaseEvent(QMouseEvent*) {
    FFrameDrag = 0;
    FOwner.endDrags();
}

void TCatalogItemImage::leaveEvent(QEvent*) {
    // During a ruler drag the highlight stays even when the mouse leaves the work area.
    if (FRulerHighlighted && !FOwner.isRulerDragging()) {
        FRulerHighlighted = false;
        update();
    }
}

// ---- The dialog -------------------------------------------------------------------------------------

TfrmCatalogItem::TfrmCatalogItem(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCatalogItem"));
    setWindowTitle(QStringLiteral("Catalog Item"));
    setModal(true);
    resize(976, 728);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(7);
    int row = 0;
    // Adds one label and field pair and advances the shared row counter. Rows that span both
    // columns are added by hand below and must advance it themselves.
    auto addRow = [&](QLabel* label, QWidget* field) {
        form->addWidget(label, row, 0);
        form->addWidget(field, row, 1);
        ++row;
    };
    edName = new QLineEdit;
    edName->setObjectName(QStringLiteral("edName"));
    addRow(lblCatalogItemName = formLabel("lblCatalogItemName", "Item Name:"), edName);
    edURL = new QLineEdit;
    edURL->setObjectName(QStringLiteral("edURL"));
    addRow(lblCatalogItemURL = formLabel("lblCatalogItemURL", "URL:"), edURL);
    // The text key differs from the object name here, so it is given explicitly.
    lblCatalogItemURL->setProperty(kTextKeyProperty, QStringLiteral("lblCatalogURL"));
    cmbCatalogItemCategory = new QComboBox;
    cmbCatalogItemCategory->setObjectName(QStringLiteral("cmbCatalogItemCategory"));
    cmbCatalogItemCategory->addItem(QStringLiteral("Leather"));
    // One key per combo box item, in item order; a new item needs its key at the same position.
    cmbCatalogItemCategory->setProperty(kItemKeysProperty, QStringList{QStringLiteral("catalogCategoryLeather")});
    cmbCatalogItemCategory->setCurrentIndex(0);
    addRow(lblCatalogItemCategory = formLabel("lblCatalogItemCategory", "Category:"), cmbCatalogItemCategory);
    {
        auto* price = new QWidget;
        auto* h = new QHBoxLayout(price);
        h->setContentsMargins(0, 0, 0, 0);
        nbCatalogItemUnitPrice = numberBox("nbCatalogItemUnitPrice", 0.0, 100000000000.0, 1.0, 2, 0.0);
        edCatalogItemUnit = new QLineEdit;
        edCatalogItemUnit->setObjectName(QStringLiteral("edCatalogItemUnit"));
        edCatalogItemUnit->setToolTip(QStringLiteral("Unit"));
        edCatalogItemUnit->setProperty(kToolTipKeyProperty, QStringLiteral("hintPriceUnit"));
        edCatalogItemUnit->setPlaceholderText(QStringLiteral("Unit"));
        edCatalogItemUnit->setProperty(kPlaceholderKeyProperty, QStringLiteral("hintPriceUnit"));
        h->addWidget(nbCatalogItemUnitPrice, 3);
        h->addWidget(edCatalogItemUnit, 2);
        addRow(lblCatalogItemUnitPrice = formLabel("lblCatalogItemUnitPrice", "Unit Price:"), price);
    }
    memoMemo = new QPlainTextEdit;
    memoMemo->setObjectName(QStringLiteral("memoMemo"));
    memoMemo->setMinimumHeight(90);
    lblCatalogItemMemo = formLabel("lblCatalogItemMemo", "Memo:");
    lblCatalogItemMemo->setProperty(kTextKeyProperty, QStringLiteral("lblCatalogMemo"));
    // Replaces the vertical centring from formLabel, so the label stands beside the first line of
    // the tall memo.
    lblCatalogItemMemo->setAlignment(Qt::AlignRight | Qt::AlignTop);
    addRow(lblCatalogItemMemo, memoMemo);

    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    form->addWidget(rule, row++, 0, 1, 2);

    btnCatalogItemImportImage = button("btnCatalogItemImportImage", "Import...");
    addRow(lblImage = formLabel("lblImage", "Image:"), btnCatalogItemImportImage);
    // The view can only be shrunk, never enlarged. The lower limit also keeps the scale above
    // zero, which visibleImageRect divides by.
    nbCatalogItemScale = numberBox("nbCatalogItemScale", 0.1, 1.0, 0.1, 1, 1.0);
    addRow(lblCI_Scale = formLabel("lblCI_Scale", "Scale:"), nbCatalogItemScale);
    nbCatalogItemDPI = numberBox("nbCatalogItemDPI", 0.0, 10000.0, 1.0, 1, 300.0);
    addRow(lblCI_DPI = formLabel("lblCI_DPI", "Image DPI:"), nbCatalogItemDPI);
    nbCatalogItemImageRotation = numberBox("nbCatalogItemImageRotation", -180.0, 180.0, 0.1, 1, 0.0);
    addRow(lblCI_Rotation = formLabel("lblCI_Rotation", "Image Rotation:"), nbCatalogItemImageRotation);
    nbCatalogItemRulerLen = numberBox("nbCatalogItemRulerLen", 0.1, 1000.0, 0.1, 1, 10.0);
    addRow(lblCI_RulerLength = formLabel("lblCI_RulerLength", "Ruler Length (mm):"), nbCatalogItemRulerLen);
    lblCI_AreaSelection = formLabel("lblCI_AreaSelection", "Area Selection:");
    lblCI_AreaSelection->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->addWidget(lblCI_AreaSelection, row++, 0, 1, 2);
    {
        auto* area = new QGridLayout;
        area->setSpacing(4);
        btnCatalogItemMax = button("btnCatalogItemMax", "Max");
        btnCatalogItemSquare = button("btnCatalogItemSquare", "Square");
        btnBringToView = button("btnBringToView", "Bring To View");
        btnCatalogItemReset = button("btnCatalogItemReset", "Reset");
        area->addWidget(btnCatalogItemMax, 0, 0);
        area->addWidget(btnCatalogItemSquare, 0, 1);
        area->addWidget(btnBringToView, 1, 0);
        area->addWidget(btnCatalogItemReset, 1, 1);
        form->addLayout(area, row++, 0, 1, 2);
    }
    form->setColumnStretch(1, 1);

    Button1 = button("Button1", "OK");
    Button1->setDefault(true);
    Button2 = button("Button2", "Cancel");
    Button1->setProperty(kTextKeyProperty, QStringLiteral("commonOK"));
    Button2->setProperty(kTextKeyProperty, QStringLiteral("btnCancel"));
    auto* okCancel = new QHBoxLayout;
    okCancel->addStretch(1);
    okCancel->addWidget(Button1);
    okCancel->addWidget(Button2);

    auto* left = new QWidget;
    left->setObjectName(QStringLiteral("pnlCatalogItemFields"));
    // With the fields at a fixed width, resizing the dialog gives all the extra room to the
    // picture.
    left->setFixedWidth(330);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addLayout(form);
    leftLayout->addStretch(1);
    leftLayout->addLayout(okCancel);

    ScrollBox1 = new QScrollArea;
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // The work area sets its own size in updateSize; a resizable scroll area would try to manage
    // that size itself.
    ScrollBox1->setWidgetResizable(false);
    // Top left alignment keeps a picture smaller than the box at the viewport's origin.
    // visibleImageRect relies on this when it turns scroll positions straight into image
    // coordinates.
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ScrollBox1->setBackgroundRole(QPalette::Dark);
    imgCatalogItem = new TCatalogItemImage(*this);
    ScrollBox1->setWidget(imgCatalogItem);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(12);
    root->addWidget(left);
    root->addWidget(ScrollBox1, 1);

    // The message and the file question are replaceable functions, so the dialog's logic can run
    // without opening these windows. An empty one is tolerated: no message is shown, or no file is
    // chosen.
    ShowMessage = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };
    AskImageFileName = [this] {
        return rememberFileDialogChoice(QFileDialog::getOpenFileName(
            this, QString(), fileDialogPath(), QStringLiteral("Image files (*.png *.jpg *.jpeg)")));
    };

    // The handlers are connected only after the fields have their starting values, so none of them
    // runs while the dialog is half built.
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(btnCatalogItemImportImage, &QPushButton::clicked, this, [this] { btnCatalogItemImportImageClick(); });
    connect(nbCatalogItemImageRotation, &QDoubleSpinBox::valueChanged, this,
            [this] { nbCatalogItemImageRotationChange(); });
    connect(nbCatalogItemScale, &QDoubleSpinBox::valueChanged, this, [this] { nbCatalogItemScaleChange(); });
    connect(nbCatalogItemDPI, &QDoubleSpinBox::valueChanged, this, [this] { nbCatalogItemDPIChange(); });
    // The ruler length shares the DPI handler because the arm on screen depends on both values.
    connect(nbCatalogItemRulerLen, &QDoubleSpinBox::valueChanged, this, [this] { nbCatalogItemDPIChange(); });
    connect(btnCatalogItemMax, &QPushButton::clicked, this, [this] { btnCatalogItemMaxClick(); });
    connect(btnCatalogItemSquare, &QPushButton::clicked, this, [this] { btnCatalogItemSquareClick(); });
    connect(btnBringToView, &QPushButton::clicked, this, [this] { btnBringToViewClick(); });
    connect(btnCatalogItemReset, &QPushButton::clicked, this, [this] { btnCatalogItemResetClick(); });
    // The starting values were set before the connections, so the ruler arm has to be computed
    // once by hand.
    nbCatalogItemDPIChange();
}

TfrmCatalogItem::~TfrmCatalogItem() = default;

void TfrmCatalogItem::showMessage(const QString& aText) {
    if (ShowMessage) ShowMessage(aText);
}

// Takes a photo, or null or a null image for none. The photo is copied, so the caller may free it
// afterwards. FOrgBitmap keeps the unturned picture that later rotations start from; without a
// photo it stays null and rotation does nothing.
void TfrmCatalogItem::setImage(const QImage* aPhoto, double aDPI) {
    // While this is set, putting the rotation back to 0 does not reach the picture through the
    // rotation handler.
    FImageUpdating = true;
    FOrgBitmap = QImage();
    nbCatalogItemImageRotation->setValue(0.0);
    if (aPhoto && !aPhoto->isNull()) {
        imgCatalogItem->FPicture = aPhoto->convertToFormat(QImage::Format_ARGB32);
        FOrgBitmap = imgCatalogItem->FPicture;
        // A photo to frame shows the frame.
        FSelectionShown = true;
    } else {
        // The grey area keeps the size of the picture shown before.
        imgCatalogItem->FPicture.fill(kEmptyImage);
    }
    imgCatalogItem->updateSize();
    nbCatalogItemDPI->setValue(aDPI);
    // Setting the DPI field signals only when its value changes, so the arm is recomputed
    // explicitly for the case where it stays the same.
    nbCatalogItemDPIChange();
    // Lets the new picture paint at once. The flag is still set, so a rotation change handled
    // among these events is ignored.
    QCoreApplication::processEvents();
    FImageUpdating = false;
}

const QImage& TfrmCatalogItem::currentPicture() const { return imgCatalogItem->FPicture; }
QRectF TfrmCatalogItem::selectionRect() const { return imgCatalogItem->FSelection; }
// Takes the rectangle in image units as given: it is neither cut to the picture nor held to the
// minimum side.
void TfrmCatalogItem::setSelectionRect(const QRectF& aRect) {
    imgCatalogItem->FSelection = aRect;
    imgCatalogItem->update();
}
// A hidden frame is not only unpainted: frameHit reports a miss for it, so a press there pans the
// view.
void TfrmCatalogItem::setSelectionVisible(bool aVisible) {
    FSelectionShown = aVisible;
    imgCatalogItem->update();
}
bool TfrmCatalogItem::selectionVisible() const { return FSelectionShown; }
QRectF TfrmCatalogItem::lineHRect() const { return imgCatalogItem->lineHRect(); }
QRectF TfrmCatalogItem::lineVRect() const { return imgCatalogItem->lineVRect(); }
double TfrmCatalogItem::rulerArmLength() const { return imgCatalogItem->FRulerArm; }
// The size of the picture as shown, after any rotation, not that of the loaded photo.
QSize TfrmCatalogItem::imageSize() const { return imgCatalogItem->FPicture.size(); }

// Scroll positions and viewport size are screen pixels, so both are divided by the scale. At scale
// 0.5, scrolled by 100 in a viewport 600 wide, the rectangle starts at 200 and is 1200 wide. It
// reaches beyond a picture that does not fill the viewport.
QRectF TfrmCatalogItem::visibleImageRect() const {
    const double s = imgCatalogItem->FViewScale;
    const QPointF topLeft(ScrollBox1->horizontalScrollBar()->value() / s, ScrollBox1->verticalScrollBar()->value() / s);
    const QSizeF size(ScrollBox1->viewport()->width() / s, ScrollBox1->viewport()->height() / s);
    return QRectF(topLeft, size);
}

// Falls back to the English text when no translator is set or it returns nothing for the key.
QString TfrmCatalogItem::text(const char* aKey, const char* aEnglish) const {
    const QString t = Translate ? Translate(aKey) : QString();
    return t.isEmpty() ? QString::fromUtf8(aEnglish) : t;
}

// Shows only the first problem and leaves the dialog open. A name of nothing but spaces counts as
// empty.
void TfrmCatalogItem::Button1Click() {
    if (edName->text().trimmed().isEmpty()) {
        showMessage(text("catalogItemNeedsName", "Please input the name."));
        return;
    }
    if (!hasPhoto()) {
        showMessage(text("catalogItemNeedsImage", "Leather image is not loaded yet."));
        return;
    }
    // Must be set before the dialog ends, since reject and closeEvent block as long as it is 0.
    FPressedButton = 1;
    accept();
}

void TfrmCatalogItem::Button2Click() {
    FPressedButton = 2;
    // Calls the base class directly; the button has already been recorded.
    QDialog::reject();
}

// Escape arrives here too, and is ignored while no button has been pressed.
void TfrmCatalogItem::reject() {
    // Only the two buttons end the dialog.
    if (FPressedButton != 0) QDialog::reject();
}

// The window's own close button comes this way rather than through a dialog button, so it is
// ignored as well.
void TfrmCatalogItem::closeEvent(QCloseEvent* event) {
    if (FPressedButton == 0)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TfrmCatalogItem::btnCatalogItemImportImageClick() {
    const QString fileName = AskImageFileName ? AskImageFileName() : QString();
    // An empty name means the question was cancelled; the present picture stays.
    if (fileName.isEmpty()) return;
    const QImage photo = catalogimage::loadPictureFile(fileName);
    if (photo.isNull()) {
        showMessage(formatText(text("pictureNotRead", "The picture could not be read: %s"), {fileName}));
        return;
    }
    // The DPI field's present value is passed back in, so an import keeps what the user entered.
    setImage(&photo, nbCatalogItemDPI->value());
}

void TfrmCatalogItem::nbCatalogItemImageRotationChange() {
    if (FImageUpdating || FOrgBitmap.isNull()) return;
    // Always from the photo as loaded, so turns do not add up.
    QTransform turn;
    turn.rotate(nbCatalogItemImageRotation->value());
    // The turned picture grows to the box around it: a 400 x 300 photo turned by 45 degrees
    // becomes about 495 x 495, with transparent corners. The widget must therefore be resized
    // afterwards.
    imgCatalogItem->FPicture =
        FOrgBitmap.transformed(turn, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
    imgCatalogItem->updateSize();
}

void TfrmCatalogItem::nbCatalogItemScaleChange() {
    imgCatalogItem->FViewScale = std::clamp(nbCatalogItemScale->value(), 0.1, 1.0);
    imgCatalogItem->updateSize();
}

void TfrmCatalogItem::nbCatalogItemDPIChange() {
    // Millimetres to inches to image pixels: 10 mm at 300 DPI is 10 / 25.4 * 300, about 118
    // pixels. A DPI of 0 gives an arm of no length.
    imgCatalogItem->FRulerArm = nbCatalogItemRulerLen->value() / 25.4 * nbCatalogItemDPI->value();
    imgCatalogItem->update();
}

void TfrmCatalogItem::btnCatalogItemMaxClick() {
    // The whole picture, whatever the frame's proportions were.
    const QSize size = imageSize();
    setSelectionRect(QRectF(0, 0, size.width(), size.height()));
}

// The shorter side wins and the top left corner stays: 400 x 250 becomes 250 x 250.
void TfrmCatalogItem::btnCatalogItemSquareClick() {
    QRectF r = selectionRect();
    const double side = std::min(r.width(), r.height());
    r.setSize(QSizeF(side, side));
    setSelectionRect(r);
}

void TfrmCatalogItem::btnCatalogItemResetClick() {
    const QSize size = imageSize();
    QRectF r = selectionRect();
    // At most 400 on a side, less on a smaller picture: 300 x 800 gives a frame of 300 x 400.
    r.setSize(QSizeF(std::min(size.width(), 400), std::min(size.height(), 400)));
    setSelectionRect(r);
    // Reset therefore also moves the frame into the visible part and centres the ruler on it.
    btnBringToViewClick();
}

// Puts the frame's top left corner at that of the visible part, keeping its size, and then the
// ruler on the frame's centre. The view itself does not scroll.
void TfrmCatalogItem::btnBringToViewClick() {
    QRectF r = selectionRect();
    r.moveTopLeft(visibleImageRect().topLeft());
    setSelectionRect(r);
    imgCatalogItem->FRulerCentre = r.center();
    imgCatalogItem->update();
}

QPointF TfrmCatalogItem::toScrollContentPoint(QPointF aImageWidgetPoint) const {
    // The work area is the scroll box's content: its own coordinates are the content's.
    return imgCatalogItem->mapTo(ScrollBox1->viewport(), aImageWidgetPoint) +
           QPointF(ScrollBox1->horizontalScrollBar()->value(), ScrollBox1->verticalScrollBar()->value());
}

void TfrmCatalogItem::beginPan(QPointF aContentPoint) {
    FIsMouseDown = true;
    // The scroll position is kept in floating point during the pan, so the rounding to whole
    // scroll bar steps does not add up.
    FPanVp = QPointF(ScrollBox1->horizontalScrollBar()->value(), ScrollBox1->verticalScrollBar()->value());
    FPanLastContentPt = aContentPoint;
}

void TfrmCatalogItem::panTo(QPointF aContentPoint) {
    if (!FIsMouseDown) return;
    // The view moves against the drag at 0.8 of the change in content point: a change of 10 takes
    // 8 off the scroll position.
    FPanVp -= 0.8 * (aContentPoint - FPanLastContentPt);
    ScrollBox1->horizontalScrollBar()->setValue(int(std::lround(FPanVp.x())));
    ScrollBox1->verticalScrollBar()->setValue(int(std::lround(FPanVp.y())));
    FPanLastContentPt = aContentPoint;
}

void TfrmCatalogItem::beginRulerDrag(QPointF aImagePoint) {
    FIsRulerDragging = true;
    FRulerMouseDownPos = aImagePoint;
    FRulerOrigin = imgCatalogItem->FRulerCentre;
}

void TfrmCatalogItem::dragRulerTo(QPointF aImagePoint) {
    if (!FIsRulerDragging) return;
    // Measured from the press, so the ruler keeps its distance from the mouse instead of jumping
    // to centre on it.
    imgCatalogItem->FRulerCentre = FRulerOrigin + (aImagePoint - FRulerMouseDownPos);
    imgCatalogItem->update();
}

void TfrmCatalogItem::endDrags() {
    FIsMouseDown = false;
    FIsRulerDragging = false;
}
