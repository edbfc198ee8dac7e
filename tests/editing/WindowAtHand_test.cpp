// The window as a person uses it, with real mouse, wheel and key events on
// the canvas and the controls: what a gesture leaves in the history, the
// leather simulator's key, the fit of the view beside the side panels, the
// offset tool's input, the status line's hints and range, panning with the
// space bar, where file dialogs open, and how the chosen tool stands out.
#include "mainwindow/fKV_CAD_Main.h"

#include "common/ProgramLook.h"
#include "common/TestSupport.h"
#include "editing/uCanvasTools.h"
#include "geometry/UPathConnection.h"
#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"
#include "widgets/fPaintBox.h"
#include "canvas/uCanvasRulers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>
#include <memory>

namespace {

// A main window of 1280 × 720 on the screen, the side bar pinned, at 6 px/mm.
struct THandWindow {
    TemporaryHome home;
    ProgramLook look;
    std::unique_ptr<TfrmKorv> owned = std::make_unique<TfrmKorv>();
    TfrmKorv& w = *owned;

    THandWindow() {
        w.resize(1280, 720);
        w.show();
        w.onFirstIdle();
        QApplication::processEvents();
        w.canvas.FScale = {6.0f, 6.0f};
        w.canvas.FOffset = {0.0f, 0.0f};
    }
    QPoint at(TPointF mm) const {
        const TPointF s = w.canvas.view().realToScreen(mm);
        return {int(std::lround(s.X)), int(std::lround(s.Y))};
    }
    void click(TPointF mm, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseMove(w.ui.pbox, at(mm));
        QTest::mouseClick(w.ui.pbox, Qt::LeftButton, mods, at(mm));
    }
    void key(int aKey, Qt::KeyboardModifiers mods = {}, const QString& text = {}) {
        QKeyEvent down(QEvent::KeyPress, aKey, mods, text);
        QApplication::sendEvent(w.ui.pbox, &down);
        QKeyEvent up(QEvent::KeyRelease, aKey, mods, text);
        QApplication::sendEvent(w.ui.pbox, &up);
    }
    void wheel(TPointF mm, int delta, Qt::KeyboardModifiers mods) {
        QTest::mouseMove(w.ui.pbox, at(mm));
        QWheelEvent e(at(mm), w.ui.pbox->mapToGlobal(at(mm)), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.ui.pbox, &e);
    }
    void tool(TToolKind t) { QTest::mouseClick(w.toolButton(t), Qt::LeftButton); }
    // A horizontal line drawn with the line tool at height y, then picked with the select tool.
    void selectedLine(float y) {
        tool(TToolKind::Line);
        click({10, y});
        click({60, y});
        key(Qt::Key_Escape);
        tool(TToolKind::Select);
        click({30, y});
    }
    QString text(const QString& key) const { return w.interfaceSettings.text(key); }
    // A rectangle drawn with the rectangle tool, corner to corner.
    void rectangle(TPointF a, TPointF b) {
        tool(TToolKind::Rect);
        click(a);
        click(b);
        tool(TToolKind::Select);
    }
    // The drawing's box on the canvas, in pixels.
    QRectF drawingOnCanvas() const {
        const TRectF box = calcBoundaryOfShapes(w.project.PathList->shapes());
        const TPointF a = w.canvas.view().realToScreen({box.Left, box.Top});
        const TPointF b = w.canvas.view().realToScreen({box.Right, box.Bottom});
        return QRectF(QPointF(a.X, a.Y), QPointF(b.X, b.Y));
    }
};

} // namespace

// ---- Gestures and the history ---------------------------------------------------------------

