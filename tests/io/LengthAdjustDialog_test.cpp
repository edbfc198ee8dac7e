// The stretch-compensation dialog: which box each choice enables, the factor
// it gives in millimetres and in inches, Return as arithmetic, and the main
// window's use of it (OK gives the factor, Cancel none).
#include "io/fLengthAdjustDialog.h"
#include "PrintTestSupport.h"

#include "common/TestSupport.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "widgets/fNumberBox.h"
#include "settings/uOptions.h"

#include <QDir>
#include <QRadioButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QFontInfo>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// The length format is built from the same mode as the unit, so a dialog given these options never
// sees inches paired with a millimetre format.
TKV_Options optionsIn(TUnitMode mode) {
    TKV_Options o;
    o.FUnitMode = mode;
    o.FLengthFormatSettings = TLengthFormatSettings::Default(mode);
    return o;
}

} // namespace

TEST(LengthAdjustDialog, EachChoiceEnablesItsOwnBox) {
    TfrmLengthAdjustDialog dlg;
    EXPECT_EQ(dlg.objectName(), "frmLengthAdjustDialog");
    EXPECT_EQ(dlg.windowTitle(), "Stretch Compensation");
    EXPECT_TRUE(dlg.rbNoAdjustment->isChecked());
    EXPECT_FALSE(dlg.nbLength->isEnabled());
    EXPECT_FALSE(dlg.nbAdjustRate->isEnabled());
    EXPECT_DOUBLE_EQ(dlg.nbAdjustRate->value(), -1.5);
    EXPECT_DOUBLE_EQ(dlg.nbAdjustRate->minimum(), -10.0);
    EXPECT_DOUBLE_EQ(dlg.nbAdjustRate->maximum(), 10.0);
    EXPECT_NEAR(dlg.nbAdjustRate->singleStep(), 0.1, 1e-7);
    EXPECT_EQ(dlg.compensation(), TStripCompensation::None);

    // The radio buttons exclude one another, so checking one unchecks the last, and both boxes
    // have to follow: one turns on, the other stays off.
    dlg.rbUseLength->setChecked(true);
    EXPECT_TRUE(dlg.nbLength->isEnabled());
    EXPECT_FALSE(dlg.nbAdjustRate->isEnabled());
    // Straight from the target length to the ratio.
    dlg.rbUseRatio->setChecked(true);
    EXPECT_FALSE(dlg.nbLength->isEnabled());
    EXPECT_TRUE(dlg.nbAdjustRate->isEnabled());
    EXPECT_EQ(dlg.compensation(), TStripCompensation::Ratio);
}

TEST(LengthAdjustDialog, FactorsOfTheThreeChoices) {
    TKV_Options mm = optionsIn(umMM);
    // strip200 is the length a 200 mm strip should have once multiplied by the factor, which reads
    // more easily than the bare factor.
    struct Case {
        const char* name;
        int choice;  // 0 none, 1 length, 2 ratio
        double target, rate;
        float strip200;
    };
    // The ratio rows expect 200 * (1 + rate / 100), so -1.5 gives 200 * 0.985 = 197. The target
    // row expects 210 / 200 = 1.05, which brings 200 to 210.
    const Case cases[] = {
        {"no compensation", 0, 150, 5, 200.0f},
        {"a ratio of -1.5 % shortens 200 mm to 197 mm", 2, 150, -1.5, 197.0f},
        {"a ratio of +2 %", 2, 150, 2, 204.0f},
        {"a measured target length", 1, 210, -1.5, 210.0f},
    };
    for (const Case& c : cases) {
        TfrmLengthAdjustDialog dlg;
        dlg.setUnitMode(mm);
        dlg.setDevelopedLength(200.0);
        EXPECT_DOUBLE_EQ(dlg.nbLength->value(), 200.0) << c.name;
        (c.choice == 0 ? dlg.rbNoAdjustment : c.choice == 1 ? dlg.rbUseLength : dlg.rbUseRatio)->setChecked(true);
        // Both boxes are filled in every row, whichever choice is checked. The first row therefore
        // shows that a target of 150 and a rate of 5 are ignored without compensation, and the
        // others that only the chosen box counts.
        dlg.nbLength->setValue(c.target);
        dlg.nbAdjustRate->setValue(c.rate);
        EXPECT_NEAR(200.0f * dlg.factorFor(200.0f), c.strip200, 1e-3) << c.name;
    }
}

