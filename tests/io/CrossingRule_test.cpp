// One rule for the intersection list, however it is made: after a project is
// read, the selection pasted, a layer merged into another or every record
// computed afresh, the list holds exactly the records that adding the shapes
// one by one, each computed against those before it (calcIntersectionsOfPath
// over a plain scan, no grid, no grouping of copies), gives. Drawn over dense
// drawings with heaps of copies, rings and bundles, grids, and outlines held
// as cubic segments as other writers store them.
#include "ProjectReadSetup.h"

#include "common/HeapedDrawings.h"
#include "common/ShapeFixtures.h"
#include "editing/uClipboard.h"
#include "editing/uLayerCommands.h"
#include "editing/uTransformCommands.h"
#include "geometry/uIntersectionGrowth.h"
#include "geometry/uIntersectionUpkeep.h"
#include "io/uProjectFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include "model/uKVIntersections.h"
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace shape_test;

// A record as the pair of shape ids (lower first), its kind and its point.
struct Rec {
    int A, B;
    bool Crossing;
    float X, Y;
};

std::vector<Rec> recordsOf(const TIntersections& list) {
    std::vector<Rec> out;
    for (const TIntersection* r : list)
        out.push_back({std::min(r->FPath1->FID, r->FPath2->FID), std::max(r->FPath1->FID, r->FPath2->FID),
                       r->FIsCrossing, r->FPoint.X, r->FPoint.Y});
    std::sort(out.begin(), out.end(), [](const Rec& p, const Rec& q) {
        return std::tie(p.A, p.B, p.Crossing, p.X, p.Y) < std::tie(q.A, q.B, q.Crossing, q.X, q.Y);
    });
    return out;
}

// The reference: a fresh document of copies (same ids and layers), the shapes
// added one by one, each given its records against those before it.
std::vector<Rec> fromScratch(const TShapeList& doc) {
    TShapeList ref(nullptr, QStringLiteral("en"));
    ref.copyLayersFrom(doc);
    TIntersections list;
    for (const TKV_Path* s : doc) {
        TKV_Path* copy = ref.items(ref.add(s->createCopy(), s->FLayerID));
        calcIntersectionsOfPath(ref, list, *copy);
    }
    return recordsOf(list);
}

