// The main window's start-up, regions, menus, actions and interface language,
// offscreen with HOME in a temporary folder.
#include "widgets/fExpander.h"
#include "widgets/fFormParts.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "widgets/fNumberBox.h"
#include "mainwindow/uMainWindowCommands.h"

#include "common/TestSupport.h"
#include "common/TextTableFixture.h"
#include "common/TranslatedLayoutCheck.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTabWidget>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QStackedWidget>
#include <QTextStream>
#include <QToolButton>

namespace {

// The entries of a menu as names: an action's or item's object name, "-" for
// a separator, ">name" for a sub-menu.
QStringList entryNames(const QMenu* menu) {
    // Separators and sub-menus keep their place in the list, so callers can compare order as well
    // as membership: first() is the head of the menu and mid(size - 3) its last three entries. A
    // sub-menu is named after its QMenu, not after the action that opens it. Hidden entries are
    // listed too, because actions() does not look at visibility.
    QStringList names;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            names << QStringLiteral("-");
        else if (a->menu())
            names << QStringLiteral(">") + a->menu()->objectName();
        else
            names << a->objectName();
    }
    return names;
}

// The return type is void because ASSERT_TRUE returns from the function it stands in; a failed
// open ends this helper, not the calling test. Opening with WriteOnly empties an existing file but
// creates no parent folder, so callers run mkpath first. The QFile closes at the end of the scope,
// so the bytes are on disk before a window is built to read them.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The search covers the whole widget tree below the window and gives null when no label has that
// name. Callers use the result without a check, so the name must be one the form really has.
QLabel* labelNamed(const TfrmKorv& w, const char* name) { return w.findChild<QLabel*>(QString::fromLatin1(name)); }

TEST(MainWindowStart, CreatesTheDataFolders) {
    TemporaryHome home;
    // Checked before the window exists, so that the folders found afterwards can only be the
    // constructor's work.
    ASSERT_FALSE(QDir(home.path() + "/korvel").exists());
    TfrmKorv w;
    EXPECT_TRUE(QDir(home.path() + "/korvel").exists());
    EXPECT_TRUE(QDir(home.path() + "/korvel/repository").exists());
    EXPECT_TRUE(QDir(home.path() + "/korvel/catalogs").exists());
    // The comparison is exact, so the stored paths carry no trailing slash; code that appends a
    // file name has to add one.
    EXPECT_EQ(w.dataFolders.FAppDataPath, home.path() + "/korvel");
    EXPECT_EQ(w.dataFolders.FRepositoryPath, home.path() + "/korvel/repository");
    EXPECT_EQ(w.dataFolders.FCatalogPath, home.path() + "/korvel/catalogs");
}

// Only the repository folder exists beforehand, with a file in it. The constructor must fill in
// the missing catalogs folder without recreating or emptying the one already there.
TEST(MainWindowStart, ExistingDataFoldersAreKept) {
    TemporaryHome home;
    QDir(home.path()).mkpath("korvel/repository");
    writeFile(home.path() + "/korvel/repository/index.json", "{}");
    TfrmKorv w;
    EXPECT_TRUE(QFile::exists(home.path() + "/korvel/repository/index.json"));
    EXPECT_TRUE(QDir(home.path() + "/korvel/catalogs").exists());
}

TEST(MainWindowStart, DataFolderThatCannotBeMadeAbortsTheStart) {
    TemporaryHome home;
    // A file where the folder should be.
    writeFile(home.path() + "/korvel", "not a folder");
    // A plain file already holds the name, so the folder cannot be made whatever the user's rights
    // are. The constructor must throw std::runtime_error instead of giving a window without its
    // data folders.
    EXPECT_THROW(TfrmKorv w, std::runtime_error);
}

TEST(MainWindowStart, CaptionWithAndWithoutAProject) {
    TemporaryHome home;
    TfrmKorv w;
    EXPECT_EQ(w.windowTitle(), "Korvel ver3.7.9");
    // Only the last part of the path reaches the title, followed by the program's own caption. An
    // empty path brings the bare caption back, which shows that the title is built anew on each
    // call and not added to.
    w.updateWindowCaption("/home/user/projects/bags/bag.kvc");
    EXPECT_EQ(w.windowTitle(), "bag.kvc - Korvel ver3.7.9");
    w.updateWindowCaption(QString());
    EXPECT_EQ(w.windowTitle(), "Korvel ver3.7.9");
}

TEST(MainWindowStart, StartValuesOfTheSharedState) {
    TemporaryHome home;
    TfrmKorv w;
    EXPECT_TRUE(w.canvas.FScale.identicalTo(TPointF(10, 10)));
    EXPECT_TRUE(w.canvas.FOffset.identicalTo(TPointF(0, 0)));
    EXPECT_TRUE(w.canvas.FShowGrid);
    EXPECT_FALSE(w.canvas.FShowRuler);
    EXPECT_TRUE(w.canvas.FIsBlackBackgroundMode);
    EXPECT_FLOAT_EQ(w.FBackdropAlpha, 0.8f);
    EXPECT_FLOAT_EQ(w.canvas.FPrintLineFactor, 1.0f);
    EXPECT_TRUE(w.editing.FUseMousePasteMode);
    EXPECT_FALSE(w.servicesRun.FDoneOnce);
    // The largest allowed value, 999999999, is below the 32-bit limit of 2147483647, so toInt can
    // read the whole range without overflow.
    const int random = w.session.FRandomStr.toInt();
    EXPECT_GE(random, 0);
    EXPECT_LE(random, 999999999) << "wider than four digits, so copies of the program practically never share a name";
    // An ASSERT, because the next check reads entry 0, which an empty list would not have.
    ASSERT_EQ(w.newShapeStyle.FPalletList.size(), 40u);
    EXPECT_TRUE(w.newShapeStyle.FPalletList[0]->FIsSelected);
    // New shapes take entry 0's dark-background style.
    EXPECT_EQ(w.newShapeStyle.FCurrentColor, 0xFF00FFFFu);
    EXPECT_FLOAT_EQ(w.newShapeStyle.FCurrentThickness, 1.5f);
    // Initial control states.
    EXPECT_FALSE(w.ui.btnRecalcIntersections->isVisibleTo(&w));
    // The window is never shown in this test, so isVisible() would be false for every widget.
    // isVisibleTo(&w) tells instead whether the widget would appear once the window does, which is
    // the state the constructor chose.
    EXPECT_FALSE(w.ui.LayoutTangent->isVisibleTo(&w));
    EXPECT_TRUE(w.ui.rbArc_3_points->isChecked());
    EXPECT_TRUE(w.ui.sbSelect->isChecked());
    EXPECT_EQ(w.ui.tabConTop->currentWidget(), w.ui.tabTop_Home);
    EXPECT_FALSE(w.ui.Expander1->isExpanded());
    EXPECT_EQ(w.ui.FLintAnimTimer->interval(), 450);
    // The timer has its interval from the start but must not be running yet.
    EXPECT_FALSE(w.ui.FLintAnimTimer->isActive());
    EXPECT_FALSE(w.ui.timerCheckUpdate->isActive());
    EXPECT_EQ(w.ui.lblStatus->text(), "Coordinate info:");
    EXPECT_EQ(w.ui.lblTotalLength->text(), "-");
    // English is the start language where the system's is not in the table.
    EXPECT_TRUE(w.interfaceSettings.FMultiLang->isSupported(w.interfaceSettings.FLangID));
    // The language code is kept twice, in the interface settings and in the options object. The
    // two must agree from the start, so that saving the options stores the language actually
    // shown.
    EXPECT_EQ(w.interfaceSettings.FOptions->FLangID, w.interfaceSettings.FLangID);
}

