// The model of the STL export dialog without the dialog: the extruded
// pattern and the positioning jig rebuilt from the selected shapes and the
// option values, and the saving of a model as one STL file or, for a
// multi-colour print, as the base file plus a "_text" file of the text
// solids. The dialog gathers its controls into the requests below, calls
// these and shows what comes back.
#pragma once

#include "stl/uPathToSTL.h"
#include "stl/uSTLPathPrep.h"
#include "stl/uSTLTemplate.h"

#include <QString>
#include <QStringList>

#include <vector>

class TKV_Path;

enum class TSTLEngraveSide { None, Top, Bottom };

// The pattern's options as the dialog's controls give them, lengths in mm.
// The dialog's top face is the solid's face at z = 0 (the one the preview
// camera looks at), its bottom face the one at z = Height.
struct TSTLPatternRequest {
    TSTLPathPrepOptions Prep;
    TExtrudeSettings Extrude;
    TSTLEngraveSide Engrave = TSTLEngraveSide::None;
    bool MultiColor = false;
    double EngraveDepth = 0.5;
};

// The jig's options; Template carries the block, pocket and finger hole,
// the rebuild adds stitching holes and engraving to it.
struct TSTLJigRequest {
    TSTLPathPrepOptions Prep;
    TSTLTemplateSettings Template;
    double StitchDiameter = 1.6;  // below 0.5 the holes are cut at 1.6
    TSTLEngraveSide Engrave = TSTLEngraveSide::None;
    bool MultiColor = false;
    double EngraveDepth = 0.5;
};

// What a rebuild leaves. Tris is the whole model (the base first, then the
// text solids); TextTris the text solids alone (empty unless a multi-colour
// rebuild had text). After an error Tris holds what was built before it.
struct TSTLModel {
    TTriangleList Tris;
    TTriangleList TextTris;
    bool NoClosedShapes = false;  // no closed outline: nothing was built
    int SkippedRegions = 0;       // pattern regions left out because their solid failed
    int IgnoredOpenCount = 0;     // outlines left out because they enclose no area (or are open)
    std::vector<TPointF> IgnoredOpenAt;  // where each of them starts, so the export can name them
    QString Error;                // the message of an error that ended the rebuild
    // The pattern's outlines cross each other (or one crosses itself) near
    // CrossingPoint: no body a user could mean, so nothing was built.
    bool OutlinesCross = false;
    TPointF CrossingPoint;
    int StitchLinesLeftOut = 0;   // closed lines inside the body that stitching holes lie on
    // The built mesh checked as the writer will check it (welded); a model
    // that is not a closed solid cannot be saved.
    TSTLSolidReport Solid;

    size_t baseCount() const { return Tris.size() - std::min(Tris.size(), TextTris.size()); }
    TTriangleList baseTris() const { return TTriangleList(Tris.begin(), Tris.begin() + long(baseCount())); }
};

// The body a pattern's outlines make, as a user means it: closed outlines
// nest (an outline inside another cuts it, one inside that is an island
// again), stitching holes and the other holes are cut out of the body they
// lie in, wherever they cross its edges. A closed outline inside the body
// that stitching holes cross is a stitch line, a mark on the piece rather than
// a cut: it is left out. Open outlines enclose nothing and are left out too.
// Outlines that cross each other (or themselves) make no body: `crossing`
// is set and no region comes back.
struct TSTLPatternBody {
    std::vector<TPolyRegion> Regions;  // cleaned, every contour counter-clockwise
    bool Crossing = false;
    TPointF CrossingPoint;
    int StitchLinesLeftOut = 0;
    int OpenLeftOut = 0;
    std::vector<TPointF> OpenLeftOutAt;  // where each open outline left out starts
};
TSTLPatternBody BuildPatternBody(const std::vector<TSTLPreparedOutline>& outlines);

// The extruded pattern. `selection` comes back refilled in processing order
// and chain shapes running backwards are reversed in place (see
// PrepareShapesForSTL). A region whose solid raises an error is left out
// whole and counted; the other regions go on.
TSTLModel BuildPatternModel(std::vector<TKV_Path*>& selection, const std::vector<int>& groupIds,
                            const TSTLPatternRequest& request, const TSTLTempShapeStyle& tempStyle,
                            const TShiftShapePositionProc& shiftProc);

// The positioning jig around the selection's closed outlines; stitching holes
// are cut through its floor as 16-sided circles. The mesh is flipped for the
// preview (pocket opening at z = 0), as it is saved.
TSTLModel BuildJigModel(const std::vector<TKV_Path*>& selection, const std::vector<int>& groupIds,
                        const TSTLJigRequest& request, const TSTLTempShapeStyle& tempStyle,
                        const TShiftShapePositionProc& shiftProc);

// The name of the text file next to a chosen file: "a.stl" gives
// "a_text.stl", "a" gives "a_text". The extension starts at the last "."
// of the file-name part.
QString textSTLFileName(const QString& chosen);

enum class TSTLWriteKind {
    Pattern,  // welded once at 0.001 mm (WriteBinarySTL)
    Jig       // welded at 0.0001 mm first (SaveTrianglesAsSTL)
};

// The files SaveSTLModel would write checked as closed solids (welded as the
// writer welds them): the first report that fails, or the last one.
TSTLSolidReport CheckModelSolid(const TSTLModel& model, bool multiColor, TSTLWriteKind kind);

// Writes the model: with `multiColor` and text solids, the base part to
// `fileName` (unless it is empty) and the text solids to
// textSTLFileName(fileName); otherwise the whole model to `fileName`. Every
// file must be a closed solid: all are checked before the first is written,
// and TSTLNotSolidError says which is not. Returns the files written. Errors
// of the writer (std::runtime_error) reach the caller.
QStringList SaveSTLModel(const QString& fileName, const TSTLModel& model, bool multiColor, TSTLWriteKind kind);