TEST(WindowAtHand, CtrlWheelOverAnEmptyCanvasKeepsTheWorkThatCanBeRedone) {
    THandWindow h;
    h.tool(TToolKind::Line);
    h.click({10, 10});
    h.click({60, 10});
    ASSERT_EQ(h.w.project.PathList->count(), 1);
    h.key(Qt::Key_Escape);
    h.key(Qt::Key_Escape);
    h.w.action(QStringLiteral("actUndo"))->trigger();
    ASSERT_EQ(h.w.project.PathList->count(), 0);
    ASSERT_TRUE(h.w.action(QStringLiteral("actRedo"))->isEnabled());
    const int depth = h.w.editing.FUndoHistory.undoDepth();
    // One notch each way with Ctrl over the empty canvas, then Ctrl let go.
    h.wheel({40, 40}, 120, Qt::ControlModifier);
    h.wheel({40, 40}, -120, Qt::ControlModifier);
    h.key(Qt::Key_Control);
    QTest::mouseClick(h.w.ui.pbox, Qt::LeftButton, {}, h.at({80, 80}));
    EXPECT_EQ(h.w.editing.FUndoHistory.undoDepth(), depth);
    EXPECT_TRUE(h.w.action(QStringLiteral("actRedo"))->isEnabled());
    EXPECT_EQ(h.w.ui.lblStatus->text().contains(QStringLiteral("Rotate")), false);
    h.w.action(QStringLiteral("actRedo"))->trigger();
    EXPECT_EQ(h.w.project.PathList->count(), 1) << "the line comes back";
}

TEST(WindowAtHand, KeyboardRotationMovesTheStatusLinesRange) {
    THandWindow h;
    h.selectedLine(10);
    const QString before = h.w.ui.lblRange->text();
    ASSERT_FALSE(before.isEmpty());
    const int depth = h.w.editing.FUndoHistory.undoDepth();
    for (int i = 0; i < 5; ++i) h.key(Qt::Key_BraceRight, Qt::ShiftModifier, QStringLiteral("}"));
    EXPECT_NE(h.w.ui.lblRange->text(), before) << "the range follows the turned line";
    EXPECT_EQ(h.w.editing.FUndoHistory.undoDepth(), depth + 5) << "one step per key release";
}

TEST(WindowAtHand, SpaceDragPansAndChangesNothing) {
    THandWindow h;
    h.rectangle({10, 10}, {50, 40});
    const int depth = h.w.editing.FUndoHistory.undoDepth();
    const std::string drawing = h.w.project.PathList->items(0)->FData.toSvgText();
    const TPointF offset = h.w.canvas.FOffset;
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, {}, QStringLiteral(" "));
    QApplication::sendEvent(h.w.ui.pbox, &space);
    // From a side of the rectangle: without the space bar that would move it.
    const QPoint from = h.at({30, 10});
    QTest::mousePress(h.w.ui.pbox, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 5; ++i) {
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(10 * i, 6 * i)),
                         h.w.ui.pbox->mapToGlobal(QPointF(from + QPoint(10 * i, 6 * i))), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(h.w.ui.pbox, &move);
    }
    QTest::mouseRelease(h.w.ui.pbox, Qt::LeftButton, {}, from + QPoint(50, 30));
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, {}, QStringLiteral(" "));
    QApplication::sendEvent(h.w.ui.pbox, &spaceUp);
    EXPECT_FLOAT_EQ(h.w.canvas.FOffset.X, offset.X + 50.0f);
    EXPECT_FLOAT_EQ(h.w.canvas.FOffset.Y, offset.Y + 30.0f);
    EXPECT_EQ(h.w.editing.FUndoHistory.undoDepth(), depth);
    EXPECT_EQ(h.w.project.PathList->items(0)->FData.toSvgText(), drawing);
    // Without the space bar a left drag from empty canvas pans nothing.
    const TPointF after = h.w.canvas.FOffset;
    QTest::mousePress(h.w.ui.pbox, Qt::LeftButton, {}, h.at({70, 70}));
    QTest::mouseRelease(h.w.ui.pbox, Qt::LeftButton, {}, h.at({75, 75}));
    EXPECT_TRUE(h.w.canvas.FOffset.identicalTo(after));
}

// ---- The leather simulator's key ------------------------------------------------------------