TEST(MainWindowMenus, MainMenuHoldsTheMenusFromLeftToRight) {
    TemporaryHome home;
    TfrmKorv w;
    QStringList titles;
    QStringList names;
    // Each entry of the menu bar is expected to open a menu; a plain action would have a null
    // menu() here.
    for (QAction* a : w.ui.MainMenu1->actions()) {
        titles << a->menu()->title();
        names << a->menu()->objectName();
    }
    EXPECT_EQ(names, QStringList({"miFile", "miEdit", "miView", "miTools", "miLayer", "miGenerators", "miHelp",
                                  "miLanguage"}));
    // The ampersand belongs to the title: Qt takes it as the mark of the keyboard mnemonic and
    // does not draw it, so it has to be in the expected text.
    EXPECT_EQ(titles.first(), "&File");
    EXPECT_EQ(titles.at(5), "Generators and Simulators");
    EXPECT_EQ(titles.last(), QString::fromUtf8("言語(Language)"));
}

TEST(MainWindowMenus, FileMenuEntriesInOrder) {
    TemporaryHome home;
    TfrmKorv w;
    // The separators are part of the comparison, so moving a command across a group border fails
    // just as a changed order does.
    const QStringList expected = {
        "actNewProject",    "actLoadProject",   "actOpenNewWindow", "-", "actSaveProject", "actSaveProjectAs", "-",
        "actExportAsSVG",   "actExportAsDXF",   "actExportAsPDF",   "actExportAsSTL", "-", "actPrint",       "-",
        "actImportSVG",     "-",                "actImportCatalog", "actExportCatalog", "-", "actClose"};
    EXPECT_EQ(entryNames(w.ui.miFile), expected);
    const QStringList captions = {"New Project", "Load Project...", "Open New Window"};
    // The captions can be matched by plain index because no separator stands among the first three
    // entries; the first one follows actOpenNewWindow.
    for (int i = 0; i < captions.size(); ++i) EXPECT_EQ(w.ui.miFile->actions().at(i)->text(), captions.at(i));
    EXPECT_EQ(w.action("actClose")->text(), "Exit");
}

TEST(MainWindowMenus, ViewMenuEndsWithTheLintToggleAndToolsWithTheThreadCommand) {
    TemporaryHome home;
    TfrmKorv w;
    const QStringList view = entryNames(w.ui.miView);
    // The run-time toggle has to come after the designed entries, so the last three are compared:
    // the two background choices, then the toggle.
    EXPECT_EQ(view.mid(view.size() - 3),
              QStringList({"actSetGridBackgroundBlack", "actSetGridBackgroundWhite", "miShowLintWarnings"}));
    EXPECT_EQ(w.ui.FMiShowLintWarnings->text(), "Show drawing-check warnings");
    EXPECT_TRUE(w.ui.FMiShowLintWarnings->isChecked());
    EXPECT_EQ(entryNames(w.ui.miTools).last(), "actChangeThreadColor");
    EXPECT_EQ(entryNames(w.ui.miTools).first(), ">miBezier");
    EXPECT_EQ(w.ui.miTools->actions().first()->menu()->title(), "Bezier curve");
}

TEST(MainWindowMenus, ShapeMenuStartsWithTheRunTimeItems) {
    TemporaryHome home;
    TfrmKorv w;
    const QStringList names = entryNames(w.ui.pmForSelectedItems);
    // An ASSERT, so that the first six names are compared only when the menu has that many.
    ASSERT_GE(names.size(), 6);
    EXPECT_EQ(names.mid(0, 6), QStringList({"actResolveIssues", "actResolveAll", "miTrimToClose", "-",
                                            "actMoveOrCopyWithSetDistance", "actExtendOrTrimLines"}));
    // Visibility here belongs to the menu entry, not to an open menu: the resolve-all entry below
    // counts as visible although neither the window nor the menu is shown. Hidden entries still
    // hold their positions, which is why their names appear in the list above.
    EXPECT_FALSE(w.ui.FMiResolveIssues->isVisible());
    EXPECT_TRUE(w.ui.FMiResolveAll->isVisible());
    // Shown but greyed out, unlike its two neighbours, which are hidden altogether while there is
    // nothing for them to do.
    EXPECT_FALSE(w.ui.FMiResolveAll->isEnabled());
    EXPECT_FALSE(w.ui.FMiTrimToClose->isVisible());
    EXPECT_EQ(w.ui.FMiTrimToClose->text(), "Tidy up connected lines of the same type (close)");
    EXPECT_EQ(names.last(), "actReversePath");
}

TEST(MainWindowActions, OneActionListWithTheDesignedNamesAndShortcuts) {
    TemporaryHome home;
    TfrmKorv w;
    // The count is checked against two sources. The design table shows that each designed action
    // was created and none added on the side; the literal number below makes a change to the table
    // itself show up, so it has to be adjusted together with the table.
    EXPECT_EQ(w.actionList().size(), static_cast<qsizetype>(mainWindowActions().size()));
    EXPECT_EQ(w.actionList().size(), 154);
    struct ShortcutCase {
        const char* action;
        const char* keys;
    };
    const ShortcutCase cases[] = {
        {"actNewProject", "Ctrl+N"},       {"actSaveProjectAs", "Ctrl+Shift+S"}, {"actClose", "Ctrl+Q"},
        {"actRedo", "Ctrl+Shift+Z"},       {"actDeselectAll", "Ctrl+D"},        {"actAlignMiddleV", "Ctrl+Alt+V"},
        {"actShowHidePrintAreas", "F7"},   {"actLayer_AddNewLayer", "Ctrl+Alt+N"},
        {"actDeleteStitchingHolesOnSelectedPaths", "Ctrl+Del"},
    };
    for (const auto& c : cases) {
        QAction* a = w.action(c.action);
        // Stops at the first unknown name and prints it, before the pointer is used.
        ASSERT_NE(a, nullptr) << c.action;
        // PortableText reads the key names in their fixed English form, so the comparison does not
        // depend on the language of the system the test runs on.
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(c.keys), QKeySequence::PortableText)) << c.action;
    }
    // Captions where the text table has none come from the design.
    EXPECT_EQ(w.action("actImportTranslationFile")->text(), "Import Translation TSV File...");
    EXPECT_EQ(w.action("actSetGridBackgroundWhite")->text(), "White Background");
    // One key, one command: no shortcut is given to two actions.
    QHash<QKeySequence, QString> seen;
    // The hash maps each shortcut to the first action that had it, so a clash can name both
    // actions. Actions without a shortcut are skipped; otherwise they would all share the empty
    // key sequence and be reported as clashes.
    for (QAction* a : w.actionList()) {
        if (a->shortcut().isEmpty()) continue;
        EXPECT_FALSE(seen.contains(a->shortcut())) << a->objectName().toStdString() << " and "
                                                   << seen.value(a->shortcut()).toStdString();
        seen.insert(a->shortcut(), a->objectName());
    }
}

