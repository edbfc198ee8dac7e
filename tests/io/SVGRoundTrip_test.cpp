// A drawing exported to SVG and imported again comes back with its geometry:
// lines and Bezier curves as they were, circles and ellipses as such, arcs as
// cubics of at most a quarter turn each.
//
// Tolerances: the export writes coordinates with three decimals (arc pieces
// four), so points come back within 5e-4 plus single-precision rounding; 1e-3
// is used. A cubic of a quarter turn strays from its circle by at most 2.7e-4
// of the radius (2.7e-3 at r = 10); 4e-3 is used for those.
#include "io/uSVGImport.h"
#include "geometry/UPathConnection.h"
#include "io/uShapeExport.h"

#include "IoTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace iotest;

namespace {

constexpr double kPointTol = 1e-3;
constexpr double kCircleTol = 4e-3;

bool near(TPointF p, double x, double y, double tol = kPointTol) {
    return std::fabs(p.X - x) <= tol && std::fabs(p.Y - y) <= tol;
}

bool onCircle(TPointF p, TPointF c, double r) { return std::fabs(std::hypot(p.X - c.X, p.Y - c.Y) - r) <= kCircleTol; }

bool bezierOnCircle(TKV_Path& s, TPointF c, double r) {
    if (s.FShapeType != "BEZIER") return false;
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
        if (!onCircle(s.calcShapeBezierPoint(t), c, r)) return false;
    return true;
}

// Takes the first shape of the pool that satisfies the test out of the pool.
bool take(std::vector<TKV_Path*>& pool, const std::function<bool(TKV_Path&)>& test) {
    for (auto it = pool.begin(); it != pool.end(); ++it)
        if (test(**it)) {
            pool.erase(it);
            return true;
        }
    return false;
}

std::function<bool(TKV_Path&)> line(double x1, double y1, double x2, double y2) {
    return [=](TKV_Path& s) { return s.FShapeType == "LINE" && near(s.FStartPt, x1, y1) && near(s.FEndPt, x2, y2); };
}

std::function<bool(TKV_Path&)> ellipse(double cx, double cy, double w, double h) {
    return [=](TKV_Path& s) {
        return s.FShapeType == "ELLIPSE" && near(s.FCenter, cx, cy) && std::fabs(s.FWidth - w) <= kPointTol &&
               std::fabs(s.FHeight - h) <= kPointTol;
    };
}

struct Drawing {
    TShapeList doc{nullptr, "en"};

    Drawing() {
        addLine(doc, {0, 0}, {30, 0}, 1);
        addLine(doc, {0, 10}, {20, 10}, 2);
        addLine(doc, {20, 10}, {20, 30}, 2);
        addBezier(doc, {40, 0}, {50, -10}, {60, 10}, {70, 0}, 3);
        addEllipse(doc, {100, 50}, 20, 20, 4);
        addEllipse(doc, {130, 50}, 30, 10, 4);
        addArc(doc, {50, 60}, 10, 0, 90, 5);
        addArc(doc, {80, 90}, 10, 0, 270, 6);
        addArc(doc, {20, 100}, 10, 180, 180, 7);
        addLine(doc, {30, 100}, {40, 100}, 7);
        auto dot = shape(doc, 8);
        dot->drawDotPath({5, 120}, 0.5f);
        add(doc, std::move(dot));
    }
};

void importBack(const QByteArray& svg, bool explode, QString* proposal, TShapeList& back) {
    QTemporaryDir dir;
    const QString file = dir.filePath("round.svg");
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(svg);
    f.close();
    TIntersections intersections;
    TSVGImportCallbacks callbacks;
    callbacks.AskSize = [proposal](const QString& p) -> std::optional<QString> {
        *proposal = p;
        return p;  // keep the size the file states
    };
    const TSVGImportOutcome out = importSVG(file, explode, TSVGImportStyle{}, back, intersections, 0, callbacks);
    EXPECT_EQ(out.Status, TSVGImportStatus::Imported);
}

} // namespace

