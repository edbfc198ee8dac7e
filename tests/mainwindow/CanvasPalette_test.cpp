// The line-style palette on the window: defaults on both backgrounds, the
// style of a shape, the boxes' clicks, digit keys, the context menu, the
// editor and the painted boxes.
#include "CanvasFixture.h"

#include "widgets/fColorQuad.h"
#include "mainwindow/fEditPallet.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "widgets/fNumberBox.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

// Fetches the new path as the last item of the list, so it relies on the fixture appending the
// line at the end. The caller gets a plain pointer to an element of the window's own project.
TKV_Path* addLine(TfrmKorv& w, int palette) {
    canvasfixture::addLine(*w.project.PathList, w.newShapeStyle.FPalletList, palette, {0, 0}, {10, 0});
    return w.project.PathList->items(w.project.PathList->count() - 1);
}

TEST(CanvasPalette, DefaultsOnBothBackgrounds) {
    // Declared before the window, so it is destroyed after it and covers the window's whole
    // lifetime. The order matters in the other tests that build a window too.
    TemporaryHome home;
    TfrmKorv w;
    struct Row {
        int index;
        TAlphaColor dark, light;
    };
    // Entries 36 and 38 are both white on the dark background and differ only on the light one, so
    // a mix-up between them shows only after the switch.
    const Row rows[] = {{0, 0xFF00FFFF, 0xFF00008B}, {3, 0xFFFFFF00, 0xFFBDB76B}, {9, 0xFFFFC0CB, 0xFF8B008B},
                        {36, 0xFFFFFFFF, 0xFFD2691E}, {38, 0xFFFFFFFF, 0xFF000000}, {39, 0xFFFF00FF, 0xFFFF40FF}};
    // Checked before any action is triggered, which pins the dark colours as the starting state of
    // a new window.
    for (const Row& r : rows) EXPECT_EQ(w.newShapeStyle.FPalletList[size_t(r.index)]->getColor(), r.dark) << r.index;
    w.action(QStringLiteral("actSetGridBackgroundWhite"))->trigger();
    for (const Row& r : rows) EXPECT_EQ(w.newShapeStyle.FPalletList[size_t(r.index)]->getColor(), r.light) << r.index;
    EXPECT_TRUE(w.action(QStringLiteral("actSetGridBackgroundWhite"))->isChecked());
    EXPECT_EQ(w.ui.pnlPalletLeft->property("styleLookup").toString(), "pushpanel");
    // Going back must restore the dark colours and also clear the panel's styleLookup, so the
    // switch leaves nothing behind.
    w.action(QStringLiteral("actSetGridBackgroundBlack"))->trigger();
    for (const Row& r : rows) EXPECT_EQ(w.newShapeStyle.FPalletList[size_t(r.index)]->getColor(), r.dark) << r.index;
    EXPECT_EQ(w.ui.pnlPalletLeft->property("styleLookup").toString(), "");
}

TEST(CanvasPalette, TheBoxesOfBothColumns) {
    TemporaryHome home;
    TfrmKorv w;
    for (int i = 0; i < kPalletCount; ++i) {
        ASSERT_NE(w.ui.pbPallet[size_t(i)], nullptr);
        // The number is padded to two digits, so box 7 is named pbPallet07.
        EXPECT_EQ(w.ui.pbPallet[size_t(i)]->objectName(), QStringLiteral("pbPallet%1").arg(i, 2, 10, QLatin1Char('0')));
        // TagObject must be the very entry in the list, not an equal copy. Replacing an entry
        // object without updating its box would fail here.
        EXPECT_EQ(w.ui.pbPallet[size_t(i)]->TagObject, w.newShapeStyle.FPalletList[size_t(i)].get());
    }
    // These four boxes sit on the edges of the column layout: 4 is left and 5 right, then 24 is
    // left and 25 right again.
    EXPECT_EQ(w.ui.pbPallet[4]->parentWidget(), w.ui.pnlPalletLeft);
    EXPECT_EQ(w.ui.pbPallet[5]->parentWidget(), w.ui.pnlPalletRight);
    EXPECT_EQ(w.ui.pbPallet[24]->parentWidget(), w.ui.pnlPalletLeft);
    EXPECT_EQ(w.ui.pbPallet[25]->parentWidget(), w.ui.pnlPalletRight);
    // Tooltips count from one while the list counts from zero, so index 36 reads #37 and index 12
    // reads #13.
    EXPECT_EQ(w.ui.pbPallet[36]->toolTip(), "#37 Stitching Hole");
    EXPECT_EQ(w.ui.pbPallet[12]->toolTip(), "#13");
    EXPECT_TRUE(w.ui.btnEditPalette->isEnabled());
    EXPECT_EQ(w.ui.pmLinePalette->actions().size(), 4);
}

