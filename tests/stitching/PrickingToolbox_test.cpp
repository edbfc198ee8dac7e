// The pricking-iron toolbox driven as a user would, on a list of its own:
// the blade-count text, choosing, adding, deleting and moving groups,
// applying edits, closing with edits pending, the previews, inch mode, and a
// picture of the dialog.
#include "stitching/fChangePrickingIron.h"

#include "widgets/fNumberBox.h"
#include "settings/uOptions.h"
#include "texts/uMultiLang.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include "widgets/fPaintBox.h"

namespace {

// Runs the pricking-iron dialog against a fresh list of built-in groups, without any modal box
// stopping a test. Each test builds its own Toolbox, whose constructor points the dialog at the
// texts and groups held beside it and replaces its message and question callbacks. Tests then set
// widgets, call click handlers and paint methods directly, and compare the widgets, the stored
// groups and the recorded messages. Texts and groups are declared before the dialog, so they are
// destroyed after it and its pointers stay valid.
struct Toolbox {
    TMultiLang texts;
    TPrickingIronGroupList groups;
    TfrmChangeStitchingHoleType dialog;
    QStringList messages;
    std::vector<QMessageBox::StandardButton> answers;
    Toolbox() {
        addBuiltInPrickingIrons(groups, QStringLiteral("en"), false);
        dialog.setMultiLang(&texts, QStringLiteral("en"));
        dialog.ShowMessage = [this](const QString& t) { messages << t; };
        dialog.ShowError = [this](const QString& t) { messages << t; };
        // Questions are logged in the same list as messages, so an empty list also proves that
        // nothing was asked.
        dialog.AskQuestion = [this](const QString& t, QMessageBox::StandardButtons) {
            messages << t;
            // Queued answers are used up first in, first out. With none queued the reply is
            // Cancel, so a question a test did not expect is never agreed to.
            const QMessageBox::StandardButton a = answers.empty() ? QMessageBox::Cancel : answers.front();
            if (!answers.empty()) answers.erase(answers.begin());
            return a;
        };
        TKV_Options options;
        dialog.setUnitMode(options);
        dialog.FPrickingIronGroups = &groups;
        // Filled last, once the texts, units and group list are in place.
        dialog.fillList();
    }
    // Goes through the list widget, so the dialog reacts as it does to a user's selection.
    // Choosing the row that is already current changes nothing in Qt and refills no fields.
    void choose(int row) { dialog.lbPrickingIronGroups->setCurrentRow(row); }
};

} // namespace

TEST(PrickingToolbox, BladeCountTexts) {
    struct Case {
        const char* text;
        std::vector<int> counts;
        const char* error;
    };
    // An accepted text always yields 1 first, then the typed counts in their typed order without
    // repeats: "10,5" gives 1, 10, 5 and "5 5" gives 1, 5. The limits are tried on both sides, 100
    // passing and 101 failing, while zero and negative numbers have an error key of their own.
    for (const Case& c : {Case{"2 5 10", {1, 2, 5, 10}, ""}, Case{"10,5", {1, 10, 5}, ""},
                          Case{"5 5", {1, 5}, ""}, Case{"1", {1}, ""}, Case{"1, 2", {}, "bladeformaterror"},
                          Case{"0 2", {}, "bladeformaterror2"}, Case{"-3", {}, "bladeformaterror2"},
                          Case{"two", {}, "bladeformaterror"}, Case{"", {}, "bladeformaterror"},
                          Case{"2.5", {}, "bladeformaterror"}, Case{"100 6", {1, 100, 6}, ""},
                          Case{"101", {}, "bladeformaterror"}, Case{"100000", {}, "bladeformaterror"}}) {
        const TBladeCountsParse r = parseBladeCounts(QString::fromLatin1(c.text));
        EXPECT_EQ(r.ErrorKey, QString::fromLatin1(c.error)) << c.text;
        // A refused text must also return no counts, not the part read before the error.
        EXPECT_EQ(r.Counts, c.counts) << c.text;
    }
}