TEST(SVGRoundTrip, SplitImportGivesBackTheGeometry) {
    Drawing d;
    const TShapeExportResult exported = exportShapesToText(d.doc, {}, {}, TShapeExportFormat::SVG);
    ASSERT_EQ(exported.Count, 11);
    QString proposal;
    TShapeList back(nullptr, "en");
    importBack(exported.FileText, true, &proposal, back);

    // The exported box spans the drawing (Bezier handles included); one user unit is one millimetre.
    const TRectF box = calcBoundaryOfShapes(d.doc.shapes());
    EXPECT_NEAR(proposal.toDouble(), box.width(), kPointTol) << proposal.toStdString();

    std::vector<TKV_Path*> pool = back.shapes();
    // Eleven shapes; the half arc comes back as two cubics, the three-quarter arc as three.
    ASSERT_EQ(static_cast<int>(pool.size()), 11 + 1 + 2);
    EXPECT_TRUE(take(pool, line(0, 0, 30, 0))) << "single line";
    EXPECT_TRUE(take(pool, line(0, 10, 20, 10))) << "chain, first piece";
    EXPECT_TRUE(take(pool, line(20, 10, 20, 30))) << "chain, second piece";
    EXPECT_TRUE(take(pool, [](TKV_Path& s) {
        return s.FShapeType == "BEZIER" && near(s.FStartPt, 40, 0) && near(s.FBezierCp1, 50, -10) &&
               near(s.FBezierCp2, 60, 10) && near(s.FEndPt, 70, 0);
    })) << "Bezier";
    EXPECT_TRUE(take(pool, ellipse(100, 50, 20, 20))) << "circle";
    EXPECT_TRUE(take(pool, ellipse(130, 50, 30, 10))) << "ellipse";
    EXPECT_TRUE(take(pool, ellipse(5, 120, 1, 1))) << "dot as a circle of the dot radius";
    EXPECT_TRUE(take(pool, [](TKV_Path& s) {
        return bezierOnCircle(s, {50, 60}, 10) && near(s.FStartPt, 60, 60) && near(s.FEndPt, 50, 70);
    })) << "quarter arc as one cubic";
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(take(pool, [](TKV_Path& s) { return bezierOnCircle(s, {20, 100}, 10); })) << "half arc piece " << i;
    EXPECT_TRUE(take(pool, line(30, 100, 40, 100))) << "line chained after the half arc";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(take(pool, [](TKV_Path& s) { return bezierOnCircle(s, {80, 90}, 10); }))
            << "piece " << i << " of the three-quarter arc";
    EXPECT_TRUE(pool.empty()) << pool.size() << " shapes left over";
}

TEST(SVGRoundTrip, WholeImportKeepsEachElementOneShape) {
    Drawing d;
    const TShapeExportResult exported = exportShapesToText(d.doc, {}, {}, TShapeExportFormat::SVG);
    QString proposal;
    TShapeList back(nullptr, "en");
    importBack(exported.FileText, false, &proposal, back);
    // Elements: single line, chain path, Bezier path, circle, ellipse, quarter arc path,
    // three-quarter arc path, chained half arc and line, dot.
    ASSERT_EQ(back.count(), 9);
    int others = 0, ellipses = 0;
    for (TKV_Path* s : back) {
        others += s->FShapeType == "OTHER";
        ellipses += s->FShapeType == "ELLIPSE";
    }
    EXPECT_EQ(others, 6);
    EXPECT_EQ(ellipses, 3);
    // The free paths lie where the drawing was: the box of the flattened
    // outlines comes back. (The boxes of the shapes themselves differ: a free
    // path counts its curve handles, a Bezier shape its flattened curve.)
    // Outlines flattened with 0.3 and 0.05 differ near a curve's extreme by
    // well under 0.05.
    auto outlineBox = [](const TShapeList& doc) {
        TRectF box;
        bool first = true;
        for (TKV_Path* s : doc) {
            const TRectF b = s->FData.flattened(0.05f).pointBounds();
            box = first ? b : TRectF(std::min(box.Left, b.Left), std::min(box.Top, b.Top),
                                     std::max(box.Right, b.Right), std::max(box.Bottom, b.Bottom));
            first = false;
        }
        return box;
    };
    const TRectF before = outlineBox(d.doc);
    const TRectF after = outlineBox(back);
    EXPECT_NEAR(after.Left, before.Left, 0.05);
    EXPECT_NEAR(after.Top, before.Top, 0.05);
    EXPECT_NEAR(after.Right, before.Right, 0.05);
    EXPECT_NEAR(after.Bottom, before.Bottom, 0.05);
}
