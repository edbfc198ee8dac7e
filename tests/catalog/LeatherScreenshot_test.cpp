// The leather panel with a filled pattern, the catalog dialogs, the leather
// editor and the parts repository window, grabbed as they would be shown.
// With KORVEL_SCREENSHOT_DIR set the pictures are written there for a person
// to look at (under xvfb with QT_QPA_PLATFORM=xcb to see the real platform):
//   HOME=$(mktemp -d) KORVEL_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=xcb
//     xvfb-run -a -s "-screen 0 1600x1000x24" build/tests/korvel_catalog_tests
//     --gtest_filter='LeatherScreenshot*'
#include "LeatherWindowFixture.h"

#include "catalog/fCatalogGroup.h"
#include "catalog/fCatalogItem.h"
#include "catalog/fCatalogShop.h"
#include "catalog/fPartsRepository.h"
#include "common/ProgramLook.h"
#include "widgets/fNumberBox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

using namespace leatherwindow;

namespace {

// Spins the event loop for the given time instead of sleeping, so timers, layout and repaints
// queued by the last step still run. Each processEvents call may take up to 20 ms, so the wait can
// run slightly past ms.
void settle(int ms = 300) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Gives the window about five seconds to appear and returns false after that, which callers turn
// into a failed test through ASSERT_TRUE. Events must be processed inside the loop, because the
// expose notice itself arrives as an event.
bool showAndWait(QWidget& w) {
    w.show();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        // windowHandle() is null until the widget has a native window, so it is tested before
        // isExposed() is asked.
        if (w.windowHandle() && w.windowHandle()->isExposed()) return true;
    }
    return false;
}

// Grabs the widget whether or not a directory is set, so an ordinary run still exercises the
// painting and fails on a null picture. The variable decides just whether the picture is written.
void saveIfAsked(QWidget& widget, const char* name) {
    QApplication::processEvents();
    const QImage image = widget.grab().toImage();
    EXPECT_FALSE(image.isNull());
    const QByteArray dir = qgetenv("KORVEL_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    // mkpath also succeeds when the directory exists. Its result is not looked at here; a
    // directory that could not be made shows up as a failed save on the next line.
    QDir().mkpath(QString::fromLocal8Bit(dir));
    EXPECT_TRUE(image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name))));
}

// A leather-like photo: a base colour with fine random grain and darker pores.
QImage grainPicture(int w, int h, QColor base, quint32 seed) {
    // The generator is seeded by the caller, so the same size, colour and seed give the same
    // picture on each run.
    QImage image(w, h, QImage::Format_ARGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // bounded(24) yields 0 to 23, so the grain shifts a pixel by -12 to 11, and the slow
            // wave adds at most 8 either way. One shift serves all three channels, which changes
            // brightness more than hue; the clamp keeps dark bases from going below 0, which
            // QColor would reject.
            const int d = int(random.bounded(24)) - 12 + int(8 * std::sin(x * 0.11) * std::cos(y * 0.07));
            image.setPixelColor(x, y, QColor(std::clamp(base.red() + d, 0, 255), std::clamp(base.green() + d, 0, 255),
                                             std::clamp(base.blue() + d, 0, 255)));
        }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(base.darker(135));
    // One pore per 180 pixels: a 300 x 300 picture gets 500, the 1200 x 900 photo 6000. Radii run
    // from 0.8 to just under 2 pixels.
    for (int i = 0; i < w * h / 180; ++i)
        p.drawEllipse(QPointF(random.bounded(w), random.bounded(h)), 0.8 + random.bounded(1.2),
                      0.8 + random.bounded(1.2));
    return image;
}

