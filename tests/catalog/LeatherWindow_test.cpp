// The main window's leather panel, simulator commands and catalog exchange
// commands, on a test catalog, with the modal steps replaced.
#include "LeatherWindowFixture.h"

#include "catalog/fCatalogGroup.h"
#include "catalog/fCatalogItem.h"
#include "catalog/fCatalogShop.h"
#include "catalog/uCatalogExchange.h"
#include "catalog/uLeatherSimulator.h"
#include "widgets/fNumberBox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

using namespace leatherwindow;

namespace {

// Gives the entries in index order, so comparing the result with a list checks the count and the
// order as well as the texts.
QStringList comboTexts(const QComboBox* c) {
    QStringList texts;
    for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
    return texts;
}

// Reads the window's own list rather than the list widget. Entry 0 is the "-" entry, so the first
// leather of a brand is index 1 here and row 1 in the widget, but index 0 in the brand's FItems.
QStringList leatherNames(const TfrmKorv& w) {
    QStringList names;
    for (const TKV_Catalog* l : w.catalogs.FLeatherListItems) names << l->FName;
    return names;
}

// Starts each test with a fresh data folder, window and record. home is declared before w, so the
// folder outlives the window that uses it.
struct LeatherWindow : ::testing::Test {
    TemporaryHome home;
    std::unique_ptr<TfrmKorv> w;
    TRecordedDialogs r;

    // The order matters: the window loads the catalog while it is being built, so the files must
    // be written first. The dialog replacements are members of the window, so they can only be set
    // once it exists.
    void SetUp() override {
        writeTestCatalog(home.path());
        w = std::make_unique<TfrmKorv>();
        recordDialogs(*w, r);
    }
    // Calls the click handler directly with the item of that row and sends no mouse event. Tests
    // use it to lay a leather on the selected shapes, and setCurrentRow when only the panel's
    // selection should change.
    void clickLeather(int row) { w->listItemLeatherClick(w->ui.lbLeatherItems->item(row)); }
};

// ---- The panel ---------------------------------------------------------------------------------------

TEST_F(LeatherWindow, PanelListsShopsBrandsAndLeathersOfTheCatalog) {
    EXPECT_EQ(comboTexts(w->ui.cmbLeatherShop), QStringList({"Alpha", "Beta"}));
    EXPECT_EQ(w->ui.cmbLeatherShop->currentIndex(), 0);
    EXPECT_EQ(comboTexts(w->ui.cmbLeatherBrand), QStringList({"A1", "A2"}));
    // Two leathers give three entries, because the "-" entry always leads the list.
    EXPECT_EQ(leatherNames(*w), QStringList({"-", "Alpha L0", "Alpha L1"}));
    EXPECT_EQ(w->ui.lbLeatherItems->currentRow(), 0);
    // Item heights: 70 for "-", 96 for a leather.
    EXPECT_EQ(w->ui.lbLeatherItems->item(0)->sizeHint().height(), 70);
    EXPECT_EQ(w->ui.lbLeatherItems->item(1)->sizeHint().height(), 96);
    // A leather's details: addresses, price, memo falling back to the shop's.
    w->ui.lbLeatherItems->setCurrentRow(1);
    EXPECT_EQ(w->ui.lblShopURL->text(), "https://alpha.example");
    EXPECT_EQ(w->ui.lblShopURL->toolTip(), "Alpha memo");
    EXPECT_EQ(w->ui.lblBrandURL->text(), "https://alpha.example/a1");
    // Joined from the leather's unit price 12.5 and its unit text "dm2".
    EXPECT_EQ(w->ui.lblLeatherPrice->text(), "12.5 dm2");
    EXPECT_FALSE(w->ui.lblLeatherPrice->font().underline());  // the leather has no address
    EXPECT_TRUE(w->ui.lblShopURL->font().underline());
    EXPECT_EQ(w->ui.memoLeatherDescription->toPlainText(), "Alpha memo");
    // A click on an address opens it.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the opened address can be checked at once
    // without running an event loop.
    QApplication::sendEvent(w->ui.lblShopURL, &release);
    EXPECT_EQ(r.OpenedUrls, QStringList({"https://alpha.example"}));
    // The cascade: another brand, another shop.
    w->ui.cmbLeatherBrand->setCurrentIndex(1);
    // A2 is an empty brand, so only the "-" entry is left.
    EXPECT_EQ(leatherNames(*w), QStringList({"-"}));
    w->ui.cmbLeatherShop->setCurrentIndex(1);
    // The brand box stood at index 1, which Beta does not have. The new shop must bring its own
    // brand list and select a brand from it, or the leather check below would not find Beta's
    // leather.
    EXPECT_EQ(comboTexts(w->ui.cmbLeatherBrand), QStringList({"Beta brand"}));
    EXPECT_EQ(leatherNames(*w), QStringList({"-", "Beta L0"}));
}

TEST_F(LeatherWindow, PicturesMovedToTheCacheAtStartAndShownInTheItems) {
    const TKV_Catalog* first = w->catalogs.FLeatherListItems[1];
    EXPECT_TRUE(first->FImageCached);
    EXPECT_TRUE(QFile::exists(first->getCacheFileName()));
    // The picture label belongs to the widget set on the list item, not to the item itself, and is
    // found by its object name. Renaming that label would make this lookup return null.
    auto* image = w->ui.lbLeatherItems->itemWidget(w->ui.lbLeatherItems->item(1))->findChild<QLabel*>("imgLeatherItem");
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->pixmap().isNull());
    // The mask drops the alpha byte so that only the colour is compared. The test picture has a
    // single colour, so one pixel inside it is enough.
    EXPECT_EQ(image->pixmap().toImage().pixel(5, 5) & 0xFFFFFFu, qRgb(150, 90, 30) & 0xFFFFFFu);
}

