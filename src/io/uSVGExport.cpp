/*
 * Turns shapes into SVG, either as separate elements under a root node or as path text that a
 * caller can string together. For a document, writeSvgRoot comes first and gives the node that
 * addToSVG can append to, and svgDocumentText then serialises the tree. addToSVG picks the element
 * by shape type and finishes it with a dash pattern where one applies and a stroke. svgChainPiece
 * gives the same geometry as path commands, with and without the opening move, and ToSVG_path
 * picks one of the two. Both routes get an arc's cubics from arcPieces, and both fall back to the
 * stored outline when it has none. The caller owns the document; nothing is kept between calls.
 */
#include "io/uSVGExport.h"

#include "geometry/uExportChecks.h"

#include "settings/uOptions.h"
#include "platform/NumberText.h"
#include "platform/TAlphaColorText.h"

#include <cctype>
#include <cmath>

namespace {

// Joins text pieces by appending (GCC 12 warns falsely about "literal" + string temporaries).
template <typename... Parts>
std::string cat(const Parts&... parts) {
    // The comma fold appends strictly left to right, so the text comes out in argument order.
    std::string s;
    (s.append(std::string_view(parts)), ...);
    return s;
}

const char* const kSvgNamespace = "http://www.w3.org/2000/svg";

// pugixml copies the characters, so passing a temporary string is fine. Attributes are appended
// and not looked up, so setting one name twice on a node would write it twice.
void setAttr(pugi::xml_node node, const char* name, const std::string& value) {
    node.append_attribute(name).set_value(value.c_str());
}

std::string pointText(TPointF p, int decimals = 3) {
    return cat(svgFixed(p.X, decimals), ",", svgFixed(p.Y, decimals));
}

// "M" start " C" handle1 " " handle2 " " end, the form of a single curve's element.
pugi::xml_node appendBezierElement(pugi::xml_node parent, TPointF st, TPointF cp1, TPointF cp2, TPointF ep) {
    pugi::xml_node e = parent.append_child("path");
    setAttr(e, "d", cat("M", pointText(st), " C", pointText(cp1), " ", pointText(cp2), " ", pointText(ep)));
    setAttr(e, "fill", "none");
    return e;
}

pugi::xml_node appendOutlineElement(pugi::xml_node parent, const TKV_Path& shape) {
    pugi::xml_node e = parent.append_child("path");
    setAttr(e, "d", shape.FData.toSvgText());
    setAttr(e, "fill", "none");
    return e;
}

struct TCubicPiece {
    TPointF Start, Cp1, Cp2, End;
};

// Walks the points with a running pen position, because a curve is stored as three CurveTo points
// (two handles, then the end) and its start is wherever the previous command ended. For M a, C b c
// d, C e f g the result is {a,b,c,d} and {d,e,f,g}.
std::vector<TCubicPiece> cubicPiecesOf(const TPathData& path) {
    std::vector<TCubicPiece> pieces;
    const auto& pts = path.points();
    TPointF current;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // The bound keeps the two look-ahead reads inside the list; a curve cut short at the end
        // yields no piece.
        if (pts[i].Kind == TPathPointKind::CurveTo && i + 2 < pts.size()) {
            pieces.push_back({current, pts[i].Point, pts[i + 1].Point, pts[i + 2].Point});
            current = pts[i + 2].Point;
            i += 2;
        } else {
            // Other points only move the pen, so straight segments are not returned as pieces.
            current = pts[i].Point;
        }
    }
    return pieces;
}

// An arc as cubics of at most 90 degrees each (see arcCubicPath): one cubic
// over a half turn strays from the circle by up to 2 % of the radius, and the
// stored outline is only flattened. None when the arc is written as its outline.
std::optional<std::vector<TCubicPiece>> arcPieces(const TKV_Path& arc) {
    const std::optional<TPathData> path = arcCubicPath(arc);
    if (!path) return std::nullopt;
    return cubicPiecesOf(*path);
}

