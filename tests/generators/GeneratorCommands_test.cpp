// The main window's generator and simulator commands, offscreen with HOME in
// a temporary folder: each adds what its core makes with one undo step,
// dialog values reach the settings, Cancel adds nothing, and the dye
// simulator shows the model's colours. Dialogs run through the window's exec
// hook, so nothing waits for a click.
#include "mainwindow/fKV_CAD_Main.h"

#include "common/ExactOutline.h"
#include "common/TestSupport.h"
#include "editing/uCanvasToolState.h"
#include "generators/fBoxJoint.h"
#include "generators/fDiceCup.h"
#include "generators/fDyeSimulator.h"
#include "generators/fJigsaw.h"
#include "generators/fLetterStampSimulator.h"
#include "generators/fWatchWizard.h"
#include "generators/uCapPatternGen.h"
#include "generators/uDesignHelpers.h"
#include "generators/uDiceCup.h"
#include "generators/uFrustumPattern.h"
#include "widgets/fColorQuad.h"
#include "widgets/fNumberBox.h"
#include "stitching/uStitchPaths.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <numbers>
#include <set>

namespace {

// The window with its message boxes caught.
struct TGeneratorWindow {
    // Declared before the window, so that HOME points into the temporary folder before the window
    // is built and until after it is destroyed.
    TemporaryHome Home;
    TfrmKorv W;
    QStringList Messages;
    TGeneratorWindow() {
        // The hook keeps a pointer to this object, so a TGeneratorWindow must stay where it was
        // built and not be copied or moved.
        W.FGeneratorDialogs.ShowMessage = [this](const QString& text) { Messages << text; };
    }
    // The next dialog: `fill` sets its boxes, then it closes with `result`.
    template <class Dialog>
    void answer(std::function<void(Dialog&)> fill, int result = QDialog::Accepted) {
        // The function and the result are captured by value, as the hook runs later, when the
        // command is triggered. It stays in place until it is replaced, so a second dialog would
        // get the same answer.
        W.FGeneratorDialogs.Exec = [fill, result](QDialog& d) {
            auto* dialog = qobject_cast<Dialog*>(&d);
            // EXPECT is used because an ASSERT needs a function returning void, and this hook has
            // to return a dialog result.
            EXPECT_NE(dialog, nullptr);
            if (dialog && fill) fill(*dialog);
            // The dialog is never shown: the command receives this code as if the user had pressed
            // OK or Cancel.
            return result;
        };
    }
    int count() const { return W.project.PathList->count(); }
    std::vector<TKV_Path*> shapes() const { return W.project.PathList->shapes(); }
};

// Makes an id source that yields 1, 2, 3 and so on. The count sits behind a shared pointer, so
// copies of the source continue one sequence instead of each starting again.
TShapeIdSource counter() {
    auto next = std::make_shared<int>(0);
    return [next] { return ++*next; };
}

} // namespace

// ---- Box joint ----------------------------------------------------------------------------------

TEST(BoxJointCommand, DefaultsAddTheCutLinesSelectedInOneUndoStep) {
    TGeneratorWindow g;
    const int undoBefore = g.W.editing.FUndoHistory.undoDepth();
    g.answer<TfrmBoxJoint>(nullptr);
    g.W.action("actBoxJoint")->trigger();
    // The expected shapes come straight from the generator core, so this test checks the command's
    // placing, styling and undo and not the joint geometry itself. The origin {5, 0} is where the
    // command puts the box in an empty drawing.
    const auto expected = makeBoxJointShapes(generateBoxJoint(TBoxJointSettings::Default()), {5, 0},
                                             {TGeneratorStyle{}, TGeneratorStyle{}, TGeneratorStyle{}}, counter());
    // One group means one palette entry. The assertion stops the test before expected[0] is read
    // if the core returned nothing.
    ASSERT_EQ(expected.size(), 1u) << "a closed box has cut lines only";
    ASSERT_EQ(g.count(), static_cast<int>(expected[0].Shapes.size()));
    for (std::size_t i = 0; i < expected[0].Shapes.size(); ++i) {
        const TKV_Path* s = g.W.project.PathList->items(static_cast<int>(i));
        EXPECT_EQ(s->FShapeType, expected[0].Shapes[i]->FShapeType);
        EXPECT_EQ(s->FStartPt, expected[0].Shapes[i]->FStartPt) << i;
        EXPECT_EQ(s->FEndPt, expected[0].Shapes[i]->FEndPt) << i;
        EXPECT_TRUE(s->FSelected);
        EXPECT_EQ(s->FPalletIndex, 0);
        EXPECT_EQ(s->FLayerID, g.W.editing.FActiveLayer);
    }
    EXPECT_EQ(g.W.editing.FUndoHistory.undoDepth(), undoBefore + 1);
    EXPECT_EQ(g.W.newShapeStyle.currentPaletteIndex(), 0);
    // A set drops duplicates, so it has as many members as there are shapes just when no id
    // repeats.
    std::set<int> ids;
    for (TKV_Path* s : g.shapes()) ids.insert(s->FID);
    EXPECT_EQ(ids.size(), g.shapes().size()) << "every shape has its own id";
}

TEST(BoxJointCommand, TheDialogWarnsOfPinsWiderThanAnInnerEdge) {
    TGeneratorWindow g;
    // Each flag starts at the opposite of the value expected later, so the test also fails if the
    // fill function never runs.
    bool shownAtFirst = true, shownWhenNarrow = false, shownWhenFixed = true;
    QString text;
    g.answer<TfrmBoxJoint>([&](TfrmBoxJoint& d) {
        d.btnBJ_MakeBoxJointClick();
        // isHidden reads the label's own state. isVisible would be false here in any case, because
        // the dialog around the label is not shown.
        shownAtFirst = !d.lblBJ_PinWarning->isHidden();
        d.nbBJ_BoxWidth->setValue(10);
        d.nbBJ_BoxHeight->setValue(12);
        d.nbBJ_BoxDepth->setValue(40);
        // A pin of 8 is wider than an inner edge of this 10 x 12 x 40 box, while the pin of 3 set
        // further down fits again. Each setValue updates the warning at once, without an event
        // loop.
        d.nbBJ_PinWidth->setValue(8);
        shownWhenNarrow = !d.lblBJ_PinWarning->isHidden();
        text = d.lblBJ_PinWarning->text();
        d.nbBJ_PinWidth->setValue(3);
        shownWhenFixed = !d.lblBJ_PinWarning->isHidden();
    }, QDialog::Rejected);
    g.W.action("actBoxJoint")->trigger();
    EXPECT_FALSE(shownAtFirst) << "the default box fits its pins";
    EXPECT_TRUE(shownWhenNarrow);
    EXPECT_EQ(text, g.W.interfaceSettings.text("BJ_STR_PIN_WIDER_THAN_EDGE"));
    EXPECT_FALSE(text.isEmpty());
    EXPECT_FALSE(shownWhenFixed);
}

TEST(BoxJointCommand, ALooseLidAddsScoreLinesInEntryOneBesideTheDrawing) {
    TGeneratorWindow g;
    auto line = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, g.W.project.PathList->getNextID());
    // The line spans x 0 to 100 and y -10 to 20, which fixes where the pattern must go: 5 mm past
    // the right edge gives x = 105, and the top gives y = -10.
    line->drawLinePath({0, -10}, {100, 20});
    g.W.addGeneratedShape(std::move(line));
    g.answer<TfrmBoxJoint>([](TfrmBoxJoint& d) {
        d.rbBJ_OpenBox->setChecked(true);
        d.rbBJ_WithLid->setChecked(true);
    });
    g.W.action("actBoxJoint")->trigger();
    std::set<int> entries;
    // The starting values lie above any coordinate in this drawing, so the first shape replaces
    // them.
    float left = 1e9f, top = 1e9f;
    for (TKV_Path* s : g.shapes()) {
        // The line was the first shape of an empty project and has id 1; leaving it out means that
        // only the generated shapes are measured.
        if (s->FID == 1) continue;
        entries.insert(s->FPalletIndex);
        left = std::min({left, s->FStartPt.X, s->FEndPt.X});
        top = std::min({top, s->FStartPt.Y, s->FEndPt.Y});
    }
    EXPECT_EQ(entries, (std::set<int>{0, 1}));
    // 5 mm right of the drawing, level with its top (less the kerf, 0 here).
    EXPECT_NEAR(left, 105.0f, 1e-3);
    EXPECT_NEAR(top, -10.0f, 1e-3);
    EXPECT_EQ(g.W.newShapeStyle.currentPaletteIndex(), 1) << "the palette stays at the last entry used";
}

