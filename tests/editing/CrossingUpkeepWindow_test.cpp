// The window keeps the intersection list by one rule through the commands
// that change many shapes at once or while a paste rides on the mouse: the
// list after the paste lands, a layer merge or the full recalculation is the
// list the shapes give computed from scratch; and a command that changes the
// drawing takes one undo step (the alignment commands included).
#include "mainwindow/fKV_CAD_Main.h"

#include "WindowFixtures.h"
#include "common/ShapeFixtures.h"
#include "common/TestSupport.h"
#include "editing/uCanvasToolState.h"
#include "geometry/uIntersectionGrowth.h"
#include "geometry/uIntersectionUpkeep.h"

#include <gtest/gtest.h>

#include <QAction>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace editing_test;

namespace {

using Key = std::tuple<int, int, bool, long, long>;

// The list as pairs of ids, kind and point to 0.01 mm.
std::vector<Key> keysOf(const TIntersections& list) {
    std::vector<Key> out;
    for (const TIntersection* r : list)
        out.emplace_back(std::min(r->FPath1->FID, r->FPath2->FID), std::max(r->FPath1->FID, r->FPath2->FID),
                         r->FIsCrossing, std::lround(r->FPoint.X * 100.0f), std::lround(r->FPoint.Y * 100.0f));
    std::sort(out.begin(), out.end());
    return out;
}

// From scratch: copies added one by one, each against those before it.
std::vector<Key> fromScratch(const TShapeList& doc) {
    TShapeList ref(nullptr, QStringLiteral("en"));
    ref.copyLayersFrom(doc);
    TIntersections list;
    for (const TKV_Path* s : doc) calcIntersectionsOfPath(ref, list, *ref.items(ref.add(s->createCopy(), s->FLayerID)));
    return keysOf(list);
}

} // namespace

// A shape a command adds while a paste rides on the mouse gets its crossings
// (with the drawing and with the pasted shapes) once the paste lands.
TEST(CrossingUpkeepWindow, ShapesChangedWhileAPasteRidesOnTheMouseGetTheirCrossingsWhenItLands) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* a = addToWindow(w, line({0, 10}, {40, 10}, 0));
    a->SetSelected(true);
    w.updateSelectionInfo();
    w.action("actCopyToClipboard")->trigger();
    w.deselectAllShapes();
    const TPointF at = w.canvas.view().realToScreen({20, 30});
    w.paintCache.FLastMousePos = at;
    w.action("actPasteFromClipboard")->trigger();
    ASSERT_TRUE(w.dragging.FIsShapeDragging);
    ASSERT_EQ(w.project.PathList->count(), 2);
    // Meanwhile (a command, or a request over HTTP): a line across both.
    addToWindow(w, line({20, 0}, {20, 60}, 0));
    w.pboxMouseUp(Qt::LeftButton, Qt::NoModifier, at.X, at.Y);
    EXPECT_FALSE(w.dragging.FIsShapeDragging);
    EXPECT_EQ(keysOf(*w.project.FIntersections), fromScratch(*w.project.PathList));
    EXPECT_EQ(w.project.FIntersections->count(), 2) << "the new line crosses the line and its copy";
}

// The full recalculation follows the upkeep's rule (circles, arcs and curves
// included).
TEST(CrossingUpkeepWindow, RecalculationGivesTheRecordsOfTheUpkeep) {
    TemporaryHome home;
    TfrmKorv w;
    addToWindow(w, circle({20, 20}, 20, 0));
    addToWindow(w, shape_test::arc({30, 20}, 8, 90, 180, 0));
    addToWindow(w, shape_test::bezier({0, 0}, {20, 60}, {30, -30}, {50, 40}, 0));
    addToWindow(w, line({0, 20}, {60, 22}, 0));
    const std::vector<Key> upkept = keysOf(*w.project.FIntersections);
    ASSERT_GE(upkept.size(), 8u);
    // Turning a layer's independence computes every record afresh; twice
    // leaves the layer as it was.
    w.actLayer_ToggleIndependentLayerExecute();
    w.actLayer_ToggleIndependentLayerExecute();
    EXPECT_EQ(keysOf(*w.project.FIntersections), upkept);
    EXPECT_EQ(keysOf(*w.project.FIntersections), fromScratch(*w.project.PathList));
}

// Merging the layer below after its independence was turned on leaves the
// records the shapes give from scratch.
TEST(CrossingUpkeepWindow, MergingALayerAfterTurningItsIndependenceKeepsTheRule) {
    TemporaryHome home;
    TfrmKorv w;
    const int second = w.project.PathList->addLayer(-1, QString(), true);
    w.refreshLayerList();
    for (int i = 0; i < 12; ++i) {
        addToWindow(w, line({float(i) * 5.0f, -5.0f}, {float(i) * 5.0f + 3.0f, 65.0f}, 0), i % 2 ? second : 0);
        addToWindow(w, line({-5.0f, float(i) * 5.0f}, {65.0f, float(i) * 5.0f + 2.0f}, 0), i % 3 ? 0 : second);
    }
    w.editing.FActiveLayer = second;
    w.actLayer_ToggleIndependentLayerExecute();
    ASSERT_EQ(keysOf(*w.project.FIntersections), fromScratch(*w.project.PathList));
    // Whichever of the two has the other below it.
    w.editing.FActiveLayer = 0;
    w.actLayer_MergeIntoBelowExecute();
    if (w.project.PathList->Layers().size() == 2) {
        w.editing.FActiveLayer = second;
        w.actLayer_MergeIntoBelowExecute();
    }
    ASSERT_EQ(w.project.PathList->Layers().size(), 1u);
    EXPECT_EQ(keysOf(*w.project.FIntersections), fromScratch(*w.project.PathList));
}

// Aligning changes the drawing in one undo step, whatever kinds of shapes it
// moves; shapes already in line take none.
TEST(CrossingUpkeepWindow, AligningTakesOneUndoStepWhenAnythingMoved) {
    struct Case {
        const char* name;
        std::function<ShapePtr(float y)> make;
    };
    const Case cases[] = {
        {"lines", [](float y) { return line({0, y}, {10, y + 5}, 0); }},
        {"circles", [](float y) { return circle({5, y + 5}, 10, 0); }},
        {"curves", [](float y) { return shape_test::bezier({0, y}, {3, y + 9}, {7, y - 4}, {10, y + 5}, 0); }},
        {"free paths", [](float y) {
             return shape_test::freePath("M 0 " + std::to_string(y) + " L 10 " + std::to_string(y + 5) + " L 4 " +
                             std::to_string(y + 8));
         }},
    };
    for (const Case& c : cases) {
        TemporaryHome home;
        TfrmKorv w;
        TKV_Path* first = addToWindow(w, c.make(0.0f));
        TKV_Path* second = addToWindow(w, c.make(12.5f));
        first->SetSelected(true);
        second->SetSelected(true);
        w.updateSelectionInfo();
        const int depth = w.editing.FUndoHistory.undoDepth();
        w.action("actAlignTop")->trigger();
        EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1) << c.name;
        EXPECT_NEAR(first->getBoundary(false).normalized().Top, second->getBoundary(false).normalized().Top, 1e-3)
            << c.name;
        w.action("actAlignTop")->trigger();
        EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1) << c.name << ": already in line, no step";
    }
}
