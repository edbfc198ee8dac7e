// The buckets never leave out a candidate within their reach, whatever the
// coordinates (negative, far apart, broken), which is what keeps the bucketed
// drawing check equal to the plain scan.
#include "geometry/uNearbySearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

// The seed is fixed, so a failure can be repeated. The check goes one way: a near point may not be
// missing, while candidates that lie farther off are allowed.
TEST(PointBuckets, EveryPointWithinTheCellSizeIsACandidate) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-3.0f, 3.0f);
    std::vector<TPointF> points;
    TPointBuckets buckets(0.25);
    for (int i = 0; i < 2000; ++i) {
        points.push_back({coord(rng), coord(rng)});
        buckets.insert(i, points.back());
    }
    std::vector<int> near;
    for (int i = 0; i < 200; ++i) {
        buckets.candidates(points[i], near);
        for (int j = 0; j < static_cast<int>(points.size()); ++j) {
            // The reach is measured on each axis separately, so it is a square: points 0.25 apart
            // on both axes must be found although their distance is about 0.354.
            if (std::fabs(points[j].X - points[i].X) > 0.25f || std::fabs(points[j].Y - points[i].Y) > 0.25f) continue;
            EXPECT_NE(std::find(near.begin(), near.end(), j), near.end()) << i << " misses " << j;
        }
    }
}

TEST(PointBuckets, BrokenAndFarPointsDoNotUpsetIt) {
    TPointBuckets buckets(0.25);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    buckets.insert(0, {nan, 0});
    buckets.insert(1, {1e30f, -1e30f});
    buckets.insert(2, {0, 0});
    std::vector<int> near;
    buckets.candidates({nan, nan}, near);
    EXPECT_TRUE(near.empty());
    // The exact comparison also shows that neither the point without a number nor the far one ends
    // up in a bucket near the origin.
    buckets.candidates({0.1f, 0.1f}, near);
    EXPECT_EQ(near, std::vector<int>{2});
    buckets.candidates({1e30f, -1e30f}, near);
    EXPECT_NE(std::find(near.begin(), near.end(), 1), near.end());
}

TEST(BoxBuckets, TheCellOfAPointListsEveryBoxHoldingIt) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> pos(-100.0, 500.0), size(0.0, 40.0);
    std::vector<TBoxBuckets::Box> boxes;
    for (int i = 0; i < 1500; ++i) {
        const double x = pos(rng), y = pos(rng);
        // Every fiftieth box is 400 tall, 30 of the 1500, so that some boxes span many cells while
        // the rest are at most 40 each way.
        boxes.push_back({x, y, x + size(rng), y + (i % 50 == 0 ? 400.0 : size(rng))});
    }
    const TBoxBuckets buckets(boxes);
    for (int k = 0; k < 2000; ++k) {
        const double x = pos(rng), y = pos(rng);
        const std::vector<int>& cell = buckets.at(x, y);
        // The binary search below relies on ascending indices, so the order is checked before it
        // is used.
        EXPECT_TRUE(std::is_sorted(cell.begin(), cell.end()));
        for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
            const auto& b = boxes[i];
            if (x < b.Left || x > b.Right || y < b.Top || y > b.Bottom) continue;
            EXPECT_TRUE(std::binary_search(cell.begin(), cell.end(), i)) << "point " << k << " box " << i;
        }
    }
}

TEST(BoxBuckets, EmptyBrokenAndOutsideQueries) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TBoxBuckets none({});
    EXPECT_TRUE(none.at(0, 0).empty());
    // The indices matter below: 0 is the box without numbers, 1 the unit box and 2 the very wide
    // one. Box 0 must not be listed, and must not spoil the extent for the other two.
    const TBoxBuckets some({{nan, nan, nan, nan}, {0, 0, 1, 1}, {-1e12, 0, 1e12, 0.5}});
    EXPECT_TRUE(some.at(nan, 0).empty());
    const std::vector<int>& cell = some.at(0.5, 0.25);
    EXPECT_FALSE(std::binary_search(cell.begin(), cell.end(), 0));
    EXPECT_TRUE(std::binary_search(cell.begin(), cell.end(), 1));
    EXPECT_TRUE(std::binary_search(cell.begin(), cell.end(), 2));
    // Beyond the extent: the border cell, which holds the wide box.
    const std::vector<int>& outside = some.at(2e12, 0.25);
    EXPECT_TRUE(std::binary_search(outside.begin(), outside.end(), 2));
}
