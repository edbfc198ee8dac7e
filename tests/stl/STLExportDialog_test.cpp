/*
 * Drives the export dialog, and the main window command that opens it, through their real controls
 * with the modal parts replaced by callbacks. Shapes go in through SetupForExport, showing the
 * dialog reads the settings file and builds the mesh, and the tests then change controls and look
 * at the records, mesh, status line and files that follow. The settings file in a temporary home
 * links one showing to the next: rejecting the dialog writes it, so a test that prepares its own
 * file does so before the show that should read it.
 */
#include "MeshCheck.h"
#include "STLTestShapes.h"
#include "common/TestSupport.h"
#include "common/WindowShapes.h"

#include "widgets/fColorQuad.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "widgets/fNumberBox.h"
#include "stl/fSTLExportOptions.h"
#include "stl/uSTLExportSettings.h"
#include "texts/uMultiLang.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using stltest::Drawing;
using stltest::zRange;

namespace {

// The dialog on a 40 x 20 piece with a round window, in a fresh data folder,
// with every modal part replaced: messages and file names are recorded.
struct DialogFixture {
    // Declared first, so the temporary home is in place before the dialog is constructed and goes
    // away after it.
    TemporaryHome home;
    // The dialog receives a pointer to this table, so the table stands before dlg and outlives it.
    TMultiLang table;
    Drawing d;
    // Plain pointers to shapes made through the drawing; the fixture deletes none of them.
    std::vector<TKV_Path*> shapes;
    TfrmSTLExportOptions dlg;
    QStringList messages;
    // Empty stands for a cancelled save dialog.
    QString saveAnswer;        // what the save dialog returns
    QStringList proposedNames; // what it was offered

    // With closed false the selection is a single line, which encloses nothing and so gives no
    // model.
    explicit DialogFixture(bool closed = true, TUnitMode unit = umMM) {
        if (closed) {
            shapes = d.rectangle(0, 0, 40, 20);
            // The 10 is the diameter: the volume expected by the save test subtracts a circle of
            // radius 5.
            shapes.push_back(d.circle({20, 10}, 10));
        } else {
            shapes = {d.line({0, 0}, {10, 0})};
        }
        dlg.FDialogs.ShowMessage = [this](const QString& m) { messages << m; };
        dlg.FDialogs.AskSaveFileName = [this](const QString& proposed) {
            proposedNames << proposed;
            return saveAnswer;
        };
        // Shows the dialog and returns at once instead of running a modal loop, so the test can
        // work the controls while it is open. Its outcome is therefore read from result(), not
        // from this return value.
        dlg.FDialogs.Exec = [](QDialog& d) {
            d.show();
            return 0;
        };
        dlg.setMultiLang(&table, QStringLiteral("en"));
        // Tests that add shapes afterwards call SetupForExport again with the longer list.
        dlg.SetupForExport(shapes, {}, 0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 99, nullptr, unit);
    }
    // Because Exec returns at once, the dialog may still be on screen when a test ends; it is
    // hidden before the members it uses are destroyed.
    ~DialogFixture() { dlg.hide(); }