TEST(BoxJointCommand, CancelAddsNothing) {
    TGeneratorWindow g;
    const int undoBefore = g.W.editing.FUndoHistory.undoDepth();
    // The boxes are left alone and the dialog is rejected; the undo depth is compared as well,
    // since an empty step would be noticeable to the user even with no shape added.
    g.answer<TfrmBoxJoint>(nullptr, QDialog::Rejected);
    g.W.action("actBoxJoint")->trigger();
    EXPECT_EQ(g.count(), 0);
    EXPECT_EQ(g.W.editing.FUndoHistory.undoDepth(), undoBefore);
}

TEST(BoxJointDialog, BoxValuesReachTheSettings) {
    TfrmBoxJoint d;
    d.nbBJ_BoxWidth->setValue(80);
    d.nbBJ_PinWidth->setValue(6);
    // The index is the panel: the settings read below show 0 as the bottom, 3 as the back and 5 as
    // the top.
    d.nbBJ_Thickness[0]->setValue(4);
    EXPECT_DOUBLE_EQ(d.nbBJ_Thickness[5]->value(), 4.0) << "same thickness copies the bottom's";
    EXPECT_FALSE(d.nbBJ_Thickness[3]->isEnabled());
    // Unlinking enables the other thickness boxes but leaves their copied values, which is why the
    // top is still 4 in the settings while the back takes its own 2.5.
    d.chkBJ_IsSameThickness->setChecked(false);
    EXPECT_TRUE(d.nbBJ_Thickness[3]->isEnabled());
    d.nbBJ_Thickness[3]->setValue(2.5);
    d.nbBJ_Kerf->setValue(0.125);
    EXPECT_FALSE(d.rbBJ_WithSlidingLid->isEnabled()) << "lid choices only for an open box";
    // The lid choices depend on the open box, and the groove offset in turn on the sliding lid, so
    // the controls have to be set in this order.
    d.rbBJ_OpenBox->setChecked(true);
    EXPECT_TRUE(d.rbBJ_WithSlidingLid->isEnabled());
    d.rbBJ_WithSlidingLid->setChecked(true);
    EXPECT_TRUE(d.nbBJ_GrooveOffset->isEnabled());
    d.nbBJ_GrooveOffset->setValue(3);
    const TBoxJointSettings s = d.settings();
    EXPECT_FLOAT_EQ(s.BoxWidth, 80.0f);
    EXPECT_FLOAT_EQ(s.PinWidth, 6.0f);
    EXPECT_FLOAT_EQ(s.thickness(bjpBottom), 4.0f);
    EXPECT_FLOAT_EQ(s.thickness(bjpBack), 2.5f);
    EXPECT_FLOAT_EQ(s.thickness(bjpTop), 4.0f);
    EXPECT_FALSE(s.SameThickness);
    EXPECT_FLOAT_EQ(s.Kerf, 0.125f);
    EXPECT_FALSE(s.ClosedBox);
    EXPECT_EQ(s.Lid, TBoxJointLid::WithSlidingLid);
    EXPECT_FLOAT_EQ(s.GrooveOffset, 3.0f);
    // This dialog has no parent window and was never shown, so the outlines are computed from the
    // value changes and not while painting.
    EXPECT_FALSE(d.FOutlines.FEngravePath.isEmpty()) << "the outlines follow the boxes";
}

// The box shows a rounded fraction: 45 mm is 1.7717 in, and a tolerance of 1/32 leaves room for
// rounding to sixteenths. The settings multiply what is shown by 25.4, so after the rounding they
// need not be exactly 45 mm again.
TEST(BoxJointDialog, InInchModeTheSettingsStayInMillimetres) {
    TKV_Options options;
    options.FUnitMode = umIN;
    options.FLengthFormatSettings = TLengthFormatSettings::Default(umIN);
    TfrmBoxJoint d;
    d.setUnitMode(options);
    // The box shows the nearest inch fraction, and the settings read what it shows.
    EXPECT_NEAR(d.nbBJ_BoxWidth->value(), 45.0 / 25.4, 1.0 / 32);
    EXPECT_NEAR(d.settings().BoxWidth, d.nbBJ_BoxWidth->value() * 25.4, 1e-3);
    d.nbBJ_BoxWidth->setValue(2.0);
    EXPECT_NEAR(d.settings().BoxWidth, 50.8f, 1e-3);
}

TEST(BoxJointDialog, ThePreviewDrawsTheOutlinesAndTheInnerSize) {
    TGeneratorWindow g;
    // The dialog is declared after its parent window and is therefore destroyed first. In the
    // other order the parent would delete a child that lives on the stack.
    TfrmBoxJoint d(&g.W);
    // Language and unit are set before the dialog is shown, as the preview writes the inner size
    // as text.
    d.FMultilang = g.W.interfaceSettings.FMultiLang.get();
    d.FLangID = "en";
    d.setUnitMode(*g.W.interfaceSettings.FOptions);
    d.resize(1028, 660);
    d.show();
    // Gives Qt the chance to lay out and paint the dialog before its preview is grabbed.
    QApplication::processEvents();
    const QImage shot = d.pbBoxJoint->grab().toImage();
    // Pixels are counted above loose colour limits instead of compared with a stored picture,
    // because fonts and smoothing differ between systems.
    int white = 0, yellow = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240) ++white;
            if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 80) ++yellow;
        }
    EXPECT_GT(white, 500) << "cut lines";
    EXPECT_GT(yellow, 50) << "the inner-size text";
    d.hide();
}

// ---- Watch band ---------------------------------------------------------------------------------

TEST(WatchBandCommand, ANonEmptyDrawingIsRefused) {
    TGeneratorWindow g;
    g.W.addGeneratedShape(newLineShape({}, g.W.project.PathList->getNextID(), {0, 0}, {1, 1}));
    bool shown = false;
    // This hook would accept the dialog if it were opened, so an unwanted strap would also show up
    // in the shape count.
    g.W.FGeneratorDialogs.Exec = [&](QDialog&) { shown = true; return int(QDialog::Accepted); };
    g.W.action("actWatchBand")->trigger();
    EXPECT_FALSE(shown);
    // Asserted so that Messages[0] exists when it is read.
    ASSERT_EQ(g.Messages.size(), 1);
    EXPECT_EQ(g.Messages[0], g.W.interfaceSettings.FMultiLang->getTranslation("en", "RequireNewProject"));
    EXPECT_EQ(g.count(), 1);
}

// The fill function goes through the dialog as a user has to: Create stays disabled until
// Calculate has run. It presses only Calculate; the accepted result stands for pressing Create.
TEST(WatchBandCommand, CalculateThenCreateDrawsTheStrapInOneStep) {
    TGeneratorWindow g;
    const int undoBefore = g.W.editing.FUndoHistory.undoDepth();
    g.answer<TfrmWatchWizard>([](TfrmWatchWizard& d) {
        EXPECT_FALSE(d.btnWB_Create->isEnabled()) << "Create waits for Calculate";
        d.btnWB_Calc->click();
        EXPECT_TRUE(d.btnWB_Create->isEnabled());
        EXPECT_TRUE(d.Memo1->toPlainText().contains("Total len = 205.00 mm"));
    });
    g.W.action("actWatchBand")->trigger();
    ASSERT_EQ(g.count(), 16);  // 6 outline lines, 5 dots, 2 tab lines, 3 guide lines
    // The dots are met in drawing order, so their running number gives the expected place: x =
    // 47.2, 54.2, 61.2, 68.2 and 75.2, all at y = 12.
    int dots = 0;
    for (TKV_Path* s : g.shapes())
        if (s->FShapeType == ShapeTypes::Dot) {
            EXPECT_NEAR(s->FCenter.X, 47.2f + 7.0f * dots, 1e-3);
            EXPECT_NEAR(s->FCenter.Y, 12.0f, 1e-4);
            ++dots;
        }
    EXPECT_EQ(dots, 5);
    // Index 13 follows the 6 outline lines, 5 dots and 2 tab lines and is the first of the three
    // guide lines.
    EXPECT_EQ(g.W.project.PathList->items(13)->FPalletIndex, 4) << "guide lines in entry 4";
    EXPECT_EQ(g.W.newShapeStyle.currentPaletteIndex(), 0) << "entry 0 afterwards";
    EXPECT_EQ(g.W.editing.FUndoHistory.undoDepth(), undoBefore + 1);
}

