// The stitch tool driven as a user drives it, offscreen with HOME in a
// temporary folder: real mouse events on the canvas, the pricking tab's
// pitch modes set on its controls. Each piece's holes are measured against
// the test's own exact model of the line (exact_outline): a glasses case's
// ellipse clicked round in every pitch mode, a belt end's 60 degree point
// walked with irons of 3, 3.85, 4 and 5 mm, a phone sleeve's U notch, a pen
// roll with curved corners and a card wallet walked round at a fixed pitch.
#include "mainwindow/fKV_CAD_Main.h"

#include "common/ExactOutline.h"
#include "common/TestSupport.h"
#include "common/WindowShapes.h"
#include "widgets/fNumberBox.h"
#include "stitching/uStitchPaths.h"
#include "stitching/uStitchToolState.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

namespace {

// Two canvas pixels per millimetre from the canvas's top-left, the grid off.
constexpr float kScale = 2.0f;

void prepare(TfrmKorv& w) {
    w.canvas.FScale = {kScale, kScale};
    w.canvas.FOffset = {0.0f, 0.0f};
    w.canvas.FShowGrid = false;
    w.interfaceSettings.FOptions->FShowStitchPattern = false;
}

TKV_Path* addShape(TfrmKorv& w, std::unique_ptr<TKV_Path> s) { return addWindowShape(w, std::move(s)); }
std::unique_ptr<TKV_Path> newShape() { return newWindowShape(); }

TKV_Path* line(TfrmKorv& w, TPointF a, TPointF b) {
    auto s = newShape();
    s->drawLinePath(a, b);
    return addShape(w, std::move(s));
}
TKV_Path* arc(TfrmKorv& w, TPointF c, float r, float a0, float sweep) {
    auto s = newShape();
    const double s0 = a0 * std::numbers::pi / 180.0, s1 = (a0 + sweep) * std::numbers::pi / 180.0;
    s->drawArcPath(c, {r, r}, {static_cast<float>(c.X + r * std::cos(s0)), static_cast<float>(c.Y + r * std::sin(s0))},
                   {static_cast<float>(c.X + r * std::cos(s1)), static_cast<float>(c.Y + r * std::sin(s1))}, sweep);
    return addShape(w, std::move(s));
}
TKV_Path* curve(TfrmKorv& w, TPointF a, TPointF b, TPointF c, TPointF d) {
    auto s = newShape();
    s->drawBezierPath(a, b, c, d);
    return addShape(w, std::move(s));
}

// A press and release of the left button at the drawing point, after a move there.
void clickAt(TfrmKorv& w, TPointF p) {
    const QPointF at(double(p.X) * kScale, double(p.Y) * kScale);
    for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent e(type, at, w.ui.pbox->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(w.ui.pbox, &e);
    }
}

void pickStitchTool(TfrmKorv& w) {
    QToolButton* b = w.findChild<QToolButton*>(QStringLiteral("sbStitch"));
    ASSERT_NE(b, nullptr);
    b->click();
    ASSERT_TRUE(w.stitchTool.FIsStitchTool);
}

enum class Mode { Fixed, Auto, Count };

// A pitch mode with the walk ("Uniform"), or auto pitch with a corner mode.
void setMode(TfrmKorv& w, Mode m, float pitch, int count = 0, int cornerMode = 2) {
    w.ui.cmbCornerMode->setCurrentIndex(cornerMode);
    w.ui.nbFixedPitchLen1->setValue(pitch);
    if (m == Mode::Fixed) w.ui.rbFixedPitch->setChecked(true);
    if (m == Mode::Auto) w.ui.rbAutoPitchAdjust->setChecked(true);
    if (m == Mode::Count) {
        w.ui.nbNumOfStitchingHoles->setValue(count);
        w.ui.rbSetNumOfHoles->setChecked(true);
    }
}

// The new holes in the order they were laid.
std::vector<TPointF> holeCentres(const TfrmKorv& w) {
    std::vector<TPointF> c;
    for (TKV_Path* s : *w.project.PathList)
        if (s->FShapeType == ShapeTypes::StitchHole) c.push_back(s->FCenter);
    return c;
}

double dist(TPointF a, TPointF b) { return std::hypot(double(a.X) - b.X, double(a.Y) - b.Y); }

// Consecutive distances in laying order, the closing one last round a loop.
std::vector<double> intervals(const std::vector<TPointF>& c, bool closed) {
    std::vector<double> g;
    for (std::size_t i = 1; i < c.size(); ++i) g.push_back(dist(c[i - 1], c[i]));
    if (closed && c.size() > 1) g.push_back(dist(c.back(), c.front()));
    return g;
}

double nearestPair(const std::vector<TPointF>& c) {
    double best = 1e300;
    for (std::size_t i = 0; i < c.size(); ++i)
        for (std::size_t j = i + 1; j < c.size(); ++j) best = std::min(best, dist(c[i], c[j]));
    return best;
}

double worstOffLine(const std::vector<TPointF>& c, const exact_outline::Outline& o) {
    double worst = 0.0;
    for (TPointF q : c) worst = std::max(worst, o.distance(q));
    return worst;
}

// A glasses case's stitch line: an ellipse of 160 x 70 about (100, 60).
void glassesCase(TfrmKorv& w) {
    auto e = newShape();
    e->drawEllipsePath({100, 60}, 160, 70);
    addShape(w, std::move(e));
}

// A belt end: a strap 30 mm wide from x = 20 ending in a point of 60
// degrees, drawn and the stitch tool picked; its corners and exact line.
struct Belt {
    std::vector<TPointF> Corners;
    exact_outline::Outline Exact;
};
Belt beltEnd(TfrmKorv& w) {
    const float tip = 15.0f * std::sqrt(3.0f);
    const TPointF a{100, 20}, t{100 + tip, 35}, b{100, 50};
    Belt belt;
    belt.Corners = {a, t, b};
    for (TKV_Path* s : {line(w, {20, 20}, a), line(w, a, t), line(w, t, b), line(w, b, {20, 50})}) belt.Exact.shape(*s);
    w.saveUndoSnapshot(QStringLiteral("test"));
    pickStitchTool(w);
    return belt;
}

} // namespace