TEST(MainWindowActions, CommandsNotYetBuiltStartDisabled) {
    TemporaryHome home;
    TfrmKorv w;
    // The full list of actions offered on a fresh window with no selection. Entries such as
    // actAlignment or actOrder are there as well as the plain commands, so a newly enabled action
    // of either kind has to be added here.
    const QStringList runnable = {"actClose", "actOpenOptions", "actImportTranslationFile", "actAlignment",
                                  "actOrder", "actBezierMenu",  "actLayer",                 "actGeneratorsMenu",
                                  "actSelectAll", "actDeselectAll", "actDeleteDuplicates", "actClearAll",
                                  "actNewProject", "actLoadProject", "actSaveProject", "actSaveProjectAs",
                                  "actOpenDemoProject", "actExportAsSTL",
                                  // the canvas's view commands and the palette menu
                                  "actResetView", "actShowHideGrid", "actShowHideDimensionLines",
                                  "actSetGridBackgroundBlack", "actSetGridBackgroundWhite",
                                  "actLinePaletteShowHide", "actLinePaletteSelectAll",
                                  "actLinePaletteUnselectLineType", "actLinePaletteUnselectOthers",
                                  // the editing commands that need no selection to be offered
                                  "actPasteFromClipboard", "actOrder_BringToFront", "actOrder_SendToBack",
                                  "actConvertACopyToPath", "actMoveOrCopyWithSetDistance", "actSetAsRotationCenter",
                                  "actDrawBoundary", "actSplitIntoN", "actEditShapeSize", "actRotateCW1Deg",
                                  "actRotateCW5Deg", "actRotateCCW1Deg", "actRotateCCW5Deg", "actSpecifyRotationAngle",
                                  "actMakeSelectedLineHorizontal", "actMakeSelectedLineVertical", "actScaleUp1",
                                  "actScaleUp5", "actScaleDown1", "actScaleDown5", "actSpecifyScaleRatio",
                                  "actSpecifyScaleRatioHorizontally", "actSpecifyScaleRatioVertically",
                                  "actReversePath", "actLayer_AddNewLayer", "actLayer_ChangeName",
                                  "actLayer_ToggleIndependentLayer", "actLayer_IgnoreLayer",
                                  "actLayer_HighlightShapesOnCurrentLayer", "actLayer_MoveToAnotherLayer",
                                  // the stitching commands the empty selection allows
                                  "actDeleteStitchingHolesOnSelectedPaths", "actChangeThreadColor",
                                  "actShowHideStitchingSimulator", "actToggleAlwaysShowStitchSimulator",
                                  "actFixStitchingOrder", "actBoxStitch", "actExtractAsBoxStitchLine",
                                  // the tangent tool
                                  "actDrawCommonTangent",
                                  // the pattern generators and simulators
                                  "actBoxJoint", "actWatchBand", "actJigSaw", "actMakeCapPattern", "actMakeDiceCup",
                                  "actDrawGoldenSpiral", "actDesignHelper_GoldenRatio",
                                  "actDesignHelper_WhiteSilverRatio", "actDyeSimulator", "actLetterStampSimulator", "actVisitWebsite", "actVisitFAQ", "actViewHotKeyList", "actViewReleaseNotes", "actHowToUseMandala", "actVisitYouTube", "actVisitTwitter", "actShowReleaseNote", "actShowLicenseAgreement", "actShowDonation", "actShowAbout", "actOpenNewWindow", "actEditFontList", "actBackToSelectMode", "actPrint", "actExportAsPDF", "actShowHidePrintAreas", "actImportCatalog", "actSimulateWithLeatherPicture", "actLeatherSim_RotateImage", "actSim_ZoomIn1pct", "actSim_ZoomIn5pct", "actSim_ZoomOut1pct", "actSim_ZoomOut5pct", "actSim_ResetZoom", "actImportRepository",
                                  // the backdrops
                                  "actAddBackdrop", "actShowHideTracings",
                                  // the text, dimension and marking tools' commands
                                  "actCenterLine", "actShowHideScale",
                                  // the Bezier handle menu and chain smoothing
                                  "actBezierCp_makeOpponentFlat", "actBezierCp_makeOpponentSameLength",
                                  "actBezierCp_makeOpponentSymmetric", "actBezier_G1Smoothing",
                                  "actBezier_G2Smoothing",
                                  // export and import
                                  "actExportAsSVG", "actExportAsDXF", "actImportSVG", "actSetAsSnapPoint"};
    // The comparison works in both directions: a listed action that is disabled fails, and so does
    // an enabled action that is not listed. Enabling a command therefore means extending the list.
    for (QAction* a : w.actionList())
        EXPECT_EQ(a->isEnabled(), runnable.contains(a->objectName())) << a->objectName().toStdString();
    // Nothing selected, one layer, nothing exported yet.
    for (const char* name : {"actCopyToClipboard", "actCutToClipboard", "actLayer_DeleteLayer", "actLayer_MoveUp",
                             "actAlignLeft", "actFlipHorizontally", "actUndo"})
        EXPECT_FALSE(w.action(name)->isEnabled()) << name;
    // Menu items and buttons bound to one action share its state.
    auto* btnNew = w.findChild<QToolButton*>("btnNewProject");
    // The button is fetched by name and used directly afterwards, so a missing one has to end the
    // test here.
    ASSERT_NE(btnNew, nullptr);
    EXPECT_TRUE(btnNew->isEnabled());
    EXPECT_EQ(btnNew->text(), "New Project");
    // Only the action is disabled, never the button. The button must follow through its binding,
    // which is what allows the rest of the program to switch commands in one place.
    w.action("actNewProject")->setEnabled(false);
    EXPECT_FALSE(btnNew->isEnabled());
    // This button goes with actUndo, which was found disabled above because there is nothing to
    // undo yet.
    EXPECT_FALSE(w.ui.btnUndo->isEnabled());
    EXPECT_TRUE(w.ui.Label32->isEnabled());
    EXPECT_EQ(w.ui.Label32->text(), "Settings...");
    // The two background choices form one group with black checked, menu and radio buttons alike.
    EXPECT_TRUE(w.action("actSetGridBackgroundBlack")->isChecked());
    EXPECT_FALSE(w.action("actSetGridBackgroundWhite")->isChecked());
    EXPECT_TRUE(w.ui.rbBlackBG->isChecked());
    EXPECT_FALSE(w.ui.rbWhiteBG->isChecked());
    // setChecked emits toggled but not triggered, so the other action and both radio buttons must
    // follow from the checked state alone, without the command being run by a click.
    w.action("actSetGridBackgroundWhite")->setChecked(true);
    EXPECT_FALSE(w.action("actSetGridBackgroundBlack")->isChecked());
    EXPECT_TRUE(w.ui.rbWhiteBG->isChecked());
    EXPECT_FALSE(w.ui.rbBlackBG->isChecked());
}

TEST(MainWindowLayout, RegionsAsDesigned) {
    TemporaryHome home;
    TfrmKorv w;
    // Sizes and positions are settled only when the layouts have run, which takes a shown window
    // and one pass of the event loop. Read earlier, the geometry would still hold provisional
    // values.
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.ui.pnlTopBar->height(), 41);
    EXPECT_EQ(w.ui.StatusBar1->height(), 22);
    EXPECT_EQ(w.ui.pnlLogo->width(), 113);
    EXPECT_EQ(w.ui.pbRulerX->height(), 25);
    EXPECT_EQ(w.ui.pbRulerY->width(), 25);
    // The position is measured inside the panel that holds the canvas and rulers. The horizontal
    // ruler starts at 25, just the width of the vertical ruler, so the corner between them stays
    // free.
    EXPECT_EQ(w.ui.pbRulerX->mapTo(w.ui.pnlUnderPbox, QPoint(0, 0)).x(), 25);
    EXPECT_EQ(w.ui.tabConTop->count(), 14);
    EXPECT_FALSE(w.ui.tabRight->isVisible());
    EXPECT_FALSE(w.ui.CalloutPanel1->isVisible());
    EXPECT_TRUE(w.ui.pbox->isVisible());
    EXPECT_EQ(w.ui.pnlPallet->height(), 375);
    // The tool column holds the 18 tools, the select tool pressed and usable.
    const QList<QToolButton*> tools = w.ui.pnlLeft->findChildren<QToolButton*>();
    // The column may hold other tool buttons, so only names starting with "sb" are counted.
    // findChildren goes through the tree in child order, which is why first() and last() also
    // check the order of the tools.
    QStringList toolNames;
    for (QToolButton* b : tools)
        if (b->objectName().startsWith("sb")) toolNames << b->objectName();
    EXPECT_EQ(toolNames.size(), 18);
    EXPECT_EQ(toolNames.first(), "sbSelect");
    EXPECT_EQ(toolNames.last(), "sbLeatherSimulator");
    EXPECT_TRUE(w.ui.sbSelect->isEnabled());
    w.close();
}

