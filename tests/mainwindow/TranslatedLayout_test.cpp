// Every panel of the main window and every dialog it opens, in each of the 15
// languages on screens of 1600 x 1000, 1280 x 720 and 1024 x 600, in the
// program's own look and pinned fonts: the window and each dialog are fitted
// to the screen as the program fits them and lie on it whole; no control is
// cut off by a panel around it or by the visible part of a scrolled page
// (right edges against the viewport); no label, check box, button, group-box
// title or tab shows a text wider (or taller) than its widget; every caption
// the English window shows comes from the text table, and no caption stays
// English where the language has its own text for the key. With
// KORVEL_SCREENSHOT_DIR set the window and dialogs are written there as
// pictures, for a person to look at:
//   HOME=$(mktemp -d) KORVEL_SCREENSHOT_DIR=/tmp/shots
//     build/tests/korvel_mainwindow_tests --gtest_filter='*TranslatedLayout*/de'
#include "mainwindow/fKV_CAD_Main.h"
#include "mainwindow/uScreenFit.h"

#include "common/ProgramLook.h"
#include "common/TestSupport.h"
#include "common/WindowShapes.h"
#include "common/TranslatedLayoutCheck.h"

#include <gtest/gtest.h>

#include "catalog/UKV_Catalog.h"
#include "model/UKorvel.h"
#include "stitching/fThreadPicker.h"

#include <QAction>
#include <QLabel>
#include <QFrame>
#include <QMenuBar>
#include <QStatusBar>
#include <QScrollArea>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrinter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using layoutcheck::TCaption;
using layoutcheck::TLayoutProblem;


// Lets timers and pending events run for `ms` milliseconds.
void runFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Every dialog window that shows while it lives is looked at once (each page
// of its tab widgets) by `inspect` when it is one of the program's own forms,
// and then closed, so that a command that opens it returns.
class TDialogCatcher : public QObject {
public:
    explicit TDialogCatcher(std::function<void(QDialog&)> inspect) : FInspect(std::move(inspect)) {
        qApp->installEventFilter(this);
    }
    ~TDialogCatcher() override { qApp->removeEventFilter(this); }
    QStringList FCaught;  // class names, in order

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* d = qobject_cast<QDialog*>(watched);
        if (event->type() == QEvent::Show && d && d->isWindow()) {
            QPointer<QDialog> dialog(d);
            QTimer::singleShot(0, this, [this, dialog] {
                if (!dialog || !dialog->isVisible()) return;
                const QString name = QString::fromLatin1(dialog->metaObject()->className());
                FCaught << name;
                if (name.startsWith(u'T')) FInspect(*dialog);
                // done(), not reject(): some forms end only through their own buttons.
                if (dialog) dialog->done(QDialog::Rejected);
            });
        }
        return false;
    }

private:
    std::function<void(QDialog&)> FInspect;
};

// A one-page PDF for the page picker.
QString writeOnePagePdf(const QString& folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("page.pdf"));
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A6));
    QPainter p(&pdf);
    p.drawRect(100, 100, 400, 400);
    return path;
}

struct TDialogOpening {
    const char* Name;
    std::function<void(TfrmKorv&, const QString& home)> Open;
};

// A leather shop, and a brand in it, chosen in the leather panel.
void chooseLeatherShopAndBrand(TfrmKorv& w) {
    if (!w.selectedLeatherShop()) {
        auto shop = std::make_unique<TKV_CatalogShop>();
        shop->FName = QStringLiteral("Shop");
        w.catalogs.FCatalogDict->addShop(std::move(shop));
        w.rebuildLeatherShopList(0);
    }
    if (!w.selectedLeatherBrand()) {
        auto brand = std::make_unique<TKV_CatalogGroup>();
        brand->FName = QStringLiteral("Brand");
        w.selectedLeatherShop()->FItems.push_back(std::move(brand));
        w.rebuildLeatherBrandList(0);
    }
}

