/*
 * Builds the text and line shapes of linear and radius dimensions and hands them to the caller,
 * who owns them. Both builders create their pieces through one helper that flags them as dimension
 * shapes, and both draw the text first and then move it by its measured outline. In the linear
 * case the order matters, because the finished text's width decides where the two halves of the
 * dimension line stop. Ids are drawn from the caller's function as the pieces are made, so
 * reordering the steps changes the numbering.
 */
#include "editing/uDimensionLines.h"

#include "geometry/uNotchMirror.h"
#include "model/UKorvel_geometry.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Without aEntryDash the piece is solid whatever the settings say. Texts and the radius leader use
// this; the lines of a linear dimension take the chosen dash.
std::unique_ptr<TKV_Path> newPiece(const TDimensionSettings& s, bool aEntryDash, int aId) {
    auto p = std::make_unique<TKV_Path>(s.PalletIndex, s.Color, s.Thickness,
                                        aEntryDash ? s.Dash : TStrokeDash::Solid, aId);
    p->setField(p->FIsDimensionLine, true);
    return p;
}

std::unique_ptr<TKV_Path> newLinePiece(const TDimensionSettings& s, TPointF a, TPointF b, int aId) {
    auto p = newPiece(s, true, aId);
    p->drawLinePath(a, b);
    return p;
}

} // namespace

QString dimensionText(float aLength, const TLengthFormatSettings& aFormat, int aPrecision) {
    // Works on a copy, so the caller's format keeps its own settings. Only the decimals of the
    // current unit are replaced.
    TLengthFormatSettings f = aFormat;
    f.InchDisplayMode = idmHybrid;
    if (f.UnitMode == umIN)
        f.InchDecimalDigits = aPrecision;
    else
        f.MmDecimalDigits = aPrecision;
    return QString::fromStdString(formatLength(aLength, f, true, true));
}

TPointF measureTextSize(const QString& aText, const QString& aFontFamily, float aFontSize) {
    // A throwaway shape drawn with the same routine as the real text, so the size matches what
    // will be shown.
    TKV_Path t(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, -1);
    t.drawTextPath(aText, {0.0f, 0.0f}, aFontSize, 0.0f, aFontFamily, 0.0f, 1.0f);
    const TRectF box = t.getMinMaxRect();
    return {box.width(), box.height()};
}

void centreTextOn(TKV_Path& aText, TPointF aCentre) {
    const TPointF d = aCentre - aText.getMinMaxRect().centerPoint();
    aText.FData.applyMatrix(TPathMatrix::translation(d.X, d.Y));
    // The outline has just moved, so the stored boundary must be reset before the box is used
    // again. FEndPt is derived from FStartPt and therefore has to be set after it.
    aText.resetBoundary();
    aText.setField(aText.FStartPt, aText.FStartPt + d);
    aText.setField(aText.FEndPt, aText.FStartPt + rotateVector({1.0f, 0.0f}, aText.FRotation) * aText.FWidth);
    aText.setField(aText.FCenter, aCentre);
}