TEST(MainWindowLayout, RightPanelsSwitchAt1081) {
    TemporaryHome home;
    TfrmKorv w;
    w.show();
    // Processes events before reading, so the answer reflects the latest resize. geometry() is
    // relative to the parent, so comparing the two tops presumes that both panels stand in the
    // same one.
    auto buttonsBelowBase = [&] {
        QApplication::processEvents();
        // Without the side bar the empty base is hidden: nothing is above the buttons.
        return w.ui.pnlRightBase->isVisible() &&
               w.ui.pnlRightButtons->geometry().top() > w.ui.pnlRightBase->geometry().top();
    };
    // Tall enough for the side bar above the buttons in one column.
    const int tall = 1250;
    // The narrowest width that still gets the wide layout. The height is ample, so width alone
    // decides in this step and the next.
    w.resize(1081, tall);
    QApplication::processEvents();
    EXPECT_TRUE(w.isWideRightLayout());
    EXPECT_TRUE(w.ui.pnlRightBase->isAncestorOf(w.ui.pnlRight2));
    EXPECT_TRUE(buttonsBelowBase());

    // One pixel less is enough to switch: 1081 is wide, 1080 is not.
    w.resize(1080, tall);
    QApplication::processEvents();
    // A minimum size could keep the window wider than asked. The checks below would then judge
    // another width than the border case, so the test stops here if the resize was not carried out
    // in full.
    ASSERT_EQ(w.width(), 1080);
    EXPECT_FALSE(w.isWideRightLayout());
    // Switching the layout moves the side bar to another parent instead of building a second one:
    // below the base panel when wide, directly on the central widget when narrow. Its controls and
    // their values live on through the move.
    EXPECT_EQ(w.ui.pnlRight2->parentWidget(), w.centralWidget());
    EXPECT_FALSE(buttonsBelowBase());
    // Standing on the window, the side bar is left of the command column.
    EXPECT_LT(w.ui.pnlRight2->geometry().right(), w.ui.pnlRight->geometry().left());
    // Giving a widget a new parent hides it in Qt, so the switch has to show the side bar again.
    // The same check follows on the way back to the wide layout.
    EXPECT_TRUE(w.ui.pnlRight2->isVisible());

    w.resize(1280, tall);
    QApplication::processEvents();
    EXPECT_TRUE(w.isWideRightLayout());
    EXPECT_TRUE(w.ui.pnlRightBase->isAncestorOf(w.ui.pnlRight2));
    EXPECT_TRUE(w.ui.pnlRight2->isVisible());

    // Too short for one column, the side bar keeps a column of its own, so
    // that its palette shows whole instead of scrolled half out of sight.
    w.resize(1280, 720);
    // The width of 1280 gave the wide layout a moment ago at a height of 1250. At 720 it must not,
    // so the decision rests on both measures, and a change of height alone has to trigger it.
    QApplication::processEvents();
    EXPECT_FALSE(w.isWideRightLayout());
    EXPECT_EQ(w.ui.pnlRight2->parentWidget(), w.centralWidget());
    EXPECT_LT(w.ui.pnlRight2->geometry().right(), w.ui.pnlRight->geometry().left());
    // The palette's top left corner is expressed in the coordinates of the scroll area's viewport,
    // and its own size is added. contains() is true only if the whole rectangle lies inside, so a
    // palette scrolled or cut by even one pixel fails.
    const QRect palette(w.ui.pnlPallet->mapTo(w.ui.sbxSideBar->viewport(), QPoint(0, 0)), w.ui.pnlPallet->size());
    EXPECT_TRUE(w.ui.sbxSideBar->viewport()->rect().contains(palette));
    w.close();
}

// ------------------------------------------------------------------ language

TEST(MainWindowLanguage, MenuListsTheLanguagesSortedByCodeThenTheFixedItems) {
    TemporaryHome home;
    TfrmKorv w;
    QStringList codes;
    // Each language entry carries its code as the action's data. The separator and the fixed items
    // below carry none, which is how the loop tells them apart.
    for (QAction* a : w.ui.miLanguage->actions())
        if (!a->data().toString().isEmpty()) codes << a->data().toString();
    EXPECT_EQ(codes, QStringList({"am", "de", "en", "es", "fr", "it", "ja", "no", "pb", "pl", "ro", "ru", "tr", "uk",
                                  "zh-cn"}));
    const QStringList names = entryNames(w.ui.miLanguage);
    EXPECT_EQ(names.mid(names.size() - 3), QStringList({"-", "miBecomeATranslator", "actImportTranslationFile"}));
    // Index 1 is "de", second in code order after "am". The caption is the language's own name for
    // itself, not a translation into the current language.
    EXPECT_EQ(w.ui.miLanguage->actions().at(1)->text(), "Deutsch");
    // Exactly the current language is checked.
    int checked = 0;
    for (QAction* a : w.ui.miLanguage->actions()) {
        if (!a->isChecked()) continue;
        ++checked;
        // The check mark must sit on the language in use; the count below rules out that no entry
        // is checked, which this loop alone would let pass.
        EXPECT_EQ(a->data().toString(), w.interfaceSettings.FLangID);
    }
    EXPECT_EQ(checked, 1);
}

TEST(MainWindowLanguage, SwitchingRecaptionsMenusButtonsAndControls) {
    TemporaryHome home;
    TfrmKorv w;
    // The test relies on the German entries added below and on English for the rest:
    // actLoadProject gets no German text here and must show its English caption after the switch.
    keepOnlyEnglish(*w.interfaceSettings.FMultiLang);
    TMultiLang& table = *w.interfaceSettings.FMultiLang;
    table.addTranslation("de", "actNewProject", "Neues Projekt");
    table.addTranslation("de", "miFile", "&Datei");
    table.addTranslation("de", "miRotation", "Drehen/Skalieren");
    table.addTranslation("de", "sbSelect", "AUSWAHL");
    table.addTranslation("de", "chkPinSideBar", "Seitenleiste anheften");
    // The key of a combo box entry is the box's name, an underscore and the entry's index, so this
    // is the text of item 1.
    table.addTranslation("de", "cmbCornerMode_1", "Alle Verbindungen");
    // A selection other than the first is made before the switch. Replacing the item texts must
    // not move it; clearing and refilling the box would set it back.
    w.ui.cmbCornerMode->setCurrentIndex(2);

    QAction* german = w.ui.miLanguage->findChild<QAction*>("miLang_de");
    ASSERT_NE(german, nullptr);
    // Goes through the menu entry as a user would, so one trigger has to do everything: change the
    // code in both places, move the check mark and recaption the form.
    german->trigger();
    EXPECT_EQ(w.interfaceSettings.FLangID, "de");
    EXPECT_EQ(w.interfaceSettings.FOptions->FLangID, "de");
    EXPECT_TRUE(german->isChecked());
    EXPECT_FALSE(w.ui.miLanguage->findChild<QAction*>("miLang_en")->isChecked());
    EXPECT_EQ(w.action("actNewProject")->text(), "Neues Projekt");
    EXPECT_EQ(w.findChild<QToolButton*>("btnNewProject")->text(), "Neues Projekt");
    EXPECT_EQ(w.ui.miFile->title(), "&Datei");
    EXPECT_EQ(w.findChild<QMenu*>("miRotation")->title(), "Drehen/Skalieren");
    EXPECT_EQ(w.ui.sbSelect->text(), "AUSWAHL");
    // Side-bar captions may be broken into lines to fit the narrow column.
    EXPECT_EQ(unwrappedCaption(w.ui.chkPinSideBar), "Seitenleiste anheften");
    EXPECT_EQ(w.ui.cmbCornerMode->itemText(1), "Alle Verbindungen");
    EXPECT_EQ(w.ui.cmbCornerMode->currentIndex(), 2);
    // Texts without a German entry show the English one; the Language menu's title never changes.
    EXPECT_EQ(w.action("actLoadProject")->text(), "Load Project...");
    EXPECT_EQ(w.ui.miLanguage->title(), QString::fromUtf8("言語(Language)"));
    // Texts set from keys that are not component names.
    EXPECT_EQ(w.ui.btnAddLayer->text(), "Add a new layer");
    EXPECT_EQ(unwrappedCaption(w.ui.chkHighlightActiveLayer), "Toggle Highlighting the shapes on the active layer");

    // The way back shows that the English texts are looked up again rather than lost when the
    // German ones were set.
    w.ui.miLanguage->findChild<QAction*>("miLang_en")->trigger();
    EXPECT_EQ(w.interfaceSettings.FLangID, "en");
    EXPECT_EQ(w.action("actNewProject")->text(), "New Project");
    EXPECT_EQ(w.ui.miFile->title(), "&File");
    EXPECT_EQ(w.ui.sbSelect->text(), "SELECT");
    EXPECT_FALSE(german->isChecked());
}

