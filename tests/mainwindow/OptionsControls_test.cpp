// Every control of the Settings dialog shows the setting it stands for and
// changes it: the dialog is opened from the menu, each control is changed with
// the mouse or the keyboard, and OK is clicked, as a user does.
#include "mainwindow/fKV_CAD_Main.h"
#include "widgets/fNumberBox.h"
#include "mainwindow/fOptions.h"

#include "common/TestSupport.h"
#include "editing/uCanvasTools.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <set>
#include <string>

namespace {

// A control, the setting it stands for (as a number: booleans 0 and 1, the
// unit 0 for mm), and the value the user changes it to.
struct TSettingRow {
    const char* Control;
    std::function<double(const TKV_Options&)> Get;
    std::function<void(TKV_Options&, double)> Set;
    double Start;
    double Changed;
};

template <class T>
TSettingRow flag(const char* control, T TKV_Options::*field, bool start) {
    return {control, [field](const TKV_Options& o) { return double(o.*field); },
            [field](TKV_Options& o, double v) { o.*field = v != 0.0; }, start ? 1.0 : 0.0, start ? 0.0 : 1.0};
}

template <class T>
TSettingRow number(const char* control, T TKV_Options::*field, double start, double changed) {
    return {control, [field](const TKV_Options& o) { return double(o.*field); },
            [field](TKV_Options& o, double v) { o.*field = T(v); }, start, changed};
}

std::vector<TSettingRow> settingRows() {
    return {
        // A radio button stands for its own choice: checked means the setting has that value.
        {"rbAutoPitchFixed", [](const TKV_Options& o) { return double(o.FIsFixedPitchDefault); },
         [](TKV_Options& o, double v) { o.FIsFixedPitchDefault = v != 0.0; }, 0.0, 1.0},
        {"rbAutoPitchAuto", [](const TKV_Options& o) { return double(!o.FIsFixedPitchDefault); },
         [](TKV_Options& o, double v) { o.FIsFixedPitchDefault = v == 0.0; }, 0.0, 1.0},
        flag("chkForceFitLastPrick", &TKV_Options::FForceFitLastPrick, true),
        number("nbOP_AutoPitchPrecision", &TKV_Options::FAutoPitchPrecision, 0.001, 0.02),
        number("nbOP_AutoPitchSteps", &TKV_Options::FAutoPitchSteps, 50, 120),
        number("nbOP_AutoPitchGapAllowance", &TKV_Options::FAutoPitchStopGap, 0.1, 0.25),
        flag("chkUseAutoSave", &TKV_Options::FUseAutoSave, false),
        flag("chkIncrementalSelection", &TKV_Options::FIncrementalSelectionMode, false),
        flag("chkMentoriWithoutCtrl", &TKV_Options::FMentoriWithoutCtrl, true),
        flag("chkOP_TrimUndoHistory", &TKV_Options::FTrimUndoHistory, false),
        number("nbOP_GuaranteedUndoSteps", &TKV_Options::FGuaranteedUndoSteps, 20, 35),
        {"nbPrintCalibrationX", [](const TKV_Options& o) { return double(o.FPrintCalibration.X); },
         [](TKV_Options& o, double v) { o.FPrintCalibration.X = float(v); }, 100.0, 98.5},
        {"nbPrintCalibrationY", [](const TKV_Options& o) { return double(o.FPrintCalibration.Y); },
         [](TKV_Options& o, double v) { o.FPrintCalibration.Y = float(v); }, 100.0, 101.25},
        number("nbBoxStitchDistance", &TKV_Options::FBoxStitchDistance, 100.0, 42.5),
        flag("chkOP_ReverseZoomDirection", &TKV_Options::FReverseMouseWheelZoomDirection, false),
        flag("chkOP_ReverseKeyboardPanDirection", &TKV_Options::FReverseCursorKeyGridAreaMove, false),
        {"rbUnitModeImperial", [](const TKV_Options& o) { return double(o.FUnitMode == umIN); },
         [](TKV_Options& o, double v) { o.applyUnitMode(v != 0.0 ? umIN : umMM); }, 0.0, 1.0},
        {"rbUnitModeMetrics", [](const TKV_Options& o) { return double(o.FUnitMode == umMM); },
         [](TKV_Options& o, double v) { o.applyUnitMode(v != 0.0 ? umMM : umIN); }, 0.0, 1.0},
        flag("chkAutoDownload", &TKV_Options::FAutomaticallyDownloadLeatherSimImages, false),
        flag("chkNotifyNewImages", &TKV_Options::FNotifyNewOrUpdatedSimImages, false),
    };
}

// What a control shows, as a number.
double shown(QWidget* control) {
    if (auto* b = qobject_cast<QAbstractButton*>(control)) return b->isChecked() ? 1.0 : 0.0;
    if (auto* n = qobject_cast<TNumberBox*>(control)) return n->value();
    return -1.0;
}

// The user's hand on a control: a click on a box or a choice, or the value
// typed into a number box and confirmed with Return.
void change(QWidget* control, double aValue) {
    if (auto* b = qobject_cast<QAbstractButton*>(control)) {
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
        return;
    }
    if (auto* n = qobject_cast<TNumberBox*>(control)) {
        n->setFocus();
        n->selectAll();
        QTest::keyClicks(n, QString::number(aValue));
        QTest::keyClick(n, Qt::Key_Return);
    }
}

// Opens Settings from its menu command and, while it is open, runs aWhile and clicks OK.
void inSettings(TfrmKorv& w, const std::function<void(TfrmOptions&)>& aWhile) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
        TfrmOptions* dlg = w.ui.frmOptions;
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(dlg->isVisible());
        aWhile(*dlg);
        QTest::mouseClick(dlg->Button1, Qt::LeftButton);
        ran = true;
    });
    w.action(QStringLiteral("actOpenOptions"))->trigger();
    EXPECT_TRUE(ran);
}

} // namespace

