// SVG import of the structures a browser draws: the size question measures
// the drawn curves (not their handles), hidden content stays out, nested
// viewports and symbols map their viewBox onto their place as
// preserveAspectRatio says (nested viewports cut what they hold to it), and
// clip paths are reported. Expected places are worked out by hand from the SVG rules and
// written beside each row.
#include "io/uSVGImport.h"
#include "io/uShapeExport.h"

#include "IoTestSupport.h"
#include "common/ExactOutline.h"
#include "common/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

using namespace iotest;

namespace {

QString structureFile(const char* name) {
    return QString::fromStdString(testDataPath(std::string("svg/structures/") + name));
}

// One user unit is one millimetre.
QByteArray inMillimetres(const std::string& body) {
    return QByteArray::fromStdString(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000mm" height="1000mm" viewBox="0 0 1000 1000">)" + body +
        "</svg>");
}

struct TBox {
    double l, t, r, b;
};

TBox boxOf(const TKV_Path& s) {
    TShapeOwnerList one;
    one.push_back(s.createCopy());
    const TRectF r = importDrawnBox(one);
    return {r.Left, r.Top, r.Right, r.Bottom};
}

std::string text(const TBox& b) {
    std::ostringstream o;
    o << "(" << b.l << ", " << b.t << ")-(" << b.r << ", " << b.b << ")";
    return o.str();
}

// Takes the shape whose drawn box is the expected one (within tol) out of the pool.
bool takeBox(std::vector<const TKV_Path*>& pool, const TBox& want, double tol = 2e-3) {
    for (auto it = pool.begin(); it != pool.end(); ++it) {
        const TBox b = boxOf(**it);
        if (std::fabs(b.l - want.l) <= tol && std::fabs(b.t - want.t) <= tol && std::fabs(b.r - want.r) <= tol &&
            std::fabs(b.b - want.b) <= tol) {
            pool.erase(it);
            return true;
        }
    }
    return false;
}

std::string leftOver(const std::vector<const TKV_Path*>& pool) {
    std::string s;
    for (const TKV_Path* p : pool) s += " " + p->FShapeType.toStdString() + " " + text(boxOf(*p));
    return s;
}

void expectBoxes(const char* file, const std::vector<std::pair<const char*, TBox>>& rows) {
    for (const bool explode : {false, true}) {
        TShapeList ids(nullptr, "en");
        const TSVGImportResult r = readSVGFile(structureFile(file), explode, TSVGImportStyle{}, ids);
        ASSERT_TRUE(r.Ok) << file << " " << r.Error.toStdString();
        std::vector<const TKV_Path*> pool;
        if (explode) {
            // Split pieces: each row's box is the box of the pieces that lie in it.
            for (const auto& [what, want] : rows) {
                double l = 1e300, t = 1e300, rr = -1e300, b = -1e300;
                for (const auto& s : r.Shapes) {
                    const TBox x = boxOf(*s);
                    if (x.l >= want.l - 2e-3 && x.r <= want.r + 2e-3 && x.t >= want.t - 2e-3 && x.b <= want.b + 2e-3)
                        l = std::min(l, x.l), t = std::min(t, x.t), rr = std::max(rr, x.r), b = std::max(b, x.b);
                }
                EXPECT_NEAR(l, want.l, 2e-3) << file << " split: " << what;
                EXPECT_NEAR(t, want.t, 2e-3) << file << " split: " << what;
                EXPECT_NEAR(rr, want.r, 2e-3) << file << " split: " << what;
                EXPECT_NEAR(b, want.b, 2e-3) << file << " split: " << what;
            }
            continue;
        }
        for (const auto& s : r.Shapes) pool.push_back(s.get());
        for (const auto& [what, want] : rows) EXPECT_TRUE(takeBox(pool, want)) << file << ": " << what << " " << text(want) << "; left:" << leftOver(pool);
        EXPECT_TRUE(pool.empty()) << file << ": more shapes than drawn:" << leftOver(pool);
    }
}

const TBox kFrame{2, 2, 198, 118};

} // namespace

// ---------------------------------------------------------------- the size question