TEST(MainWindowLanguage, HomeButtonsFitTheirCaptions) {
    TemporaryHome home;
    TfrmKorv w;
    keepOnlyEnglish(*w.interfaceSettings.FMultiLang);
    w.interfaceSettings.FMultiLang->addTranslation("de", "actResetView", "Alles anzeigen und zentrieren");
    // Calls the language change directly, without the menu; the width of the button must be
    // recalculated as part of it.
    w.applyLanguage("de");
    // Text width plus 25; 3 px for the difference between the text's bounding box and its advance.
    const QFontMetrics fm(w.ui.btnResetView->font());
    // With a caption 200 pixels wide the button would have to be 222 to 228 pixels wide.
    EXPECT_NEAR(w.ui.btnResetView->width(), fm.horizontalAdvance("Alles anzeigen und zentrieren") + 25, 3);
    // The table has no Japanese text for this button here, so it falls back to "View All". The
    // language still counts as "ja", and the button must shrink again to the shorter caption
    // instead of keeping the German width.
    w.applyLanguage("ja");
    EXPECT_EQ(w.interfaceSettings.FLangID, "ja");
    EXPECT_NEAR(w.ui.btnResetView->width(), fm.horizontalAdvance("View All") + 25, 3);
}

TEST(MainWindowLanguage, SavedLanguageIsTheStartLanguage) {
    TemporaryHome home;
    QDir(home.path()).mkpath("korvel");
    // Written before the window is built, because the constructor reads the saved language.
    writeFile(home.path() + "/korvel/kv_options.ini", "[General]\nLangID=fr\n");
    {
        TfrmKorv w;
        EXPECT_EQ(w.interfaceSettings.FLangID, "fr");
        EXPECT_TRUE(w.ui.miLanguage->findChild<QAction*>("miLang_fr")->isChecked());
    }
    // The first window is gone by the end of its block, so the next one starts from this file
    // alone.
    writeFile(home.path() + "/korvel/kv_options.ini", "[General]\nLangID=xx\n");
    TfrmKorv w;
    // A saved code the table does not know gives way to the system's or English.
    EXPECT_NE(w.interfaceSettings.FLangID, "xx");
    // The exact language is left open because it depends on the system the test runs on; what is
    // fixed is that the table knows it.
    EXPECT_TRUE(w.interfaceSettings.FMultiLang->isSupported(w.interfaceSettings.FLangID));
}

TEST(MainWindowLanguage, MmBecomesInInInchModeAndComesBack) {
    TemporaryHome home;
    TfrmKorv w;
    struct Case {
        const char* text;
        const char* inInches;
    };
    // The unit is replaced only where "mm" stands as a word of its own, bounded by a space or the
    // end of the text: "a mm b" becomes "a in b". In brackets, joined to a number or inside a
    // longer run of letters it stays, as in "(mm)", "10mm" and "mmm".
    const Case cases[] = {
        {"Gap mm", "Gap in"},
        {"mm", "in"},
        {"a mm b", "a in b"},
        {"mm from the clicked Point", "in from the clicked Point"},
        {"(mm)", "(mm)"},
        {"10mm", "10mm"},
        {"mmm", "mmm"},
        {"Metrics (mm)", "Metrics (mm)"},
    };
    QList<QLabel*> labels;
    for (const Case& c : cases) {
        // With a panel of the window as parent the labels belong to the window's tree, so
        // localizeForm reaches them and the window deletes them.
        auto* l = new QLabel(QString::fromUtf8(c.text), w.ui.pnlLayer);
        labels << l;
    }
    // The setting is changed first and the form localized after it; in the opposite order the
    // captions would still be written for the old unit.
    w.interfaceSettings.FOptions->applyUnitMode(umIN);
    w.localizeForm(&w);
    // The labels stand in the side bar, whose narrow column may break them into lines.
    for (int i = 0; i < labels.size(); ++i)
        EXPECT_EQ(unwrappedCaption(labels[i]), QString::fromUtf8(cases[i].inInches)) << i;
    // The marking distance's unit stands in a label of its own, outside the translated words.
    EXPECT_EQ(labelNamed(w, "lblMarkingPosUnit")->text(), "in");
    EXPECT_EQ(labelNamed(w, "lblMarkingPos2")->text(), "from the clicked point");
    EXPECT_EQ(labelNamed(w, "lblLineLengthUnit")->text(), "in");

    // The way back has to restore the original text, not swap the words in reverse, since "in" is
    // also an ordinary English word and could not be told from a replaced unit.
    w.interfaceSettings.FOptions->applyUnitMode(umMM);
    w.localizeForm(&w);
    for (int i = 0; i < labels.size(); ++i) EXPECT_EQ(unwrappedCaption(labels[i]), QString::fromUtf8(cases[i].text)) << i;
    EXPECT_EQ(labelNamed(w, "lblMarkingPosUnit")->text(), "mm");
    EXPECT_EQ(labelNamed(w, "lblMarkingPos2")->text(), "from the clicked point");
    EXPECT_EQ(labelNamed(w, "lblLineLengthUnit")->text(), "mm");
}

// The marking distance's unit comes from the unit setting in every language:
// it stands in a label of its own, and no translation carries "mm" in its words.
TEST(MainWindowLanguage, TheMarkingDistanceShowsTheUnitOfTheSettingInEveryLanguage) {
    TemporaryHome home;
    TfrmKorv w;
    w.interfaceSettings.FOptions->applyUnitMode(umIN);
    // Runs through all codes of the shipped table, so a language added later is covered without
    // touching the test. applyLanguage alone has to set the unit label; there is no separate
    // localizeForm call.
    for (const QString& code : w.interfaceSettings.FMultiLang->languageCodes()) {
        w.applyLanguage(code);
        EXPECT_EQ(labelNamed(w, "lblMarkingPosUnit")->text(), "in") << code.toStdString();
        // The search is for the bare letters in lower case, so a translation with a word such as
        // "Nummer" in one of these two labels would be reported as well.
        for (const char* words : {"lblMarkingPos1", "lblMarkingPos2"})
            EXPECT_FALSE(labelNamed(w, words)->text().contains(QStringLiteral("mm"))) << code.toStdString() << " " << words;
    }
    w.interfaceSettings.FOptions->applyUnitMode(umMM);
    w.applyLanguage(QStringLiteral("ja"));
    EXPECT_EQ(labelNamed(w, "lblMarkingPosUnit")->text(), "mm");
}

// Tooltips, tab titles, the memo's title and the status line follow the language and come back.
TEST(MainWindowLanguage, TooltipsTabsAndTheStatusLineFollowTheLanguage) {
    TemporaryHome home;
    TfrmKorv w;
    // The header is fetched once and read after several switches, so a language change has to
    // retitle this widget rather than put a new one in its place.
    QWidget* memoHeader = w.ui.Expander1->header();
    w.applyLanguage(QStringLiteral("de"));
    EXPECT_EQ(w.ui.sbSelect->toolTip(), QStringLiteral("Tastenkürzel: A"));
    EXPECT_EQ(w.ui.tabRight->tabText(0), QStringLiteral("Stecheisen"));
    EXPECT_EQ(static_cast<QAbstractButton*>(memoHeader)->text(), QStringLiteral("Notizen"));
    EXPECT_EQ(w.ui.lblStatus->text(), QStringLiteral("Koordinaten:"));
    // Until a position is reported the line shows a placeholder, "Koordinaten:" in German. The
    // first report replaces it with a text that starts with the scale, in the current language.
    w.updateStatusPosition(10, 10);
    EXPECT_TRUE(w.ui.lblStatus->text().startsWith(QStringLiteral("Maßstab "))) << w.ui.lblStatus->text().toStdString();
    w.applyLanguage(QStringLiteral("ja"));
    EXPECT_EQ(w.ui.sbSelect->toolTip(), QString::fromUtf8("ショートカットキー: A"));
    EXPECT_EQ(w.ui.tabRight->tabText(1), QString::fromUtf8("マンダラ"));
    w.applyLanguage(QStringLiteral("en"));
    EXPECT_EQ(w.ui.sbSelect->toolTip(), QStringLiteral("Hotkey: A"));
    // Too long for the narrow column on one line: in two, whole.
    EXPECT_EQ(w.ui.tabRight->tabText(0), QStringLiteral("Pricking\nIrons"));
    // The line break belongs to the tab title only. The tooltip keeps the title with a plain
    // space, so it reads as one line.
    EXPECT_EQ(w.ui.tabRight->tabToolTip(0), QStringLiteral("Pricking Irons"));
    EXPECT_EQ(static_cast<QAbstractButton*>(memoHeader)->text(), QStringLiteral("Memo"));
    w.updateStatusPosition(10, 10);
    EXPECT_TRUE(w.ui.lblStatus->text().startsWith(QStringLiteral("Scale "))) << w.ui.lblStatus->text().toStdString();
}