// Each of the main window's dialogs through the command that opens it (the
// thread picker directly: its command needs stitches). The watch-band
// generator wants an empty drawing, so it comes first; the others find the
// rectangle of addSelectedRectangle selected.
const std::vector<TDialogOpening>& dialogOpenings() {
    auto act = [](const char* name) {
        return [name](TfrmKorv& w, const QString&) { w.action(QString::fromLatin1(name))->trigger(); };
    };
    static const std::vector<TDialogOpening> openings = {
        {"watch band", act("actWatchBand")},
        {"options", act("actOpenOptions")},
        {"palette", [](TfrmKorv& w, const QString&) { w.btnEditPaletteClick(); }},
        {"move or copy", act("actMoveOrCopyWithSetDistance")},
        {"shape size", act("actEditShapeSize")},
        {"pricking irons", [](TfrmKorv& w, const QString&) { w.actChangeStitchingHoleShapeExecute(); }},
        {"repository", [](TfrmKorv& w, const QString&) { w.btnOpenRepositoryClick(); }},
        {"leather shop", [](TfrmKorv& w, const QString&) { w.sbLeather_addShopClick(); }},
        {"leather brand",
         [](TfrmKorv& w, const QString&) {
             chooseLeatherShopAndBrand(w);
             w.sbLeather_addBrandClick();
         }},
        {"leather",
         [](TfrmKorv& w, const QString&) {
             chooseLeatherShopAndBrand(w);
             w.sbLeather_addLeatherClick();
         }},
        {"release notes", act("actShowReleaseNote")},
        {"licence", act("actShowLicenseAgreement")},
        {"donation", act("actShowDonation")},
        {"about", act("actShowAbout")},
        {"font list", act("actEditFontList")},
        {"letter stamps", act("actLetterStampSimulator")},
        {"jigsaw", act("actJigSaw")},
        {"box joint", act("actBoxJoint")},
        {"dice cup", act("actMakeDiceCup")},
        {"dye simulator", act("actDyeSimulator")},
        {"STL export", act("actExportAsSTL")},
        {"thread picker",
         [](TfrmKorv& w, const QString&) {
             TThreadPickerForm picker(&w, w.interfaceSettings.FMultiLang.get(), w.interfaceSettings.FLangID, false);
             picker.exec();
         }},
        {"SVG export", act("actExportAsSVG")},
        {"DXF export", act("actExportAsDXF")},
        {"stretch compensation", [](TfrmKorv& w, const QString&) { w.askStretchCompensation(100.0f); }},
        {"PDF pages", [](TfrmKorv& w, const QString& home) { w.makeBackdropsFromPdf(writeOnePagePdf(home), 0.0f); }},
        {"print preview",
         [](TfrmKorv& w, const QString& home) {
             w.FPrintDialogs.ExecPrintDialog = [home](QPrinter& printer) {
                 printer.setOutputFormat(QPrinter::PdfFormat);
                 printer.setOutputFileName(QDir(home).filePath(QStringLiteral("print.pdf")));
                 return true;
             };
             w.FPrintDialogs.ExecPageSetup = [](QPrinter&) { return true; };
             w.action(QStringLiteral("actPrint"))->trigger();
             runFor(400);  // the preview follows on a timer
         }},
    };
    return openings;
}

} // namespace

// The screens every layout is checked on, the largest first: a dialog is
// fitted from its own size down, as a smaller screen would see it first.
const QRect kScreens[] = {QRect(0, 0, 1600, 1000), QRect(0, 0, 1280, 720), QRect(0, 0, 1024, 600)};

QString screenName(const QRect& screen) { return QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()); }

// Whether a window and the frame a window manager adds fit the screen (the
// test platform places windows its own way; the fitting rule's placement is
// tested on its own).
// A dialog is fitted while it shows, with the frame the platform gives it;
// the main window before it shows, with the rule's allowance for a frame.
bool onScreen(const QWidget& window, const QRect& screen, bool fittedWhileShown = true) {
    const QRect frame = window.frameGeometry();
    const QSize real(frame.width(), frame.height());
    const QSize framed =
        fittedWhileShown && real != window.size() ? real : window.size().grownBy(kFrameAllowance);
    return framed.width() <= screen.width() && framed.height() <= screen.height();
}

