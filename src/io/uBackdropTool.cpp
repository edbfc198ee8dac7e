// Backdrop hit tests, moves, typed placement and painting.
#include "io/uBackdropTool.h"

#include "platform/NumberText.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <cmath>

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// R(a)·v with a in degrees: (x cos a − y sin a, x sin a + y cos a).
TPointF rotated(TPointF v, double degrees) {
    // The matrix is the one QTransform::rotate builds, so geometry worked out here agrees with the
    // picture that drawBackdropImage paints. For example (1, 0) turned by 90 degrees gives (0, 1).
    // The sums run in double and narrow to float only at the end.
    const double a = degrees * kDegToRad;
    const double c = std::cos(a);
    const double s = std::sin(a);
    return {static_cast<float>(v.X * c - v.Y * s), static_cast<float>(v.X * s + v.Y * c)};
}

// fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would drop.
QColor qcolor(TAlphaColor c) { return QColor::fromRgba(c); }

} // namespace

// ---- Hit tests and geometry -------------------------------------------------------------------

TBackdrop* findBackdropAt(const TBackdropList& backdrops, TPointF point) {
    for (const auto& b : backdrops) {
        const TRectF r(b->FLeftTop.X, b->FLeftTop.Y, b->FLeftTop.X + b->FWidth, b->FLeftTop.Y + b->FHeight);
        // The pointer still belongs to the list and is valid only as long as the list keeps that
        // backdrop.
        if (r.containsClosed(point)) return b.get();
    }
    return nullptr;
}

TPointF getBackdropPivot(const TBackdrop& backdrop) { return backdrop.FLeftTop + backdrop.FRotationCenter; }

// Seen from the pivot, the unrotated corner lies at minus FRotationCenter, so the rotated one lies
// at minus the rotated centre. With FLeftTop (10, 10), centre (5, 0) and 90 degrees, the pivot is
// (15, 10) and the corner lands on (15, 5).
TPointF getRotatedBackdropOrigin(const TBackdrop& backdrop) {
    return getBackdropPivot(backdrop) - rotated(backdrop.FRotationCenter, backdrop.FAngle);
}

TPointF backdropPointOnDrawing(const TBackdrop& backdrop, TPointF local) {
    return getBackdropPivot(backdrop) + rotated(local - backdrop.FRotationCenter, backdrop.FAngle);
}

bool isNearBackdropPivot(const TBackdrop& backdrop, const TCanvasView& view, TPointF screenPoint) {
    // The distance is taken after conversion to the screen, so the grab area keeps its size in
    // pixels at every zoom.
    const TPointF d = view.realToScreen(getBackdropPivot(backdrop)) - screenPoint;
    return std::hypot(double(d.X), double(d.Y)) <= kBackdropPivotGrabPx;
}

// ---- Mouse moves ----------------------------------------------------------------------------------

void moveBackdropPivotTo(TBackdrop& backdrop, TPointF pivot) {
    // The corner must be read before the centre changes, because it is the point that has to stay
    // put.
    const TPointF before = getRotatedBackdropOrigin(backdrop);
    // Turning the corner-to-pivot vector back by the angle gives the new centre in the picture's
    // own unrotated axes. Continuing with the corner (15, 5) at 90 degrees, a pivot dragged to
    // (15, 15) gives the vector (0, 10) and the centre (10, 0).
    backdrop.FRotationCenter = rotated(pivot - before, -double(backdrop.FAngle));
    // The new centre alone would swing the corner to (20, 0) in that example. Shifting FLeftTop by
    // (-5, 5) to (5, 15) brings the corner back to (15, 5) and puts the pivot on (15, 15).
    backdrop.FLeftTop += before - getRotatedBackdropOrigin(backdrop);
}

void moveBackdropBy(TBackdrop& backdrop, TPointF orgTopLeft, TPointF delta, const TBackdropPivotSnap& snap) {
    // Each step starts again from orgTopLeft, so a snap made in one step does not carry over into
    // the next.
    backdrop.FLeftTop = orgTopLeft + delta;
    if (!snap) return;
    const TPointF pivot = getBackdropPivot(backdrop);
    if (const std::optional<TPointF> target = snap(pivot)) backdrop.FLeftTop += *target - pivot;
}

// ---- Typed placement ------------------------------------------------------------------------------

TBackdropChangeKind backdropChangeKind(const TBackdropBoxValues& previous, const TBackdropBoxValues& typed) {
    // When several boxes differ at once only the highest kind is reported: resolution before
    // angle, angle before position.
    if (typed.Dpi != previous.Dpi) return bckResolution;
    if (typed.Angle != previous.Angle) return bckAngle;
    if (!typed.LeftTop.identicalTo(previous.LeftTop)) return bckPosition;
    return bckNone;
}

std::optional<float> parseBackdropBoxText(const QString& text) {
    const std::optional<double> v = numtext::parseDouble(text.trimmed().toStdString());
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return static_cast<float>(*v);
}

