// Pictures of the generator and simulator dialogs as a user sees them, in
// the program's look, for a person to check. Written only when
// KORVEL_GRAB_DIR names a folder.
#include "mainwindow/fKV_CAD_Main.h"

#include "common/TestSupport.h"
#include "generators/fBoxJoint.h"
#include "generators/fDiceCup.h"
#include "generators/fDyeSimulator.h"
#include "generators/fJigsaw.h"
#include "generators/fLetterStampSimulator.h"
#include "generators/fWatchWizard.h"
#include "widgets/fNumberBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// Runs the event loop a few rounds after show(), so that pending layout and paint events are
// handled before the picture is taken. A failed save is reported under the picture's name but does
// not end the test, so the later pictures are still written. The dialog is only hidden afterwards
// and can be changed and grabbed again.
void grab(QDialog& d, const QString& folder, const QString& name) {
    d.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_TRUE(d.grab().save(QDir(folder).filePath(name + ".png"))) << name.toStdString();
    d.hide();
}

} // namespace

TEST(GeneratorDialogsLook, GrabEveryDialog) {
    const QString folder = qEnvironmentVariable("KORVEL_GRAB_DIR");
    // The skip leaves the test here, before a folder or a window is made.
    if (folder.isEmpty()) GTEST_SKIP() << "set KORVEL_GRAB_DIR to write the pictures";
    QDir().mkpath(folder);
    applyKorvelLook(*qApp);
    // Declared before the window, so that it is destroyed after it.
    TemporaryHome home;
    TfrmKorv w;
    // The language also ends most file names, so runs in several languages can share one folder.
    const QString lang = qEnvironmentVariable("KORVEL_GRAB_LANG", "en");
    w.applyLanguage(lang);

    TfrmBoxJoint box(&w);
    box.FMultilang = w.interfaceSettings.FMultiLang.get();
    box.FLangID = w.interfaceSettings.FLangID;
    w.localizeForm(&box);
    box.setUnitMode(*w.interfaceSettings.FOptions);
    grab(box, folder, "boxjoint_" + lang);
    box.rbBJ_OpenBox->setChecked(true);
    box.rbBJ_WithSlidingLid->setChecked(true);
    grab(box, folder, "boxjoint_sliding_" + lang);
    // Pins wider than the box's inner width and height: the warning shows.
    box.rbBJ_ClosedBox->setChecked(true);
    box.nbBJ_BoxWidth->setValue(10);
    box.nbBJ_BoxHeight->setValue(12);
    box.nbBJ_BoxDepth->setValue(40);
    box.nbBJ_PinWidth->setValue(8);
    grab(box, folder, "boxjoint_pinwarning_" + lang);

    TfrmWatchWizard watch(&w);
    w.localizeForm(&watch);
    watch.setUnitMode(*w.interfaceSettings.FOptions);
    watch.btnWB_Calc->click();
    grab(watch, folder, "watchwizard_" + lang);

    TfrmJigsaw jigsaw(&w);
    w.localizeForm(&jigsaw);
    grab(jigsaw, folder, "jigsaw_" + lang);

    TfrmDiceCup cup(&w);
    w.localizeForm(&cup);
    grab(cup, folder, "dicecup_" + lang);

    TfrmDyeSimulator dye(&w);
    // This dialog is not passed to localizeForm, and its names carry no language: a run in another
    // language overwrites these two pictures.
    grab(dye, folder, "dye_simulation");
    dye.btnAddDye->click();
    dye.tabDye->setCurrentWidget(dye.tabInverse);
    grab(dye, folder, "dye_inverse");

    TfrmLetterStampSimulator stamps(&w);
    w.localizeForm(&stamps);
    stamps.FAppDataPath = home.path();
    stamps.FMultiLang = w.interfaceSettings.FMultiLang.get();
    stamps.FLangID = w.interfaceSettings.FLangID;
    // Answers text questions at once with a fixed name. It must be set before the clicks below,
    // which would otherwise have nobody to answer them.
    stamps.FPrompts.AskText = [](const QString&, const QString&, const QString&) {
        return std::optional<QString>(QStringLiteral("Block capitals"));
    };
    stamps.btnLS_AddFont->click();
    grab(stamps, folder, "letterstamps_editor_" + lang);
    stamps.btnLS_SaveAs->click();
    stamps.memoText->setPlainText(QStringLiteral("KORVEL\nLeather 2024"));
    stamps.btnLS_Calc->click();
    grab(stamps, folder, "letterstamps_main_" + lang);
}
