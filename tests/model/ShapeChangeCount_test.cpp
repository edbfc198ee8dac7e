// The shape's change count: every member that changes a field a copy keeps
// raises it, setField raises only for a new value, a copy keeps its source's
// count, and no two shapes get the same count otherwise.
#include "model/UKorvel.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Each call builds a separate iron of one fixed size, so only the blade letter differs between the
// holes made here.
std::shared_ptr<TPrickingIron> iron(const char* blade) {
    auto pi = std::make_shared<TPrickingIron>();
    pi->FBladeType = QString::fromLatin1(blade);
    pi->FWidth = 1.2f;
    pi->FHeight = 2.0f;
    pi->FPitch = 4.0f;
    return pi;
}

// A shape of every kind the program draws, placed and sized from the seed.
std::unique_ptr<TKV_Path> shapeOfKind(int kind, std::mt19937& rng) {
    std::uniform_real_distribution<float> at(-200.0f, 200.0f), size(0.5f, 80.0f);
    auto s = std::make_unique<TKV_Path>(1, 0xFF000000u, 1.0f, TStrokeDash::Solid, 5);
    // Drawn before the switch, so one seed gives the same two points whatever the kind. C++ leaves
    // the order of the two calls inside each constructor open, so a seed repeats its shape within
    // one build but not necessarily with another compiler.
    const TPointF a(at(rng), at(rng)), b(at(rng), at(rng));
    switch (kind) {
    case 0: s->drawLinePath(a, b); break;
    case 1: s->drawArcPath(a, TPointF(30.0f, 30.0f), a + TPointF(30.0f, 0.0f), a + TPointF(0.0f, 30.0f), 135.0f); break;
    case 2: s->drawBezierPath(a, a + TPointF(10, 20), b - TPointF(10, 20), b); break;
    case 3: s->drawEllipsePath(a, size(rng), size(rng)); break;
    case 4: s->drawDotPath(a, size(rng) / 10.0f); break;
    case 5: s->createStichPath(a, false, iron("D"), 30.0f, 0.0f); break;
    case 6:
        s->FStartPt = a;
        s->drawTextPath(QStringLiteral("Ab"), a, 12.0f, 0.0f, QStringLiteral("Liberation Sans"), 0.0f, 1.0f);
        break;
    default:
        s->FData.moveTo(a);
        s->FData.lineTo(b);
        s->FData.curveTo(a, b, a + TPointF(5, 5));
        s->FData.closePath();
        // The outline was written directly, which does not drop a cached box, so the reset has to
        // be done by hand.
        s->resetBoundary();
        break;
    }
    return s;
}

// Indexed by `kind`: the order must follow the switch in shapeOfKind, whose default branch is the
// last entry. A new kind needs a case, a name and a higher loop bound in the tests below.
const char* kKindNames[] = {"line", "arc", "Bezier", "ellipse", "dot", "hole", "text", "free path"};

// Run receives the generator as the shape's construction left it, so its arguments depend on the
// seed and the kind as well.
struct TOperation {
    const char* Name;
    std::function<void(TKV_Path&, std::mt19937&)> Run;
};

