/*
 * Builds the cutting lines of a jigsaw puzzle from its settings and a seed. A table of all grid
 * edges is made first, each edge formed at the origin and then moved to its place; the puzzle then
 * takes the edges out row by row and column by column, as straight lines or as knobbed parts, and
 * groups or joins them. One random generator runs through the whole table, so the number and order
 * of draws decide each knob's shape. The id source is likewise shared, and its calls fix the
 * numbering.
 */
#include "generators/uKV_Jigsaw.h"

#include "settings/UKV_Pallet.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

// ---- Random numbers ----------------------------------------------------------------

double TJigsawRandom::nextFraction() {
    step();
    return static_cast<double>(FState) / 4294967296.0;
}

std::int32_t TJigsawRandom::nextBelow(std::int32_t n) {
    // Steps before the test, so a call with n of 0 or less still uses up one draw.
    step();
    if (n <= 0) return 0;
    // The product needs 64 bits. As the state is below 2^32, the result stays below n: state
    // 3000000000 with n = 2 gives 6000000000 >> 32 = 1.
    return static_cast<std::int32_t>((static_cast<std::uint64_t>(FState) * static_cast<std::uint64_t>(n)) >> 32);
}

std::int32_t randomizeJigsawSeed(std::uint32_t clockSeed) {
    TJigsawRandom random(static_cast<std::int32_t>(clockSeed));
    // Two separate draws whose order matters: the first gives the size, the second the sign. The
    // size is at most 2147483646, so its negative fits as well.
    const std::int32_t a = random.nextBelow(2147483647);
    const std::int32_t b = random.nextBelow(2);
    return b == 1 ? a : -a;
}

// ---- Settings -----------------------------------------------------------------------

TJigsawSettings TJigsawSettings::validated() const {
    TJigsawSettings s = *this;
    s.NumPiecesX = std::clamp(NumPiecesX, 1, 50);
    s.NumPiecesY = std::clamp(NumPiecesY, 1, 50);
    // A clamp would pass a value that is not a number straight through, hence the test first; an
    // infinite length takes the default too.
    s.PieceLen = std::isfinite(PieceLen) ? std::clamp(PieceLen, 5.0f, 1000.0f) : Default().PieceLen;
    return s;
}

std::int32_t jigsawSeedFromBox(double value) {
    if (std::isnan(value)) return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    // Clamped before the cast, which is undefined for a value outside the integer's range. Both
    // bounds are whole, so rounding cannot leave the range; 2.5 gives 2 and 3.5 gives 4.
    return static_cast<std::int32_t>(rounding::roundTiesToEven(std::clamp(value, lo, hi)));
}

// ---- One edge ---------------------------------------------------------------------------

TKV_JigsawEdge::TKV_JigsawEdge(int APalletIdx, TAlphaColor AColor, TStrokeDash ADash, int ID, float AThickness)
    : FBezier1(std::make_unique<TKV_Path>(APalletIdx, AColor, AThickness, ADash, ID)),
      FBezier2(std::make_unique<TKV_Path>(APalletIdx, AColor, AThickness, ADash, ID + 1)),
      FLoop(std::make_unique<TKV_Path>(APalletIdx, AColor, AThickness, ADash, ID + 2)) {}

void TKV_JigsawEdge::moveBy(TPointF v) {
    moveGeneratedShape(*FBezier1, v);
    moveGeneratedShape(*FLoop, v);
    moveGeneratedShape(*FBezier2, v);
}

void makeKnobHalf(TPointF P, float& angle, TKV_Path& shape, float L, float r, TJigsawRandom& random) {
    // The first of four draws, in the order angle, second handle, s, t. Each has its own
    // statement, which fixes the order; swapping them would change the puzzle a seed gives.
    angle = static_cast<float>(random.nextFraction() * 10.0 - 5.0 + 40.0);
    // The neck point lies on the knob circle between its centre and the edge line.
    const TPointF A = rotatePointAroundCenter(P + TPointF(0.0f, r), P, angle);
    // Perpendicular to the radius from P to A, so the handle C2 lies on the knob circle's tangent
    // at the neck and the curve meets the arc without a corner.
    const TPointF u = rotateVector(calcUnitVector(P, A), -90.0f);
    const TPointF C2 = A + u * static_cast<float>(r * (1.0 + random.nextFraction() * 0.1 + 0.05));
    // For L = 30, s runs from 1.5 to 4.5 and t from 6 to 12, so the curve leaves the corner at a
    // shallow slope.
    const float s = static_cast<float>(L * (random.nextFraction() * 0.1 + 0.05));
    const float t = static_cast<float>(L * (random.nextFraction() * 0.2 + 0.2));
    shape.drawBezierPath({0.0f, 0.0f}, {t, s}, C2, A);
}

