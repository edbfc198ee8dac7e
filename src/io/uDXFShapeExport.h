// DXF output of shapes: each shape handed either to the release 14 writer
// (one layer per palette entry, line types from the dash style, exact
// circles, ellipses, arcs and cubic splines) or to a legacy release 12 file
// kept as a list of text lines (one layer "Layer1", LINE and CIRCLE only,
// curves flattened, three decimals, Y negated only on request). The shape
// export (uShapeExport) chooses, orders and chains the shapes; this unit only
// writes them.
#pragma once

#include "io/uDXFR14Writer.h"
#include "model/UKorvel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The legacy layer every R12 entity lies on.
inline const QString kDxfR12LayerName = QStringLiteral("Layer1");

// The frame of a legacy file: the comment, HEADER, TABLES (writeDxfR12Tables)
// and the opening of ENTITIES; and after the entities, their end and EOF.
void writeDxfR12Header(QStringList& DxfR12);
void writeDxfR12Tables(QStringList& DxfR12);
void writeDxfR12Footer(QStringList& DxfR12);

// The legacy lines as file text: UTF-8, every line ended by a line feed.
QByteArray dxfR12FileText(const QStringList& DxfR12);

// One legacy LINE: layer, then X and Y of both ends ("%.3f"; Y negated with FlipYAixis).
void addDXFLine(QStringList& DxfR12, TPointF P1, TPointF P2, const QString& LayerName, bool FlipYAixis);

// One legacy LINE per segment of the shape's true curve (trueShapeCurve)
// flattened within kExportCurveMm, in order: release 12 has no curve that
// could carry a Bezier curve or an ellipse.
void addIntervalsToDXF(const TKV_Path& shape, QStringList& DxfR12, const QString& LayerName, bool FlipYAixis);

// Writes one shape to exactly one of the two outputs (the other is null).
// Release 14: layer = FPalletIndex as text, colour by layer, line type from
// FDash; points go to the writer as they are, since it flips Y itself, and
// FlipYAixis does not apply. A dot, or a stitching hole with
// ConvertHolesToDots, is a circle of radius DotSize. Types without an
// output (none today) write nothing.
void addToDXF(const TKV_Path& shape, QStringList* DxfR12, TDXFR14Writer* DxfR14, bool ConvertHolesToDots,
              float DotSize, const QString& LayerName, bool FlipYAixis);