// ---- Jigsaw ---------------------------------------------------------------------------------------

TEST(JigsawCommand, DefaultsGiveTwentyShapesAndTheSameSeedTheSamePuzzle) {
    TGeneratorWindow g;
    const int undoBefore = g.W.editing.FUndoHistory.undoDepth();
    g.answer<TfrmJigsaw>(nullptr);
    g.W.action("actJigSaw")->trigger();
    // 8 straight outer lines, 2 + 2 knobbed inner edges of three parts each.
    ASSERT_EQ(g.count(), 20);
    EXPECT_EQ(g.W.editing.FUndoHistory.undoDepth(), undoBefore + 1);
    // Besides adding shapes, the command leaves the rotation centre marked as set.
    EXPECT_TRUE(g.W.drawingClicks.FIsRotationCenterSpecified);
    // A second puzzle is built from the same default settings, seed included. Any hidden source of
    // chance in the generator would make the two differ.
    const auto expected = buildJigsawPuzzle(TJigsawSettings::Default(), {}, counter());
    ASSERT_EQ(expected.Shapes.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(g.W.project.PathList->items(i)->FShapeType, expected.Shapes[std::size_t(i)]->FShapeType) << i;
        // The undo step rounds line ends a little.
        EXPECT_NEAR(g.W.project.PathList->items(i)->FEndPt.X, expected.Shapes[std::size_t(i)]->FEndPt.X, 1e-4) << i;
        EXPECT_NEAR(g.W.project.PathList->items(i)->FEndPt.Y, expected.Shapes[std::size_t(i)]->FEndPt.Y, 1e-4) << i;
    }
}

TEST(JigsawCommand, DialogValuesReachThePuzzle) {
    TGeneratorWindow g;
    g.answer<TfrmJigsaw>([](TfrmJigsaw& d) {
        d.nbJIGSAW_NumPiecesX->setValue(3);
        d.nbJIGSAW_NumPiecesY->setValue(1);
        d.nbJIGSAW_PieceLen1->setValue(40);
        // A negative seed is valid and must arrive unchanged.
        d.nbJIGSAW_RandomSeed->setValue(-12345);
        d.chkJIGSAW_FlattenPath->setChecked(true);
        // The settings are read inside the fill function, after the boxes are set and before the
        // command uses them.
        const TJigsawSettings s = d.settings();
        EXPECT_EQ(s.NumPiecesX, 3);
        EXPECT_EQ(s.NumPiecesY, 1);
        EXPECT_FLOAT_EQ(s.PieceLen, 40.0f);
        EXPECT_EQ(s.RandomSeed, -12345);
        EXPECT_TRUE(s.FlatEdge);
        EXPECT_TRUE(s.FlattenPath);
    });
    g.W.action("actJigSaw")->trigger();
    // One free path per row (2) and per column (4).
    ASSERT_EQ(g.count(), 6);
    for (TKV_Path* s : g.shapes()) EXPECT_EQ(s->FShapeType, ShapeTypes::Other);
}

TEST(JigsawDialog, RandomizeSeedsFromTheClock) {
    TfrmJigsaw d;
    // The clock is replaced by a fixed number, which makes the button's result repeatable. The
    // clock value is not used as the seed directly but goes through randomizeJigsawSeed.
    d.FClockSeed = [] { return 987654u; };
    d.btnJIGSAW_Random->click();
    EXPECT_EQ(d.settings().RandomSeed, randomizeJigsawSeed(987654u));
}

// ---- Cap ------------------------------------------------------------------------------------------

TEST(CapPatternCommand, AddsPanelAndBrimInOneStep) {
    TGeneratorWindow g;
    const int undoBefore = g.W.editing.FUndoHistory.undoDepth();
    // No dialog answer is prepared here, because the command makes the cap without asking for
    // anything.
    g.W.action("actMakeCapPattern")->trigger();
    ASSERT_EQ(g.count(), 2);
    const auto expected = makeCapPatternShapes({}, counter());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(g.W.project.PathList->items(i)->FShapeType, ShapeTypes::Other);
        // Comparing the SVG text compares the whole outline, every command and coordinate, in one
        // step.
        EXPECT_EQ(g.W.project.PathList->items(i)->FData.toSvgText(), expected[std::size_t(i)]->FData.toSvgText());
    }
    EXPECT_EQ(g.W.editing.FUndoHistory.undoDepth(), undoBefore + 1);
}

// ---- Dice cup -------------------------------------------------------------------------------------

TEST(DiceCupCommand, AddsPanelGuidesAndBottomAndKeepsTheToolOptions) {
    TGeneratorWindow g;
    const int undoBefore = g.W.editing.FUndoHistory.undoDepth();
    // The command lays the holes with the normal stitch tool and changes its options on the way.
    // These values are kept so that the end of the test can check that the user's choices are
    // back.
    const double markingBefore = g.W.ui.nbMarkingDistance1->value();
    const bool modes[3] = {g.W.ui.rbAutoPitchAdjust->isChecked(), g.W.ui.rbFixedPitch->isChecked(),
                           g.W.ui.rbSetNumOfHoles->isChecked()};
    const double countBefore = g.W.ui.nbNumOfStitchingHoles->value();
    g.answer<TfrmDiceCup>([](TfrmDiceCup& d) {
        d.nbDC_TopD->setValue(70);
        d.chkStitchTopRim->setChecked(false);
        const TDiceCupSettings s = d.settings();
        EXPECT_DOUBLE_EQ(s.TopD, 70.0);
        EXPECT_DOUBLE_EQ(s.BottomD, 50.0);
        EXPECT_DOUBLE_EQ(s.CompensationFactor, 58.0);
        EXPECT_FALSE(s.StitchTopRim);
        // The upper line ends the seam's stitching either way, so st stays editable.
        EXPECT_TRUE(d.nbDC_OffsetToStitchLine_st->isEnabled());
    });
    g.W.action("actMakeDiceCup")->trigger();
    TDiceCupSettings s;
    s.TopD = 70;
    s.StitchTopRim = false;
    // The same layout is computed again from equal settings, with an empty rectangle standing for
    // the empty drawing. It supplies the part sizes from which the document indexes below are
    // worked out.
    const TDiceCupLayout cup = makeDiceCupLayout(s, TRectF(), {}, {}, counter());
    ASSERT_EQ(cup.Problem, TDiceCupProblem::None);
    // The panel, its closing edge, the two stitch lines, their four distance
    // markings, the seam guides and the bottom's two circles.
    const std::size_t firstMark = cup.SidePanel.size() + 1 + cup.LowerLine.size() + cup.UpperLine.size();
    // The shapes lie in the order panel, closing edge, lower line, upper line, four markings, seam
    // guides, cut circle, stitching circle. The sum is the number of outlines, so expected - 1 is
    // the stitching circle and expected - 2 the cut circle.
    const std::size_t expected = firstMark + 4 + cup.SeamGuides.size() + 2;
    // The stitch tool then lays the holes after the outlines.
    int holes = 0;
    for (const TKV_Path* p : g.shapes()) holes += p->FShapeType == ShapeTypes::StitchHole ? 1 : 0;
    // As the holes come after the outlines, whatever is not a hole must make up exactly the
    // expected number of outlines; the loop then confirms that no hole lies among them.
    ASSERT_EQ(g.count() - holes, static_cast<int>(expected));
    for (int i = 0; i < static_cast<int>(expected); ++i)
        EXPECT_NE(g.W.project.PathList->items(i)->FShapeType, ShapeTypes::StitchHole);
    // The bottom's stitching circle is stitched round.
    const TKV_Path* bottomStitch = g.W.project.PathList->items(static_cast<int>(expected) - 1);
    const std::size_t bottomHoles = g.W.countHolesOnSelectedPaths({const_cast<TKV_Path*>(bottomStitch)}).size();
    EXPECT_GT(bottomHoles, 10u);
    // Each marking crosses its stitch line at an outline corner.
    for (std::size_t k = 0; k < 4; ++k) {
        const TKV_Path* m = g.W.project.PathList->items(static_cast<int>(firstMark + k));
        EXPECT_EQ(m->FShapeType, ShapeTypes::Line) << k;
        // The midpoint of the marking is compared with the planned corner, so its length and
        // direction do not matter.
        EXPECT_NEAR((m->FStartPt.X + m->FEndPt.X) / 2, cup.Marks[k].X, 1e-2) << k;
        EXPECT_NEAR((m->FStartPt.Y + m->FEndPt.Y) / 2, cup.Marks[k].Y, 1e-2) << k;
    }
    // The seam runs find their routes: the lower line gets the bottom's
    // count, the two seam sides holes of their own; the top rim none.
    std::vector<TKV_Path*> lowerLine, upperLine;
    // The lower line starts just after the panel and its closing edge, hence the offset of one;
    // the upper line follows it directly.
    for (std::size_t i = 0; i < cup.LowerLine.size(); ++i)
        lowerLine.push_back(g.W.project.PathList->items(static_cast<int>(cup.SidePanel.size() + 1 + i)));
    for (std::size_t i = 0; i < cup.UpperLine.size(); ++i)
        upperLine.push_back(
            g.W.project.PathList->items(static_cast<int>(cup.SidePanel.size() + 1 + cup.LowerLine.size() + i)));
    // The lower line is sewn to the bottom's circle, so both need the same number of holes to pair
    // up.
    EXPECT_EQ(g.W.countHolesOnSelectedPaths(lowerLine).size(), bottomHoles);
    // The circle and the lower line together hold 2 x bottomHoles; anything above that has to lie
    // along the seam sides.
    EXPECT_GT(holes, static_cast<int>(2 * bottomHoles));
    EXPECT_LE(g.W.countHolesOnSelectedPaths(upperLine).size(), 2u) << "at most the seam sides' end holes";
    // Guide lines in entry 3, cut lines in the current style.
    EXPECT_EQ(g.W.project.PathList->items(static_cast<int>(cup.SidePanel.size()) + 1)->FPalletIndex, 3);
    EXPECT_EQ(g.W.project.PathList->items(0)->FPalletIndex, 0);
    const TKV_Path* bottom = g.W.project.PathList->items(static_cast<int>(expected) - 2);
    EXPECT_EQ(bottom->FShapeType, ShapeTypes::Ellipse);
    EXPECT_FLOAT_EQ(bottom->FWidth, 50.0f);
    // The stitch tool's placements are part of the command's one step.
    EXPECT_EQ(g.W.editing.FUndoHistory.undoDepth(), undoBefore + 1);
    EXPECT_DOUBLE_EQ(g.W.ui.nbMarkingDistance1->value(), markingBefore) << "the marking distance is restored";
    EXPECT_EQ(g.W.ui.rbAutoPitchAdjust->isChecked(), modes[0]) << "the pitch mode is the user's";
    EXPECT_EQ(g.W.ui.rbFixedPitch->isChecked(), modes[1]);
    EXPECT_EQ(g.W.ui.rbSetNumOfHoles->isChecked(), modes[2]);
    EXPECT_DOUBLE_EQ(g.W.ui.nbNumOfStitchingHoles->value(), countBefore) << "the wanted hole count is the user's";
    EXPECT_EQ(g.W.newShapeStyle.currentPaletteIndex(), 0);
}

