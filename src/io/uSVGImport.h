// SVG import: reads an SVG file and makes shapes of its "path", "line",
// "rect", "polygon", "polyline", "circle", "ellipse" and "text" elements,
// following "g" groups, "use" references (to elements and "symbol"s) and
// "transform" lists as SVG 1.1 defines them, and bringing the drawing in at
// its true size: lengths in px (96 per inch), mm, cm, in, pt and pc, and the
// root's viewBox mapped onto its width and height. Paths come in as one free path ("OTHER") each, or split into
// "LINE" and "BEZIER" shapes. The imported drawing is then scaled to the
// width the user asks for, cleared of duplicates and added to the document
// selected, with its intersections.
//
// The main window's import command chooses the file, asks whether to split
// paths, and calls importSVG with its question and warning dialogs as
// callbacks; the steps are public for tests and for other callers.
#pragma once

#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"
#include "geometry/uIntersectionUpkeep.h"
#include "platform/TPathData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <array>
#include <vector>

using TShapeOwnerList = std::vector<std::unique_ptr<TKV_Path>>;

// The drawing style new shapes take: the main window's current palette
// entry, colour, thickness and dash, and the font chosen in its font list.
struct TSVGImportStyle {
    int PalletIndex = -1;
    TAlphaColor Color = 0xFF000000u;
    float Thickness = 2.0f;
    TStrokeDash Dash = TStrokeDash::Solid;
    QString FontFamily;
};

// One outline read from the file, in millimetres, with the group id of the
// element it came from.
struct TSVGImportedPath {
    TPathData Path;
    int GroupID = 0;
};

// The state of one walk over the elements.
struct TSVGImportWalk {
    TSVGImportWalk(const TSVGImportStyle& style, TShapeList& ids, double widthFactor)
        : Style(style), Ids(ids), WidthFactor(widthFactor), HeightFactor(widthFactor) {}
    const TSVGImportStyle& Style;
    TShapeList& Ids;           // hands out shape and group ids
    double WidthFactor = 1.0;  // millimetres per user unit of the root, along x
    double HeightFactor = 1.0; // and along y (they differ only with preserveAspectRatio="none")
    // Elements with an "id", for "use"; none: references are not followed.
    const std::unordered_map<std::string, pugi::xml_node>* ElementsById = nullptr;
    std::vector<pugi::xml_node> UseChain;  // the elements "use" is drawing now, so none draws itself
    std::vector<TSVGImportedPath> Paths;  // outlines, in document order
    TShapeOwnerList Shapes;               // circles, ellipses and texts, made at once
    QStringList Warnings;                 // transform texts that could not be read
    int UnreadPaths = 0;                  // "path" elements whose "d" was not path data
    bool CountSegments = false;           // each outline segment becomes a shape (split paths)
    std::size_t Pieces = 0;               // shapes the walk will make so far
    std::size_t Points = 0;               // outline points made so far (flattened curves count)
    int FarOffElements = 0;               // left out: beyond kMaxSvgImportCoordinate
    std::size_t TextCharacters = 0;       // characters of the texts outlined so far
    std::size_t Visits = 0;               // elements read so far, each use of one counting again
    bool Hidden = false;                  // visibility:hidden holds here (children may turn it off)
    double ViewportWidth = 100.0;         // the nearest viewport in the user units of the
    double ViewportHeight = 100.0;        // stack's top, for sizes given in percent
    int ClippedElements = 0;              // elements drawn whole though a clip path cuts them
    // The nested "svg" viewports that cut what is drawn inside them, each as
    // its four corners in millimetres, in order.
    std::vector<std::array<TPointF, 4>> ViewportClips;
};

struct TSVGImportResult {
    bool Ok = false;
    QString Error;          // why nothing could be read (XML error, bad viewBox, file error)
    bool TooManyShapes = false;  // refused: more than kMaxSvgImportShapes shapes (Error says so too)
    int FarOffElements = 0; // elements left out for lying beyond kMaxSvgImportCoordinate
    QStringList Warnings;   // one per transform that was not understood
    int UnreadPaths = 0;
    int ClippedElements = 0;    // elements with a clip path or mask, drawn whole
    double WidthFactor = 1.0;   // millimetres per user unit along x
    double HeightFactor = 1.0;  // and along y
    TShapeOwnerList Shapes; // the shapes made at once, then those made from the outlines
};

// Elements nested deeper than this are passed over, so a hostile file cannot
// exhaust the stack.
inline constexpr int kMaxSvgNesting = 256;

