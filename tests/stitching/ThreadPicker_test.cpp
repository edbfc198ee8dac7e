// The thread picker driven as a user would: the thread it opens on, the kind
// text and the cycle box of solid and multicolour threads, the product codes
// of a size, the middle size, the starting position, the previews reported
// while typing, and a picture of the dialog.
#include "stitching/fThreadPicker.h"

#include "texts/uMultiLang.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>

namespace {

// Drives the real dialog through its widgets and reads the result back from their texts and the
// Selected…() methods. SetInitial() or a change in the series box fills the size and colour lists;
// the colour then decides which of the cycle, leather and start controls are enabled. This fixture
// counts each preview the form reports, so the tests can tell one report from several. Its
// callback holds the address of the fixture, which must therefore not be copied or moved.
struct Picker {
    TMultiLang texts;
    // Declared after the texts because it is given their address: members are built in this order
    // and destroyed in reverse, so the texts outlive the form.
    TThreadPickerForm form{nullptr, &texts, QStringLiteral("en"), false};
    int previews = 0;
    Picker() {
        form.FOnPreview = [this] { ++previews; };
    }
};

// Types the text into the box key by key, as the keyboard would.
void typeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    for (QChar ch : text) {
        // The key code is 0; the box takes the character from the event's text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &release);
    }
}

// The series box lists the series in catalog order, so the catalog index serves directly as the
// row of the box.
int seriesIndex(const TThreadPickerForm& f, const char* key) {
    const int i = findThreadSeriesIndex(QString::fromLatin1(key));
    EXPECT_GE(i, 0);
    EXPECT_LT(i, f.FSeriesCmb->count());
    return i;
}

} // namespace

TEST(ThreadPicker, OpensOnAMulticolourThreadWithItsFixedCycle) {
    Picker p;
    p.form.SetInitial(QStringLiteral("MEISI_SF:MS037"), 0.45f, 1260.0f, 2.0f, 0.5f);
    EXPECT_EQ(p.form.FSeriesCmb->currentText(), QStringLiteral("MeiSi Super Fine Waxed Linen Thread"));
    EXPECT_EQ(p.form.FSizeCmb->currentText(), QStringLiteral("M40 (0.45 mm)"));
    EXPECT_EQ(p.form.colorRowText(p.form.FColorList->currentRow()), QStringLiteral("MS037   Multicolor"));
    EXPECT_EQ(p.form.FInfoLbl->text(), QStringLiteral("A multicolour thread: the colours follow one another."));
    // The sum of this thread's spans, not the 1260 that was passed in.
    EXPECT_EQ(p.form.FCycleEd->text(), QStringLiteral("1380"));
    EXPECT_FALSE(p.form.FCycleEd->isEnabled());
    EXPECT_EQ(p.form.FLeatherEd->text(), QStringLiteral("2.0"));
    EXPECT_TRUE(p.form.FLeatherEd->isEnabled());
    EXPECT_EQ(p.form.FStartCmb->currentText(), QStringLiteral("5 : 5"));
    EXPECT_TRUE(p.form.FStartCmb->isEnabled());
    EXPECT_EQ(p.form.SelectedCode(), QStringLiteral("MEISI_SF:MS037"));
    EXPECT_FLOAT_EQ(p.form.SelectedCycleMm(), 1260.0f) << "a fixed cycle is not the user's";
    EXPECT_EQ(p.previews, 1) << "SetInitial reports the choice once";
}

TEST(ThreadPicker, ASolidColourDisablesTheCycleControls) {
    Picker p;
    p.form.SetInitial(QStringLiteral("meisi_sf:ms009"), 0.0f, 900.0f, 2.5f, 0.5f);
    // The id was given in lower case and comes back in the catalog's spelling.
    EXPECT_EQ(p.form.SelectedCode(), QStringLiteral("MEISI_SF:MS009"));
    EXPECT_EQ(p.form.FCycleEd->text(), QStringLiteral("0"));
    EXPECT_FALSE(p.form.FCycleEd->isEnabled());
    EXPECT_FALSE(p.form.FLeatherEd->isEnabled());
    EXPECT_FALSE(p.form.FStartCmb->isEnabled());
    // The box shows 0 for a solid colour, but the value passed in must survive, so that it is not
    // lost by merely choosing such a thread.
    EXPECT_FLOAT_EQ(p.form.SelectedCycleMm(), 900.0f);
    EXPECT_FLOAT_EQ(p.form.SelectedLeatherMm(), 2.5f);
    EXPECT_EQ(p.form.FInfoLbl->text(), QStringLiteral("A solid colour thread."));
}