// Equal diameters have no sector, and ComputeFrustumPattern raises an error for them, so the
// command takes another way. The factor 58 is a percentage: 50 + 2 x 0.58 x 2 = 52.32, and pi
// times that is about 164.4 mm.
TEST(DiceCupCommand, ACylinderIsARectangleOfTheNeutralCircumference) {
    TGeneratorWindow g;
    g.answer<TfrmDiceCup>([](TfrmDiceCup& d) { d.nbDC_TopD->setValue(50); });
    g.W.action("actMakeDiceCup")->trigger();
    ASSERT_GT(g.count(), 4);
    const TKV_Path* first = g.W.project.PathList->items(0);
    // The first long side runs pi Db' along y, Db' = 50 + 2 x 0.58 x 2.
    EXPECT_NEAR(first->FEndPt.Y - first->FStartPt.Y, std::numbers::pi * 52.32, 1e-2);
}

// Every wedge the dialog allows, with cups that once went wrong: Dt 100, Db 80 at
// heights 35, 30 and 25 (98.9, 113.8 and 133.7 degrees) and Dt 120, Db 100,
// h 20 (161 degrees); the wider two once sent the upper run round by the seam
// and the lower line. Each hole is measured against the drawn lines
// themselves, sampled densely (exact_outline), not against the program's
// outlines.
struct TDiceCupCase {
    // The first three values are typed into the dialog. SectorDeg is the angle that should follow
    // from them and guards against a case that no longer has the wedge it was chosen for.
    double TopD, BottomD, Height, SectorDeg;
};

class DiceCupWedges : public ::testing::TestWithParam<TDiceCupCase> {};

TEST_P(DiceCupWedges, TheBottomSeamMatchesTheDiscAndEveryHoleLiesOnItsLine) {
    const TDiceCupCase c = GetParam();
    TGeneratorWindow g;
    g.answer<TfrmDiceCup>([c](TfrmDiceCup& d) {
        d.nbDC_TopD->setValue(c.TopD);
        d.nbDC_BottomD->setValue(c.BottomD);
        d.nbDC_CupHeight->setValue(c.Height);
    });
    g.W.action("actMakeDiceCup")->trigger();
    TDiceCupSettings s;
    s.TopD = c.TopD;
    s.BottomD = c.BottomD;
    s.CupHeight = c.Height;
    // The neutral line adds the same amount to both diameters, so their difference is unchanged.
    // For 100, 80 and 35 the slant is hypot(35, 10) = 36.4 and the angle 360 * 10 / 36.4 = 98.9
    // degrees.
    EXPECT_NEAR(ComputeFrustumPattern(s.neutralTopD(), s.neutralBottomD(), s.CupHeight).SectorAngleDeg, c.SectorDeg, 0.05);
    const TDiceCupLayout cup = makeDiceCupLayout(s, TRectF(), {}, {}, counter());
    ASSERT_EQ(cup.Problem, TDiceCupProblem::None);

    // The document in the command's order: panel, closing edge, lower and
    // upper lines, four markings, two seam guides, cut and stitching circles.
    std::size_t at = 0;
    // Hands out the next n shapes and moves the position on, so the calls must follow the
    // document's order. A call left out or moved would shift the groups after it.
    const auto take = [&](std::size_t n) {
        std::vector<const TKV_Path*> r;
        for (std::size_t i = 0; i < n; ++i) r.push_back(g.W.project.PathList->items(static_cast<int>(at++)));
        return r;
    };
    const std::vector<const TKV_Path*> panel = take(cup.SidePanel.size() + 1);
    const std::vector<const TKV_Path*> lower = take(cup.LowerLine.size());
    const std::vector<const TKV_Path*> upper = take(cup.UpperLine.size());
    // The four markings are passed over; the call is still needed to advance the position.
    take(4);
    const std::vector<const TKV_Path*> seams = take(2);
    const TKV_Path* disc = take(1).front();
    const TKV_Path* discStitch = take(1).front();
    ASSERT_EQ(disc->FShapeType, ShapeTypes::Ellipse);
    ASSERT_EQ(discStitch->FShapeType, ShapeTypes::Ellipse);

    // Gathers several shapes into one outline, so that a hole's distance is taken to the nearest
    // of them.
    const auto outlineOf = [](const std::vector<const TKV_Path*>& shapes) {
        exact_outline::Outline o;
        for (const TKV_Path* p : shapes) o.shape(*p);
        return o;
    };
    const exact_outline::Outline lowerLine = outlineOf(lower), upperLine = outlineOf(upper);
    const exact_outline::Outline seamLines = outlineOf(seams), discLine = outlineOf({discStitch});
    int onDisc = 0, onLower = 0, onUpper = 0, onSeams = 0;
    for (const TKV_Path* h : g.shapes()) {
        if (h->FShapeType != ShapeTypes::StitchHole) continue;
        // Each hole is measured against all four outlines, because the document does not say which
        // run it belongs to.
        const double dDisc = discLine.distance(h->FCenter), dLower = lowerLine.distance(h->FCenter);
        const double dUpper = upperLine.distance(h->FCenter), dSeam = seamLines.distance(h->FCenter);
        EXPECT_LE(std::min({dDisc, dLower, dUpper, dSeam}), kHoleOnPathMm)
            << "hole at (" << h->FCenter.X << ", " << h->FCenter.Y << ") lies on no line";
        // Each comparison adds 0 or 1 on its own. A hole at a corner where two lines meet
        // therefore counts for both, and the four totals may add up to more than the number of
        // holes.
        onDisc += dDisc <= kHoleOnPathMm;
        onLower += dLower <= kHoleOnPathMm;
        onUpper += dUpper <= kHoleOnPathMm;
        onSeams += dSeam <= kHoleOnPathMm;
    }
    EXPECT_GT(onDisc, 20);
    EXPECT_EQ(onLower, onDisc) << "the bottom seam is sewn hole to hole to the disc";
    // The top rim is stitched all along, not only at its two corners.
    EXPECT_GT(onUpper, onLower);
    EXPECT_GT(onSeams, 4);

    // The disc lies beside the panel: no point of the one inside the other.
    std::vector<TPointF> panelPolygon;
    for (const TKV_Path* p : panel)
        for (const TRectF& seg : p->getIntervals(false)) panelPolygon.push_back(seg.topLeft());
    // Even-odd test: a ray from the point towards larger x flips the answer at each edge it
    // crosses, so an odd number of crossings means inside. The last corner is paired with the
    // first through j.
    const auto insidePanel = [&panelPolygon](double x, double y) {
        bool inside = false;
        for (std::size_t i = 0, j = panelPolygon.size() - 1; i < panelPolygon.size(); j = i++) {
            const double xi = panelPolygon[i].X, yi = panelPolygon[i].Y, xj = panelPolygon[j].X, yj = panelPolygon[j].Y;
            // The first condition holds only when the edge's ends lie on different sides of y, so
            // yj - yi cannot be 0 in the division that follows.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
        }
        return inside;
    };
    const double r = disc->FWidth / 2.0;
    // Two checks are needed. Points on the disc's rim, one per degree, must not lie in the panel,
    // and the panel's corners must lie farther from the centre than r. The second also catches a
    // panel lying wholly inside the disc, which no rim point would reveal.
    for (int k = 0; k < 360; ++k) {
        const double a = k * std::numbers::pi / 180.0;
        EXPECT_FALSE(insidePanel(disc->FCenter.X + r * std::cos(a), disc->FCenter.Y + r * std::sin(a))) << k;
    }
    for (TPointF p : panelPolygon) EXPECT_GT(calcDistance(p, disc->FCenter), r);
}