void flipBezierInX(TKV_Path& shape, bool reverse, float L) {
    auto flip = [L](TPointF p) { return TPointF(L - p.X, p.Y); };
    // All four points are read before the shape is drawn again, since drawing replaces them.
    const TPointF st = flip(shape.FStartPt), c1 = flip(shape.FBezierCp1), c2 = flip(shape.FBezierCp2),
                  ep = flip(shape.FEndPt);
    // Reversing swaps the handles along with the ends, so each handle stays beside its own end
    // point.
    if (reverse)
        shape.drawBezierPath(ep, c2, c1, st);
    else
        shape.drawBezierPath(st, c1, c2, ep);
}

void flipBezierInY(TKV_Path& shape) {
    auto flip = [](TPointF p) { return TPointF(p.X, -p.Y); };
    shape.drawBezierPath(flip(shape.FStartPt), flip(shape.FBezierCp1), flip(shape.FBezierCp2), flip(shape.FEndPt));
}

void flipArcInY(TKV_Path& shape) {
    auto flip = [](TPointF p) { return TPointF(p.X, -p.Y); };
    // A mirror image runs round the other way, so the sweep must change sign for the arc to keep
    // to the same side of its neck points.
    shape.drawArcPath(flip(shape.FCenter), {shape.FWidth, shape.FHeight}, flip(shape.FStartPt), flip(shape.FEndPt),
                      -shape.FSweepAngle);
}

std::unique_ptr<TKV_JigsawEdge> makeJigsawEdge(bool vertical, float L, float knobRadius, float knobOffset,
                                               const TGeneratorStyle& style, const TShapeIdSource& ids,
                                               TJigsawRandom& random) {
    // Three ids drawn, so the document's counter passes all three.
    const int id1 = ids(), id2 = ids(), id3 = ids();
    auto edge = std::make_unique<TKV_JigsawEdge>(style.PalletIndex, style.Color, style.Dash, id1, style.Thickness);
    // The constructor numbered these two id + 1 and id + 2, but the id source need not hand out
    // consecutive numbers.
    edge->FBezier2->updateId(id2);
    edge->FLoop->updateId(id3);

    // For L = 30, an offset of 1/6 and a radius of 0.15, P is (15, -5) and r is 4.5, so the circle
    // reaches from y = -9.5 to y = -0.5 and stays off the edge line.
    const TPointF P(L / 2.0f, -L * knobOffset);
    const float r = knobRadius * L;
    // Filled in by makeKnobHalf and needed for the loop's sweep: neck angles of 38 and 42 degrees
    // leave 280 degrees of circle.
    float a1 = 0.0f, a2 = 0.0f;
    makeKnobHalf(P, a1, *edge->FBezier1, L, r, random);
    makeKnobHalf(P, a2, *edge->FBezier2, L, r, random);
    // The second half is built like the first, then mirrored and reversed, so it runs from its
    // neck to (L, 0). This must come before the loop is drawn, which ends at this curve's start
    // point.
    flipBezierInX(*edge->FBezier2, true, L);
    // The knob: round the far side of the circle (toward -y) from neck to neck.
    edge->FLoop->drawArcPath(P, {r, r}, edge->FBezier1->FEndPt, edge->FBezier2->FStartPt, 360.0f - a1 - a2);
    // Drawn for each edge, flipped or not, so every edge uses nine draws: four for each half and
    // this one.
    if (random.nextBelow(2) == 0) {
        flipBezierInY(*edge->FBezier1);
        flipBezierInY(*edge->FBezier2);
        flipArcInY(*edge->FLoop);
    }
    // The turn is about the origin, so it must happen before the edge is moved to its grid place;
    // it takes (L, 0) to (0, L).
    if (vertical) {
        rotateShapeAbout(*edge->FBezier1, {0.0f, 0.0f}, 90.0f);
        rotateShapeAbout(*edge->FLoop, {0.0f, 0.0f}, 90.0f);
        rotateShapeAbout(*edge->FBezier2, {0.0f, 0.0f}, 90.0f);
    }
    return edge;
}

// ---- The puzzle ------------------------------------------------------------------------------

std::string jigsawEdgeKey(int column, int row, bool vertical) {
    // The letter between the numbers keeps keys apart: column 1, row 12 gives "x1y12_h" and column
    // 11, row 2 gives "x11y2_h".
    std::string key;
    key.reserve(24);
    key.push_back('x');
    key.append(numtext::formatInt(column));
    key.push_back('y');
    key.append(numtext::formatInt(row));
    key.append(vertical ? "_v" : "_h");
    return key;
}

namespace {

constexpr float kKnobRadius = 0.15f;
constexpr float kKnobOffset = 1.0f / 6.0f;

} // namespace