TEST_F(LeatherWindow, ShopsAddedEditedAndDeletedThroughTheDialog) {
    // Runs in place of the modal dialog. The cast is unchecked, so this callback must only be
    // installed while the command under test opens a TCatalogNameDialog. The blanks around both
    // texts show that adding a shop trims them.
    r.OnExec = [](QDialog& d) {
        auto& dialog = static_cast<TCatalogNameDialog&>(d);
        dialog.edName->setText(QStringLiteral("  Gamma  "));
        dialog.edURL->setText(QStringLiteral(" https://gamma.example "));
        return int(QDialog::Accepted);
    };
    w->sbLeather_addShopClick();
    EXPECT_EQ(comboTexts(w->ui.cmbLeatherShop), QStringList({"Alpha", "Beta", "Gamma"}));
    // A new shop goes to the end of the list and becomes the selected one.
    EXPECT_EQ(w->ui.cmbLeatherShop->currentIndex(), 2);
    TKV_CatalogShop* gamma = w->selectedLeatherShop();
    EXPECT_EQ(gamma->FURL, "https://gamma.example");
    EXPECT_TRUE(gamma->FIsModified);
    EXPECT_TRUE(w->ui.cmbLeatherBrand->count() == 0);
    EXPECT_EQ(leatherNames(*w), QStringList({"-"}));
    // A leather needs a brand first.
    w->sbLeather_addLeatherClick();
    // The refusal must come before any editor opens: OnExec still holds the callback above, which
    // would cast that editor to the wrong dialog type.
    EXPECT_EQ(r.Errors, QStringList({"Please make a brand first."}));
    // Editing keeps the texts as typed: a cleared name stays empty.
    r.OnExec = [](QDialog& d) {
        // Only the name is cleared. The address and memo stay as the command filled them in.
        static_cast<TCatalogNameDialog&>(d).edName->clear();
        return int(QDialog::Accepted);
    };
    w->sbLeather_editShopClick();
    EXPECT_EQ(comboTexts(w->ui.cmbLeatherShop), QStringList({"Alpha", "Beta", ""}));
    EXPECT_EQ(w->ui.cmbLeatherShop->currentIndex(), 2);
    // Deleting the second of three selects the new second; the last, the one before.
    w->ui.cmbLeatherShop->setCurrentIndex(1);
    w->sbLeather_deleteShopClick();
    // Stops the test here if no question was asked, since the next line reads the first entry.
    ASSERT_EQ(r.Questions.size(), 1);
    // The question ends with the name of the shop on a line of its own, so the user sees which one
    // is about to go.
    EXPECT_TRUE(r.Questions[0].endsWith("\r\nBeta"));
    EXPECT_EQ(comboTexts(w->ui.cmbLeatherShop), QStringList({"Alpha", ""}));
    // With Beta gone from index 1, the shop with the empty name moves up to that index and is
    // selected.
    EXPECT_EQ(w->ui.cmbLeatherShop->currentIndex(), 1);
    w->sbLeather_deleteShopClick();
    EXPECT_EQ(comboTexts(w->ui.cmbLeatherShop), QStringList({"Alpha"}));
    // Index 1 was the last entry this time, so the selection steps back to 0.
    EXPECT_EQ(w->ui.cmbLeatherShop->currentIndex(), 0);
    // No: nothing changes.
    r.ConfirmAnswer = false;
    w->sbLeather_deleteShopClick();
    EXPECT_EQ(comboTexts(w->ui.cmbLeatherShop), QStringList({"Alpha"}));
}