// Every member of the shape that may change it, with arguments from the seed.
std::vector<TOperation> operations() {
    // The returned functions outlive this call, so they capture `pt` by value with [=]. A capture
    // by reference would dangle once the list is returned.
    auto pt = [](std::mt19937& r) {
        std::uniform_real_distribution<float> at(-100.0f, 100.0f);
        return TPointF(at(r), at(r));
    };
    return {
        {"drawLinePath", [=](TKV_Path& s, std::mt19937& r) { s.drawLinePath(pt(r), pt(r)); }},
        {"drawBezierPath", [=](TKV_Path& s, std::mt19937& r) { s.drawBezierPath(pt(r), pt(r), pt(r), pt(r)); }},
        {"drawEllipsePath", [=](TKV_Path& s, std::mt19937& r) { s.drawEllipsePath(pt(r), 10.0f, 4.0f); }},
        {"drawArcPath",
         [=](TKV_Path& s, std::mt19937& r) {
             // The centre is drawn once and both ends are built from it, which keeps them on the
             // circle of radius 5 with a quarter turn between them.
             const TPointF c = pt(r);
             s.drawArcPath(c, TPointF(5, 5), c + TPointF(5, 0), c + TPointF(0, 5), 90.0f);
         }},
        {"drawDotPath", [=](TKV_Path& s, std::mt19937& r) { s.drawDotPath(pt(r), 1.0f); }},
        {"createStichPath",
         [=](TKV_Path& s, std::mt19937& r) { s.createStichPath(pt(r), true, iron("F"), 10.0f, 0.0f); }},
        {"calcStitchInOutPos", [](TKV_Path& s, std::mt19937&) { s.calcStitchInOutPos(); }},
        {"convertArcToBezier", [](TKV_Path& s, std::mt19937&) { s.convertArcToBezier(); }},
        {"splitArc", [](TKV_Path& s, std::mt19937&) { s.splitArc(); }},
        {"calcLineParam", [](TKV_Path& s, std::mt19937&) { s.calcLineParam(); }},
        {"flattenAndClean", [](TKV_Path& s, std::mt19937&) { s.flattenAndClean(0.3f); }},
        {"cleanPathData", [](TKV_Path& s, std::mt19937&) { s.cleanPathData(); }},
        {"getBoundary(true)", [](TKV_Path& s, std::mt19937&) { s.getBoundary(true); }},
        {"resetBoundary+getBoundary(true)",
         [](TKV_Path& s, std::mt19937&) {
             // A cached box would make the next call skip writing start, end and centre. The reset
             // forces the computation, so this entry covers the writing path and the entry before
             // it the call as the shape stands.
             s.resetBoundary();
             s.getBoundary(true);
         }},
        {"GetCenter", [](TKV_Path& s, std::mt19937&) { s.GetCenter(); }},
        {"calcCenter", [](TKV_Path& s, std::mt19937&) { s.calcCenter(); }},
        {"reversePath", [](TKV_Path& s, std::mt19937&) { s.reversePath(); }},
        {"SetSelected", [](TKV_Path& s, std::mt19937& r) { s.SetSelected(r() % 2 == 0); }},
        {"SetRotation", [](TKV_Path& s, std::mt19937& r) { s.SetRotation(float(r() % 4) * 90.0f); }},
        {"updateId", [](TKV_Path& s, std::mt19937& r) { s.updateId(int(r() % 3)); }},
        {"copyPalletValuesFrom",
         [](TKV_Path& s, std::mt19937& r) {
             // The first argument is 0 or 1 while the shapes were built with 1, so the runs
             // include both an equal and a different value. Colour, width and dash differ from
             // those the shapes were built with.
             TKV_Path other(int(r() % 2), 0xFF0000FFu, 2.0f, TStrokeDash::Dash, 1);
             s.copyPalletValuesFrom(other);
         }},
        {"clearTempParams", [](TKV_Path& s, std::mt19937&) { s.clearTempParams(); }},
        {"loadJson of its own record",
         [](TKV_Path& s, std::mt19937&) {
             // Loading the shape's own record may leave all compared fields as they were, and the
             // count may still rise; the test accepts that.
             const TJson record = s.toJson();
             s.loadJson(record, s.FPrickingIron);
         }},
    };
}

// Every member on every kind of shape: a change of any field a copy keeps
// raises the count (checked against a copy taken before, field by field).
TEST(ShapeChangeCount, EveryMemberRaisesTheCountWhenItChangesTheShape) {
    // With 23 operations on 8 kinds and 40 seeds, `runs` ends at 7360.
    long raised = 0, raisedUnchanged = 0, runs = 0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        for (int kind = 0; kind < 8; ++kind) {
            for (const TOperation& op : operations()) {
                // Seeded anew for each operation, so all operations of one seed and kind start
                // from the same shape. As the kind stays below 97, no two pairs share a seed: seed
                // 2 with kind 3 gives 197.
                std::mt19937 rng(seed * 97 + std::uint32_t(kind));
                auto s = shapeOfKind(kind, rng);
                // The copy holds the state to compare with, and has to be taken before the
                // operation runs.
                const auto before = s->createCopy();
                const std::uint64_t count = s->changeCount();
                op.Run(*s, rng);
                const bool changed = !s->sameAs(*before, TShapeFields::Copy);
                const bool wasRaised = s->changeCount() != count;
                ++runs;
                if (wasRaised) ++raised;
                if (wasRaised && !changed) ++raisedUnchanged;
                // The rule goes one way. A change without a raise fails and ends the test, while a
                // raise without a change is merely counted, since it costs extra work but hides
                // nothing.
                ASSERT_TRUE(!changed || wasRaised)
                    << op.Name << " changed a " << kKindNames[kind] << " without raising its count, seed " << seed;
            }
        }
    }
    // The totals are printed for information and no limit is checked on them.
    std::cout << "[ counts   ] " << runs << " member calls, " << raised << " raised, " << raisedUnchanged
              << " of them without a change" << std::endl;
}

