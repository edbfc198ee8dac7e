// The watch-band generator: the model of the strap tip's rounded taper
// (TWatchBand, one kept by the main window), the wizard's settings and its
// calculation of the strap lengths from the wrist circumference, and the line
// and dot shapes of the hole strap that the "Watch Band" command draws into
// an empty drawing.
#pragma once

#include "generators/uGeneratorShapes.h"
#include "settings/uUnitLengthFormat.h"

#include <string>

class TShapeList;

// The strap tip: a taper rounded into the side by a circle of FTaperR.
class TWatchBand {
public:
    float FTaperLen = 20.0f;      // length of the tip taper
    float FBuckleWid = 20.0f;     // band width at the buckle
    float FWatchInnerWid = 24.0f; // inner width of the watch lugs
    float FTaperR = 30.0f;        // radius of the rounding between side and taper
    float FBandTipR = 2.0f;       // radius of the tip
    // Derived by calcDimensions; 0 until then.
    TPointF FBtIs;                // corner point of side and taper
    float FRadTip = 0.0f;         // taper angle, radians
    float FRadTaper = 0.0f;
    TPointF FTaperCircleP;        // centre of the rounding circle
    TPointF FTaperClippingP1;     // tangent point on the side
    TPointF FTaperClippingP2;     // tangent point on the taper
    float FRadToBtIs = 0.0f;

    void calcDimensions();
};

// The wizard's five boxes, in millimetres.
struct TWatchBandWizardSettings {
    float WatchLength = 44.0f;       // "Watch Body Length:", at least 10
    float BandWidthWatch = 24.0f;    // "Watch lug inner width:", 5 .. 40
    float BandWidthBuckle = 18.0f;   // "Buckle inner width:", 5 .. 40
    float BuckleLength = 10.0f;      // "Buckle inner length:", 1 .. 40
    float WristLength = 185.0f;      // "Wrist Circumference:", 50 .. 300

    static TWatchBandWizardSettings Default() { return {}; }
    // Each value within its box's bounds; a value that is not a number takes the default.
    TWatchBandWizardSettings validated() const;
};

// What "Calculate" works out (the wizard's fields of the same names).
struct TWatchBandLengths {
    float FTotalLen = 0.0f;       // 4 + (4 + watch body length) + FA_plus_B
    float FA_plus_B = 0.0f;       // strap length without the watch
    float FB_Len_center = 0.0f;   // hole row's centre from the watch end
    float FA_Len = 0.0f;          // buckle strap
    float FB_Len_end = 0.0f;      // hole strap
    float FY_Center = 0.0f;       // half the lug width
    float FEndTaperLen = 0.0f;    // the pointed end
    float FCenterToEndLen = 0.0f; // hole row's centre to the tip
};

// The empirical fit: A + B = W (a W + b), a = -0.0011869273, b = 0.827027 - 185 a.
TWatchBandLengths calcWatchBandLengths(const TWatchBandWizardSettings& settings);

// The memo line: "Total len = " and the total in the display unit.
std::string watchBandTotalLine(const TWatchBandLengths& lengths, const TLengthFormatSettings& format);

// The command draws only into an empty drawing; otherwise the window shows
// the "RequireNewProject" text and stops.
bool watchBandNeedsNewProject(const TShapeList& document);

// The hole strap, in the order the command adds the shapes: in the current
// style the six outline lines, the five hole dots (radius 0.5, 7 mm apart)
// and the two tab lines; then in the style of palette entry 4 the watch-end
// line, the tab's end and the centre line. The lengths are those of the last
// calculation, the two widths read anew.
TGeneratedShapes makeWatchBandShapes(const TWatchBandLengths& lengths, float lugInnerWidth, float buckleInnerWidth,
                                     const TGeneratorStyle& current, const TGeneratorStyle& entry4,
                                     const TShapeIdSource& ids);