TBackdropChangeKind applyBackdropBoxValues(TBackdrop& backdrop, const TBackdropBoxValues& previous,
                                           const TBackdropBoxValues& typed) {
    const TBackdropChangeKind kind = backdropChangeKind(previous, typed);
    // X and Y are compared separately, so typing one of them leaves the other at its full
    // precision.
    if (typed.LeftTop.X != previous.LeftTop.X) backdrop.FLeftTop.X = typed.LeftTop.X;
    if (typed.LeftTop.Y != previous.LeftTop.Y) backdrop.FLeftTop.Y = typed.LeftTop.Y;
    if (typed.Angle != previous.Angle) backdrop.FAngle = typed.Angle;
    // A resolution of zero or less would give the picture no size or an
    // infinite one: such a value is refused.
    if (typed.Dpi == previous.Dpi || !(typed.Dpi > 0.0f)) return kind == bckResolution ? bckNone : kind;
    // The fractions below divide by the size, so a backdrop without one takes the other branch.
    if (backdrop.FWidth > 0.0f && backdrop.FHeight > 0.0f) {
        // The pivot's place is kept as a fraction of the size, read before setDPI. A pivot 25 mm
        // into a 100 mm width gives 0.25; if the width becomes 50 mm, the centre moves to 12.5 mm.
        const double rx = double(backdrop.FRotationCenter.X) / backdrop.FWidth;
        const double ry = double(backdrop.FRotationCenter.Y) / backdrop.FHeight;
        // Read after the typed position is applied, so a position typed together with a resolution
        // moves the pivot first and the scaling then holds it there.
        const TPointF pivot = getBackdropPivot(backdrop);
        backdrop.setDPI(typed.Dpi);
        backdrop.FRotationCenter = TPointF(static_cast<float>(backdrop.FWidth * rx),
                                           static_cast<float>(backdrop.FHeight * ry));
        backdrop.FLeftTop = pivot - backdrop.FRotationCenter;
    } else {
        backdrop.setDPI(typed.Dpi);
    }
    return kind;
}

// ---- Painting -------------------------------------------------------------------------------------

void drawBackdropImage(QPainter& canvas, const TBackdrop& backdrop, const TCanvasView& view, float opacity,
                       const TBackdropFrameStyle& frame) {
    const TPointF origin = view.realToScreen(backdrop.FLeftTop);
    const TPointF scale = view.FScale;
    const QPointF pivot(double(backdrop.FRotationCenter.X) * scale.X + origin.X,
                        double(backdrop.FRotationCenter.Y) * scale.Y + origin.Y);
    // The rotation about the origin, then the move to the pivot's screen point,
    // on top of whatever transform the painter already has (a print page's).
    QTransform t;
    t.translate(pivot.x(), pivot.y());
    t.rotate(double(backdrop.FAngle));
    // The rectangle is laid out around the pivot as (0, 0), which makes the plain rotation in t
    // turn the picture about its pivot.
    const QRectF target(-double(backdrop.FRotationCenter.X) * scale.X, -double(backdrop.FRotationCenter.Y) * scale.Y,
                        double(backdrop.FWidth) * scale.X, double(backdrop.FHeight) * scale.Y);
    canvas.save();
    try {
        canvas.setTransform(t, true);
        canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
        if (!backdrop.FBitmap.isNull()) {
            canvas.setOpacity(double(opacity));
            canvas.drawImage(target, backdrop.FBitmap, QRectF(backdrop.FBitmap.rect()));
        }
        if (frame.Show) {
            canvas.setOpacity(1.0);
            QPen pen(qcolor(frame.Color), double(frame.Thickness), Qt::DashLine);
            // A cosmetic pen ignores the transform, so the frame keeps its thickness even on a
            // scaled page.
            pen.setCosmetic(true);
            canvas.setPen(pen);
            canvas.setBrush(Qt::NoBrush);
            canvas.drawRect(target);
        }
    } catch (...) {
        canvas.restore();
        throw;
    }
    canvas.restore();
}

void drawBackdropPivot(QPainter& canvas, TPointF screenPivot, bool highlighted, TAlphaColor selectionColor) {
    const QPointF p(screenPivot.X, screenPivot.Y);
    const double arm = kBackdropPivotArmPx;
    const double r = kBackdropPivotRadiusPx;
    // Draws the whole handle once. The white pass is 4 wide and the coloured one 1.5, which leaves
    // 1.25 of white on either side, so the handle shows on dark and light pictures alike.
    auto handle = [&](const QColor& color, double width, double opacity) {
        canvas.setOpacity(opacity);
        canvas.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawLine(p - QPointF(arm, 0), p + QPointF(arm, 0));
        canvas.drawLine(p - QPointF(0, arm), p + QPointF(0, arm));
        canvas.drawEllipse(p, r, r);
    };
    canvas.save();
    handle(QColor(Qt::white), 4.0, 0.9);
    handle(highlighted ? qcolor(selectionColor) : QColor(Qt::black), 1.5, 1.0);
    canvas.restore();
}