TEST(ThreadPicker, AMulticolourThreadWithoutSpansTakesTheTypedCycleKeyByKey) {
    Picker p;
    // MEISI_LN:MS037 has no spans: the cycle is the user's.
    p.form.SetInitial(QStringLiteral("MEISI_LN:MS037"), 0.45f, 1260.0f, 2.0f, 0.5f);
    ASSERT_TRUE(p.form.FCycleEd->isEnabled()) << p.form.FCycleEd->text().toStdString();
    EXPECT_EQ(p.form.FCycleEd->text(), QStringLiteral("1260"));
    // Cleared before the counter is read, so that a preview caused by clearing does not count as
    // one of the three keys.
    p.form.FCycleEd->clear();
    const int before = p.previews;
    typeInto(p.form.FCycleEd, QStringLiteral("800"));
    // One report for each key, at 8, 80 and 800.
    EXPECT_EQ(p.previews, before + 3);
    EXPECT_FLOAT_EQ(p.form.SelectedCycleMm(), 800.0f);
    p.form.FCycleEd->clear();
    // An empty box falls back to the value from SetInitial(), not to the 800 typed just before.
    EXPECT_FLOAT_EQ(p.form.SelectedCycleMm(), 1260.0f) << "no number";
    typeInto(p.form.FLeatherEd, QStringLiteral("x"));
    EXPECT_EQ(p.form.FLeatherEd->text(), QStringLiteral("2.0")) << "only digits and the point";
}

TEST(ThreadPicker, TheProductCodesFollowTheSizeAndTheRowStaysSelected) {
    Picker p;
    p.form.FSeriesCmb->setCurrentIndex(seriesIndex(p.form, "MEISI_NM"));
    EXPECT_EQ(p.form.FSizeCmb->currentIndex(), 0) << "two sizes: the lower middle one";
    // Row 35 counts from zero and holds colour 36. The text shows the size's prefix MSZ6 in front
    // of it.
    EXPECT_EQ(p.form.colorRowText(35), QStringLiteral("MSZ636   Multicolor"));
    p.form.FColorList->setCurrentRow(35);
    p.form.FSizeCmb->setCurrentIndex(1);
    EXPECT_EQ(p.form.colorRowText(35), QStringLiteral("MSZ836   Multicolor"));
    // Changing the size alters the text of the rows, which must not cost the user the selected
    // colour.
    EXPECT_EQ(p.form.FColorList->currentRow(), 35);
    // The id keeps the plain code 36. The prefixed product code is for display only, so the id is
    // the same for each size.
    EXPECT_EQ(p.form.SelectedCode(), QStringLiteral("MEISI_NM:36"));
    EXPECT_FLOAT_EQ(p.form.SelectedDiameter(), 0.8f);
}

TEST(ThreadPicker, UnnamedColoursAndTheMiddleSizeOfVinimo) {
    Picker p;
    p.form.FSeriesCmb->setCurrentIndex(seriesIndex(p.form, "VINIMO"));
    // The middle of an even number is the lower one: (8 - 1) / 2 = 3, counted from zero.
    EXPECT_EQ(p.form.FSizeCmb->currentIndex(), 3);
    EXPECT_EQ(p.form.FSizeCmb->currentText(), QStringLiteral("#8 (0.35 mm)"));
    EXPECT_EQ(p.form.colorRowText(0), QStringLiteral("White   White"));
    // The three separating spaces stay even when no name follows.
    EXPECT_EQ(p.form.colorRowText(2), QStringLiteral("2   ")) << "an unnamed colour";
}

