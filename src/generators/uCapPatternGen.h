// The cap-pattern generator: the two pattern pieces of a six-panel cap, one
// crown panel (a pointed arch; the cap has six) and the brim, each as
// SVG-style path text from a few options. The "Make Cap Pattern" command has
// no dialog: it takes fixed sizes and adds both outlines as free paths.
#pragma once

#include "generators/uGeneratorShapes.h"

#include <string>
#include <utility>
#include <vector>

// Sizes in mm, shape factors as fractions.
struct TCapPatternOptions {
    double SeamMM = 7.0;          // seam allowance round the crown panel
    double CrownBulge = 0.35;     // how far the panel's sides bulge, used within [0, 0.7]
    double BaseSmile = 0.08;      // curve of the panel's base, fraction of its width, used within [0, 0.25]
    double BrimDepthMM = 70.0;    // brim from its back edge to its front tip
    double BrimWidthMM = 190.0;
    double BrimBackRiseMM = 6.0;  // rise of the brim's head-side edge
};

TCapPatternOptions DefaultCapPatternOptions();

// "0.###": at most three decimals, no trailing zeros, "." whatever the locale.
std::string FormatCapNumber(double value);
// "x,y", each by FormatCapNumber: (48.3333, -180) -> "48.333,-180".
std::string FormatCapPoint(double x, double y);

// The crown panel standing on the x axis from 0 to W = 2 S + C / 6, apex at
// (W / 2, -(H + S)), base sagging by W m: "M P0 C C1 C2 P1 C C3 C4 P2 C C5 C6 P0 Z".
std::string BuildCapCrownPanelPath(double headCircumference, double crownHeight, double seam, double bulge,
                                   double smile);
// The brim across -hw .. hw (hw = width / 2) with its tip at (0, depth) and
// its head-side edge rising by backRise, the back handles min(hw / 4, 25) in
// from the ends.
std::string BuildCapBrimPath(double brimWidth, double brimDepth, double backRise);

// The name-value pairs "Panel" and "Brim" with the two path texts; bulge and
// smile are held within their ranges.
std::vector<std::pair<std::string, std::string>> BuildCapPattern(const TCapPatternOptions& options,
                                                                 double headCircumference, double crownHeight);

// The command's sizes: head circumference 580 mm, crown height 180 mm, no seam allowance.
inline constexpr double kCapHeadCircumference = 580.0;
inline constexpr double kCapCrownHeight = 180.0;

// The command's two "OTHER" shapes, panel then brim, in the current style
// with ids from ids, their outlines read from the texts as they stand.
TGeneratedShapes makeCapPatternShapes(const TGeneratorStyle& current, const TShapeIdSource& ids);