TEST(CanvasPalette, StyleOfAShape) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* line = addLine(w, 0);
    line->FColor = 0xFF123456u;  // index 0 uses entry 0 whatever its colour
    EXPECT_EQ(w.newShapeStyle.paletteOf(*line), w.newShapeStyle.FPalletList[0].get());
    // The path still carries index 0, so this shows that the hole shape type takes precedence over
    // the stored index.
    line->FShapeType = ShapeTypes::StitchHole;
    EXPECT_EQ(w.newShapeStyle.paletteOf(*line), w.newShapeStyle.FPalletList[36].get());
    line->FShapeType = ShapeTypes::Line;
    // A negative index means no entry is stored, which sends the lookup to colour and dash.
    line->FPalletIndex = -1;
    line->FColor = 0xFF808080u;  // entries 5 (DashDot) and 6 (DashDotDot) share it
    line->FDash = TStrokeDash::DashDotDot;
    EXPECT_EQ(w.newShapeStyle.paletteOf(*line), w.newShapeStyle.FPalletList[6].get());
    line->FDash = TStrokeDash::Dot;  // colour alone: the first entry
    EXPECT_EQ(w.newShapeStyle.paletteOf(*line), w.newShapeStyle.FPalletList[5].get());
    // No entry has this colour, so the result is null and callers have to allow for that.
    line->FColor = 0xFF010203u;
    EXPECT_EQ(w.newShapeStyle.paletteOf(*line), nullptr);
    line->FPalletIndex = 40;  // beyond the list: found by colour, here none
    EXPECT_EQ(w.newShapeStyle.paletteOf(*line), nullptr);
}

TEST(CanvasPalette, ClickChoosesTheStyleAndRestylesTheSelectionButNotHoles) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* line = addLine(w, 0);
    // The row holds a single hole, which lands behind the line as item 1.
    canvasfixture::addHoleRow(*w.project.PathList, w.newShapeStyle.FPalletList, "F", {5, 5}, 1);
    TKV_Path* hole = w.project.PathList->items(1);
    line->SetSelected(true);
    hole->SetSelected(true);
    w.pbPallet00MouseDown(w.ui.pbPallet[7], Qt::LeftButton, Qt::NoModifier, QPoint());
    EXPECT_EQ(w.newShapeStyle.selectedPalette(), w.newShapeStyle.FPalletList[7].get());
    EXPECT_EQ(w.newShapeStyle.currentPaletteIndex(), 7);
    EXPECT_EQ(w.newShapeStyle.FCurrentColor, 0xFFFFA500u);
    EXPECT_EQ(line->FPalletIndex, 7);
    EXPECT_EQ(line->FColor, 0xFFFFA500u);
    // The hole was selected as well, yet it keeps the stitching hole entry while the line moves
    // from 0 to 7.
    EXPECT_EQ(hole->FPalletIndex, kPalletStitchingHole);
    // The restyled selection is released.
    EXPECT_FALSE(line->FSelected);
    EXPECT_FALSE(hole->FSelected);
}

// The counterpart of the previous click test: the same handler with a selected line, but the
// checked tool button keeps the click from restyling or releasing it.
TEST(CanvasPalette, WithTheStitchToolDownOnlyTheCurrentStyleChanges) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* line = addLine(w, 0);
    line->SetSelected(true);
    auto* stitch = w.findChild<QToolButton*>("sbStitch");
    ASSERT_NE(stitch, nullptr);
    stitch->setEnabled(true);
    stitch->setChecked(true);
    w.pbPallet00MouseDown(w.ui.pbPallet[2], Qt::LeftButton, Qt::NoModifier, QPoint());
    EXPECT_EQ(w.newShapeStyle.currentPaletteIndex(), 2);
    EXPECT_EQ(line->FPalletIndex, 0);
    EXPECT_TRUE(line->FSelected);
}

