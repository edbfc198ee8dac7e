// Every shape an export writes lies on the curve the shape stands for, and
// nothing of it is left out: drawings of every shape kind (lines, Bezier
// curves, circles, ellipses upright and turned, circular and elliptic arcs of
// any start and sweep, free paths, stitching holes as drawn, chains whose
// pieces meet within the joining distance), from half a millimetre to two
// metres, written as SVG, DXF R12 and DXF R14 and read back by a reader that
// is not the writer (the SVG's elements sampled here, the DXF flattened by
// ezdxf), then measured against the tests' exact outline of each shape.
//
// Tolerance: 0.01 mm both ways. The writers round to three decimals (5e-4
// each way), the readers sample to 5e-4, single precision over two metres
// costs 2e-4; the rest is what the written curve itself may stray.
#include "IoTestSupport.h"

#include "common/ExactOutline.h"
#include "io/uShapeExport.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

using namespace iotest;
using exact_outline::Outline;
using exact_outline::Pt;

namespace {

constexpr double kOnOutlineMm = 0.01;
// Steps of the exact outline of one shape: a chord of a whole turn of radius
// 1000 in this many steps strays 3e-4 mm from it.
constexpr int kTruthSteps = 4000;

using TPolyline = std::vector<Pt>;

// ---- the drawings

struct TDrawing {
    TShapeList doc{nullptr, "en"};
    std::string description;
};

std::string fmt(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.4g", v);
    return b;
}

// The exact curve of one shape of the drawing.
void addTruth(Outline& truth, const TKV_Path& s) {
    if (s.FShapeType == ShapeTypes::Ellipse && s.FRotation != 0.0f) {
        // Turned about its centre: sampled here with the turn.
        const double a = s.FRotation * std::numbers::pi / 180.0;
        const double rx = s.FWidth / 2.0, ry = s.FHeight / 2.0;
        TPolyline ring;
        for (int i = 0; i <= kTruthSteps; ++i) {
            const double t = 2.0 * std::numbers::pi * i / kTruthSteps;
            const double x = rx * std::cos(t), y = ry * std::sin(t);
            const Pt p{s.FCenter.X + x * std::cos(a) - y * std::sin(a), s.FCenter.Y + x * std::sin(a) + y * std::cos(a)};
            if (i > 0) truth.line(ring.back(), p);
            ring.push_back(p);
        }
        return;
    }
    if (s.FShapeType == ShapeTypes::Line || s.FShapeType == ShapeTypes::Bezier || s.FShapeType == ShapeTypes::Arc ||
        s.FShapeType == ShapeTypes::Ellipse) {
        truth.shape(s);
        return;
    }
    // Free paths and holes are their outline: its lines and cubics.
    const auto& pts = s.FData.points();
    Pt current, start;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Pt p{pts[i].Point.X, pts[i].Point.Y};
        switch (pts[i].Kind) {
        case TPathPointKind::MoveTo: current = start = p; break;
        case TPathPointKind::LineTo: truth.line(current, p), current = p; break;
        case TPathPointKind::Close: truth.line(current, start), current = start; break;
        case TPathPointKind::CurveTo: {
            const Pt c2{pts[i + 1].Point.X, pts[i + 1].Point.Y}, e{pts[i + 2].Point.X, pts[i + 2].Point.Y};
            truth.cubic(current, p, c2, e);
            current = e;
            i += 2;
            break;
        }
        }
    }
}

TKV_Path* newArc(TShapeList& doc, Pt c, double rx, double ry, double startDeg, double sweepDeg, int palette) {
    const double k = std::numbers::pi / 180.0;
    const TPointF st(float(c.x + rx * std::cos(startDeg * k)), float(c.y + ry * std::sin(startDeg * k)));
    const TPointF ep(float(c.x + rx * std::cos((startDeg + sweepDeg) * k)),
                     float(c.y + ry * std::sin((startDeg + sweepDeg) * k)));
    auto s = shape(doc, palette);
    s->drawArcPath(TPointF(float(c.x), float(c.y)), TPointF(float(rx), float(ry)), st, ep, float(sweepDeg));
    return add(doc, std::move(s));
}