TEST(PrickingToolbox, ChoosingAGroupFillsTheFieldsWithoutCountingAsAnEdit) {
    Toolbox t;
    EXPECT_FALSE(t.dialog.pnlProperties->isEnabled());
    t.choose(3);   // Diamond 4mm
    EXPECT_TRUE(t.dialog.pnlProperties->isEnabled());
    EXPECT_EQ(t.dialog.edPrickingIronName->text(), QStringLiteral("Diamond 4mm"));
    EXPECT_EQ(t.dialog.cmbStitchingHoleType->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(t.dialog.nbPitch1->value(), 4.0);
    EXPECT_EQ(t.dialog.edNumOfBlades->text(), QStringLiteral("1 2 4 6"));
    // Filling the fields from the group must not look like typing, or Apply would light up on
    // every selection.
    EXPECT_FALSE(t.dialog.btnPTB_ApplyChange->isEnabled());
    EXPECT_FALSE(t.dialog.btnDeletePrickingIronGroup->isEnabled()) << "a system group";
    t.dialog.nbAngle->setValue(20.0);
    EXPECT_TRUE(t.dialog.btnPTB_ApplyChange->isEnabled());
    // Choosing another group drops the edit without a question.
    t.choose(4);
    EXPECT_FALSE(t.dialog.btnPTB_ApplyChange->isEnabled());
    // The stored angle is still 32, so the 20 typed above stayed in the field and never reached
    // the group.
    EXPECT_FLOAT_EQ(t.groups[3]->FPrickingIron->FAngle, 32.0f);
    EXPECT_TRUE(t.messages.isEmpty());
    // The two check boxes only change the previews.
    t.dialog.chkPTB_Invert->setChecked(true);
    t.dialog.chkShow5mm->setChecked(true);
    EXPECT_FALSE(t.dialog.btnPTB_ApplyChange->isEnabled());
}

TEST(PrickingToolbox, ApplyingKeepsAPitchTheUserDidNotTouch) {
    Toolbox t;
    t.choose(7);   // Diamond 5/32 inch, pitch 3.96875
    // 5/32 inch is 25.4 × 0.15625 = 3.96875 mm. With this many decimals, the value would show any
    // rounding if Apply wrote an untouched field back.
    ASSERT_FLOAT_EQ(t.groups[7]->FPrickingIron->FPitch, 3.96875f);
    t.dialog.edPrickingIronName->setText(QStringLiteral("Diamond 5/32"));
    EXPECT_TRUE(t.dialog.btnPTB_ApplyChangeClick());
    EXPECT_FLOAT_EQ(t.groups[7]->FPrickingIron->FPitch, 3.96875f);
    EXPECT_EQ(t.dialog.lbPrickingIronGroups->item(7)->text(), QStringLiteral("Diamond 5/32"));
    EXPECT_TRUE(t.dialog.FIsUpdated);
    // The counterpart: a pitch that was really changed must be stored by the same Apply.
    t.dialog.nbPitch1->setValue(4.2);
    t.dialog.btnPTB_ApplyChangeClick();
    EXPECT_FLOAT_EQ(t.groups[7]->FPrickingIron->FPitch, 4.2f);
}

TEST(PrickingToolbox, RefusedBladeCountsChangeNothing) {
    Toolbox t;
    t.choose(0);
    t.dialog.edNumOfBlades->setText(QStringLiteral("1, 2"));
    // The new name is valid by itself. Paired with the bad count it shows that Apply is all or
    // nothing: storing the name before checking the counts would fail below.
    t.dialog.edPrickingIronName->setText(QStringLiteral("Renamed"));
    EXPECT_FALSE(t.dialog.btnPTB_ApplyChangeClick());
    EXPECT_EQ(t.messages.value(0), QStringLiteral("Error in number of blades. Please put numbers separated by space."));
    EXPECT_EQ(t.groups[0]->FPrickingIron->FName, QStringLiteral("Diamond 3mm"));
    EXPECT_EQ(t.groups[0]->FAvailableBlades, (std::vector<int>{1, 2, 5, 10}));
    EXPECT_FALSE(t.dialog.FIsUpdated);
}

TEST(PrickingToolbox, AddDeleteAndMove) {
    Toolbox t;
    const int n = int(t.groups.size());
    t.dialog.btnCreateNewGroupClick();
    // Stops the test here on failure, because the later steps use n as the new group's row.
    ASSERT_EQ(int(t.groups.size()), n + 1);
    EXPECT_EQ(t.dialog.lbPrickingIronGroups->currentRow(), n);
    EXPECT_EQ(t.dialog.cmbStitchingHoleType->currentText(), QString::fromUtf8("ヨーロッパ目 (French Style)"));
    EXPECT_EQ(t.dialog.edNumOfBlades->text(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(t.dialog.nbWidth1->value(), 1.0);
    EXPECT_DOUBLE_EQ(t.dialog.nbHeight1->value(), 2.0);
    EXPECT_DOUBLE_EQ(t.dialog.nbAngle->value(), 45.0);
    EXPECT_TRUE(t.dialog.btnDeletePrickingIronGroup->isEnabled());
    // Up moves it; Down on the last item and Up on the first do nothing.
    t.dialog.btnUpClick(-1);
    // The selection follows the moved group from row n to n - 1, so a second click would move the
    // same group again.
    EXPECT_EQ(t.groups[std::size_t(n - 1)]->FPrickingIron->FName, QStringLiteral("Unknown"));
    EXPECT_EQ(t.dialog.lbPrickingIronGroups->currentRow(), n - 1);
    // Cleared so that the check below sees only the refused move, not the earlier add and move.
    t.dialog.FIsUpdated = false;
    t.choose(0);
    t.dialog.btnUpClick(-1);
    EXPECT_FALSE(t.dialog.FIsUpdated);
    // A system group is not deleted.
    t.dialog.btnDeletePrickingIronGroupClick();
    EXPECT_EQ(int(t.groups.size()), n + 1);
    EXPECT_EQ(t.messages.back(), QStringLiteral("This pricking iron group is defined by system. Cannot be deleted."));
    // The user's group is, after the question.
    t.choose(n - 1);
    t.answers = {QMessageBox::Cancel};
    t.dialog.btnDeletePrickingIronGroupClick();
    EXPECT_EQ(int(t.groups.size()), n + 1);
    t.answers = {QMessageBox::Yes};
    t.dialog.btnDeletePrickingIronGroupClick();
    EXPECT_EQ(int(t.groups.size()), n);
    EXPECT_EQ(t.dialog.lbPrickingIronGroups->count(), n);
    // The flag was cleared before the refused move, so it must have been set again since.
    EXPECT_TRUE(t.dialog.FIsUpdated);
}

TEST(PrickingToolbox, OkWithEditsPendingAsksFirst) {
    Toolbox t;
    t.choose(2);
    t.dialog.edPrickingIronName->setText(QStringLiteral("Edited"));
    t.answers = {QMessageBox::Cancel};
    t.dialog.Button1Click();
    EXPECT_EQ(t.messages.back(), QStringLiteral("Do you want to apply changes before closing?"));
    EXPECT_EQ(t.dialog.result(), 0);
    EXPECT_EQ(t.groups[2]->FPrickingIron->FName, QStringLiteral("Diamond 3.85mm"));
    t.answers = {QMessageBox::No};
    t.dialog.Button1Click();
    EXPECT_EQ(t.dialog.result(), int(QDialog::Rejected));
    EXPECT_EQ(t.groups[2]->FPrickingIron->FName, QStringLiteral("Diamond 3.85mm"));
    // Answering No left the edited name in its field, so the third click asks again and Yes can
    // still apply it.
    t.answers = {QMessageBox::Yes};
    t.dialog.Button1Click();
    EXPECT_EQ(t.dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(t.groups[2]->FPrickingIron->FName, QStringLiteral("Edited"));
}

TEST(PrickingToolbox, PreviewsShowTheFieldsAsEdited) {
    Toolbox t;
    QImage blank(150, 150, QImage::Format_ARGB32);
    {
        // The inner block ends the painter before pixels are read. The image starts uninitialised,
        // so the black must come from the paint method itself.
        QPainter p(&blank);
        t.dialog.pbMag->resize(150, 150);
        t.dialog.pbMagPaint(p);
    }
    EXPECT_EQ(blank.pixel(75, 75), 0xFF000000u) << "nothing before a group is chosen";
    t.choose(17);   // Round 3mm: a circle of 1.2 mm
    QImage mag(150, 150, QImage::Format_ARGB32);
    {
        QPainter p(&mag);
        t.dialog.pbMagPaint(p);
    }
    // The circle fills 0.95 of the box: its outline near x = 75 ± 71.
    int white = 0;
    // The radius is 0.95 × 75 = 71.25, which puts the left edge near x = 3.75, inside the scanned
    // columns 2 to 11. The lightness threshold allows for a softened line.
    for (int x = 0; x < 10; ++x) white += QColor::fromRgb(mag.pixel(x + 2, 75)).lightness() > 100 ? 1 : 0;
    EXPECT_GT(white, 0);
    EXPECT_EQ(mag.pixel(75, 75), 0xFF000000u);
    // A pitch of 0 in the field: one hole still, no rows.
    t.dialog.nbPitch1->setMinimum(0.0);
    t.dialog.nbPitch1->setValue(0.0);
    QImage row(400, 46, QImage::Format_ARGB32);
    {
        QPainter p(&row);
        t.dialog.pbHorizontal->resize(400, 46);
        t.dialog.pbHorizontalPaint(p);
    }
    bool any = false;
    for (int x = 0; x < 400 && !any; ++x)
        for (int y = 0; y < 46 && !any; ++y) any = row.pixel(x, y) != 0xFF000000u;
    EXPECT_FALSE(any);
}

TEST(PrickingToolbox, InInchModeALengthTypedInInchesIsStoredInMillimetres) {
    Toolbox t;
    TKV_Options inch;
    inch.FUnitMode = umIN;
    inch.FLengthFormatSettings = TLengthFormatSettings::Default(umIN);
    // Units are switched before a group is chosen, so the fields are filled in inches.
    t.dialog.setUnitMode(inch);
    t.choose(9);
    // 0.0394 × 25.4 = 1.00076 mm, inside the tolerance of 0.001 below.
    t.dialog.nbWidth1->setValue(0.0394);
    t.dialog.btnPTB_ApplyChangeClick();
    EXPECT_NEAR(t.groups[9]->FPrickingIron->FWidth, 1.0f, 0.001f);
}

TEST(PrickingToolbox, LookOfTheDialog) {
    Toolbox t;
    t.choose(3);
    t.dialog.chkShow5mm->setChecked(true);
    t.dialog.show();
    QApplication::processEvents();
    const QImage image = t.dialog.grab().toImage();
    EXPECT_EQ(image.size(), QSize(652, 576));
    // Without this variable the picture is only checked for size, and no file is written.
    const QByteArray dir = qgetenv("KORVEL_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("pricking_toolbox.png")));
    }
    // Direct children only, because their geometry is in the dialog's own coordinates; that of
    // deeper widgets is relative to their parent.
    for (QWidget* c : t.dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c->isVisible()) {
            EXPECT_TRUE(t.dialog.rect().contains(c->geometry())) << c->objectName().toStdString();
        }
}