TEST(CanvasPalette, CtrlDigitThreeHidesEntryTwoAndDeselectsItsShapes) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* a = addLine(w, 2);
    // This line uses a different entry and acts as the control: hiding entry 2 must leave its
    // selection alone.
    TKV_Path* b = addLine(w, 1);
    a->SetSelected(true);
    b->SetSelected(true);
    // Raised by hand so that the key press has something to clear.
    w.paintCache.FShowDblClickLilneTypeChangeWarning = true;
    // Digits count from one, so 3 addresses entry 2. With Ctrl the key toggles visibility instead
    // of choosing the style.
    w.selectPaletteByDigitKey(QLatin1Char('3'), Qt::ControlModifier);
    EXPECT_FALSE(w.newShapeStyle.FPalletList[2]->FIsVisible);
    EXPECT_FALSE(a->FSelected);
    EXPECT_TRUE(b->FSelected);
    EXPECT_FALSE(w.paintCache.FShowDblClickLilneTypeChangeWarning);
    // The selected style did not change.
    EXPECT_EQ(w.newShapeStyle.currentPaletteIndex(), 0);
    // Again: shown.
    w.selectPaletteByDigitKey(QLatin1Char('3'), Qt::ControlModifier);
    EXPECT_TRUE(w.newShapeStyle.FPalletList[2]->FIsVisible);
    // "0" is the tenth box; other characters do nothing.
    w.selectPaletteByDigitKey(QLatin1Char('0'), Qt::NoModifier);
    EXPECT_EQ(w.newShapeStyle.currentPaletteIndex(), 9);
    w.selectPaletteByDigitKey(QLatin1Char('x'), Qt::NoModifier);
    EXPECT_EQ(w.newShapeStyle.currentPaletteIndex(), 9);
}

TEST(CanvasPalette, DoubleClickOnlyShowsTheWarning) {
    TemporaryHome home;
    TfrmKorv w;
    w.pbPallet00DblClick(w.ui.pbPallet[4]);
    EXPECT_TRUE(w.paintCache.FShowDblClickLilneTypeChangeWarning);
    EXPECT_TRUE(w.newShapeStyle.FPalletList[4]->FIsVisible);
}

TEST(CanvasPalette, ContextMenuSelectionCommands) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* a = addLine(w, 3);
    TKV_Path* b = addLine(w, 3);
    TKV_Path* c = addLine(w, 4);
    // Set directly rather than through a click, so that no selection is touched before the menu
    // commands run. They act on this entry.
    w.newShapeStyle.FSelectedPalette = w.newShapeStyle.FPalletList[3].get();
    w.action(QStringLiteral("actLinePaletteSelectAll"))->trigger();
    EXPECT_TRUE(a->FSelected && b->FSelected);
    EXPECT_FALSE(c->FSelected);
    // Added to the selection by hand, otherwise the next command would have nothing to drop.
    c->SetSelected(true);
    w.action(QStringLiteral("actLinePaletteUnselectOthers"))->trigger();
    EXPECT_TRUE(a->FSelected && b->FSelected);
    EXPECT_FALSE(c->FSelected);
    w.action(QStringLiteral("actLinePaletteUnselectLineType"))->trigger();
    EXPECT_FALSE(a->FSelected || b->FSelected);
    w.action(QStringLiteral("actLinePaletteShowHide"))->trigger();
    EXPECT_FALSE(w.newShapeStyle.FPalletList[3]->FIsVisible);
}

TEST(CanvasPalette, SetAllVisibleSelectsEntryZero) {
    TemporaryHome home;
    TfrmKorv w;
    w.newShapeStyle.FPalletList[5]->FIsVisible = false;
    // Moves the choice away from entry 0, so that the return to it below is a visible effect.
    w.selectPalette(w.newShapeStyle.FPalletList[8].get(), false);
    w.setAllPalettesVisible(true);
    EXPECT_TRUE(w.newShapeStyle.FPalletList[5]->FIsVisible);
    EXPECT_EQ(w.newShapeStyle.currentPaletteIndex(), 0);
}