TEST(WindowAtHand, KeyUShowsTheLeatherPanelAsItsButtonDoesAndExplainsAnEmptyCatalog) {
    THandWindow h;
    ASSERT_FALSE(h.w.ui.tabRight->isVisible());
    h.key(Qt::Key_U, {}, QStringLiteral("u"));
    EXPECT_EQ(h.w.currentTool(), TToolKind::LeatherSimulator);
    EXPECT_TRUE(h.w.ui.tabRight->isVisible());
    EXPECT_EQ(h.w.ui.tabRight->currentWidget(), h.w.ui.tabTop_Leather);
    // Offline, in a fresh data folder, the catalog holds no leather: the panel says why.
    ASSERT_NE(h.w.ui.lblLeatherCatalogEmpty, nullptr);
    EXPECT_TRUE(h.w.ui.lblLeatherCatalogEmpty->isVisible());
    EXPECT_EQ(h.w.ui.lblLeatherCatalogEmpty->text(), h.text(QStringLiteral("lblLeatherCatalogEmpty")));
    EXPECT_TRUE(h.w.ui.lblLeatherCatalogEmpty->wordWrap());
    EXPECT_LE(h.w.ui.lblLeatherCatalogEmpty->width(), h.w.ui.tabTop_Leather->width());
    // The same as the button.
    h.tool(TToolKind::Select);
    EXPECT_FALSE(h.w.ui.tabRight->isVisible());
    h.tool(TToolKind::LeatherSimulator);
    EXPECT_TRUE(h.w.ui.tabRight->isVisible());
    EXPECT_EQ(h.w.ui.tabRight->currentWidget(), h.w.ui.tabTop_Leather);
    // In the language of the window.
    for (QAction* item : h.w.ui.miLanguage->actions())
        if (item->data().toString() == QLatin1String("de")) item->trigger();
    h.key(Qt::Key_U, {}, QStringLiteral("u"));
    EXPECT_EQ(h.w.ui.lblLeatherCatalogEmpty->text(),
              h.w.interfaceSettings.FMultiLang->getTranslation("de", "lblLeatherCatalogEmpty"));
}

// ---- Fit to drawing and the side panels -----------------------------------------------------

TEST(WindowAtHand, FitToDrawingShowsTheWholeDrawingCentredAndAPanelKeepsItInView) {
    THandWindow h;
    // A rectangle wider than tall, as in the review: fitted by its width.
    h.rectangle({16, 11}, {96, 41});
    h.w.action(QStringLiteral("actResetView"))->trigger();
    QApplication::processEvents();
    const QRectF canvas(0, 0, h.w.ui.pbox->width(), h.w.ui.pbox->height());
    QRectF d = h.drawingOnCanvas();
    EXPECT_TRUE(canvas.contains(d)) << "the whole drawing is on the canvas, none under the side bar";
    EXPECT_NEAR(d.left(), canvas.right() - d.right(), 1.5) << "even margins left and right";
    EXPECT_NEAR(d.top(), canvas.bottom() - d.bottom(), 1.5) << "even margins top and bottom";
    // The pinned side bar stands beside the canvas, not over it.
    const QRect bar(h.w.ui.pnlRight2->mapTo(&h.w, QPoint(0, 0)), h.w.ui.pnlRight2->size());
    const QRect canvasInWindow(h.w.ui.pbox->mapTo(&h.w, QPoint(0, 0)), h.w.ui.pbox->size());
    if (h.w.ui.pnlRight2->isVisible()) {
        EXPECT_FALSE(bar.intersects(canvasInWindow));
    }
    // The stitch tool's pricking-iron panel narrows the canvas; the drawing stays in view.
    h.key(Qt::Key_P, {}, QStringLiteral("p"));
    QApplication::processEvents();
    ASSERT_TRUE(h.w.ui.tabRight->isVisible());
    const QRectF narrower(0, 0, h.w.ui.pbox->width(), h.w.ui.pbox->height());
    EXPECT_LT(narrower.width(), canvas.width());
    d = h.drawingOnCanvas();
    EXPECT_TRUE(narrower.contains(d)) << "left " << d.left() << " right " << d.right() << " of " << narrower.width();
}

// ---- The offset tool and the hints ----------------------------------------------------------