// setField writes and raises only a value that differs, numbers bit for bit.
TEST(ShapeChangeCount, SetFieldRaisesOnlyForANewValue) {
    // One shape goes through all the cases in order and keeps what they write, so a case may rest
    // on an earlier one: "the same start point" holds only after "a new start point". Do not
    // reorder the list.
    TKV_Path s(0, 0xFF000000u, 1.0f, TStrokeDash::Solid, 1);
    struct TCase {
        const char* Name;
        std::function<bool(TKV_Path&)> Write;
        bool Raises;
    };
    // Zero and minus zero compare equal with ==, but their bits differ, so the second case must
    // raise. The first case relies on FWidth being 0 in a new shape; the 1.0f given to the
    // constructor is not this field.
    const std::vector<TCase> cases = {
        {"the same width", [](TKV_Path& p) { return p.setField(p.FWidth, 0.0f); }, false},
        {"width -0 after 0", [](TKV_Path& p) { return p.setField(p.FWidth, -0.0f); }, true},
        {"a new start point", [](TKV_Path& p) { return p.setField(p.FStartPt, TPointF(1, 2)); }, true},
        {"the same start point", [](TKV_Path& p) { return p.setField(p.FStartPt, TPointF(1, 2)); }, false},
        {"the same name (empty)", [](TKV_Path& p) { return p.setField(p.FName, QString()); }, false},
        {"a name", [](TKV_Path& p) { return p.setField(p.FName, QStringLiteral("a")); }, true},
        {"selected", [](TKV_Path& p) { return p.setField(p.FSelected, true); }, true},
        {"selected again", [](TKV_Path& p) { return p.setField(p.FSelected, true); }, false},
        {"the same layer", [](TKV_Path& p) { return p.setField(p.FLayerID, 0); }, false},
        {"a thread colour", [](TKV_Path& p) { return p.setField(p.FThreadColor, 0xFF00FF00u); }, true},
        {"the same outline (empty)", [](TKV_Path& p) { return p.setField(p.FData, TPathData()); }, false},
    };
    for (const TCase& c : cases) {
        const std::uint64_t before = s.changeCount();
        const bool changed = c.Write(s);
        // The returned flag and the count have to agree, so a caller may rely on either to learn
        // whether something was written.
        EXPECT_EQ(changed, c.Raises) << c.Name;
        EXPECT_EQ(s.changeCount() != before, c.Raises) << c.Name;
    }
}

// Equal counts mean equal shapes: a copy keeps the count, a change of either
// gives it one no other shape has.
TEST(ShapeChangeCount, ACopyKeepsTheCountUntilEitherChanges) {
    std::mt19937 rng(3);
    // Inserting reports false for a number already present. Each kind adds two counts, the shape's
    // and its changed copy's, so 16 different numbers must come together.
    std::set<std::uint64_t> seen;
    for (int kind = 0; kind < 8; ++kind) {
        auto s = shapeOfKind(kind, rng);
        EXPECT_TRUE(seen.insert(s->changeCount()).second) << kKindNames[kind];
        const auto copy = s->createCopy();
        EXPECT_EQ(copy->changeCount(), s->changeCount()) << kKindNames[kind];
        // Changing the copy gives it a new count and leaves the source's alone, so a count
        // remembered for the source stays valid.
        copy->setField(copy->FOpacity, 0.25f);
        EXPECT_NE(copy->changeCount(), s->changeCount()) << kKindNames[kind];
        EXPECT_TRUE(seen.insert(copy->changeCount()).second) << kKindNames[kind];
        // A shape found equal may take the other's count.
        const auto twin = s->createCopy();
        // Raises the count without touching a field. The shapes must still compare equal
        // afterwards, so the comparison does not look at the count.
        twin->raiseChangeCount();
        // Sharing a count is right only between equal shapes: on unlike ones, equal counts would
        // no longer mean equal shapes. Hence an ASSERT before the call.
        ASSERT_TRUE(twin->sameAs(*s, TShapeFields::Copy));
        twin->shareChangeCountWith(*s);
        EXPECT_EQ(twin->changeCount(), s->changeCount());
    }
}

} // namespace
