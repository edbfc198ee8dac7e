// The jigsaw generator: the cutting lines of a rectangular puzzle of square
// pieces whose inner edges carry a circular knob of random shape,
// reproducible from a seed. One edge (TKV_JigsawEdge) is two cubic Bezier
// halves and an arc; the puzzle is the table of edges keyed by grid position,
// turned into the shapes the "Jigsaw Puzzle" command adds row by row and
// column by column.
#pragma once

#include "generators/uGeneratorShapes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// The puzzle's random numbers: a 32-bit state s, each draw s := s * 134775813 + 1
// (mod 2^32). The same seed gives the same puzzle again.
class TJigsawRandom {
public:
    explicit TJigsawRandom(std::int32_t seed = 0) { setSeed(seed); }
    void setSeed(std::int32_t seed) { FState = static_cast<std::uint32_t>(seed); }
    std::uint32_t state() const { return FState; }
    // s / 2^32 of the next state: in [0, 1).
    double nextFraction();
    // A whole number below n (n > 0): (s * n) shifted right by 32 bits.
    std::int32_t nextBelow(std::int32_t n);

private:
    void step() { FState = FState * 134775813u + 1u; }
    std::uint32_t FState = 0;
};

// "Randomize Seed": a generator seeded from the clock draws a below
// 2147483647 and b below 2; the seed is a when b is 1, -a when b is 0.
std::int32_t randomizeJigsawSeed(std::uint32_t clockSeed);

// The dialog's values.
struct TJigsawSettings {
    int NumPiecesX = 2;              // 1 .. 50
    int NumPiecesY = 2;              // 1 .. 50
    float PieceLen = 30.0f;          // mm, 5 .. 1000
    std::int32_t RandomSeed = 65535;
    bool FlatEdge = true;            // "Make the edges straight."
    bool FlattenPath = false;        // "Draw pieces as vector paths instead of Bezier curves."

    static TJigsawSettings Default() { return {}; }
    // Counts and length within the dialog's bounds (a length that is not a number takes the default).
    TJigsawSettings validated() const;
};

// The seed box's value as a seed: rounded (halves to even) and held within
// the 32-bit range; a value that is not a number gives 0.
std::int32_t jigsawSeedFromBox(double value);

// One puzzle edge from its start to its end: FBezier1 from the start to the
// knob's first neck point, FLoop round the knob, FBezier2 from the second
// neck point to the end. It owns the three shapes.
class TKV_JigsawEdge {
public:
    // The three shapes in the style, with the ids id, id + 1 and id + 2.
    TKV_JigsawEdge(int APalletIdx, TAlphaColor AColor, TStrokeDash ADash, int ID, float AThickness);

    std::unique_ptr<TKV_Path> FBezier1;
    std::unique_ptr<TKV_Path> FBezier2;
    std::unique_ptr<TKV_Path> FLoop;

    TPointF startPoint() const { return FBezier1->FStartPt; }
    TPointF endPoint() const { return FBezier2->FEndPt; }
    // Moves the three parts by v.
    void moveBy(TPointF v);
};

// One knob half for a knob centred at P with radius r on an edge of length L:
// angle = 35 .. 45 degrees; the neck point A = P + (0, r) turned about P by
// the angle; shape becomes the "BEZIER" from (0, 0) with handles
// (L (0.2 + 0.2 R), L (0.05 + 0.1 R)) and A + u r (1.05 + 0.1 R) (u the
// direction P->A turned by -90 degrees) to A. Draws four fractions.
void makeKnobHalf(TPointF P, float& angle, TKV_Path& shape, float L, float r, TJigsawRandom& random);
// Every point (x, y) of a "BEZIER" becomes (L - x, y); with reverse the curve
// also runs the other way.
void flipBezierInX(TKV_Path& shape, bool reverse, float L);
// Every y of a "BEZIER" becomes -y; the direction stays.
void flipBezierInY(TKV_Path& shape);
// Every y of an "ARC" becomes -y; the sweep changes sign.
void flipArcInY(TKV_Path& shape);

// One edge from (0, 0) to (L, 0), or with vertical to (0, L): the knob of
// radius knobRadius L centred knobOffset L off the edge line, on a random side.
// The three shapes take three ids from ids.
std::unique_ptr<TKV_JigsawEdge> makeJigsawEdge(bool vertical, float L, float knobRadius, float knobOffset,
                                               const TGeneratorStyle& style, const TShapeIdSource& ids,
                                               TJigsawRandom& random);

// "x<column>y<row>_h" for the horizontal edge that starts at grid point
// (column, row), "..._v" for the vertical one.
std::string jigsawEdgeKey(int column, int row, bool vertical);

using TJigsawEdgeTable = std::map<std::string, std::unique_ptr<TKV_JigsawEdge>>;

// Every edge of the grid, moved to its place, built row by row (j = 0 .. ny)
// and in each row column by column (i = 0 .. nx): the horizontal edge when
// i < nx, then the vertical one when j < ny. That order fixes which random
// numbers each edge gets. The generator is seeded from the settings and one
// whole number below 2 is drawn and dropped first.
TJigsawEdgeTable buildJigsawEdgeTable(const TJigsawSettings& settings, const TGeneratorStyle& style,
                                      const TShapeIdSource& ids);

// What the command adds.
struct TJigsawPuzzle {
    // In the order the command adds them: the rows (top to bottom), then the columns (left to right).
    TGeneratedShapes Shapes;
    // A vertical edge was built, which turns about (0, 0): the window sets its
    // rotation centre to (0, 0) and marks it specified, as the rotation leaves it.
    bool RotationCentreSet = false;
};

// The whole puzzle. Each row and each column becomes one list: straight
// "LINE"s on the outer rows and columns with FlatEdge, else the three parts
// of each edge with fresh ids and an edge group id; then either every shape
// of the list gets one new group id, or with FlattenPath the list becomes one
// "OTHER" shape (palette index 36, the current colour, dash and thickness, a
// new id) whose outline is the lists' outlines one after another.
TJigsawPuzzle buildJigsawPuzzle(const TJigsawSettings& settings, const TGeneratorStyle& current,
                                const TShapeIdSource& ids);