    void show() { dlg.showModalExport(); }
    // Gives an empty string when the file cannot be opened, so searches for a key in it then fail.
    QString iniText() const {
        QFile f(QDir(home.path()).filePath("korvel/STLExport.ini"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves this helper, not the
// calling test.
void writeIni(const TemporaryHome& home, const char* text) {
    QDir(home.path()).mkpath("korvel");
    QFile f(QDir(home.path()).filePath("korvel/STLExport.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

TEST(STLExportDialog, FirstShowTakesTheDefaultsAndBuildsThePreview) {
    DialogFixture f;
    f.show();
    TfrmSTLExportOptions& d = f.dlg;
    EXPECT_TRUE(d.FTplUIBuilt);
    EXPECT_DOUBLE_EQ(d.nbThickness->value(), 2.5);
    // Index 1 is the chamfer, but with a size of 0 it cuts nothing, which is why the model below
    // has sharp edges.
    EXPECT_EQ(d.cmbEdgeTopMode->currentIndex(), 1);
    EXPECT_EQ(d.cmbEdgeBottomMode->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(d.nbEdgeTopSize->value(), 0.0);
    EXPECT_DOUBLE_EQ(d.nbFilletSteps->value(), 6.0);
    EXPECT_EQ(d.nbFilletSteps->decimals(), 0);
    EXPECT_TRUE(d.rbStitchRound->isChecked());
    // The hole sizes are locked while stitch holes are made round; choosing the original shapes
    // unlocks them, as the next test shows.
    EXPECT_FALSE(d.gbStitchSizes->isEnabled());
    EXPECT_DOUBLE_EQ(d.nbStitchDiameter->value(), 1.6);
    EXPECT_DOUBLE_EQ(d.nbEuropeanW->value(), 0.25);
    EXPECT_TRUE(d.rbEngraveTop->isChecked());
    EXPECT_DOUBLE_EQ(d.nbEngraveDepth->value(), 0.4);
    EXPECT_FALSE(d.chkMultiColor->isChecked());
    EXPECT_EQ(d.cbColor->color(), 0xFFCD853Fu);
    EXPECT_EQ(d.cmbMaterial->currentIndex(), 0);
    EXPECT_EQ(d.cmbMaterial->currentText(), "Leather (brown)");
    EXPECT_EQ(d.cmbEdgeTopMode->itemText(1), "Chamfer (45°)");
    EXPECT_TRUE(d.rbModePattern->isChecked());
    EXPECT_TRUE(d.rbTplOuterRectMargin->isChecked());
    EXPECT_EQ(d.rbModeJig->text(), "Positioning Jig");

    // Pattern mode shows its groups only.
    EXPECT_TRUE(d.gbThickness->isVisible());
    EXPECT_TRUE(d.gbStitchSizes->isVisible());
    EXPECT_FALSE(d.gbTplOuter->isVisible());
    EXPECT_TRUE(d.gbTextEngrave->isVisible());

    // The model: sharp edges, 2.5 thick, closed; the camera framed once.
    ASSERT_FALSE(d.FCurrentTris.empty());
    EXPECT_FALSE(d.FNoClosedShapes);
    meshcheck::expectWatertight(d.FCurrentTris, "dialog pattern");
    EXPECT_DOUBLE_EQ(zRange(d.FCurrentTris).second, 2.5);
    EXPECT_TRUE(d.FInitialFrameDone);
    // The longer side of the piece, 40, is scaled to 18 units: 18 / 40 = 0.45, the same figure the
    // status line shows.
    EXPECT_NEAR(d.FCamera.FSceneScale, 18.0f / 40.0f, 1e-6f);
    EXPECT_EQ(d.FCamera.FPitch, -35.0f);
    EXPECT_FALSE(d.FMesh.empty());
    EXPECT_FALSE(d.FRecessMeshVisible);  // a flat plate
    EXPECT_TRUE(d.lblStatus->text().startsWith("mm=40.0x20.0x2.5  scale=0.450")) << d.lblStatus->text().toStdString();
    // The view or, without OpenGL, a message in its place.
    EXPECT_TRUE(d.FViewport != nullptr || (d.FNoViewLabel && d.FNoViewLabel->text().contains("OpenGL")));
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(STLExportDialog, ControlsDriveTheSettingsRecords) {
    DialogFixture f;
    f.show();
    TfrmSTLExportOptions& d = f.dlg;
    struct Case {
        int topIndex, bottomIndex;
        double topChamfer, topFillet, bottomChamfer, bottomFillet;  // of TExtrudeSettings
    };
    // The dialog's top edge is the solid's face at z = 0 (its "Bottom" fields).
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},
        {1, 0, 0, 0, 0.7, 0},
        {2, 0, 0, 0, 0, 0.7},
        {0, 1, 0.3, 0, 0, 0},
        {0, 2, 0, 0.3, 0, 0},
        {2, 2, 0, 0.3, 0, 0.7},
    };
    // Two different sizes make a mix-up of the edges visible. Top index 1 must put 0.7 into
    // BottomChamfer; with equal sizes a swap would go unnoticed.
    d.nbEdgeTopSize->setValue(0.7);
    d.nbEdgeBottomSize->setValue(0.3);
    d.nbFilletSteps->setValue(9);
    d.nbThickness->setValue(4);
    for (const Case& c : cases) {
        d.cmbEdgeTopMode->setCurrentIndex(c.topIndex);
        d.cmbEdgeBottomMode->setCurrentIndex(c.bottomIndex);
        const TExtrudeSettings s = d.BuildExtrudeSettings();
        EXPECT_DOUBLE_EQ(s.Height, 4.0);
        EXPECT_EQ(s.FilletSteps, 9);
        EXPECT_FALSE(s.RemoveTinyTriangles);
        EXPECT_DOUBLE_EQ(s.TopChamfer, c.topChamfer) << c.topIndex << c.bottomIndex;
        EXPECT_DOUBLE_EQ(s.TopFillet, c.topFillet) << c.topIndex << c.bottomIndex;
        EXPECT_DOUBLE_EQ(s.BottomChamfer, c.bottomChamfer) << c.topIndex << c.bottomIndex;
        EXPECT_DOUBLE_EQ(s.BottomFillet, c.bottomFillet) << c.topIndex << c.bottomIndex;
    }
    // The last row left the top edge at index 2, the fillet.
    EXPECT_EQ(d.GetTopEdgeMode(), TSTLEdgeMode::semFillet);
    // Qt uses -1 for no selection, which has to read as no edge treatment.
    d.cmbEdgeTopMode->setCurrentIndex(-1);
    EXPECT_EQ(d.GetTopEdgeMode(), TSTLEdgeMode::semNone);

    // Path preparation: holes, sizes and the engraving depth.
    d.rbStitchOriginal->setChecked(true);
    EXPECT_TRUE(d.gbStitchSizes->isEnabled());
    d.nbDiamondL->setValue(3.3);
    d.nbFlatW->setValue(0.45);
    d.nbEngraveDepth->setValue(0.8);
    TSTLPathPrepOptions o = d.BuildPathPrepOptions();
    EXPECT_FALSE(o.ReplaceStitchHoleWithCircle);
    // The options hold floats while the boxes give doubles, hence the float comparison.
    EXPECT_FLOAT_EQ(o.DiamondLength, 3.3f);
    EXPECT_FLOAT_EQ(o.FlatWidth, 0.45f);
    EXPECT_FLOAT_EQ(o.TextDepth, 0.8f);
    EXPECT_FLOAT_EQ(o.CloseTolerance, 0.2f);
    d.rbEngraveNone->setChecked(true);
    // The depth box still holds 0.8; choosing no engraving side overrides it with 0.
    EXPECT_FLOAT_EQ(d.BuildPathPrepOptions().TextDepth, 0.0f);

    // The thickness box rebuilt the model.
    EXPECT_DOUBLE_EQ(zRange(d.FCurrentTris).second, 4.0);

    // Jig records.
    d.rbTplOuterPattern->setChecked(true);
    d.nbTplOuterMargin->setValue(7);
    d.nbTplPocketDepth->setValue(3);
    d.chkTplKeepNested->setChecked(true);
    const TSTLTemplateSettings t = d.BuildTemplateSettings();
    EXPECT_EQ(t.OuterMode, TSTLTemplateOuterMode::omPatternOffset);
    EXPECT_DOUBLE_EQ(t.OuterMargin, 7);
    EXPECT_DOUBLE_EQ(t.PocketDepth, 3);
    EXPECT_TRUE(t.KeepNestedContours);
    EXPECT_TRUE(t.FlipZForPreview);
    EXPECT_TRUE(t.FingerHoleAtCentroid);
}

TEST(STLExportDialog, SwitchingTheModeShowsItsGroupsAndRebuilds) {
    DialogFixture f;
    f.show();
    TfrmSTLExportOptions& d = f.dlg;
    d.rbModeJig->setChecked(true);
    for (QGroupBox* g : {d.gbTplOuter, d.gbTplPocket, d.gbTplFinger, d.gbTextEngrave, d.gbMaterialColor})
        EXPECT_TRUE(g->isVisible()) << g->objectName().toStdString();
    for (QGroupBox* g : {d.gbThickness, d.gbEdge, d.gbStitch, d.gbStitchSizes})
        EXPECT_FALSE(g->isVisible()) << g->objectName().toStdString();
    // The toggles that choose the jig's parts appear together with its groups.
    EXPECT_TRUE(d.FTplToggleGroup->isVisible());
    // The jig: 5 high, flipped so the pocket opens at z = 0.
    ASSERT_FALSE(d.FCurrentTris.empty());
    EXPECT_DOUBLE_EQ(zRange(d.FCurrentTris).first, 0.0);
    EXPECT_DOUBLE_EQ(zRange(d.FCurrentTris).second, 5.0);
    // A jig option rebuilds the jig.
    d.nbTplTotalHeight->setValue(8);
    // A pocket as deep as the jig is tall goes right through, yet the body around it still reaches
    // z = 8.
    d.nbTplPocketDepth->setValue(8);
    EXPECT_DOUBLE_EQ(zRange(d.FCurrentTris).second, 8.0);
    // The pattern again.
    d.rbModePattern->setChecked(true);
    EXPECT_TRUE(d.gbThickness->isVisible());
    EXPECT_FALSE(d.gbTplPocket->isVisible());
    // The jig's height has its own box, so the pattern comes back with its thickness untouched.
    EXPECT_DOUBLE_EQ(zRange(d.FCurrentTris).second, 2.5);
}

TEST(STLExportDialog, ClosingWritesTheSettingsAndTheNextShowReadsThem) {
    DialogFixture f;
    f.show();
    TfrmSTLExportOptions& d = f.dlg;
    d.nbThickness->setValue(3.7);
    d.cmbEdgeBottomMode->setCurrentIndex(2);
    d.rbEngraveBottom->setChecked(true);
    d.chkMultiColor->setChecked(true);
    // Choosing a preset also sets the colour box and the look of the preview, both checked below.
    d.cmbMaterial->setCurrentIndex(4);  // metallic: its colour comes along
    EXPECT_EQ(d.cbColor->color(), 0xFFA8A8B0u);
    EXPECT_EQ(d.FLook.Main.Shininess, 96.0f);
    d.rbModeJig->setChecked(true);
    d.nbTplOuterW->setValue(123);
    // Rejecting is enough to store the settings; nothing has been saved as STL here.
    d.reject();  // Cancel still writes the file
    const QString ini = f.iniText();
    // The line break in the search text ends the number, so a value such as 3.71 would not match.
    EXPECT_TRUE(ini.contains("Thickness=3.7\n")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("EdgeBottomMode=2\n"));
    EXPECT_TRUE(ini.contains("EngraveSide=2\n"));
    EXPECT_TRUE(ini.contains("MultiColorPrint=1\n"));
    EXPECT_TRUE(ini.contains("Color=FFA8A8B0\n"));
    EXPECT_TRUE(ini.contains("MaterialPreset=4\n"));
    EXPECT_TRUE(ini.contains("TemplateMode=1\n"));
    EXPECT_TRUE(ini.contains("OuterWidth=123\n"));

    // A colour of the user's own survives the next show beside the preset.
    QString changed = ini;
    // The file now pairs preset 4 with a colour that is not its own. Selecting the preset while
    // loading must not put FFA8A8B0 back.
    changed.replace("Color=FFA8A8B0", "Color=FF102030");
    writeIni(f.home, changed.toUtf8().constData());
    // Repeats what a new command does: the old lists are released and new ones handed over before
    // the next show.
    f.dlg.releaseExport();
    f.dlg.SetupForExport(f.shapes, {}, 0, 0, 1, TStrokeDash::Solid, 100, nullptr, umMM);
    f.show();
    EXPECT_DOUBLE_EQ(d.nbThickness->value(), 3.7);
    EXPECT_EQ(d.cmbEdgeBottomMode->currentIndex(), 2);
    EXPECT_TRUE(d.rbEngraveBottom->isChecked());
    EXPECT_TRUE(d.chkMultiColor->isChecked());
    EXPECT_TRUE(d.rbModeJig->isChecked());
    EXPECT_TRUE(d.gbTplOuter->isVisible());
    EXPECT_DOUBLE_EQ(d.nbTplOuterW->value(), 123);
    EXPECT_EQ(d.cmbMaterial->currentIndex(), 4);
    EXPECT_EQ(d.cbColor->color(), 0xFF102030u);
}

TEST(STLExportDialog, OddFileValuesLeaveControlsUnsetOrAtTheirDefaults) {
    DialogFixture f;
    // Each value is outside its range or unreadable. The combo boxes end up without a selection,
    // the engraving side becomes none, and the colour and the outer mode return to their defaults.
    writeIni(f.home, "[STL]\nEngraveSide=7\nColor=zz\nMaterialPreset=9\nEdgeTopMode=5\n[JIG]\nOuterMode=5\n");
    f.show();
    TfrmSTLExportOptions& d = f.dlg;
    EXPECT_TRUE(d.rbEngraveNone->isChecked());
    EXPECT_EQ(d.cbColor->color(), 0xFFCD853Fu);
    EXPECT_EQ(d.cmbMaterial->currentIndex(), -1);  // no selection
    EXPECT_EQ(d.cmbEdgeTopMode->currentIndex(), -1);
    EXPECT_EQ(d.GetTopEdgeMode(), TSTLEdgeMode::semNone);
    EXPECT_TRUE(d.rbTplOuterRectMargin->isChecked());
    // Even with two combo boxes unset the pattern is built.
    EXPECT_FALSE(d.FCurrentTris.empty());
}

TEST(STLExportDialog, InchModeShowsInchesAndKeepsMillimetresInTheFile) {
    DialogFixture f(true, umIN);
    f.show();
    TfrmSTLExportOptions& d = f.dlg;
    // 2.5 / 25.4 is 0.09843, which the box rounds to its four decimals; the tolerance allows for
    // that.
    EXPECT_NEAR(d.nbThickness->value(), 2.5 / 25.4, 1e-4);
    EXPECT_NEAR(d.nbThickness->maximum(), 50 / 25.4, 1e-4);
    // The model is built in millimetres, to the box's shown precision.
    EXPECT_NEAR(zRange(d.FCurrentTris).second, 2.5, 0.003);
    // The jig boxes stay millimetres.
    EXPECT_DOUBLE_EQ(d.nbTplOuterW->value(), 100);
    d.nbThickness->setValue(0.1);  // inches
    // 0.1 inch is exactly 2.54 mm, so an edited value needs no allowance for rounding.
    EXPECT_NEAR(zRange(d.FCurrentTris).second, 2.54, 1e-9);
    d.reject();
    const TSTLExportSettings s = readSTLExportSettingsText(f.iniText().toStdString());
    EXPECT_NEAR(s.Thickness, 2.54, 1e-9);
    // The diameter was not edited. 1.6 mm shows as 0.0630 inch, which would convert back to
    // 1.6002, so the tolerance accepts either figure.
    EXPECT_NEAR(s.StitchDiameter, 1.6, 0.003);
}

TEST(STLExportDialog, CameraFollowsTheMouse) {
    DialogFixture f;
    f.show();
    TfrmSTLExportOptions& d = f.dlg;
    const float distance = d.FCamera.FCameraDistance;
    bool handled = false;
    // 120 is one notch of the wheel in Qt's units and brings the camera a tenth closer.
    d.ViewportMouseWheel(120, handled);
    EXPECT_TRUE(handled);
    EXPECT_NEAR(d.FCamera.FCameraDistance, distance * 0.9f, 1e-4f);
    d.ViewportMouseDown({100, 100}, false);
    // A purely horizontal drag of 50 pixels, so the turn shows in the yaw.
    d.ViewportMouseMove({150, 100});
    d.ViewportMouseUp();
    EXPECT_NEAR(d.FCamera.FYaw, 200.0f, 1e-4f);
    EXPECT_TRUE(d.lblStatus->text().contains("yaw=200")) << d.lblStatus->text().toStdString();
    // A rebuild keeps the framing.
    d.nbThickness->setValue(3);
    // The camera is framed at the first build; framing it again at each rebuild would throw away
    // the user's view.
    EXPECT_NEAR(d.FCamera.FYaw, 200.0f, 1e-4f);
}

TEST(STLExportDialog, OpenShapesOnlyReportAndClose) {
    DialogFixture f(false);
    f.show();
    EXPECT_TRUE(f.dlg.FNoClosedShapes);
    EXPECT_EQ(f.dlg.lblStatus->text(), "Preview: no closed shapes");
    // The report is still queued at this point, so the dialog must be open until events are
    // processed.
    EXPECT_TRUE(f.dlg.isVisible());
    QApplication::processEvents();  // the message waits until the dialog is on screen
    EXPECT_EQ(f.messages, QStringList{"Preview: no closed shapes"});
    // Once the message has been given, the dialog rejects itself, since there is nothing to
    // export.
    EXPECT_FALSE(f.dlg.isVisible());
    EXPECT_EQ(f.dlg.result(), QDialog::Rejected);
}

TEST(STLExportDialog, SavingThePattern) {
    DialogFixture f;
    QTemporaryDir dir;
    f.show();
    TfrmSTLExportOptions& d = f.dlg;
    // Cancelled: nothing written, the dialog stays.
    f.saveAnswer.clear();
    // The cancelled file dialog must leave the options open for another try.
    d.btnOK->click();
    EXPECT_TRUE(d.isVisible());
    // Saved: one file, the dialog closes with OK.
    f.saveAnswer = dir.filePath("piece.stl");
    d.btnOK->click();
    EXPECT_TRUE(QFile::exists(f.saveAnswer));
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(f.messages.isEmpty());
    const meshcheck::TAdmeshReport r = meshcheck::runAdmesh(f.saveAnswer);
    // The mesh checks depend on the external admesh program and are skipped when it did not run.
    if (r.Ran) {
        EXPECT_EQ(r.Disconnected, 0);
        EXPECT_EQ(r.Backwards, 0);
        // The plate is 40 x 20 less the window, 800 - 78.54 = 721.46, times 2.5 gives about
        // 1803.7. The tolerance allows for the circle being cut into chords.
        EXPECT_NEAR(r.Volume, 2.5 * (800 - M_PI * 25), 0.2);
    }
}

TEST(STLExportDialog, SavingMultiColourAndTheJig) {
    DialogFixture f;
    f.shapes.push_back(f.d.text(3, 3, 4));
    // The fixture handed its list over before the text was added, so the dialog needs the new one.
    f.dlg.SetupForExport(f.shapes, {}, 0, 0, 1, TStrokeDash::Solid, 100, nullptr, umMM);
    // Multi-colour printing with engraving on side 2 is what puts the text into a mesh of its own.
    writeIni(f.home, "[STL]\nEngraveSide=2\nMultiColorPrint=1\nEngraveDepth=0.5\n");
    QTemporaryDir dir;
    f.show();
    TfrmSTLExportOptions& d = f.dlg;
    ASSERT_FALSE(d.FTextTris.empty());
    EXPECT_TRUE(d.FTextMeshVisible);
    f.saveAnswer = dir.filePath("part.stl");
    EXPECT_TRUE(d.SavePatternSTL());
    EXPECT_TRUE(QFile::exists(dir.filePath("part.stl")));
    // The second name comes from the chosen one, with _text placed before the extension.
    EXPECT_TRUE(QFile::exists(dir.filePath("part_text.stl")));
    ASSERT_EQ(f.messages.size(), 1);
    // One message names both files, without their folder.
    EXPECT_EQ(f.messages[0], "Saved 2 STL files (base + text):\npart.stl\npart_text.stl");
    EXPECT_TRUE(f.proposedNames.value(0).isEmpty());

    // The jig proposes "template".
    f.show();
    d.rbModeJig->setChecked(true);
    d.nbTplPocketDepth->setValue(3);  // blind: a through pocket has no floor to engrave
    ASSERT_FALSE(d.FTextTris.empty());
    f.saveAnswer = dir.filePath("template.stl");
    // The same button saves the pattern or the jig, depending on the mode chosen.
    d.btnOK->click();
    EXPECT_EQ(f.proposedNames.last(), "template");
    EXPECT_TRUE(QFile::exists(dir.filePath("template.stl")));
    EXPECT_TRUE(QFile::exists(dir.filePath("template_text.stl")));
}

TEST(STLExportDialog, NothingToSaveSaysSo) {
    DialogFixture f(false);
    f.show();
    EXPECT_FALSE(f.dlg.SavePatternSTL());
    EXPECT_FALSE(f.dlg.SaveJigSTL());
    // Only the first two messages are compared. The report about open shapes is queued and no
    // events have been processed, so the two refusals come first.
    EXPECT_EQ(f.messages.mid(0, 2),
              (QStringList{"No mesh to save. Please check the preview.", "No triangles to save."}));
}

TEST(STLExportDialog, RefusalOncePerShowingAndNoRebuildInsideARebuild) {
    DialogFixture f;
    // A bow tie crosses itself: it makes no body, which is said (with where
    // it crosses) rather than built.
    TKV_Path* bowTie = f.d.add();
    // Its diagonals run from (50, 0) to (60, 10) and from (60, 0) to (50, 10), so they cross at
    // (55, 5), the place named in the message.
    ASSERT_TRUE(bowTie->FData.fromSvgText("M50,0 L60,10 L60,0 L50,10 Z"));
    f.shapes.push_back(bowTie);
    f.dlg.SetupForExport(f.shapes, {}, 0, 0, 1, TStrokeDash::Solid, 100, nullptr, umMM);
    // The message arrives while the rebuild runs; a change made meanwhile
    // (as a control might signal) must not start a second rebuild inside it.
    int warnings = 0;
    f.dlg.FDialogs.ShowMessage = [&](const QString& m) {
        f.messages << m;
        ++warnings;
        f.dlg.nbThickness->setValue(7);
    };
    f.show();
    // A rebuild nested in the first would have refused the same outlines again and raised the
    // count.
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(f.messages.value(0).startsWith("No 3D pattern: outlines cross each other near x 55.0, y 5.0 mm."))
        << f.messages.value(0).toStdString();
    EXPECT_EQ(f.dlg.lblStatus->text(), f.messages.value(0));
    // The box keeps the value set from inside the message, although no second rebuild followed
    // from it.
    EXPECT_DOUBLE_EQ(f.dlg.nbThickness->value(), 7);
    // One crossing outline stops the whole model; the sound rectangle is not built alone.
    EXPECT_TRUE(f.dlg.FCurrentTris.empty());
    // If this flag stayed set after the refusal, later changes to the controls would be ignored.
    EXPECT_FALSE(f.dlg.FInUpdate);
    // Once per showing: later rebuilds stay quiet; saving says why there is nothing.
    f.dlg.nbThickness->setValue(3);
    EXPECT_EQ(warnings, 1);
    // This handler neither counts nor touches the thickness, so the message from saving is not
    // taken for a warning of a rebuild.
    f.dlg.FDialogs.ShowMessage = [&](const QString& m) { f.messages << m; };
    EXPECT_FALSE(f.dlg.SavePatternSTL());
    EXPECT_EQ(f.messages.size(), 2);
    EXPECT_EQ(f.messages.value(1), f.messages.value(0));
    // Counting starts again for the next showing.
    f.dlg.FDialogs.ShowMessage = [&](const QString& m) {
        f.messages << m;
        ++warnings;
    };
    // Closing ends this showing; the next one may warn once more.
    f.dlg.reject();
    f.show();
    EXPECT_EQ(warnings, 2);
}

// ------------------------------------------------------------ the main window's command

TEST(STLExportCommand, NeedsASelectionThenOpensTheDialogOnIt) {
    // Created before the window, so the settings file written later lands in the temporary folder.
    TemporaryHome home;
    TfrmKorv w;
    QAction* act = w.action("actExportAsSTL");
    ASSERT_NE(act, nullptr);
    EXPECT_TRUE(act->isEnabled());
    // The command uses this same dialog, so the callbacks have to be set before the action is
    // triggered.
    TfrmSTLExportOptions& dlg = w.stlExportDialog();
    QStringList messages;
    dlg.FDialogs.ShowMessage = [&](const QString& m) { messages << m; };
    int runs = 0;
    size_t seenSelection = 0;
    size_t seenTriangles = 0;
    // Takes its readings while the dialog is open, because the command empties the lists
    // afterwards. The reject() at the end writes the settings file that the last check looks for.
    dlg.FDialogs.Exec = [&](QDialog& d) {
        ++runs;
        d.show();
        auto& stl = static_cast<TfrmSTLExportOptions&>(d);
        seenSelection = stl.FSelList.size();
        seenTriangles = stl.FCurrentTris.size();
        d.reject();
        return int(QDialog::Rejected);
    };

    act->trigger();
    // Without a selection the command stops at its message and the dialog is never run.
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Please select one or more closed shapes first.")) << messages[0].toStdString();

    addSelectedRectangle(w);
    act->trigger();
    EXPECT_EQ(runs, 1);
    // The selected rectangle consists of four separate paths.
    EXPECT_EQ(seenSelection, 4u);
    EXPECT_GT(seenTriangles, 0u);
    EXPECT_EQ(dlg.windowTitle(), "STL Export Options");
    EXPECT_EQ(dlg.btnOK->text(), "Save STL...");
    // The lists go with the command; the shapes stay the document's.
    EXPECT_TRUE(dlg.FSelList.empty());
    EXPECT_EQ(w.project.PathList->count(), 4);
    EXPECT_TRUE(QFile::exists(QDir(home.path()).filePath("korvel/STLExport.ini")));
}

// ------------------------------------------------------------ looking at it

// With KORVEL_STL_GRAB set to a folder, the dialog is grabbed in both modes
// for a person to look at (run under xvfb-run with QT_QPA_PLATFORM=xcb to
// see the GL view; offscreen shows its message instead).
TEST(STLExportDialog, GrabForViewing) {
    const QString folder = qEnvironmentVariable("KORVEL_STL_GRAB");
    // Skipped unless a folder is given. The images are for a person to judge, so apart from
    // running to the end the test checks nothing.
    if (folder.isEmpty()) GTEST_SKIP() << "KORVEL_STL_GRAB not set";
    DialogFixture f;
    f.shapes.push_back(f.d.text(3, 3, 4));
    f.shapes.push_back(f.d.hole({5, 16}));
    f.shapes.push_back(f.d.hole({35, 16}));
    f.dlg.SetupForExport(f.shapes, {}, 0, 0, 1, TStrokeDash::Solid, 100, nullptr, umMM);
    writeIni(f.home, "[STL]\nEngraveSide=1\nEngraveDepth=0.8\nThickness=4\nEdgeTopMode=2\nEdgeTopSize=1\n");
    f.show();
    // Showing a window and changing a control queue further events such as repaints. Several
    // rounds are processed so that events raised by earlier ones are handled before the grab.
    auto settle = [] {
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
    };
    settle();
    f.dlg.grab().save(QDir(folder).filePath("stl_pattern.png"));
    f.dlg.chkMultiColor->setChecked(true);
    f.dlg.rbEngraveBottom->setChecked(true);
    settle();
    f.dlg.grab().save(QDir(folder).filePath("stl_multicolor.png"));
    f.dlg.ViewportMouseDown({0, 0}, false);
    f.dlg.ViewportMouseMove({450, 40});  // round to the bottom face
    f.dlg.ViewportMouseUp();
    settle();
    f.dlg.grab().save(QDir(folder).filePath("stl_multicolor_back.png"));
    f.dlg.rbModeJig->setChecked(true);
    f.dlg.nbTplPocketDepth->setValue(3);
    settle();
    f.dlg.grab().save(QDir(folder).filePath("stl_jig.png"));
    f.dlg.cmbMaterial->setCurrentIndex(3);
    bool handled = false;
    f.dlg.ViewportMouseDown({0, 0}, false);
    f.dlg.ViewportMouseMove({-120, -60});
    f.dlg.ViewportMouseUp();
    // Two notches of the wheel, to bring the turned jig closer.
    f.dlg.ViewportMouseWheel(240, handled);
    settle();
    f.dlg.grab().save(QDir(folder).filePath("stl_jig_turned.png"));
    f.dlg.reject();

    // Translated, through the main window's command.
    for (const char* lang : {"de", "ja"}) {
        TfrmKorv w;
        // Set before the command runs, so the dialog opens with translated texts.
        w.applyLanguage(lang);
        addSelectedRectangle(w);
        // Each window has its own dialog, so the callback is set again for each language. The
        // grabs happen inside it, while the command is still running.
        w.stlExportDialog().FDialogs.Exec = [&](QDialog& d) {
            d.show();
            settle();
            d.grab().save(QDir(folder).filePath(QString("stl_pattern_%1.png").arg(lang)));
            static_cast<TfrmSTLExportOptions&>(d).rbModeJig->setChecked(true);
            settle();
            d.grab().save(QDir(folder).filePath(QString("stl_jig_%1.png").arg(lang)));
            d.reject();
            return int(QDialog::Rejected);
        };
        w.action("actExportAsSTL")->trigger();
    }
    SUCCEED();
}

TEST(STLExportCommand, InInchModeValuesNobodyEditedKeepTheirMillimetres) {
    TemporaryHome home;
    // The millimetre values below are mostly not whole steps of the inch boxes, so reading a box
    // back would change them.
    writeIni(home, "[STL]\nThickness=2.5\nEdgeTopSize=0.5\nStitchDiameter=1.6\nDiamondL=2.2\nDiamondW=0.6\n"
                   "EuropeanW=0.25\nFlatW=0.3\nEngraveDepth=0.4\n");
    TfrmKorv w;
    // The command takes the unit from these options, so it has to be set before the action is
    // triggered.
    w.interfaceSettings.FOptions->FUnitMode = umIN;
    addSelectedRectangle(w);
    TfrmSTLExportOptions& dlg = w.stlExportDialog();
    double shownThickness = 0.0;
    dlg.FDialogs.Exec = [&](QDialog& d) {
        d.show();
        shownThickness = static_cast<TfrmSTLExportOptions&>(d).nbThickness->value();
        d.reject();
        return int(QDialog::Rejected);
    };
    // Opened and cancelled twice: the stored values do not drift.
    for (int run = 0; run < 2; ++run) w.action("actExportAsSTL")->trigger();
    // 2.5 / 25.4 = 0.098425, shown with four decimals.
    EXPECT_NEAR(shownThickness, 0.0984, 1e-9) << "the box shows inches";
    QFile f(QDir(home.path()).filePath("korvel/STLExport.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const TSTLExportSettings s = readSTLExportSettingsText(QString::fromUtf8(f.readAll()).toStdString());
    struct Case {
        const char* key;
        double stored, expected;
    } cases[] = {
        {"Thickness", s.Thickness, 2.5},       {"EdgeTopSize", s.EdgeTopSize, 0.5},
        {"StitchDiameter", s.StitchDiameter, 1.6}, {"DiamondL", s.DiamondL, 2.2},
        {"DiamondW", s.DiamondW, 0.6},         {"EuropeanW", s.EuropeanW, 0.25},
        {"FlatW", s.FlatW, 0.3},               {"EngraveDepth", s.EngraveDepth, 0.4},
    };
    // Compared exactly: a thickness converted back from the box would be 0.0984 x 25.4 = 2.49936,
    // not 2.5.
    for (const Case& c : cases) EXPECT_EQ(c.stored, c.expected) << c.key;
}

// Open shapes in a selection that also holds closed ones enclose nothing, so
// the model leaves them out: the dialog names how many and where the first
// starts, in the status line and once per showing in a message, for each
// kind of open shape and in both modes.
TEST(STLExportDialog, OpenShapesLeftOutAreNamed) {
    struct TCase {
        const char* what;
        // A function rather than ready-made shapes, because each row has to draw them in the
        // drawing of its own fixture.
        std::function<std::vector<TKV_Path*>(Drawing&)> open;
        // Counts chains, not lines: two lines that meet at an end are one open shape.
        int count;
        TPointF first;
        // The jig's pocket takes an open chain of three points closed, as
        // its flattening closes it; a lone line it leaves out.
        bool jigLeavesOut;
    };
    const TCase cases[] = {
        {"a line", [](Drawing& d) { return std::vector<TKV_Path*>{d.line({60, 5}, {80, 5})}; }, 1, {60, 5}, true},
        {"an open chain of two lines",
         [](Drawing& d) { return std::vector<TKV_Path*>{d.line({60, 0}, {70, 10}), d.line({70, 10}, {80, 0})}; }, 1,
         {60, 0}, false},
        {"two lines apart",
         [](Drawing& d) { return std::vector<TKV_Path*>{d.line({60, 0}, {70, 0}), d.line({60, 30}, {70, 30})}; }, 2,
         {60, 0}, true},
    };
    for (const TCase& c : cases) {
            DialogFixture f;
            for (TKV_Path* s : c.open(f.d)) f.shapes.push_back(s);
            f.dlg.SetupForExport(f.shapes, {}, 0, 0, 1, TStrokeDash::Solid, 100, nullptr, umMM);
            f.show();
            const std::string row = c.what;
            ASSERT_FALSE(f.dlg.FCurrentTris.empty()) << row << ": the closed shapes are built";
            // A single message, even when two shapes are left out.
            ASSERT_EQ(f.messages.size(), 1) << row;
            const QString expected = formatText(
                c.count == 1 ? QStringLiteral("%d open shape encloses no area and is left out of the 3D model; it "
                                              "starts at x %.1f, y %.1f mm.")
                             : QStringLiteral("%d open shapes enclose no area and are left out of the 3D model; the "
                                              "first starts at x %.1f, y %.1f mm."),
                {c.count, double(c.first.X), double(c.first.Y)});
            EXPECT_EQ(f.messages.value(0), expected) << row << ": " << f.messages.value(0).toStdString();
            EXPECT_EQ(f.dlg.lblStatus->text().toStdString(), expected.toStdString()) << row;
            // Later rebuilds, the jig's too, keep saying it in the status line, not in a message.
            f.dlg.nbThickness->setValue(3);
            // The message belongs to the showing, while the status line is written anew at each
            // rebuild.
            EXPECT_EQ(f.messages.size(), 1) << row;
            EXPECT_EQ(f.dlg.lblStatus->text().toStdString(), expected.toStdString()) << row;
            f.dlg.rbModeJig->setChecked(true);
            ASSERT_FALSE(f.dlg.FCurrentTris.empty()) << row << ": jig";
            EXPECT_EQ(f.messages.size(), 1) << row << ": jig";
            // In the chain row the points (60, 0), (70, 10) and (80, 0) close to a triangle of
            // area 100, so the jig leaves nothing out and the status line has to change. A line
            // has just two points and encloses nothing even when closed.
            if (c.jigLeavesOut)
                EXPECT_EQ(f.dlg.lblStatus->text().toStdString(), expected.toStdString()) << row << ": jig";
            else
                EXPECT_NE(f.dlg.lblStatus->text().toStdString(), expected.toStdString()) << row << ": jig";
    }
}