TEST_F(LeatherWindow, DeletedShopDoesNotComeBackAfterARestart) {
    // The path is built before the deletion, because afterwards FShops[1] no longer is Beta.
    const QString betaFile = QDir(home.path()).filePath(QStringLiteral("korvel/catalogs/v2/") +
                                                        w->catalogs.FCatalogDict->FShops[1]->getFileName());
    ASSERT_TRUE(QFile::exists(betaFile));
    w->ui.cmbLeatherShop->setCurrentIndex(1);
    w->sbLeather_deleteShopClick();
    // The command removes the file itself. This is checked before the save below, so the save
    // cannot be what removed it.
    EXPECT_FALSE(QFile::exists(betaFile));
    w->saveLeatherCatalogAndRepository();
    // The first window is destroyed before the second one starts on the same folder, so the second
    // can only know what is on disk.
    w.reset();
    TfrmKorv again;
    EXPECT_EQ(comboTexts(again.ui.cmbLeatherShop), QStringList({"Alpha"}));
}

TEST_F(LeatherWindow, DeletingTheLastBrandLeavesOnlyTheNoLeatherEntry) {
    w->ui.cmbLeatherShop->setCurrentIndex(1);  // Beta: one brand
    // ConfirmAnswer is true by default, so the deletion goes ahead without further setup.
    w->sbLeather_deleteBrandClick();
    EXPECT_EQ(w->ui.cmbLeatherBrand->count(), 0);
    EXPECT_EQ(leatherNames(*w), QStringList({"-"}));
    EXPECT_TRUE(w->selectedLeatherShop()->FIsModified);
    // The test catalog has three leathers. Beta's single one goes with its brand, and Alpha's two
    // remain.
    EXPECT_EQ(w->catalogs.FCatalogDict->leatherCount(), 2);
}