// What one import may make, so that no file and no size answer keeps the
// window busy for long: elements with a coordinate (after transforms, in mm)
// beyond kMaxSvgImportCoordinate, or that is not finite, are left out; a file
// that would make more than kMaxSvgImportShapes shapes (each segment counts
// when paths are split) or more than kMaxSvgImportPoints outline points is
// refused whole; the size answer may not make the drawing wider or higher
// than kMaxSvgImportSizeMm, nor its curves finer than that many points; a
// split import whose shapes overlap so much that their crossings would cost
// more than kMaxSvgImportPairWork steps to work out, or that would add more
// than kMaxSvgImportCrossings intersection records, is refused.
inline constexpr double kMaxSvgImportCoordinate = 1.0e6;
inline constexpr std::size_t kMaxSvgImportShapes = 2000;
inline constexpr std::size_t kMaxSvgImportPoints = 1000000;
inline constexpr double kMaxSvgImportPairWork = 1.0e8;
inline constexpr double kMaxSvgImportSizeMm = 10000.0;
inline constexpr int kMaxSvgImportCrossings = 20000;
// Texts are outlined glyph by glyph, the dearest work of an import: a file
// whose texts hold more characters than this in all is refused as one with
// too many outline points, before any of them is outlined.
inline constexpr std::size_t kMaxSvgImportTextCharacters = 5000;
// The elements a file may have read, each "use" of one counting again: a
// 5 MB file holds a few hundred thousand; uses of uses can ask for more than
// there are atoms, without making a single shape past the nesting limit.
inline constexpr std::size_t kMaxSvgImportVisits = 500000;

// ---- Numbers, lengths and transforms ------------------------------------------

// The first number in the text (optional sign, digits with at most one point,
// ".5" allowed, optional exponent), read with "."; 0 when there is none:
// "210mm" gives 210, "100%" 100.
double parseSvgNumbers(std::string_view text);

// A length of SVG 1.1 in user units (CSS pixels, 96 per inch): a number
// with one of the units px (or none), mm, cm, in, pt (1/72 in), pc (1/6 in)
// or q (1/4 mm), blanks around allowed. None for "%", "em", "ex", unknown
// units and texts that are no length.
std::optional<double> svgLengthInPx(std::string_view text);

// The root's width in millimetres: svgLengthInPx at 96 px per inch. None
// for what says nothing about size ("%", "em", unknown units).
std::optional<double> svgWidthInMm(std::string_view text);

// Millimetres per user unit of the root along x and y. With a viewBox, its
// width and height are mapped onto the root's "width" and "height" (either
// alone sizes both ways); unless preserveAspectRatio is "none" the smaller
// factor holds both ways ("slice": the larger). Without a viewBox, or
// without a size to map it onto, a user unit is a CSS pixel (25.4 / 96 mm).
// A viewBox with fewer than three values, or a third value that is not a
// number, is refused (none, with the reason in error).
struct TSvgUserUnits {
    double X = 25.4 / 96.0;
    double Y = 25.4 / 96.0;
};
std::optional<TSvgUserUnits> svgUserUnits(const char* widthText, const char* heightText, const char* viewBoxText,
                                          const char* preserveAspectRatio, QString* error = nullptr);
// The x factor of svgUserUnits from the width and viewBox alone.
std::optional<double> svgWidthFactor(const char* widthText, const char* viewBoxText, QString* error = nullptr);

// Reads a transform list as SVG 1.1 writes it: matrix(a b c d e f),
// translate(x [y]), scale(x [y]), rotate(a [cx cy]), skewX(a), skewY(a)
// (degrees; the skews also with a lower-case letter), arguments and
// functions separated by blanks and/or a comma, the list acting from its last
// function to its first. Anything else (an unknown function, a wrong count
// of arguments, stray text) gives false and the identity.
bool parseSvgTransform(std::string_view text, double& a, double& b, double& c, double& d, double& e, double& f);

// The text of the warning for a transform that was not understood.
QString invalidTransformWarning(std::string_view text);

// The matrix of a transform text: (x, y) -> (a x + c y + e, b x + d y + f).
// A text parseSvgTransform refuses gives the identity and, when warnings is
// given, appends its warning there.
TPathMatrix parseTransformMatrix(std::string_view text, QStringList* warnings = nullptr);

// The stack applied to the path: the last pushed matrix (the element's own)
// first, then its ancestors' outward.
void applyTransformStack(const std::vector<TPathMatrix>& stack, TPathData& path);

// ---- The walk ------------------------------------------------------------------

// The matrix that maps a viewBox (vx, vy, vw, vh) onto a viewport at (x, y)
// of size w by h as preserveAspectRatio says: "none" stretches each way;
// otherwise one scale, the smaller ("meet", the default) or the larger
// ("slice"), and the box aligned by xMin/xMid/xMax and YMin/YMid/YMax
// (xMidYMid by default). None when a size is not above 0.
std::optional<TPathMatrix> viewBoxToViewport(double vx, double vy, double vw, double vh, double x, double y,
                                             double w, double h, std::string_view preserveAspectRatio);

// Whether the element draws nothing of itself nor of its children: display
// none, as an attribute or in its style (hidden layers are such groups).
bool isDisplayNone(pugi::xml_node node);
// The element's own visibility: true hidden (or collapse), false visible,
// none inherited.
std::optional<bool> ownVisibilityHidden(pugi::xml_node node);

