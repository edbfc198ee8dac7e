#include "settings/uUnitLengthFormat.h"

#include "platform/NumberText.h"

#include <cmath>
#include <cstdlib>

namespace {

// Beyond 2^52 every double is already whole; rounding would only risk the
// integer conversion.
constexpr double kAlreadyWhole = 4503599627370496.0;

double roundToEvenWhole(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= kAlreadyWhole) return value;
    return static_cast<double>(rounding::roundTiesToEven(value));
}

int effectiveDenominator(int denom) { return denom <= 0 ? 64 : denom; }

} // namespace

TLengthFormatSettings TLengthFormatSettings::Default(TUnitMode mode) {
    TLengthFormatSettings s;
    s.UnitMode = mode;
    s.InchDisplayMode = idmHybrid;
    s.InchDecimalDigits = 6;
    s.InchFractionDenom = 64;
    s.MmDecimalDigits = 2;
    s.LargeTickInterval = mode == umIN ? 8 : 10;
    s.SmallTickInterval = mode == umIN ? 4 : 5;
    return s;
}

std::string formatMm(double value, int digits, bool withUnit) {
    std::string s = numtext::formatFixed(value, digits < 0 ? 0 : digits);
    if (withUnit) s += " mm";
    return s;
}

std::string formatInchDecimal(double value, int digits, bool withUnit) {
    std::string s = numtext::formatFixed(value, digits < 0 ? 0 : digits);
    if (withUnit) s += " in";
    return s;
}

std::string formatInchFraction(double value, int denom, bool withUnit) {
    denom = effectiveDenominator(denom);
    const std::string unit = withUnit ? " in" : "";
    const double steps = std::fabs(value) * denom;
    // A value no fraction can express falls back to decimals rather than
    // overflowing the step count.
    if (!std::isfinite(steps) || steps >= kAlreadyWhole) return formatInchDecimal(value, 0, withUnit);

    const std::string sign = value < 0 ? "-" : "";
    const std::int64_t n = rounding::roundTiesToEven(steps);
    const std::int64_t whole = n / denom;
    std::int64_t rest = n % denom;
    if (rest == 0) return sign + numtext::formatInt(whole) + unit;
    std::int64_t d = denom;
    const int g = gcdInt(static_cast<int>(rest), denom);
    rest /= g;
    d /= g;
    const std::string fraction = numtext::formatInt(rest) + "/" + numtext::formatInt(d);
    if (whole != 0) return sign + numtext::formatInt(whole) + " " + fraction + unit;
    return sign + fraction + unit;
}

std::string formatLength(double mm, const TLengthFormatSettings& settings, bool withUnit, bool noSecondary) {
    if (settings.UnitMode == umMM) return formatMm(mm, settings.MmDecimalDigits, withUnit);
    if (settings.UnitMode != umIN) return formatMm(mm, 2, withUnit);

    double x = mmToInch(mm);
    if (std::fabs(x) < 0.0001) x = 0;
    switch (settings.InchDisplayMode) {
    case idmDecimal: return formatInchDecimal(x, settings.InchDecimalDigits, withUnit);
    case idmFraction: return formatInchFraction(x, settings.InchFractionDenom, withUnit);
    case idmHybrid: {
        const int d = effectiveDenominator(settings.InchFractionDenom);
        // A fraction only where it is exact; elsewhere 19/64 would hide that
        // 0.3 in is not on a step.
        if (isNearInteger(x * d, 0.0002)) {
            std::string s = formatInchFraction(x, d, withUnit);
            if (!noSecondary) s += " (" + formatInchDecimal(x, settings.InchDecimalDigits, false) + ")";
            return s;
        }
        return formatInchDecimal(x, settings.InchDecimalDigits, withUnit);
    }
    }
    return formatMm(mm, 2, withUnit);
}

int gcdInt(int a, int b) {
    // Unsigned, so that the absolute value of INT_MIN does not overflow.
    unsigned x = a < 0 ? 0u - static_cast<unsigned>(a) : static_cast<unsigned>(a);
    unsigned y = b < 0 ? 0u - static_cast<unsigned>(b) : static_cast<unsigned>(b);
    while (y != 0) {
        const unsigned t = x % y;
        x = y;
        y = t;
    }
    return static_cast<int>(x);
}

bool isNearInteger(double a, double tolerance) {
    if (!std::isfinite(a)) return false;
    return std::fabs(a - roundToEvenWhole(a)) <= tolerance;
}