// Paths of cubic curves whose handles reach far beyond them: the size the
// question proposes is the width of the curves as drawn, split or not,
// measured against the curves sampled densely here.
TEST(SVGImportStructure, SizeQuestionMeasuresTheDrawnCurves) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        auto uni = [&rng](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
        const double scale = std::pow(10.0, uni(-1, 2.5));
        std::ostringstream d;
        double x = uni(0, 100) * scale, y = uni(0, 100) * scale;
        d << "M" << x << "," << y;
        double left = x, right = x;
        const int pieces = 1 + int(seed % 4);
        for (int i = 0; i < pieces; ++i) {
            double p[6];
            for (double& v : p) v = uni(-150, 250) * scale;
            p[4] = uni(0, 100) * scale, p[5] = uni(0, 100) * scale;  // the ends stay inside
            d << " C" << p[0] << "," << p[1] << " " << p[2] << "," << p[3] << " " << p[4] << "," << p[5];
            for (int k = 0; k <= 20000; ++k) {
                const double t = k / 20000.0, u = 1 - t;
                const double px = u * u * u * x + 3 * u * u * t * p[0] + 3 * u * t * t * p[2] + t * t * t * p[4];
                left = std::min(left, px), right = std::max(right, px);
            }
            x = p[4], y = p[5];
        }
        const std::string svg = "<path d=\"" + d.str() + "\" fill=\"none\" stroke=\"black\"/>";
        for (const bool explode : {false, true}) {
            TShapeList ids(nullptr, "en");
            const TSVGImportResult r = readSVGShapes(inMillimetres(svg), explode, TSVGImportStyle{}, ids);
            ASSERT_TRUE(r.Ok) << "seed " << seed;
            // The curve's points are held in single precision.
            EXPECT_NEAR(importSizeMeasure(r.Shapes), right - left, 1e-5 * (right - left) + 1e-3 * scale / 100)
                << "seed " << seed << (explode ? " split " : " whole ") << d.str();
        }
    }
}

// The program's own export of curves comes back at the width it was drawn:
// the proposal is the true width of the drawing (sampled from the shapes'
// definitions), so keeping it keeps the size.
TEST(SVGImportStructure, OwnExportComesBackAtItsDrawnWidth) {
    TShapeList doc(nullptr, "en");
    addBezier(doc, {0, 0}, {-40, 60}, {190, 60}, {150, 0});
    addBezier(doc, {0, 0}, {20, -50}, {130, -50}, {150, 0}, 2);
    addArc(doc, {75, 0}, 20, 180, 180, 3);
    exact_outline::Outline truth;
    for (const TKV_Path* s : doc) truth.shape(*s);
    double left = 1e300, right = -1e300;
    for (const auto& p : truth.samples(1)) left = std::min(left, p.x), right = std::max(right, p.x);
    const TShapeExportResult svg = exportShapesToText(doc, {}, {}, TShapeExportFormat::SVG);
    for (const bool explode : {false, true}) {
        TShapeList ids(nullptr, "en");
        const TSVGImportResult r = readSVGShapes(svg.FileText, explode, TSVGImportStyle{}, ids);
        ASSERT_TRUE(r.Ok);
        EXPECT_NEAR(importSizeMeasure(r.Shapes), right - left, 0.01) << (explode ? "split" : "whole");
    }
}

// ---------------------------------------------------------------- structures

// Hidden content draws nothing: display none as an attribute and in a
// style, a hidden layer (a group styled display none), visibility hidden
// (inherited, though a child may be visible again).
TEST(SVGImportStructure, HiddenContentStaysOut) {
    expectBoxes("hidden_content.svg", {{"frame", kFrame},
                                       {"visible child of a hidden group", {140, 20, 170, 50}},
                                       {"visible line", {20, 90, 100, 90}}});
}

// Each nested viewport maps its viewBox onto its x, y, width and height:
// 10 x 5 onto 50 x 25 at (10, 10); a square box into 60 x 20 centred
// (scale 2, 20 in), at its start (xMinYMin), stretched (none: 6 and 4), and
// at its end (xMaxYMax, a width of 40 % of the 200 wide viewport: 60 in).
TEST(SVGImportStructure, NestedViewportsPlaceTheirContent) {
    expectBoxes("nested_viewport.svg", {{"frame", kFrame},
                                        {"10 x 5 onto 50 x 25", {10, 10, 60, 35}},
                                        {"its diagonal", {10, 10, 60, 35}},
                                        {"circle centred", {102, 12, 118, 28}},
                                        {"xMinYMin", {82, 52, 98, 68}},
                                        {"none", {16, 64, 64, 96}},
                                        {"xMaxYMax of 40 %", {160, 90, 180, 110}}});
}