std::vector<std::unique_ptr<TKV_Path>> buildLinearDimension(const TDimensionSettings& aSettings, TPointF aP0,
                                                            TPointF aP1, TPointF aQ, bool aP1Known,
                                                            const std::function<int()>& aNextId) {
    std::vector<std::unique_ptr<TKV_Path>> pieces;
    const float gap = aSettings.GapMm;
    // 1. The line P0-P1 moved through Q.
    TPointF A = aP0, B = aP1, n{0.0f, 0.0f};
    // F is the foot of the perpendicular from Q to the line P0-P1, and both ends move by the
    // vector from F to Q. P0 (0, 0), P1 (10, 0) and Q (4, 3) give F (4, 0), A (0, 3) and B (10,
    // 3). If no intersection is found, F equals Q, h is 0 and the line stays on P0-P1.
    if (aP1Known) {
        const TPointF a = calcUnitVector(aP0, aP1);
        TPointF F = aQ;
        if (!intersectInfiniteLines(aP0, a, rotateVector(a, 90.0f), aQ, F)) F = aQ;
        n = calcUnitVector(F, aQ);
        const float h = calcDistance(aQ, F);
        A = aP0 + n * h;
        B = aP1 + n * h;
    }
    const TPointF P0e = aP0 + n * gap, P1e = aP1 + n * gap;
    // 2.-3. The text, centred on the middle of A-B.
    const float D = calcDistance(A, B);
    const QString text = dimensionText(D, aSettings.Format, aSettings.Precision);
    // Reading direction A to B (B to A reversed): the angle of that direction.
    const TPointF reading = aSettings.TextReverse ? (A - B) : (B - A);
    double angle = calcVectorAngle(reading) * 180.0 / kPi;
    if (angle >= 360.0) angle -= 360.0;
    auto t = newPiece(aSettings, false, aNextId());
    const TPointF M = (A + B) / 2.0f;
    t->drawTextPath(text, M, aSettings.FontSize, static_cast<float>(angle), QStringLiteral("Osaka"), 0.0f, 1.0f);
    // Set before centreTextOn, which shifts this anchor together with the outline.
    t->setField(t->FStartPt, M);
    TPointF centre = M;
    // A single line runs through unbroken, so the text is moved off it by its unrotated height. A
    // height of 2 moves the centre 2 away from the measured points, or 2.1 towards them with
    // TextInside.
    if (aSettings.SingleLine) {
        const float th = measureTextSize(text, QStringLiteral("Osaka"), aSettings.FontSize).Y;
        const float k = aSettings.TextInside ? -1.05f : 1.0f;
        centre = centre + calcUnitVector(aP0, A) * (th * k);
    }
    centreTextOn(*t, centre);
    // Read before the move, after which t is empty.
    const float w = t->FWidth;
    pieces.push_back(std::move(t));
    // 4.-5. The lines, one group.
    const int group = aNextId();
    const TPointF u = calcUnitVector(A, B);
    auto addLine = [&](TPointF a, TPointF b, bool arrowSt, bool arrowEd) {
        auto l = newLinePiece(aSettings, a, b, aNextId());
        l->setField(l->FShowArrowSt, arrowSt);
        l->setField(l->FShowArrowEd, arrowEd);
        l->setField(l->FGroupID, group);
        pieces.push_back(std::move(l));
    };
    if (aSettings.SingleLine) {
        addLine(A, B, true, true);
    } else {
        // The length of each half, leaving the text's width plus 0.5 on either side. D = 20 and w
        // = 6 give 6.5, a gap of 7. With D = 5 the result is -1: the halves then start outside A
        // and B and their arrows point inwards.
        const float inner = D / 2.0f - w / 2.0f - 0.5f;
        addLine(A + u * inner, A, false, true);
        addLine(B - u * inner, B, false, true);
    }
    if (!aSettings.ArrowOnly && aP1Known) {
        addLine(P0e, A, false, false);
        addLine(P1e, B, false, false);
    }
    return pieces;
}

std::vector<std::unique_ptr<TKV_Path>> buildRadiusDimension(const TDimensionSettings& aSettings, TPointF aP0,
                                                            TPointF aP1, float aRadius,
                                                            const std::function<int()>& aNextId) {
    std::vector<std::unique_ptr<TKV_Path>> pieces;
    const TPointF o = calcUnitVector(aP0, aP1);
    // The leader starts two gaps from P0 and covers 85 percent of the way to the text's centre.
    // With P0 (0, 0), P1 (10, 0) and a gap of 0.5 it runs from x = 1 to x = 8.65.
    const TPointF S = aP0 + o * (2.0f * aSettings.GapMm);
    const float L = calcDistance(S, aP1);
    const QString text = QStringLiteral("R=") + dimensionText(aRadius, aSettings.Format, aSettings.Precision);
    auto t = newPiece(aSettings, false, aNextId());
    t->drawTextPath(text, aP1, aSettings.FontSize, 0.0f, QStringLiteral("Arial"), 0.0f, 1.0f);
    t->setField(t->FStartPt, aP1);
    centreTextOn(*t, aP1);
    pieces.push_back(std::move(t));
    auto l = newPiece(aSettings, false, aNextId());
    l->drawLinePath(S, S + o * (L * 0.85f));
    l->setField(l->FShowArrowSt, true);
    pieces.push_back(std::move(l));
    return pieces;
}

bool startsRadiusDimension(const TKV_Path* aFirstHit, TPointF aPoint) {
    // The null test comes first, so a click that hits no shape gives false.
    return aFirstHit && aFirstHit->FShapeType == ShapeTypes::Arc && !isSamePoint(aPoint, aFirstHit->FStartPt, 0.0f) &&
           !isSamePoint(aPoint, aFirstHit->FEndPt, 0.0f);
}
