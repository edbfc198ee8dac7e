// PDF pages as backdrops through the main window, offscreen with HOME in a
// temporary folder: small PDF files are written in the test (QPdfWriter, and
// a hand-made password-protected one), the page picker's modal run and the
// password prompt answer from the test.
//
// With KORVEL_SCREENSHOT_DIR set, the picker and the canvas with two PDF
// pages are written there as pdf_picker.png and pdf_backdrops.png.
#include "mainwindow/fKV_CAD_Main.h"

#include "common/TestSupport.h"
#include "io/PdfTestFiles.h"
#include "io/fPDFViewer.h"
#include "io/uBackdropTool.h"
#include "widgets/fPaintBox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

constexpr QSizeF kA4(595, 842);
constexpr QSizeF kSmall(144, 72);  // 2 × 1 inch: 600 × 300 pixels, 50.8 × 25.4 mm

struct PdfWindow {
    TemporaryHome home;
    QTemporaryDir files;
    TfrmKorv w;
    QStringList errors;
    QString nextFile;
    // What the picker showed when it ran, and what the test then does there.
    int pickerRuns = 0;
    QList<bool> checkedInAdvance;
    bool importEnabled = false;
    std::function<int(TfrmPDFViewer&)> pick = [](TfrmPDFViewer&) { return int(QDialog::Accepted); };
    int passwordAsked = 0;
    std::optional<QString> password;

    PdfWindow() {
        w.canvas.FScale = {2.0f, 2.0f};
        w.canvas.FOffset = {-100.0f, -60.0f};  // the canvas's top-left shows (50, 30) mm
        w.canvas.FShowGrid = false;
        w.FBackdropDialogs.AskOpenFileName = [this] { return std::exchange(nextFile, QString()); };
        w.FBackdropDialogs.ShowError = [this](const QString& text) { errors << text; };
        w.FBackdropDialogs.ExecPDFViewer = [this](TfrmPDFViewer& viewer) {
            ++pickerRuns;
            checkedInAdvance.clear();
            for (int i = 0; i < viewer.pageCount(); ++i) checkedInAdvance << viewer.isPageChecked(i);
            importEnabled = viewer.btnLS_Import->isEnabled();
            return pick(viewer);
        };
        w.FBackdropDialogs.AskPassword = [this](const QString&, const QString&) {
            ++passwordAsked;
            return password;
        };
        w.FProjectDialogs.ShowError = [this](const QString& text) { errors << text; };
        w.FProjectDialogs.AskSaveChanges = [](const QString&) { return TSaveAnswer::No; };
    }
    QString text(const char* key) const { return w.interfaceSettings.text(QString::fromLatin1(key)); }
    QString pdf(const QString& name, const std::vector<QSizeF>& pages) {
        const QString path = files.filePath(name);
        EXPECT_TRUE(pdftest::writePdf(path, pages));
        return path;
    }
    int add(const QString& path) {
        const size_t before = w.project.FBackdrops.size();
        nextFile = path;
        w.action("actAddBackdrop")->trigger();
        return int(w.project.FBackdrops.size() - before);
    }
};

// Ticks exactly the given pages (0-based) and imports.
std::function<int(TfrmPDFViewer&)> picking(std::initializer_list<int> pages) {
    const QList<int> wanted(pages);
    return [wanted](TfrmPDFViewer& viewer) {
        for (int i = 0; i < viewer.pageCount(); ++i) viewer.setPageChecked(i, wanted.contains(i));
        return viewer.btnLS_Import->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
}

} // namespace

