// A drawing like a crafter's real pattern, for the benchmarks and load tools
// that measure the program at scale: pattern pieces on a sheet, each a closed
// outline of chained lines, arcs and Beziers, inner details (lines, curves,
// circles, dots), a label text, and linked rows of stitching holes along the
// outline, on four layers. About a third of the shapes are curves. Fixed
// seed: the same drawing every run, so figures compare across versions.
#pragma once

#include "io/UKV_Backdrop.h"
#include "settings/UKV_Pallet.h"
#include "model/UKorvel_document.h"
#include "stitching/uPrickingIronGroups.h"

#include <QString>

namespace bench_support {

// Shapes per pattern piece: 40 outline pieces, 14 details, 1 label, 45 holes.
inline constexpr int kShapesPerPiece = 100;

// Fills an empty document (its default layer 0 kept) with count shapes
// (rounded down to whole pieces, at least one piece), styled from the
// palette, holes cut with the toolbox's diamond iron of pitch 4.
void fillPatternDrawing(TShapeList& doc, const TPalletList& palette, const TPrickingIronGroupList& irons, int count);

// The same drawing written as a project file (no backdrops); false when
// the file could not be written. Needs a QGuiApplication for the label texts.
bool writePatternProject(const QString& fileName, int count, QString* errorText = nullptr);

// The same drawing written as SVG (the program's own export).
bool writePatternSvg(const QString& fileName, int count, QString* errorText = nullptr);

// A dense drawing, as a carved floral design or an imported ornament gives:
// count lines, arcs, Beziers and circles (in turn) strewn over a 400 x 300 mm
// sheet, 10 to 60 mm across, every one crossing dozens of others (about
// 133,000 crossing records and 1,850 drawing-check warnings at 5,000 shapes),
// on one layer in four styles. Fixed seed, like the pattern.
inline constexpr float kDenseSheetW = 400.0f, kDenseSheetH = 300.0f;
void fillDenseDrawing(TShapeList& doc, const TPalletList& palette, int count);
bool writeDenseProject(const QString& fileName, int count, QString* errorText = nullptr);
bool writeDenseSvg(const QString& fileName, int count, QString* errorText = nullptr);

// Drawings whose shapes all meet one another: count copies of one 60 mm line,
// or (throughOnePoint) count distinct 60 mm lines at angles spread over a
// half turn, all through one point. Small files, n * (n - 1) / 2 meeting pairs.
void fillCoincidentLines(TShapeList& doc, const TPalletList& palette, int count, bool throughOnePoint);
bool writeCoincidentLinesProject(const QString& fileName, int count, bool throughOnePoint,
                                 QString* errorText = nullptr);

} // namespace bench_support