// One drawing of every kind at one size, placed and turned by the seed.
void randomDrawing(uint32_t seed, TDrawing& d) {
    std::mt19937 rng(seed);
    auto uni = [&rng](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    const double sizes[] = {0.5, 3.0, 20.0, 150.0, 800.0, 2000.0};
    const double size = sizes[seed % 6] * uni(0.8, 1.2);
    d.description = "seed " + std::to_string(seed) + " size " + fmt(size);
    // The kinds lie side by side, each within a square of the size.
    double x = uni(-1000, 1000), y = uni(-1000, 1000);
    auto place = [&]() {
        x += size * 1.5;
        return Pt{x, y};
    };
    auto at = [&](Pt o, double u, double v) { return TPointF(float(o.x + u * size), float(o.y + v * size)); };
    int palette = 2;
    Pt o = place();
    auto line = shape(d.doc, palette++);
    line->drawLinePath(at(o, uni(-.5, .5), uni(-.5, .5)), at(o, uni(-.5, .5), uni(-.5, .5)));
    add(d.doc, std::move(line));
    o = place();
    auto bezier = shape(d.doc, palette++);
    bezier->drawBezierPath(at(o, uni(-.5, .5), uni(-.5, .5)), at(o, uni(-.5, .5), uni(-.5, .5)),
                           at(o, uni(-.5, .5), uni(-.5, .5)), at(o, uni(-.5, .5), uni(-.5, .5)));
    add(d.doc, std::move(bezier));
    o = place();
    auto circle = shape(d.doc, palette++);
    const float diameter = float(size * uni(0.2, 1.0));
    circle->drawEllipsePath(at(o, 0, 0), diameter, diameter);
    add(d.doc, std::move(circle));
    o = place();
    auto ellipse = shape(d.doc, palette++);
    ellipse->drawEllipsePath(at(o, 0, 0), float(size * uni(0.2, 1.0)), float(size * uni(0.2, 1.0)));
    add(d.doc, std::move(ellipse));
    o = place();
    auto turned = shape(d.doc, palette++);
    const TPointF tc = at(o, 0, 0);
    turned->drawEllipsePath(tc, float(size * uni(0.5, 1.0)), float(size * uni(0.2, 0.45)));
    const double turn = uni(-170, 170);
    turned->FData.applyMatrix(TPathMatrix::translation(-tc.X, -tc.Y)
                                  .then(TPathMatrix::rotation(turn * std::numbers::pi / 180.0))
                                  .then(TPathMatrix::translation(tc.X, tc.Y)));
    turned->FRotation = float(turn);
    add(d.doc, std::move(turned));
    // Arcs start anywhere, the half turn included, and sweep either way.
    const double starts[] = {uni(-180, 180), 179.7, -179.7, 180.0, 0.3, 90.0};
    const double sweep = (seed % 2 ? 1 : -1) * uni(1, 359);
    const double r = size * uni(0.2, 0.5);
    o = place();
    newArc(d.doc, o, r, r, starts[seed % 6], sweep, palette++);
    o = place();
    newArc(d.doc, o, r, r * uni(0.3, 0.9), starts[(seed + 1) % 6], -sweep, palette++);
    o = place();
    auto path = shape(d.doc, palette++);
    std::ostringstream text;
    auto p = [&](double u, double v) {
        const TPointF q = at(o, u, v);
        text << q.X << "," << q.Y << " ";
    };
    text << "M";
    p(-.5, -.5);
    text << "L";
    p(.5, -.5);
    text << "C";
    p(.6, 0), p(.2, .4), p(0, .5);
    text << "L";
    p(-.5, .5);
    text << "Z";
    EXPECT_TRUE(path->FData.fromSvgText(text.str())) << text.str();
    path->FShapeType = ShapeTypes::Other;
    add(d.doc, std::move(path));
    o = place();
    auto hole = shape(d.doc, palette++);
    hole->createStichPath(at(o, 0, 0), false, std::make_shared<TPrickingIron>(), float(uni(0, 180)), 0);
    add(d.doc, std::move(hole));
    // A chain of an arc, a line and a Bezier curve whose ends meet within
    // the joining distance, each gap of its own width.
    o = place();
    TKV_Path* arc = newArc(d.doc, o, size * 0.3, size * 0.3, uni(-180, 180), uni(-200, 200), 1);
    auto gapped = [&](TPointF p) {
        const double g = uni(0.0, 0.19), a = uni(0, 2 * std::numbers::pi);
        return TPointF(float(p.X + g * std::cos(a) / std::sqrt(2.0)), float(p.Y + g * std::sin(a) / std::sqrt(2.0)));
    };
    const TPointF lineEnd = at(o, uni(-.5, .5), uni(-.5, .5));
    TKV_Path* chained = addLine(d.doc, gapped(arc->FEndPt), lineEnd, 1);
    addBezier(d.doc, gapped(chained->FEndPt), at(o, uni(-.5, .5), uni(-.5, .5)), at(o, uni(-.5, .5), uni(-.5, .5)),
              at(o, uni(-.5, .5), uni(-.5, .5)), 1);
}

// ---- reading back

void sampleSegment(TPolyline& out, Pt a, Pt b) {
    const int n = std::clamp(int(std::hypot(b.x - a.x, b.y - a.y) / 0.2), 1, 200);
    for (int i = 1; i <= n; ++i) out.push_back({a.x + (b.x - a.x) * i / n, a.y + (b.y - a.y) * i / n});
}

void sampleCubic(TPolyline& out, Pt a, Pt b, Pt c, Pt d) {
    // Chords of at most half a millimetre stray less than a micrometre.
    const double polygon = std::hypot(b.x - a.x, b.y - a.y) + std::hypot(c.x - b.x, c.y - b.y) + std::hypot(d.x - c.x, d.y - c.y);
    const int n = std::clamp(int(polygon / 0.5), 50, 8000);
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n, u = 1.0 - t;
        const double k0 = u * u * u, k1 = 3 * t * u * u, k2 = 3 * t * t * u, k3 = t * t * t;
        out.push_back({k0 * a.x + k1 * b.x + k2 * c.x + k3 * d.x, k0 * a.y + k1 * b.y + k2 * c.y + k3 * d.y});
    }
}