double readLengthMm(std::string_view typedText, bool hasFocus, double value, bool isInch) {
    double v = value;
    // A focused box may hold typed text that it has not taken over yet.
    if (hasFocus) {
        if (auto typed = numtext::parseDouble(typedText); typed && std::isfinite(*typed)) v = *typed;
    }
    return isInch ? inchToMm(v) : v;
}

TLengthBoxValue lengthBoxValue(double mm, const TLengthFormatSettings& settings) {
    if (settings.UnitMode == umIN) return {mmToInch(mm), settings.InchDecimalDigits};
    return {mm, settings.MmDecimalDigits};
}

std::string dualUnitText(double mm, const TLengthFormatSettings& settings) {
    TLengthFormatSettings other = settings;
    other.UnitMode = settings.UnitMode == umIN ? umMM : umIN;
    return formatLength(mm, settings, true, false) + " (" + formatLength(mm, other, true, false) + ")";
}

namespace {

// The tables in double precision: range limits are doubles and must not pass
// through a float on their way.
double inchStepFor(double s) {
    if (s < 0.05) return s / kMmPerInch;
    if (s < 0.11) return 1.0 / 64;
    if (s < 0.51) return 1.0 / 32;
    if (s < 1.1) return 1.0 / 16;
    if (s < 3.126) return 1.0 / 8;
    if (s < 4.1) return 5.0 / 32;
    if (s < 5.1) return 3.0 / 16;
    if (s < 7.6) return 1.0 / 4;
    if (s < 10.1) return 3.0 / 8;
    if (s < 15.1) return 1.0 / 2;
    if (s < 30.1) return 1;
    if (s < 60.1) return 2;
    if (s < 120.1) return 4;
    return s / kMmPerInch;
}

double mmStepFor(double s) {
    if (s < 1.0 / 64) return s * kMmPerInch;
    if (s <= 1.0 / 64) return 0.1;
    if (s <= 1.0 / 32) return 0.5;
    if (s <= 1.0 / 16) return 1;
    if (s <= 1.0 / 8) return 3;
    if (s <= 11.0 / 64) return 4;
    if (s <= 3.0 / 16) return 5;
    if (s <= 1.0 / 4) return 7.5;
    if (s <= 3.0 / 8) return 10;
    if (s <= 1.0 / 2) return 15;
    if (s <= 1) return 25;
    if (s <= 2) return 50;
    if (s <= 4) return 100;
    return s * kMmPerInch;
}

} // namespace

float inchStepFromMmStep(float step) { return static_cast<float>(inchStepFor(step)); }

float mmStepFromInchStep(float step) { return static_cast<float>(mmStepFor(step)); }

TNumberBoxState switchNumberBoxUnit(const TNumberBoxState& box, const TLengthFormatSettings& settings) {
    TNumberBoxState out;
    // The value and the range convert exactly: a unit is how a length is
    // shown, so switching it must neither move the value nor let a range that
    // was rounded to a step clamp it. Only the steps snap to what a user of
    // the unit expects.
    if (settings.UnitMode == umIN) {
        out.DecimalDigits = settings.InchDecimalDigits;
        out.Min = mmToInch(box.Min);
        out.Max = mmToInch(box.Max);
        out.Value = mmToInch(box.Value);
        out.HorzIncrement = inchStepFromMmStep(box.HorzIncrement);
        out.VertIncrement = inchStepFromMmStep(box.VertIncrement);
    } else {
        out.DecimalDigits = settings.MmDecimalDigits;
        out.Min = inchToMm(box.Min);
        out.Max = inchToMm(box.Max);
        out.Value = inchToMm(box.Value);
        out.HorzIncrement = mmStepFromInchStep(box.HorzIncrement);
        out.VertIncrement = mmStepFromInchStep(box.VertIncrement);
    }
    return out;
}

int fittedFontSize(int size, int tag, const std::function<bool(int)>& fits) {
    int s = size;
    while (s > 10 && !fits(s)) --s;
    while (s > 10 && fits(s)) {
        if (tag > 0 && s > tag) break;
        // An empty caption fits at any size; without a ceiling it would grow forever.
        if (s >= kMaxFittedFontSize) break;
        ++s;
        if (!fits(s)) {
            --s;
            break;
        }
    }
    return s;
}