// A message box's standard buttons speak the interface language too.
TEST(MainWindowLanguage, StandardButtonsOfMessageBoxesSpeakTheLanguage) {
    TemporaryHome home;
    TfrmKorv w;
    // The words stand in the order Yes, No, Cancel, OK, the same order in which the button texts
    // are collected below.
    const std::pair<const char*, QStringList> cases[] = {
        {"de", {"&Ja", "&Nein", "Abbrechen", "OK"}},
        {"ja", {QString::fromUtf8("はい(&Y)"), QString::fromUtf8("いいえ(&N)"), QString::fromUtf8("キャンセル"), "OK"}},
        {"zh-cn", {QString::fromUtf8("是(&Y)"), QString::fromUtf8("否(&N)"), QString::fromUtf8("取消"),
                   QString::fromUtf8("确定")}},
        {"en", {"&Yes", "&No", "Cancel", "OK"}},
    };
    for (const auto& [lang, words] : cases) {
        w.applyLanguage(QString::fromLatin1(lang));
        // A new box is made after each language change, because the buttons get their texts when
        // they are created. It is never opened: the texts can be read without showing it, so
        // nothing blocks the test.
        QMessageBox box(QMessageBox::Question, QStringLiteral("Korvel"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Ok, &w);
        const QStringList shown = {box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::No)->text(),
                                   box.button(QMessageBox::Cancel)->text(), box.button(QMessageBox::Ok)->text()};
        EXPECT_EQ(shown, words) << lang;
    }
}

TEST(MainWindowLanguage, LanguageSwitchedInInchModeShowsTheNewTextsBackInMillimetres) {
    TemporaryHome home;
    TfrmKorv w;
    keepOnlyEnglish(*w.interfaceSettings.FMultiLang);
    // Unlike the English text, this German one carries the unit in its own words, so it must be
    // converted as soon as the language is switched in inch mode.
    w.interfaceSettings.FMultiLang->addTranslation("de", "lblMarkingPos2", "mm vom geklickten Punkt");
    w.interfaceSettings.FOptions->applyUnitMode(umIN);
    w.localizeForm(&w);
    EXPECT_EQ(labelNamed(w, "lblMarkingPos2")->text(), "from the clicked point");
    // The text kept for the return to millimetres has to change along with the language. Were the
    // English one still kept, going back to millimetres would show "from the clicked point" in a
    // German interface.
    w.applyLanguage("de");
    EXPECT_EQ(labelNamed(w, "lblMarkingPos2")->text(), "in vom geklickten Punkt");
    w.interfaceSettings.FOptions->applyUnitMode(umMM);
    w.localizeForm(&w);
    EXPECT_EQ(labelNamed(w, "lblMarkingPos2")->text(), "mm vom geklickten Punkt");
    // Switching the language in millimetres must not bring an older text back.
    w.applyLanguage("en");
    EXPECT_EQ(labelNamed(w, "lblMarkingPos2")->text(), "from the clicked point");
}

TEST(MainWindowLanguage, ImportReplacesTheLanguagesOfTheMenu) {
    TemporaryHome home;
    TfrmKorv w;
    const QString path = home.path() + "/two.tsv";
    // The columns are separated by tabs. The row with the key two-letter-codes gives each column
    // its language, the LanguageName row the captions for the menu, and the other rows are texts
    // by key.
    writeFile(path, QString::fromUtf8("x\ttwo-letter-codes\ten\tsv\tda\n"
                                      "x\tLanguageName\tEnglish\tSvenska\tDansk\n"
                                      "x\tactNewProject\tNew Project\tNytt projekt\tNyt projekt\n")
                        .toUtf8());
    const QString before = w.interfaceSettings.FLangID;
    // An empty result means success; a failed import returns its message instead.
    EXPECT_TRUE(w.importTranslationFile(path, true).isEmpty());
    QStringList codes;
    for (QAction* a : w.ui.miLanguage->actions()) {
        if (a->data().toString().isEmpty()) continue;
        codes << a->data().toString();
        // The new menu starts without a check mark, even if the code in use is among the imported
        // ones, because importing does not choose a language.
        EXPECT_FALSE(a->isChecked());
    }
    // The file lists en, sv, da; the menu sorts them by code.
    EXPECT_EQ(codes, QStringList({"da", "en", "sv"}));
    // The interface keeps its language until the user picks one.
    EXPECT_EQ(w.interfaceSettings.FLangID, before);
    w.ui.miLanguage->findChild<QAction*>("miLang_sv")->trigger();
    EXPECT_EQ(w.action("actNewProject")->text(), "Nytt projekt");
    EXPECT_TRUE(w.ui.miLanguage->findChild<QAction*>("miLang_sv")->isChecked());
    // The fixed items must still follow the languages after the menu has been filled anew.
    EXPECT_EQ(entryNames(w.ui.miLanguage).last(), "actImportTranslationFile");
}

TEST(MainWindowLanguage, FailedImportReportsAndKeepsTheTable) {
    TemporaryHome home;
    TfrmKorv w;
    const QString path = home.path() + "/bad.tsv";
    // The same key appears twice with different Swedish texts, which makes the import fail
    // although every row is well formed.
    writeFile(path, "x\ttwo-letter-codes\ten\tsv\n"
                    "x\tactUndo\tUndo\tAngra\n"
                    "x\tactUndo\tUndo\tAngra igen\n");
    const QString error = w.importTranslationFile(path, true);
    EXPECT_FALSE(error.isEmpty());
    // The import takes over everything or nothing: the old languages are still there and none of
    // the new file's columns has slipped in.
    EXPECT_TRUE(w.interfaceSettings.FMultiLang->isSupported("ja"));
    EXPECT_FALSE(w.interfaceSettings.FMultiLang->isSupported("sv"));
    // The 15 languages plus the separator, the translator item and the import item, 18 entries in
    // all. A menu rebuilt halfway would show another number.
    EXPECT_EQ(w.ui.miLanguage->actions().size(), 15 + 3);
    // An override cursor holds for the whole application, so one left behind on the failing path
    // would stay after the import has ended.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// ------------------------------------------------------------- options, close

TEST(MainWindowOptions, CloseWritesTheOptionsFile) {
    TemporaryHome home;
    const QString ini = home.path() + "/korvel/kv_options.ini";
    {
        TfrmKorv w;
        // Building the window must not write the file; only closing does. Otherwise its existence
        // below would prove nothing about close().
        EXPECT_FALSE(QFile::exists(ini));
        w.show();
        EXPECT_TRUE(w.close());
        EXPECT_FALSE(w.isVisible());
    }
    ASSERT_TRUE(QFile::exists(ini));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith("[Version]\nAppVersion=3.7.9\n")) << text.left(80).toStdString();
    // The palette has 40 entries numbered from 0, so section 39 is the last one and shows that the
    // list was written to its end.
    EXPECT_TRUE(text.contains("[LinePallet39]"));
    EXPECT_TRUE(text.contains("[Font]\nRequireReset=0\n"));
}

