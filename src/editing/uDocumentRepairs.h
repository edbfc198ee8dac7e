// Repairs of the document as a whole after shapes went away or came in from
// a file: stitch links that name holes no longer there, shapes that repeat an
// earlier shape of the same layer, and the values of read records that would
// break the program (ids at the top of the integer range, counts and indices
// beyond what the program makes, texts stored without their outline).
// Deleting the selection, deleting a layer, loading a project and pasting
// from the clipboard file run them; the window takes the undo snapshot.
#pragma once

#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"
#include "stitching/uStitchLinks.h"

#include <vector>

// The result of the duplicate search: each duplicate shape once, each
// duplicate mandala group once (its id).
struct TDuplicateShapes {
    std::vector<TKV_Path*> Shapes;
    std::vector<int> MandalaIDs;
    int count() const { return static_cast<int>(Shapes.size() + MandalaIDs.size()); }
};

// Shapes identical (TKV_Path::isIdentical) to an earlier shape of the same
// layer. A later plain shape is a duplicate; a later mandala member makes its
// whole group a duplicate group. Two members of one mandala group are its own
// copies and never duplicates of each other, and a shape that is to go (or
// whose group is to go) is no original for later shapes, so of identical
// groups one always stays.
TDuplicateShapes findDuplicateShapes(const TShapeList& document);

// Counts the duplicates and, unless countOnly, deletes them (plain shapes
// first, then the groups whole), with their records. Returns the count.
int deleteDuplicateShapes(TShapeList& document, TIntersections& intersections, bool countOnly);


// ---- Records read from a file (a project, the clipboard file) -----------------------------

// Shape, group, mandala and layer ids above this are given new ones when a
// file is read: the one id counter (and the number in a new layer's name)
// must be able to grow past the largest id without leaving the integer range.
inline constexpr int kLargestReadId = 1000000000;
static_assert(kLargestReadId < kFoldedReadIdBase, "ids folded into the integer range are renumbered");

// A shape id a read record cannot keep: negative, or above kLargestReadId.
inline bool isUnusableReadId(int id) { return id < 0 || id > kLargestReadId; }

// A "TEXT" whose stored outline is empty while its text has characters to
// show (a file written by a program that stores no outline) gets the outline
// of its text in its font, size, anchor, rotation, radius and stretch, so that
// it is painted and can be picked. True when it got one. Texts of blanks only,
// and every other shape, stay as they are.
// With a budget, a read outlines at most so many texts and characters (an
// outline costs about a quarter of a millisecond per character, more per
// text): the texts past it keep their text and get no outline now, and are
// counted. Cost: the text's glyph outlines, within the budget.
struct TTextOutlineBudget {
    int Texts = 400;
    qsizetype Characters = 5000;
    int LeftOut = 0;  // texts that needed an outline past the budget
};
bool rebuildEmptyTextOutline(TKV_Path& shape, TTextOutlineBudget* budget = nullptr);

// Values of one read record that the program uses as an index or a count,
// brought into the range the program itself produces: a palette index beyond
// the line-style table becomes -1 (no entry: the reader gives the entry of the
// shape's style), and a mandala member with more sections than the mandala
// tool makes becomes a plain shape (so no edit replicates it without end).
// Returns how many values changed.
int boundReadShapeValues(TKV_Path& shape);

// What repairReadIds changed.
struct TReadIdRepairs {
    int Groups = 0;     // group ids too large, each given a new one
    int Mandalas = 0;   // mandala ids too large, each given a new one
    int Layers = 0;     // layer ids too large (or negative on a shape), each given a new one
};

// The ids of a document just read, made usable, in this order:
// - layer ids above kLargestReadId, in the layer list or on a shape, and
//   negative layer ids on shapes get new ones above the largest usable layer
//   id (layers keep their place, name and flags; their shapes follow);
// - the id counter is brought up to the largest shape, group and mandala id
//   that stays (so a new mandala never joins one that was read);
// - every shape of aRenumber, in its order (the shapes whose id was negative,
//   repeated an earlier one or was too large), gets the next id; a stitching
//   hole's links to a hole whose too-large id was replaced follow it (to the
//   first hole that had that id), and its links to a too-large id no hole had
//   become -1 (none);
// - every group id and mandala id above kLargestReadId gets the next id, the
//   same new id for every shape that shared the old one.
TReadIdRepairs repairReadIds(TShapeList& document, const std::vector<TKV_Path*>& aRenumber);

// Print areas whose scale-mark place is none of the five the program knows
// (0 ... 3 a corner, 4 none) get place 0. Returns how many changed.
int repairPrintScalePositions(TShapeList& document);
