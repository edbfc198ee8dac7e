// Cleaning of outlines: leading moves to the origin that another move
// follows are dropped; flattening before it.
#include "model/UKorvel.h"

#include <gtest/gtest.h>

namespace {

// The check is an EXPECT because GoogleTest's ASSERT can only be used in functions returning void;
// after a failed parse the test goes on with whatever the path holds.
TPathData fromText(const char* svg) {
    TPathData path;
    EXPECT_TRUE(path.fromSvgText(svg)) << svg;
    return path;
}

TEST(PathClean, DropsLeadingMovesToTheOrigin) {
    // A move counts as being at the origin only when both coordinates are zero, so M0.5,0 stays.
    // The written text has a space after each command, the last one included.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"M0,0 M5,5 L6,6", "M5,5 L6,6 "},
        {"M0,0 M0,0 M3,3 L4,4", "M3,3 L4,4 "},
        {"M0,0 M0,0", "M0,0 "},                 // the last move stays: nothing follows it
        {"M1,1 M0,0 M2,2", "M1,1 M0,0 M2,2 "},  // only at the start
        {"M0,0 L1,1", "M0,0 L1,1 "},            // a move with a segment stays
        {"M0,0", "M0,0 "},
        {"M0.5,0 M5,5 L6,6", "M0.5,0 M5,5 L6,6 "},
        {"M0,0 M1,1 L2,2 Z L3,3", "M1,1 L2,2 Z L3,3 "},
        {"", ""},
    };
    for (const auto& c : cases) {
        TPathData path = fromText(c.in);
        cleanPathData(path);
        EXPECT_EQ(path.toSvgText(), c.out) << c.in;
    }
}

TEST(PathClean, NegativeZeroWritesAsZeroAndIsDropped) {
    TPathData path;
    // Negative zero compares equal to zero but has a different sign bit, so a bitwise test for the
    // origin would keep this move.
    path.moveTo({-0.0f, 0.0f});
    path.moveTo({5, 5});
    path.lineTo({6, 6});
    cleanPathData(path);
    EXPECT_EQ(path.toSvgText(), "M5,5 L6,6 ");
}

TEST(PathClean, CleanedFigureStillClosesOnItsStart) {
    TPathData path = fromText("M0,0 M1,1 L2,2 L2,1 Z");
    cleanPathData(path);
    // Closing returns the current point to the start of its figure. After the leading move is gone
    // that must still be (1,1), not the dropped origin.
    EXPECT_TRUE(path.currentPoint().identicalTo({1, 1}));
}

TEST(PathClean, UntouchedPathKeepsTinyCoordinates) {
    // A path that needs no cleaning is not rewritten through its text.
    TPathData path;
    path.moveTo({1e-30f, 2});
    path.lineTo({3, 4});
    cleanPathData(path);
    // The comparison is exact, so any loss of digits on the way would show.
    EXPECT_EQ(path.point(0).X, 1e-30f);
}

TEST(PathClean, FlattenAndCleanFlattensThenCleans) {
    TPathData path;
    path.moveTo({0, 0});
    path.moveTo({1, 1});
    path.curveTo({1, 11}, {11, 11}, {11, 1});
    path.lineTo({20, 1});
    TPathData expected = path.flattened(0.05f);
    // The expected path is made in two explicit steps at 0.05, so equality below shows that the
    // request for 0.01 was raised to that value.
    cleanPathData(expected);

    TPathData fine = path;
    flattenAndClean(fine, 0.01f);  // below the floor of 0.05
    EXPECT_TRUE(fine.identicalTo(expected));
    EXPECT_TRUE(fine.point(0).identicalTo({1, 1}));
    EXPECT_TRUE(fine.lastPoint().identicalTo({20, 1}));

    auto shape = std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, 1);
    shape->FData = path;
    // A tolerance above the floor is used as given, and the coarser flattening leaves fewer points
    // than the fine one.
    shape->flattenAndClean(0.3f);
    TPathData coarse = path.flattened(0.3f);
    cleanPathData(coarse);
    EXPECT_TRUE(shape->FData.identicalTo(coarse));
    EXPECT_LT(coarse.count(), fine.count());
}

TEST(PathClean, ShapeMethodCleansItsOutline) {
    auto shape = std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, 1);
    ASSERT_TRUE(shape->FData.fromSvgText("M0,0 M5,5 L6,6"));
    shape->cleanPathData();
    EXPECT_EQ(shape->FData.toSvgText(), "M5,5 L6,6 ");
}

} // namespace