TEST(LengthAdjustDialog, InchesGiveTheSameFactorAsTheEquivalentMillimetres) {
    TKV_Options inch = optionsIn(umIN);
    TfrmLengthAdjustDialog inInch;
    inInch.setUnitMode(inch);
    EXPECT_EQ(inInch.FCurrentUnitMode, umIN);
    // The developed length is passed in millimetres even in inch mode; only the box shows it
    // converted, 200 / 25.4 = about 7.874.
    inInch.setDevelopedLength(200.0);
    EXPECT_NEAR(inInch.nbLength->value(), 200.0 / 25.4, 1e-5) << "the computed length in inches";
    inInch.rbUseLength->setChecked(true);
    inInch.nbLength->setValue(7.75);

    TKV_Options mm = optionsIn(umMM);
    TfrmLengthAdjustDialog inMm;
    inMm.setUnitMode(mm);
    inMm.setDevelopedLength(200.0);
    inMm.rbUseLength->setChecked(true);
    inMm.nbLength->setValue(7.75 * 25.4);  // 196.85 mm
    EXPECT_NEAR(inInch.factorFor(200.0f), inMm.factorFor(200.0f), 1e-6);
    // The comparison above only shows that the two dialogs agree; this one ties them to the
    // absolute value, 196.85 / 200 = 0.98425.
    EXPECT_NEAR(inInch.factorFor(200.0f), 196.85f / 200.0f, 1e-5);

    // Back to millimetres: the box converts again.
    inInch.setUnitMode(mm);
    EXPECT_EQ(inInch.FCurrentUnitMode, umMM);
    EXPECT_EQ(inInch.nbLength->suffix(), " mm");
}

TEST(LengthAdjustDialog, ReturnEvaluatesArithmetic) {
    TfrmLengthAdjustDialog dlg;
    dlg.rbUseRatio->setChecked(true);
    dlg.show();
    QApplication::processEvents();
    dlg.nbAdjustRate->textEdit()->setText("-3/2 %");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the value can be read straight away.
    QApplication::sendEvent(dlg.nbAdjustRate, &enter);
    EXPECT_DOUBLE_EQ(dlg.nbAdjustRate->value(), -1.5);
    // A key press that the box ignored would travel up to the dialog, where QDialog answers Return
    // by clicking its default button.
    EXPECT_TRUE(dlg.isVisible()) << "Return finishes the number, not the dialog";
}

TEST(LengthAdjustDialog, Screenshot) {
    TfrmLengthAdjustDialog dlg;
    dlg.rbUseRatio->setChecked(true);
    dlg.show();
    QApplication::processEvents();
    const QImage shot = dlg.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(printtest::saveIfAsked(shot, "stretch_compensation_dialog.png"));
}

TEST(LengthAdjustDialog, TheWindowAsksAndCancelGivesNoFactor) {
    // Declared before the window, so it is destroyed after it and covers the window's whole life.
    TemporaryHome home;
    TfrmKorv w;
    int shown = 0;
    double shownLength = 0.0;
    // The hook stands in for running the dialog, so no modal loop waits for a user. It reads the
    // length while the dialog would be on screen, which shows that the window fills it in
    // beforehand.
    w.FPrintDialogs.ExecLengthAdjust = [&](TfrmLengthAdjustDialog& dlg) {
        ++shown;
        shownLength = dlg.nbLength->value();
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(w.askStretchCompensation(200.0f).has_value());
    EXPECT_EQ(shown, 1);
    EXPECT_DOUBLE_EQ(shownLength, 200.0);

    // This replaces the first hook, so the counter no longer moves; the answer is now an accepted
    // ratio of -1.5 %.
    w.FPrintDialogs.ExecLengthAdjust = [&](TfrmLengthAdjustDialog& dlg) {
        dlg.rbUseRatio->setChecked(true);
        dlg.nbAdjustRate->setValue(-1.5);
        return int(QDialog::Accepted);
    };
    const std::optional<float> k = w.askStretchCompensation(200.0f);
    ASSERT_TRUE(k.has_value());
    EXPECT_NEAR(200.0f * *k, 197.0f, 1e-3);
    // The dialog is made once and kept.
    TfrmLengthAdjustDialog* first = w.ui.frmLengthAdjustDialog;
    w.askStretchCompensation(100.0f);
    EXPECT_EQ(w.ui.frmLengthAdjustDialog, first);
}

namespace {
// Qt takes a plain function pointer as its message handler, which cannot carry captures, so the
// texts are gathered in a global that the test clears first.
QStringList gFontWarnings;
void keepFontWarnings(QtMsgType, const QMessageLogContext&, const QString& text) { gFontWarnings << text; }
} // namespace

TEST(LengthAdjustDialog, TheTitleIsLargerThanTheTextInAFontSetInPixels) {
    // The program's font is set in pixels, so its point size reads -1.
    QFont pixels(QStringLiteral("Liberation Sans"));
    pixels.setPixelSize(12);
    const QFont before = QApplication::font();
    // The application font has to be in place before the dialog is constructed, as the title's
    // font is derived from it. The old font and the old message handler are put back right after,
    // so that later tests are not affected.
    QApplication::setFont(pixels);
    gFontWarnings.clear();
    const QtMessageHandler old = qInstallMessageHandler(keepFontWarnings);
    TfrmLengthAdjustDialog dlg;
    qInstallMessageHandler(old);
    QApplication::setFont(before);
    // Qt warns about the point size when a font is given one of zero or less, as happens when a
    // size is worked out from the -1 of a pixel-sized font.
    for (const QString& w : gFontWarnings) EXPECT_FALSE(w.contains(QStringLiteral("Point size"))) << w.toStdString();
    EXPECT_EQ(QFontInfo(dlg.lblLA_Title->font()).pixelSize(), 14);
    EXPECT_TRUE(dlg.lblLA_Title->font().bold());
}
