// SVG elements of shapes: the root element with its millimetre viewport, one
// element per shape, the path text of a chained run of lines, Bezier curves
// and arcs, and the stroke attributes (colour text, width, dash array). The
// shape export (uShapeExport) chooses the shapes and chains them; this unit
// only writes. One SVG user unit is one millimetre and Y points down, as in
// the drawing, so coordinates go out unchanged.
#pragma once

#include "model/UKorvel.h"
#include "platform/TAlphaColor.h"
#include "platform/TPointF.h"

#include <pugixml.hpp>

#include <optional>
#include <string>

// The line of the "desc" element: the program and its version.
std::string svgDescriptionText();

// Fixed decimals, "." whatever the locale, never "-0.000".
std::string svgFixed(double value, int decimals = 3);

// A colour keyword of SVG (the CSS names) with an upper-case first letter when
// the opaque value has one ("Black", "Aliceblue"; the alphabetically first of
// names sharing a value); otherwise "#RRGGBB" for opaque colours and
// "#AARRGGBB" for the others.
std::string colorToSvgText(TAlphaColor colour);

// "#" and six upper-case hexadecimal digits; alpha dropped.
std::string colorToSvgHex(TAlphaColor colour);

// The root "svg" element, appended to doc: default namespace and "svg"
// prefix, then "width" and "height" in mm, "version" 1.1, "viewBox" of the
// bounds and "preserveAspectRatio" none, followed by a "desc" child. A side
// of the bounds without length is widened to 1 mm about its middle, because
// a viewBox of zero width or height makes viewers draw nothing.
pugi::xml_node writeSvgRoot(pugi::xml_document& doc, const TRectF& bounds);

// "stroke-dasharray" by the shape's dash style, in user units, only when the
// shape's FExportStrokeDashToSVG asks for it; solid and custom write nothing.
void setDashArrayForSVG(pugi::xml_node node, const TKV_Path& shape);

// "stroke" and "stroke-width" (a tenth of the thickness). With useKeyword the
// colour may be a keyword (single shapes), otherwise it is always "#RRGGBB"
// (chained paths). A colour that is not opaque is written opaque with a
// "stroke-opacity" after the width, since SVG 1.1 reads no alpha in "#".
void setStrokeForSVG(pugi::xml_node node, TAlphaColor colour, float thickness, bool useKeyword);

// Appends the element of one shape to svgNode ("line", "path", "circle" or
// "ellipse"; nothing for a type without one), with its stroke. strokeColour
// replaces the shape's own colour in the stroke (stitching holes take the
// colour they are drawn in). An ellipse turned by FRotation gets a "rotate"
// transform about its centre. An arc is a "path" of cubics of at most 90
// degrees each ("M" start, then " C" handle1 " " handle2 " " end per piece).
void addToSVG(pugi::xml_node svgNode, const TKV_Path& shape, bool ConvertHolesToDots, float DotSize,
              std::optional<TAlphaColor> strokeColour = std::nullopt);

// Path text of a "LINE", "BEZIER" or "ARC" for a chained path ("%.3f", every
// command followed by a blank). Skip_M leaves out the opening move, so the
// piece continues the previous one. An arc is written as cubics of at most 90
// degrees ("%.4f"), each opening with its own move unless Skip_M. Any other
// type gives only the move.
std::string ToSVG_path(const TKV_Path& shape, bool Skip_M);

// The path text of a chained piece both ways (ToSVG_path with and without
// its moves) and where it begins and ends: a chain leaves out a piece's move
// only where it begins where the last one ended. Works the arc out once.
struct TSvgChainPiece {
    std::string WithMove;   // ToSVG_path(shape, false)
    std::string RunningOn;  // ToSVG_path(shape, true)
    TPointF Start, End;
};
TSvgChainPiece svgChainPiece(const TKV_Path& shape);

// The document as the export writes it: XML declaration, two-blank indent, UTF-8.
std::string svgDocumentText(const pugi::xml_document& doc);