// A glasses case's stitch line, an ellipse of 160 x 70: a click of the stitch
// tool on it lays its holes on the ellipse itself, one pitch apart all round,
// in each pitch mode.
TEST(StitchWalkWindow, AClickOnAnEllipseStitchesTheEllipseItself) {
    const struct {
        const char* what;
        Mode mode;
        float pitch;
        int count;
    } cases[] = {{"fixed 4 mm", Mode::Fixed, 4.0f, 0}, {"auto from 4 mm", Mode::Auto, 4.0f, 0},
                 {"90 holes", Mode::Count, 4.0f, 90}};
    for (const auto& c : cases) {
        TemporaryHome home;
        TfrmKorv w;
        prepare(w);
        glassesCase(w);
        w.saveUndoSnapshot(QStringLiteral("test"));
        const int depth = w.editing.FUndoHistory.undoDepth();
        pickStitchTool(w);
        setMode(w, c.mode, c.pitch, c.count);
        clickAt(w, {180, 60});
        const std::vector<TPointF> holes = holeCentres(w);
        ASSERT_GT(holes.size(), 80u) << c.what;
        exact_outline::Outline ellipse;
        ellipse.ellipseArc({100, 60}, 80, 35, 0, 360);
        EXPECT_LE(worstOffLine(holes, ellipse), kHoleOnPathMm) << c.what;
        const std::vector<double> g = intervals(holes, true);
        const double w0 = c.mode == Mode::Fixed ? 4.0 : g.front();
        for (std::size_t i = 0; i + 1 < g.size(); ++i) ASSERT_NEAR(g[i], w0, 1e-3) << c.what << " " << i;
        if (c.mode == Mode::Fixed) {
            EXPECT_GE(g.back(), 2.0) << c.what;
            EXPECT_LE(g.back(), 6.0) << c.what;
        } else {
            EXPECT_NEAR(g.back(), w0, 1e-3) << c.what << ": the fitted pitch goes evenly round";
        }
        if (c.mode == Mode::Count) EXPECT_EQ(holes.size(), 90u);
        // The count shown is the holes laid.
        EXPECT_TRUE(w.ui.lblNumOfStitches->text().contains(QString::number(holes.size()))) << c.what;
        EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1) << c.what;
    }
}