// The single element of an arc: one " C" per piece after the first "M".
pugi::xml_node appendArcElement(pugi::xml_node parent, const TKV_Path& arc) {
    const std::optional<std::vector<TCubicPiece>> pieces = arcPieces(arc);
    if (!pieces) return appendOutlineElement(parent, arc);
    std::string d;
    for (std::size_t i = 0; i < pieces->size(); ++i) {
        const TCubicPiece& piece = (*pieces)[i];
        // Only the first piece writes its start; the later ones begin at the previous end, which
        // keeps the arc one unbroken subpath.
        if (i == 0) d = cat("M", pointText(piece.Start));
        d += cat(" C", pointText(piece.Cp1), " ", pointText(piece.Cp2), " ", pointText(piece.End));
    }
    pugi::xml_node e = parent.append_child("path");
    setAttr(e, "d", d);
    setAttr(e, "fill", "none");
    return e;
}

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

} // namespace

std::string svgDescriptionText() { return cat("Created with Korvel ", kAppVersion); }

std::string svgFixed(double value, int decimals) { return numtext::formatFixed(value, decimals); }

// Drops the two leading alpha digits, so FF336699 becomes #336699. Transparency has to be written
// separately, as setStrokeForSVG does.
std::string colorToSvgHex(TAlphaColor colour) { return cat("#", alphaColorToHex(colour).substr(2)); }

// Looks for an exact match, alpha included, and the first entry in the table wins when two names
// share a colour. A colour without a name falls through to hex.
std::string colorToSvgText(TAlphaColor colour) {
    for (const TAlphaColorName& entry : alphaColorNames()) {
        if (entry.color != colour) continue;
        std::string name(entry.name);
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        return name;
    }
    std::string hex = alphaColorToHex(colour);
    // Removes only the leading pair: FFFF0000 becomes #FF0000, keeping the red digits.
    if (hex.starts_with("FF")) hex.erase(0, 2);
    return cat("#", hex);
}

pugi::xml_node writeSvgRoot(pugi::xml_document& doc, const TRectF& bounds) {
    // The XML declaration must be the first thing in the document, so it is added only while the
    // document is still empty.
    if (!doc.first_child()) {
        pugi::xml_node decl = doc.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "UTF-8";
    }
    double left = bounds.Left, top = bounds.Top;
    double width = double(bounds.Right) - bounds.Left, height = double(bounds.Bottom) - bounds.Top;
    // A viewBox of zero width or height disables rendering, so an empty or reversed extent is
    // replaced by one unit around its middle. A vertical line at x = 10 gets left 9.5 and width 1.
    if (!(width > 0.0)) {
        left = (double(bounds.Left) + bounds.Right) / 2.0 - 0.5;
        width = 1.0;
    }
    if (!(height > 0.0)) {
        top = (double(bounds.Top) + bounds.Bottom) / 2.0 - 0.5;
        height = 1.0;
    }
    pugi::xml_node root = doc.append_child("svg");
    setAttr(root, "xmlns", kSvgNamespace);
    setAttr(root, "xmlns:svg", kSvgNamespace);
    // Width and height in mm repeat the viewBox size, which makes one user unit one millimetre;
    // shape coordinates can then be written unscaled.
    setAttr(root, "width", cat(svgFixed(width), "mm"));
    setAttr(root, "height", cat(svgFixed(height), "mm"));
    setAttr(root, "version", "1.1");
    setAttr(root, "viewBox", cat(svgFixed(left), " ", svgFixed(top), " ", svgFixed(width), " ", svgFixed(height)));
    setAttr(root, "preserveAspectRatio", "none");
    root.append_child("desc").text().set(svgDescriptionText().c_str());
    return root;
}