double num(pugi::xml_node n, const char* name) { return std::atof(n.attribute(name).value()); }

// The SVG's stroked elements as dense polylines in the drawing's millimetres
// (one user unit is one millimetre).
std::vector<TPolyline> readSvg(const QByteArray& text) {
    pugi::xml_document x;
    EXPECT_TRUE(loadXml(x, text));
    std::vector<TPolyline> out;
    for (pugi::xml_node e : svgElements(x)) {
        const std::string name = e.name();
        if (name == "line") {
            out.push_back({{num(e, "x1"), num(e, "y1")}});
            sampleSegment(out.back(), out.back().front(), {num(e, "x2"), num(e, "y2")});
        } else if (name == "circle" || name == "ellipse") {
            const double cx = num(e, "cx"), cy = num(e, "cy");
            const double rx = name == "circle" ? num(e, "r") : num(e, "rx"), ry = name == "circle" ? rx : num(e, "ry");
            double turn = 0, tx = cx, ty = cy;
            if (const char* t = e.attribute("transform").value(); *t)
                EXPECT_EQ(std::sscanf(t, "rotate(%lf %lf %lf)", &turn, &tx, &ty), 3) << t;
            const double a = turn * std::numbers::pi / 180.0;
            TPolyline ring;
            for (int i = 0; i <= 4000; ++i) {
                const double t = 2 * std::numbers::pi * i / 4000;
                const double px = cx + rx * std::cos(t) - tx, py = cy + ry * std::sin(t) - ty;
                ring.push_back({tx + px * std::cos(a) - py * std::sin(a), ty + px * std::sin(a) + py * std::cos(a)});
            }
            out.push_back(std::move(ring));
        } else if (name == "path") {
            TPathData path;
            EXPECT_TRUE(path.fromSvgText(e.attribute("d").value())) << e.attribute("d").value();
            const auto& pts = path.points();
            Pt current, start;
            for (std::size_t i = 0; i < pts.size(); ++i) {
                const Pt p{pts[i].Point.X, pts[i].Point.Y};
                switch (pts[i].Kind) {
                case TPathPointKind::MoveTo:
                    current = start = p;
                    out.push_back({p});
                    break;
                case TPathPointKind::LineTo: sampleSegment(out.back(), current, p), current = p; break;
                case TPathPointKind::Close: sampleSegment(out.back(), current, start), current = start; break;
                case TPathPointKind::CurveTo:
                    sampleCubic(out.back(), current, p, {pts[i + 1].Point.X, pts[i + 1].Point.Y},
                                {pts[i + 2].Point.X, pts[i + 2].Point.Y});
                    current = {pts[i + 2].Point.X, pts[i + 2].Point.Y};
                    i += 2;
                    break;
                }
            }
        } else {
            ADD_FAILURE() << "unexpected element " << name;
        }
    }
    return out;
}