namespace {

// An affine map in the row-vector convention of SVG's matrix(a b c d e f).
struct TAffine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    exact_outline::Pt map(exact_outline::Pt p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // This map first, then n.
    TAffine then(const TAffine& n) const {
        return {a * n.a + b * n.c, a * n.b + b * n.d, c * n.a + d * n.c, c * n.b + d * n.d, e * n.a + f * n.c + n.e,
                e * n.b + f * n.d + n.f};
    }
};

using exact_outline::Pt;

// A viewport's four corners in millimetres, and how far inside all of them a point lies.
using TQuad = std::array<Pt, 4>;
double insideBy(const std::vector<TQuad>& quads, Pt p) {
    double worst = 1e300;
    for (const TQuad& q : quads) {
        double area = 0;
        for (int i = 0; i < 4; ++i) area += q[i].x * q[(i + 1) % 4].y - q[(i + 1) % 4].x * q[i].y;
        const double o = area >= 0 ? 1.0 : -1.0;
        for (int i = 0; i < 4; ++i) {
            const Pt a = q[i], b = q[(i + 1) % 4];
            const double l = std::hypot(b.x - a.x, b.y - a.y);
            worst = std::min(worst, o * ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / l);
        }
    }
    return worst;
}

// The outline an imported shape stands for: its own fields, or its path's
// lines and cubics sampled here.
void addImported(exact_outline::Outline& o, const TKV_Path& s) {
    if (s.FShapeType != ShapeTypes::Other) {
        o.shape(s);
        return;
    }
    Pt at{}, start{};
    const auto& pts = s.FData.points();
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Pt p{pts[i].Point.X, pts[i].Point.Y};
        switch (pts[i].Kind) {
        case TPathPointKind::MoveTo: at = start = p; break;
        case TPathPointKind::LineTo: o.line(at, p); at = p; break;
        case TPathPointKind::CurveTo: {
            const Pt c2{pts[i + 1].Point.X, pts[i + 1].Point.Y}, e{pts[i + 2].Point.X, pts[i + 2].Point.Y};
            o.cubic(at, p, c2, e);
            at = e;
            i += 2;
            break;
        }
        case TPathPointKind::Close: o.line(at, start); at = start; break;
        }
    }
}

} // namespace

