/*
 * Opens a PDF, lists its pages with check boxes, previews the current page and renders pages on
 * request. setPDF closes the previous document, loads the new one, activates the view and fills
 * the list. Selecting a row sets the view's page and refits it, and the next paint renders that
 * page into a cache. Ticks are separate from the selection and only decide whether Import is
 * enabled. The view and renderPage share one QPdfDocument; the view counts pages from 1, while the
 * list rows and the library count from 0.
 */
#include "io/fPDFViewer.h"
#include "widgets/fFormParts.h"

#include "io/uPdfBackdrops.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The page on white: the library leaves what the page does not cover transparent.
QImage onWhite(QImage rendered) {
    if (rendered.isNull()) return rendered;
    // The painter lives only in this block, so it has finished with the image before the
    // conversion below.
    if (rendered.hasAlphaChannel()) {
        QPainter p(&rendered);
        // DestinationOver paints beneath what is already there, so half-transparent glyph edges
        // blend into white instead of being covered.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        p.fillRect(rendered.rect(), Qt::white);
    }
    // Comes after the fill, because dropping the alpha channel first would leave uncovered areas
    // black.
    rendered.convertTo(QImage::Format_RGB32);
    return rendered;
}

} // namespace

// ---- Page view ------------------------------------------------------------------------------

TPdfPageView::TPdfPageView(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background for this widget, so paintEvent has to fill its whole area
    // before it can return early.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void TPdfPageView::setDocument(QPdfDocument* document) {
    FDocument = document;
    // The cache is matched by page and size only, so a picture from another document has to be
    // dropped here.
    FCache = QImage();
    update();
}

void TPdfPageView::setPage(int page) {
    if (page == FPage) return;
    FPage = page;
    update();
}

void TPdfPageView::setActive(bool active) {
    FActive = active;
    // Without this, the next file's page 1 at the same size would be taken for the cached page of
    // the previous file.
    if (!active) FCache = QImage();
    update();
}

void TPdfPageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    if (!FActive || !FDocument || FPage < 1 || FPage > FDocument->pageCount() || width() < 1 || height() < 1)
        return;
    const qreal dpr = devicePixelRatioF();
    // The rendering is sized in device pixels: a view 401 wide at a ratio of 1.5 asks for 601.5,
    // rounded up to 602. Moving to a screen with another ratio therefore renders the page again.
    const QSize wanted(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (FCache.isNull() || FCachePage != FPage || FCache.size() != wanted) {
        FCache = onWhite(FDocument->render(FPage - 1, wanted));
        // Makes drawImage lay the picture out in widget units; size() still reports device pixels,
        // so the comparison above keeps working.
        FCache.setDevicePixelRatio(dpr);
        FCachePage = FPage;
    }
    p.drawImage(QPointF(0, 0), FCache);
}

// ---- Picker ---------------------------------------------------------------------------------

TfrmPDFViewer::TfrmPDFViewer(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPDFViewer"));
    setWindowTitle(QStringLiteral("PDF"));
    resize(760, 560);
    FPdf = new QPdfDocument(this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 10, 10, 10);
    root->setSpacing(8);
    auto* body = new QHBoxLayout;
    body->setSpacing(8);
    ListBox1 = named(new QListWidget, "ListBox1");
    ListBox1->setFixedWidth(150);
    body->addWidget(ListBox1);
    ScrollBox = named(new QScrollArea, "ScrollBox");
    // ScrollBoxResize sets the view's size, which a resizable scroll area would override.
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setAlignment(Qt::AlignCenter);
    FPdfView = named(new TPdfPageView, "FPdfView");
    FPdfView->setDocument(FPdf);
    ScrollBox->setWidget(FPdfView);
    body->addWidget(ScrollBox, 1);
    root->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnLS_Import = named(new QPushButton(QStringLiteral("Import")), "btnLS_Import");
    btnLS_Import->setDefault(true);
    btnPDFViewer_cancel = named(new QPushButton(QStringLiteral("Cancel")), "btnPDFViewer_cancel");
    buttons->addWidget(btnLS_Import);
    buttons->addWidget(btnPDFViewer_cancel);
    root->addLayout(buttons);

    // Import only ends the dialog; the document stays open, so the ticked pages can still be
    // rendered afterwards.
    connect(btnLS_Import, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnPDFViewer_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Change(); });
    connect(ListBox1, &QListWidget::itemChanged, this, [this] { ListBox1ChangeCheck(); });
    // The page is fitted to the viewport, whose resize events do not reach the dialog by
    // themselves.
    ScrollBox->viewport()->installEventFilter(this);

    AskPassword = [this](const QString& caption, const QString& prompt) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, caption, prompt, QLineEdit::Password, QString(), &ok);
        // Tells a cancelled prompt from an empty password, which is returned as an empty string.
        if (!ok) return std::nullopt;
        return text;
    };
    FormCreate();
}

TfrmPDFViewer::~TfrmPDFViewer() {
    // The child widgets are deleted later, by the base class, and must not call back into this
    // object by then.
    ScrollBox->viewport()->removeEventFilter(this);
    closeDocument();
}

void TfrmPDFViewer::FormCreate() { PixelsPerInch = 96.0; }

bool TfrmPDFViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ScrollBox->viewport() && event->type() == QEvent::Resize) ScrollBoxResize();
    return QDialog::eventFilter(watched, event);
}