// A catalog with real-looking pictures: two brands of three leathers.
void writeShowCatalog(const QString& home) {
    // Builds two shops in memory and saves them below the given home directory. The panel test
    // calls this before it constructs the main window, so the catalog is already on disk by then.
    TKV_CatalogDict catalog;
    auto shop = catalogtest::shop("Tannery Nord", 3);
    shop->FURL = QStringLiteral("https://tannery.example");
    shop->FMemo = QStringLiteral("Vegetable-tanned leathers from the north.");
    TKV_CatalogGroup& brand = *shop->FItems[0];
    brand.FName = QStringLiteral("Buttero");
    brand.FURL = QStringLiteral("https://tannery.example/buttero");
    const QColor colours[3] = {QColor(140, 82, 40), QColor(40, 30, 26), QColor(120, 28, 30)};
    const char* names[3] = {"Buttero Cognac", "Buttero Black", "Buttero Bordeaux"};
    for (int i = 0; i < 3; ++i) {
        // The brand and leather references point into the shop, so all editing is done before the
        // shop is moved into the catalog.
        TKV_Catalog& l = *brand.FItems[size_t(i)];
        l.FName = QString::fromUtf8(names[i]);
        // Each leather has its own seed, 7 to 9, so the grain differs as well as the colour. At
        // 150 dpi its 300 pixels are 2 inches, so the picture repeats every 50.8 mm.
        l.setPicture(grainPicture(300, 300, colours[i], quint32(7 + i)));
        l.FImageDPI = 150.0f;
        l.FUnitPrice = 28.5f;
        l.FUnitStr = QStringLiteral("EUR/dm2");
    }
    shop->FIsModified = true;
    catalog.addShop(std::move(shop));
    auto other = catalogtest::shop("Cuoio Sud", 1);
    other->FIsModified = true;
    catalog.addShop(std::move(other));
    catalog.saveShops(QDir(home).filePath(QStringLiteral("korvel/catalogs/v2")), QStringLiteral("3.7.9"));
}

// Fills an outline and a separate pocket through the panel's own click handlers, then grabs the
// window with the simulator on and off. The temporary home is declared before the window and so
// outlives it.
TEST(LeatherScreenshot, PanelWithAFilledPattern) {
    TemporaryHome home;
    ProgramLook look;
    writeShowCatalog(home.path());
    TfrmKorv w;
    TRecordedDialogs r;
    recordDialogs(w, r);
    w.resize(1400, 900);
    ASSERT_TRUE(showAndWait(w));
    // A card holder outline of lines and arcs; the leather goes in at a click.
    addLine(w, {10, 0}, {110, 0});
    // The sides stop 10 mm short of the two top corners, where the arcs below close the gaps; the
    // bottom corners are square and need none.
    addLine(w, {120, 10}, {120, 80});
    addLine(w, {120, 80}, {0, 80});
    addLine(w, {0, 80}, {0, 10});
    for (auto [centre, start, end] : {std::tuple{TPointF(10, 10), TPointF(0, 10), TPointF(10, 0)},
                                      std::tuple{TPointF(110, 10), TPointF(110, 0), TPointF(120, 10)}}) {
        auto arc = std::make_unique<TKV_Path>(0, w.newShapeStyle.FCurrentColor, w.newShapeStyle.FCurrentThickness,
                                              w.newShapeStyle.FCurrentDash, w.project.PathList->getNextID());
        // Each arc starts and ends exactly on the ends of two lines, for example from (0, 10) to
        // (10, 0) around (10, 10). A gap here would leave the outline open and the leather without
        // a loop to fill.
        arc->drawArcPath(centre, {10, 10}, start, end, 90.0f);
        arc->SetSelected(true);
        w.project.PathList->add(std::move(arc), 0);
    }
    TKV_Path* pocket = addClosedPath(w, {140, 10}, 60, false);
    w.ui.sbLeatherSimulator->click();
    w.listItemLeatherClick(w.ui.lbLeatherItems->item(1));
    EXPECT_TRUE(r.Errors.isEmpty());
    // Four lines, two arcs and the pocket make seven shapes; the eighth is the path made from the
    // outline.
    EXPECT_EQ(w.project.PathList->count(), 8);  // the outline's filled path joined the drawing
    // The selection moves to the pocket alone, so the second leather goes there and leaves the
    // outline's filling as it is.
    w.actDeselectAllExecute();
    pocket->SetSelected(true);
    w.listItemLeatherClick(w.ui.lbLeatherItems->item(3));
    w.ui.lbLeatherItems->setCurrentRow(1);
    w.actResetViewExecute();
    settle();
    saveIfAsked(w, "leather_panel.png");
    w.ui.chkSimulatorOn->setChecked(false);
    settle(100);
    saveIfAsked(w, "leather_fill_off.png");
    w.hide();
}

