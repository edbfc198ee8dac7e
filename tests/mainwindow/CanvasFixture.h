// A small drawing for the canvas tests and the screenshot: lines, arcs,
// Bezier curves, a circle, an ellipse, a dot, a text, a dashed line and
// stitching holes of the four blade kinds, each in its line style.
#pragma once

#include "settings/UKV_Pallet.h"
#include "model/UKorvel_document.h"
#include "model/UPrickingIrons.h"

#include <memory>

namespace canvasfixture {

inline std::unique_ptr<TKV_Path> styled(TShapeList& doc, const TPalletList& palette, int index) {
    const TDrawPallet& e = *palette[size_t(index)];
    return std::make_unique<TKV_Path>(index, e.getColor(), e.FThickness, e.FDash, doc.getNextID());
}

inline void addLine(TShapeList& doc, const TPalletList& palette, int index, TPointF a, TPointF b) {
    auto s = styled(doc, palette, index);
    s->drawLinePath(a, b);
    doc.add(std::move(s), 0);
}

inline std::shared_ptr<TPrickingIron> iron(const char* blade) {
    auto i = std::make_shared<TPrickingIron>();
    i->FBladeType = QString::fromLatin1(blade);
    getDefaultBladeSize(i->FBladeType, i->FWidth, i->FHeight, i->FAngle);
    i->FPitch = 4.0f;
    return i;
}

// A row of holes of one blade kind from `from`, `count` holes 4 mm apart.
inline void addHoleRow(TShapeList& doc, const TPalletList& palette, const char* blade, TPointF from, int count) {
    const auto kind = iron(blade);
    for (int i = 0; i < count; ++i) {
        auto h = styled(doc, palette, kPalletStitchingHole);
        h->createStichPath(from + TPointF(4.0f * float(i), 0.0f), false, kind, 0.0f, 0.0f);
        doc.add(std::move(h), 0);
    }
}

// The pattern of a small card holder, about 130 × 90 mm from the origin.
inline void fill(TShapeList& doc, const TPalletList& palette) {
    // Outline: a rectangle with two rounded corners.
    addLine(doc, palette, 0, {10, 0}, {110, 0});
    addLine(doc, palette, 0, {120, 10}, {120, 80});
    addLine(doc, palette, 0, {120, 80}, {0, 80});
    addLine(doc, palette, 0, {0, 80}, {0, 10});
    for (auto [centre, start, end] : {std::tuple{TPointF(10, 10), TPointF(0, 10), TPointF(10, 0)},
                                      std::tuple{TPointF(110, 10), TPointF(110, 0), TPointF(120, 10)}}) {
        auto arc = styled(doc, palette, 0);
        arc->drawArcPath(centre, {10, 10}, start, end, 90.0f);
        doc.add(std::move(arc), 0);
    }
    // A thumb cut: two Bezier curves.
    {
        auto b1 = styled(doc, palette, 1);
        b1->drawBezierPath({40, 0}, {42, 14}, {52, 18}, {60, 18});
        doc.add(std::move(b1), 0);
        auto b2 = styled(doc, palette, 1);
        b2->drawBezierPath({60, 18}, {68, 18}, {78, 14}, {80, 0});
        doc.add(std::move(b2), 0);
    }
    // A snap: circle and an ellipse beside it, a dot in the middle.
    {
        auto c = styled(doc, palette, 7);
        c->drawEllipsePath({95, 45}, 16, 16);
        doc.add(std::move(c), 0);
        auto e = styled(doc, palette, 4);
        e->drawEllipsePath({25, 45}, 24, 12);
        doc.add(std::move(e), 0);
        auto d = styled(doc, palette, 2);
        d->drawDotPath({95, 45}, 0.45f);
        d->FShapeType = ShapeTypes::Dot;
        doc.add(std::move(d), 0);
    }
    // Fold line, dashed.
    addLine(doc, palette, 3, {0, 62}, {120, 62});
    // The maker's mark.
    {
        auto t = styled(doc, palette, 2);
        t->FStartPt = {45, 50};
        t->drawTextPath(QStringLiteral("Korvel"), {45, 50}, 8.0f, 0.0f, QStringLiteral("Liberation Sans"), 0.0f, 1.0f);
        doc.add(std::move(t), 0);
    }
    // Stitching holes of the four blade kinds, 3 mm inside the bottom edge.
    addHoleRow(doc, palette, "D", {6, 68}, 6);
    addHoleRow(doc, palette, "F", {34, 68}, 6);
    addHoleRow(doc, palette, "L", {62, 68}, 6);
    addHoleRow(doc, palette, "R", {90, 68}, 6);
    // A selected line shows its handles.
    addLine(doc, palette, 10, {130, 10}, {130, 80});
    doc.items(doc.count() - 1)->SetSelected(true);
}

} // namespace canvasfixture