const char* kEzdxfFine = R"PY(
import json, sys, ezdxf
from ezdxf import path
reports = []
for name in sys.argv[1:]:
    doc = ezdxf.readfile(name)
    lines = []
    for e in doc.modelspace():
        t = e.dxftype()
        # The entities' own flattening: a path of an arc is already an
        # approximation of it by quarter-turn cubics.
        if t == "LINE":
            pts = [e.dxf.start, e.dxf.end]
        elif t in ("CIRCLE", "ARC", "ELLIPSE", "SPLINE"):
            pts = list(e.flattening(0.0005))
        else:
            pts = list(path.make_path(e).flattening(0.0005))
        lines.append([[v.x, -v.y] for v in pts])
    reports.append(lines)
print(json.dumps(reports))
)PY";

// Each DXF file as ezdxf flattens it, Y turned down again; empty with the
// reason in error when the run failed.
std::vector<std::vector<TPolyline>> readDxfFiles(const QStringList& files, QString* error) {
    QProcess p;
    p.start(systemPython(), QStringList{"-c", kEzdxfFine} + files);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    std::vector<std::vector<TPolyline>> out;
    for (const QJsonValue& file : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        out.emplace_back();
        for (const QJsonValue& entity : file.toArray()) {
            TPolyline dense;
            for (const QJsonValue& v : entity.toArray()) {
                const Pt q{v.toArray()[0].toDouble(), v.toArray()[1].toDouble()};
                if (dense.empty()) dense.push_back(q);
                else sampleSegment(dense, dense.back(), q);
            }
            out.back().push_back(std::move(dense));
        }
    }
    return out;
}

// ---- the measure

struct TMiss {
    double worst = 0.0;
    Pt where;
    std::string kind;  // the shape nearest to where
};

// The farthest written point from the drawing's true curves, and the
// farthest true point from what was written.
std::pair<TMiss, TMiss> measure(const TShapeList& doc, const std::vector<TPolyline>& written) {
    Outline truth(kTruthSteps);
    for (const TKV_Path* s : doc) addTruth(truth, *s);
    auto nearestKind = [&doc](Pt p) {
        std::string kind;
        double best = 1e300;
        for (const TKV_Path* s : doc) {
            Outline one(kTruthSteps);
            addTruth(one, *s);
            if (const double d = one.distanceWithin(p, 5.0); d < best) best = d, kind = s->FShapeType.toStdString();
        }
        return kind;
    };
    Outline back(1);
    for (const TPolyline& l : written)
        for (std::size_t i = 1; i < l.size(); ++i) back.line(l[i - 1], l[i]);
    TMiss off, left;
    for (const TPolyline& l : written)
        for (const Pt& p : l)
            if (const double d = truth.distanceWithin(p, 0.05); d > off.worst) off = {d, p};
    for (const Pt& p : truth.samples(3))
        if (const double d = back.distanceWithin(p, 0.05); d > left.worst) left = {d, p};
    if (off.worst > kOnOutlineMm) off.kind = nearestKind(off.where);
    if (left.worst > kOnOutlineMm) left.kind = nearestKind(left.where);
    return {off, left};
}

std::string where(const TMiss& m) {
    return " at (" + fmt(m.where.x) + ", " + fmt(m.where.y) + ")" + (m.kind.empty() ? "" : " near the " + m.kind);
}

TShapeExportSettings everythingAsDrawn(bool r14) {
    TShapeExportSettings s;
    s.FSVG_as_dots = false;
    s.FSVG_with_templates = true;
    s.FUseDXFR14 = r14;
    return s;
}

constexpr uint32_t kSeeds = 12;

} // namespace

TEST(ExportOnOutline, SvgOfEveryShapeKindLiesOnTheTrueCurves) {
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        TDrawing d;
        randomDrawing(seed, d);
        const TShapeExportResult r =
            exportShapesToText(d.doc, everythingAsDrawn(true), TShapeExportContext{}, TShapeExportFormat::SVG);
        ASSERT_EQ(r.Count, d.doc.count()) << d.description;
        const auto [off, left] = measure(d.doc, readSvg(r.FileText));
        EXPECT_LE(off.worst, kOnOutlineMm) << d.description << ": written off the curve" << where(off);
        EXPECT_LE(left.worst, kOnOutlineMm) << d.description << ": curve not written" << where(left);
    }
}