TEST(BackdropPdfWindow, ATwoPageFileOpensWithBothPagesTickedAndBecomesTwoBackdrops) {
    PdfWindow t;
    const int depth = t.w.editing.FUndoHistory.undoDepth();
    ASSERT_EQ(t.add(t.pdf("plan.pdf", {kA4, kSmall})), 2);
    EXPECT_EQ(t.pickerRuns, 1);
    EXPECT_EQ(t.checkedInAdvance, QList<bool>({true, true}));
    EXPECT_TRUE(t.importEnabled);
    EXPECT_EQ(t.w.editing.FUndoHistory.undoDepth(), depth + 1) << "one document step for the command";
    EXPECT_TRUE(t.w.ui.btnDeleteBackdrop->isEnabled());

    // An A4 page at 300 dpi: 2479 × 3508 pixels, about 209.89 × 297.01 mm, at (0, 0)
    // (PDF pages start at x = 0 whatever the view shows).
    const TBackdrop& a4 = *t.w.project.FBackdrops[0];
    EXPECT_EQ(a4.FBitmap.size(), QSize(2479, 3508));
    EXPECT_NEAR(a4.FWidth, 209.89f, 0.01f);
    EXPECT_NEAR(a4.FHeight, 297.01f, 0.01f);
    EXPECT_EQ(a4.FDpi, 300.0f);
    EXPECT_EQ(a4.FLeftTop, TPointF(0.0f, 0.0f));
    EXPECT_EQ(a4.FAngle, 0.0f);
    EXPECT_EQ(a4.FRotationCenter, TPointF(a4.FWidth / 2, a4.FHeight / 2));
    EXPECT_EQ(a4.FFullPath, "plan.1");
    EXPECT_EQ(a4.getUndoBufferCount(), 1);
    // The page's top-left quarter is black, the rest white (rendered on white).
    EXPECT_EQ(a4.FBitmap.pixelColor(100, 100), QColor(Qt::black));
    EXPECT_EQ(a4.FBitmap.pixelColor(2300, 3300), QColor(Qt::white));

    const TBackdrop& small = *t.w.project.FBackdrops[1];
    EXPECT_EQ(small.FBitmap.size(), QSize(600, 300));
    EXPECT_NEAR(small.FWidth, 50.8f, 1e-4f);
    EXPECT_NEAR(small.FHeight, 25.4f, 1e-4f);
    EXPECT_NEAR(small.FLeftTop.X, a4.FWidth + 10.0f, 1e-4f);
    EXPECT_EQ(small.FLeftTop.Y, 0.0f);
    EXPECT_EQ(small.FFullPath, "plan.2");

    EXPECT_EQ(t.w.ui.cmbBackdrop->count(), 2);
    EXPECT_EQ(t.w.ui.cmbBackdrop->itemText(0), "plan.1");
    EXPECT_EQ(t.w.ui.cmbBackdrop->itemText(1), "plan.2");
    EXPECT_EQ(t.w.ui.cmbBackdrop->currentIndex(), 1) << "the last page added is chosen";
    EXPECT_TRUE(t.errors.isEmpty()) << t.errors.join('\n').toStdString();
}

TEST(BackdropPdfWindow, AThreePageFileOpensWithNothingTickedAndThePickedPagesKeepTheirNumbers) {
    PdfWindow t;
    const QString file = t.pdf("plan.pdf", {kSmall, kA4, kSmall});
    // Nothing ticked: Import is off and nothing comes in.
    t.pick = [](TfrmPDFViewer&) { return int(QDialog::Rejected); };
    const int depth = t.w.editing.FUndoHistory.undoDepth();
    EXPECT_EQ(t.add(file), 0);
    EXPECT_EQ(t.checkedInAdvance, QList<bool>({false, false, false}));
    EXPECT_FALSE(t.importEnabled);
    EXPECT_EQ(t.w.editing.FUndoHistory.undoDepth(), depth) << "a cancelled picker changes nothing";
    EXPECT_FALSE(t.w.ui.btnDeleteBackdrop->isEnabled());

    t.pick = picking({0, 2});
    ASSERT_EQ(t.add(file), 2);
    const TBackdrop& p1 = *t.w.project.FBackdrops[0];
    const TBackdrop& p3 = *t.w.project.FBackdrops[1];
    EXPECT_EQ(p1.FFullPath, "plan.1");
    EXPECT_EQ(p3.FFullPath, "plan.3");
    EXPECT_EQ(p1.FLeftTop, TPointF(0.0f, 0.0f));
    EXPECT_NEAR(p3.FLeftTop.X, p1.FWidth + 10.0f, 1e-4f);
    EXPECT_EQ(p3.FLeftTop.Y, 0.0f);
    EXPECT_TRUE(t.errors.isEmpty()) << t.errors.join('\n').toStdString();
}

