/*
 * Works out a watch strap from wrist and watch measurements and turns it into line and dot shapes.
 * Settings are first forced into range, then give the strap lengths, and those lengths with two
 * widths give the outline, hole marks, tab and guide lines. The rounded-taper geometry of
 * TWatchBand stands apart: none of the functions here read it.
 */
#include "generators/UWatchBand.h"

#include "model/UKorvel_document.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void TWatchBand::calcDimensions() {
    FBtIs = TPointF(FTaperLen, FBuckleWid / 2.0f);
    FRadTip = static_cast<float>(std::atan((static_cast<double>(FBuckleWid) / 2.0) / FTaperLen));
    FRadTaper = static_cast<float>(std::numbers::pi - FRadTip);
    // Works out to half of FRadTip, the angle the tangent length of a rounded corner needs.
    FRadToBtIs = static_cast<float>(std::numbers::pi / 2.0 - FRadTaper / 2.0);
    // g is the distance from the corner to both tangent points. With the default 20, 20 and 30 it
    // is about 7.08, so the side is touched at x = 27.08 and the taper at about (13.67, 6.83).
    const double g = std::tan(static_cast<double>(FRadToBtIs)) * FTaperR;
    FTaperClippingP1 = TPointF(static_cast<float>(FBtIs.X + g), FBtIs.Y);
    FTaperCircleP = TPointF(static_cast<float>(FBtIs.X + g), FBtIs.Y - FTaperR);
    FTaperClippingP2 = TPointF(static_cast<float>(FBtIs.X - g * std::cos(static_cast<double>(FRadTip))),
                               static_cast<float>(FBtIs.Y - g * std::sin(static_cast<double>(FRadTip))));
}

namespace {

float within(float value, float lo, float hi, float fallback) {
    // Tested before the clamp because std::clamp would hand a NaN back; an infinity also takes the
    // fallback, not the nearer bound.
    if (!std::isfinite(value)) return fallback;
    return std::clamp(value, lo, hi);
}

} // namespace

TWatchBandWizardSettings TWatchBandWizardSettings::validated() const {
    const TWatchBandWizardSettings d = Default();
    TWatchBandWizardSettings s;
    // The body-length box has no upper bound of its own.
    s.WatchLength = within(WatchLength, 10.0f, 1e6f, d.WatchLength);
    s.BandWidthWatch = within(BandWidthWatch, 5.0f, 40.0f, d.BandWidthWatch);
    s.BandWidthBuckle = within(BandWidthBuckle, 5.0f, 40.0f, d.BandWidthBuckle);
    s.BuckleLength = within(BuckleLength, 1.0f, 40.0f, d.BuckleLength);
    s.WristLength = within(WristLength, 50.0f, 300.0f, d.WristLength);
    return s;
}

TWatchBandLengths calcWatchBandLengths(const TWatchBandWizardSettings& input) {
    // Everything below reads the validated copy s, never input.
    const TWatchBandWizardSettings s = input.validated();
    TWatchBandLengths r;
    r.FEndTaperLen = 23.0f;
    r.FCenterToEndLen = 55.0f;
    // The fit's slope is a single, as it always was; b makes the strap
    // 0.827027 of the wrist at 185 mm.
    const double a = -0.0011869273f;
    const double b = 0.827027 - 185.0 * a;
    const double W = s.WristLength;
    // For a 185 mm wrist the bracket is 0.827027, so the strap is about 153 mm: 81.8 for FA_Len
    // with a 10 mm buckle, 61.2 to the hole centre and 116.2 to the tip.
    r.FA_plus_B = static_cast<float>(W * (a * W + b));
    r.FA_Len = static_cast<float>(static_cast<double>(r.FA_plus_B) / 5.0 * 3.0 - s.BuckleLength);
    r.FB_Len_center = static_cast<float>(static_cast<double>(r.FA_plus_B) / 5.0 * 2.0);
    r.FB_Len_end = r.FB_Len_center + r.FCenterToEndLen;
    r.FY_Center = s.BandWidthWatch / 2.0f;
    r.FTotalLen = 4.0f + (4.0f + s.WatchLength) + r.FA_plus_B;
    return r;
}

std::string watchBandTotalLine(const TWatchBandLengths& lengths, const TLengthFormatSettings& format) {
    return "Total len = " + formatLength(lengths.FTotalLen, format, true, false);
}

bool watchBandNeedsNewProject(const TShapeList& document) { return document.count() > 0; }

TGeneratedShapes makeWatchBandShapes(const TWatchBandLengths& lengths, float lugInnerWidth, float buckleInnerWidth,
                                     const TGeneratorStyle& current, const TGeneratorStyle& entry4,
                                     const TShapeIdSource& ids) {
    const float Ww = lugInnerWidth, Wb = buckleInnerWidth;
    // Centres the narrower part on the lug width: 24 and 18 give e = 3, with edges at y = 3 and
    // 21.
    const float e = (Ww - Wb) / 2.0f;
    const float Bend = lengths.FB_Len_end, T = lengths.FEndTaperLen, Yc = lengths.FY_Center;
    TGeneratedShapes out;
    auto line = [&](const TGeneratorStyle& style, TPointF a, TPointF b) {
        // Takes one id per line, so call order fixes both ids and list order.
        out.push_back(newLineShape(style, ids(), a, b));
    };
    // The strap: Ww wide at the watch end, narrowing over 20 mm to Wb, ending in a point T long.
    line(current, {0, 0}, {20, e});
    line(current, {20, e}, {Bend - T, e});
    line(current, {Bend - T, e}, {Bend, Yc});
    line(current, {Bend, Yc}, {Bend - T, Wb + e});
    line(current, {Bend - T, Wb + e}, {20, Wb + e});
    line(current, {20, Wb + e}, {0, Ww});
    // Five hole marks centred on the hole row's centre.
    for (int i = 0; i <= 4; ++i) {
        auto dot = newStyledShape(current, ids());
        // i - 2 runs from -2 to 2, placing the marks 14 mm either side of the centre, e.g. 47.2 to
        // 75.2 around 61.2.
        dot->drawDotPath({lengths.FB_Len_center + 7.0f * static_cast<float>(i - 2), Yc}, 0.5f);
        out.push_back(std::move(dot));
    }
    // The watch-end tab.
    line(current, {0, 0}, {-10, 0});
    line(current, {0, Ww}, {-10, Ww});
    // Guide lines in entry 4.
    line(entry4, {0, 0}, {0, Ww});
    line(entry4, {-10, 0}, {-10, Ww});
    line(entry4, {-5, Ww / 2.0f}, {Bend + 5, Ww / 2.0f});
    return out;
}