TEST(WindowAtHand, TheOffsetToolOffsetsTheShapesSelectedBeforeIt) {
    THandWindow h;
    h.selectedLine(20);
    ASSERT_EQ(h.w.countSelectedShapes(false, false), 1);
    h.key(Qt::Key_O, {}, QStringLiteral("o"));
    EXPECT_EQ(h.w.currentTool(), TToolKind::Offset);
    EXPECT_EQ(h.w.countSelectedShapes(false, false), 1) << "the selection is the tool's input";
    EXPECT_EQ(h.w.ui.lblToolHint->fullText(), h.text(QStringLiteral("toolHint_sbOffset_1")));
    // A click beside the line, on no shape, makes the copy there.
    h.click({30, 30});
    ASSERT_EQ(h.w.project.PathList->count(), 2);
    const TKV_Path* copy = h.w.project.PathList->items(1);
    EXPECT_NEAR(copy->FStartPt.Y, 20.0f + float(h.w.ui.nbOffsetDist1->value()), 1e-3);
    EXPECT_EQ(h.w.ui.lblToolHint->fullText(), h.text(QStringLiteral("toolHint_sbOffset_0")));
}

TEST(WindowAtHand, EveryToolShowsWhatToClickNextInTheStatusLine) {
    {
        THandWindow each;
        for (QAbstractButton* b : each.w.ui.FToolGroup->buttons()) {
            if (!b->isEnabled()) continue;
            QTest::mouseClick(b, Qt::LeftButton);
            const QString hint = each.w.ui.lblToolHint->fullText();
            EXPECT_FALSE(hint.isEmpty()) << b->objectName().toStdString();
            EXPECT_TRUE(each.w.ui.lblToolHint->isVisible()) << b->objectName().toStdString();
        }
    }
    THandWindow h;
    // The line tool's hint follows its clicks.
    h.tool(TToolKind::Line);
    EXPECT_EQ(h.w.ui.lblToolHint->fullText(), h.text(QStringLiteral("toolHint_sbLine_0")));
    h.click({10, 10});
    EXPECT_EQ(h.w.ui.lblToolHint->fullText(), h.text(QStringLiteral("toolHint_sbLine_1")));
    h.click({40, 10});
    EXPECT_EQ(h.w.ui.lblToolHint->fullText(), h.text(QStringLiteral("toolHint_sbLine_0")));
    // Rounding corners: after the first line, the second.
    h.tool(TToolKind::Mentori);
    EXPECT_EQ(h.w.ui.lblToolHint->fullText(), h.text(QStringLiteral("toolHint_sbMentori_0")));
    h.click({25, 10});
    EXPECT_EQ(h.w.ui.lblToolHint->fullText(), h.text(QStringLiteral("toolHint_sbMentori_1")));
    // In German, in German.
    for (QAction* item : h.w.ui.miLanguage->actions())
        if (item->data().toString() == QLatin1String("de")) item->trigger();
    ASSERT_EQ(h.w.interfaceSettings.FLangID, QStringLiteral("de"));
    EXPECT_EQ(h.w.ui.lblToolHint->fullText(),
              h.w.interfaceSettings.FMultiLang->getTranslation("de", "toolHint_sbMentori_1"));
    EXPECT_NE(h.w.ui.lblToolHint->fullText(),
              h.w.interfaceSettings.FMultiLang->getTranslation("en", "toolHint_sbMentori_1"));
}

TEST(WindowAtHand, EveryHintKeyHasItsTextInEveryLanguage) {
    THandWindow h;
    const QStringList codes = h.w.interfaceSettings.FMultiLang->languageCodes();
    ASSERT_EQ(codes.size(), 15);
    for (QAbstractButton* b : h.w.ui.FToolGroup->buttons()) {
        const TToolKind tool = toolKindOfButton(b->objectName());
        for (int points = 0; points <= 4; ++points)
            for (int lines = 0; lines <= 2; ++lines) {
                TToolHintState st;
                st.ClickedPoints = points;
                st.SelectedShapes = lines;
                st.SelectedLines = lines;
                st.StitchStarted = points > 0;
                const QString key = toolHintKey(tool, st);
                for (const QString& code : codes)
                    EXPECT_FALSE(h.w.interfaceSettings.FMultiLang->languageTable(code).value(key).isEmpty())
                        << key.toStdString() << " in " << code.toStdString();
            }
    }
}

// ---- What stands where ----------------------------------------------------------------------