// Shows the three dialogs one after another with show(), not as modal dialogs, so control comes
// back to the test for each grab. The brand dialog is grabbed with its fields as constructed.
TEST(LeatherScreenshot, CatalogDialogs) {
    ProgramLook look;
    TfrmCatalogShop shop;
    shop.setFields(QStringLiteral("Tannery Nord"), QStringLiteral("https://tannery.example"),
                   QStringLiteral("Vegetable-tanned leathers.\nShips within the EU."));
    ASSERT_TRUE(showAndWait(shop));
    saveIfAsked(shop, "catalog_shop.png");
    shop.hide();
    TfrmCatalogGroup brand;
    ASSERT_TRUE(showAndWait(brand));
    saveIfAsked(brand, "catalog_group.png");
    brand.hide();

    TfrmCatalogItem item;
    item.edName->setText(QStringLiteral("Buttero Cognac"));
    item.edURL->setText(QStringLiteral("https://tannery.example/buttero-cognac"));
    item.nbCatalogItemUnitPrice->setValue(28.5);
    item.edCatalogItemUnit->setText(QStringLiteral("EUR/dm2"));
    item.memoMemo->setPlainText(QStringLiteral("1.2 mm, full grain."));
    QImage photo = grainPicture(1200, 900, QColor(140, 82, 40), 3);
    {
        // A ruler photographed beside the leather.
        QPainter p(&photo);
        // The painter lives in its own block so that it has finished with the photo before the
        // editor is handed a pointer to it.
        p.fillRect(QRect(60, 780, 900, 60), QColor(235, 235, 225));
        p.setPen(QPen(Qt::black, 2));
        // 300 dpi is 300 / 25.4 = 11.81 pixels per mm, so the ticks agree with the resolution
        // given to setImage below. Tens are 35 pixels long, fives 25 and the rest 15.
        for (int mm = 0; mm <= 75; ++mm)
            p.drawLine(QPointF(80 + mm * 11.81, 780), QPointF(80 + mm * 11.81, mm % 10 == 0 ? 815 : (mm % 5 == 0 ? 805 : 795)));
    }
    item.setImage(&photo, 300.0);
    // In photo pixels: 500 x 400 at 300 dpi frames about 42.3 x 33.9 mm of leather.
    item.setSelectionRect(QRectF(100, 100, 500, 400));
    item.nbCatalogItemScale->setValue(0.7);
    ASSERT_TRUE(showAndWait(item));
    // The centre is written straight into the field, which schedules no repaint, hence the
    // explicit update() and the short wait before the grab.
    item.imgCatalogItem->FRulerCentre = QPointF(200, 700);
    item.imgCatalogItem->update();
    settle(100);
    saveIfAsked(item, "catalog_item.png");
    item.Button2Click();
}

// Opens the repository from the main window, places one part on the canvas, then grabs the
// repository again after its move command.
TEST(LeatherScreenshot, RepositoryWindow) {
    TemporaryHome home;
    ProgramLook look;
    TfrmKorv w;
    w.resize(1400, 900);
    ASSERT_TRUE(showAndWait(w));
    w.btnOpenRepositoryClick();
    TfrmRepository& repo = *w.ui.frmRepository;
    repo.tvRepository->expandAll();
    // Walks the tree in display order and stops at the first item that stands for a part;
    // partOfItem gives null for the others, which are passed over.
    for (QTreeWidgetItemIterator it(repo.tvRepository); *it; ++it)
        if (repo.partOfItem(*it)) {
            repo.tvRepository->setCurrentItem(*it);
            break;
        }
    settle(100);
    saveIfAsked(repo, "repository.png");
    repo.sbAddToCanvas->click();
    w.actResetViewExecute();
    settle();
    saveIfAsked(w, "repository_placed.png");
    // The part picked earlier is still selected, so the selection is cleared first and the move
    // command sees the top-level entry alone.
    repo.tvRepository->clearSelection();
    repo.tvRepository->topLevelItem(0)->setSelected(true);
    repo.sbRT_MoveClick();
    settle(100);
    saveIfAsked(repo, "repository_move.png");
    w.hide();
}

} // namespace