// The last case has the 60, 50 and 90 of the worked example for the pattern, so a narrow wedge
// goes through the same checks as the wide ones.
INSTANTIATE_TEST_SUITE_P(ReviewedCups, DiceCupWedges,
                         ::testing::Values(TDiceCupCase{100, 80, 35, 98.9}, TDiceCupCase{100, 80, 30, 113.8},
                                           TDiceCupCase{100, 80, 25, 133.7}, TDiceCupCase{120, 100, 20, 161.0},
                                           TDiceCupCase{60, 50, 90, 19.97}));

// ---- Golden spiral and guides -------------------------------------------------------------------

TEST(GoldenSpiralCommand, TheRightClickedArcBecomesTenShrinkingArcs) {
    TGeneratorWindow g;
    auto arc = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, g.W.project.PathList->getNextID());
    arc->drawArcPath({0, 0}, {100, 100}, {100, 0}, {0, 100}, 90);
    // The id is kept instead of a pointer, because the command removes this arc and a pointer to
    // it would be left dangling.
    const int arcId = g.W.addGeneratedShape(std::move(arc))->FID;
    const int undoBefore = g.W.editing.FUndoHistory.undoDepth();
    // Stands for the right click: the command works on the shape with this id and not on the
    // selection.
    g.W.FLastRightClickMousePosItemID = arcId;
    g.W.action("actDrawGoldenSpiral")->trigger();
    ASSERT_EQ(g.count(), 10);
    EXPECT_EQ(g.W.project.PathList->findShapeByID(arcId), nullptr);
    double r = 100;
    std::set<int> groups;
    for (int i = 0; i < 10; ++i) {
        const TKV_Path* a = g.W.project.PathList->items(i);
        EXPECT_EQ(a->FShapeType, ShapeTypes::Arc);
        // The radius starts at 100 and shrinks by kGoldenShrink at each step. The tolerance
        // shrinks with it, with a small fixed part added for rounding.
        EXPECT_NEAR(a->FWidth, r, 1e-3 * r + 1e-4) << i;
        if (i > 0) {
            EXPECT_EQ(a->FStartPt, g.W.project.PathList->items(i - 1)->FEndPt);
        }
        groups.insert(a->FGroupID);
        r *= kGoldenShrink;
    }
    // All ten arcs share one group, and its number must be above 0.
    EXPECT_EQ(groups.size(), 1u);
    EXPECT_GT(*groups.begin(), 0);
    EXPECT_EQ(g.W.editing.FUndoHistory.undoDepth(), undoBefore + 1);
}

// The same steps with a line under the click: nothing is replaced, and no undo step is left for
// work that was not done.
TEST(GoldenSpiralCommand, AShapeOtherThanAnArcIsLeftAlone) {
    TGeneratorWindow g;
    const int id = g.W.addGeneratedShape(newLineShape({}, g.W.project.PathList->getNextID(), {0, 0}, {5, 5}))->FID;
    const int undoBefore = g.W.editing.FUndoHistory.undoDepth();
    g.W.FLastRightClickMousePosItemID = id;
    g.W.action("actDrawGoldenSpiral")->trigger();
    EXPECT_EQ(g.count(), 1);
    EXPECT_EQ(g.W.editing.FUndoHistory.undoDepth(), undoBefore);
}

TEST(RatioGuideCommands, AnswersAboveZeroAddOneSelectedPathAtScreenThirtyThirty) {
    struct Case {
        const char* action;
        const char* answer;
        bool adds;
    };
    const Case cases[] = {
        {"actDesignHelper_GoldenRatio", "50", true},      {"actDesignHelper_WhiteSilverRatio", "50", true},
        {"actDesignHelper_GoldenRatio", "12.5", true},    {"actDesignHelper_GoldenRatio", "0", false},
        {"actDesignHelper_WhiteSilverRatio", "x", false}, {"actDesignHelper_WhiteSilverRatio", "-3", false},
    };
    for (const Case& c : cases) {
        TGeneratorWindow g;
        // A scale of 4 and an offset away from the origin make screen and drawing coordinates
        // differ, so mixing up the two could not pass unnoticed.
        g.W.canvas.FScale = {4.0f, 4.0f};
        g.W.canvas.FOffset = {100.0f, 60.0f};
        QString caption;
        g.W.FGeneratorDialogs.InputQuery = [&](const QString& cap, const QString&, const QString& def) {
            caption = cap;
            EXPECT_EQ(def, "50");
            // An optional with a text stands for OK and an empty optional for Cancel. The refused
            // answers "0", "x" and "-3" are confirmed like any other and have to be turned down by
            // the command itself.
            return std::optional<QString>(c.answer);
        };
        const int undoBefore = g.W.editing.FUndoHistory.undoDepth();
        g.W.action(c.action)->trigger();
        EXPECT_FALSE(caption.isEmpty()) << c.action;
        if (!c.adds) {
            EXPECT_EQ(g.count(), 0) << c.action << " " << c.answer;
            EXPECT_EQ(g.W.editing.FUndoHistory.undoDepth(), undoBefore);
            continue;
        }
        ASSERT_EQ(g.count(), 1) << c.action;
        const TKV_Path* guide = g.W.project.PathList->items(0);
        EXPECT_EQ(guide->FShapeType, ShapeTypes::Other);
        EXPECT_TRUE(guide->FSelected);
        // The guide's first point is carried back to the screen through the current view, where it
        // must land at (30, 30) within the rounding of single precision.
        const TPointF first = g.W.canvas.view().realToScreen(guide->FData.point(0));
        EXPECT_NEAR(first.X, 30.0f, 0.05f) << c.action;
        EXPECT_NEAR(first.Y, 30.0f, 0.05f) << c.action;
        EXPECT_EQ(g.W.editing.FUndoHistory.undoDepth(), undoBefore + 1);
    }
    TGeneratorWindow g;
    g.W.FGeneratorDialogs.InputQuery = [](const QString&, const QString&, const QString&) {
        return std::optional<QString>();
    };
    g.W.action("actDesignHelper_GoldenRatio")->trigger();
    EXPECT_EQ(g.count(), 0) << "a cancelled input box draws nothing";
}