TEST(ThreadPicker, TheStartingPositionAndChangingTheSeries) {
    struct Case {
        float phase;
        QString expected;
    };
    // The phase is shown in tenths on both sides, so 0.3 reads 3 : 7. Values outside the offered
    // positions, below zero or as high as 0.8, fall back to the middle.
    for (const Case& c : {Case{0.3f, QStringLiteral("3 : 7")}, Case{0.0f, QStringLiteral("0 : 10")},
                          Case{-0.1f, QStringLiteral("5 : 5")}, Case{0.8f, QStringLiteral("5 : 5")}}) {
        // A new dialog for each case, so that no earlier position can be left standing and pass
        // for the result.
        Picker p;
        p.form.SetInitial(QStringLiteral("MEISI_SF:MS037"), 0.45f, 1260.0f, 2.0f, c.phase);
        EXPECT_EQ(p.form.FStartCmb->currentText(), c.expected) << c.phase;
    }
    Picker p;
    p.form.SetInitial(QStringLiteral("MEISI_SF:MS037"), 0.45f, 1260.0f, 2.0f, 0.3f);
    EXPECT_FLOAT_EQ(p.form.SelectedStartPhase(), 0.3f) << "3 : 7";
    const int before = p.previews;
    p.form.FSeriesCmb->setCurrentIndex(1);
    EXPECT_TRUE(p.form.SelectedCode().isEmpty()) << "a new series has no colour chosen";
    // Switching the series also replaces sizes and colours, yet it must reach the caller as a
    // single preview.
    EXPECT_EQ(p.previews, before + 1);
    // An unknown thread opens on the first series without a colour.
    Picker q;
    // Neither the thread nor the diameter can be matched, so both fallbacks are tested at once.
    q.form.SetInitial(QStringLiteral("NOSUCH:1"), 0.9f, 1260.0f, 2.0f, 0.5f);
    EXPECT_EQ(q.form.FSeriesCmb->currentIndex(), 0);
    EXPECT_TRUE(q.form.SelectedCode().isEmpty());
    EXPECT_EQ(q.form.FSizeCmb->currentIndex(), 1) << "no size of 0.9 mm: the middle one stays";
}

TEST(ThreadPicker, TheSwatchOfAMulticolourThreadHasEqualStripes) {
    TThreadColorInfo c;
    c.Kind = tkSequence;
    c.Cycle = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    const QImage s = TThreadPickerForm::makeColorSwatch(c);
    // 72 px shared by three colours gives stripes of 24 px: 0 to 23, 24 to 47 and 48 to 71. The
    // pixels below sit on these borders.
    ASSERT_EQ(s.size(), QSize(72, 20));
    EXPECT_EQ(s.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(s.pixel(23, 19), 0xFFFF0000u);
    EXPECT_EQ(s.pixel(24, 10), 0xFF00FF00u);
    EXPECT_EQ(s.pixel(71, 10), 0xFF0000FFu);
    c.Kind = tkSolid;
    c.Color = 0xFF123456u;
    // The three cycle colours are still in the record; a solid thread must ignore them and paint
    // its main colour.
    EXPECT_EQ(TThreadPickerForm::makeColorSwatch(c).pixel(40, 10), 0xFF123456u);
}

TEST(ThreadPicker, TheHideSwitchAndTheShopButtonReachTheWindow) {
    Picker p;
    std::vector<bool> hidden;
    QStringList urls;
    p.form.FOnHideStrokeLines = [&hidden](bool b) { hidden.push_back(b); };
    p.form.FOnOpenUrl = [&urls](const QString& u) { urls << u; };
    p.form.FHideChk->setChecked(true);
    EXPECT_EQ(hidden, std::vector<bool>{true});
    // Without an address of ours the shop's page cannot be opened.
    EXPECT_FALSE(p.form.FSiteBtn->isEnabled());
    // Called directly because a disabled button would not pass on a click. The callback still
    // runs, with an empty address, so whoever receives it has to expect that.
    p.form.OpenSiteClick();
    EXPECT_EQ(urls, QStringList{QString()});
}

TEST(ThreadPicker, LookOfTheDialog) {
    Picker p;
    // A gradient: the longest kind text.
    p.form.SetInitial(QStringLiteral("MEISI_SF:MS068"), 0.45f, 1260.0f, 2.0f, 0.5f);
    p.form.show();
    // Lets the pending show and layout events run before the picture is taken.
    QApplication::processEvents();
    const QImage image = p.form.grab().toImage();
    // The picture is measured in device pixels, so this size holds for a display scale of 1.
    EXPECT_EQ(image.size(), QSize(460, 568));
    const QByteArray dir = qgetenv("KORVEL_SCREENSHOT_DIR");
    // The picture is written only when the variable is set; an ordinary run leaves no file behind.
    if (!dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("thread_picker.png")));
    }
    // Every control lies inside the dialog.
    for (QWidget* c : p.form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c->isVisible()) {
            // A widget's geometry is relative to its parent, which is why only direct children can
            // be compared with the dialog's own rectangle.
            EXPECT_TRUE(p.form.rect().contains(c->geometry())) << c->metaObject()->className();
        }
}