// The same records, pair by pair, points within 0.002 mm (a pair worked out
// the other way round may differ in the last bits).
::testing::AssertionResult sameRecords(const std::vector<Rec>& got, const std::vector<Rec>& want) {
    std::map<std::tuple<int, int, bool>, std::vector<std::pair<float, float>>> g, w;
    for (const Rec& r : got) g[{r.A, r.B, r.Crossing}].emplace_back(r.X, r.Y);
    for (const Rec& r : want) w[{r.A, r.B, r.Crossing}].emplace_back(r.X, r.Y);
    std::ostringstream why;
    int shown = 0;
    auto note = [&](const std::tuple<int, int, bool>& k, const char* what, std::size_t have, std::size_t need) {
        if (shown++ < 8)
            why << "\n  pair " << std::get<0>(k) << "-" << std::get<1>(k) << (std::get<2>(k) ? " crossing" : " touch")
                << ": " << what << " " << have << " of " << need;
    };
    for (const auto& [k, points] : w) {
        auto it = g.find(k);
        if (it == g.end()) {
            note(k, "missing, has", 0, points.size());
            continue;
        }
        std::vector<std::pair<float, float>> left = it->second;
        for (const auto& p : points) {
            const auto m = std::find_if(left.begin(), left.end(), [&p](const auto& q) {
                return std::fabs(q.first - p.first) <= 2e-3f && std::fabs(q.second - p.second) <= 2e-3f;
            });
            if (m == left.end()) {
                note(k, "point missing, has", it->second.size(), points.size());
                break;
            }
            left.erase(m);
        }
        if (!left.empty()) note(k, "extra points, has", it->second.size(), points.size());
    }
    for (const auto& [k, points] : g)
        if (!w.count(k)) note(k, "not in the reference, has", points.size(), 0);
    if (shown == 0 && got.size() == want.size()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got.size() << " records, the rule gives " << want.size() << ";" << shown
                                         << " pairs differ:" << why.str();
}

// ---- Drawings ------------------------------------------------------------------------------

float uniform(std::mt19937& rng, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

// A dense drawing of n shapes in a square sized so that each meets some
// fifty others: lines, circles, arcs, ovals and curves at random, with heaps
// of copies, rings of concentric circles and bundles of lines through one
// point among them, on three layers (the second independent).
void denseDrawing(TShapeList& doc, std::uint32_t seed, int n) {
    std::mt19937 rng(seed);
    doc.addLayer(1, QStringLiteral("Independent"), true);
    doc.SetIsIndependentLayer(1, true);
    doc.addLayer(2, QStringLiteral("Third"), true);
    const float side = 12.0f * std::sqrt(float(n));
    int id = 1;
    // Ids from the document's counter, so that a paste numbers its copies past them.
    auto put = [&](ShapePtr s) {
        s->updateId(doc.getNextID());
        ++id;
        const int layer = int(rng() % 5) == 0 ? 1 : int(rng() % 4) == 0 ? 2 : 0;
        doc.add(std::move(s), layer);
    };
    while (id <= n) {
        const TPointF at{uniform(rng, 0, side), uniform(rng, 0, side)};
        const int kind = int(rng() % 20);
        if (kind < 7) {
            const float a = uniform(rng, 0, 6.2832f), len = uniform(rng, 4, 60);
            put(line(at, at + TPointF(len * std::cos(a), len * std::sin(a))));
        } else if (kind < 10) {
            put(circle(at, uniform(rng, 3, 40)));
        } else if (kind < 12) {
            put(arc(at, uniform(rng, 2, 25), uniform(rng, -180, 180), uniform(rng, -300, 300)));
        } else if (kind < 13) {
            auto s = newShape();
            s->drawEllipsePath(at, uniform(rng, 4, 30), uniform(rng, 4, 30));
            put(std::move(s));
        } else if (kind < 17) {
            auto d = [&] { return TPointF(uniform(rng, -25, 25), uniform(rng, -25, 25)); };
            put(bezier(at, at + d(), at + d(), at + d()));
        } else if (kind == 17) {
            // A heap of copies of the last shape.
            const TKV_Path* last = doc.items(doc.count() - 1);
            for (int k = int(rng() % 12); k > 0 && id <= n; --k) {
                auto copy = last->createCopy();
                copy->updateId(doc.getNextID());
                ++id;
                doc.add(std::move(copy), last->FLayerID);
            }
        } else if (kind == 18) {
            for (int k = 1; k <= 12 && id <= n; ++k) put(circle(at, 2.0f * float(k) + (k % 3 == 0 ? 0.0f : 0.3f)));
        } else {
            for (int k = 0; k < 10 && id <= n; ++k) {
                const float a = 3.1416f * float(k) / 10.0f;
                const TPointF half{20.0f * std::cos(a), 20.0f * std::sin(a)};
                put(line(at - half, at + half));
            }
        }
    }
}

// columns + rows lines 2 mm apart: columns x rows crossings.
void gridDrawing(TShapeList& doc, int columns, int rows) {
    int id = 1;
    for (int i = 0; i < columns; ++i)
        doc.add(line({2.0f * float(i), -1.0f}, {2.0f * float(i), 2.0f * float(rows)}, id++), 0);
    for (int j = 0; j < rows; ++j)
        doc.add(line({-1.0f, 2.0f * float(j) + 0.5f}, {2.0f * float(columns), 2.0f * float(j) + 0.5f}, id++), 0);
}

// Circles, arcs and curves whose outlines hold cubic segments, as another
// writer stores them, over lines that cross them.
void cubicOutlineDrawing(TShapeList& doc, std::uint32_t seed, int n) {
    std::mt19937 rng(seed);
    const float side = 10.0f * std::sqrt(float(n));
    for (int id = 1; id <= n; ++id) {
        const TPointF at{uniform(rng, 0, side), uniform(rng, 0, side)};
        ShapePtr s;
        switch (id % 4) {
        case 0: {
            const float a = uniform(rng, 0, 6.2832f), len = uniform(rng, 5, 50);
            s = line(at, at + TPointF(len * std::cos(a), len * std::sin(a)), id);
            break;
        }
        case 1: {
            s = circle(at, uniform(rng, 4, 30), id);
            TPathData cubic;
            cubic.addEllipse(s->getBoundary(false));
            s->FData = cubic;
            break;
        }
        case 2: {
            const float r = uniform(rng, 3, 20), a0 = uniform(rng, -180, 180), sweep = uniform(rng, 30, 300);
            s = arc(at, r, a0, sweep, id);
            TPathData cubic;
            cubic.addArc(at, {r, r}, a0, sweep);
            s->FData = cubic;
            break;
        }
        default: {
            auto d = [&] { return TPointF(uniform(rng, -20, 20), uniform(rng, -20, 20)); };
            s = bezier(at, at + d(), at + d(), at + d(), id);
            break;
        }
        }
        s->resetBoundary();
        doc.add(std::move(s), 0);
    }
}

struct TDrawingCase {
    std::string name;
    std::function<void(TShapeList&)> make;
};

std::vector<TDrawingCase> drawingCases(int denseShapes) {
    return {
        {"dense " + std::to_string(denseShapes) + " shapes, seed 1",
         [denseShapes](TShapeList& d) { denseDrawing(d, 1, denseShapes); }},
        {"dense 1500 shapes, seed 2", [](TShapeList& d) { denseDrawing(d, 2, 1500); }},
        {"grid 150 + 150", [](TShapeList& d) { gridDrawing(d, 150, 150); }},
        {"cubic outlines 1200, seed 3", [](TShapeList& d) { cubicOutlineDrawing(d, 3, 1200); }},
    };
}

} // namespace

// The read keeps every record the rule gives: nothing dropped, nothing added.
TEST(CrossingRule, AReadProjectHasTheRecordsOfTheRule) {
    QTemporaryDir dir;
    for (const TDrawingCase& c : drawingCases(10000)) {
        TShapeList doc(nullptr, QStringLiteral("en"));
        c.make(doc);
        const QString file = dir.filePath(QStringLiteral("drawing.kvc"));
        TBackdropList none;
        ASSERT_TRUE(saveProjectFile(file, doc, none).Saved) << c.name;
        iotest::ProjectReadSetup r;
        const TProjectReadResult result = readProjectFile(file, r.doc, r.intersections, r.context);
        ASSERT_EQ(result.Status, TProjectReadStatus::Loaded) << c.name;
        // Ovals are read as four curves each.
        ASSERT_GE(r.doc.count(), doc.count()) << c.name;
        EXPECT_FALSE(result.CrossingsRefusal.Refused) << c.name;
        const std::vector<Rec> want = fromScratch(r.doc);
        ASSERT_GT(want.size(), 1000u) << c.name;
        EXPECT_TRUE(sameRecords(recordsOf(r.intersections), want)) << c.name;
    }
}

// The full recalculation follows the upkeep's rule, also for circles, arcs
// and curves whose outlines hold cubic segments.
TEST(CrossingRule, RecalculationGivesTheRecordsOfTheRule) {
    for (const TDrawingCase& c : drawingCases(4000)) {
        TShapeList doc(nullptr, QStringLiteral("en"));
        TIntersections list;
        c.make(doc);
        for (const unsigned threads : {1u, 0u}) {
            const TIntersectionRefusal refusal = recalcDocumentIntersections(doc, list, {}, threads);
            EXPECT_FALSE(refusal.Refused) << c.name;
            EXPECT_TRUE(sameRecords(recordsOf(list), fromScratch(doc))) << c.name << ", threads " << threads;
        }
    }
    // Circles and arcs stored as cubic segments meet the lines across them.
    TShapeList doc(nullptr, QStringLiteral("en"));
    TIntersections list;
    cubicOutlineDrawing(doc, 3, 1200);
    recalcDocumentIntersections(doc, list);
    int withCircles = 0;
    for (const TIntersection* r : list)
        withCircles += r->FPath1->FShapeType == ShapeTypes::Ellipse || r->FPath2->FShapeType == ShapeTypes::Ellipse ||
                       r->FPath1->FShapeType == ShapeTypes::Arc || r->FPath2->FShapeType == ShapeTypes::Arc;
    EXPECT_GT(withCircles, 200);
}

// A paste (its shapes placed, then their records made together, as the end of
// the paste does, or one by one) leaves the records of the rule.
TEST(CrossingRule, APasteLeavesTheRecordsOfTheRule) {
    for (std::uint32_t seed = 11; seed <= 14; ++seed) {
        for (const bool together : {true, false}) {
            const std::string what = "seed " + std::to_string(seed) + (together ? ", together" : ", one by one");
            TShapeList doc(nullptr, QStringLiteral("en"));
            TIntersections list;
            denseDrawing(doc, seed, 1500);
            recalcDocumentIntersections(doc, list);
            // A third of the drawing copied and pasted a little to the side.
            TShapeBuffer buffer;
            for (int i = 0; i < doc.count(); i += 3) buffer.push_back(doc.items(i)->createCopy());
            TEditContext context;
            context.Document = &doc;
            context.Intersections = &list;
            TPasteSettings settings;
            settings.Offset = {7.5f, 3.25f};
            settings.CalcIntersections = !together;
            const std::vector<TKV_Path*> pasted = pasteBufferShapes(doc, buffer, settings, context);
            ASSERT_EQ(pasted.size(), buffer.size()) << what;
            if (together) recalcIntersectionsOfShapes(doc, list, pasted);
            EXPECT_TRUE(sameRecords(recordsOf(list), fromScratch(doc))) << what;
        }
    }
}

// Merging a layer into another, after the independence of one was turned
// (which computes every record afresh), leaves the records of the rule; so
// does flattening every layer.
TEST(CrossingRule, MergingLayersLeavesTheRecordsOfTheRule) {
    for (std::uint32_t seed = 21; seed <= 24; ++seed) {
        for (const bool flatten : {false, true}) {
            const std::string what = "seed " + std::to_string(seed) + (flatten ? ", flatten" : ", merge");
            TShapeList doc(nullptr, QStringLiteral("en"));
            TIntersections list;
            denseDrawing(doc, seed, 1500);
            recalcDocumentIntersections(doc, list);
            const int toggled = int(seed % 3);
            doc.SetIsIndependentLayer(toggled, !doc.GetIsIndependentLayer(toggled));
            recalcDocumentIntersections(doc, list);
            ASSERT_TRUE(sameRecords(recordsOf(list), fromScratch(doc))) << what << ", after the toggle";
            TEditContext context;
            context.Document = &doc;
            context.Intersections = &list;
            if (flatten)
                flattenAllLayers(context, doc);
            else
                ASSERT_TRUE(mergeLayerBelowInto(context, doc, doc.Layers()[seed % 2])) << what;
            EXPECT_TRUE(sameRecords(recordsOf(list), fromScratch(doc))) << what;
        }
    }
}

// Heaps of copies, rings and bundles cost their records: every record is
// kept, and past the bound on records nothing is made and the cause is named.
TEST(CrossingRule, HeapsKeepTheirRecordsOrAreRefusedWhole) {
    struct Case {
        const char* name;
        std::function<void(TShapeList&)> make;
        bool refused;
    };
    const Case cases[] = {
        {"3,000 copies of one circle",
         [](TShapeList& d) {
             for (int i = 1; i <= 3000; ++i) d.add(circle({50, 50}, 30, i), 0);
         },
         false},
        {"2,000 concentric circles",
         [](TShapeList& d) {
             for (int i = 1; i <= 2000; ++i) d.add(circle({50, 50}, 0.05f * float(i), i), 0);
         },
         false},
        {"1,200 copies of one curve over 40 lines",
         [](TShapeList& d) {
             int id = 1;
             for (int i = 0; i < 40; ++i) d.add(line({float(i), -20}, {float(i) + 3, 60}, id++), 0);
             for (int i = 0; i < 1200; ++i) d.add(bezier({0, 0}, {10, 40}, {30, -20}, {40, 30}, id++), 0);
         },
         true},
        {"2,500 copies of one line",
         [](TShapeList& d) {
             for (int i = 1; i <= 2500; ++i) d.add(line({0, 0}, {30, 20}, i), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        TShapeList doc(nullptr, QStringLiteral("en"));
        TIntersections list;
        c.make(doc);
        const TIntersectionRefusal refusal = recalcDocumentIntersections(doc, list);
        EXPECT_EQ(refusal.Refused, c.refused) << c.name;
        if (refusal.Refused) {
            EXPECT_EQ(list.count(), 0) << c.name;
            EXPECT_GT(refusal.LargestHeap, 1000u) << c.name;
            EXPECT_TRUE(intersectionRefusalText(refusal).contains(QString::number(refusal.LargestHeap))) << c.name;
        } else {
            EXPECT_TRUE(sameRecords(recordsOf(list), fromScratch(doc))) << c.name;
        }
    }
}

// Every kind of adversarial drawing (grown smaller here than the 5 MB the
// benchmark reads) is read with the records of the rule, or refused whole
// with its cause.
TEST(CrossingRule, AdversarialDrawingsAreReadByTheRuleOrRefused) {
    const struct {
        heaped::TKind Kind;
        int Count;
    } sizes[] = {{heaped::TKind::CopiesOfOneCircle, 800}, {heaped::TKind::ConcentricCircles, 800},
                 {heaped::TKind::CurvesInASmallBox, 200},  {heaped::TKind::HeapedOvals, 80},
                 {heaped::TKind::LinesThroughOnePoint, 800}, {heaped::TKind::CopiesOfOneLine, 600},
                 {heaped::TKind::Grid, 300},                {heaped::TKind::Dense, 1200}};
    QTemporaryDir dir;
    for (const auto& size : sizes) {
        const char* name = "";
        for (const heaped::TDrawingSpec& spec : heaped::kHeapedDrawings)
            if (spec.Kind == size.Kind) name = spec.Name;
        TShapeList doc(nullptr, QStringLiteral("en"));
        heaped::grow(doc, size.Kind, size.Count);
        const QString file = dir.filePath(QStringLiteral("heap.kvc"));
        TBackdropList none;
        ASSERT_TRUE(saveProjectFile(file, doc, none).Saved) << name;
        iotest::ProjectReadSetup r;
        const TProjectReadResult result = readProjectFile(file, r.doc, r.intersections, r.context);
        ASSERT_EQ(result.Status, TProjectReadStatus::Loaded) << name;
        ASSERT_GE(r.doc.count(), size.Count) << name;
        if (result.CrossingsRefusal.Refused) {
            EXPECT_EQ(r.intersections.count(), 0) << name;
            EXPECT_FALSE(intersectionRefusalText(result.CrossingsRefusal).isEmpty()) << name;
        } else {
            EXPECT_TRUE(sameRecords(recordsOf(r.intersections), fromScratch(r.doc))) << name;
        }
    }
}

// Found by the dense drawings: a line ending 0.37 mm outside a circle meets
// it, since the finder takes a segment's points a little beyond its ends; the
// closed-form dismissal must leave such a pair to the finder.
TEST(CrossingRule, ALineEndingJustOutsideACircleIsLeftToTheFinder) {
    const ShapePtr c = circle({266.529f, 316.864f}, 26.1696f, 1);
    const ShapePtr l = line({228.655f, 367.229f}, {256.159f, 325.439f}, 2);
    EXPECT_FALSE(circlesCannotMeet(*c, *l));
    EXPECT_FALSE(FindShapeIntersections(l.get(), c.get()).empty());
    // Far apart, or nested well inside, they are dismissed.
    EXPECT_TRUE(circlesCannotMeet(*c, *line({0, 0}, {30, 20}, 3)));
    EXPECT_TRUE(circlesCannotMeet(*c, *line({262, 315}, {270, 318}, 4)));
    EXPECT_TRUE(circlesCannotMeet(*c, *circle({266.529f, 316.864f}, 20.0f, 5)));
}
