// Dimension lines: a linear dimension (dimension line with arrows, extension
// lines and the measured length as text) between two points, and a radius
// dimension ("R=" and the radius) on an arc. The pieces are ordinary "LINE"
// and "TEXT" shapes flagged as dimension shapes; the same construction serves
// the canvas preview (pieces drawn, then dropped) and the commit (pieces
// added to the document). Pure.
#pragma once

#include "settings/uUnitLengthFormat.h"
#include "model/UKorvel.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The dimension tab's options.
struct TDimensionSettings {
    bool SingleLine = false;
    bool TextInside = false;
    bool ArrowOnly = false;
    bool TextReverse = false;
    // The line style of every piece (the palette entry of cmbDim_Pallet).
    int PalletIndex = 7;
    TAlphaColor Color = 0xFFFFFFFFu;
    float Thickness = 1.0f;
    TStrokeDash Dash = TStrokeDash::Solid;
    float GapMm = 0.5f;
    float FontSize = 2.0f;
    int Precision = 1;
    TLengthFormatSettings Format;
};

// The measured length as the dimension shows it: with the unit, without a
// second unit, inches in the hybrid mode, aPrecision decimals of the current unit.
QString dimensionText(float aLength, const TLengthFormatSettings& aFormat, int aPrecision);

// Width and height of the text's outline at (0, 0), rotation 0, radius 0, stretch 1.
TPointF measureTextSize(const QString& aText, const QString& aFontFamily, float aFontSize);

// Moves a drawn text so that the middle of its outline's box lies on
// aCentre; its anchor (FStartPt) moves along, FEndPt becomes the end of its
// base line (FWidth along its rotation) and FCenter the box's middle.
void centreTextOn(TKV_Path& aText, TPointF aCentre);

// The pieces of a linear dimension from P0 to P1 placed through Q (the text
// first, then the lines). Without aP1Known (the preview before the second
// click) Q is ignored, the dimension lies on P0-P1 and has no extension lines.
// aNextId gives the ids: the text's, then the lines' group id, then one per line.
std::vector<std::unique_ptr<TKV_Path>> buildLinearDimension(const TDimensionSettings& aSettings, TPointF aP0,
                                                            TPointF aP1, TPointF aQ, bool aP1Known,
                                                            const std::function<int()>& aNextId);

// The pieces of a radius dimension of an arc of radius aRadius picked at P0
// with its text at P1: the text centred on P1, then the leader with its arrow
// at the start.
std::vector<std::unique_ptr<TKV_Path>> buildRadiusDimension(const TDimensionSettings& aSettings, TPointF aP0,
                                                            TPointF aP1, float aRadius,
                                                            const std::function<int()>& aNextId);

// The first click of the tool starts a radius dimension when the first shape
// under it is an "ARC" and the point is neither of its ends.
bool startsRadiusDimension(const TKV_Path* aFirstHit, TPointF aPoint);