// The view is deactivated first, so that it does not paint from a closed document. The password is
// cleared so that it is not tried on the next file.
void TfrmPDFViewer::closeDocument() {
    FPdfView->setActive(false);
    FPdfView->setEnabled(false);
    FPdf->close();
    FPdf->setPassword(QString());
}

TPdfOpenStatus TfrmPDFViewer::setPDF(const QString& fileName) {
    // 1.
    ListBox1->clear();
    closeDocument();
    // The list is filled below with its signals blocked, so ListBox1Change does not run; page 1 is
    // set here to match row 0.
    FPdfView->setPage(1);
    // A PDF comes from outside: only a regular file is handed to the library
    // (never a folder, a device or a pipe).
    const QFileInfo info(fileName);
    if (!info.exists() || !info.isFile()) return TPdfOpenStatus::NotAFile;
    // 2.
    QPdfDocument::Error error = FPdf->load(fileName);
    if (error == QPdfDocument::Error::IncorrectPassword) {
        // With no AskPassword set, a protected file ends as Cancelled.
        const std::optional<QString> password =
            AskPassword ? AskPassword(QStringLiteral("Enter Password"), QStringLiteral("Password: ")) : std::nullopt;
        if (!password) {
            closeDocument();
            return TPdfOpenStatus::Cancelled;
        }
        // The library takes the password at load time, so it is set before the second attempt. Any
        // error other than a wrong password falls through to the check below.
        FPdf->setPassword(*password);
        error = FPdf->load(fileName);
        if (error == QPdfDocument::Error::IncorrectPassword) {
            closeDocument();
            return TPdfOpenStatus::WrongPassword;
        }
    }
    if (error != QPdfDocument::Error::None || FPdf->status() != QPdfDocument::Status::Ready) {
        closeDocument();
        return TPdfOpenStatus::NotAPdf;
    }
    FPdfView->setActive(true);
    FPdfView->setEnabled(true);
    // 3.
    const int count = FPdf->pageCount();
    {
        // Creating and ticking items would otherwise run the handlers for each page; one
        // ListBox1ChangeCheck at the end replaces them.
        const QSignalBlocker quiet(ListBox1);
        for (int i = 1; i <= count; ++i) {
            auto* item = new QListWidgetItem(QStringLiteral("Page ") + QString::number(i), ListBox1);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // The preset depends on the page count alone, so the pages start either all ticked or
            // all unticked.
            item->setCheckState(pdfPagesCheckedInAdvance(count) ? Qt::Checked : Qt::Unchecked);
        }
        if (count > 0) ListBox1->setCurrentRow(0);
    }
    // 4.
    ScrollBoxResize();
    ScrollBox->horizontalScrollBar()->setValue(0);
    ScrollBox->verticalScrollBar()->setValue(0);
    ListBox1ChangeCheck();
    return TPdfOpenStatus::Opened;
}

void TfrmPDFViewer::ListBox1Change() {
    // The current row is -1 when the list has no current item, for instance once it has been
    // emptied.
    if (!FPdfView->isActive() || ListBox1->currentRow() < 0) return;
    FPdfView->setPage(ListBox1->currentRow() + 1);
    // Pages of one document may differ in size, so the view is fitted again for each.
    ScrollBoxResize();
}

void TfrmPDFViewer::ListBox1ChangeCheck() {
    bool any = false;
    for (int i = 0; i < ListBox1->count() && !any; ++i) any = ListBox1->item(i)->checkState() == Qt::Checked;
    btnLS_Import->setEnabled(any);
}

void TfrmPDFViewer::ScrollBoxResize() {
    if (!FPdfView->isActive() || FPdfView->page() < 1 || FPdfView->page() > FPdf->pageCount()) return;
    const QSizeF box = ScrollBox->viewport()->size();
    const QSizeF view = fitPdfPageView(FPdf->pagePointSize(FPdfView->page() - 1), FPdfView->rotation(), box,
                                       PixelsPerInch);
    // Rounding down keeps the view within the fitted size, and the minimum of 1 keeps a tiny
    // viewport from giving an empty view, which paintEvent would skip.
    FPdfView->resize(std::max(1, int(std::floor(view.width()))), std::max(1, int(std::floor(view.height()))));
}

int TfrmPDFViewer::pageCount() const { return ListBox1->count(); }

bool TfrmPDFViewer::isPageChecked(int pageIndex) const {
    // item() gives null for an index outside the list, which counts as not ticked.
    const QListWidgetItem* item = ListBox1->item(pageIndex);
    return item && item->checkState() == Qt::Checked;
}

void TfrmPDFViewer::setPageChecked(int pageIndex, bool checked) {
    // An index outside the list is ignored. A real change emits itemChanged, so the Import button
    // follows.
    if (QListWidgetItem* item = ListBox1->item(pageIndex)) item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Works from the page's own size, whatever the view shows. An A4 page of 595 by 842 points at 300
// dpi comes to about 2479 by 3508 pixels, at 72 points to the inch.
QImage TfrmPDFViewer::renderPage(int pageIndex, float& dpi) {
    dpi = 0.0f;
    if (pageIndex < 0 || pageIndex >= FPdf->pageCount()) return {};
    const QSizeF points = FPdf->pagePointSize(pageIndex);
    dpi = pdfPageRenderDpi(points);
    // Written as a negated comparison so that NaN is refused as well as zero and negative values.
    if (!(dpi > 0.0f)) return {};
    // If the library fails here, dpi keeps its value, so success has to be judged by the image and
    // not by dpi.
    return onWhite(FPdf->render(pageIndex, pdfPagePixelSize(points, dpi)));
}