// Lengths alternate dash and gap in user units. The single "1" is an odd list, which SVG repeats,
// giving dash 1 and gap 1. Solid and Custom leave the attribute out.
void setDashArrayForSVG(pugi::xml_node node, const TKV_Path& shape) {
    if (!shape.FExportStrokeDashToSVG) return;
    const char* pattern = nullptr;
    switch (shape.FDash) {
    case TStrokeDash::Dash: pattern = "3 1"; break;
    case TStrokeDash::Dot: pattern = "1"; break;
    case TStrokeDash::DashDot: pattern = "3 1 1 1"; break;
    case TStrokeDash::DashDotDot: pattern = "3 1 1 1 1 1"; break;
    case TStrokeDash::Solid:
    case TStrokeDash::Custom: break;
    }
    if (pattern) setAttr(node, "stroke-dasharray", pattern);
}

void setStrokeForSVG(pugi::xml_node node, TAlphaColor colour, float thickness, bool useKeyword) {
    const unsigned alpha = (colour >> 24) & 0xFFu;
    // Alpha is forced to FF before the colour is turned into text, so opaque names can match and
    // the hex form has six digits. The real alpha goes into stroke-opacity: 0x80 gives 128 / 255,
    // about 0.502.
    const TAlphaColor opaque = colour | 0xFF000000u;
    setAttr(node, "stroke", useKeyword ? colorToSvgText(opaque) : colorToSvgHex(opaque));
    // Thickness is scaled by a tenth, so 2 is written as a width of 0.2.
    setAttr(node, "stroke-width", svgFixed(double(thickness) * 0.1));
    if (alpha != 0xFFu) setAttr(node, "stroke-opacity", svgFixed(alpha / 255.0));
}

void addToSVG(pugi::xml_node svgNode, const TKV_Path& shape, bool ConvertHolesToDots, float DotSize,
              std::optional<TAlphaColor> strokeColour) {
    const QString& type = shape.FShapeType;
    pugi::xml_node e;
    if (type == ShapeTypes::Line) {
        e = svgNode.append_child("line");
        setAttr(e, "x1", svgFixed(shape.FStartPt.X));
        setAttr(e, "y1", svgFixed(shape.FStartPt.Y));
        setAttr(e, "x2", svgFixed(shape.FEndPt.X));
        setAttr(e, "y2", svgFixed(shape.FEndPt.Y));
        setDashArrayForSVG(e, shape);
    } else if (type == ShapeTypes::Bezier) {
        e = appendBezierElement(svgNode, shape.FStartPt, shape.FBezierCp1, shape.FBezierCp2, shape.FEndPt);
        setDashArrayForSVG(e, shape);
    } else if (type == ShapeTypes::Ellipse && !(shape.FWidth != shape.FHeight && !ellipseTurnAsDrawn(shape))) {
        // Reached by circles and by ellipses whose turn could be determined. A circle needs no
        // turn, so it never depends on ellipseTurnAsDrawn.
        const bool circle = shape.FWidth == shape.FHeight;
        e = svgNode.append_child(circle ? "circle" : "ellipse");
        setAttr(e, "cx", svgFixed(shape.FCenter.X));
        setAttr(e, "cy", svgFixed(shape.FCenter.Y));
        if (circle) {
            setAttr(e, "r", svgFixed(shape.FWidth / 2.0));
        } else {
            setAttr(e, "rx", svgFixed(shape.FWidth / 2.0));
            setAttr(e, "ry", svgFixed(shape.FHeight / 2.0));
        }
        setAttr(e, "fill", "none");
        setDashArrayForSVG(e, shape);
        // The axes turn as the outline was drawn; without this a turned
        // ellipse would come out lying flat.
        const double turn = circle ? 0.0 : ellipseTurnAsDrawn(shape).value_or(0.0);
        if (!circle && turn != 0.0)
            setAttr(e, "transform",
                    cat("rotate(", svgFixed(turn), " ", svgFixed(shape.FCenter.X), " ", svgFixed(shape.FCenter.Y), ")"));
    } else if (type == ShapeTypes::Arc) {
        e = appendArcElement(svgNode, shape);
        setDashArrayForSVG(e, shape);
    } else if ((type == ShapeTypes::StitchHole && !ConvertHolesToDots) || type == ShapeTypes::Other ||
               type == ShapeTypes::Text || type == ShapeTypes::Ellipse) {
        // An ellipse lands here only when no turn of its axes lies on its drawn outline.
        e = appendOutlineElement(svgNode, shape);
        setDashArrayForSVG(e, shape);
    } else if (type == ShapeTypes::Dot || type == ShapeTypes::StitchHole) {
        e = svgNode.append_child("circle");
        setAttr(e, "cx", svgFixed(shape.FCenter.X));
        setAttr(e, "cy", svgFixed(shape.FCenter.Y));
        // DotSize is used as the radius, not the diameter, and replaces the shape's own size, also
        // for stitch holes converted to dots.
        setAttr(e, "r", svgFixed(DotSize, 2));
        setAttr(e, "fill", "none");
    } else {
        // An unhandled type adds no element, so there is nothing to stroke.
        return;
    }
    setStrokeForSVG(e, strokeColour.value_or(shape.FColor), shape.FThickness, true);
}

