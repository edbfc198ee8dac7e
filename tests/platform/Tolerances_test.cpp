#include "platform/Tolerances.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Stored drawings and the tests of every subsystem were made with these exact
// decimals; a name must never drift from the value its sites always compared with.
struct NamedTolerance {
    std::string Name;
    double Value;
    double Decimal;
};

TEST(Tolerances, EachNameHoldsItsDecimal) {
    const NamedTolerance table[] = {
        {"kZeroLengthMm", kZeroLengthMm, 1e-9},
        {"kNumericZero", kNumericZero, 1e-9},
        {"kTightNumericZero", kTightNumericZero, 1e-12},
        {"kTouchSlackMm", kTouchSlackMm, 1e-9},
        {"kOnSweepRad", kOnSweepRad, 1e-9},
        {"kWholeCountSlack", kWholeCountSlack, 1e-9},
        {"kTangentResidualMm2", kTangentResidualMm2, 1e-8},
        {"kSamePointMm", kSamePointMm, 0.01},
        {"kCircleAxesMm", kCircleAxesMm, 0.01},
        {"kSameCircleMm", kSameCircleMm, 0.01},
        {"kBoxContactMm", kBoxContactMm, 0.01},
    };
    for (const NamedTolerance& t : table) EXPECT_EQ(t.Value, t.Decimal) << t.Name;
}

// Single-precision sites compare against the float literal, not the double
// narrowed later: both forms must be the same float.
TEST(Tolerances, FloatFormsAreTheDecimalsInSinglePrecision) {
    const struct {
        std::string Name;
        float Value;
        float Decimal;
        double Wide;
    } table[] = {
        {"kZeroLengthMmF", kZeroLengthMmF, 1e-9f, kZeroLengthMm},
        {"kSamePointMmF", kSamePointMmF, 0.01f, kSamePointMm},
        {"kOnLineMmF", kOnLineMmF, 0.01f, 0.01},
        {"kCircleAxesMmF", kCircleAxesMmF, 0.01f, kCircleAxesMm},
    };
    for (const auto& t : table) {
        EXPECT_EQ(t.Value, t.Decimal) << t.Name;
        EXPECT_EQ(t.Value, static_cast<float>(t.Wide)) << t.Name;
    }
}

} // namespace