// Reads one node and, recursively, its children. Shapes and outlines made
// here carry groupId; every node takes a new id for its children, whether it
// has any or not. Content of "defs", "symbol", "clipPath", "mask", "marker",
// "pattern" and "metadata" is never drawn by itself and is not read; nor is
// an element with display none and its content; an element whose visibility
// is hidden draws nothing itself, though a child may be visible again. A
// nested "svg" maps its viewBox onto its own x, y, width and height. A "use"
// draws the element it names (a symbol's content, its viewBox mapped onto
// the use's width and height as the symbol's preserveAspectRatio says)
// moved by the use's x and y, unless that element is being drawn already (a
// reference to itself draws nothing more). A nested "svg" cuts what it holds
// to its viewport (unless its overflow is visible or auto): outlines are
// split exactly where they leave it and what lies outside goes; a circle or
// ellipse cut so becomes an outline; texts are not cut. Clip paths and masks
// are not applied: their elements are counted in ClippedElements.
void importSvgElements(TSVGImportWalk& walk, pugi::xml_node node, int groupId, std::vector<TPathMatrix>& stack,
                       int depth = 0);
// The content of one "use" element, as importSvgElements describes.
void drawUse(TSVGImportWalk& walk, pugi::xml_node use, int groupId, std::vector<TPathMatrix>& stack, int depth);

// Steps up to the shapes: parse, width factor, walk, shapes from outlines.
// Ids come from ids.getNextID(). Nothing is added to any document.
TSVGImportResult readSVGShapes(const QByteArray& svgText, bool Explode, const TSVGImportStyle& style,
                               TShapeList& ids);
TSVGImportResult readSVGFile(const QString& FileName, bool Explode, const TSVGImportStyle& style, TShapeList& ids);

// ---- Size, duplicates, document -----------------------------------------------------

// The box of what the shapes draw: curves by their true extremes, not their
// handles, lines by their ends; a lone move draws nothing.
TRectF importDrawnBox(const TShapeOwnerList& shapes);
// The extent the size question is about: the width of importDrawnBox;
// when that is 0 (a vertical line), the height; 0 for a single point.
double importSizeMeasure(const TShapeOwnerList& shapes);
// The proposal of the size question: up to 15 significant digits, ".".
QString proposedImportSizeText(double measure);
// The answer's first number when it is above 0; none means ask again.
std::optional<double> readImportSizeAnswer(const QString& answer);
// Whether scaling the shapes to the requested size keeps the drawing within
// kMaxSvgImportSizeMm each way and its outlines within kMaxSvgImportPoints.
bool isImportSizeAllowed(const TShapeOwnerList& shapes, double requested);

// A bound on the steps the crossing finder takes for the shapes against each
// other and the document: per pair of overlapping boxes, the product of
// their outline sizes (a curve counts its flattened points, a line 1).
double importCrossingWork(const TShapeList& document, const TShapeOwnerList& shapes);

// Scales every shape by requested / importSizeMeasure about the centre of
// their box (the shape's own centre for a single "OTHER" shape); with a
// measure of 0 nothing changes size.
void scaleImportedShapes(TShapeOwnerList& shapes, double requested);

// Removes and frees every shape identical to an earlier one (isIdentical);
// returns how many went.
int removeDuplicateImportedShapes(TShapeOwnerList& list);

// Each shape: stale intersection records dropped, selected, with Explode its
// intersections with the document computed, then added on activeLayer. The
// list is emptied. Returns the number added.
int addImportedShapesToDocument(TShapeList& document, TIntersections& intersections, TShapeOwnerList& shapes,
                                int activeLayer, bool Explode, const TIntersectionUpkeepState& state = {});

// ---- The whole import ----------------------------------------------------------------

// What an import refused, for the window to say in the user's language.
enum class TSVGImportRefusal {
    SizeTooLarge,     // value: the size answered (mm); the question is asked again
    FarOffElements,   // value: how many elements were left out; the import goes on
    TooManyShapes,    // the file is not imported
    TooManyCrossings, // the split import is taken back
    ClipPathsIgnored  // value: elements a clip path or mask cuts, imported whole; the import goes on
};

struct TSVGImportCallbacks {
    // Shows a warning (a transform that was not understood); may be empty.
    std::function<void(const QString& text)> Warn;
    // Says what was refused; may be empty.
    std::function<void(TSVGImportRefusal what, double value)> Refused;
    // The size question with its proposal; none when cancelled. Asked again
    // until the answer holds a number above 0.
    std::function<std::optional<QString>(const QString& proposal)> AskSize;
};

// Refused: a bound was reached and the Refused callback has said which.
enum class TSVGImportStatus { Imported, Failed, Cancelled, NothingToImport, Refused };

struct TSVGImportOutcome {
    TSVGImportStatus Status = TSVGImportStatus::Failed;
    QString Error;   // with Failed: what to show
    int Added = 0;   // shapes added to the document
};

// The import from the file to the document: read, warn, ask the size, scale,
// drop duplicates, add. The document changes only when shapes are added;
// the caller deselects before, and fits the view, repaints and takes the
// undo snapshot after an Imported outcome.
TSVGImportOutcome importSVG(const QString& FileName, bool Explode, const TSVGImportStyle& style, TShapeList& document,
                            TIntersections& intersections, int activeLayer, const TSVGImportCallbacks& callbacks);
