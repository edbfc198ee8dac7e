// The PDF page picker: opens a PDF file chosen as a backdrop (asking for its
// password when it has one), lists its pages with check boxes, shows the
// current page and renders the picked ones for the backdrop route. QtPdf is
// the PDF library; sizes, names and the fit of the view are uPdfBackdrops'.
// The password goes to the library only: it is neither kept nor written anywhere.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QListWidget;
class QPdfDocument;
class QPushButton;
class QScrollArea;

// The page view: paints the document's current page fitted to its own size.
class TPdfPageView : public QWidget {
    Q_OBJECT
public:
    explicit TPdfPageView(QWidget* parent = nullptr);

    void setDocument(QPdfDocument* document);
    // 1-based page number; 0 shows nothing.
    void setPage(int page);
    int page() const { return FPage; }
    void setActive(bool active);
    bool isActive() const { return FActive; }
    // Quarter turns of the shown page (0 and 2 upright or upside down).
    int rotation() const { return FRotation; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPdfDocument* FDocument = nullptr;
    int FPage = 0;
    bool FActive = false;
    int FRotation = 0;
    // The last rendering, reused while page and size stay.
    QImage FCache;
    int FCachePage = 0;
};

// How opening a file ended.
enum class TPdfOpenStatus {
    Opened,         // pages listed
    NotAFile,       // missing, a folder or anything other than a regular file
    NotAPdf,        // the library could not read it as a PDF document
    WrongPassword,  // the password asked for was not right
    Cancelled,      // the password prompt was cancelled
};

class TfrmPDFViewer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPDFViewer(QWidget* parent = nullptr);
    ~TfrmPDFViewer() override;

    void FormCreate();
    // Closes a document still open, lists the file's pages and shows the
    // first; a password-protected file asks once for its password.
    TPdfOpenStatus setPDF(const QString& fileName);
    // The view shows the page of the list's current item.
    void ListBox1Change();
    // Import is enabled exactly while a page is ticked.
    void ListBox1ChangeCheck();
    // The page view fitted into the scroll box.
    void ScrollBoxResize();

    int pageCount() const;
    bool isPageChecked(int pageIndex) const;
    void setPageChecked(int pageIndex, bool checked);
    // The page (0-based) rendered on white at 300 dpi, or lower when the page
    // is too large for that (see pdfPageRenderDpi); dpi tells which. A null
    // image when the page cannot be rendered.
    QImage renderPage(int pageIndex, float& dpi);
    // Lets go of the document (and of its password).
    void closeDocument();

    // Asks for the password (caption, prompt); none when cancelled. Defaults
    // to a password input box; tests replace it.
    std::function<std::optional<QString>(const QString& aCaption, const QString& aPrompt)> AskPassword;

    QListWidget* ListBox1 = nullptr;
    TPdfPageView* FPdfView = nullptr;
    QPdfDocument* FPdf = nullptr;
    QScrollArea* ScrollBox = nullptr;
    QPushButton* btnLS_Import = nullptr;
    QPushButton* btnPDFViewer_cancel = nullptr;
    // Screen pixels per inch the page view is sized with.
    double PixelsPerInch = 96.0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