TEST(BackdropPdfWindow, ASinglePageKeepsTheDotOfItsNameAndPagesFollowAPicture) {
    PdfWindow t;
    // A picture first: it lands at the canvas's top-left corner, the page right of it.
    QImage img(300, 150, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString png = t.files.filePath("scan.png");
    ASSERT_TRUE(img.save(png, "PNG"));
    ASSERT_EQ(t.add(png), 1);
    EXPECT_EQ(t.w.project.FBackdrops[0]->FLeftTop, TPointF(50.0f, 30.0f));
    ASSERT_EQ(t.add(t.pdf("sheet.pdf", {kSmall})), 1);
    EXPECT_EQ(t.checkedInAdvance, QList<bool>({true}));
    const TBackdrop& page = *t.w.project.FBackdrops[1];
    EXPECT_EQ(page.FFullPath, "sheet.");
    EXPECT_EQ(t.w.ui.cmbBackdrop->currentText(), "sheet.");
    EXPECT_NEAR(page.FLeftTop.X, 50.0f + 25.4f + 10.0f, 1e-4f);
    EXPECT_EQ(page.FLeftTop.Y, 0.0f);
}

TEST(BackdropPdfWindow, AProtectedFileAsksOnceForItsPassword) {
    PdfWindow t;
    const QString file = t.files.filePath("locked.pdf");
    ASSERT_TRUE(pdftest::writeProtectedPdf(file, "leather"));

    // Cancelled: nothing, no message.
    t.password.reset();
    EXPECT_EQ(t.add(file), 0);
    EXPECT_EQ(t.passwordAsked, 1);
    EXPECT_EQ(t.pickerRuns, 0);
    EXPECT_TRUE(t.errors.isEmpty());

    // Wrong: asked once, then the message.
    t.password = QStringLiteral("suede");
    EXPECT_EQ(t.add(file), 0);
    EXPECT_EQ(t.passwordAsked, 2);
    ASSERT_EQ(t.errors.size(), 1);
    EXPECT_EQ(t.errors[0], t.text("PDFWrongPassword") + file);
    EXPECT_EQ(t.pickerRuns, 0);

    // Right: the page (200 × 100 points) comes in.
    t.errors.clear();
    t.password = QStringLiteral("leather");
    ASSERT_EQ(t.add(file), 1);
    EXPECT_EQ(t.passwordAsked, 3);
    EXPECT_EQ(t.pickerRuns, 1);
    EXPECT_EQ(t.w.project.FBackdrops[0]->FBitmap.size(), QSize(833, 417));
    EXPECT_EQ(t.w.project.FBackdrops[0]->FFullPath, "locked.");
    EXPECT_TRUE(t.errors.isEmpty()) << t.errors.join('\n').toStdString();
}

TEST(BackdropPdfWindow, WhatIsNoPdfIsRefusedWithAMessage) {
    PdfWindow t;
    const QString fake = t.files.filePath("notes.pdf");
    {
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\nthis is not really one\n");
    }
    const QString missing = t.files.filePath("gone.PDF");
    struct Case {
        QString path;
        const char* key;
    } cases[] = {{fake, "NotAPDFFile"}, {missing, "FileNotFound"}};
    for (const Case& c : cases) {
        t.errors.clear();
        EXPECT_EQ(t.add(c.path), 0) << c.path.toStdString();
        ASSERT_EQ(t.errors.size(), 1) << c.path.toStdString();
        EXPECT_EQ(t.errors[0], t.text(c.key) + c.path);
    }
    EXPECT_EQ(t.pickerRuns, 0);
    EXPECT_TRUE(t.w.project.FBackdrops.empty());
}

TEST(BackdropPdfWindow, AProjectRecordNamingAPdfRunsThePickerAndKeepsItsPlacement) {
    PdfWindow t;
    const QString file = t.pdf("plan.pdf", {kSmall, kSmall});
    // A record without the embedded picture, as an older file or a hand-made one has it.
    const QString project = t.files.filePath("bag.kvc");
    {
        QFile f(project);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(R"({"meta":{"app":"Korvel"},"layers":[],"shapes":[],"backdrops":[
            {"fullpath":"%1","topleft":[100.0,40.0],"angle":"15.0","dpi":"300.0","w":"50.8","h":"25.4"}]})")
                    .arg(QString(file).replace(QLatin1Char('\\'), QStringLiteral("\\\\")))
                    .toUtf8());
    }
    ASSERT_TRUE(t.w.loadProject(project)) << t.errors.join('\n').toStdString();
    EXPECT_EQ(t.pickerRuns, 1);
    ASSERT_EQ(t.w.project.FBackdrops.size(), 2u);
    EXPECT_EQ(t.w.project.FBackdrops[0]->FLeftTop, TPointF(0.0f, 0.0f));
    // The record's placement goes to the last page.
    const TBackdrop& last = *t.w.project.FBackdrops[1];
    EXPECT_EQ(last.FLeftTop, TPointF(100.0f, 40.0f));
    EXPECT_EQ(last.FAngle, 15.0f);
    EXPECT_EQ(last.getUndoBufferCount(), 2);
    EXPECT_EQ(t.w.ui.cmbBackdrop->count(), 2);
    EXPECT_TRUE(t.w.ui.btnDeleteBackdrop->isEnabled());

    // Saved again, both pages travel embedded and come back without the picker.
    ASSERT_TRUE(t.w.saveProjectToFile());
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(t.w.loadProject(project));
    EXPECT_EQ(t.pickerRuns, 1);
    ASSERT_EQ(t.w.project.FBackdrops.size(), 2u);
    EXPECT_EQ(t.w.project.FBackdrops[1]->FLeftTop, TPointF(100.0f, 40.0f));
    EXPECT_EQ(t.w.project.FBackdrops[1]->FBitmap.size(), QSize(600, 300));
    EXPECT_EQ(t.w.ui.cmbBackdrop->itemText(1), "plan.2");
}