// Nested viewports (with and without a viewBox, one inside another, one
// turned inside a rotated group) cut what they hold where it leaves them, as
// a browser shows it: generated lines, polylines, polygons, rectangles,
// circles and cubic paths reaching out on every side. Checked against the
// content worked out here (its own maps, densely sampled): every imported
// point lies inside every viewport and on the content, and every point of the
// content inside them is imported; split and whole alike.
TEST(SVGImportStructure, ViewportsCutWhatTheyHoldWhereItLeavesThem) {
    constexpr double kTol = 0.01;
    // Twelve seeds take every mix of viewBox, turned group and second viewport.
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed * 7u + 1u);
        auto uni = [&rng](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
        std::ostringstream svg, what;
        svg.precision(10);
        what << "seed " << seed;
        std::vector<TQuad> quads;
        // The outer viewport at (X, Y), W x H; its user space onto it.
        const double X = uni(50, 300), Y = uni(50, 300), W = uni(20, 200), H = uni(20, 200);
        TAffine user{1, 0, 0, 1, X, Y};
        double uw = W, uh = H;
        svg << "<svg x=\"" << X << "\" y=\"" << Y << "\" width=\"" << W << "\" height=\"" << H << "\"";
        if (seed % 2) {
            const double vx = uni(-50, 50), vy = uni(-50, 50), vw = uni(10, 300), vh = uni(10, 300);
            svg << " viewBox=\"" << vx << " " << vy << " " << vw << " " << vh << "\" preserveAspectRatio=\"none\"";
            user = TAffine{1, 0, 0, 1, -vx, -vy}.then({W / vw, 0, 0, H / vh, X, Y});
            uw = vw, uh = vh;
            what << " viewBox";
        }
        svg << ">";
        quads.push_back({Pt{X, Y}, Pt{X + W, Y}, Pt{X + W, Y + H}, Pt{X, Y + H}});
        std::string closing = "</svg>";
        // A turned group, and sometimes a second viewport inside it.
        if (seed % 3 == 0) {
            const double angle = uni(-60, 60), cx = uni(0, uw), cy = uni(0, uh);
            svg << "<g transform=\"rotate(" << angle << " " << cx << " " << cy << ")\">";
            const double r = angle * std::numbers::pi / 180.0;
            user = TAffine{1, 0, 0, 1, -cx, -cy}.then({std::cos(r), std::sin(r), -std::sin(r), std::cos(r), cx, cy}).then(user);
            closing = "</g>" + closing;
            what << " turned " << angle;
        }
        if (seed % 4 == 0) {
            const double x2 = uni(-0.2, 0.6) * uw, y2 = uni(-0.2, 0.6) * uh, w2 = uni(0.3, 0.9) * uw, h2 = uni(0.3, 0.9) * uh;
            svg << "<svg x=\"" << x2 << "\" y=\"" << y2 << "\" width=\"" << w2 << "\" height=\"" << h2 << "\">";
            quads.push_back({user.map({x2, y2}), user.map({x2 + w2, y2}), user.map({x2 + w2, y2 + h2}), user.map({x2, y2 + h2})});
            user = TAffine{1, 0, 0, 1, x2, y2}.then(user);
            uw = w2, uh = h2;
            closing = "</svg>" + closing;
            what << " nested";
        }
        // The content, reaching out of the innermost viewport on every side.
        // Sampled finely enough that the chords stray by under a thousandth of a millimetre.
        exact_outline::Outline truth(1000);
        auto P = [&] { return Pt{uni(-0.5, 1.5) * uw, uni(-0.5, 1.5) * uh}; };
        auto line = [&](Pt a, Pt b) { truth.line(user.map(a), user.map(b)); };
        const int count = 3 + int(seed % 4);
        for (int k = 0; k < count; ++k) {
            switch ((seed + k) % 6) {
            case 0: {
                const Pt a = P(), b = P();
                svg << "<line x1=\"" << a.x << "\" y1=\"" << a.y << "\" x2=\"" << b.x << "\" y2=\"" << b.y << "\" stroke=\"black\"/>";
                line(a, b);
                what << " line";
                break;
            }
            case 1:
            case 2: {
                const int n = 3 + int(rng() % 4);
                std::vector<Pt> v;
                svg << (((seed + k) % 6) == 1 ? "<polyline" : "<polygon") << " points=\"";
                for (int i = 0; i < n; ++i) {
                    v.push_back(P());
                    svg << v.back().x << "," << v.back().y << " ";
                }
                svg << "\" fill=\"none\" stroke=\"black\"/>";
                for (int i = 0; i + 1 < n; ++i) line(v[i], v[i + 1]);
                if ((seed + k) % 6 == 2) line(v.back(), v.front());
                what << ((seed + k) % 6 == 1 ? " polyline" : " polygon");
                break;
            }
            case 3: {
                const Pt a = P();
                const double w = uni(0.1, 1.0) * uw, h = uni(0.1, 1.0) * uh;
                svg << "<rect x=\"" << a.x << "\" y=\"" << a.y << "\" width=\"" << w << "\" height=\"" << h << "\" fill=\"none\" stroke=\"black\"/>";
                line(a, {a.x + w, a.y});
                line({a.x + w, a.y}, {a.x + w, a.y + h});
                line({a.x + w, a.y + h}, {a.x, a.y + h});
                line({a.x, a.y + h}, a);
                what << " rect";
                break;
            }
            case 4: {
                const Pt c = P();
                const double r = uni(0.05, 0.6) * std::min(uw, uh);
                svg << "<circle cx=\"" << c.x << "\" cy=\"" << c.y << "\" r=\"" << r << "\" fill=\"none\" stroke=\"black\"/>";
                constexpr int kSteps = 1000;
                for (int i = 0; i < kSteps; ++i) {
                    const double a0 = 2 * std::numbers::pi * i / kSteps, a1 = 2 * std::numbers::pi * (i + 1) / kSteps;
                    line({c.x + r * std::cos(a0), c.y + r * std::sin(a0)}, {c.x + r * std::cos(a1), c.y + r * std::sin(a1)});
                }
                what << " circle";
                break;
            }
            default: {
                Pt at = P();
                svg << "<path d=\"M" << at.x << "," << at.y;
                const int n = 1 + int(rng() % 3);
                for (int i = 0; i < n; ++i) {
                    const Pt c1 = P(), c2 = P(), e = P();
                    svg << " C" << c1.x << "," << c1.y << " " << c2.x << "," << c2.y << " " << e.x << "," << e.y;
                    truth.cubic(user.map(at), user.map(c1), user.map(c2), user.map(e));
                    at = e;
                }
                svg << "\" fill=\"none\" stroke=\"black\"/>";
                what << " path of " << n << " cubics";
                break;
            }
            }
        }
        svg << closing;
        for (const bool explode : {false, true}) {
            TShapeList ids(nullptr, "en");
            const TSVGImportResult r = readSVGShapes(inMillimetres(svg.str()), explode, TSVGImportStyle{}, ids);
            ASSERT_TRUE(r.Ok) << what.str();
            exact_outline::Outline made(300);
            for (const auto& shape : r.Shapes) addImported(made, *shape);
            const std::string mode = explode ? " (split)" : " (whole)";
            // Every imported point inside the viewports, on the content.
            for (const Pt& p : made.points()) {
                ASSERT_GE(insideBy(quads, p), -kTol) << what.str() << mode << " point (" << p.x << "," << p.y << ") outside\n" << svg.str();
                ASSERT_LE(truth.distanceWithin(p, 1.0), kTol) << what.str() << mode << " point (" << p.x << "," << p.y << ") off the content\n" << svg.str();
            }
            // Every point of the content inside them imported.
            for (const Pt& p : truth.samples(5)) {
                if (insideBy(quads, p) < kTol) continue;
                ASSERT_LE(made.distanceWithin(p, 1.0), kTol) << what.str() << mode << " content point (" << p.x << "," << p.y << ") missing\n" << svg.str();
            }
        }
    }
}