// RunningOn assumes the pen already stands at Start; WithMove can stand alone. Start and End let
// the caller compare the two before choosing.
TSvgChainPiece svgChainPiece(const TKV_Path& shape) {
    TSvgChainPiece piece;
    piece.Start = shape.FStartPt;
    piece.End = shape.FEndPt;
    const QString& type = shape.FShapeType;
    const std::string move = cat("M", pointText(shape.FStartPt), " ");
    if (type == ShapeTypes::Line) {
        piece.RunningOn = cat("L", pointText(shape.FEndPt), " ");
    } else if (type == ShapeTypes::Bezier) {
        piece.RunningOn =
            cat("C", pointText(shape.FBezierCp1), " ", pointText(shape.FBezierCp2), " ", pointText(shape.FEndPt), " ");
    } else if (type == ShapeTypes::Arc) {
        const std::optional<std::vector<TCubicPiece>> pieces = arcPieces(shape);
        if (!pieces) {
            // The drawn outline, continuing the chain from the arc's start.
            bool first = true;
            for (const TPathPoint& p : shape.FData.points()) {
                // Close points are skipped, since closing here would end the subpath that the next
                // piece may continue.
                if (p.Kind == TPathPointKind::Close) continue;
                if (first) {
                    piece.WithMove = cat("M", pointText(p.Point, 4), " ");
                    // Start and End follow the outline's own points, so they agree with the text
                    // written and not with the shape's stored end points.
                    piece.Start = p.Point;
                    first = false;
                } else {
                    const std::string line = cat("L", pointText(p.Point, 4), " ");
                    piece.WithMove += line;
                    piece.RunningOn += line;
                }
                piece.End = p.Point;
            }
            return piece;
        }
        // Every cubic opens with its own move unless the piece runs on.
        for (const TCubicPiece& c : *pieces) {
            const std::string curve =
                cat("C", pointText(c.Cp1, 4), " ", pointText(c.Cp2, 4), " ", pointText(c.End, 4), " ");
            // For two cubics WithMove reads M C M C, while RunningOn reads C C.
            piece.WithMove += cat("M", pointText(c.Start, 4), " ", curve);
            piece.RunningOn += curve;
        }
        if (!pieces->empty()) {
            piece.Start = pieces->front().Start;
            piece.End = pieces->back().End;
        }
        return piece;
    }
    // Lines and Béziers end here. For other types RunningOn is still empty, so WithMove holds just
    // the move to the start point.
    piece.WithMove = move + piece.RunningOn;
    return piece;
}

std::string ToSVG_path(const TKV_Path& shape, bool Skip_M) {
    TSvgChainPiece piece = svgChainPiece(shape);
    return Skip_M ? std::move(piece.RunningOn) : std::move(piece.WithMove);
}

std::string svgDocumentText(const pugi::xml_document& doc) {
    StringWriter writer;
    doc.save(writer, "  ", pugi::format_indent, pugi::encoding_utf8);
    return writer.out;
}