// The window in one language, fitted in turn to each screen as the program
// fits it at start, and what the looks found. One window serves all screens:
// making and translating it is the slow part.
class TranslatedLayout : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // The measures hold for the program's fonts only, which scripts/setup installs.
        const QStringList installed = QFontDatabase::families();
        for (const QString& family : QApplication::font().families())
            ASSERT_TRUE(installed.contains(family)) << family.toStdString() << " is not installed (scripts/setup)";
        w.applyLanguage(lang);
    }
    void TearDown() override {
        for (const TLayoutProblem& p : problems)
            ADD_FAILURE() << lang.toStdString() << ": " << p.Where.toStdString() << " \"" << p.Text.toStdString()
                          << "\" " << p.What.toStdString();
        layoutcheck::compareWithEnglish(lang, captions, *w.interfaceSettings.FMultiLang);
        // The drawn rectangle is no work to save.
        w.setModified(false);
        w.close();
    }

    // As the program starts on `screen`: the design size fitted to it.
    void openOn(const QRect& screen) {
        at = screenName(screen);
        // Fitted before its first showing, with the rule's allowance for a
        // frame; fitted again while shown, with the frame it has.
        const bool shown = w.isVisible();
        fitWindowToScreen(&w, QSize(1280, 720), screen);
        w.show();
        layoutcheck::settle();
        if (!onScreen(w, screen, shown))
            problems.append({at + QStringLiteral(" window"), QString(),
                             QStringLiteral("larger than the screen (%1 x %2)").arg(w.width()).arg(w.height())});
    }

    // The texts of `scope` as they show, `grabbed` written as a picture when asked.
    void look(QWidget* scope, const QString& panel, QWidget* grabbed) {
        layoutcheck::settle();
        problems += layoutcheck::fitProblems(scope, at + u' ' + panel);
        captions += layoutcheck::shownCaptions(scope, panel);
        const QString shots = qEnvironmentVariable("KORVEL_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            grabbed->grab().save(QDir(shots).filePath(QStringLiteral("%1_%2_%3.png").arg(panel, lang, at)));
        }
    }

    // A part of the window that must lie inside it whole.
    void expectInside(const QWidget* part) {
        const QRect r(part->mapTo(&w, QPoint(0, 0)), part->size());
        if (!part->isVisible())
            problems.append({at + u' ' + part->objectName(), QString(), QStringLiteral("not shown")});
        else if (!w.rect().contains(r))
            problems.append({at + u' ' + part->objectName(), QString(),
                             QStringLiteral("outside the window at %1,%2 %3 x %4")
                                 .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())});
    }

    const QString lang = QString::fromLatin1(GetParam());
    QString at;  // the screen being looked at, for the messages
    ProgramLook programLook;
    TemporaryHome home;
    TfrmKorv w;
    QList<TLayoutProblem> problems;
    QList<TCaption> captions;
};

TEST_P(TranslatedLayout, EveryPanelFitsItsTexts) {
    for (const QRect& screen : kScreens) {
        openOn(screen);
        // The menu bar, tool column, side bar, command column with its last
        // button and status line lie inside the window whole.
        const QWidget* const parts[] = {w.menuBar(), w.ui.pnlLeft->parentWidget(), w.ui.pnlRight2, w.ui.pnlRight,
                                        w.ui.StatusBar1};
        for (const QWidget* part : parts) expectInside(part);
        for (const QToolButton* b : w.ui.pnlRightButtons->findChildren<QToolButton*>()) expectInside(b);
        // The palette shows whole in the side bar, never scrolled half out of sight.
        const QWidget* viewport = w.ui.pnlPallet->parentWidget();
        while (viewport && viewport->objectName() != u"qt_scrollarea_viewport") viewport = viewport->parentWidget();
        ASSERT_TRUE(viewport);
        EXPECT_TRUE(viewport->rect().contains(
            QRect(w.ui.pnlPallet->mapTo(viewport, QPoint(0, 0)), w.ui.pnlPallet->size())))
            << lang.toStdString() << " at " << at.toStdString() << ": the palette is not wholly in sight";

        // The whole window with the Home page, then each other page of the top
        // bar and of the tool pages, and the tangent panel over the canvas.
        look(&w, QStringLiteral("window"), &w);
        for (int page = 1; page < w.ui.tabConTop->count(); ++page) {
            w.ui.tabConTop->setCurrentIndex(page);
            look(w.ui.pnlTopBar, w.ui.tabConTop->currentWidget()->objectName(), &w);
        }
        w.ui.tabConTop->setCurrentIndex(0);
        // The pages at the right, as the tools that show them do.
        for (QToolButton* tool : {w.findChild<QToolButton*>(QStringLiteral("sbStitch")), w.ui.sbMandala,
                                  w.ui.sbLeatherSimulator}) {
            tool->click();
            ASSERT_TRUE(w.ui.tabRight->isVisible()) << tool->objectName().toStdString();
            look(w.ui.tabRight, w.ui.tabRight->currentWidget()->objectName(), &w);
        }
        w.ui.sbSelect->click();
        w.ui.LayoutTangent->setVisible(true);
        look(w.ui.LayoutTangent, QStringLiteral("LayoutTangent"), &w);
        w.ui.LayoutTangent->setVisible(false);
    }
}

