// Lengths between millimetres and what the user reads and types. Every length
// is held in millimetres; inches exist only on screen, as decimals, fractions
// or both. The window code calls these for labels, hints and number boxes and
// only moves the results into its widgets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

enum TUnitMode : std::uint8_t { umMM = 0, umIN = 1 };

enum TInchDisplayMode : std::uint8_t { idmDecimal = 0, idmFraction = 1, idmHybrid = 2 };

struct TLengthFormatSettings {
    TUnitMode UnitMode = umMM;
    TInchDisplayMode InchDisplayMode = idmHybrid;
    std::int32_t InchDecimalDigits = 6;
    // Largest denominator of inch fractions; 0 or less means 64.
    std::int32_t InchFractionDenom = 64;
    std::int32_t MmDecimalDigits = 2;
    // Tick steps from one full-height ruler tick to the next.
    std::int32_t LargeTickInterval = 10;
    // The medium tick within each interval; inch rulers label only its multiples.
    std::int32_t SmallTickInterval = 5;

    // The settings a unit mode starts with (the options set them whenever the
    // unit mode is set).
    static TLengthFormatSettings Default(TUnitMode mode = umMM);
};

inline constexpr double kMmPerInch = 25.4;
inline double mmToInch(double mm) { return mm / kMmPerInch; }
inline double inchToMm(double inch) { return inch * kMmPerInch; }

// Fixed decimals (a negative count counts as 0), then " mm" / " in".
std::string formatMm(double value, int digits, bool withUnit);
std::string formatInchDecimal(double value, int digits, bool withUnit);
// Whole inches and a reduced fraction of at most `denom` (0 or less: 64),
// rounded to the nearest step with halves to even: 1.5 -> "1 1/2", -0.375 -> "-3/8".
std::string formatInchFraction(double value, int denom, bool withUnit);
// A length in the settings' unit and inch style. noSecondary leaves out the
// decimal that the hybrid style puts in brackets after a fraction.
std::string formatLength(double mm, const TLengthFormatSettings& settings, bool withUnit, bool noSecondary);

int gcdInt(int a, int b);
bool isNearInteger(double a, double tolerance);

// A number box's length in millimetres: while the box has the focus its typed
// text counts (a plain number, "." as separator), falling back to its value.
double readLengthMm(std::string_view typedText, bool hasFocus, double value, bool isInch);

// What a length box shows for a length in millimetres, in the current unit.
struct TLengthBoxValue {
    double Value;
    int DecimalDigits;
};
TLengthBoxValue lengthBoxValue(double mm, const TLengthFormatSettings& settings);

// The hint of a length box: the length in the current unit and, in brackets,
// in the other: "25.40 mm (1 in (1.000000))".
std::string dualUnitText(double mm, const TLengthFormatSettings& settings);

// Increments and range limits of number boxes, from one unit to the other,
// snapped to the steps a user of that unit expects.
float inchStepFromMmStep(float step);
float mmStepFromInchStep(float step);

// The unit-dependent state of one number box, read before and written after a
// change of unit.
struct TNumberBoxState {
    double Value = 0;
    double Min = 0;
    double Max = 0;
    int DecimalDigits = 2;
    float HorzIncrement = 1;
    float VertIncrement = 1;
};

// One box converted into the settings' unit (the box is in the other one, and
// box.Value is its exact length there). Value and range convert exactly, for a
// unit is how a length is shown, never what it is: 3 mm -> 3 / 25.4 in -> 3 mm.
// Steps go through the step tables. The caller assigns range, digits and
// steps, then the value.
TNumberBoxState switchNumberBoxUnit(const TNumberBoxState& box, const TLengthFormatSettings& settings);

// The characters the in-place expression editor lets the user type.
inline constexpr std::string_view kExpressionEditChars = "0123456789.+-/*";
inline bool isExpressionEditChar(char32_t c) {
    return c < 128 && kExpressionEditChars.find(static_cast<char>(c)) != std::string_view::npos;
}

// The font size at which a translated caption fits its control. fits(size)
// measures the text at that size against the room. Shrinks while it does not
// fit, grows while it does (beyond `tag` by one step at most when tag > 0);
// sizes of 10 or less are left alone, and growth stops at kMaxFittedFontSize.
inline constexpr int kMaxFittedFontSize = 72;
int fittedFontSize(int size, int tag, const std::function<bool(int)>& fits);
