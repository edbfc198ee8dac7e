// A unit is how a length is shown, never what it is: every dialog with length
// boxes, switched into inches and back, shows and reads the very lengths it
// held, with its ranges, steps and decimals as they were.
#include "editing/fChangeShapeSize.h"
#include "editing/fMoveOrCopy.h"
#include "generators/fBoxJoint.h"
#include "generators/fDiceCup.h"
#include "generators/fJigsaw.h"
#include "generators/fWatchWizard.h"
#include "io/fLengthAdjustDialog.h"
#include "widgets/fNumberBox.h"
#include "mainwindow/fOptions.h"
#include "settings/uOptions.h"
#include "stitching/fChangePrickingIron.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The defaulted comparison is exact for every member, so a round trip that moves a value, range or
// step by its last bit already counts as a difference.
struct BoxState {
    double Value, Min, Max, Mm;
    int Decimals;
    float Horz, Vert;
    bool operator==(const BoxState&) const = default;
};

// Reads Mm as from a box that shows millimetres, so this holds only while the dialog is in that
// unit: before the switch to inches and after the switch back.
BoxState stateOf(const TNumberBox* b) {
    return {b->value(), b->minimum(), b->maximum(), readLengthMm(b, false), b->decimals(), b->horzIncrement(),
            b->vertIncrement()};
}

std::string describe(const TNumberBox* b, const BoxState& s) {
    return b->objectName().toStdString() + " value " + std::to_string(s.Value) + " range " + std::to_string(s.Min) +
           ".." + std::to_string(s.Max) + " decimals " + std::to_string(s.Decimals) + " steps " +
           std::to_string(s.Horz) + "/" + std::to_string(s.Vert);
}

// The caller owns the widget that make returns. setUnit casts it back to its own form class, so it
// may only be given a widget from the make of the same case.
struct DialogCase {
    const char* name;
    std::function<QWidget*()> make;
    std::function<void(QWidget*, TKV_Options&)> setUnit;
};

template <class T>
DialogCase dialogCase(const char* name) {
    return {name, [] { return static_cast<QWidget*>(new T); },
            [](QWidget* w, TKV_Options& o) { static_cast<T*>(w)->setUnitMode(o); }};
}

} // namespace

TEST(UnitRoundTrip, EveryDialogKeepsEveryLengthThroughInchesAndBack) {
    TemporaryHome home;
    const DialogCase cases[] = {
        dialogCase<TfrmChangeShapeSize>("shape size"),   dialogCase<TfrmMoveOrCopy>("move or copy"),
        dialogCase<TfrmWatchWizard>("watch band"),       dialogCase<TfrmDiceCup>("dice cup"),
        dialogCase<TfrmJigsaw>("jigsaw"),                dialogCase<TfrmBoxJoint>("box joint"),
        dialogCase<TfrmOptions>("settings"),             dialogCase<TfrmChangeStitchingHoleType>("pricking iron"),
        dialogCase<TfrmLengthAdjustDialog>("length adjust"),
    };
    for (const DialogCase& c : cases) {
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
            std::unique_ptr<QWidget> dialog(c.make());
            TKV_Options mm;
            mm.applyUnitMode(umMM);
            TKV_Options inch;
            inch.applyUnitMode(umIN);
            // Set explicitly, so that the starting state does not depend on the unit a new form
            // comes up in.
            c.setUnit(dialog.get(), mm);
            const QList<TNumberBox*> boxes = dialog->findChildren<TNumberBox*>();
            // Without boxes the loops below would pass having compared nothing.
            ASSERT_FALSE(boxes.isEmpty());
            // Values anywhere in each box's range, as the user leaves them.
            std::uint32_t state = seed * 2654435761u;
            // The generator wraps at 32 bits and gives the same values on each run. The remainder
            // runs from 0 to 10000, so t covers 0 to 1 with both ends: 2500 gives 0.25, which in a
            // range of 0 to 200 is 50.
            for (TNumberBox* b : boxes) {
                state = state * 1664525u + 1013904223u;
                const double t = double(state % 10001u) / 10000.0;
                b->setValue(b->minimum() + (b->maximum() - b->minimum()) * t);
            }
            // Read in a second pass, after all boxes are set, so it holds what the boxes settled
            // on and not what was asked of them.
            std::vector<BoxState> before;
            for (const TNumberBox* b : boxes) before.push_back(stateOf(b));

            c.setUnit(dialog.get(), inch);
            int converted = 0;
            for (int i = 0; i < boxes.size(); ++i) {
                // A length box is told from a count or an angle by its decimals, which change with
                // the unit.
                if (boxes[i]->decimals() == before[size_t(i)].Decimals) continue;  // no length
                ++converted;
                // The length read back must be the same double, while the number shown may be
                // rounded: 50 mm shows as about 1.968504 in, within half a unit of the sixth
                // decimal.
                EXPECT_EQ(readLengthMm(boxes[i], true), before[size_t(i)].Mm) << describe(boxes[i], before[size_t(i)]);
                EXPECT_NEAR(boxes[i]->value(), before[size_t(i)].Mm / 25.4, 5e-7) << describe(boxes[i], before[size_t(i)]);
            }
            // Catches a unit switch that does nothing, which would skip every box above and then
            // come back unchanged.
            EXPECT_GT(converted, 0) << "a dialog with lengths shows them in inches";

            c.setUnit(dialog.get(), mm);
            for (int i = 0; i < boxes.size(); ++i)
                EXPECT_EQ(stateOf(boxes[i]), before[size_t(i)])
                    << describe(boxes[i], before[size_t(i)]) << " came back as " << describe(boxes[i], stateOf(boxes[i]));
        }
    }
}