// Two clicks on the crossings of an ellipse with two lines: the route runs
// along the ellipse between them and its holes lie on the ellipse itself.
TEST(StitchWalkWindow, ARouteAlongAnEllipseKeepsItsHolesOnTheEllipse) {
    for (const Mode mode : {Mode::Fixed, Mode::Auto}) {
        TemporaryHome home;
        TfrmKorv w;
        prepare(w);
        glassesCase(w);
        line(w, {60, 0}, {60, 120});
        line(w, {140, 0}, {140, 120});
        w.saveUndoSnapshot(QStringLiteral("test"));
        pickStitchTool(w);
        setMode(w, mode, 4.0f);
        const float y = 60.0f - 35.0f * std::sqrt(0.75f);
        clickAt(w, {60, y});
        clickAt(w, {140, y});
        const std::vector<TPointF> holes = holeCentres(w);
        ASSERT_GT(holes.size(), 20u);
        exact_outline::Outline ellipse;
        ellipse.ellipseArc({100, 60}, 80, 35, 0, 360);
        EXPECT_LE(worstOffLine(holes, ellipse), kHoleOnPathMm);
        for (TPointF q : holes) EXPECT_LT(q.Y, 60.0f) << "along the near side of the ellipse";
        const std::vector<double> g = intervals(holes, false);
        const double w0 = mode == Mode::Fixed ? 4.0 : g.front();
        for (std::size_t i = 0; i + 1 < g.size(); ++i) ASSERT_NEAR(g[i], w0, 1e-3) << i;
        EXPECT_LE(dist(holes.front(), {60, y}), 0.01);
        if (mode == Mode::Auto) EXPECT_LE(dist(holes.back(), {140, y}), 0.01);
    }
}

// A belt end: a strap 30 mm wide ending in a point of 60 degrees. Two clicks
// of the stitch tool, from one edge's end round the point to the other's: every
// iron lays its holes on the line, one pitch apart.
TEST(StitchWalkWindow, EveryIronWalksRoundABeltsSixtyDegreePoint) {
    for (const float pitch : {3.0f, 3.85f, 4.0f, 5.0f})
        for (const Mode mode : {Mode::Fixed, Mode::Auto}) {
            const std::string what = (mode == Mode::Fixed ? "fixed " : "auto ") + std::to_string(pitch);
            TemporaryHome home;
            TfrmKorv w;
            prepare(w);
            const Belt belt = beltEnd(w);
            setMode(w, mode, pitch);
            clickAt(w, {20, 20});
            clickAt(w, {20, 50});
            const std::vector<TPointF> holes = holeCentres(w);
            ASSERT_GT(holes.size(), 40u) << what;
            const exact_outline::Outline& o = belt.Exact;
            EXPECT_LE(worstOffLine(holes, o), kHoleOnPathMm) << what;
            const std::vector<double> g = intervals(holes, false);
            const double w0 = mode == Mode::Fixed ? pitch : g.front();
            for (std::size_t i = 0; i + 1 < g.size(); ++i) ASSERT_NEAR(g[i], w0, 1e-3) << what << " " << i;
            EXPECT_GE(g.back(), w0 / 2) << what;
            EXPECT_LE(g.back(), w0 + 1e-3) << what;
            EXPECT_GE(nearestPair(holes), w0 / 2) << what;
            EXPECT_LE(dist(holes.front(), {20, 20}), 1e-3) << what;
            if (mode == Mode::Auto) EXPECT_LE(dist(holes.back(), {20, 50}), 1e-3) << what;
        }
}

// The same belt end with auto pitch and smart corners: a hole on the point and
// on both corners where the point begins, each run between them even.
TEST(StitchWalkWindow, SmartCornersPutAHoleOnTheBeltsPoint) {
    for (const float pitch : {3.0f, 3.85f, 4.0f, 5.0f}) {
        TemporaryHome home;
        TfrmKorv w;
        prepare(w);
        const Belt belt = beltEnd(w);
        setMode(w, Mode::Auto, pitch, 0, 0);
        w.ui.nbCornerAngle->setValue(160);
        clickAt(w, {20, 20});
        clickAt(w, {20, 50});
        const std::vector<TPointF> holes = holeCentres(w);
        EXPECT_LE(worstOffLine(holes, belt.Exact), kHoleOnPathMm) << pitch;
        for (TPointF corner : belt.Corners) {
            double nearest = 1e300;
            for (TPointF q : holes) nearest = std::min(nearest, dist(q, corner));
            EXPECT_LE(nearest, 1e-3) << pitch << " corner " << corner.X << "," << corner.Y;
        }
        // Runs of 80 and 30 mm, each split evenly near the pitch.
        const std::vector<double> g = intervals(holes, false);
        for (double gap : g) EXPECT_TRUE(std::fabs(gap - 80.0 / std::round(80.0 / pitch)) < 1e-3 ||
                                         std::fabs(gap - 30.0 / std::round(30.0 / pitch)) < 1e-3)
            << pitch << " " << gap;
    }
}