TEST(ExportOnOutline, DxfOfEveryShapeKindLiesOnTheTrueCurvesInBothReleases) {
    if (!pythonHasModule("ezdxf")) GTEST_SKIP() << "python3-ezdxf is not installed";
    QTemporaryDir dir;
    QStringList files;
    std::vector<std::unique_ptr<TDrawing>> drawings;
    std::vector<std::string> rows;
    for (const bool r14 : {false, true})
        for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
            drawings.push_back(std::make_unique<TDrawing>());
            randomDrawing(seed, *drawings.back());
            const TShapeExportResult r = exportShapesToText(drawings.back()->doc, everythingAsDrawn(r14),
                                                            TShapeExportContext{}, TShapeExportFormat::DXF);
            const QString file = dir.filePath(QString("s%1.dxf").arg(files.size()));
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(r.FileText);
            files << file;
            rows.push_back((r14 ? "R14 " : "R12 ") + drawings.back()->description);
        }
    QString error;
    const auto read = readDxfFiles(files, &error);
    ASSERT_EQ(read.size(), rows.size()) << error.toStdString();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto [off, left] = measure(drawings[i]->doc, read[i]);
        EXPECT_LE(off.worst, kOnOutlineMm) << rows[i] << ": written off the curve" << where(off);
        EXPECT_LE(left.worst, kOnOutlineMm) << rows[i] << ": curve not written" << where(left);
    }
}

// The cases found, each a row: a chain whose second line starts 0.1 mm from
// the first one's end, and arcs that start near the half turn.
TEST(ExportOnOutline, FoundCases) {
    struct TCase {
        const char* what;
        std::function<void(TShapeList&)> draw;
    };
    const TCase cases[] = {
        {"chain with a gap of 0.1",
         [](TShapeList& doc) {
             addLine(doc, {0, 0}, {10, 0});
             addLine(doc, {10.1f, 0}, {20, 0});
         }},
        {"chain with a gap of 0.177 before a curve",
         [](TShapeList& doc) {
             addLine(doc, {0, 0}, {50, 0});
             addBezier(doc, {50.125f, 0.125f}, {60, 20}, {80, -20}, {90, 0});
         }},
        {"arc from 179.7 degrees", [](TShapeList& doc) { newArc(doc, {100, 100}, 60, 60, 179.7, 120, 1); }},
        {"arc from -179.7 degrees back", [](TShapeList& doc) { newArc(doc, {100, 100}, 250, 250, -179.7, -200, 1); }},
        {"large quarter arc", [](TShapeList& doc) { newArc(doc, {0, 0}, 1500, 1500, 0, 90, 1); }},
    };
    QTemporaryDir dir;
    QStringList files;
    std::vector<std::unique_ptr<TShapeList>> docs;
    std::vector<std::string> rows;
    for (const TCase& c : cases) {
        docs.push_back(std::make_unique<TShapeList>(nullptr, "en"));
        TShapeList& doc = *docs.back();
        c.draw(doc);
        const TShapeExportResult svg =
            exportShapesToText(doc, everythingAsDrawn(true), TShapeExportContext{}, TShapeExportFormat::SVG);
        const auto [off, left] = measure(doc, readSvg(svg.FileText));
        EXPECT_LE(off.worst, kOnOutlineMm) << "SVG " << c.what << where(off);
        EXPECT_LE(left.worst, kOnOutlineMm) << "SVG " << c.what << where(left);
        for (const bool r14 : {false, true}) {
            const TShapeExportResult dxf =
                exportShapesToText(doc, everythingAsDrawn(r14), TShapeExportContext{}, TShapeExportFormat::DXF);
            files << dir.filePath(QString("%1.dxf").arg(files.size()));
            QFile f(files.back());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(dxf.FileText);
            rows.push_back(std::string(r14 ? "R14 " : "R12 ") + c.what);
        }
    }
    if (!pythonHasModule("ezdxf")) GTEST_SKIP() << "python3-ezdxf is not installed; SVG checked";
    QString error;
    const auto read = readDxfFiles(files, &error);
    ASSERT_EQ(read.size(), rows.size()) << error.toStdString();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto [off, left] = measure(*docs[i / 2], read[i]);
        EXPECT_LE(off.worst, kOnOutlineMm) << rows[i] << where(off);
        EXPECT_LE(left.worst, kOnOutlineMm) << rows[i] << where(left);
    }
}