TJigsawEdgeTable buildJigsawEdgeTable(const TJigsawSettings& input, const TGeneratorStyle& style,
                                      const TShapeIdSource& ids) {
    const TJigsawSettings s = input.validated();
    TJigsawRandom random(s.RandomSeed);
    random.nextBelow(2);
    const float L = s.PieceLen;
    TJigsawEdgeTable table;
    // Both loops include the upper bound, as n pieces have n + 1 grid lines; a 2 by 2 puzzle gets
    // 6 horizontal and 6 vertical edges.
    for (int j = 0; j <= s.NumPiecesY; ++j) {
        for (int i = 0; i <= s.NumPiecesX; ++i) {
            const TPointF at(static_cast<float>(i) * L, static_cast<float>(j) * L);
            if (i < s.NumPiecesX) {
                auto edge = makeJigsawEdge(false, L, kKnobRadius, kKnobOffset, style, ids, random);
                edge->moveBy(at);
                table[jigsawEdgeKey(i, j, false)] = std::move(edge);
            }
            if (j < s.NumPiecesY) {
                auto edge = makeJigsawEdge(true, L, kKnobRadius, kKnobOffset, style, ids, random);
                edge->moveBy(at);
                table[jigsawEdgeKey(i, j, true)] = std::move(edge);
            }
        }
    }
    return table;
}

namespace {

// The three parts, in the order the edge runs, with fresh ids and one new
// group id of their own.
void addJigsawEdgeShapes(TKV_JigsawEdge& edge, TGeneratedShapes& list, const TShapeIdSource& ids) {
    // Points at the edge's own pointers, because the shapes are moved out below. The edge is left
    // empty, so its startPoint and endPoint must not be called afterwards.
    std::unique_ptr<TKV_Path>* parts[3] = {&edge.FBezier1, &edge.FLoop, &edge.FBezier2};
    for (auto* part : parts) (*part)->updateId(ids());
    const int group = ids();
    for (auto* part : parts) {
        (*part)->setField((*part)->FGroupID, group);
        list.push_back(std::move(*part));
    }
}

// One row or column: grouped as it stands, or as one free path.
void addJigsawRow(TGeneratedShapes& list, bool asPath, const TGeneratorStyle& current, const TShapeIdSource& ids,
                  TGeneratedShapes& out) {
    if (!asPath) {
        const int group = ids();
        for (auto& shape : list) {
            // Replaces the group id an edge gave its three parts, so the whole row or column is
            // one group.
            shape->setField(shape->FGroupID, group);
            out.push_back(std::move(shape));
        }
        return;
    }
    // The outlines one after another, as their path texts joined would read
    // back: every outline starts with its own move and holds no close, and a
    // stored single survives the text's 15 digits unchanged. Joining the
    // point lists spares writing and parsing a text of a million numbers.
    TGeneratorStyle pathStyle = current;
    pathStyle.PalletIndex = kPalletStitchingHole;
    auto path = newStyledShape(pathStyle, ids());
    for (const auto& shape : list) path->FData.addPath(shape->FData);
    path->raiseChangeCount();
    // Taken after all outlines are appended, so the box, and the points set from it, cover the
    // whole row or column.
    const TRectF box = path->getBoundary(false);
    path->setField(path->FStartPt, box.topLeft());
    path->setField(path->FEndPt, box.bottomRight());
    path->setField(path->FCenter, box.centerPoint());
    out.push_back(std::move(path));
}

} // namespace

TJigsawPuzzle buildJigsawPuzzle(const TJigsawSettings& input, const TGeneratorStyle& current,
                                const TShapeIdSource& ids) {
    // The loops below must use the same clamped counts as the table; with raw counts a lookup
    // could ask for an edge that was never built.
    const TJigsawSettings s = input.validated();
    TJigsawEdgeTable table = buildJigsawEdgeTable(s, current, ids);
    TJigsawPuzzle out;
    out.RotationCentreSet = s.NumPiecesY >= 1;  // every grid has a vertical edge

    auto take = [&](int i, int j, bool vertical, bool straight, TGeneratedShapes& list) {
        TKV_JigsawEdge& edge = *table.at(jigsawEdgeKey(i, j, vertical));
        // The knobbed edge was built and used its random draws anyway, so FlatEdge does not change
        // the inner knobs of a seed. Only its end points are used here.
        if (straight)
            list.push_back(newLineShape(current, ids(), edge.startPoint(), edge.endPoint()));
        else
            addJigsawEdgeShapes(edge, list, ids);
    };
    for (int j = 0; j <= s.NumPiecesY; ++j) {
        TGeneratedShapes list;
        // With a single row of pieces, j = 0 and j = 1 are both outer, so all horizontal edges can
        // be straight.
        const bool outer = j == 0 || j == s.NumPiecesY;
        for (int i = 0; i < s.NumPiecesX; ++i) take(i, j, false, s.FlatEdge && outer, list);
        addJigsawRow(list, s.FlattenPath, current, ids, out.Shapes);
    }
    // Columns follow once all rows are done, each with its own list, so a group or joined path
    // never mixes horizontal and vertical edges.
    for (int i = 0; i <= s.NumPiecesX; ++i) {
        TGeneratedShapes list;
        const bool outer = i == 0 || i == s.NumPiecesX;
        for (int j = 0; j < s.NumPiecesY; ++j) take(i, j, true, s.FlatEdge && outer, list);
        addJigsawRow(list, s.FlattenPath, current, ids, out.Shapes);
    }
    return out;
}