// ---- Letter stamps --------------------------------------------------------------------------------

TEST(LetterStampCommand, CalculateThenCreateFrameAddsTheBlockAsFourGroupedLines) {
    TGeneratorWindow g;
    // The font set is written to the file the simulator reads, because the command creates its
    // dialog itself and loads the sets from there.
    TLS_FontSets sets;
    auto set = std::make_unique<TLS_FontSet>();
    set->FName = "Small";
    for (auto [letter, width] : {std::pair{"A", 3.0f}, std::pair{"B", 4.0f}}) {
        auto stamp = std::make_unique<TLetterStamp>();
        stamp->FLetter = letter;
        // The widths of 3 and 4 mm give the block its size. There is one stamp of each letter, so
        // that a text using A twice runs short.
        stamp->FWidth = width;
        stamp->FQuantity = 1;
        set->FLetterStamps.push_back(std::move(stamp));
    }
    sets.push_back(std::move(set));
    ASSERT_TRUE(saveAllFontSets(letterStampSetsFilePath(g.W.dataFolders.FAppDataPath), sets, 7.0, 2.0));
    // The block is placed at the last mouse position, so the real point (10, 20) becomes its
    // corner.
    g.W.paintCache.FLastMousePos = g.W.canvas.view().realToScreen({10, 20});
    const int undoBefore = g.W.editing.FUndoHistory.undoDepth();
    g.answer<TfrmLetterStampSimulator>([](TfrmLetterStampSimulator& d) {
        EXPECT_EQ(d.cmbLS_FontSet->count(), 1);
        EXPECT_TRUE(d.btnLS_Calc->isEnabled());
        EXPECT_FALSE(d.btnLS_MakePlaceholder->isEnabled());
        EXPECT_DOUBLE_EQ(d.nbLS_LineGap->value(), 2.0) << "the file's gap";
        d.memoText->setPlainText("AB\nA");
        d.btnLS_Calc->click();
        // The longer line AB is 3 + 4 = 7 mm wide, and two lines of 7 mm with a gap of 2 make 16
        // mm. The text uses A twice while one is in stock, hence the -1.
        EXPECT_TRUE(d.memoUsage->toPlainText().contains("Size: 7.00mm x 16.00mm"));
        EXPECT_TRUE(d.memoUsage->toPlainText().contains("[A]=2 (-1)"));
        d.btnLS_MakePlaceholder->click();
    });
    g.W.action("actLetterStampSimulator")->trigger();
    ASSERT_EQ(g.count(), 4);
    const int group = g.W.project.PathList->items(0)->FGroupID;
    EXPECT_GT(group, 0);
    for (TKV_Path* s : g.shapes()) {
        EXPECT_EQ(s->FGroupID, group);
        EXPECT_TRUE(s->FSelected);
    }
    EXPECT_NEAR(g.W.project.PathList->items(0)->FStartPt.X, 10.0f, 1e-3);
    EXPECT_NEAR(g.W.project.PathList->items(1)->FEndPt.X, 17.0f, 1e-3);
    // The lower edge is 20 + 16 = 36, and the right edge above is 10 + 7 = 17.
    EXPECT_NEAR(g.W.project.PathList->items(1)->FEndPt.Y, 36.0f, 1e-3);
    // The new block is left in the dragging state, so it can be moved into place straight away.
    EXPECT_TRUE(g.W.dragging.FIsShapeDragging);
    EXPECT_EQ(g.W.editing.FUndoHistory.undoDepth(), undoBefore + 1);
}

TEST(LetterStampCommand, ClosingWithoutCreateFrameAddsNothing) {
    TGeneratorWindow g;
    const int undoBefore = g.W.editing.FUndoHistory.undoDepth();
    g.answer<TfrmLetterStampSimulator>(nullptr, QDialog::Rejected);
    g.W.action("actLetterStampSimulator")->trigger();
    EXPECT_EQ(g.count(), 0);
    EXPECT_EQ(g.W.editing.FUndoHistory.undoDepth(), undoBefore);
}

TEST(LetterStampDialog, SaveAsMakesASetAndABadCellLeavesItEmpty) {
    TemporaryHome home;
    TfrmLetterStampSimulator d;
    d.FAppDataPath = home.path();
    // The prompt takes these names one after the other: "Block" for the first save and "Script"
    // for the second.
    QStringList names = {"Block", "Script"};
    d.FPrompts.AskText = [&](const QString&, const QString&, const QString&) {
        return std::optional<QString>(names.takeFirst());
    };
    QStringList errors;
    d.FPrompts.ShowError = [&](const QString& e) { errors << e; };
    d.btnLS_AddFont->click();
    EXPECT_EQ(d.tabLS->currentWidget(), d.tabLS_EditFont);
    d.sgrid->item(0, 1)->setText("3");
    d.sgrid->item(1, 1)->setText("2");
    d.edFontName->setText("Liberation Serif");
    EXPECT_TRUE(d.FIsModified);
    d.btnLS_SaveAs->click();
    ASSERT_EQ(d.FFontSets.size(), 1u);
    EXPECT_EQ(d.FFontSets[0]->FName, "Block");
    EXPECT_EQ(d.FFontSets[0]->FFontFace, "Liberation Serif");
    EXPECT_EQ(d.FFontSets[0]->FLetterStamps.size(), 94u);
    EXPECT_EQ(d.FFontSets[0]->FLetterStamps[0]->FQuantity, 3);
    EXPECT_EQ(d.tabLS->currentWidget(), d.tabLS_Main);
    EXPECT_FALSE(d.FIsModified);
    EXPECT_TRUE(QFile::exists(d.getFilename()));

    d.btnLS_AddFont->click();
    // A text that is not a number stops the reading of the grid. One error is shown, the new set
    // stays in the list without stamps, and the editor stays open so that the cell can be
    // corrected.
    d.sgrid->item(0, 1)->setText("many");
    d.btnLS_SaveAs->click();
    ASSERT_EQ(errors.size(), 1);
    ASSERT_EQ(d.FFontSets.size(), 2u) << "the new set stays in the list";
    EXPECT_TRUE(d.FFontSets[1]->FLetterStamps.empty());
    EXPECT_EQ(d.tabLS->currentWidget(), d.tabLS_EditFont);
}

namespace {

// The file content is kept as bytes, with the UTF-8 byte order mark at its start, so that a test
// can tell whether the file was touched at all.
const QByteArray kTwoSets =
    "\xEF\xBB\xBF{\"letter_height\":7.0,\"gap\":0.0,\"font_sets\":[{\"name\":\"Small\",\"font_face\":\"Arial\","
    "\"stamps\":[{\"lt\":\"A\",\"w\":3.0,\"q\":4}]},{\"name\":\"Script\",\"font_face\":\"Arial\","
    "\"stamps\":[{\"lt\":\"B\",\"w\":4.0,\"q\":2}]}]}\n";

// The file closes when the function returns, which puts the bytes on disk before a simulator reads
// them.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives an empty array, which then differs from the expected bytes
// and fails the comparison.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The simulator the window will open, made beforehand so that its questions
// and messages are answered from the start: names from `names`, messages into `errors`.
TfrmLetterStampSimulator& prepareSimulator(TfrmKorv& w, QStringList& names, QStringList& errors) {
    // The window becomes the parent and owns the dialog. Storing it in ui.frmLetterStampSimulator
    // makes the command use this one instead of creating its own.
    w.ui.frmLetterStampSimulator = new TfrmLetterStampSimulator(&w);
    TfrmLetterStampSimulator& d = *w.ui.frmLetterStampSimulator;
    d.FPrompts.AskText = [&names](const QString&, const QString&, const QString&) {
        // The lists are captured by reference and must live as long as the dialog asks questions.
        // When the names run out, the prompt answers as if it had been cancelled.
        return names.isEmpty() ? std::nullopt : std::optional<QString>(names.takeFirst());
    };
    d.FPrompts.ShowError = [&errors](const QString& e) { errors << e; };
    d.FPrompts.Confirm = [](const QString&) { return true; };
    return d;
}

} // namespace