// A symbol's viewBox onto the use's 60 x 20 at the use's x and y: meet
// centred (scale 2, 20 in), slice (scale 6, 20 up: its middle line at y 20),
// xMaxYMin (40 in), none (stretched); a use of a group turned about its place.
TEST(SVGImportStructure, SymbolsAlignAsTheirAspectRatioSays) {
    expectBoxes("symbol_use.svg", {{"frame", kFrame},
                                   {"meet square", {32, 12, 48, 28}},
                                   {"meet diagonal", {32, 12, 48, 28}},
                                   {"slice middle line", {80, 20, 140, 20}},
                                   {"xMaxYMin", {50, 50, 70, 70}},
                                   {"none", {80, 50, 140, 70}},
                                   {"use of a group", {157, 77, 163, 83}}});
}

// The viewBox onto a viewport, each preserveAspectRatio value: where the
// box's corners land (worked out by hand).
TEST(SVGImportStructure, ViewBoxOntoViewportTable) {
    struct TRow {
        const char* par;
        double x0, y0, x1, y1;  // where (0, 0) and (10, 10) of a 10 x 10 box land in 60 x 20 at (5, 7)
    };
    const TRow rows[] = {
        {"", 25, 7, 45, 27},          {"xMidYMid", 25, 7, 45, 27},      {"xMinYMin", 5, 7, 25, 27},
        {"xMaxYMax", 45, 7, 65, 27},  {"xMidYMid slice", 5, -13, 65, 47}, {"xMinYMin slice", 5, 7, 65, 67},
        {"xMaxYMax slice", 5, -33, 65, 27}, {"none", 5, 7, 65, 27}, {"defer xMinYMid meet", 5, 7, 25, 27},
    };
    for (const TRow& r : rows) {
        const std::optional<TPathMatrix> m = viewBoxToViewport(0, 0, 10, 10, 5, 7, 60, 20, r.par);
        ASSERT_TRUE(m) << r.par;
        const TPointF a = m->map({0, 0}), b = m->map({10, 10});
        EXPECT_NEAR(a.X, r.x0, 1e-4) << r.par;
        EXPECT_NEAR(a.Y, r.y0, 1e-4) << r.par;
        EXPECT_NEAR(b.X, r.x1, 1e-4) << r.par;
        EXPECT_NEAR(b.Y, r.y1, 1e-4) << r.par;
    }
    EXPECT_FALSE(viewBoxToViewport(0, 0, 0, 10, 0, 0, 60, 20, ""));
}

// Clip paths are not applied; the import says how many elements they cut.
TEST(SVGImportStructure, ClipPathsAreReported) {
    TShapeList ids(nullptr, "en");
    const TSVGImportResult r = readSVGFile(structureFile("clip_path.svg"), false, TSVGImportStyle{}, ids);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(r.ClippedElements, 1);
    QTemporaryDir dir;
    TShapeList doc(nullptr, "en");
    TIntersections intersections;
    TSVGImportCallbacks callbacks;
    std::vector<std::pair<TSVGImportRefusal, double>> said;
    callbacks.Refused = [&said](TSVGImportRefusal what, double value) { said.emplace_back(what, value); };
    const TSVGImportOutcome out =
        importSVG(structureFile("clip_path.svg"), false, TSVGImportStyle{}, doc, intersections, 0, callbacks);
    EXPECT_EQ(out.Status, TSVGImportStatus::Imported);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].first, TSVGImportRefusal::ClipPathsIgnored);
    EXPECT_EQ(said[0].second, 1.0);
    // A file without clip paths says nothing of them.
    TShapeList plain(nullptr, "en");
    EXPECT_EQ(readSVGFile(structureFile("symbol_use.svg"), false, TSVGImportStyle{}, plain).ClippedElements, 0);
}