TEST(WindowAtHand, TheDemoPanelStandsBelowTheScaleBar) {
    THandWindow h;
    h.w.ui.pnlOpenDemoAtStartup->show();
    // The canvas's resize places it.
    h.w.resize(1200, 700);
    QApplication::processEvents();
    EXPECT_GE(h.w.ui.pnlOpenDemoAtStartup->y(), kScaleBarBottom);
    // Also after a change of language, which refits it.
    for (QAction* item : h.w.ui.miLanguage->actions())
        if (item->data().toString() == QLatin1String("ja")) item->trigger();
    EXPECT_GE(h.w.ui.pnlOpenDemoAtStartup->y(), kScaleBarBottom);
    EXPECT_LE(h.w.ui.pnlOpenDemoAtStartup->geometry().right(), h.w.ui.pbox->width());
}

TEST(WindowAtHand, TheChosenToolButtonStandsOutFromTheOthers) {
    THandWindow h;
    h.tool(TToolKind::Line);
    const auto meanGrey = [](QWidget* b) {
        const QImage img = b->grab().toImage();
        double sum = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) sum += qGray(img.pixel(x, y));
        return sum / (img.width() * img.height());
    };
    const double chosen = meanGrey(h.w.toolButton(TToolKind::Line));
    const double other = meanGrey(h.w.toolButton(TToolKind::Rect));
    EXPECT_GT(std::abs(chosen - other), 50.0) << chosen << " against " << other;
}

// ---- File dialogs -------------------------------------------------------------------------

TEST(WindowAtHand, FileDialogsOpenInTheHomeFolderThenInTheFolderLastUsed) {
    THandWindow h;
    QTemporaryDir elsewhere;
    const QString picked = QDir(elsewhere.path()).filePath(QStringLiteral("shapes.svg"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(testDataPath("svg/basic_shapes.svg")), picked));
    QStringList openedIn;
    bool choose = true;
    // Answers whatever opens: the file dialog notes its folder and picks the
    // file (or is cancelled); a message that follows an import is closed.
    QTimer answerer;
    answerer.setInterval(0);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dlg = qobject_cast<QFileDialog*>(modal)) {
            openedIn << dlg->directory().absolutePath();
            if (choose) {
                dlg->selectFile(picked);
                static_cast<QDialog*>(dlg)->accept();
            } else {
                static_cast<QDialog*>(dlg)->reject();
            }
        } else if (auto* other = qobject_cast<QDialog*>(modal)) {
            other->reject();
        }
    });
    answerer.start();
    const auto answer = [&](bool aChoose) { choose = aChoose; };
    // The program was started from another folder than home.
    const QString started = QDir::currentPath();
    answer(true);
    h.w.action(QStringLiteral("actImportSVG"))->trigger();
    answer(false);
    h.w.action(QStringLiteral("actImportSVG"))->trigger();
    ASSERT_EQ(openedIn.size(), 2);
    EXPECT_EQ(QDir(openedIn[0]), QDir(QDir::homePath()));
    EXPECT_NE(QDir(openedIn[0]), QDir(started));
    EXPECT_EQ(QDir(openedIn[1]), QDir(elsewhere.path())) << "the folder last used";
    EXPECT_EQ(QDir(QFileInfo(fileDialogPath(QStringLiteral("korvel.pdf"))).absolutePath()), QDir(elsewhere.path()));
}

TEST(WindowAtHand, TheLeatherPanelsNoteIsInTheLanguageTheProgramStartedIn) {
    TemporaryHome home;
    QDir().mkpath(home.path() + QStringLiteral("/korvel"));
    QFile ini(home.path() + QStringLiteral("/korvel/kv_options.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[General]\nLangID=de\n");
    ini.close();
    TfrmKorv w;
    w.resize(1280, 720);
    w.show();
    w.onFirstIdle();
    ASSERT_EQ(w.interfaceSettings.FLangID, QStringLiteral("de"));
    QKeyEvent down(QEvent::KeyPress, Qt::Key_U, {}, QStringLiteral("u"));
    QApplication::sendEvent(w.ui.pbox, &down);
    ASSERT_TRUE(w.ui.lblLeatherCatalogEmpty->isVisible());
    EXPECT_EQ(w.ui.lblLeatherCatalogEmpty->text(),
              w.interfaceSettings.FMultiLang->getTranslation("de", "lblLeatherCatalogEmpty"));
}