TEST(MainWindowOptions, FileWrittenAtCloseKeepsForeignKeysAndParsesInPython) {
    TemporaryHome home;
    QDir(home.path()).mkpath("korvel");
    const QString ini = home.path() + "/korvel/kv_options.ini";
    // Three cases in one file: a section the program does not know, a decimal comma and a number
    // below the allowed range. The first must survive the rewriting, the other two must come out
    // corrected.
    writeFile(ini, "[MCP]\nEnableServer=1\n[Print]\nCalibrationX=0,5\n[Edit]\nGuaranteedUndoSteps=-3\n");
    {
        TfrmKorv w;
        // The comma is read as a decimal point, so "0,5" gives 0.5 and is written back as "0.5".
        EXPECT_FLOAT_EQ(w.interfaceSettings.FOptions->FPrintCalibration.X, 0.5f);
        // A value below the minimum is raised to it: -3 becomes 1, and the file then holds 1.
        EXPECT_EQ(w.interfaceSettings.FOptions->FGuaranteedUndoSteps, 1);
        // Closing saves the options even though the window was never shown.
        w.close();
    }
    // The checks on reading have already run by now; only the parsing of the written file depends
    // on Python.
    if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
    // The strict mode rejects a section or key that occurs twice, so keeping foreign keys must not
    // duplicate the program's own. Without interpolation a percent sign in a value is taken
    // literally.
    const char* script = R"PY(
import configparser, sys
c = configparser.ConfigParser(strict=True, interpolation=None)
with open(sys.argv[1], encoding="utf-8") as f:
    c.read_file(f)
assert c["Version"]["AppVersion"] == "3.7.9"
assert c["MCP"]["EnableServer"] == "1"
assert c["Print"]["CalibrationX"] == "0.5"
assert c["Edit"]["GuaranteedUndoSteps"] == "1"
assert all(("LinePallet%d" % i) in c for i in range(40))
print("ok")
)PY";
    QProcess python;
    python.start("/usr/bin/python3", {"-c", QString::fromUtf8(script), ini});
    // Waits up to 30 seconds. An ASSERT, because the exit code means something only once the
    // process has ended.
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The script prints this as its last step, so it appears only when the file was parsed and all
    // its assertions held.
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), "ok");
}

TEST(MainWindowOptions, SavedSettingsComeBackAtTheNextStart) {
    TemporaryHome home;
    {
        TfrmKorv w;
        w.interfaceSettings.FOptions->FUseAutoSave = true;
        // The settings come from different places: the options object, the palette entries and the
        // controls themselves. close() has to gather them all, since nothing here saves them one
        // by one.
        w.newShapeStyle.FPalletList[0]->FColor_BlackMode = 0xFF123456u;
        w.ui.cmbCornerMode->setCurrentIndex(1);
        w.ui.nbCornerAngle->setValue(120);
        w.ui.nbDim_Gap1->setValue(4.5);
        w.ui.chkPinSideBar->setChecked(false);
        w.close();
    }
    TfrmKorv w;
    EXPECT_TRUE(w.interfaceSettings.FOptions->FUseAutoSave);
    EXPECT_EQ(w.newShapeStyle.FPalletList[0]->FColor_BlackMode, 0xFF123456u);
    // New shapes take entry 0's style as the file has it.
    EXPECT_EQ(w.newShapeStyle.FCurrentColor, 0xFF123456u);
    EXPECT_EQ(w.ui.cmbCornerMode->currentIndex(), 1);
    // The box is off because corner mode 1 does not use the angle. Its value is still saved and
    // restored, so it is there again when the mode is switched back.
    EXPECT_FALSE(w.ui.nbCornerAngle->isEnabled());
    EXPECT_DOUBLE_EQ(w.ui.nbCornerAngle->value(), 120);
    EXPECT_DOUBLE_EQ(w.ui.nbDim_Gap1->value(), 4.5);
    EXPECT_FALSE(w.ui.chkPinSideBar->isChecked());
    // With the side bar not pinned, the start hides the right panel and shows the handle in its
    // place; the two are never meant to be visible together.
    EXPECT_FALSE(w.ui.pnlRight->isVisibleTo(&w));
    EXPECT_TRUE(w.ui.CalloutPanel1->isVisibleTo(&w));
    // Hovering the handle brings the side bar back.
    w.CalloutPanel1MouseEnter();
    EXPECT_TRUE(w.ui.pnlRight->isVisibleTo(&w));
    EXPECT_FALSE(w.ui.CalloutPanel1->isVisibleTo(&w));
}

TEST(MainWindowOptions, SavedInchModeConvertsTheLengthBoxesAtTheFirstIdleMoment) {
    TemporaryHome home;
    QDir(home.path()).mkpath("korvel");
    // The gap is stored in millimetres even in inch mode, so 12.7 stands for half an inch.
    writeFile(home.path() + "/korvel/kv_options.ini", "[General]\nUnit=1\n[Dimension]\nGap=12.7\n");
    TfrmKorv w;
    EXPECT_EQ(w.interfaceSettings.FOptions->FUnitMode, umIN);
    EXPECT_EQ(w.interfaceSettings.FOptions->FLengthFormatSettings.LargeTickInterval, 8);
    // Read while the boxes are still in millimetres.
    EXPECT_DOUBLE_EQ(w.ui.nbDim_Gap1->value(), 12.7);
    EXPECT_EQ(labelNamed(w, "lblDimGapUnit")->text(), "in");
    // Called directly instead of waiting for the event loop to fall idle, so the state before and
    // after the conversion can be compared.
    w.onFirstIdle();
    EXPECT_TRUE(w.servicesRun.FDoneOnce);
    EXPECT_EQ(w.interfaceRun.FNBList.size(), 17);
    // 12.7 / 25.4 = 0.5. The box gets six decimals because inch values need finer steps than
    // millimetres.
    EXPECT_DOUBLE_EQ(w.ui.nbDim_Gap1->value(), 0.5);
    EXPECT_EQ(w.ui.nbDim_Gap1->decimals(), 6);
    EXPECT_DOUBLE_EQ(w.ui.nbDMS_Precision->value(), 4);
    // The hint shows both units.
    w.nbLineLength1MouseEnter(w.ui.nbDim_Gap1);
    // The hint gives the value as a fraction, as a decimal number with the box's six places, and
    // converted back: 0.5 * 25.4 = 12.70 mm.
    EXPECT_EQ(w.ui.nbDim_Gap1->toolTip(), "1/2 in (0.500000) (12.70 mm)");
    // Once only.
    w.ui.nbDim_Gap1->setValue(1);
    // A second conversion would turn 1 into 1 / 25.4, about 0.039. The FDoneOnce flag set by the
    // first call keeps the value as it is.
    w.onFirstIdle();
    EXPECT_DOUBLE_EQ(w.ui.nbDim_Gap1->value(), 1);
}

TEST(MainWindowOptions, FirstIdleInMillimetresRegistersTheBoxes) {
    TemporaryHome home;
    TfrmKorv w;
    w.onFirstIdle();
    // An ASSERT, because first() and last() must not be called on an empty list. The boxes are
    // registered in millimetres as well, since the user may change the unit later.
    ASSERT_EQ(w.interfaceRun.FNBList.size(), 17);
    EXPECT_EQ(w.interfaceRun.FNBList.first(), w.ui.nbOffsetDist1);
    EXPECT_EQ(w.interfaceRun.FNBList.last(), w.ui.nbR);
    EXPECT_DOUBLE_EQ(w.ui.nbDMS_Precision->value(), 2);
    // The handler is a callable object that may be empty, so its conversion to bool tells whether
    // one has been assigned.
    for (TNumberBox* box : w.interfaceRun.FNBList)
        EXPECT_TRUE(static_cast<bool>(box->OnClick)) << box->objectName().toStdString();
}

} // namespace