TEST(OptionsControls, EveryControlShowsItsSettingAndChangesIt) {
    TemporaryHome home;
    TfrmKorv w;
    w.show();
    w.onFirstIdle();
    std::set<std::string> covered;
    for (const TSettingRow& row : settingRows()) {
        SCOPED_TRACE(row.Control);
        covered.insert(row.Control);
        row.Set(*w.interfaceSettings.FOptions, row.Start);
        inSettings(w, [&](TfrmOptions& dlg) {
            QWidget* control = dlg.findChild<QWidget*>(QString::fromLatin1(row.Control));
            ASSERT_NE(control, nullptr);
            EXPECT_NEAR(shown(control), row.Start, 1e-6) << "shows the setting when the dialog opens";
            // The guaranteed steps can be typed only while trimming is on.
            if (!control->isEnabled()) dlg.chkOP_TrimUndoHistory->setChecked(true);
            change(control, row.Changed);
            EXPECT_NEAR(shown(control), row.Changed, 1e-6) << "the control takes the user's change";
        });
        EXPECT_NEAR(row.Get(*w.interfaceSettings.FOptions), row.Changed, 1e-4) << "OK stores the change in the setting";
        // Back to millimetres for the next rows.
        w.interfaceSettings.FOptions->applyUnitMode(umMM);
    }
    // Every control that holds a setting is in the table above.
    TfrmOptions* dlg = w.prepareOptionsDialog();
    for (QWidget* c : dlg->findChildren<QWidget*>()) {
        const bool holdsSetting = qobject_cast<QCheckBox*>(c) || qobject_cast<QRadioButton*>(c) ||
                                  qobject_cast<TNumberBox*>(c);
        if (holdsSetting) {
            EXPECT_TRUE(covered.count(c->objectName().toStdString())) << c->objectName().toStdString();
        }
    }
}

TEST(OptionsControls, TheBevelSelectionOptionDecidesWhetherPlainClicksAddLines) {
    TemporaryHome home;
    for (const bool withoutCtrl : {true, false}) {
        SCOPED_TRACE(withoutCtrl ? "on" : "off");
        TfrmKorv w;
        w.resize(1280, 720);
        w.show();
        w.onFirstIdle();
        inSettings(w, [&](TfrmOptions& dlg) {
            if (dlg.chkMentoriWithoutCtrl->isChecked() != withoutCtrl)
                QTest::mouseClick(dlg.chkMentoriWithoutCtrl, Qt::LeftButton, {}, QPoint(8, 8));
        });
        ASSERT_EQ(w.interfaceSettings.FOptions->FMentoriWithoutCtrl, withoutCtrl);
        // Two lines meeting at a square corner, then the bevel tool.
        w.canvas.FScale = {5.0f, 5.0f};
        w.canvas.FOffset = {0.0f, 0.0f};
        w.toolButton(TToolKind::Line)->click();
        const auto click = [&w](TPointF mm) {
            const TPointF s = w.canvas.view().realToScreen(mm);
            QTest::mouseMove(w.ui.pbox, QPoint(int(s.X), int(s.Y)));
            QTest::mouseClick(w.ui.pbox, Qt::LeftButton, {}, QPoint(int(s.X), int(s.Y)));
        };
        click({10, 10});
        click({60, 10});
        click({60, 10});
        click({60, 60});
        ASSERT_EQ(w.project.PathList->count(), 2);
        w.toolButton(TToolKind::Mentori)->click();
        click({30, 10});
        click({60, 30});
        // With the option on, the second plain click adds the line and the corner is rounded.
        int arcs = 0;
        for (const TKV_Path* s : *w.project.PathList) arcs += s->FShapeType == ShapeTypes::Arc;
        EXPECT_EQ(arcs, withoutCtrl ? 1 : 0);
    }
}