// Closed pieces walked round at a fixed pitch: every step one pitch, the
// closing one between half a pitch and a pitch and a half, no two holes
// nearer than half a pitch: a phone sleeve with a U notch (two straight
// sides into a half circle), a pen roll with curved corners, a key fob, a
// card wallet.
TEST(StitchWalkWindow, PiecesWalkedRoundKeepEveryHoleOnePitchOn) {
    const struct {
        const char* what;
        std::function<std::vector<TKV_Path*>(TfrmKorv&)> build;
        TPointF click;
    } pieces[] = {
        {"phone sleeve with a U notch",
         [](TfrmKorv& w) {
             return std::vector<TKV_Path*>{line(w, {20, 20}, {60, 20}),   line(w, {60, 20}, {60, 40}),
                                           arc(w, {72, 40}, 12, 180, -180), line(w, {84, 40}, {84, 20}),
                                           line(w, {84, 20}, {120, 20}),  line(w, {120, 20}, {120, 170}),
                                           line(w, {120, 170}, {20, 170}), line(w, {20, 170}, {20, 20})};
         },
         {20, 100}},
        {"pen roll with curved corners",
         [](TfrmKorv& w) {
             const float k = 3.0f * 0.5522847f;
             return std::vector<TKV_Path*>{line(w, {23, 20}, {197, 20}),
                                           curve(w, {197, 20}, {197 + k, 20}, {200, 23 - k}, {200, 23}),
                                           line(w, {200, 23}, {200, 97}),
                                           curve(w, {200, 97}, {200, 97 + k}, {197 + k, 100}, {197, 100}),
                                           line(w, {197, 100}, {23, 100}),
                                           curve(w, {23, 100}, {23 - k, 100}, {20, 97 + k}, {20, 97}),
                                           line(w, {20, 97}, {20, 23}),
                                           curve(w, {20, 23}, {20, 23 - k}, {23 - k, 20}, {23, 20})};
         },
         {100, 20}},
        {"key fob: two curves from a round end of R12 to a point",
         [](TfrmKorv& w) {
             return std::vector<TKV_Path*>{curve(w, {40, 48}, {60, 48}, {75, 56}, {80, 60}),
                                           curve(w, {80, 60}, {75, 64}, {60, 72}, {40, 72}), arc(w, {40, 60}, 12, 90, 180)};
         },
         {60, 48}},
        {"card wallet with R4 corners",
         [](TfrmKorv& w) {
             return std::vector<TKV_Path*>{line(w, {24, 20}, {111, 20}),  arc(w, {111, 24}, 4, -90, 90),
                                           line(w, {115, 24}, {115, 81}), arc(w, {111, 81}, 4, 0, 90),
                                           line(w, {111, 85}, {24, 85}),  arc(w, {24, 81}, 4, 90, 90),
                                           line(w, {20, 81}, {20, 24}),   arc(w, {24, 24}, 4, 180, 90)};
         },
         {60, 20}},
    };
    for (const auto& piece : pieces)
        for (const float pitch : {3.0f, 3.91f, 4.0f}) {
            const std::string what = std::string(piece.what) + " at " + std::to_string(pitch);
            TemporaryHome home;
            TfrmKorv w;
            prepare(w);
            const std::vector<TKV_Path*> shapes = piece.build(w);
            w.saveUndoSnapshot(QStringLiteral("test"));
            pickStitchTool(w);
            setMode(w, Mode::Fixed, pitch);
            clickAt(w, piece.click);
            const std::vector<TPointF> holes = holeCentres(w);
            ASSERT_GT(holes.size(), 25u) << what;
            exact_outline::Outline o;
            for (TKV_Path* s : shapes) o.shape(*s);
            EXPECT_LE(worstOffLine(holes, o), kHoleOnPathMm) << what;
            const std::vector<double> g = intervals(holes, true);
            for (std::size_t i = 0; i + 1 < g.size(); ++i) ASSERT_NEAR(g[i], pitch, 1e-3) << what << " " << i;
            EXPECT_GE(g.back(), pitch / 2) << what;
            EXPECT_LE(g.back(), 1.5 * pitch) << what;
            EXPECT_GE(nearestPair(holes), pitch / 2) << what;
            EXPECT_TRUE(w.ui.lblNumOfStitches->text().contains(QString::number(holes.size()))) << what;
        }
}