TEST(CanvasPalette, BoxesPaintTheirStyleSelectionAndVisibility) {
    TemporaryHome home;
    TfrmKorv w;
    TPaintBox* box = w.ui.pbPallet[0];
    // The box gets the same size as the image, so the probed pixels correspond to positions in the
    // box.
    box->resize(60, 14);
    w.ui.pbPallet[1]->resize(60, 14);
    // Calls the paint handler directly with a painter on an off-screen image, so no window has to
    // be shown.
    auto paint = [&](TPaintBox* b) {
        QImage image(60, 14, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        w.pbPallet00Paint(b, p);
        return image;
    };
    const QImage selected = paint(box);
    EXPECT_EQ(QColor(selected.pixel(30, 0)).red(), 255);  // the red frame
    // Row 7 is the middle of the 14-pixel box, where the line runs. The loose bound leaves room
    // for smoothing, as full cyan would give 255.
    EXPECT_GT(QColor(selected.pixel(30, 7)).blue(), 150);  // the cyan line
    w.newShapeStyle.FPalletList[1]->FIsVisible = false;
    const QImage hidden = paint(w.ui.pbPallet[1]);
    // On that diagonal x = 15 gives y = 15 * 14 / 60 = 3.5, so the pixel in row 3 lies on the
    // cross.
    EXPECT_GT(QColor(hidden.pixel(15, 3)).lightness(), 100);  // white cross on black: (0, 0)-(60, 14)
    // At x = 30 the cross passes through y = 7, so row 2 must show the bare background.
    EXPECT_EQ(QColor(hidden.pixel(30, 2)).lightness(), 0);
}

TEST(CanvasPalette, EditorEditsCopiesAndOnlyTheCurrentBackgroundsColour) {
    TemporaryHome home;
    TfrmKorv w;
    // Switched before the dialog is created, so the dialog shows and edits the light colour, here
    // #00008B for entry 0.
    w.action(QStringLiteral("actSetGridBackgroundWhite"))->trigger();
    TfrmEditPallet dlg(&w);
    dlg.setPalletList(w.newShapeStyle.FPalletList);
    EXPECT_EQ(dlg.cmbLineTypeNum->count(), 40);
    EXPECT_EQ(dlg.cmbLineTypeNum->itemText(39), "Line Type #40");
    EXPECT_EQ(dlg.edColor->text(), "#00008B");
    EXPECT_TRUE(dlg.rbSolid->isChecked());
    dlg.edColor->setText("#112233");
    // The handler is called explicitly after the text is set, and the entry takes the colour from
    // it.
    dlg.edColorChange();
    dlg.nbThickness->setValue(3.5);
    dlg.rbDot->setChecked(true);
    const TDrawPallet& copy = *dlg.FPalletList[0];
    EXPECT_EQ(copy.FColor_WhiteMode, 0xFF112233u);
    // The dark colour keeps its default, since one edit touches only the colour of the active
    // background.
    EXPECT_EQ(copy.FColor_BlackMode, 0xFF00FFFFu);
    EXPECT_FLOAT_EQ(copy.FThickness, 3.5f);
    EXPECT_EQ(copy.FDash, TStrokeDash::Dot);
    // Nothing reaches the window until OK copies the entries back.
    EXPECT_EQ(w.newShapeStyle.FPalletList[0]->FColor_WhiteMode, 0xFF00008Bu);
    dlg.copyTo(w.newShapeStyle.FPalletList);
    EXPECT_EQ(w.newShapeStyle.FPalletList[0]->FColor_WhiteMode, 0xFF112233u);
    // Choosing another entry shows its values; an entry with a custom dash checks Dash-Dot-Dot.
    w.newShapeStyle.FPalletList[12]->FDash = TStrokeDash::Custom;
    // The dialog works on copies, so the list has to be loaded again before it can show the dash
    // just changed in the window.
    dlg.setPalletList(w.newShapeStyle.FPalletList);
    dlg.selectEntry(12);
    EXPECT_TRUE(dlg.rbDashDotDot->isChecked());
    EXPECT_EQ(dlg.edColor->text(), "#0000BB");
    EXPECT_EQ(int(dlg.nbPaletteB->value()), 0xBB);
}

TEST(CanvasPalette, EditorColourTextThatIsNoColourChangesNothing) {
    TemporaryHome home;
    TfrmKorv w;
    TfrmEditPallet dlg(&w);
    dlg.setPalletList(w.newShapeStyle.FPalletList);
    dlg.edColor->setText("#12345");
    dlg.edColorChange();
    // The window starts on the dark background, so this is the colour a wrongly accepted text
    // would change.
    EXPECT_EQ(dlg.FPalletList[0]->FColor_BlackMode, 0xFF00FFFFu);
    // Six valid hex digits, but a different prefix: this too must leave the colour as it was.
    dlg.edColor->setText("$123456");
    dlg.edColorChange();
    EXPECT_EQ(dlg.FPalletList[0]->FColor_BlackMode, 0xFF00FFFFu);
}

TEST(CanvasPalette, DefaultKeepsAUserDashWhereTheTableNamesNone) {
    TPalletList list;
    // This first call has to create the entries, because they are dereferenced right after it.
    buildDefaultPalette(list, true);
    // Both values of entry 0 are changed, but only the colour is reset by the second build; the
    // dash stays.
    list[0]->FDash = TStrokeDash::Dash;
    list[0]->FColor_BlackMode = 0xFF010101u;
    // Entries 3 and 36 get a dash that differs from their defaults, so the second build must put
    // Dash and Dot back.
    list[3]->FDash = TStrokeDash::Solid;
    list[36]->FDash = TStrokeDash::Solid;
    buildDefaultPalette(list, false);
    EXPECT_EQ(list[0]->FColor_BlackMode, 0xFF00FFFFu);
    EXPECT_EQ(list[0]->FDash, TStrokeDash::Dash);
    EXPECT_EQ(list[3]->FDash, TStrokeDash::Dash);
    EXPECT_EQ(list[36]->FDash, TStrokeDash::Dot);
}

} // namespace