TEST(BackdropPdfWindow, ThePickerAndThePagesAsTheUserSeesThem) {
    PdfWindow t;
    t.w.resize(1280, 720);
    t.w.show();
    QApplication::processEvents();
    const QString file = t.pdf("plan.pdf", {kA4, kSmall});
    QImage picker;
    t.pick = [&picker](TfrmPDFViewer& viewer) {
        viewer.show();
        viewer.ListBox1->setCurrentRow(0);
        QApplication::processEvents();
        picker = viewer.grab().toImage();
        // The page view shows the whole page inside the scroll box.
        const QSize box = viewer.ScrollBox->viewport()->size();
        EXPECT_LE(viewer.FPdfView->width(), box.width());
        EXPECT_LE(viewer.FPdfView->height(), box.height());
        EXPECT_TRUE(viewer.FPdfView->width() == box.width() || viewer.FPdfView->height() == box.height());
        viewer.hide();
        return int(QDialog::Accepted);
    };
    ASSERT_EQ(t.add(file), 2);
    ASSERT_FALSE(picker.isNull());
    t.w.canvas.FScale = {1.5f, 1.5f};
    t.w.canvas.FOffset = {20.0f, 20.0f};
    t.w.project.FBackdrops[1]->FAngle = 20.0f;
    t.w.toolButton(TToolKind::Backdrop)->click();
    t.w.cmbBackdropChange();
    QApplication::processEvents();
    const QImage canvas = t.w.ui.pbox->grab().toImage();
    ASSERT_FALSE(canvas.isNull());
    // The A4 page's black quarter at its place: drawing (50, 70) mm is screen (95, 125).
    EXPECT_LT(canvas.pixelColor(95, 125).lightness(), 90);
    // Its white part, drawing (150, 250) mm, shows light at 80 % opacity.
    EXPECT_GT(canvas.pixelColor(245, 395).lightness(), 160);
    if (const QByteArray dir = qgetenv("KORVEL_SCREENSHOT_DIR"); !dir.isEmpty()) {
        picker.save(QDir(QString::fromLocal8Bit(dir)).filePath("pdf_picker.png"));
        canvas.save(QDir(QString::fromLocal8Bit(dir)).filePath("pdf_backdrops.png"));
    }
}