TEST_P(TranslatedLayout, EveryDialogFitsItsTexts) {
    openOn(kScreens[0]);
    TDialogCatcher catcher([&](QDialog& d) {
        const QString name = d.objectName().isEmpty() ? QString::fromLatin1(d.metaObject()->className())
                                                       : d.objectName();
        captions.append({name + QStringLiteral("[title]"), d.windowTitle()});
        // The program fits every dialog to the screen as it opens (the test
        // platform's screen is another size): on each screen the dialog must
        // lie on it whole and show its texts whole at that size.
        const QSize wanted = d.size();
        for (const QRect& screen : kScreens) {
            at = screenName(screen);
            fitWindowToScreen(&d, wanted, screen);
            layoutcheck::settle();
            if (!onScreen(d, screen))
                problems.append({at + u' ' + name, d.windowTitle(),
                                 QStringLiteral("larger than the screen (%1 x %2)").arg(d.width()).arg(d.height())});
            look(&d, name, &d);
            for (QTabWidget* tabs : d.findChildren<QTabWidget*>()) {
                for (int page = 1; page < tabs->count(); ++page) {
                    tabs->setCurrentIndex(page);
                    look(&d, name + u'_' + tabs->widget(page)->objectName(), &d);
                }
                tabs->setCurrentIndex(0);
            }
        }
    });
    for (const TDialogOpening& o : dialogOpenings()) {
        const qsizetype before = catcher.FCaught.size();
        if (std::string_view(o.Name) != "watch band" && w.project.PathList->isEmpty()) addSelectedRectangle(w);
        w.action(QStringLiteral("actSelectAll"))->trigger();
        o.Open(w, home.path());
        runFor(50);
        bool ownForm = false;
        for (qsizetype i = before; i < catcher.FCaught.size(); ++i) ownForm |= catcher.FCaught[i].startsWith(u'T');
        EXPECT_TRUE(ownForm) << lang.toStdString() << ": " << o.Name << " opened no dialog of ours ("
                             << catcher.FCaught.mid(before).join(u' ').toStdString() << ")";
    }
}

// Switching the length unit gives the panels new captions ("in" for "mm"):
// they are fitted again, as after a language switch.
TEST(TranslatedLayoutUnits, PanelsStayFittedAfterTheUnitSwitch) {
    ProgramLook programLook;
    TemporaryHome home;
    TfrmKorv w;
    w.applyLanguage(QStringLiteral("de"));
    w.resize(1280, 720);
    w.show();
    for (const TUnitMode unit : {umIN, umMM}) {
        w.interfaceSettings.FOptions->applyUnitMode(unit);
        w.localizeForm(&w);
        layoutcheck::settle();
        QList<TLayoutProblem> problems = layoutcheck::fitProblems(&w, QStringLiteral("window"));
        for (int page = 1; page < w.ui.tabConTop->count(); ++page) {
            w.ui.tabConTop->setCurrentIndex(page);
            layoutcheck::settle();
            problems += layoutcheck::fitProblems(w.ui.tabConTop->currentWidget(),
                                                 w.ui.tabConTop->currentWidget()->objectName());
        }
        w.ui.tabConTop->setCurrentIndex(0);
        for (const TLayoutProblem& p : problems)
            ADD_FAILURE() << (unit == umIN ? "in: " : "mm: ") << p.Where.toStdString() << " \"" << p.Text.toStdString()
                          << "\" " << p.What.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, TranslatedLayout,
                         ::testing::Values("en", "ja", "am", "de", "es", "fr", "it", "no", "pl", "pb", "ro", "ru", "tr",
                                           "zh-cn", "uk"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });
