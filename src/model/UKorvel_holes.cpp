// TKV_Path stitching holes: the print of one blade of a pricking iron (diamond,
// French, flat or round) placed and turned at a point, and the points where
// the thread enters and leaves it.
#include "model/UKorvel.h"

#include <cmath>

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// p turned about the origin by angleDeg and moved by centre, in double
// precision, rounded to single once.
TPointF turnAndMove(double px, double py, double angleDeg, TPointF centre) {
    const double a = angleDeg * kDegToRad;
    const double c = std::cos(a);
    const double s = std::sin(a);
    return {static_cast<float>(centre.X + px * c - py * s), static_cast<float>(centre.Y + px * s + py * c)};
}

void addCross(TPathData& path, TPointF centre, float half) {
    path.moveTo({centre.X - half, centre.Y});
    path.lineTo({centre.X + half, centre.Y});
    path.moveTo({centre.X, centre.Y - half});
    path.lineTo({centre.X, centre.Y + half});
}

enum class TBladeKind { Diamond, French, Flat };

// The diamond, French and flat holes share everything but the letter, the
// polygon and the turn.
void buildBladeHole(TKV_Path& hole, TBladeKind kind, TPointF pt, const TPrickingIron& iron,
                           bool IsInverted, float rotation, float rulerLen) {
    hole.resetBoundary();
    hole.FDash = TStrokeDash::Solid;
    hole.FCenter = pt;
    hole.FRotation = rotation;
    hole.FShapeType = ShapeTypes::StitchHole;
    hole.FStitchType = kind == TBladeKind::Diamond ? QStringLiteral("D")
                       : kind == TBladeKind::French ? QStringLiteral("F")
                                                    : QStringLiteral("L");
    if (kind != TBladeKind::Flat) hole.FStitchInversed = IsInverted;
    const float w = iron.FWidth;
    const float h = iron.FHeight;
    hole.FWidth = w;
    hole.FHeight = h;

    TPathData& path = hole.FData;
    path.clear();
    if (rulerLen > 0.0f) addCross(path, {0.0f, 0.0f}, rulerLen);
    // In the hole's own frame: centre at the origin, length along y.
    const float hw = w / 2.0f;
    const float hh = h / 2.0f;
    if (w == 0.0f) {
        path.moveTo({0.0f, -hh});
        path.lineTo({0.0f, hh});
    } else if (kind == TBladeKind::Diamond) {
        path.moveTo({0.0f, -hh});
        path.lineTo({hw, 0.0f});
        path.lineTo({0.0f, hh});
        path.lineTo({-hw, 0.0f});
        path.lineTo({0.0f, -hh});
    } else {
        path.moveTo({-hw, -hh});
        path.lineTo({hw, -hh});
        path.lineTo({hw, hh});
        path.lineTo({-hw, hh});
        path.lineTo({-hw, -hh});
    }

    // A flat blade's slant does not turn its print (its thread points do turn).
    double beta = rotation;
    if (kind != TBladeKind::Flat) beta = IsInverted ? double(rotation) + iron.FAngle : double(rotation) - iron.FAngle;
    path.applyMatrix(TPathMatrix::rotation(beta * kDegToRad).then(TPathMatrix::translation(pt.X, pt.Y)));

    hole.calcStitchInOutPos();
    hole.resetBoundary();
}

} // namespace

void TKV_Path::createStichPath(TPointF center, bool IsInverted, const std::shared_ptr<TPrickingIron>& APrickingIron,
                               float rotation, float rulerLen) {
    raiseChangeCount();
    FPrickingIron = APrickingIron;
    if (APrickingIron) {
        const TPrickingIron& iron = *APrickingIron;
        if (iron.FBladeType == QLatin1String("D"))
            setAsDiamondHole(center, iron, IsInverted, rotation, rulerLen);
        else if (iron.FBladeType == QLatin1String("F"))
            setAsFrenchHole(center, iron, IsInverted, rotation, rulerLen);
        else if (iron.FBladeType == QLatin1String("L"))
            setAsFlatHole(center, iron, rotation, rulerLen);
        else if (iron.FBladeType == QLatin1String("R"))
            setAsRoundHole(center, iron, rotation, rulerLen);
    }
    FStartPt = center;
    FCenter = center;
    FThickness = 1.0f;
    FLine_param_a = 0.0f;
    FLine_param_b = 0.0f;
    FIsVerticalLine = false;
    FIsHorizontalLine = false;
    FRotation = rotation;
}

void TKV_Path::setAsDiamondHole(TPointF pt, const TPrickingIron& PrickingIron, bool IsInverted, float rotation,
                                float rulerLen) {
    raiseChangeCount();
    buildBladeHole(*this, TBladeKind::Diamond, pt, PrickingIron, IsInverted, rotation, rulerLen);
}

void TKV_Path::setAsFrenchHole(TPointF pt, const TPrickingIron& PrickingIron, bool IsInverted, float rotation,
                               float rulerLen) {
    raiseChangeCount();
    buildBladeHole(*this, TBladeKind::French, pt, PrickingIron, IsInverted, rotation, rulerLen);
}

void TKV_Path::setAsFlatHole(TPointF pt, const TPrickingIron& PrickingIron, float rotation, float rulerLen) {
    raiseChangeCount();
    buildBladeHole(*this, TBladeKind::Flat, pt, PrickingIron, false, rotation, rulerLen);
}

void TKV_Path::setAsRoundHole(TPointF pt, const TPrickingIron& PrickingIron, float rotation, float rulerLen) {
    raiseChangeCount();
    resetBoundary();
    FDash = TStrokeDash::Solid;
    FShapeType = ShapeTypes::StitchHole;
    FStitchType = QStringLiteral("R");
    FRotation = rotation;
    FCenter = pt;
    const float d = PrickingIron.FWidth;
    FWidth = d;
    FHeight = d;
    FData.clear();
    // Neither the cross nor the circle is turned.
    if (rulerLen > 0.0f) addCross(FData, pt, rulerLen);
    const float r = d / 2.0f;
    FData.addEllipse(TRectF(pt.X - r, pt.Y - r, pt.X + r, pt.Y + r));
    calcStitchInOutPos();
}

void TKV_Path::calcStitchInOutPos() {
    raiseChangeCount();
    double slant = 0.0;
    if (FPrickingIron) slant = FStitchInversed ? double(FPrickingIron->FAngle) : -double(FPrickingIron->FAngle);

    const double w = FWidth;
    const double h = FHeight;
    // Entry towards the hole's -y end, exit towards +y, shifted to opposite
    // sides across the hole.
    double across = 0.05;
    double along = 0.375;
    if (FStitchType == QLatin1String("R")) {
        across = 0.0;
    } else if (FStitchType == QLatin1String("D")) {
        across = 0.15;
        along = 0.325;
    } else if (FStitchType == QLatin1String("F")) {
        across = 0.15;
    }
    const double angle = double(FRotation) + slant;
    FStitchIn = turnAndMove(across * w, -along * h, angle, FCenter);
    FStitchOut = turnAndMove(-across * w, along * h, angle, FCenter);
}
