// Number boxes on widgets: unit switching, the in-place expression editor,
// lengths in and out, and fitting captions into their controls.
#include "widgets/fNumberBox.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <stdexcept>

namespace {

TNumberBox* makeBox(QWidget* parent, double value, double min = 0, double max = 1000, double step = 1) {
    auto* b = new TNumberBox(parent);
    b->setDecimals(2);
    b->setRange(min, max);
    b->setValue(value);
    b->setHorzIncrement(static_cast<float>(step));
    b->setVertIncrement(static_cast<float>(step));
    b->setGeometry(10, 10, 100, 24);
    return b;
}

void sendKey(QWidget* w, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

// A unit is how a length is shown. Every box shape the windows use (decimals
// 0 to 3, ranges from a pitch's to a drawing's, steps from 0.01 to 100 mm),
// with values at the range ends and in between, set by code or typed: a
// switch into inches shows the length divided by 25.4, reads back the very
// millimetres, and a switch back gives the box its value, range, steps and
// decimals again, bit for bit. Nothing listening to the box hears a change.
TEST(NumberBoxUnits, ARoundTripThroughInchesChangesNothing) {
    QWidget host;
    const TLengthFormatSettings inch = TLengthFormatSettings::Default(umIN);
    const TLengthFormatSettings mm = TLengthFormatSettings::Default(umMM);
    struct Shape {
        int decimals;
        double min, max;
        double step;
    };
    const Shape shapes[] = {{2, 0.5, 4, 0.01}, {2, 0, 100, 0.1}, {2, 0, 1000, 1}, {1, 0.1, 50, 0.5},
                            {2, -10000, 10000, 0.1}, {0, 1, 5000, 10}, {3, 0.001, 10, 0.001}, {2, 0, 200, 2},
                            {2, 1, 300, 7.5}, {2, 0, 20000, 100}};
    std::uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (const Shape& shape : shapes) {
        std::vector<double> values = {shape.min, shape.max, 3, 3.98, 5, 50};
        for (int i = 0; i < 20; ++i) values.push_back(shape.min + (shape.max - shape.min) * double(next() % 10000u) / 9999.0);
        for (double v : values) {
            for (const bool typed : {false, true}) {
                TNumberBox* b = makeBox(&host, 0, shape.min, shape.max, shape.step);
                b->setDecimals(shape.decimals);
                b->setRange(shape.min, shape.max);
                if (typed)
                    b->setValue(v);  // as the user leaves it: the box's own rounding of v
                else
                    setLengthValue(b, mm, v);
                const double given = typed ? b->value() : v;
                const double shown = b->value();
                const int decimals = b->decimals();
                const double minimum = b->minimum(), maximum = b->maximum();
                int heard = 0;
                QObject::connect(b, &QDoubleSpinBox::valueChanged, [&heard] { ++heard; });
                const std::string what = testing::PrintToString(shape.min) + ".." + testing::PrintToString(shape.max) +
                                         " step " + testing::PrintToString(shape.step) + " value " +
                                         testing::PrintToString(v) + (typed ? " typed" : " set");
                if (given < minimum || given > maximum) continue;

                switchNumberBoxUnits({b}, inch);
                EXPECT_EQ(b->decimals(), 6) << what;
                EXPECT_NEAR(b->value(), given / 25.4, 5e-7) << what;
                EXPECT_EQ(readLengthMm(b, true), given) << what;
                EXPECT_NEAR(b->minimum(), minimum / 25.4, 5e-7) << what;
                EXPECT_NEAR(b->maximum(), maximum / 25.4, 5e-7) << what;

                switchNumberBoxUnits({b}, mm);
                EXPECT_EQ(b->value(), shown) << what;
                EXPECT_EQ(readLengthMm(b, false), given) << what;
                EXPECT_EQ(b->decimals(), decimals) << what;
                EXPECT_EQ(b->minimum(), minimum) << what;
                EXPECT_EQ(b->maximum(), maximum) << what;
                EXPECT_EQ(b->vertIncrement(), float(shape.step)) << what;
                EXPECT_EQ(b->horzIncrement(), float(shape.step)) << what;
                EXPECT_EQ(b->singleStep(), double(float(shape.step))) << what;
                EXPECT_EQ(heard, 0) << what;
                delete b;
            }
        }
    }
}

// Typed in inches, a length is the typed number times 25.4 exactly, and it
// stays that length through a switch to millimetres and back.
TEST(NumberBoxUnits, ALengthTypedInInchesIsThatLength) {
    QWidget host;
    const TLengthFormatSettings inch = TLengthFormatSettings::Default(umIN);
    const TLengthFormatSettings mm = TLengthFormatSettings::Default(umMM);
    for (const char* text : {"0.125", "1", "0.118110", "2.5", "1/8", "3/16+1", "0.015625", "39.370079"}) {
        TNumberBox* b = makeBox(&host, 10, 0, 1000, 1);
        switchNumberBoxUnits({b}, inch);
        b->textEdit()->selectAll();
        b->textEdit()->insert(QString::fromLatin1(text));
        ASSERT_TRUE(b->evaluateExpression()) << text;
        const double typedInches = b->value();
        EXPECT_EQ(readLengthMm(b, true), typedInches * 25.4) << text;
        switchNumberBoxUnits({b}, mm);
        EXPECT_EQ(readLengthMm(b, false), typedInches * 25.4) << text;
        switchNumberBoxUnits({b}, inch);
        EXPECT_EQ(b->value(), typedInches) << text;
        EXPECT_EQ(readLengthMm(b, true), typedInches * 25.4) << text;
        delete b;
    }
}

TEST(NumberBoxLengths, SetAndReadInTheCurrentUnit) {
    QWidget host;
    TNumberBox* b = makeBox(&host, 0);
    setLengthValue(b, TLengthFormatSettings::Default(umIN), 25.4);
    EXPECT_EQ(b->decimals(), 6);
    EXPECT_DOUBLE_EQ(b->value(), 1.0);
    EXPECT_DOUBLE_EQ(readLengthMm(b, true), 25.4);
    setLengthValue(b, TLengthFormatSettings::Default(umMM), 12.345);
    EXPECT_EQ(b->decimals(), 2);
    EXPECT_DOUBLE_EQ(b->value(), 12.35);
    // Unedited, the box gives back the millimetres it was given, not their rounding.
    EXPECT_DOUBLE_EQ(readLengthMm(b, false), 12.345);
    b->setValue(12.35);
    EXPECT_DOUBLE_EQ(readLengthMm(b, false), 12.345) << "the same value shown: still unedited";
    b->setValue(12.3);
    EXPECT_DOUBLE_EQ(readLengthMm(b, false), 12.3);
    setLengthValue(nullptr, TLengthFormatSettings::Default(umMM), 1);  // no box: nothing happens
}

TEST(NumberBoxLengths, AnUneditedBoxReadsBackTheMillimetresItWasGiven) {
    QWidget host;
    const TLengthFormatSettings inch = TLengthFormatSettings::Default(umIN);
    struct Case {
        double mm;
    };
    for (const Case& c : {Case{2.5}, Case{0.25}, Case{1.6}, Case{123.456}}) {
        TNumberBox* b = makeBox(&host, 0);
        setLengthValue(b, inch, c.mm);
        EXPECT_NE(b->value() * 25.4, c.mm) << c.mm << ": the box shows a rounding";
        EXPECT_EQ(readLengthMm(b, true), c.mm) << c.mm;
        // An edit is the user's value.
        b->setValue(0.1);
        EXPECT_DOUBLE_EQ(readLengthMm(b, true), 2.54) << c.mm;
    }
    // A switch back to millimetres that shows a rounding of them keeps them.
    TNumberBox* back = makeBox(&host, 0);
    setLengthValue(back, inch, 2.5);
    switchNumberBoxUnits({back}, TLengthFormatSettings::Default(umMM));
    EXPECT_DOUBLE_EQ(back->value(), 2.5);
    EXPECT_EQ(readLengthMm(back, false), 2.5);
    // Read as the other unit the box gives what it shows.
    TNumberBox* b = makeBox(&host, 0);
    setLengthValue(b, inch, 2.5);
    EXPECT_DOUBLE_EQ(readLengthMm(b, false), b->value());
}

TEST(NumberBoxLengths, DualUnitHint) {
    QWidget host;
    TNumberBox* b = makeBox(&host, 25.4);
    setDualUnitText(b, TLengthFormatSettings::Default(umMM));
    EXPECT_EQ(b->toolTip(), "25.40 mm (1 in (1.000000))");
    b->setDecimals(6);
    b->setValue(1);
    setDualUnitText(b, TLengthFormatSettings::Default(umIN));
    EXPECT_EQ(b->toolTip(), "1 in (1.000000) (25.40 mm)");
}

TEST(NumberBoxInput, ReturnEvaluatesArithmetic) {
    CommaLocale comma;  // the box shows and reads "." whatever the locale
    QWidget host;
    TNumberBox* b = makeBox(&host, 1);
    b->textEdit()->setText("120/3+2.5");
    EXPECT_EQ(b->numberText(), "120/3+2.5");  // expression characters may be typed
    sendKey(b, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(b->value(), 42.5);
    EXPECT_EQ(b->text(), "42.50");
    b->textEdit()->setText("2*(");
    sendKey(b, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(b->value(), 42.5);  // a failing expression gives no value
}

TEST(NumberBoxInput, LettersCannotBeTyped) {
    QWidget host;
    TNumberBox* b = makeBox(&host, 1);
    QString text = "12a";
    int pos = 3;
    EXPECT_EQ(b->validate(text, pos), QValidator::Invalid);
    text = "12*3";
    EXPECT_EQ(b->validate(text, pos), QValidator::Intermediate);
}

class GlobalEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<QWidget>();
        host->resize(300, 100);
        box = makeBox(host.get(), 10);
        installExpressionEdit({box});
        host->show();
        QApplication::processEvents();
    }
    QLineEdit* openOverlay() {
        box->OnClick(box);
        QApplication::processEvents();  // the queued focus step
        return TGlobalEdit::instance().edit();
    }
    std::unique_ptr<QWidget> host;
    TNumberBox* box = nullptr;
};

TEST_F(GlobalEditTest, OverlayCoversTheBoxWithItsText) {
    QLineEdit* edit = openOverlay();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->parentWidget(), box->parentWidget());
    EXPECT_EQ(edit->geometry(), box->geometry());
    EXPECT_EQ(edit->text(), "10.00");
    EXPECT_TRUE(edit->isVisible());
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(TGlobalEdit::instance().numberBox(), box);
    // Only digits, the point and the four operators can be typed.
    for (const QChar ch : QString("1a2+b3")) sendKey(edit, ch.toUpper().unicode(), ch);
    EXPECT_FALSE(edit->text().contains('a'));
    EXPECT_FALSE(edit->text().contains('b'));
}

TEST_F(GlobalEditTest, ReturnWritesTheResultAndEndsTheEdit) {
    QLineEdit* edit = openOverlay();
    ASSERT_NE(edit, nullptr);
    edit->setText("120/3+2.5");
    QPointer<QLineEdit> guard(edit);
    sendKey(edit, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(box->value(), 42.5);
    EXPECT_EQ(TGlobalEdit::instance().edit(), nullptr);
    // Freed after its exit, never inside it.
    EXPECT_FALSE(guard.isNull());
    EXPECT_FALSE(guard->isVisible());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(GlobalEditTest, EscapeDiscardsEvenAValidExpression) {
    QLineEdit* edit = openOverlay();
    ASSERT_NE(edit, nullptr);
    edit->setText("7*3");
    sendKey(edit, Qt::Key_Escape);
    EXPECT_DOUBLE_EQ(box->value(), 10);
    EXPECT_EQ(TGlobalEdit::instance().edit(), nullptr);
}

TEST_F(GlobalEditTest, FailingExpressionLeavesTheBoxAlone) {
    QLineEdit* edit = openOverlay();
    ASSERT_NE(edit, nullptr);
    edit->setText("5/");
    sendKey(edit, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(box->value(), 10);
}

TEST_F(GlobalEditTest, TheBoxClampsTheResultToItsRange) {
    QLineEdit* edit = openOverlay();
    ASSERT_NE(edit, nullptr);
    edit->setText("999*9");
    sendKey(edit, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(box->value(), 1000);
}

TEST_F(GlobalEditTest, ASecondExitDoesNothing) {
    QLineEdit* edit = openOverlay();
    ASSERT_NE(edit, nullptr);
    edit->setText("3");
    TGlobalEdit::instance().OnExit(edit);
    EXPECT_DOUBLE_EQ(box->value(), 3);
    box->setValue(8);
    TGlobalEdit::instance().OnExit(edit);
    EXPECT_DOUBLE_EQ(box->value(), 8);
}

TEST(FitText, ControlWithoutTextRaises) {
    QWidget plain;
    EXPECT_THROW(fitTextToControl(&plain), std::runtime_error);
    try {
        fitTextToControl(&plain);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Control does not support text");
    }
}

TEST(FitText, SpanningControlShrinksItsFontToTheRoom) {
    // A tool button spanning its column, made at the given pixel size.
    const auto spanning = [](int aPixelSize, int aTag) {
        auto b = std::make_unique<QToolButton>();
        QFont f = b->font();
        f.setPixelSize(aPixelSize);
        b->setFont(f);
        b->setFixedSize(105, 30);
        b->setProperty(kFitAlignedProperty, true);
        if (aTag > 0) b->setProperty(kTagProperty, aTag);
        return b;
    };
    const auto fitted = [](QToolButton& b, const char* text) {
        b.setText(QString::fromLatin1(text));
        fitTextToControl(&b);
        return QFontInfo(b.font()).pixelSize();
    };
    const std::unique_ptr<QToolButton> b = spanning(13, 11);
    EXPECT_EQ(fitted(*b, "A very long caption for a tool button"), 10);  // never below the smallest fitted size
    // A short caption (another language) gets the size the button was made
    // with back: fitting starts from it, not from the last fit.
    EXPECT_EQ(fitted(*b, "Dot"), 13);
    EXPECT_EQ(b->width(), 105);
    // A button made at 11 grows at most one step beyond its Tag.
    EXPECT_EQ(fitted(*spanning(11, 11), "Dot"), 12);
    // One made at 10 or less is never changed.
    EXPECT_EQ(fitted(*spanning(10, 0), "Dot"), 10);
}

TEST(FitText, OtherFixedWidthControlsTakeTheWidthOfTheirText) {
    QPushButton b;
    QFont f = b.font();
    f.setPixelSize(12);
    b.setFont(f);
    b.setFixedWidth(40);
    b.setText("A rather long caption");
    fitTextToControl(&b);
    const int textWidth = QFontMetrics(b.font()).horizontalAdvance("A rather long caption");
    EXPECT_NEAR(b.width(), textWidth + 25, 1);
    EXPECT_EQ(QFontInfo(b.font()).pixelSize(), 12);
}

TEST(FitText, ControlsSizedByTheirTextAreLeftAlone) {
    QWidget host;
    auto* l = new QHBoxLayout(&host);
    auto* check = new QCheckBox("Caption");
    l->addWidget(check);
    const QFont before = check->font();
    fitTextToControl(check);
    EXPECT_EQ(check->font(), before);
    QGroupBox group("Group");
    fitTextToControl(&group);
    QLabel wrapping("Some words");
    wrapping.setWordWrap(true);
    wrapping.setFixedWidth(20);
    fitTextToControl(&wrapping);
    EXPECT_EQ(wrapping.width(), 20);
}

} // namespace