namespace {

// Gives an empty text when the file cannot be opened. A check for contained text then fails as it
// should, but a check that something is absent would pass, so callers pair the two.
QString readOptionsText(const QString& home) {
    QFile f(home + "/korvel/kv_options.ini");
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

} // namespace

// The first start has no options file: every box bound to an option shows the
// option's default, and the first close writes those defaults.
TEST(MainWindowOptions, FirstStartBoxesShowTheDefaultsAndTheFirstCloseWritesThem) {
    TemporaryHome home;
    {
        TfrmKorv w;
        // A freshly built options object supplies the expected values, so the test follows a
        // changed default instead of repeating it.
        const TKV_Options defaults;
        struct BoxCase {
            const char* box;
            int index;
        };
        const BoxCase boxes[] = {{"cmbCornerMode", defaults.FAutoPrickMode}, {"cmbDim_Pallet", 7}};
        for (const BoxCase& c : boxes) {
            auto* box = w.findChild<QComboBox*>(QString::fromLatin1(c.box));
            ASSERT_NE(box, nullptr) << c.box;
            EXPECT_EQ(box->currentIndex(), c.index) << c.box;
        }
        // A system without any fonts leaves the list empty, and then there is no entry to select.
        if (w.ui.cmbFontNames->count() > 0) {
            EXPECT_GE(w.ui.cmbFontNames->currentIndex(), 0);
        }
        // Smart corners: the angle threshold is in use.
        EXPECT_TRUE(w.ui.nbCornerAngle->isEnabled());
        EXPECT_EQ(w.currentStitchSettings().CornerMode, defaults.FAutoPrickMode) << "the stitch tool reads the default";
        w.close();
    }
    const QString text = readOptionsText(home.path());
    EXPECT_TRUE(text.contains("CornerMode=0\n")) << text.toStdString();
    // A combo box without a current entry has index -1 in Qt, and saving that would overwrite the
    // default. The check for CornerMode=0 above makes sure that the text was really read.
    EXPECT_FALSE(text.contains("CornerMode=-1"));
}

// Debian has no Arial: the default font is the face texts are painted with in
// its place, and that face is what the box shows and the file keeps.
TEST(MainWindowOptions, DefaultFontIsTheInstalledSubstituteOfArial) {
    TemporaryHome home;
    QStringList families;
    {
        TfrmKorv w;
        // The list is taken from the box, so the conditions below judge the same fonts the window
        // offers.
        for (int i = 0; i < w.ui.cmbFontNames->count(); ++i) families << w.ui.cmbFontNames->itemText(i);
        if (families.contains("Arial") || families.contains("Helvetica"))
            GTEST_SKIP() << "this system has Arial or Helvetica itself";
        if (!families.contains("Liberation Sans")) GTEST_SKIP() << "fonts-liberation is not installed";
        // Building the window does not change the option itself; only the box shows the
        // substitute. The file gets the name of the substitute at close.
        EXPECT_EQ(w.interfaceSettings.FOptions->FDefaultFont, "Arial") << "the stored name stays";
        EXPECT_EQ(w.ui.cmbFontNames->currentText(), "Liberation Sans");
        w.close();
    }
    EXPECT_TRUE(readOptionsText(home.path()).contains("FontFace=Liberation Sans\n"));
    // A stored face the system lacks is shown as its substitute too; one it has is kept.
    QDir(home.path()).mkpath("korvel");
    // Replaces the file the first window wrote. Helvetica is known to be missing here, or the test
    // would have been skipped above.
    writeFile(home.path() + "/korvel/kv_options.ini", "[Text]\nFontFace=Helvetica\n");
    {
        TfrmKorv w;
        EXPECT_EQ(w.ui.cmbFontNames->currentText(), "Liberation Sans");
    }
    // Optional: without this font the test ends with the checks already made instead of being
    // skipped.
    if (families.contains("DejaVu Sans")) {
        writeFile(home.path() + "/korvel/kv_options.ini", "[Text]\nFontFace=DejaVu Sans\n");
        TfrmKorv w;
        EXPECT_EQ(w.ui.cmbFontNames->currentText(), "DejaVu Sans");
    }
}

// The hint of what to click next is cut with "…" only when the status line
// has no room left: the position field takes what its text needs, the hint
// the rest.
TEST(MainWindowLayout, TheToolHintIsCutOnlyWhenTheStatusLineIsFull) {
    TemporaryHome home;
    TfrmKorv w;
    w.show();
    w.onFirstIdle();
    for (const int width : {1280, 1024}) {
        w.resize(width, 600);
        for (const char* code : {"en", "de", "ja", "ru", "am"}) {
            w.applyLanguage(QString::fromLatin1(code));
            // Clicking the tool on every round makes the hint that of the select tool in the
            // language just applied.
            w.ui.sbSelect->click();
            // Handling the first round of events can post new layout requests, for instance when a
            // changed text alters the size a label asks for. The second call carries those out
            // before the widths are read.
            QApplication::processEvents();
            QApplication::processEvents();
            EXPECT_FALSE(w.ui.lblToolHint->fullText().isEmpty()) << code;
            // At 1280 the whole hint has to fit in all five languages. At 1024 it may be
            // shortened, so only the widths of the other fields are judged there.
            if (width == 1280)
                EXPECT_EQ(w.ui.lblToolHint->text(), w.ui.lblToolHint->fullText()) << code << ": cut with room to spare";
            // The position field may take no more than its text asks for, give or take 2 pixels;
            // whatever it took beyond that would be missing from the hint.
            EXPECT_LE(w.ui.lblStatus->width(), w.ui.lblStatus->sizeHint().width() + 2) << code;
            // The value fields hold no room while they show nothing.
            for (const QLabel* field : {w.ui.lblID, w.ui.lblRange, w.ui.lblLength, w.ui.lblNumOfStitches,
                                        w.ui.lblTotalLength})
                if (field->text().isEmpty() || field->text() == u"-")
                    EXPECT_LT(field->width(), 20) << code << " " << width << " " << field->objectName().toStdString();
        }
    }
    // A value takes its field's steady width again.
    w.ui.lblID->setText(QStringLiteral("ID=7"));
    QApplication::processEvents();
    EXPECT_GE(w.ui.lblID->width(), 70);
}

// The demo-project panel over a canvas narrowed by a small screen and the
// pages at the right: inside the canvas, its caption whole (in two lines).
TEST(MainWindowLayout, TheDemoPanelStaysWholeOnANarrowCanvas) {
    TemporaryHome home;
    TfrmKorv w;
    w.show();
    w.onFirstIdle();
    // Shown by hand, so the test does not depend on the conditions under which the program offers
    // the panel at start-up.
    w.ui.pnlOpenDemoAtStartup->show();
    for (const char* code : {"en", "de", "am", "ru"}) {
        w.applyLanguage(QString::fromLatin1(code));
        for (const int width : {1280, 1024, 900}) {
            w.resize(width, 600);
            // Choosing this tool opens the pages at the right, which take their width from the
            // canvas; the panel has to adapt to what is left.
            w.findChild<QToolButton*>(QStringLiteral("sbStitch"))->click();
            QApplication::processEvents();
            QApplication::processEvents();
            const QRect panel = w.ui.pnlOpenDemoAtStartup->geometry();
            EXPECT_GE(panel.left(), 0) << code << " " << width;
            // The limit is the canvas's width at that moment, not the window's, so a panel
            // reaching under the pages fails. The message prints the canvas width because it
            // differs by language and window size.
            EXPECT_LE(panel.right(), w.ui.pbox->width()) << code << " " << width << ": canvas " << w.ui.pbox->width();
            for (const layoutcheck::TLayoutProblem& p :
                 layoutcheck::fitProblems(w.ui.pnlOpenDemoAtStartup, QStringLiteral("demo")))
                ADD_FAILURE() << code << " " << width << ": " << p.Where.toStdString() << " \""
                              << p.Text.toStdString() << "\" " << p.What.toStdString();
            // Goes back to the select tool, so each width starts from the same state and the next
            // click on the stitch tool is a real change of tool.
            w.ui.sbSelect->click();
        }
    }
}