TEST_F(LeatherWindow, LeatherAddedFromTheEditorsFramedArea) {
    QImage photo(600, 400, QImage::Format_ARGB32);
    photo.fill(qRgb(10, 200, 10));
    r.OnExec = [&photo](QDialog& d) {
        auto& editor = static_cast<TfrmCatalogItem&>(d);
        // A fresh dialog: no photo yet, so OK is refused.
        editor.edName->setText(QStringLiteral("Green"));
        editor.Button1Click();
        // A refused OK leaves the pressed button at 0, the value that means no button has closed
        // the dialog.
        EXPECT_EQ(editor.FPressedButton, 0);
        editor.setImage(&photo, 300.0);
        // The frame is given in pixels of the photo: 200 wide and 100 high, starting at (50, 60).
        // The stored picture is checked against that size below.
        editor.setSelectionRect(QRectF(50, 60, 200, 100));
        editor.nbCatalogItemUnitPrice->setValue(8.0);
        editor.edCatalogItemUnit->setText(QStringLiteral("ft2"));
        editor.Button1Click();
        // No modal loop runs here, so the callback itself has to turn the pressed button into the
        // result code that the command receives.
        return editor.FPressedButton == 1 ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    w->sbLeather_addLeatherClick();
    // Exactly one message: the first OK was refused for the missing photo, and the second one
    // passed.
    EXPECT_EQ(r.Messages, QStringList({"Leather image is not loaded yet."}));
    EXPECT_EQ(leatherNames(*w), QStringList({"-", "Alpha L0", "Alpha L1", "Green"}));
    TKV_Catalog* green = w->catalogs.FLeatherListItems.back();
    // The list entry and the dictionary must refer to the same object, since shapes hold only the
    // GUID and find their leather through it.
    EXPECT_EQ(w->catalogs.FCatalogDict->findCatalogItem(green->FGUID), green);
    ASSERT_NE(green->getCatalogImage(), nullptr);
    EXPECT_EQ(green->getCatalogImage()->size(), QSize(200, 100));
    // The new picture is still held by the leather and not yet marked as cached, unlike the
    // pictures loaded at start.
    EXPECT_FALSE(green->FImageCached);
    EXPECT_EQ(green->FUnitStr, "ft2");
    EXPECT_TRUE(w->selectedLeatherShop()->FIsModified);
}

TEST_F(LeatherWindow, EditingALeatherWithoutPictureStartsWithoutAPhoto) {
    // A photo left from an earlier use of the dialog must not become this leather's picture.
    QImage photo(300, 200, QImage::Format_ARGB32);
    photo.fill(Qt::red);
    // The window keeps one editor and uses it again for each leather, so whatever an earlier use
    // left in it has to be cleared when it opens.
    w->ui.frmCatalogItem->setImage(&photo, 300.0);
    w->ui.cmbLeatherShop->setCurrentIndex(1);
    w->ui.lbLeatherItems->setCurrentRow(1);
    // Set inside the callback, so the check after the command also fails if the editor never
    // opened.
    bool refused = false;
    r.OnExec = [&refused](QDialog& d) {
        auto& editor = static_cast<TfrmCatalogItem&>(d);
        // The name is already filled in, so a missing name cannot be the reason why OK is refused
        // below.
        EXPECT_EQ(editor.edName->text(), "Beta L0");
        EXPECT_FALSE(editor.hasPhoto());
        EXPECT_FALSE(editor.selectionVisible());
        editor.Button1Click();
        refused = editor.FPressedButton == 0;
        editor.Button2Click();
        return int(QDialog::Rejected);
    };
    w->sbLeather_editLeatherClick();
    EXPECT_TRUE(refused);
    EXPECT_EQ(w->catalogs.FLeatherListItems[1]->getCatalogImage(), nullptr);
}

TEST_F(LeatherWindow, PopupMovesLeathersWithinTheBrand) {
    w->ui.lbLeatherItems->setCurrentRow(1);
    // The menu items are enabled or disabled when the popup opens, so this has to run after each
    // change of row and before the checks.
    w->pmLeatherItemsPopup();
    // Row 1 is the first leather. It cannot move above the "-" entry, which is not part of the
    // brand.
    EXPECT_FALSE(w->ui.miLeather_MoveUp->isEnabled());
    EXPECT_TRUE(w->ui.miLeather_MoveDown->isEnabled());
    w->ui.lbLeatherItems->setCurrentRow(2);
    w->pmLeatherItemsPopup();
    EXPECT_TRUE(w->ui.miLeather_MoveUp->isEnabled());
    EXPECT_FALSE(w->ui.miLeather_MoveDown->isEnabled());
    w->miLeather_MoveUpClick();
    EXPECT_EQ(leatherNames(*w), QStringList({"-", "Alpha L1", "Alpha L0"}));
    // Row 1 of the list is index 0 of the brand, so the move has to change the brand's own order
    // and not just the display.
    EXPECT_EQ(w->selectedLeatherBrand()->FItems[0]->FName, "Alpha L1");
    // The selection follows the moved leather from row 2 to row 1, so repeated moves act on the
    // same one.
    EXPECT_EQ(w->ui.lbLeatherItems->currentRow(), 1);
    w->ui.lbLeatherItems->setCurrentRow(0);
    w->pmLeatherItemsPopup();
    EXPECT_FALSE(w->ui.miLeather_Edit->isEnabled());
    EXPECT_FALSE(w->ui.miLeather_Delete->isEnabled());
}

TEST_F(LeatherWindow, DeletingALeatherLeavesShapesWithItsGuid) {
    // The path is selected by default, which is what lets the following click lay the leather on
    // it.
    TKV_Path* path = addClosedPath(*w, {0, 0}, 10);
    clickLeather(1);
    // Kept as a copy, so the lookup after the deletion does not depend on the shape still holding
    // the GUID.
    const TGUID guid = path->FCatalogGUID;
    w->ui.lbLeatherItems->setCurrentRow(1);
    w->sbLeather_deleteLeatherClick();
    EXPECT_EQ(leatherNames(*w), QStringList({"-", "Alpha L1"}));
    EXPECT_EQ(w->catalogs.FCatalogDict->findCatalogItem(guid), nullptr);
    // The shape keeps a GUID that no longer leads to a leather. Code that looks up a shape's
    // leather must therefore expect a null result.
    EXPECT_EQ(path->FCatalogGUID, guid);
}

// ---- Laying leathers ------------------------------------------------------------------------------------

TEST_F(LeatherWindow, ChoosingALeatherSetsTheGuidOfTheClosedShapeWithOneUndoStep) {
    TKV_Path* path = addClosedPath(*w, {0, 0}, 10);
    // Taken after the path was added, so only the steps made by the leather commands are counted.
    const int undo = w->editing.FUndoHistory.undoDepth();
    clickLeather(1);
    EXPECT_EQ(path->FCatalogGUID, w->catalogs.FLeatherListItems[1]->FGUID);
    EXPECT_EQ(w->editing.FUndoHistory.undoDepth(), undo + 1);
    // The same leather again: nothing, no step.
    clickLeather(1);
    EXPECT_EQ(w->editing.FUndoHistory.undoDepth(), undo + 1);
    // "-" takes it off again.
    clickLeather(0);
    EXPECT_TRUE(path->FCatalogGUID.isEmpty());
    EXPECT_EQ(w->editing.FUndoHistory.undoDepth(), undo + 2);
    // Undo brings the leather back.
    w->actUndoExecute();
    // Fetched from the list again instead of through path, so the check does not rely on undo
    // keeping the same object.
    EXPECT_EQ(w->project.PathList->items(0)->FCatalogGUID, w->catalogs.FLeatherListItems[1]->FGUID);
}

TEST_F(LeatherWindow, ATriangleOfLinesBecomesAFilledPathAndOpenLinesAreRefused) {
    // The three selected lines share their end points, (0,0), (40,0) and (20,30), and so enclose
    // an area without any of them being closed by itself.
    addLine(*w, {0, 0}, {40, 0});
    addLine(*w, {40, 0}, {20, 30});
    addLine(*w, {20, 30}, {0, 0});
    const int undo = w->editing.FUndoHistory.undoDepth();
    clickLeather(2);
    // The three lines stay and the filled path is added as the fourth shape. The test must stop if
    // it is missing, because items(3) is read next.
    ASSERT_EQ(w->project.PathList->count(), 4);
    TKV_Path* region = w->project.PathList->items(3);
    EXPECT_EQ(region->FShapeType, ShapeTypes::Other);
    EXPECT_EQ(region->FCatalogGUID, w->catalogs.FLeatherListItems[2]->FGUID);
    // Making the path and giving it the leather is one step, so a single undo takes both back.
    EXPECT_EQ(w->editing.FUndoHistory.undoDepth(), undo + 1);
    EXPECT_TRUE(r.Errors.isEmpty());

    // Without this the triangle would still be selected, and the next click would find a closed
    // area again.
    w->actDeselectAllExecute();
    addLine(*w, {100, 0}, {110, 0});
    addLine(*w, {100, 20}, {110, 25});
    clickLeather(1);
    // The expected text is looked up by its key, so rewording the English translation does not
    // break the test.
    EXPECT_EQ(r.Errors, QStringList({w->interfaceSettings.FMultiLang->getTranslation("en", "ShapesNotClosed")}));
    // Only the two new lines were added to the four shapes, so the refused command left no path
    // behind, and the next check shows that it took no undo step either.
    EXPECT_EQ(w->project.PathList->count(), 6);
    EXPECT_EQ(w->editing.FUndoHistory.undoDepth(), undo + 1);
}

TEST_F(LeatherWindow, RotateAndScaleCommands) {
    TKV_Path* path = addClosedPath(*w, {0, 0}, 10);
    clickLeather(1);
    const int undo = w->editing.FUndoHistory.undoDepth();
    w->action("actLeatherSim_RotateImage")->trigger();
    EXPECT_EQ(path->FCatalogRotation, 90.0f);
    EXPECT_EQ(w->editing.FUndoHistory.undoDepth(), undo + 1);
    w->action("actSim_ZoomIn5pct")->trigger();
    w->action("actSim_ZoomIn5pct")->trigger();
    // Zoom steps add to the scale and do not multiply it: 1.00 + 0.05 + 0.05 = 1.10, where
    // multiplying would give 1.1025.
    EXPECT_NEAR(path->FCatalogScale.X, 1.10f, 1e-6);
    w->action("actSim_ZoomOut1pct")->trigger();
    // 1.10 - 0.01 = 1.09. Checking Y here and X above shows that both axes are changed.
    EXPECT_NEAR(path->FCatalogScale.Y, 1.09f, 1e-6);
    w->action("actSim_ResetZoom")->trigger();
    EXPECT_EQ(path->FCatalogScale, TPointF(1.0f, 1.0f));
    // One rotation, two steps in, one step out and one reset make five undo steps.
    EXPECT_EQ(w->editing.FUndoHistory.undoDepth(), undo + 5);
    // Nothing with a leather selected: the rotation takes no step.
    w->actDeselectAllExecute();
    w->action("actLeatherSim_RotateImage")->trigger();
    EXPECT_EQ(w->editing.FUndoHistory.undoDepth(), undo + 5);
}

TEST_F(LeatherWindow, ZoomingOutStopsAtTheSmallestPictureAndNeverMirrorsIt) {
    TKV_Path* path = addClosedPath(*w, {0, 0}, 10);
    clickLeather(1);
    const int undo = w->editing.FUndoHistory.undoDepth();
    // Twenty steps of 5 % would reach 0 and then go negative: the picture
    // vanished, then drew mirrored.
    std::vector<int> stepsTaken;
    // More rounds than the twenty that would bring the scale from 1 to 0, so the last ones are
    // sure to run against the bound.
    for (int i = 0; i < 25; ++i) {
        const int before = w->editing.FUndoHistory.undoDepth();
        w->action("actSim_ZoomOut5pct")->trigger();
        stepsTaken.push_back(w->editing.FUndoHistory.undoDepth() - before);
        EXPECT_GE(path->FCatalogScale.X, kMinLeatherPictureScale) << i;
        EXPECT_GE(path->FCatalogScale.Y, kMinLeatherPictureScale) << i;
    }
    EXPECT_FLOAT_EQ(path->FCatalogScale.X, kMinLeatherPictureScale);
    EXPECT_FLOAT_EQ(path->FCatalogScale.Y, kMinLeatherPictureScale);
    EXPECT_EQ(stepsTaken.front(), 1);
    // Starts at the 22nd round. Twenty full steps would already have used up the whole scale, so
    // by then the bound is reached even with some rounding.
    for (std::size_t i = 21; i < stepsTaken.size(); ++i) EXPECT_EQ(stepsTaken[i], 0) << "at the bound: no step";
    const int atBound = w->editing.FUndoHistory.undoDepth();
    // The small step must stop at the bound just like the large one.
    w->action("actSim_ZoomOut1pct")->trigger();
    EXPECT_EQ(w->editing.FUndoHistory.undoDepth(), atBound);
    w->action("actSim_ZoomIn1pct")->trigger();
    EXPECT_NEAR(path->FCatalogScale.X, kMinLeatherPictureScale + 0.01f, 1e-6);
    EXPECT_EQ(w->editing.FUndoHistory.undoDepth(), atBound + 1);
    // At least 18 rounds changed the scale. After 17 the scale is 1 - 17 * 0.05 = 0.15, so this
    // also requires the bound to lie below 0.15.
    EXPECT_GT(atBound, undo + 17);
}

TEST_F(LeatherWindow, SimulateWithLeatherPictureMakesPathsAndSwitchesToTheSimulator) {
    addLine(*w, {0, 0}, {40, 0});
    addLine(*w, {40, 0}, {20, 30});
    addLine(*w, {20, 30}, {0, 0});
    const int undo = w->editing.FUndoHistory.undoDepth();
    w->action("actSimulateWithLeatherPicture")->trigger();
    EXPECT_EQ(w->project.PathList->count(), 4);
    // No leather was chosen in this test, yet the new path is one that gets filled.
    EXPECT_TRUE(w->project.PathList->items(3)->fillPath());
    EXPECT_TRUE(w->ui.sbLeatherSimulator->isChecked());
    EXPECT_EQ(w->editing.FUndoHistory.undoDepth(), undo + 1);
}

TEST_F(LeatherWindow, SimulatorToolShowsThePanelAndOffersExport) {
    EXPECT_FALSE(w->action("actExportCatalog")->isEnabled());
    // A child widget of a hidden window does not count as visible, so the isVisible check below
    // needs the window shown.
    w->show();
    w->ui.sbLeatherSimulator->click();
    EXPECT_TRUE(w->ui.tabRight->isVisible());
    EXPECT_EQ(w->ui.tabRight->currentWidget(), w->ui.tabTop_Leather);
    EXPECT_TRUE(w->action("actExportCatalog")->isEnabled());
    // Hiding drawing lines takes the check box and the simulator.
    w->ui.FChkHideStrokes->setChecked(true);
    EXPECT_TRUE(w->canvas.FHideStrokeLines);
    w->ui.sbSelect->click();
    EXPECT_FALSE(w->action("actExportCatalog")->isEnabled());
    // Leaving the simulator switches the hiding off, even though the test never unticks the check
    // box.
    EXPECT_FALSE(w->canvas.FHideStrokeLines);
    // "Show leather simulation" follows "Show filled shapes".
    w->ui.chkFillOn->setChecked(false);
    EXPECT_FALSE(w->ui.chkSimulatorOn->isEnabled());
    w->ui.chkFillOn->setChecked(true);
    EXPECT_TRUE(w->ui.chkSimulatorOn->isEnabled());
}

TEST_F(LeatherWindow, TheCanvasFillsAClosedRectangleWithThePicture) {
    // Grid lines could otherwise fall on the points outside the shape that are expected to be
    // plain black.
    w->canvas.FShowGrid = false;
    TKV_Path* path = addClosedPath(*w, {5, 5}, 15, false);
    // Set directly on the path, so the test covers drawing alone and not the laying command.
    path->FCatalogGUID = w->catalogs.FLeatherListItems[1]->FGUID;  // 40 x 30 px at 254 dpi: 4 x 3 mm
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    // A colour found neither in the picture nor in the background, so a pixel the canvas leaves
    // unpainted fails the checks.
    image.fill(Qt::magenta);
    {
        // The inner block ends the painter before the image is saved and its pixels are read.
        QPainter p(&image);
        w->pboxPaint(p);
    }
    // Kept for looking at while the test runs; no check reads this file.
    image.save(QDir(home.path()).filePath("fill.png"));
    // The last inside point, (190, 190), is 14 mm from the shape's corner in both directions. A
    // single 4 x 3 mm picture would not reach it, so the picture has to cover the whole shape.
    const QRgb leather = qRgb(150, 90, 30) & 0xFFFFFFu;
    // Inside (50 ... 200 px at 10 px/mm): the picture.
    for (const QPoint& in : {QPoint(60, 60), QPoint(125, 125), QPoint(190, 190)})
        EXPECT_EQ(image.pixel(in) & 0xFFFFFFu, leather) << in.x() << "," << in.y();
    // Outside: the black background.
    for (const QPoint& out : {QPoint(40, 40), QPoint(210, 125), QPoint(125, 230)})
        EXPECT_EQ(image.pixel(out), 0xFF000000u) << out.x() << "," << out.y();
}

// ---- Exchange files -----------------------------------------------------------------------------------------

TEST_F(LeatherWindow, ExportAndImportRoundTripThroughTheCommands) {
    // Export is offered with the simulator only; without a shop there is nothing to export.
    w->ui.sbLeatherSimulator->click();
    // Triggering a disabled action does nothing, so going on from here would only lead to a
    // confusing missing file.
    ASSERT_TRUE(w->action("actExportCatalog")->isEnabled());
    const QString file = QDir(home.path()).filePath(QStringLiteral("out/alpha"));
    QDir().mkpath(QFileInfo(file).path());
    r.SaveFileName = file;
    w->action("actExportCatalog")->trigger();
    // The name was given without an extension, and the command adds this one.
    const QString written = file + QStringLiteral(".ctlg");
    ASSERT_TRUE(QFile::exists(written));
    // Noted before the deletion, so that the shop read back can be recognised by the same GUID and
    // not just by its name.
    const TGUID alphaGuid = w->catalogs.FCatalogDict->FShops[0]->FGUID;

    // Gone from the catalog, then back from the file with its brands and leathers.
    w->sbLeather_deleteShopClick();
    EXPECT_EQ(comboTexts(w->ui.cmbLeatherShop), QStringList({"Beta"}));
    r.OpenFileName = written;
    w->action("actImportCatalog")->trigger();
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join("\n").toStdString();
    EXPECT_EQ(comboTexts(w->ui.cmbLeatherShop), QStringList({"Beta", "Alpha"}));
    // The imported shop goes to the end of the list, while Beta stays selected.
    EXPECT_EQ(w->ui.cmbLeatherShop->currentIndex(), 0);
    TKV_CatalogShop* alpha = w->catalogs.FCatalogDict->findShopByGUID(alphaGuid);
    ASSERT_NE(alpha, nullptr);
    // Both brands come back, including A2, which has no leathers.
    ASSERT_EQ(alpha->FItems.size(), 2u);
    EXPECT_EQ(alpha->FItems[0]->FItems.size(), 2u);
    // The pictures stayed in this installation's cache, so the leathers show them again.
    EXPECT_NE(alpha->FItems[0]->FItems[0]->getCatalogImage(), nullptr);
    // Saved at once into the catalog folder.
    EXPECT_TRUE(QFile::exists(QDir(home.path()).filePath(QStringLiteral("korvel/catalogs/v2/") + alpha->getFileName())));

    // A published copy that is not older refuses the file.
    alpha->FVersion = 5;
    w->action("actImportCatalog")->trigger();
    // Being up to date is reported as a message and not as an error, which is why the error count
    // further down is still exactly one.
    EXPECT_EQ(r.Messages, QStringList({"The latest catalog for Alpha is already installed."}));
    // A file that is no exchange text imports nothing.
    const QString junk = QDir(home.path()).filePath(QStringLiteral("junk.ctlg"));
    catalogtest::writeAll(junk, "not json");
    r.OpenFileName = junk;
    w->action("actImportCatalog")->trigger();
    EXPECT_EQ(r.Errors.size(), 1);
    EXPECT_EQ(w->catalogs.FCatalogDict->FShops.size(), 2u);
}

TEST_F(LeatherWindow, ExportWithoutAShop) {
    w->sbLeather_deleteShopClick();
    w->sbLeather_deleteShopClick();
    // The handler is called directly, because the action is disabled while the simulator tool is
    // not in use.
    w->actExportCatalogExecute();
    EXPECT_EQ(r.Messages, QStringList({"Nothing to export."}));
}

TEST_F(LeatherWindow, CloseWritesModifiedShops) {
    r.OnExec = [](QDialog& d) {
        static_cast<TCatalogNameDialog&>(d).edName->setText(QStringLiteral("Delta"));
        return int(QDialog::Accepted);
    };
    w->sbLeather_addShopClick();
    const QString file =
        QDir(home.path()).filePath(QStringLiteral("korvel/catalogs/v2/") + w->selectedLeatherShop()->getFileName());
    // Adding a shop only changes the catalog in memory. Its file appears with the save, unlike an
    // imported shop, which is written at once.
    EXPECT_FALSE(QFile::exists(file));
    w->saveLeatherCatalogAndRepository();
    EXPECT_TRUE(QFile::exists(file));
    // The index must name the new file as well as the file itself being written.
    EXPECT_TRUE(catalogtest::readAll(QDir(home.path()).filePath(QStringLiteral("korvel/catalogs/v2/shop_index.txt")))
                    .contains(w->selectedLeatherShop()->getFileName().toUtf8()));
}

// ---- The leather editor ---------------------------------------------------------------------------------------

TEST(CatalogItemEditor, FrameRulerTurnAndZoom) {
    TfrmCatalogItem d;
    QStringList messages;
    // This test uses the editor without a main window, so the message step is replaced on the
    // dialog itself.
    d.ShowMessage = [&messages](const QString& text) { messages << text; };
    QImage photo(2000, 1500, QImage::Format_ARGB32);
    photo.fill(Qt::darkYellow);
    d.setImage(&photo, 300.0);
    EXPECT_EQ(d.imageSize(), QSize(2000, 1500));
    d.btnCatalogItemResetClick();
    // Reset gives a frame of 400 x 400 when the photo is large enough. For the smaller photo below
    // it shrinks to the photo's 300 x 200.
    EXPECT_EQ(d.selectionRect().size(), QSizeF(400, 400));
    QImage small(300, 200, QImage::Format_ARGB32);
    small.fill(Qt::gray);
    d.setImage(&small, 300.0);
    d.btnCatalogItemResetClick();
    EXPECT_EQ(d.selectionRect().size(), QSizeF(300, 200));
    // Square shortens the longer side; Max takes the whole picture.
    d.btnCatalogItemSquareClick();
    EXPECT_EQ(d.selectionRect().size(), QSizeF(200, 200));
    d.btnCatalogItemMaxClick();
    EXPECT_EQ(d.selectionRect(), QRectF(0, 0, 300, 200));

    // Ruler arms: 10 mm at 300 dpi is 118.11 units, at 600 dpi 236.22.
    d.nbCatalogItemRulerLen->setValue(10.0);
    d.nbCatalogItemDPI->setValue(300.0);
    // 10 mm / 25.4 * 300 = 118.11, and doubling the resolution doubles the length.
    EXPECT_NEAR(d.rulerArmLength(), 118.11, 0.005);
    EXPECT_NEAR(d.lineHRect().width(), 118.11, 0.005);
    d.nbCatalogItemDPI->setValue(600.0);
    EXPECT_NEAR(d.lineVRect().height(), 236.22, 0.005);

    // Turns start from the photo as loaded: 90 then 45 is a 45 degree turn.
    d.nbCatalogItemImageRotation->setValue(90.0);
    EXPECT_EQ(d.imageSize(), QSize(200, 300));
    d.nbCatalogItemImageRotation->setValue(45.0);
    const QSize turned = d.imageSize();
    // A picture of 300 x 200 turned by 45 degrees needs 300 * cos 45 + 200 * sin 45 = 353.6 pixels
    // in each direction. The tolerance of 3 leaves room for rounding at the edges.
    EXPECT_NEAR(turned.width(), (300 + 200) / std::sqrt(2.0), 3.0);
    EXPECT_NEAR(turned.height(), (300 + 200) / std::sqrt(2.0), 3.0);

    // At view scale 0.5 the ruler lines are 10 units thick, 5 pixels on screen.
    d.nbCatalogItemScale->setValue(0.5);
    EXPECT_NEAR(d.lineHRect().height(), 10.0, 1e-9);
    // Rounded up, so a picture with an odd width is not cut at half scale: 355 would give 178.
    EXPECT_EQ(d.imgCatalogItem->width(), int(std::ceil(turned.width() * 0.5)));

    // Only the buttons close the dialog.
    d.resetModalResult();
    d.edName->clear();
    d.Button1Click();
    // A photo is loaded at this point, so the empty name is the only thing to complain about.
    // Comparing the whole list also shows that none of the earlier steps gave a message.
    EXPECT_EQ(messages, QStringList({"Please input the name."}));
    EXPECT_EQ(d.FPressedButton, 0);
    d.Button2Click();
    // Button 2 closes the editor even with the name empty, since only OK checks the input.
    EXPECT_EQ(d.FPressedButton, 2);
}

} // namespace
