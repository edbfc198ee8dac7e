// A drawing like a crafter's real pattern, for the benchmarks and load tools
// that measure the program at scale: pattern pieces on a sheet, each a closed
// outline of chained lines, arcs and Beziers, inner details (lines, curves,
// circles, dots), a label text, and linked rows of stitching holes along the
// outline, on four layers. About a third of the shapes are curves. Fixed
// seed: the same drawing every run, so figures compare across versions.
#pragma once

#include "io/UKV_Backdrop.h"
#include "mainwindow/UKV_Pallet.h"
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

} // namespace bench_support