// Two sets of one name would not both come back from the file: the next
// opening would show the first only and the next save drop the second.
TEST(LetterStampCommand, ANameAnotherSetHasIsRefused) {
    TGeneratorWindow g;
    const QString file = letterStampSetsFilePath(g.W.dataFolders.FAppDataPath);
    writeBytes(file, kTwoSets);
    // In order of use: "Small" is refused on the first save, "Block" is accepted on the second,
    // and "Script" is refused as a new name for it.
    QStringList names = {"Small", "Block", "Script"}, errors;
    prepareSimulator(g.W, names, errors);
    g.answer<TfrmLetterStampSimulator>(
        [&](TfrmLetterStampSimulator& d) {
            ASSERT_EQ(d.cmbLS_FontSet->count(), 2);
            // Save As under a taken name: refused, the editor stays with its grid.
            d.btnLS_AddFont->click();
            d.sgrid->item(0, 1)->setText("7");
            d.btnLS_SaveAs->click();
            ASSERT_EQ(errors.size(), 1);
            EXPECT_EQ(errors[0], g.W.interfaceSettings.format(QStringLiteral("LS_NameExists"),
                                                                   {QStringLiteral("Small")}));
            EXPECT_EQ(d.FFontSets.size(), 2u);
            EXPECT_EQ(d.tabLS->currentWidget(), d.tabLS_EditFont);
            // The bytes equal the original, so the refusal comes before any writing.
            EXPECT_EQ(readBytes(file), kTwoSets) << "nothing written";
            // Under a free name it is saved.
            d.btnLS_SaveAs->click();
            ASSERT_EQ(d.FFontSets.size(), 3u);
            EXPECT_EQ(d.FFontSets[2]->FName, "Block");
            // The 7 was typed before the refused save, so the grid survived it.
            EXPECT_EQ(d.FFontSets[2]->FLetterStamps[0]->FQuantity, 7);
            // Renaming it to a taken name is refused too.
            d.cmbLS_FontSet->setCurrentIndex(2);
            d.btnLS_Rename->click();
            ASSERT_EQ(errors.size(), 2);
            // The message names the taken name. The stored set and the list entry below must both
            // still say "Block", as a change to one alone would leave them out of step.
            EXPECT_TRUE(errors[1].contains("\"Script\"")) << errors[1].toStdString();
            EXPECT_EQ(d.FFontSets[2]->FName, "Block");
            EXPECT_EQ(d.cmbLS_FontSet->itemText(2), "Block");
        },
        QDialog::Rejected);
    g.W.action("actLetterStampSimulator")->trigger();
    TLS_FontSets back;
    // Reading the file again shows what was really saved: the refused rename left no trace, and
    // the new set comes last.
    EXPECT_EQ(loadAllFontSets(file, back).AppendedNames, (QStringList{"Small", "Script", "Block"}));
    EXPECT_EQ(back.size(), 3u);
}

