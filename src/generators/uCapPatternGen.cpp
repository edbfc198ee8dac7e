/*
 * Turns a few cap measurements into two closed outlines as SVG path text, then reads those texts
 * back into shapes, so the shapes carry coordinates already rounded to three decimals.
 * makeCapPatternShapes passes its options to BuildCapPattern, which limits the two curve factors
 * and hands plain numbers to the path builders. Negative y lies on the apex side of the base line,
 * positive y on the sagging side.
 */
#include "generators/uCapPatternGen.h"

#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>

TCapPatternOptions DefaultCapPatternOptions() { return {}; }

std::string FormatCapNumber(double value) {
    std::string text = numtext::formatFixed(value, 3);
    // Without a decimal point the zeros are significant and must stay. "180.000" loses its zeros,
    // then the bare point, and becomes "180".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // A value that rounds to nothing is "0", never "-0".
    if (text == "-0") text = "0";
    return text;
}

std::string FormatCapPoint(double x, double y) { return FormatCapNumber(x) + "," + FormatCapNumber(y); }

std::string BuildCapCrownPanelPath(double headCircumference, double crownHeight, double seam, double bulge,
                                   double smile) {
    // The seam counts twice in the width but once in the height. For 580, 180, no seam and a smile
    // of 0.08, W is 96.667, s 48.333 and D 7.733.
    const double W = 2.0 * seam + headCircumference / 6.0;
    const double s = W / 2.0;
    const double Ht = crownHeight + seam;
    const double D = W * smile;
    // The x factors 0.55 + bulge and 1.45 - bulge add up to 2, which mirrors the sides about x =
    // s; change them together. Both base handles sit at D, so the curve itself sags 0.75 D.
    return "M " + FormatCapPoint(0, 0) +                                           // P0
           " C " + FormatCapPoint(0, -0.55 * Ht) +                                 // C1
           " " + FormatCapPoint((0.55 + bulge) * s, -0.92 * Ht) +                  // C2
           " " + FormatCapPoint(s, -Ht) +                                          // P1, the apex
           " C " + FormatCapPoint((1.45 - bulge) * s, -0.92 * Ht) +                // C3
           " " + FormatCapPoint(W, -0.55 * Ht) +                                   // C4
           " " + FormatCapPoint(W, 0) +                                            // P2
           " C " + FormatCapPoint(0.66 * W, D) +                                   // C5
           " " + FormatCapPoint(0.33 * W, D) +                                     // C6
           " " + FormatCapPoint(0, 0) + " Z";
}

std::string BuildCapBrimPath(double brimWidth, double brimDepth, double backRise) {
    const double hw = brimWidth / 2.0;
    // The inset stops growing at a width of 200; a width of 190 gives hw 95 and an inset of 23.75.
    const double i = std::min(hw * 0.25, 25.0);
    const double Dp = brimDepth, Br = backRise;
    return "M " + FormatCapPoint(-hw, 0) +                      // B0
           " C " + FormatCapPoint(-hw, 0.35 * Dp) +             // K1
           " " + FormatCapPoint(-0.45 * hw, 0.95 * Dp) +        // K2
           " " + FormatCapPoint(0, Dp) +                        // B2, the tip
           " C " + FormatCapPoint(0.45 * hw, 0.95 * Dp) +       // K3
           " " + FormatCapPoint(hw, 0.35 * Dp) +                // K4
           " " + FormatCapPoint(hw, 0) +                        // B1
           " C " + FormatCapPoint(hw - i, -Br) +                // K5
           " " + FormatCapPoint(i - hw, -Br) +                  // K6
           " " + FormatCapPoint(-hw, 0) + " Z";
}

std::vector<std::pair<std::string, std::string>> BuildCapPattern(const TCapPatternOptions& options,
                                                                 double headCircumference, double crownHeight) {
    // The path builders use the factors as given, so this is where the ranges are enforced.
    const double bulge = std::clamp(options.CrownBulge, 0.0, 0.7);
    const double smile = std::clamp(options.BaseSmile, 0.0, 0.25);
    return {
        {"Panel", BuildCapCrownPanelPath(headCircumference, crownHeight, options.SeamMM, bulge, smile)},
        {"Brim", BuildCapBrimPath(options.BrimWidthMM, options.BrimDepthMM, options.BrimBackRiseMM)},
    };
}

TGeneratedShapes makeCapPatternShapes(const TGeneratorStyle& current, const TShapeIdSource& ids) {
    TCapPatternOptions options = DefaultCapPatternOptions();
    options.SeamMM = 0.0;
    TGeneratedShapes out;
    for (const auto& [name, text] : BuildCapPattern(options, kCapHeadCircumference, kCapCrownHeight)) {
        auto shape = newStyledShape(current, ids());
        // FData is filled in place, not through setField, hence the explicit change count.
        shape->FData.fromSvgText(text);
        shape->raiseChangeCount();
        out.push_back(std::move(shape));
    }
    return out;
}