TEST(LetterStampCommand, ASetThatCannotBeReadLeavesTheSimulatorOpenAndStaysInTheFile) {
    TGeneratorWindow g;
    const QString file = letterStampSetsFilePath(g.W.dataFolders.FAppDataPath);
    QByteArray bytes = kTwoSets;
    // Puts an entry without a name between the two good sets, so it is the second of three, and
    // the message counts from 1.
    bytes.replace("{\"name\":\"Script\",", "{\"font_face\":\"Nameless\"},{\"name\":\"Script\",");
    writeBytes(file, bytes);
    QStringList names = {"Block"}, errors;
    prepareSimulator(g.W, names, errors);
    int opened = 0;
    g.answer<TfrmLetterStampSimulator>(
        [&](TfrmLetterStampSimulator& d) {
            ++opened;
            ASSERT_EQ(errors.size(), 1) << "said once, when the file was read";
            EXPECT_TRUE(errors[0].contains(QDir::toNativeSeparators(file))) << errors[0].toStdString();
            EXPECT_TRUE(errors[0].contains("set 2: ")) << errors[0].toStdString();
            ASSERT_EQ(d.cmbLS_FontSet->count(), 2);
            EXPECT_EQ(d.cmbLS_FontSet->itemText(1), "Script");
            EXPECT_TRUE(d.btnLS_Calc->isEnabled());
            // Saving a further set makes the program rewrite the file while it holds an entry that
            // it could not read.
            d.btnLS_AddFont->click();
            d.btnLS_SaveAs->click();
        },
        QDialog::Rejected);
    g.W.action("actLetterStampSimulator")->trigger();
    // The checks inside the fill function count for nothing if the dialog was not opened, so the
    // number of runs is checked too.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(errors.size(), 1);
    const QByteArray after = readBytes(file);
    // The unreadable entry is written back as it was, although it does not appear in the
    // simulator's list.
    EXPECT_TRUE(after.contains("{\"font_face\":\"Nameless\"}")) << after.toStdString();
    TLS_FontSets back;
    EXPECT_EQ(loadAllFontSets(file, back).AppendedNames, (QStringList{"Small", "Script", "Block"}));
    // A copy of the file as it was is kept beside it.
    const QFileInfo info(file);
    const QStringList kept = info.absoluteDir().entryList({info.fileName() + ".*.bak"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readBytes(info.absoluteDir().filePath(kept[0])), bytes);
}

// ---- Dye simulator --------------------------------------------------------------------------------

TEST(DyeSimulatorDialog, OpensWithTheModelsColourForTheDefaultRecipe) {
    TfrmDyeSimulator d;
    EXPECT_EQ(d.cmbDyeName->count(), 2);
    EXPECT_EQ(d.cmbDyeName->currentText(), "Lized REN");
    EXPECT_DOUBLE_EQ(d.numDilution->value(), 2.0);
    ASSERT_EQ(d.FRowNumberBoxes.size(), 2);
    EXPECT_DOUBLE_EQ(d.FRowNumberBoxes[0]->value(), 60.0);
    // The row controls are created along with the rows and are found here by object name, which
    // carries the row index.
    auto* first = d.findChild<QComboBox*>("cmbPigment0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->currentText(), QStringLiteral("ネイビーブルー"));
    EXPECT_EQ(d.lblDiluentInfo->text(), QStringLiteral("→ 希釈液 100%  (染料の1.0倍量)"));
    EXPECT_EQ(d.lblHex->text(), "#333234");
    EXPECT_EQ(d.lblRGB->text(), "rgb(51, 50, 52)");
    EXPECT_EQ(d.FPredicted, (TDyeRGB{51, 50, 52}));
    EXPECT_EQ(d.edtInvHex->text(), "#000080");
    EXPECT_TRUE(d.chkInvAllowDilution->isChecked());
    EXPECT_FALSE(d.tabDye->isTabEnabled(2));
    // The inverse page is filled at once.
    EXPECT_NE(d.findChild<QPushButton*>("btnApply2"), nullptr);
    // The leather picture shows the predicted colour on average.
    const QImage shown = d.imgPreview->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    const std::array<double, 3> avg = averageTextureColor(shown);
    EXPECT_NEAR(avg[0], 51, 1.0);
    EXPECT_NEAR(avg[2], 52, 1.0);
}

TEST(DyeSimulatorDialog, AmountsDilutionAndUnitThroughTheControls) {
    TfrmDyeSimulator d;
    d.FRowNumberBoxes[0]->setValue(70);
    EXPECT_DOUBLE_EQ(d.FRowNumberBoxes[1]->value(), 30.0);
    d.numDilution->setValue(1.0);
    EXPECT_EQ(d.lblDiluentInfo->text(), QStringLiteral("希釈なし"));
    // The timer's handler is called directly, so the test does not have to wait for the delayed
    // preview.
    d.DoPreviewTimer();
    // At dilution 1.0 the recipe has no diluent row, so the two dyes alone must give the same
    // colour from the model.
    EXPECT_EQ(d.FPredicted, PredictMixColor({{"navy_blue", 70}, {"lemon_yellow", 30}}, TDyeSystem::dsREN).RGB);
    d.btnUnitML->click();
    // The unit switch also rebuilds the rows, so pending events are handled before the new boxes
    // are read. The values are divided by ten, 70 and 30 becoming 7 and 3.
    QApplication::processEvents();
    ASSERT_EQ(d.FRowNumberBoxes.size(), 2);
    EXPECT_DOUBLE_EQ(d.FRowNumberBoxes[0]->value(), 7.0);
    EXPECT_DOUBLE_EQ(d.FRowNumberBoxes[1]->value(), 3.0);
    d.btnAddDye->click();
    // The second click reaches the limit of four rows, after which the button is disabled.
    d.btnAddDye->click();
    EXPECT_EQ(d.FRowNumberBoxes.size(), 4);
    EXPECT_FALSE(d.btnAddDye->isEnabled());
    auto* remove = d.findChild<QPushButton*>("btnRemove3");
    ASSERT_NE(remove, nullptr);
    remove->click();
    QApplication::processEvents();  // the rows are rebuilt after the button's event
    EXPECT_EQ(d.FRowNumberBoxes.size(), 3);
    d.btnResetRecipe->click();
    ASSERT_EQ(d.FRowNumberBoxes.size(), 2);
    EXPECT_DOUBLE_EQ(d.FRowNumberBoxes[0]->value(), 1.0) << "reset in millilitres";
    EXPECT_DOUBLE_EQ(d.numDilution->value(), 2.0);
}

TEST(DyeSimulatorDialog, TheTargetFollowsTheHexBoxAndAResultCanBeApplied) {
    TfrmDyeSimulator d;
    for (const char* text : {"1f3f7d", "#1F3F7D", "  #1F3F7D  "}) {
        // Going back to another colour first means that each spelling has to set the target by
        // itself, not merely leave the previous one in place.
        d.edtInvHex->setText("#000080");
        d.edtInvHex->setText(text);
        EXPECT_EQ(d.targetColor(), (TDyeRGB{0x1F, 0x3F, 0x7D})) << text;
        // 0x1F, 0x3F and 0x7D are 31, 63 and 125.
        EXPECT_EQ(d.lblInvRGB->text(), "rgb(31, 63, 125)");
    }
    d.edtInvHex->setText("1f3f7");
    EXPECT_EQ(d.targetColor(), (TDyeRGB{0x1F, 0x3F, 0x7D})) << "five digits change nothing";
    // Runs the delayed inverse search at once for the new target; the results are indexed by the
    // number of dyes.
    d.DoInvTimer();
    ASSERT_TRUE(d.FInvResults[4].HasResult);
    auto* apply = d.findChild<QPushButton*>("btnApply4");
    ASSERT_NE(apply, nullptr);
    apply->click();
    EXPECT_EQ(d.tabDye->currentWidget(), d.tabSimulation);
    EXPECT_TRUE(d.btnUnitPct->isChecked());
    ASSERT_EQ(d.FRowNumberBoxes.size(), 4);
    double sum = 0;
    for (TNumberBox* box : d.FRowNumberBoxes) sum += box->value();
    // The boxes show rounded amounts, so their sum may miss 100 slightly.
    EXPECT_NEAR(sum, 100.0, 0.2);
    // Checked without a call to the preview handler, so applying a result has to update the
    // prediction by itself.
    EXPECT_EQ(d.FPredicted, d.FInvResults[4].PredictedRGB) << "the card's colour is what the simulation shows";
}

// The first run is rejected, which closes the dialog but does not destroy it. The second run must
// show the same object, so whatever was entered in it is still there.
TEST(DyeSimulatorCommand, OneDialogForTheProgramsRun) {
    TGeneratorWindow g;
    int shown = 0;
    g.W.FGeneratorDialogs.Exec = [&](QDialog& dlg) {
        EXPECT_NE(qobject_cast<TfrmDyeSimulator*>(&dlg), nullptr);
        ++shown;
        return int(QDialog::Rejected);
    };
    g.W.action("actDyeSimulator")->trigger();
    TfrmDyeSimulator* first = g.W.ui.frmDyeSimulator;
    g.W.action("actDyeSimulator")->trigger();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(g.W.ui.frmDyeSimulator, first);
    EXPECT_EQ(g.count(), 0);
}

TEST(BoxJointCommand, ReturnInANumberBoxTakesTheValueAndMakesThePattern) {
    TGeneratorWindow g;
    g.W.show();
    // The dialog runs for real; typed into and confirmed with Return, as a user does.
    double width = 0.0;
    g.W.FGeneratorDialogs.Exec = [&width](QDialog& d) {
        auto* dialog = qobject_cast<TfrmBoxJoint*>(&d);
        EXPECT_NE(dialog, nullptr);
        // A zero timer fires once d.exec() has started its event loop, which is when the dialog
        // can take keys. With the dialog as its context, the call is dropped if the dialog is
        // gone.
        if (dialog)
            QTimer::singleShot(0, dialog, [dialog, &width] {
                TNumberBox* box = dialog->nbBJ_BoxWidth;
                box->setFocus();
                box->selectAll();
                QTest::keyClicks(box, QStringLiteral("60+20"));
                // Return has two jobs here: it turns "60+20" into 80, and then it triggers the
                // default button. The value is read back after both.
                QTest::keyClick(box, Qt::Key_Return);
                width = box->value();
                // Still open means Return did not press "Make Pattern".
                if (dialog->isVisible()) dialog->reject();
            });
        // Returns the real outcome of the dialog, so the pattern is made only if Return truly
        // accepted it.
        return d.exec();
    };
    g.W.action("actBoxJoint")->trigger();
    EXPECT_DOUBLE_EQ(width, 80.0) << "the expression is taken first";
    EXPECT_GT(g.count(), 0) << "Make Pattern added the box's panels";
    EXPECT_FLOAT_EQ(g.W.ui.frmBoxJoint->nbBJ_BoxWidth->value(), 80.0f);
}

// Return in a box of the dice cup takes the typed value and confirms the
// dialog, as in any dialog; every length shows its unit, which follows the
// unit setting.
TEST(DiceCupCommand, ReturnInANumberBoxTakesTheValueAndMakesTheCup) {
    TGeneratorWindow g;
    g.W.show();
    double height = 0.0;
    bool closedByReturn = false;
    QStringList units;
    g.W.FGeneratorDialogs.Exec = [&](QDialog& d) {
        auto* dialog = qobject_cast<TfrmDiceCup*>(&d);
        EXPECT_NE(dialog, nullptr);
        if (dialog)
            QTimer::singleShot(0, dialog, [&, dialog] {
                // Each length box has its unit in a label named after the box with "Unit"
                // appended. A box without such a label adds nothing to the list, so the comparison
                // with eight entries would fail.
                for (TNumberBox* box : dialog->lengthBoxes())
                    if (auto* unit = dialog->findChild<QLabel*>(box->objectName() + QStringLiteral("Unit")))
                        units << unit->text();
                TNumberBox* box = dialog->nbDC_CupHeight;
                box->setFocus();
                box->selectAll();
                QTest::keyClicks(box, QStringLiteral("80+20"));
                QTest::keyClick(box, Qt::Key_Return);
                height = box->value();
                // Read before the fallback reject, which closes the dialog too and would hide
                // whether Return had done so. The fallback keeps the test from waiting for ever.
                closedByReturn = !dialog->isVisible();
                if (dialog->isVisible()) dialog->reject();
            });
        return d.exec();
    };
    g.W.action("actMakeDiceCup")->trigger();
    EXPECT_DOUBLE_EQ(height, 100.0) << "the expression is taken first";
    EXPECT_TRUE(closedByReturn) << "Return pressed OK";
    EXPECT_GT(g.count(), 0) << "the cup was made";
    EXPECT_EQ(units, QStringList(8, QStringLiteral("mm")));

    // In inches the unit words follow.
    g.W.interfaceSettings.FOptions->applyUnitMode(umIN);
    // Emptied so that the second comparison sees just the labels of the inch run.
    units.clear();
    g.W.FGeneratorDialogs.Exec = [&](QDialog& d) {
        auto* dialog = qobject_cast<TfrmDiceCup*>(&d);
        if (dialog)
            for (TNumberBox* box : dialog->lengthBoxes())
                if (auto* unit = dialog->findChild<QLabel*>(box->objectName() + QStringLiteral("Unit")))
                    units << unit->text();
        // The second run merely reads the labels and cancels, without starting an event loop; the
        // unit words must therefore be in place when the dialog is handed over.
        return int(QDialog::Rejected);
    };
    g.W.action("actMakeDiceCup")->trigger();
    EXPECT_EQ(units, QStringList(8, QStringLiteral("in")));
}
